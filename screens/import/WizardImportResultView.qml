import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Import

// How the import ended: the files that arrived, those that did not with why, Retry for what
// is missing, Done to end the run.
Item {
    id: view
    objectName: "wizardImportResultView"

    required property GPXImportWizardViewModel viewModel

    readonly property string kind: viewModel.importResultKind
    readonly property bool anyTransferred: viewModel.transferredFiles.length > 0
    // A delivery that stopped at its first file looks like the failure it is.
    readonly property string look: kind === "partialSuccess" && !anyTransferred ? "failure" : kind
    readonly property var outcomes: ({
        success: { icon: "checkmark.circle.fill", color: "green" },
        partialSuccess: { icon: "exclamationmark.triangle.fill", color: "orange" },
        cancelled: { icon: "exclamationmark.triangle.fill", color: "yellow" },
        failure: { icon: "xmark.circle.fill", color: "red" }
    })

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        visible: view.kind !== ""

        ColumnLayout {
            width: parent.width
            // Centred while it fits, scrolled when the lists are long.
            y: Math.max(0, (view.height - implicitHeight) / 2)
            spacing: 16

            AppIcon {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 16
                iconName: view.kind !== "" ? view.outcomes[view.look].icon : ""
                size: 48
                color: view.kind !== "" ? AppPalette.color(view.outcomes[view.look].color) : "transparent"
            }
            Label {
                objectName: "importResultTitle"
                Layout.alignment: Qt.AlignHCenter
                text: view.viewModel.importResultTitle
                font.bold: true
                font.pixelSize: 15
            }
            Label {
                objectName: "cancelledAdvice"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: 400
                visible: view.kind === "cancelled" && view.viewModel.transferredFiles.length > 0
                text: "The following files were transferred before cancellation. You may need to clean them up manually."
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: AppPalette.color("secondaryLabel")
            }
            Label {
                objectName: "importResultError"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: 400
                visible: view.kind === "failure"
                text: view.viewModel.importResultError
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: AppPalette.color("secondaryLabel")
            }
            Label {
                objectName: "importResultNote"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: 400
                visible: text !== ""
                text: view.viewModel.importResultNote
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: AppPalette.color("secondaryLabel")
            }
            WizardImportFileList {
                objectName: "transferredFiles"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 500
                visible: view.kind === "success" || view.anyTransferred
                title: view.viewModel.transferredFilesTitle
                files: view.viewModel.transferredFiles
            }
            WizardImportFileList {
                objectName: "notWrittenFiles"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 500
                visible: view.viewModel.notWrittenFiles.length > 0
                title: "Not written (cancelled)"
                files: view.viewModel.notWrittenFiles
            }

            // Failed files, closed until opened.
            ColumnLayout {
                objectName: "failedFilesGroup"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 500
                Layout.maximumWidth: 500
                visible: view.kind === "partialSuccess"
                spacing: 4
                property bool expanded: false
                Button {
                    id: disclosure
                    objectName: "failedFilesDisclosure"
                    flat: true
                    text: (parent.expanded ? "▾ " : "▸ ") + "Failed files (" + view.viewModel.failedFiles.length + ")"
                    onClicked: parent.expanded = !parent.expanded
                }
                Repeater {
                    model: parent.expanded ? view.viewModel.failedFiles : []
                    delegate: RowLayout {
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        Label {
                            objectName: "failedFileName_" + index
                            text: modelData.name
                            textFormat: Text.PlainText
                            font.family: "monospace"
                            font.pixelSize: 11
                        }
                        Label {
                            objectName: "failedFileError_" + index
                            Layout.fillWidth: true
                            text: "— " + modelData.error
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: 11
                            color: AppPalette.color("red")
                        }
                    }
                }
            }

            Label {
                objectName: "retryNote"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: 400
                visible: view.viewModel.canRetryImport && text !== ""
                text: view.viewModel.retryNote
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.bottomMargin: 16
                spacing: 12
                Button {
                    objectName: "resultCancelButton"
                    visible: view.kind === "failure"
                    text: "Cancel"
                    onClicked: view.viewModel.close()
                }
                Button {
                    objectName: "retryImportButton"
                    visible: view.viewModel.canRetryImport
                    highlighted: view.kind === "failure"
                    text: "Retry"
                    onClicked: view.viewModel.startImport()
                }
                Button {
                    objectName: "doneButton"
                    visible: view.kind !== "failure"
                    highlighted: true
                    text: "Done"
                    onClicked: view.viewModel.close()
                }
            }
        }
    }

    // Return: Retry after a failure, Done otherwise.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: view.kind !== ""
        onActivated: {
            if (view.kind === "failure")
                view.viewModel.startImport()
            else
                view.viewModel.close()
        }
    }
}
