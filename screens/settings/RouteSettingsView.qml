import QtQuick
import Wanderloom.Settings
import QtQuick.Controls
import QtQuick.Layouts

// The "Routes" pane: the colours and widths of the route and track lines on the map.
Pane {
    id: pane
    readonly property alias viewModel: viewModel

    RouteSettingsViewModel {
        id: viewModel
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 16

        SettingsSection {
            title: "Track colours"
            footer: "Applied to the trip route polylines shown on the map. Changes take effect when a route is (re-)selected."
            ColorWell {
                objectName: "tripFileTrackColorWell"
                Layout.fillWidth: true
                label: "Trip file track"
                help: "Colour for the device-calculated (UdbDir) route track polyline."
                color: viewModel.tripFileTrackColor
                onPicked: newColor => viewModel.tripFileTrackColor = newColor
            }
            ColorWell {
                objectName: "gpxTrackColorWell"
                Layout.fillWidth: true
                label: "Current.gpx track"
                help: "Colour for the Current.gpx route track polyline."
                color: viewModel.gpxTrackColor
                onPicked: newColor => viewModel.gpxTrackColor = newColor
            }
        }

        SettingsSection {
            title: "Line widths"
            StepperRow {
                objectName: "trackWidthStepper"
                Layout.fillWidth: true
                label: "Track: " + Math.trunc(viewModel.trackWidth) + " pt"
                help: "Width of raw track polylines (Explore tracks and route fallback lines)."
                value: viewModel.trackWidth
                from: viewModel.minimumWidth
                to: viewModel.maximumWidth
                onMoved: newValue => viewModel.trackWidth = newValue
            }
            StepperRow {
                objectName: "gpxRouteWidthStepper"
                Layout.fillWidth: true
                label: "Route (Current.gpx): " + Math.trunc(viewModel.gpxRouteWidth) + " pt"
                help: "Width of Current.gpx-derived route polylines."
                value: viewModel.gpxRouteWidth
                from: viewModel.minimumWidth
                to: viewModel.maximumWidth
                onMoved: newValue => viewModel.gpxRouteWidth = newValue
            }
            StepperRow {
                objectName: "tripFileRouteWidthStepper"
                Layout.fillWidth: true
                label: "Route (Trip file): " + Math.trunc(viewModel.tripFileRouteWidth) + " pt"
                help: "Width of device-calculated (UdbDir) route polylines from trip files."
                value: viewModel.tripFileRouteWidth
                from: viewModel.minimumWidth
                to: viewModel.maximumWidth
                onMoved: newValue => viewModel.tripFileRouteWidth = newValue
            }
        }
    }
}
