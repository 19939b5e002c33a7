import QtQuick
import Wanderloom.Settings
import QtQuick.Controls
import QtQuick.Layouts

// The "Import Defaults" pane: what a GPX import gives to what it makes when the file does
// not say. At least 400 wide, centred, without padding of its own.
Item {
    id: pane
    readonly property alias viewModel: viewModel

    ImportDefaultsSettingsViewModel {
        id: viewModel
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: Math.max(400, pane.width - 16)
            x: (pane.width - width) / 2
            spacing: 12

            SettingsSection {
                title: "Waypoints"
                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        Layout.fillWidth: true
                        text: "Default Symbol"
                    }
                    ComboBox {
                        objectName: "defaultSymbolPicker"
                        Layout.preferredWidth: 180
                        model: viewModel.symbolOptions
                        currentIndex: viewModel.defaultSymbolIndex
                        displayText: viewModel.defaultSymbol
                        onActivated: index => viewModel.defaultSymbolIndex = index
                    }
                }
            }

            SettingsSection {
                title: "Routing"
                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        Layout.fillWidth: true
                        text: "Default Mode"
                    }
                    ComboBox {
                        objectName: "defaultRoutingModePicker"
                        Layout.preferredWidth: 180
                        model: viewModel.routingModeOptions
                        currentIndex: viewModel.defaultRoutingModeIndex
                        onActivated: index => viewModel.defaultRoutingModeIndex = index
                    }
                }
            }

            SettingsSection {
                title: "Track Matching"
                StepperRow {
                    objectName: "coordinateToleranceStepper"
                    Layout.fillWidth: true
                    label: "Route-to-track matching tolerance: " + Math.trunc(viewModel.coordinateTolerance) + " m"
                    help: "Maximum distance (in metres) for correlating route points with track points during GPX analysis."
                    value: viewModel.coordinateTolerance
                    from: 1
                    to: 100
                    onMoved: newValue => viewModel.coordinateTolerance = newValue
                }
            }

            SettingsSection {
                title: "POI / Proximity Alerts"
                StepperRow {
                    objectName: "proximityDistanceStepper"
                    Layout.fillWidth: true
                    label: "Default proximity alert distance: " + viewModel.defaultProximityAlertDistance + " m"
                    help: "Default distance in metres for proximity alerts when importing waypoints as POI."
                    value: viewModel.defaultProximityAlertDistance
                    from: 0
                    to: 99999
                    stepSize: 50
                    onMoved: newValue => viewModel.defaultProximityAlertDistance = newValue
                }
            }

            SettingsSection {
                title: "Adventurous Options (XT2/XT3)"
                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        Layout.fillWidth: true
                        text: "Adventurous Level"
                    }
                    ComboBox {
                        objectName: "adventurousLevelPicker"
                        Layout.preferredWidth: 180
                        model: viewModel.adventurousLevelOptions
                        currentIndex: viewModel.defaultAdventurousLevelIndex
                        onActivated: index => viewModel.defaultAdventurousLevelIndex = index
                    }
                }
                Switch {
                    objectName: "scenicRoadsToggle"
                    text: "Scenic Roads"
                    checked: viewModel.defaultScenicRoads
                    onToggled: viewModel.defaultScenicRoads = checked
                }
                Switch {
                    objectName: "popularPathsToggle"
                    text: "Popular Paths"
                    checked: viewModel.defaultPopularPaths
                    onToggled: viewModel.defaultPopularPaths = checked
                }
                Switch {
                    objectName: "hillsAndCurvesToggle"
                    text: "Hills and Curves"
                    checked: viewModel.defaultHillsAndCurves
                    onToggled: viewModel.defaultHillsAndCurves = checked
                }
            }
        }
    }
}
