import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.LibraryPOI
import Wanderloom.PoiDetail

// The read-only sections of the POI detail overlay, each shown only when the waypoint has
// something for it: proximity alert, symbol, comment, description, address, contact, images
// and audio. Texts from the file are shown as plain text; a description with markup as the
// sanitised rich text of its view model, whose links open in the browser.
ColumnLayout {
    id: sections

    required property POIDetailOverlayViewModel viewModel
    property url packageURL

    spacing: 16

    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: AppPalette.color("separator")
    }
    component Heading: Label {
        font.pixelSize: 12
        font.weight: Font.Medium
        textFormat: Text.PlainText
    }
    component SecondaryText: Label {
        Layout.fillWidth: true
        color: AppPalette.color("secondaryLabel")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }

    RowLayout {
        objectName: "overlayProximitySection"
        visible: sections.viewModel.hasProximityAlert
        spacing: 6
        AppIcon {
            iconName: "bell.badge.fill"
            color: AppPalette.color("orange")
        }
        Heading { text: "Proximity Alert" }
        SecondaryText {
            objectName: "overlayProximityDistance"
            Layout.fillWidth: false
            visible: text !== ""
            text: sections.viewModel.proximityDistanceText
        }
    }

    RowLayout {
        id: symbolRow
        objectName: "overlaySymbolSection"
        visible: sections.viewModel.showsSymbolSection
        spacing: 8
        readonly property int symbolSize: 40
        Label {
            text: "Symbol"
            Layout.preferredWidth: 80
        }
        // A navigator's symbol bitmap is a few pixels or a large picture; it stands in the
        // same square as the catalogue symbol's thumbnail beside it, its pixels kept sharp
        // when it is drawn larger.
        Image {
            id: symbolImage
            objectName: "overlaySymbolImage"
            // A file that turns out to hold no picture gives way to the catalogue's thumbnail.
            readonly property bool shown: sections.viewModel.symbolImage.toString() !== "" && status !== Image.Error
            visible: shown
            source: sections.viewModel.symbolImage.toString() !== ""
                    ? POISymbolThumbnails.symbolFile(sections.viewModel.symbolImage) : ""
            fillMode: Image.PreserveAspectFit
            smooth: implicitWidth > symbolRow.symbolSize || implicitHeight > symbolRow.symbolSize
            Layout.preferredWidth: symbolRow.symbolSize
            Layout.preferredHeight: symbolRow.symbolSize
        }
        POISymbolThumbnailView {
            objectName: "overlaySymbolThumbnail"
            visible: !symbolImage.shown && sections.viewModel.symbolName !== ""
            symbolName: sections.viewModel.symbolName
            size: symbolRow.symbolSize
            packageURL: sections.packageURL
        }
    }

    ColumnLayout {
        objectName: "overlayCommentSection"
        Layout.fillWidth: true
        visible: sections.viewModel.comment !== undefined && sections.viewModel.comment !== null
        spacing: 16
        Divider {}
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Label {
                text: "Comment"
                Layout.preferredWidth: 80
                Layout.alignment: Qt.AlignTop
            }
            SecondaryText {
                objectName: "overlayComment"
                text: sections.viewModel.comment ?? ""
            }
        }
    }

    ColumnLayout {
        objectName: "overlayDescriptionSection"
        Layout.fillWidth: true
        visible: sections.viewModel.hasDescription
        spacing: 16
        Divider {}
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Heading { text: "Description" }
            SecondaryText {
                objectName: "overlayDescription"
                readonly property bool rich: sections.viewModel.descriptionRichText !== ""
                text: rich ? sections.viewModel.descriptionRichText : sections.viewModel.descriptionText
                textFormat: rich ? Text.RichText : Text.PlainText
                onLinkActivated: link => {
                    if (POIDescriptionMarkup.isOpenableLink(link))
                        Qt.openUrlExternally(link)
                }
                HoverHandler {
                    cursorShape: parent.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
                }
            }
            Label {
                objectName: "overlayDescriptionLink"
                visible: sections.viewModel.descriptionLink !== ""
                Layout.fillWidth: true
                text: sections.viewModel.descriptionLink
                textFormat: Text.PlainText
                font.pixelSize: 12
                font.underline: true
                color: AppPalette.color("blue")
                elide: Text.ElideRight
                TapHandler {
                    onTapped: Qt.openUrlExternally(sections.viewModel.descriptionLink)
                }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }
        }
    }

    ColumnLayout {
        objectName: "overlayAddressSection"
        Layout.fillWidth: true
        visible: sections.viewModel.waypoint.address !== undefined
        spacing: 16
        Divider {}
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Heading { text: "Address" }
            Repeater {
                model: sections.viewModel.addressLines
                delegate: SecondaryText {
                    required property string modelData
                    objectName: "overlayAddressLine"
                    text: modelData
                }
            }
        }
    }

    ColumnLayout {
        objectName: "overlayContactSection"
        Layout.fillWidth: true
        visible: sections.viewModel.waypoint.contact !== undefined
        spacing: 16
        Divider {}
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Heading { text: "Contact" }
            Repeater {
                model: sections.viewModel.contactRows
                delegate: RowLayout {
                    required property var modelData
                    objectName: "overlayContact_" + modelData.icon
                    spacing: 6
                    AppIcon {
                        iconName: modelData.icon
                        size: 14
                        color: AppPalette.color("secondaryLabel")
                    }
                    SecondaryText {
                        font.pixelSize: 12
                        text: modelData.text
                    }
                }
            }
        }
    }

    ColumnLayout {
        objectName: "overlayImagesSection"
        Layout.fillWidth: true
        visible: (sections.viewModel.waypoint.images || []).length > 0
        spacing: 16
        Divider {}
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            RowLayout {
                spacing: 6
                AppIcon { iconName: "photo"; size: 14 }
                Heading { text: "Image" }
            }
            ScrollView {
                Layout.fillWidth: true
                Layout.preferredHeight: 124
                contentHeight: 120
                ScrollBar.horizontal.policy: ScrollBar.AsNeeded
                Row {
                    spacing: 8
                    Repeater {
                        model: sections.viewModel.imageURLs
                        // A picture that cannot be decoded leaves no cell behind.
                        delegate: RoundedImage {
                            required property url modelData
                            objectName: "overlayImageCell"
                            height: 120
                            radius: 6
                            inside: sections.viewModel.packageFolder
                            source: modelData
                            visible: status === RoundedImage.Ready
                        }
                    }
                }
            }
            SecondaryText {
                objectName: "overlayUnreadableImages"
                Layout.fillWidth: true
                visible: text !== ""
                font.pixelSize: 12
                wrapMode: Text.Wrap
                text: sections.viewModel.unreadableImagesText
            }
        }
    }

    ColumnLayout {
        objectName: "overlayAudioSection"
        Layout.fillWidth: true
        visible: sections.viewModel.audioURL.toString() !== ""
        spacing: 16
        Divider {}
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            RowLayout {
                spacing: 6
                AppIcon { iconName: "waveform"; size: 14 }
                Heading { text: "Audio" }
            }
            Button {
                objectName: "overlayPlayButton"
                implicitWidth: 40
                icon.source: AppIcons.url(sections.viewModel.playbackIcon)
                icon.width: 20
                icon.height: 20
                ToolTip.visible: hovered
                ToolTip.text: sections.viewModel.playbackTooltip
                onClicked: sections.viewModel.togglePlayback(sections.viewModel.audioURL)
            }
            SecondaryText {
                objectName: "overlayPlaybackError"
                visible: text !== ""
                text: sections.viewModel.audioPlayback.playbackError
                color: AppPalette.color("red")
            }
        }
    }
}
