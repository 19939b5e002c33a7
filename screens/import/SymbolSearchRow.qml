import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Import

// The search line above a symbol grid; the text narrows the grid's choices.
RowLayout {
    id: row

    required property SymbolChoiceListModel choices

    spacing: 8
    AppIcon {
        Layout.leftMargin: 16
        iconName: "magnifyingglass"
        color: AppPalette.color("secondaryLabel")
    }
    TextField {
        objectName: row.objectName + "Field"
        Layout.fillWidth: true
        Layout.rightMargin: 16
        Layout.topMargin: 8
        Layout.bottomMargin: 8
        placeholderText: "Search symbols…"
        text: row.choices.searchText
        onTextEdited: row.choices.searchText = text
    }
}
