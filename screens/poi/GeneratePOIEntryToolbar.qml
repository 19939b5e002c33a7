import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Poi

// Above the rows: select or deselect all visible rows, switch all their alerts, and the
// "Bulk Edit" menu.
RowLayout {
    id: toolbar
    objectName: "entryToolbar"

    required property GeneratePOIWindowController controller
    // "Change Distance for all…": the window fills the distance and shows its alert.
    signal distanceRequested()

    Button {
        objectName: "selectAllButton"
        text: toolbar.controller.selectAllTitle
        onClicked: toolbar.controller.toggleSelectAll()
    }
    Item { Layout.fillWidth: true }
    Button {
        objectName: "alertsButton"
        text: toolbar.controller.alertsTitle
        onClicked: toolbar.controller.toggleAllAlerts()
    }
    Button {
        id: bulkButton
        objectName: "bulkEditButton"
        text: "Bulk Edit"
        enabled: !toolbar.controller.isGenerating
        onClicked: bulkMenu.open()

        Menu {
            id: bulkMenu
            objectName: "bulkEditMenu"
            y: bulkButton.height
            MenuItem {
                objectName: "changeSymbolsItem"
                text: "Change Symbols for all…"
                onTriggered: toolbar.controller.openBulkSymbolPicker()
            }
            MenuItem {
                objectName: "changeDistanceItem"
                text: "Change Distance for all…"
                onTriggered: toolbar.distanceRequested()
            }
            MenuItem {
                objectName: "changeMP3Item"
                text: "Change MP3 for all…"
                visible: toolbar.controller.showsTourGuideItems
                height: visible ? implicitHeight : 0
                onTriggered: toolbar.controller.changeMP3ForAll()
            }
            MenuItem {
                objectName: "autoGenerateAllItem"
                text: "Auto-generate all MP3"
                visible: toolbar.controller.showsAutoGenerateItem
                height: visible ? implicitHeight : 0
                onTriggered: toolbar.controller.generateAllTTSAudio()
            }
        }
    }
}
