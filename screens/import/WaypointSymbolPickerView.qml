import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.CustomSymbols
import Wanderloom.Import

// The symbol picker's content: the tabs of its mode, the grid of the tab shown, "Cancel"
// and "Select". A tap writes the cell's reference at once (`symbolChosen`).
Item {
    id: view
    objectName: "waypointSymbolPickerView"

    property alias mode: pickerModel.mode
    property alias packageFolder: pickerModel.packageFolder
    property alias customSymbolsDirectory: pickerModel.customSymbolsDirectory
    property alias initialSymbol: pickerModel.selectedSymbol
    readonly property WaypointSymbolPickerViewModel model: pickerModel

    signal symbolChosen(string reference)
    signal closeRequested()

    implicitWidth: pickerModel.needsLargeFrame ? 600 : 520
    implicitHeight: pickerModel.needsLargeFrame ? 500 : 460

    WaypointSymbolPickerViewModel {
        id: pickerModel
        objectName: "waypointSymbolPickerViewModel"
        onChosen: function(reference) { view.symbolChosen(reference) }
        onSelectedTabChanged: if (selectedTab === "Custom") customSymbolTab.active = true
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TabBar {
            objectName: "symbolPickerTabs"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 12
            Layout.bottomMargin: 4
            visible: pickerModel.showsTabs
            currentIndex: pickerModel.availableTabs.indexOf(pickerModel.selectedTab)
            Repeater {
                model: pickerModel.availableTabs
                TabButton {
                    required property string modelData
                    objectName: "symbolPickerTab_" + modelData
                    text: modelData
                    onClicked: pickerModel.selectedTab = modelData
                }
            }
        }

        // Standard: the navigator's catalogue with its search.
        ColumnLayout {
            objectName: "standardSymbolTab"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: pickerModel.selectedTab === "Standard"
            spacing: 0
            SymbolSearchRow {
                Layout.fillWidth: true
                objectName: "standardSymbolSearch"
                choices: pickerModel.standardSymbols
            }
            MenuSeparator {
                Layout.fillWidth: true
                padding: 0
            }
            SymbolGrid {
                objectName: "standardSymbolGrid"
                Layout.fillWidth: true
                Layout.fillHeight: true
                choices: pickerModel.standardSymbols
                selectedSymbol: pickerModel.selectedSymbol
                onChosen: function(reference) { pickerModel.choose(reference) }
            }
        }

        // Custom: the user's own symbols, browsed by the library's folders.
        Loader {
            id: customSymbolTab
            objectName: "customSymbolTab"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: pickerModel.selectedTab === "Custom"
            // Read from the library when the tab is first chosen, then kept while the picker
            // is (switched on once, from the tab's change, never bound to what it loads).
            active: false
            Component.onCompleted: if (pickerModel.selectedTab === "Custom") active = true
            sourceComponent: CustomSymbolMiniLibraryView {
                storageDirectory: pickerModel.customSymbolsDirectory
                selectedSymbol: pickerModel.selectedSymbol
                onChosen: reference => pickerModel.choose(reference)
            }
        }

        // Package: the pictures inside the package, or a note when there is no package.
        Label {
            objectName: "noPackageContext"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: pickerModel.selectedTab === "Package" && !pickerModel.hasPackage
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: "No package context"
            color: AppPalette.color("secondaryLabel")
        }
        PackageSymbolGridView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: pickerModel.selectedTab === "Package" && pickerModel.hasPackage
            choices: pickerModel.packageSymbols
            selectedSymbol: pickerModel.selectedSymbol
            onChosen: function(reference) { pickerModel.choose(reference) }
        }

        MenuSeparator {
            Layout.fillWidth: true
            padding: 0
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 8
            Button {
                objectName: "symbolPickerCancel"
                text: "Cancel"
                onClicked: view.closeRequested()
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "symbolPickerSelect"
                text: "Select"
                highlighted: true
                onClicked: view.closeRequested()
            }
        }
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: view.closeRequested()
    }
}
