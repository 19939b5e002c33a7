import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common

// The frame of a route's bulk edit sheets: title, explanation, the sheet's control, then
// Cancel and Apply. Apply (or Return) reports `applyClicked` and closes; Cancel, Escape and
// any other way of closing leave the route as it is.
SheetDialog {
    id: sheet

    property string titleText
    property string explanation
    default property alias control: controlHolder.data

    signal applyClicked()

    function apply() {
        sheet.applyClicked()
        sheet.close()
    }

    content: Item {
        implicitWidth: 300
        width: 300
        height: column.implicitHeight + 40

        ColumnLayout {
            id: column
            x: 20
            y: 20
            width: 260
            spacing: 16

            Label {
                objectName: "bulkEditTitle"
                Layout.alignment: Qt.AlignHCenter
                text: sheet.titleText
                font.bold: true
            }
            Label {
                objectName: "bulkEditExplanation"
                Layout.fillWidth: true
                text: sheet.explanation
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: AppPalette.color("secondaryLabel")
            }
            ColumnLayout {
                id: controlHolder
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 4
                Layout.bottomMargin: 4
                spacing: 2
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 8
                Button {
                    objectName: "bulkEditCancelButton"
                    text: "Cancel"
                    onClicked: sheet.close()
                }
                Button {
                    objectName: "bulkEditApplyButton"
                    text: "Apply"
                    highlighted: true
                    onClicked: sheet.apply()
                }
            }
        }
        Shortcut {
            sequences: ["Return", "Enter"]
            enabled: sheet.opened
            onActivated: sheet.apply()
        }
    }
}
