import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Import

// The line above the waypoints table: import all or none, alerts all or none, and one
// symbol, POI symbol or alert distance for every waypoint.
RowLayout {
    id: toolbar
    objectName: "waypointStepToolbarView"

    required property WizardWaypointsStepViewModel pageModel
    readonly property WaypointStepViewModel step: pageModel.step
    readonly property bool poi: step !== null && step.exportAsPOI

    spacing: 8

    Button {
        objectName: "importAllButton"
        Layout.leftMargin: 16
        Layout.topMargin: 6
        Layout.bottomMargin: 6
        text: toolbar.pageModel.importAllLabel
        onClicked: toolbar.pageModel.toggleImportForAll()
    }
    Item {
        Layout.fillWidth: true
    }
    Button {
        objectName: "alertsAllButton"
        visible: toolbar.poi
        text: toolbar.pageModel.alertsAllLabel
        onClicked: toolbar.pageModel.toggleAlertsForAll()
    }
    Button {
        id: bulkEditButton
        objectName: "bulkEditButton"
        Layout.rightMargin: 16
        visible: toolbar.poi
        text: "Bulk Edit"
        onClicked: {
            bulkMenu.active = true
            bulkMenu.item.popup(bulkEditButton, 0, bulkEditButton.height)
        }
        // The menu and the distance dialog are made the first time they are asked for: the
        // page is made anew on every visit to the data step, and most visits open neither.
        Loader {
            id: bulkMenu
            active: false
            sourceComponent: Menu {
                objectName: "bulkEditMenu"
                MenuItem {
                    objectName: "bulkChangeSymbol"
                    text: "Change symbol for all…"
                    onTriggered: symbolSheet.shown = true
                }
                MenuItem {
                    objectName: "bulkChangePoiSymbol"
                    text: "Change POI symbol for all…"
                    onTriggered: poiSymbolSheet.shown = true
                }
                MenuItem {
                    objectName: "bulkClearPoiSymbol"
                    text: "Clear POI symbol for all"
                    onTriggered: toolbar.pageModel.clearPOISymbolForAll()
                }
                MenuItem {
                    objectName: "bulkChangeDistance"
                    text: "Change proximity distance for all…"
                    onTriggered: {
                        toolbar.pageModel.prepareBulkDistance()
                        distanceDialog.active = true
                        distanceDialog.item.open()
                    }
                }
            }
        }
        Loader {
            id: distanceDialog
            active: false
            sourceComponent: Dialog {
                id: dialog
                objectName: "bulkDistanceDialog"
                parent: Overlay.overlay
                anchors.centerIn: parent
                modal: true
                title: "Proximity Distance"
                onOpened: distanceField.forceActiveFocus()
                ColumnLayout {
                    spacing: 8
                    Label {
                        text: "Set proximity alert distance for all waypoints."
                    }
                    TextField {
                        id: distanceField
                        objectName: "bulkDistanceField"
                        Layout.fillWidth: true
                        placeholderText: "Distance (m)"
                        text: toolbar.pageModel.bulkDistanceText
                        onTextEdited: toolbar.pageModel.bulkDistanceText = text
                        Keys.onShortcutOverride: event => event.accepted = (event.key === Qt.Key_Return
                                                                            || event.key === Qt.Key_Enter)
                        onAccepted: {
                            toolbar.pageModel.applyBulkDistance()
                            dialog.close()
                        }
                    }
                }
                footer: DialogButtonBox {
                    Button {
                        objectName: "bulkDistanceApply"
                        text: "Apply"
                        DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                    }
                    Button {
                        objectName: "bulkDistanceCancel"
                        text: "Cancel"
                        DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                    }
                }
                onAccepted: toolbar.pageModel.applyBulkDistance()
            }
        }
    }
    Button {
        objectName: "changeAllSymbolsButton"
        Layout.rightMargin: 16
        visible: !toolbar.poi
        text: "Change all symbols…"
        onClicked: symbolSheet.shown = true
    }

    // The two sheets for every waypoint, made the first time one is asked for and then kept,
    // so that they close as a sheet does. Out of the row: the layout leaves hidden items out.
    Loader {
        id: symbolSheet
        property bool shown: false
        visible: false
        active: shown || status === Loader.Ready
        onLoaded: if (item.shown) item.open()
        sourceComponent: WaypointSymbolPickerSheet {
            objectName: "bulkSymbolSheet"
            mode: "standardOnly"
            shown: symbolSheet.shown
            selectedSymbol: toolbar.pageModel.bulkSymbol
            onSymbolChosen: function(reference) { toolbar.pageModel.bulkSymbol = reference }
            onDismissed: symbolSheet.shown = false
        }
    }
    Loader {
        id: poiSymbolSheet
        property bool shown: false
        visible: false
        active: shown || status === Loader.Ready
        onLoaded: if (item.shown) item.open()
        sourceComponent: WaypointSymbolPickerSheet {
            objectName: "bulkPoiSymbolSheet"
            mode: "customOnly"
            shown: poiSymbolSheet.shown
            selectedSymbol: toolbar.pageModel.bulkPoiSymbol
            onSymbolChosen: function(reference) { toolbar.pageModel.bulkPoiSymbol = reference }
            onDismissed: poiSymbolSheet.shown = false
        }
    }
}
