import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Import

// The chosen track's tab: whether it is imported, its segments and points, and the note
// when it supplies the road shapes of a route; otherwise a note how to switch it on.
Item {
    id: tab
    objectName: "trackTabContentView"

    required property TrackStepViewModel viewModel
    readonly property int trackIndex: viewModel.selectedTabIndex
    readonly property var track: viewModel.selectedTrack
    readonly property bool configured: track.valid === true && track.shouldImport === true

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            Switch {
                objectName: "importTrackSwitch"
                text: "Import this track"
                font.bold: true
                checked: tab.track.shouldImport === true
                onToggled: tab.viewModel.setShouldImportAt(tab.trackIndex, checked)
            }
            Item {
                Layout.fillWidth: true
            }
        }
        MenuSeparator {
            Layout.fillWidth: true
            padding: 0
        }

        GridLayout {
            objectName: "trackDetails"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            visible: tab.configured
            columns: 2
            columnSpacing: 12
            rowSpacing: 12

            Label {
                text: "Segments"
            }
            Label {
                objectName: "trackSegmentCount"
                Layout.fillWidth: true
                text: String(tab.track.segmentCount ?? 0)
            }
            Label {
                text: "Track points"
            }
            Label {
                objectName: "trackPointCount"
                Layout.fillWidth: true
                text: String(tab.track.pointCount ?? 0)
            }
            RowLayout {
                Layout.columnSpan: 2
                Layout.fillWidth: true
                Layout.topMargin: 4
                visible: (tab.track.routePointExtensionsNote ?? "") !== ""
                spacing: 6
                AppIcon {
                    Layout.alignment: Qt.AlignTop
                    iconName: "info.circle"
                    size: 14
                    color: AppPalette.color("secondaryLabel")
                }
                Label {
                    objectName: "trackRoutePointExtensionsNote"
                    Layout.fillWidth: true
                    text: tab.track.routePointExtensionsNote ?? ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pointSize: Qt.application.font.pointSize * 0.85
                    color: AppPalette.color("secondaryLabel")
                }
            }
        }
        Item {
            Layout.fillHeight: true
            visible: tab.configured
        }

        // The track is left out of the import.
        ColumnLayout {
            objectName: "trackImportDisabled"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 40
            visible: !tab.configured
            spacing: 12
            AppIcon {
                Layout.alignment: Qt.AlignHCenter
                iconName: "shoeprints.fill"
                size: 32
                color: AppPalette.color("secondaryLabel")
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "Track Import Disabled"
                font.bold: true
                color: AppPalette.color("secondaryLabel")
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "Enable the toggle above to include this track."
                color: AppPalette.color("tertiaryLabel")
            }
            Item {
                Layout.fillHeight: true
            }
        }
    }
}
