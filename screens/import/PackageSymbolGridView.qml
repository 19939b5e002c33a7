import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Import

// The pictures inside a POI package as a searchable grid; a tap picks "Package:" and the
// file name. A package without pictures says how it gets some.
ColumnLayout {
    id: view
    objectName: "packageSymbolGridView"

    required property SymbolChoiceListModel choices
    property string selectedSymbol

    signal chosen(string reference)

    spacing: 0
    SymbolSearchRow {
        Layout.fillWidth: true
        objectName: "packageSymbolSearch"
        choices: view.choices
    }
    MenuSeparator {
        Layout.fillWidth: true
        padding: 0
    }
    ColumnLayout {
        objectName: "packageSymbolsEmpty"
        Layout.fillWidth: true
        Layout.fillHeight: true
        visible: view.choices.totalCount === 0
        spacing: 12
        Item {
            Layout.fillHeight: true
        }
        AppIcon {
            Layout.alignment: Qt.AlignHCenter
            iconName: "shippingbox"
            size: 48
            color: AppPalette.color("tertiaryLabel")
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "No package symbols yet"
            font.bold: true
            color: AppPalette.color("secondaryLabel")
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 320
            text: "Pick a Standard or Custom symbol and it will be embedded on save."
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: AppPalette.color("tertiaryLabel")
        }
        Item {
            Layout.fillHeight: true
        }
    }
    SymbolGrid {
        objectName: "packageSymbolGrid"
        Layout.fillWidth: true
        Layout.fillHeight: true
        visible: view.choices.totalCount > 0
        choices: view.choices
        selectedSymbol: view.selectedSymbol
        onChosen: function(reference) { view.chosen(reference) }
    }
}
