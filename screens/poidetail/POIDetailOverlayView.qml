import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Import
import Wanderloom.LibraryPOI
import Wanderloom.PoiDetail

// One waypoint of a POI file or package over the map: read only, or, while its creator
// hands it a draft, as the edit form of a package waypoint. It changes nothing itself: edits
// of the draft leave through `draftEdited`, every other action through the signals below,
// and the creator says which actions it offers (no action, no button).
Pane {
    id: overlay

    // The waypoint record (LibraryPOIWaypoints::waypointValue) and the file it belongs to.
    property var waypoint: ({})
    property string fileName
    property bool canEdit: false
    property bool editButtonDisabled: false
    // The draft record while editing, null otherwise.
    property var editDraft: null
    property bool isSaving: false
    // The failure of the last save or deletion, shown under the header.
    property string actionError
    // A POISpeechSource: the generate button and its speech; null: none.
    property QtObject speechSource: null
    // The folder of the package the waypoint belongs to; empty for none.
    property url packageURL
    property bool canDelete: false
    property QtObject fileChooser: null
    property string customSymbolsDirectory

    readonly property bool hasPackageContext: packageURL.toString() !== ""
    // Room for the header's name beside its buttons and for the edit form.
    readonly property real minimumWidth: 340
    readonly property alias viewModel: model

    signal closeRequested()
    signal editRequested()
    signal cancelEditRequested()
    signal saveEditRequested()
    signal deleteConfirmed()
    signal draftEdited(string key, var value)

    padding: 16

    POIDetailOverlayViewModel {
        id: model
        waypoint: overlay.waypoint || ({})
        packageFolder: overlay.hasPackageContext ? model.localPath(overlay.packageURL) : ""
        editDraft: overlay.editDraft
        speechSource: overlay.speechSource
        fileChooser: overlay.fileChooser
        onDraftEdited: (key, value) => overlay.draftEdited(key, value)
    }
    // The sound of the waypoint ends with the overlay.
    onVisibleChanged: if (!visible) model.stopPlayback()
    Component.onDestruction: model.stopPlayback()

    property bool isShowingSymbolPicker: false
    property bool isShowingDeleteConfirmation: false

    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: AppPalette.color("separator")
    }
    component LabeledRow: RowLayout {
        property string label
        property alias valueText: value.text
        property bool monospaced: false
        spacing: 8
        Label {
            text: parent.label
            Layout.preferredWidth: 80
        }
        Label {
            id: value
            Layout.fillWidth: true
            font.family: parent.monospaced ? "monospace" : overlay.font.family
            color: AppPalette.color("secondaryLabel")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
    }

    contentItem: ScrollView {
        id: scroll
        clip: true
        contentWidth: availableWidth

        ColumnLayout {
            width: scroll.availableWidth
            spacing: 16

            // ---- Header ----
            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                Item {
                    implicitWidth: 24
                    implicitHeight: 24
                    Image {
                        id: headerSymbolImage
                        objectName: "overlayHeaderSymbolImage"
                        // A file that turns out to hold no picture gives way to the thumbnail.
                        readonly property bool shown: model.headerSymbolImage.toString() !== ""
                                                      && status !== Image.Error
                        anchors.fill: parent
                        source: model.headerSymbolImage.toString() === "" ? ""
                                : POISymbolThumbnails.symbolFile(model.headerSymbolImage)
                        visible: shown
                        fillMode: Image.Stretch
                    }
                    POISymbolThumbnailView {
                        objectName: "overlayHeaderSymbol"
                        anchors.fill: parent
                        visible: !headerSymbolImage.shown
                        symbolName: model.headerSymbolName
                        size: 24
                        packageURL: overlay.packageURL
                    }
                }
                Label {
                    id: titleLabel
                    objectName: "overlayTitle"
                    // The widest word of the name: a name breaks only between its words, and
                    // inside a word only when that word alone is longer than the line.
                    readonly property real widestWord: {
                        let widest = 0
                        for (const word of text.split(/\s+/))
                            widest = Math.max(widest, titleMetrics.advanceWidth(word))
                        return widest
                    }
                    Layout.fillWidth: true
                    text: model.title
                    textFormat: Text.PlainText
                    font.bold: true
                    font.pixelSize: 15
                    maximumLineCount: 2
                    wrapMode: widestWord > width ? Text.Wrap : Text.WordWrap
                    elide: Text.ElideRight

                    FontMetrics {
                        id: titleMetrics
                        font: titleLabel.font
                    }
                }
                // Read mode
                Button {
                    objectName: "overlayEditButton"
                    visible: !model.isEditing && overlay.canEdit
                    text: "Edit"
                    enabled: !overlay.editButtonDisabled
                    ToolTip.visible: hovered && overlay.editButtonDisabled
                    ToolTip.text: "Package editing arrives with Brief 0047."
                    onClicked: overlay.editRequested()
                }
                ToolButton {
                    objectName: "overlayDeleteButton"
                    visible: !model.isEditing && overlay.canDelete && overlay.hasPackageContext
                    icon.source: AppIcons.url("trash")
                    icon.color: AppPalette.color("red")
                    flat: true
                    ToolTip.visible: hovered
                    ToolTip.text: "Delete this waypoint from the package."
                    onClicked: overlay.isShowingDeleteConfirmation = true
                }
                ToolButton {
                    objectName: "overlayCloseButton"
                    visible: !model.isEditing
                    icon.source: AppIcons.url("xmark.circle.fill")
                    icon.color: AppPalette.color("secondaryLabel")
                    icon.width: 20
                    icon.height: 20
                    flat: true
                    onClicked: overlay.closeRequested()
                }
                // Edit mode
                Button {
                    objectName: "overlayCancelButton"
                    visible: model.isEditing
                    text: "Cancel"
                    enabled: !overlay.isSaving
                    onClicked: overlay.cancelEditRequested()
                }
                Button {
                    objectName: "overlaySaveButton"
                    visible: model.isEditing
                    text: "Save"
                    highlighted: true
                    enabled: !overlay.isSaving
                    onClicked: overlay.saveEditRequested()
                }
                BusyIndicator {
                    objectName: "overlaySavingIndicator"
                    visible: model.isEditing && overlay.isSaving
                    running: visible
                    implicitWidth: 20
                    implicitHeight: 20
                }
            }
            Label {
                objectName: "overlayActionError"
                Layout.fillWidth: true
                visible: overlay.actionError !== ""
                text: overlay.actionError
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: AppPalette.color("red")
            }
            Divider {}
            LabeledRow {
                objectName: "overlayLatitude"
                Layout.fillWidth: true
                label: "Latitude"
                valueText: model.latitudeText
                monospaced: true
            }
            LabeledRow {
                objectName: "overlayLongitude"
                Layout.fillWidth: true
                label: "Longitude"
                valueText: model.longitudeText
                monospaced: true
            }

            POIDetailReadSections {
                Layout.fillWidth: true
                visible: !model.isEditing
                viewModel: model
                packageURL: overlay.packageURL
            }
            POIDetailEditSections {
                Layout.fillWidth: true
                visible: model.isEditing
                viewModel: model
                packageURL: overlay.packageURL
                onSymbolPickerRequested: overlay.isShowingSymbolPicker = true
            }
            Item { Layout.fillHeight: true }
        }
    }

    WaypointSymbolPickerSheet {
        objectName: "overlaySymbolPicker"
        shown: overlay.isShowingSymbolPicker && model.isEditing
        mode: "both"
        packageFolder: overlay.hasPackageContext ? model.localPath(overlay.packageURL) : ""
        customSymbolsDirectory: overlay.customSymbolsDirectory
        selectedSymbol: model.draftSymbol
        onSymbolChosen: reference => model.chooseSymbol(reference)
        onDismissed: overlay.isShowingSymbolPicker = false
    }
    MessageAlert {
        objectName: "audioGenerationFailedAlert"
        titleText: "Audio generation failed"
        text: model.audioGenerationError !== "" ? model.audioGenerationError : null
        onCleared: model.clearAudioGenerationError()
    }
    AlertDialog {
        objectName: "deleteWaypointAlert"
        shown: overlay.isShowingDeleteConfirmation
        titleText: "Delete waypoint?"
        message: model.deletionMessage
        buttons: [{ text: "Cancel", role: "cancel" }, { text: "Delete", role: "destructive" }]
        onButtonClicked: text => {
            if (text === "Delete")
                overlay.deleteConfirmed()
        }
        onDismissed: overlay.isShowingDeleteConfirmation = false
    }
}
