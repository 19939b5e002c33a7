import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Import

// The waypoints page of the data step: the "Import Waypoints" switch and, while it is on,
// the source choice, the toolbar, the table and the export format. The page builds its own
// step model for the wizard's session; the choices go back into the session when it goes.
Item {
    id: page
    objectName: "wizardWaypointsStepView"

    required property GPXImportWizardViewModel viewModel
    // False while the page is still being made between frames.
    property bool made: true

    WizardWaypointsStepViewModel {
        id: waypointsPage
        objectName: "wizardWaypointsStepViewModel"
        wizard: page.viewModel
    }

    readonly property WaypointStepViewModel step: waypointsPage.step

    Component.onCompleted: if (waypointsPage.showsContent) waypointsPage.pageShown()
    Component.onDestruction: if (waypointsPage.showsContent) waypointsPage.pageHidden()

    ColumnLayout {
        objectName: "waypointsEmptyState"
        anchors.fill: parent
        visible: !waypointsPage.showsContent
        StateView {
            Layout.fillWidth: true
            Layout.preferredHeight: 220
            kind: "empty"
            iconName: "mappin.slash"
            headline: "No Waypoints"
            caption: "The GPX file contains no waypoints or route points."
        }
        Item {
            Layout.fillHeight: true
        }
    }

    ColumnLayout {
        anchors.fill: parent
        visible: waypointsPage.showsContent
        spacing: 0

        // Only the table's part of the page takes the height left (a layout in a layout would
        // take a share unless told not to).
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: false
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            Switch {
                objectName: "importWaypointsSwitch"
                text: "Import Waypoints"
                font.bold: true
                checked: page.step ? page.step.isEnabled : false
                onToggled: page.step.isEnabled = checked
            }
            Item {
                Layout.fillWidth: true
            }
        }
        MenuSeparator {
            Layout.fillWidth: true
            padding: 0
        }

        // One scroll view: the choices above and below the table scroll away with the page, so
        // that on a short window a long list keeps most of the page (the POI choices take room
        // of their own) rather than a few rows between them.
        Flickable {
            id: scroller
            objectName: "waypointsPageScroller"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: page.step !== null && page.step.isEnabled
            clip: true
            contentWidth: width
            contentHeight: Math.max(height, content.implicitHeight)
            boundsBehavior: Flickable.StopAtBounds
            // Always in view while there is more below, so that the options under the table
            // are seen to be there; the page keeps clear of it.
            ScrollBar.vertical: ScrollBar {
                id: pageScrollBar
                objectName: "waypointsPageScrollBar"
                policy: scroller.contentHeight > scroller.height + 0.5 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            }

            ColumnLayout {
                id: content
                width: scroller.width - (pageScrollBar.policy === ScrollBar.AlwaysOn ? pageScrollBar.width : 0)
                height: scroller.contentHeight
                spacing: 0

                // Each part is made on its own: while the page is made between frames, one
                // part is the most that has to be made in one go.
                Loader {
                    Layout.fillWidth: true
                    sourceComponent: WaypointSourceSelectionView {
                        pageModel: waypointsPage
                    }
                }
                MenuSeparator {
                    Layout.fillWidth: true
                    padding: 0
                }
                Loader {
                    id: toolbar
                    Layout.fillWidth: true
                    sourceComponent: WaypointStepToolbarView {
                        pageModel: waypointsPage
                    }
                }
                MenuSeparator {
                    Layout.fillWidth: true
                    padding: 0
                }
                Loader {
                    id: tableSlot
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    // The header and three rows at least; a longer list as high as the page
                    // under the toolbar (with the choices above scrolled away), or as its rows
                    // need where that is less.
                    Layout.minimumHeight: Math.max(26 + 3 * 28,
                                                   Math.min(implicitHeight, scroller.height - toolbar.height - 1))
                    Layout.preferredHeight: Layout.minimumHeight
                    sourceComponent: ImportWaypointsTableView {
                        pageModel: waypointsPage
                        pageMade: page.made
                        scrolledAway: scroller.contentY - tableSlot.y
                    }
                }
                MenuSeparator {
                    Layout.fillWidth: true
                    padding: 0
                }
                Loader {
                    Layout.fillWidth: true
                    sourceComponent: WaypointExportFormatView {
                        pageModel: waypointsPage
                    }
                }
            }
        }

        ColumnLayout {
            objectName: "waypointImportDisabled"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: page.step !== null && !page.step.isEnabled
            spacing: 12
            Item {
                Layout.preferredHeight: 28
            }
            AppIcon {
                Layout.alignment: Qt.AlignHCenter
                iconName: "mappin.slash"
                size: 32
                color: AppPalette.color("secondaryLabel")
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "Waypoint Import Disabled"
                font.bold: true
                color: AppPalette.color("secondaryLabel")
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "Enable the toggle above to configure waypoint import."
                color: AppPalette.color("tertiaryLabel")
            }
            Item {
                Layout.fillHeight: true
            }
        }
    }
}
