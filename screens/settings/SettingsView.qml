import QtQuick
import Wanderloom.Settings
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common

// The tabs of the settings window, in a fixed 500 × 460 frame; a new view opens on "Map".
// Each control writes its key the moment it changes: there is no save or cancel step.
Item {
    id: root
    objectName: "settingsView"
    implicitWidth: 500
    implicitHeight: 460
    width: 500
    height: 460

    readonly property alias currentTab: tabs.currentIndex
    // The state objects of the two panes that own one, made once for the view's life.
    readonly property alias referenceTripsViewModel: referenceTripsViewModel

    ReferenceTripsSettingsViewModel {
        id: referenceTripsViewModel
        objectName: "referenceTripsViewModel"
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TabBar {
            id: tabs
            objectName: "settingsTabs"
            Layout.fillWidth: true

            // Each tab is as wide as its title needs, and the room left over is shared out
            // evenly: equal tabs would cut "Reference Trips" and "Import Defaults".
            readonly property real titlesWidth: {
                let sum = 0
                for (let i = 0; i < tabRepeater.count; ++i) {
                    const tab = tabRepeater.itemAt(i)
                    if (tab)
                        sum += tab.naturalWidth
                }
                return sum
            }
            readonly property real spareWidth: tabRepeater.count > 0
                                               ? Math.max(0, (width - titlesWidth) / tabRepeater.count) : 0

            Repeater {
                id: tabRepeater
                model: [
                    { title: "Map", symbol: "map" },
                    { title: "Routes", symbol: "arrow.triangle.turn.up.right.diamond" },
                    { title: "Reference Trips", symbol: "doc.badge.gearshape" },
                    { title: "Import Defaults", symbol: "slider.horizontal.3" },
                    { title: "POI", symbol: "mappin.circle" },
                    { title: "Kurviger", symbol: "arrow.up.forward.app" },
                    { title: "Symbols", symbol: "mappin.square" }
                ]
                TabButton {
                    required property var modelData
                    required property int index
                    objectName: "settingsTab-" + modelData.title
                    text: modelData.title
                    display: AbstractButton.TextUnderIcon
                    font.pixelSize: 10
                    leftPadding: 2
                    rightPadding: 2
                    readonly property real naturalWidth: implicitContentWidth + leftPadding + rightPadding
                    width: naturalWidth + tabs.spareWidth
                    icon.source: AppIcons.url(modelData.symbol)
                    icon.width: 20
                    icon.height: 20
                    icon.color: palette.buttonText
                }
            }
        }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: tabs.currentIndex

            MapSettingsView {
                objectName: "mapSettingsView"
            }
            RouteSettingsView {
                objectName: "routeSettingsView"
            }
            ReferenceTripsSettingsView {
                objectName: "referenceTripsSettingsView"
                viewModel: referenceTripsViewModel
                shown: tabs.currentIndex === 2 && root.visible
            }
            ImportDefaultsSettingsView {
                objectName: "importDefaultsSettingsView"
            }
            POISettingsView {
                objectName: "poiSettingsView"
            }
            KurvigerSettingsView {
                objectName: "kurvigerSettingsView"
            }
            SymbolSettingsView {
                objectName: "symbolSettingsView"
            }
        }
    }
}
