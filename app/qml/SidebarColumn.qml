import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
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
    // "GPX Import": the window prepares and opens the import wizard.
    signal gpxImportRequested()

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

        // The failure of the last load, whether or not a source was active, with "Retry".
        ColumnLayout {
            objectName: "sourceErrorRow"
            visible: sidebar.sourceBoxViewModel.errorMessage !== ""
            Layout.fillWidth: true
            Layout.margins: 8
            spacing: 12

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: errorRowContent.implicitHeight + 16
                radius: 8
                color: Qt.rgba(orange.r, orange.g, orange.b, 0.1)
                readonly property color orange: AppPalette.color("orange")

                RowLayout {
                    id: errorRowContent
                    anchors.fill: parent
                    anchors.margins: 8
                    spacing: 8
                    IconImage {
                        Layout.alignment: Qt.AlignTop
                        source: AppIcons.url("exclamationmark.triangle.fill")
                        sourceSize: Qt.size(16, 16)
                        color: AppPalette.color("orange")
                    }
                    Label {
                        objectName: "sourceErrorMessage"
                        Layout.fillWidth: true
                        text: sidebar.sourceBoxViewModel.errorMessage
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                    }
                }
            }
            Button {
                objectName: "retryButton"
                Layout.alignment: Qt.AlignHCenter
                text: "Retry"
                onClicked: sidebar.sourceBoxViewModel.retry()
            }
        }

        // While a load runs without a source, in place of the placeholder. A source being
        // read again (a refresh, or after a write) keeps its areas; the source box marks the
        // load.
        Item {
            id: scanningIndicator
            objectName: "scanningIndicator"
            visible: sidebar.sourceBoxViewModel.isLoading && !sidebar.sidebarViewModel.hasActiveSource
            Layout.fillWidth: true
            Layout.fillHeight: true

            Column {
                anchors.centerIn: parent
                spacing: 8

                BusyIndicator {
                    objectName: "scanningBusyIndicator"
                    anchors.horizontalCenter: parent.horizontalCenter
                    running: scanningIndicator.visible
                }
                Label {
                    objectName: "scanningLabel"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Scanning trip files..."
                    color: palette.placeholderText
                }
            }
        }

        ColumnLayout {
            objectName: "noSourcePlaceholder"
            visible: !sidebar.sourceBoxViewModel.isLoading && !sidebar.sidebarViewModel.hasActiveSource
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
            SidebarRowList {
                Layout.fillWidth: true
                rows: sidebar.sidebarViewModel.deviceRows
                namePrefix: "areaRow_"
                markedArea: sidebar.appState.selectedLibraryArea === "" ? sidebar.appState.selectedArea : ""
                onChosen: area => sidebar.areaSwitcher.selectArea(area)
            }
            // The navigator's Explore database was refused: why, in place of its row.
            RowLayout {
                objectName: "exploreNoticeRow"
                visible: sidebar.sidebarViewModel.exploreNotice !== ""
                Layout.fillWidth: true
                Layout.margins: 8
                spacing: 8
                IconImage {
                    Layout.alignment: Qt.AlignTop
                    source: AppIcons.url("exclamationmark.triangle.fill")
                    sourceSize: Qt.size(16, 16)
                    color: AppPalette.color("orange")
                }
                Label {
                    objectName: "exploreNoticeText"
                    Layout.fillWidth: true
                    text: sidebar.sidebarViewModel.exploreNotice
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 11
                    color: palette.placeholderText
                }
            }
            Item {
                Layout.fillHeight: true
            }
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
            SidebarRowList {
                Layout.fillWidth: true
                rows: sidebar.sidebarViewModel.libraryRows
                namePrefix: "libraryRow_"
                markedArea: sidebar.appState.selectedLibraryArea
                onChosen: area => sidebar.areaSwitcher.selectLibrary(area)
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

        // Shown for every source, including none, and never disabled.
        MenuSeparator {
            Layout.fillWidth: true
        }
        Button {
            objectName: "gpxImportButton"
            Layout.fillWidth: true
            Layout.margins: 8
            highlighted: true
            text: "GPX Import"
            icon.source: AppIcons.url("square.and.arrow.down")
            padding: 10
            onClicked: sidebar.gpxImportRequested()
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
