import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Wanderloom.Common

// The standard screen for missing content: a large symbol over a title and a secondary
// description, centred.
ColumnLayout {
    id: root

    property string symbol
    property string title
    property string description

    spacing: 12

    IconImage {
        objectName: "trackLogsEmptySymbol"
        Layout.alignment: Qt.AlignHCenter
        sourceSize: Qt.size(44, 44)
        source: AppIcons.url(root.symbol)
        color: AppPalette.color("secondaryLabel")
        property string symbolName: root.symbol
    }
    Label {
        objectName: "trackLogsEmptyTitle"
        Layout.alignment: Qt.AlignHCenter
        text: qsTr(root.title)
        font.pixelSize: 17
        font.bold: true
    }
    Label {
        objectName: "trackLogsEmptyDescription"
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: root.parent ? root.parent.width - 32 : 400
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: root.description
        color: palette.placeholderText
    }
}
