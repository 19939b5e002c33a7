import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Wanderloom.Common

// One value of the readout bar: a symbol and the value ("—" without one) on a dark chip.
Rectangle {
    id: chip

    property string symbol
    property string value

    implicitWidth: 100 + 20
    implicitHeight: row.implicitHeight + 12
    radius: 6
    color: Qt.rgba(0, 0, 0, 0.6)

    RowLayout {
        id: row
        anchors.centerIn: parent
        width: 100
        spacing: 4
        IconImage {
            objectName: "trackValueChipSymbol"
            sourceSize: Qt.size(11, 11)
            source: AppIcons.url(chip.symbol)
            color: "white"
            property string symbolName: chip.symbol
        }
        Label {
            objectName: "trackValueChipText"
            Layout.fillWidth: true
            text: chip.value
            color: "white"
            font.pixelSize: 12
            font.weight: Font.Medium
        }
    }
}
