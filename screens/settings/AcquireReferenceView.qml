import QtQuick
import Wanderloom.Settings
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common

// The "Prepare Device for Import" sheet. The presenter keeps the view model while the sheet
// is shown; "Continue to Import" closes the sheet and then, 0.3 s later, calls successAction.
SheetDialog {
    id: sheet
    objectName: "acquireReferenceView"
    property AcquireReferenceViewModel viewModel
    // Called 0.3 s after "Continue to Import" closed the sheet, when set.
    property var successAction: null

    // 480 × 340, taller where the state shown needs more room (the idle state's text and
    // rows push its button onto the footer's divider otherwise).
    width: 480
    height: Math.min(Math.max(340, sheetContent.implicitHeight), parent ? parent.height - 32 : 340)

    Timer {
        id: continueTimer
        interval: 300
        onTriggered: if (typeof sheet.successAction === "function") sheet.successAction()
    }

    ColumnLayout {
        id: sheetContent
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            ColumnLayout {
                spacing: 4
                Label {
                    text: "Prepare Device for Import"
                    font.bold: true
                }
                Label {
                    text: "One-time setup per device — required for GPX import"
                    font.pixelSize: 11
                    color: palette.placeholderText
                }
            }
            Item {
                Layout.fillWidth: true
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: palette.mid
        }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: sheet.viewModel ? sheet.viewModel.state : 0

            IdleStateView {
                viewModel: sheet.viewModel
            }
            ExtractingStateView {
            }
            ExtractionSuccessView {
                onContinueRequested: {
                    sheet.close()
                    continueTimer.start()
                }
            }
            ExtractionErrorView {
                message: sheet.viewModel ? sheet.viewModel.errorMessage : ""
                onRetryRequested: sheet.viewModel.startExtraction()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: palette.mid
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "acquireReferenceCancelButton"
                text: "Cancel"
                onClicked: sheet.close()
            }
        }
    }
}
