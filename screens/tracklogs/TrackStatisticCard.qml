import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Wanderloom.Common

// One extreme of the ride: symbol, value and title, white on the profile card.
ColumnLayout {
    id: card
    objectName: "trackStatisticCard"

    property string symbol
    property string value
    property string title

    spacing: 2
    Layout.minimumWidth: 60

    IconImage {
        Layout.alignment: Qt.AlignHCenter
        sourceSize: Qt.size(10, 10)
        source: AppIcons.url(card.symbol)
        color: "white"
    }
    Label {
        objectName: "trackStatisticValue"
        Layout.alignment: Qt.AlignHCenter
        text: card.value
        color: "white"
        font.pixelSize: 11
        font.weight: Font.DemiBold
    }
    Label {
        objectName: "trackStatisticTitle"
        Layout.alignment: Qt.AlignHCenter
        text: card.title
        color: Qt.rgba(1, 1, 1, 0.6)
        font.pixelSize: 9
    }
}
