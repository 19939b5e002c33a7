import QtQuick
import QtQuick.Controls
import Wanderloom.Import

// The symbol picker in a sheet, made anew each time it opens (its tab and search start
// over). Each tap hands the reference to `symbolChosen` at once; "Cancel" and "Select"
// only close the sheet.
Dialog {
    id: sheet

    property bool shown: false
    // "standardOnly", "customOnly" or "both".
    property string mode: "standardOnly"
    property string packageFolder: ""
    property string customSymbolsDirectory: ""
    // The value the picker opens with and highlights.
    property string selectedSymbol

    signal symbolChosen(string reference)
    signal dismissed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnEscape
    padding: 0
    width: Math.min(picker.item ? picker.item.implicitWidth : 520, parent ? parent.width - 32 : 520)
    height: Math.min(picker.item ? picker.item.implicitHeight : 460, parent ? parent.height - 32 : 460)

    onShownChanged: shown ? open() : close()
    onClosed: sheet.dismissed()

    contentItem: Loader {
        id: picker
        active: sheet.opened || sheet.shown
        sourceComponent: WaypointSymbolPickerView {
            mode: sheet.mode
            packageFolder: sheet.packageFolder
            customSymbolsDirectory: sheet.customSymbolsDirectory
            initialSymbol: sheet.selectedSymbol
            onSymbolChosen: function(reference) { sheet.symbolChosen(reference) }
            onCloseRequested: sheet.close()
        }
    }
}
