import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.LibraryPOI
import Wanderloom.PoiDetail

// The edit form of a package waypoint in the POI detail overlay: name, proximity alert,
// symbol, comment, description with its markup toolbar, image and audio. It holds nothing
// of its own: every control shows the draft of the view model and hands each change to it.
ColumnLayout {
    id: sections

    required property POIDetailOverlayViewModel viewModel
    property url packageURL

    signal symbolPickerRequested()

    spacing: 16

    component Heading: Label {
        font.pixelSize: 12
        font.weight: Font.Medium
        textFormat: Text.PlainText
    }
    component Framed: Rectangle {
        Layout.fillWidth: true
        color: "transparent"
        radius: 4
        border.width: 1
        border.color: AppPalette.color("separator")
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: AppPalette.color("separator")
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 4
        Heading { text: "Name" }
        TextField {
            objectName: "overlayNameField"
            Layout.fillWidth: true
            placeholderText: "Name"
            text: sections.viewModel.draftName
            onTextEdited: sections.viewModel.setDraftText("name", text)
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 4
        Heading { text: "Proximity Alert" }
        RowLayout {
            spacing: 8
            CheckBox {
                objectName: "overlayAlertEnabled"
                text: "Enabled"
                checked: sections.viewModel.draftAlertEnabled
                onToggled: sections.viewModel.setDraftAlertEnabled(checked)
            }
            TextField {
                id: distance
                objectName: "overlayAlertDistance"
                Layout.preferredWidth: 80
                placeholderText: "m"
                enabled: sections.viewModel.draftAlertEnabled
                text: sections.viewModel.draftDistanceText
                onTextEdited: sections.viewModel.setDraftDistanceText(text)
                // Text that is no number leaves the stored distance; the field shows it again.
                onEditingFinished: text = Qt.binding(() => sections.viewModel.draftDistanceText)
            }
            Label {
                text: "metres"
                font.pixelSize: 11
                color: AppPalette.color("secondaryLabel")
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 4
        Heading { text: "Symbol" }
        Button {
            objectName: "overlaySymbolButton"
            implicitWidth: 48
            implicitHeight: 44
            onClicked: sections.symbolPickerRequested()
            contentItem: Item {
                POISymbolThumbnailView {
                    objectName: "overlayDraftSymbol"
                    anchors.centerIn: parent
                    symbolName: sections.viewModel.draftSymbol
                    size: 32
                    packageURL: sections.packageURL
                }
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 4
        Heading { text: "Comment" }
        Framed {
            implicitHeight: Math.max(50, Math.min(80, comment.implicitHeight + 8))
            ScrollView {
                anchors.fill: parent
                anchors.margins: 1
                TextArea {
                    id: comment
                    objectName: "overlayCommentEditor"
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    background: null
                    text: sections.viewModel.draftComment
                    onTextChanged: if (text !== sections.viewModel.draftComment)
                                       sections.viewModel.setDraftText("comment", text)
                }
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 4
        Heading { text: "Description" }
        HTMLToolbar {
            objectName: "overlayHTMLToolbar"
            Layout.fillWidth: true
            text: sections.viewModel.draftDescription
            onEdited: text => sections.viewModel.setDraftText("poiDescription", text)
        }
        Framed {
            implicitHeight: Math.max(60, Math.min(120, description.implicitHeight + 8))
            ScrollView {
                anchors.fill: parent
                anchors.margins: 1
                TextArea {
                    id: description
                    objectName: "overlayDescriptionEditor"
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    background: null
                    text: sections.viewModel.draftDescription
                    onTextChanged: if (text !== sections.viewModel.draftDescription)
                                       sections.viewModel.setDraftText("poiDescription", text)
                }
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 4
        Heading { text: "Image" }
        RowLayout {
            spacing: 8
            // Only a picture that could be decoded counts: otherwise the chooser shows.
            readonly property bool hasImage: thumbnail.status === RoundedImage.Ready
            Button {
                objectName: "overlayImageThumbnail"
                visible: parent.hasImage
                flat: true
                padding: 0
                ToolTip.visible: hovered
                ToolTip.text: "Choose a different image…"
                onClicked: sections.viewModel.chooseImage()
                // Drawn 60 high, its width following the picture's proportions.
                contentItem: RoundedImage {
                    id: thumbnail
                    objectName: "overlayImageThumbnailPicture"
                    implicitHeight: 60
                    radius: 4
                    source: sections.viewModel.draftImage
                }
            }
            ToolButton {
                objectName: "overlayImageRemove"
                visible: parent.hasImage
                flat: true
                icon.source: AppIcons.url("xmark.circle.fill")
                icon.color: AppPalette.color("secondaryLabel")
                onClicked: sections.viewModel.clearImage()
            }
            Button {
                objectName: "overlayImageChoose"
                implicitWidth: 40
                visible: !parent.hasImage
                icon.source: AppIcons.url("photo.badge.plus")
                ToolTip.visible: hovered
                ToolTip.text: "Choose an image…"
                onClicked: sections.viewModel.chooseImage()
            }
            Item { Layout.fillWidth: true }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 4
        Heading { text: "Audio (MP3)" }
        RowLayout {
            spacing: 8
            readonly property bool hasAudio: sections.viewModel.draftAudioURL.toString() !== ""
            Button {
                objectName: "overlayDraftPlayButton"
                implicitWidth: 40
                visible: parent.hasAudio
                icon.source: AppIcons.url(sections.viewModel.playbackIcon)
                ToolTip.visible: hovered
                ToolTip.text: sections.viewModel.playbackTooltip
                onClicked: sections.viewModel.togglePlayback(sections.viewModel.draftAudioURL)
            }
            Button {
                objectName: "overlayAudioChoose"
                implicitWidth: 40
                icon.source: AppIcons.url("waveform")
                ToolTip.visible: hovered
                ToolTip.text: sections.viewModel.audioChooseTooltip
                onClicked: sections.viewModel.chooseAudio()
            }
            Button {
                objectName: "overlayAudioGenerate"
                implicitWidth: 40
                visible: sections.viewModel.speechSource !== null
                enabled: sections.viewModel.canGenerateAudio
                icon.source: AppIcons.url("waveform.badge.plus")
                ToolTip.visible: hovered
                ToolTip.text: "Generate audio from the waypoint name (TTS)"
                onClicked: sections.viewModel.generateAudioFromName()
            }
            BusyIndicator {
                objectName: "overlayAudioGenerating"
                visible: sections.viewModel.isGeneratingAudio
                running: visible
                implicitWidth: 20
                implicitHeight: 20
            }
            ToolButton {
                objectName: "overlayAudioRemove"
                visible: parent.hasAudio
                flat: true
                icon.source: AppIcons.url("xmark.circle.fill")
                icon.color: AppPalette.color("secondaryLabel")
                onClicked: sections.viewModel.removeAudio()
            }
            Item { Layout.fillWidth: true }
        }
        Label {
            objectName: "overlayDraftPlaybackError"
            Layout.fillWidth: true
            visible: text !== ""
            text: sections.viewModel.audioPlayback.playbackError
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: AppPalette.color("red")
        }
    }
}
