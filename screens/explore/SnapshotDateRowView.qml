import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common

// "Only after:" and the day from which a folder's files are copied. The day is picked in a
// month grid; the picker is enabled only while the check box is ticked. Days travel as
// numbers and "yyyy-MM-dd" texts, never as script dates, whose conversion could shift them
// by a time zone.
RowLayout {
    id: row
    property string namePrefix
    property bool filterOn
    // "yyyy-MM-dd"
    property string dateText
    readonly property int year: parseInt(dateText.substring(0, 4))
    readonly property int month: parseInt(dateText.substring(5, 7)) - 1
    readonly property int day: parseInt(dateText.substring(8, 10))
    signal filterToggled(bool on)
    // The month counts from 1.
    signal datePicked(int year, int month, int day)

    CheckBox {
        objectName: row.namePrefix + "DateFilterCheck"
        text: qsTr("Only after:")
        checked: row.filterOn
        onToggled: row.filterToggled(checked)
    }
    Button {
        id: dateButton
        objectName: row.namePrefix + "DateButton"
        enabled: row.filterOn
        text: row.dateText
        onClicked: {
            calendar.month = row.month
            calendar.year = row.year
            picker.open()
        }

        Popup {
            id: picker
            objectName: row.namePrefix + "DatePicker"
            y: dateButton.height
            padding: 8

            ColumnLayout {
                RowLayout {
                    Layout.fillWidth: true
                    ToolButton {
                        text: "\u2039"
                        onClicked: {
                            if (calendar.month === 0) {
                                calendar.month = 11
                                calendar.year -= 1
                            } else {
                                calendar.month -= 1
                            }
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: Qt.formatDate(new Date(calendar.year, calendar.month, 1), "MMMM yyyy")
                    }
                    ToolButton {
                        text: "\u203A"
                        onClicked: {
                            if (calendar.month === 11) {
                                calendar.month = 0
                                calendar.year += 1
                            } else {
                                calendar.month += 1
                            }
                        }
                    }
                }
                DayOfWeekRow {
                    Layout.fillWidth: true
                }
                MonthGrid {
                    id: calendar
                    Layout.fillWidth: true
                    delegate: Label {
                        required property var model
                        objectName: model.month === calendar.month ? row.namePrefix + "Day_" + model.day : ""
                        horizontalAlignment: Text.AlignHCenter
                        text: model.day
                        opacity: model.month === calendar.month ? 1 : 0.4
                        font.bold: model.year === row.year && model.month === row.month && model.day === row.day
                        TapHandler {
                            onTapped: {
                                row.datePicked(parent.model.year, parent.model.month + 1, parent.model.day)
                                picker.close()
                            }
                        }
                    }
                }
            }
        }
    }
}
