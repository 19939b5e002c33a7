import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.App
import Wanderloom.Common

// The sidebar: the source box, the areas the loaded source offers (or the placeholder),
// and the library areas.
Pane {
    id: sidebar
    padding: 0

    required property SidebarViewModel sidebarViewModel
    required property SourceBoxViewModel sourceBoxViewModel
    required property AppState appState
    required property AreaSwitcher areaSwitcher

    // "Extended Features": the window shows the guide to the navigator's hidden folder.
    signal extendedFeaturesRequested()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SourceBoxView {
            Layout.fillWidth: true
            Layout.margins: 8
            viewModel: sidebar.sourceBoxViewModel
        }

        MenuSeparator {
            Layout.fillWidth: true
        }

        ColumnLayout {
            objectName: "noSourcePlaceholder"
            visible: !sidebar.sidebarViewModel.hasActiveSource
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 16

            Item {
                Layout.fillHeight: true
            }
            Image {
                Layout.alignment: Qt.AlignHCenter
                source: AppIcons.url("externaldrive")
                sourceSize: Qt.size(48, 48)
                opacity: 0.6
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "No source selected"
                font.pixelSize: 18
                color: palette.placeholderText
            }
            Label {
                Layout.fillWidth: true
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: "Select a mode and click Load to begin"
                color: palette.placeholderText
            }
            Item {
                Layout.fillHeight: true
            }
        }

        ColumnLayout {
            objectName: "areasSection"
            visible: sidebar.sidebarViewModel.hasActiveSource
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            SectionHeader {
                text: "Areas"
            }
            Repeater {
                model: sidebar.sidebarViewModel.deviceRows
                delegate: SidebarRowView {
                    required property var modelData
                    Layout.fillWidth: true
                    objectName: "areaRow_" + modelData.area
                    title: modelData.title
                    symbol: modelData.symbol
                    marked: sidebar.appState.selectedLibraryArea === ""
                            && sidebar.appState.selectedArea === modelData.area
                    onClicked: sidebar.areaSwitcher.selectArea(modelData.area)
                }
            }
            Item {
                Layout.fillHeight: true
            }
        }

        // Only for a navigator whose system folder is not visible.
        MenuSeparator {
            Layout.fillWidth: true
            visible: extendedFeaturesButton.visible
        }
        Button {
            id: extendedFeaturesButton
            objectName: "extendedFeaturesButton"
            visible: sidebar.sidebarViewModel.showsExtendedFeatures
            Layout.fillWidth: true
            Layout.margins: 8
            highlighted: true
            text: "Extended Features"
            icon.source: AppIcons.url("sparkles")
            padding: 10
            onClicked: sidebar.extendedFeaturesRequested()
        }

        MenuSeparator {
            Layout.fillWidth: true
            visible: librarySection.visible
        }

        ColumnLayout {
            id: librarySection
            objectName: "librarySection"
            visible: sidebar.sidebarViewModel.libraryRows.length > 0
            Layout.fillWidth: true
            spacing: 0

            SectionHeader {
                text: "Library"
            }
            Repeater {
                model: sidebar.sidebarViewModel.libraryRows
                delegate: SidebarRowView {
                    required property var modelData
                    Layout.fillWidth: true
                    objectName: "libraryRow_" + modelData.area
                    title: modelData.title
                    symbol: modelData.symbol
                    marked: sidebar.appState.selectedLibraryArea === modelData.area
                    onClicked: sidebar.areaSwitcher.selectLibrary(modelData.area)
                }
            }
        }
    }

    component SectionHeader: Label {
        Layout.fillWidth: true
        Layout.leftMargin: 8
        Layout.rightMargin: 8
        Layout.topMargin: 8
        font.pixelSize: 11
        color: palette.placeholderText
    }
}
