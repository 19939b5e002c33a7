import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Import

// The vehicle profile of the route's trip file: the navigator's profile names once they are
// known, "None" for no profile.
ColumnLayout {
    id: section
    objectName: "vehicleProfileSection"

    required property RouteStepViewModel viewModel
    required property int routeIndex
    // The route's tab as the step model describes it.
    required property var route
    readonly property bool isSelectionAvailable: route.vehicleProfileSelectable === true

    spacing: 8

    Label {
        Layout.leftMargin: 16
        Layout.topMargin: 8
        text: "Vehicle Profile"
        font.bold: true
    }
    RowLayout {
        Layout.leftMargin: 16
        Layout.bottomMargin: 8
        visible: section.viewModel.isLoadingVehicleProfiles
        spacing: 8
        BusyIndicator {
            implicitWidth: 18
            implicitHeight: 18
            running: parent.visible
        }
        Label {
            text: "Loading profiles\u2026"
            font.pointSize: Qt.application.font.pointSize * 0.85
            color: AppPalette.color("secondaryLabel")
        }
    }
    Label {
        objectName: "vehicleProfilesUnavailable"
        Layout.leftMargin: 16
        Layout.bottomMargin: 8
        visible: !section.viewModel.isLoadingVehicleProfiles && section.viewModel.vehicleProfileNames.length === 0
        text: "Vehicle profile names unavailable."
        font.pointSize: Qt.application.font.pointSize * 0.85
        color: AppPalette.color("secondaryLabel")
    }
    ComboBox {
        objectName: "vehicleProfilePicker"
        Layout.leftMargin: 16
        Layout.bottomMargin: 8
        visible: !section.viewModel.isLoadingVehicleProfiles && section.viewModel.vehicleProfileNames.length > 0
        enabled: section.isSelectionAvailable
        model: ["None"].concat(section.viewModel.vehicleProfileNames)
        currentIndex: section.viewModel.vehicleProfileNames.indexOf(section.route.selectedVehicleProfileName ?? "") + 1
        onActivated: index => section.viewModel.chooseVehicleProfile(section.routeIndex,
                                                                     index === 0 ? "" : model[index])
        ToolTip.visible: hovered && !section.isSelectionAvailable
        ToolTip.text: "Vehicle profile selection will be applied when the hash algorithm is resolved."
    }
}
