import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.LibraryPOI

// The open package's file options while they are edited: the file type, the category (one
// named category or one per symbol type) and, for a TourGuide file, where each waypoint's
// spoken audio comes from. Every control writes straight into the model's options.
Pane {
    id: form
    objectName: "libraryPOIPackageEditForm"

    required property LibraryPOIAreaController controller
    readonly property LibraryPOIAreaViewModel area: controller.area
    readonly property var options: area.editingPackageFileOptions

    topPadding: 10
    bottomPadding: 10
    leftPadding: 16
    rightPadding: 16
    background: Rectangle { color: form.palette.alternateBase }

    component Segments: Row {
        id: segments
        property var choices: []
        property string value
        property string key
        Repeater {
            model: segments.choices
            delegate: Button {
                required property var modelData
                objectName: "packageOption_" + segments.key + "_" + modelData.value
                text: modelData.title
                checkable: true
                checked: segments.value === modelData.value
                onClicked: form.area.setFileOption(segments.key, modelData.value)
            }
        }
    }

    ColumnLayout {
        width: parent.width
        spacing: 10
        GridLayout {
            id: grid
            // In the narrow content column the labels stand above their controls, so that
            // every choice keeps its whole title.
            columns: form.availableWidth < 420 ? 1 : 2
            Layout.fillWidth: true
            columnSpacing: 12
            rowSpacing: 10
            Label { text: "File Type:"; color: palette.placeholderText }
            Segments {
                key: "fileType"
                value: form.options.fileType
                choices: [{ value: "POI", title: "POI" }, { value: "TourGuide", title: "TourGuide" }]
            }
            Label { text: "Category:"; color: palette.placeholderText }
            Segments {
                key: "categoryMode"
                value: form.options.categoryMode
                choices: [{ value: "named", title: "Named" }, { value: "perSymbolType", title: "One per symbol type" }]
            }
            Label {
                visible: form.options.categoryMode === "named"
                text: "Category name:"
                color: palette.placeholderText
            }
            TextField {
                objectName: "packageCategoryName"
                visible: form.options.categoryMode === "named"
                Layout.maximumWidth: 300
                Layout.fillWidth: true
                placeholderText: "Category name"
                text: form.options.categoryName
                onTextEdited: {
                    form.area.setFileOption("categoryName", text)
                    form.area.setFileOption("categoryMode", "named")
                }
            }
            Label {
                visible: form.options.fileType === "TourGuide"
                text: "MP3:"
                color: palette.placeholderText
            }
            Segments {
                visible: form.options.fileType === "TourGuide"
                key: "audioMode"
                value: form.options.audioMode
                choices: [{ value: "perFile", title: "Per file" }, { value: "perWaypoint", title: "Per waypoint" }]
            }
            Item {
                visible: form.options.fileType === "TourGuide" && grid.columns === 2
                implicitWidth: 1
                implicitHeight: 1
            }
            RowLayout {
                visible: form.options.fileType === "TourGuide" && form.options.audioMode === "perFile"
                spacing: 6
                Button {
                    objectName: "packageSharedAudioButton"
                    icon.source: AppIcons.url("waveform")
                    text: form.options.sharedAudioURL ? decodeURIComponent(String(form.options.sharedAudioURL).split("/").pop())
                                                      : "Select MP3 file…"
                    onClicked: form.controller.chooseSharedAudio()
                }
                ToolButton {
                    objectName: "packageSharedAudioClear"
                    visible: !!form.options.sharedAudioURL
                    icon.source: AppIcons.url("xmark.circle.fill")
                    icon.color: palette.placeholderText
                    flat: true
                    onClicked: form.area.setFileOption("sharedAudioURL", null)
                }
            }
            CheckBox {
                objectName: "packageAutoGenerateTTS"
                visible: form.options.fileType === "TourGuide" && form.options.audioMode === "perWaypoint"
                text: "Auto-generate from name"
                checked: form.options.autoGenerateTTS
                onToggled: form.area.setFileOption("autoGenerateTTS", checked)
            }
        }
        RowLayout {
            visible: form.area.isSavingPackage && form.area.savingPackageProgress !== ""
            spacing: 8
            BusyIndicator {
                running: parent.visible
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
            }
            Label {
                objectName: "packageSavingProgress"
                text: form.area.savingPackageProgress
                textFormat: Text.PlainText
                color: palette.placeholderText
                font.pointSize: Qt.application.font.pointSize * 0.85
            }
        }
    }
}
