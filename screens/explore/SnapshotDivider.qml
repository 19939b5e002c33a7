import QtQuick
import QtQuick.Layouts

// A thin line across the sheet.
Rectangle {
    Layout.fillWidth: true
    implicitHeight: 1
    color: palette.mid
}
