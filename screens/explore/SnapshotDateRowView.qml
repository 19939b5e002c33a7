import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common

// "Only after:" and the day from which a folder's files are copied. The day is picked in a
// month grid; the picker is enabled only while the check box is ticked.
RowLayout {
    id: row
    property string namePrefix
    property bool filterOn
    property date date
    signal filterToggled(bool on)
    signal datePicked(date picked)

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
        text: Qt.formatDate(row.date, "yyyy-MM-dd")
        onClicked: {
            calendar.month = row.date.getMonth()
            calendar.year = row.date.getFullYear()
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
                        horizontalAlignment: Text.AlignHCenter
                        text: model.day
                        opacity: model.month === calendar.month ? 1 : 0.4
                        font.bold: model.date.getFullYear() === row.date.getFullYear()
                                   && model.date.getMonth() === row.date.getMonth()
                                   && model.date.getDate() === row.date.getDate()
                    }
                    onClicked: day => {
                        row.datePicked(day)
                        picker.close()
                    }
                }
            }
        }
    }
}
