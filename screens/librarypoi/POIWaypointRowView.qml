import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.LibraryPOI

// One waypoint of a POI waypoint list: its symbol (the point's own symbol file where it
// gives a picture, else the thumbnail of its symbol name, "Waypoint" without one), its name,
// badges for attached images and audio, and the proximity alert's bell at the far end. A
// click anywhere on the row picks the waypoint.
ItemDelegate {
    id: row

    required property string waypointId
    required property string name
    required property string symbolName
    required property url symbolImageURL
    required property int imageCount
    required property bool hasAudio
    required property bool hasProximityAlert
    // The open package's folder, where its own symbols are; empty for a GPI file.
    property url packageURL
    signal picked(string waypointId)

    objectName: "poiWaypointRow_" + name
    padding: 6
    leftPadding: 12
    rightPadding: 12
    onClicked: picked(waypointId)

    // What the row shows is made between frames: a list of many rows made with all of it at
    // once, when a large file opens, would hold up the window. One line high meanwhile, so the
    // list lays out its rows where they end up.
    contentItem: Item {
        implicitHeight: 20
        Loader {
            anchors.fill: parent
            asynchronous: true
            sourceComponent: RowLayout {
                id: shown
                readonly property url ownSymbol: POISymbolThumbnails.symbolFile(row.symbolImageURL)
                // A file that turns out to hold no picture gives way to the symbol's thumbnail.
                readonly property bool ownShown: ownSymbol.toString() !== "" && ownImage.status !== Image.Error
                spacing: 8
                Image {
                    id: ownImage
                    objectName: "poiWaypointOwnSymbol"
                    visible: shown.ownShown
                    source: shown.ownSymbol
                    Layout.preferredWidth: 20
                    Layout.preferredHeight: 20
                    fillMode: Image.Stretch
                    // Read beside the window's thread: a list of many rows opens at once.
                    asynchronous: true
                }
                POISymbolThumbnailView {
                    visible: !shown.ownShown
                    // Looked up only where it is shown.
                    active: !shown.ownShown
                    symbolName: row.symbolName !== "" ? row.symbolName : "Waypoint"
                    size: 20
                    packageURL: row.packageURL
                }
                Label {
                    objectName: "poiWaypointName"
                    text: row.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Layout.fillWidth: row.imageCount === 0 && !row.hasAudio
                }
                AppIcon {
                    objectName: "poiWaypointImagesBadge"
                    visible: row.imageCount > 0
                    // A hidden badge loads no icon: most rows show none.
                    iconName: row.imageCount > 0 ? "photo" : ""
                    size: 12
                    color: palette.placeholderText
                    ToolTip.visible: imagesHover.hovered
                    ToolTip.text: row.imageCount + " image" + (row.imageCount === 1 ? "" : "s") + " attached"
                    HoverHandler { id: imagesHover }
                }
                AppIcon {
                    objectName: "poiWaypointAudioBadge"
                    visible: row.hasAudio
                    iconName: row.hasAudio ? "waveform" : ""
                    size: 12
                    color: palette.placeholderText
                    ToolTip.visible: audioHover.hovered
                    ToolTip.text: "TourGuide audio attached"
                    HoverHandler { id: audioHover }
                }
                Item {
                    Layout.fillWidth: row.imageCount > 0 || row.hasAudio
                }
                AppIcon {
                    objectName: "poiWaypointAlertBadge"
                    visible: row.hasProximityAlert
                    iconName: row.hasProximityAlert ? "bell.badge.fill" : ""
                    size: 14
                    color: AppPalette.color("orange")
                }
            }
        }
    }
}
