import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Import

// What the import writes for the waypoints: GPX waypoints, a POI file, or both; for a POI
// file one category per symbol or one named category.
ColumnLayout {
    id: panel
    objectName: "waypointExportFormatView"

    required property WizardWaypointsStepViewModel pageModel
    readonly property WaypointStepViewModel step: pageModel.step

    spacing: 8
    Component.onCompleted: pageModel.formatPanelShown()

    Label {
        Layout.leftMargin: 16
        Layout.topMargin: 8
        text: "Import as"
        font.bold: true
    }
    CheckBox {
        objectName: "exportAsWaypoints"
        Layout.leftMargin: 16
        text: "Waypoints / Favourites"
        checked: panel.step ? panel.step.exportAsWaypoints : false
        onToggled: panel.step.exportAsWaypoints = checked
    }
    CheckBox {
        objectName: "exportAsPOI"
        Layout.leftMargin: 16
        Layout.bottomMargin: poiOptions.visible ? 0 : 8
        text: "POI File"
        checked: panel.step ? panel.step.exportAsPOI : false
        onToggled: panel.step.exportAsPOI = checked
    }
    ColumnLayout {
        id: poiOptions
        objectName: "poiCategoryOptions"
        Layout.leftMargin: 36
        Layout.bottomMargin: 8
        // Switching "POI File" slides the options open or shut instead of a jump.
        readonly property bool expanded: panel.step !== null && panel.step.exportAsPOI
        property real reveal: expanded ? 1 : 0
        Behavior on reveal { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
        visible: expanded || reveal > 0
        opacity: reveal
        clip: true
        Layout.maximumHeight: implicitHeight * reveal
        spacing: 6
        Label {
            text: "Category mode"
            color: AppPalette.color("secondaryLabel")
        }
        RadioButton {
            objectName: "categoryPerSymbol"
            text: "One category per symbol type"
            checked: panel.pageModel.categoryModeIndex === 0
            onToggled: if (checked) panel.pageModel.categoryModeIndex = 0
        }
        RadioButton {
            objectName: "categoryNamed"
            text: "Named category"
            checked: panel.pageModel.categoryModeIndex === 1
            onToggled: if (checked) panel.pageModel.categoryModeIndex = 1
        }
        TextField {
            objectName: "categoryNameField"
            visible: panel.pageModel.categoryModeIndex === 1
            Layout.preferredWidth: 250
            placeholderText: "Category name"
            text: panel.pageModel.namedCategoryText
            onTextEdited: panel.pageModel.namedCategoryText = text
        }
    }
}
