import QtQuick
import Wanderloom.Common
import Wanderloom.LibraryPOI

// The picture of one waypoint symbol reference ("Package:<file>", "Custom:<UUID>" or a
// catalogue name) in a square of side `size`; a reference without a picture shows an icon of
// the app's set chosen from its name.
Item {
    id: thumbnail

    property string symbolName
    property real size: 20
    // The folder of the open package, where "Package:" references point; empty for none.
    property url packageURL
    // The icon's colour where no picture is found.
    property color iconColor: palette.windowText
    // Whether the picture is looked up and drawn at all (a view that shows something else in
    // its place, as a list row with a point's own symbol file does, turns it off).
    property bool active: true

    readonly property var picture: active ? POISymbolThumbnails.picture(symbolName, packageURL)
                                          : ({ source: "", iconName: "", reload: false })
    readonly property bool showsPicture: picture.source.toString() !== ""
                                         && image.status !== Image.Error

    implicitWidth: size
    implicitHeight: size

    Image {
        id: image
        objectName: "symbolThumbnailImage"
        anchors.centerIn: parent
        width: thumbnail.size
        height: thumbnail.size
        source: thumbnail.picture.source
        // A custom symbol's file changes in place when the user redraws it.
        cache: !thumbnail.picture.reload
        fillMode: Image.PreserveAspectFit
        visible: thumbnail.showsPicture
    }
    AppIcon {
        objectName: "symbolThumbnailIcon"
        anchors.centerIn: parent
        visible: !thumbnail.showsPicture
        iconName: thumbnail.showsPicture || !thumbnail.active ? "" : (thumbnail.picture.iconName || "mappin")
        size: Math.round(thumbnail.size)
        color: thumbnail.iconColor
    }
}
