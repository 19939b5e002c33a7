import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Explore

// The "Device Snapshot" sheet: the folders to copy, then the run's progress, its result or
// its failure, as the model's phase says. Everything shown lives in the model; closing the
// sheet stops nothing.
SheetDialog {
    id: sheet
    objectName: "deviceSnapshotView"

    required property DeviceSnapshotViewModel viewModel
    readonly property string phase: viewModel.phaseName

    closePolicy: Popup.NoAutoClose

    Pane {
        padding: 16
        contentWidth: 420
        // The sheet's own frame shows through: a pane of its own would cover its border.
        background: null

        ColumnLayout {
            width: parent.width
            spacing: 16

            Label {
                objectName: "snapshotTitle"
                text: qsTr("Device Snapshot")
                font.bold: true
            }
            SnapshotDivider {}

            // ---- idle: the selection form ----
            ColumnLayout {
                objectName: "snapshotSelectionForm"
                visible: sheet.phase === "idle"
                Layout.fillWidth: true
                spacing: 8

                CheckBox {
                    objectName: "snapshotGarminCheck"
                    text: qsTr("Garmin/")
                    checked: sheet.viewModel.garmin
                    onToggled: sheet.viewModel.garmin = checked
                }
                CheckBox {
                    objectName: "snapshotTripsCheck"
                    text: qsTr(".System/Trips/")
                    checked: sheet.viewModel.trips
                    onToggled: sheet.viewModel.trips = checked
                }
                CheckBox {
                    objectName: "snapshotSqliteCheck"
                    text: qsTr(".System/SQLite/")
                    checked: sheet.viewModel.sqlite
                    onToggled: sheet.viewModel.sqlite = checked
                }
                CheckBox {
                    objectName: "snapshotSqliteCopyAllCheck"
                    Layout.leftMargin: 20
                    text: qsTr("Copy all files")
                    enabled: sheet.viewModel.sqlite
                    checked: sheet.viewModel.sqliteCopyAll
                    onToggled: sheet.viewModel.sqliteCopyAll = checked
                }
                CheckBox {
                    objectName: "snapshotSystemGPXCheck"
                    text: qsTr(".System/GPX/")
                    checked: sheet.viewModel.systemGPX
                    onToggled: sheet.viewModel.systemGPX = checked
                }
                CheckBox {
                    objectName: "snapshotGPXCheck"
                    text: qsTr("GPX/")
                    checked: sheet.viewModel.gpx
                    onToggled: sheet.viewModel.gpx = checked
                }
                CheckBox {
                    objectName: "snapshotThemesCheck"
                    text: qsTr("Themes/")
                    checked: sheet.viewModel.themes
                    onToggled: sheet.viewModel.themes = checked
                }
                SnapshotDateRowView {
                    objectName: "snapshotThemesDateRow"
                    namePrefix: "snapshotThemes"
                    Layout.leftMargin: 20
                    enabled: sheet.viewModel.themes
                    filterOn: sheet.viewModel.themesDateFilter
                    dateText: sheet.viewModel.themesCutoffText
                    onFilterToggled: on => sheet.viewModel.themesDateFilter = on
                    onDatePicked: (year, month, day) => sheet.viewModel.pickCutoffDay("themes", year, month, day)
                }
                CheckBox {
                    objectName: "snapshotPOICheck"
                    text: qsTr("POI/")
                    checked: sheet.viewModel.poi
                    onToggled: sheet.viewModel.poi = checked
                }
                SnapshotDateRowView {
                    objectName: "snapshotPOIDateRow"
                    namePrefix: "snapshotPOI"
                    Layout.leftMargin: 20
                    enabled: sheet.viewModel.poi
                    filterOn: sheet.viewModel.poiDateFilter
                    dateText: sheet.viewModel.poiCutoffText
                    onFilterToggled: on => sheet.viewModel.poiDateFilter = on
                    onDatePicked: (year, month, day) => sheet.viewModel.pickCutoffDay("poi", year, month, day)
                }
                CheckBox {
                    objectName: "snapshotVehicleCheck"
                    text: qsTr("Vehicle/")
                    checked: sheet.viewModel.vehicle
                    onToggled: sheet.viewModel.vehicle = checked
                }
                SnapshotDivider {}
                RowLayout {
                    Layout.fillWidth: true
                    Item { Layout.fillWidth: true }
                    Button {
                        objectName: "snapshotCancelButton"
                        text: qsTr("Cancel")
                        onClicked: sheet.close()
                    }
                    Button {
                        objectName: "snapshotStartButton"
                        text: qsTr("Start Snapshot")
                        highlighted: true
                        enabled: sheet.viewModel.hasSelection
                        onClicked: sheet.viewModel.chooseDestinationAndStart()
                    }
                }
            }

            // ---- connecting, transferring: the progress panel ----
            ColumnLayout {
                objectName: "snapshotProgressPanel"
                visible: sheet.phase === "connecting" || sheet.phase === "transferring"
                Layout.fillWidth: true
                spacing: 6

                Repeater {
                    model: sheet.phase === "connecting" || sheet.phase === "transferring"
                           ? sheet.viewModel.folderStatus : null
                    delegate: SnapshotFolderRowView {}
                }
                Label {
                    objectName: "snapshotCurrentFile"
                    visible: sheet.viewModel.currentFileName !== ""
                    Layout.fillWidth: true
                    text: sheet.viewModel.currentFileName
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    font.pixelSize: 11
                    color: AppPalette.color("secondaryLabel")
                }
                Label {
                    objectName: "snapshotFilesTransferred"
                    visible: sheet.viewModel.filesTransferred >= 1
                    text: qsTr("%1 files transferred").arg(sheet.viewModel.filesTransferred)
                    font.pixelSize: 11
                    color: AppPalette.color("secondaryLabel")
                }
                BusyIndicator {
                    objectName: "snapshotBusyIndicator"
                    running: parent.visible
                    implicitWidth: 24
                    implicitHeight: 24
                }
                SnapshotDivider {}
                RowLayout {
                    Layout.fillWidth: true
                    Item { Layout.fillWidth: true }
                    Button {
                        objectName: "snapshotRunCancelButton"
                        text: qsTr("Cancel")
                        onClicked: sheet.viewModel.cancel()
                    }
                }
            }

            // ---- finished: the result panel ----
            ColumnLayout {
                objectName: "snapshotResultPanel"
                visible: sheet.phase === "finished"
                Layout.fillWidth: true
                spacing: 6

                Repeater {
                    model: sheet.phase === "finished" ? sheet.viewModel.folderStatus : null
                    delegate: SnapshotFolderRowView {}
                }
                SnapshotLabelView {
                    objectName: "snapshotResultLabel"
                    Layout.fillWidth: true
                    readonly property bool hasErrors: sheet.viewModel.finishedErrorCount !== 0
                    iconName: hasErrors ? "exclamationmark.triangle.fill" : "checkmark.circle.fill"
                    tint: AppPalette.color(hasErrors ? "orange" : "green")
                    text: hasErrors
                          ? qsTr("Snapshot complete. %1 files transferred, %2 errors.")
                                .arg(sheet.viewModel.finishedFileCount).arg(sheet.viewModel.finishedErrorCount)
                          : qsTr("Snapshot complete. %1 files transferred.").arg(sheet.viewModel.finishedFileCount)
                }
                ColumnLayout {
                    objectName: "snapshotErrorsGroup"
                    visible: sheet.viewModel.finishedErrorCount !== 0
                    Layout.fillWidth: true
                    spacing: 4
                    property bool expanded: false

                    ToolButton {
                        objectName: "snapshotErrorsDisclosure"
                        text: (parent.expanded ? "\u25BE " : "\u25B8 ") + qsTr("Errors")
                        onClicked: parent.expanded = !parent.expanded
                    }
                    ColumnLayout {
                        visible: parent.expanded
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        spacing: 4
                        Repeater {
                            model: sheet.phase === "finished" ? sheet.viewModel.errorRows : []
                            delegate: Label {
                                required property var modelData
                                required property int index
                                objectName: "snapshotErrorRow_" + index
                                Layout.fillWidth: true
                                // Joined, not formatted: a path may hold "%1" of its own.
                                text: modelData.path + ": " + modelData.message
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.pixelSize: 11
                                color: AppPalette.color("secondaryLabel")
                            }
                        }
                    }
                }
                SnapshotDivider {}
                RowLayout {
                    Layout.fillWidth: true
                    Item { Layout.fillWidth: true }
                    Button {
                        objectName: "snapshotDoneButton"
                        text: qsTr("Done")
                        highlighted: true
                        onClicked: sheet.close()
                    }
                }
            }

            // ---- failed: the failure panel ----
            ColumnLayout {
                objectName: "snapshotFailurePanel"
                visible: sheet.phase === "failed"
                Layout.fillWidth: true
                spacing: 6

                SnapshotLabelView {
                    objectName: "snapshotFailureLabel"
                    Layout.fillWidth: true
                    iconName: "xmark.circle.fill"
                    tint: AppPalette.color("red")
                    text: sheet.viewModel.failureText
                }
                SnapshotDivider {}
                RowLayout {
                    Layout.fillWidth: true
                    Item { Layout.fillWidth: true }
                    Button {
                        objectName: "snapshotCloseButton"
                        text: qsTr("Close")
                        onClicked: sheet.close()
                    }
                }
            }
        }
    }

    // Return: the selection form's "Start Snapshot", the result's "Done".
    Shortcut {
        enabled: sheet.visible && (sheet.phase === "idle" && sheet.viewModel.hasSelection || sheet.phase === "finished")
        sequences: ["Return", "Enter"]
        onActivated: sheet.phase === "idle" ? sheet.viewModel.chooseDestinationAndStart() : sheet.close()
    }
    // Command-Escape: "Cancel" of the form and of a run, "Close" of a failure.
    Shortcut {
        enabled: sheet.visible && sheet.phase !== "finished"
        sequence: "Ctrl+Escape"
        onActivated: {
            if (sheet.phase === "connecting" || sheet.phase === "transferring")
                sheet.viewModel.cancel()
            else
                sheet.close()
        }
    }
}
