import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Import

// "Import as": the route written as a GPX route, as a trip file, or both. With neither the
// route is not imported, which the orange line says; nothing is blocked.
ColumnLayout {
    id: formats
    objectName: "routeExportFormatView"

    required property RouteStepViewModel viewModel
    required property int routeIndex
    // The route's tab as the step model describes it.
    required property var route

    spacing: 8

    Label {
        Layout.leftMargin: 16
        Layout.topMargin: 8
        text: "Import as"
        font.bold: true
    }
    CheckBox {
        objectName: "exportAsGPXRouteBox"
        Layout.leftMargin: 16
        text: "Route (GPX <rte>)"
        checked: formats.route.exportAsGPXRoute === true
        onToggled: formats.viewModel.setExportAsGPXRoute(formats.routeIndex, checked)
    }
    CheckBox {
        objectName: "exportAsTripFileBox"
        Layout.leftMargin: 16
        text: "Trip (.trip file)"
        checked: formats.route.exportAsTripFile === true
        onToggled: formats.viewModel.setExportAsTripFile(formats.routeIndex, checked)
    }
    Label {
        objectName: "exportFormatWarning"
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.bottomMargin: 8
        visible: formats.route.showsExportFormatWarning === true
        text: "At least one import format must be selected for this route to be imported."
        wrapMode: Text.Wrap
        font.pointSize: Qt.application.font.pointSize * 0.85
        color: AppPalette.color("orange")
    }
}
