import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Import

// The first step: the GPX file, chosen in the open panel or dropped here, and what its
// analysis found. It keeps nothing of its own: the display follows the wizard's model.
Item {
    id: step
    objectName: "wizardStep1View"

    required property GPXImportWizardViewModel viewModel

    readonly property string display: viewModel.fileDisplay

    // File selection: the whole display takes a dropped file; only the first one counts.
    Item {
        objectName: "fileSelectionDisplay"
        anchors.fill: parent
        visible: step.display === "selection"

        DropArea {
            objectName: "wizardFileDropArea"
            anchors.fill: parent
            enabled: parent.visible
            keys: ["text/uri-list"]
            onDropped: function(drop) {
                if (drop.hasUrls && drop.urls.length > 0) {
                    drop.accept()
                    step.viewModel.loadDroppedFile(drop.urls[0])
                }
            }
        }
        ColumnLayout {
            anchors.centerIn: parent
            spacing: 20
            AppIcon {
                Layout.alignment: Qt.AlignHCenter
                iconName: "doc.badge.plus"
                size: 48
                color: AppPalette.color("secondaryLabel")
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "Select a GPX File"
                font.bold: true
                font.pixelSize: 15
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: 400
                text: "Choose a GPX file containing waypoints, routes, or tracks to analyse before import."
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: AppPalette.color("secondaryLabel")
            }
            Button {
                objectName: "chooseFileButton"
                Layout.alignment: Qt.AlignHCenter
                text: "Select GPX File…"
                highlighted: true
                onClicked: step.viewModel.selectFile()
            }
        }
    }

    ColumnLayout {
        objectName: "analysingDisplay"
        anchors.centerIn: parent
        visible: step.display === "analysing"
        spacing: 16
        BusyIndicator {
            objectName: "analysingIndicator"
            Layout.alignment: Qt.AlignHCenter
            running: parent.visible
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Analysing GPX file…"
            color: AppPalette.color("secondaryLabel")
        }
        Label {
            objectName: "analysingFileName"
            Layout.alignment: Qt.AlignHCenter
            visible: text !== ""
            text: step.viewModel.sourceFileName
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: AppPalette.color("tertiaryLabel")
        }
    }

    ColumnLayout {
        objectName: "analysisFailedDisplay"
        anchors.centerIn: parent
        visible: step.display === "failed"
        spacing: 16
        AppIcon {
            Layout.alignment: Qt.AlignHCenter
            iconName: "xmark.circle.fill"
            size: 48
            color: AppPalette.color("red")
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Analysis Failed"
            font.bold: true
            font.pixelSize: 15
        }
        Label {
            objectName: "analysisError"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 400
            text: step.viewModel.analysisErrorText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: AppPalette.color("secondaryLabel")
        }
        Button {
            objectName: "chooseDifferentFileButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Choose Different File…"
            highlighted: true
            onClicked: step.viewModel.selectFile()
        }
    }

    ScrollView {
        objectName: "analysedDisplay"
        anchors.fill: parent
        visible: step.display === "analysed"
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn

        ColumnLayout {
            width: parent.width
            spacing: 16
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 16
                spacing: 8
                AppIcon {
                    iconName: "doc.text"
                    color: AppPalette.color("secondaryLabel")
                }
                Label {
                    objectName: "sourceFileName"
                    text: step.viewModel.analysedFileName
                    textFormat: Text.PlainText
                    font.bold: true
                    font.pixelSize: 15
                }
                Item {
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "changeFileButton"
                    text: "Change File…"
                    font.pixelSize: 11
                    onClicked: step.viewModel.selectFile()
                }
            }
            MenuSeparator {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                padding: 0
            }
            GPXAnalysisChecklistView {
                Layout.alignment: Qt.AlignHCenter
                hints: step.viewModel.analysisChecklist
                isAnalysing: false
            }
            Rectangle {
                objectName: "referenceTripWarning"
                visible: step.viewModel.showsReferenceTripWarning
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.bottomMargin: 16
                implicitHeight: warning.implicitHeight + 16
                radius: 8
                color: Qt.rgba(AppPalette.color("orange").r, AppPalette.color("orange").g,
                               AppPalette.color("orange").b, 0.1)
                RowLayout {
                    id: warning
                    anchors.fill: parent
                    anchors.margins: 8
                    spacing: 8
                    AppIcon {
                        iconName: "exclamationmark.triangle.fill"
                        color: AppPalette.color("orange")
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            objectName: "referenceTripWarningTitle"
                            text: "Reference Trip Not Available"
                            font.weight: Font.Medium
                        }
                        Label {
                            Layout.fillWidth: true
                            text: "Trip file (.trip) generation will be skipped. Transfer Wanderloom.gpx to your device and import it first to enable trip file creation."
                            wrapMode: Text.Wrap
                            font.pixelSize: 11
                            color: AppPalette.color("secondaryLabel")
                        }
                    }
                }
            }
        }
    }
}
