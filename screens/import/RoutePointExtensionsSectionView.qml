import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Import

// The offer to make the route's road shapes from a track of the same file, shown only for a
// route without them that a track can supply.
ColumnLayout {
    id: section
    objectName: "routePointExtensionsSection"

    required property RouteStepViewModel viewModel
    required property int routeIndex
    // The route's tab as the step model describes it.
    required property var route

    visible: route.valid === true && route.showsRoutePointExtensions === true
    spacing: 8

    Label {
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.topMargin: 8
        text: "Route Point Extensions"
        font.bold: true
    }
    Label {
        objectName: "routePointExtensionsText"
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        text: section.route.routePointExtensionsText ?? ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pointSize: Qt.application.font.pointSize * 0.85
        color: AppPalette.color("secondaryLabel")
    }
    CheckBox {
        objectName: "generateRoutePointExtensionsBox"
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.bottomMargin: 8
        text: "Generate Route Point Extensions from track"
        checked: section.route.generateRoutePointExtensions === true
        onToggled: section.viewModel.setGenerateRoutePointExtensions(section.routeIndex, checked)
    }
}
