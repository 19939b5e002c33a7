import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.LibraryFolders
import Wanderloom.LibraryPOI
import Wanderloom.Poi

// The library POI area in the content column: the breadcrumb of the folder shown, its
// folders, GPI files and packages, and "Generate POI file", "Import POI file" and "Convert to
// POI Package…"; an opened file or package gives way to its waypoint list.
Item {
    id: view
    objectName: "libraryPOIAreaContentView"

    required property LibraryPOIAreaController controller
    readonly property LibraryPOIAreaViewModel area: controller.area
    readonly property var selectedItem: {
        const id = area.selectedItemId
        const items = area.allItems
        for (let i = 0; i < items.length; ++i) {
            if (items[i].id === id)
                return items[i]
        }
        return null
    }
    readonly property bool busy: area.isLoadingContent || area.isShowingWaypointList
    property url convertSource
    property url convertDestination

    // Made between frames as soon as the area shows, before any file is opened, and kept for
    // every file opened after: opening a file then makes only its rows, never the whole view
    // in the frame after the double-click.
    Loader {
        id: waypointList
        anchors.fill: parent
        asynchronous: true
        visible: view.area.isShowingWaypointList
        sourceComponent: LibraryPOIWaypointListView { controller: view.controller }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: !view.area.isShowingWaypointList

        LibraryPathBar {
            objectName: "libraryPOIPathBar"
            Layout.fillWidth: true
            breadcrumb: view.area.breadcrumb
            onSegmentClicked: depth => view.area.goToDepth(depth)
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: palette.mid
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                anchors.centerIn: parent
                visible: view.area.allItems.length === 0
                spacing: 8
                AppIcon {
                    Layout.alignment: Qt.AlignHCenter
                    iconName: "mappin.circle"
                    size: 36
                    color: palette.placeholderText
                }
                Label {
                    objectName: "libraryPOIEmpty"
                    text: "This folder is empty"
                    color: palette.placeholderText
                }
            }
            ListView {
                id: table
                objectName: "libraryPOITable"
                anchors.fill: parent
                clip: true
                visible: view.area.allItems.length > 0
                model: view.area.allItems
                ScrollBar.vertical: ScrollBar {}
                delegate: ItemDelegate {
                    id: row
                    required property var modelData
                    required property int index
                    readonly property bool selected: view.area.selectedItemIds.indexOf(modelData.id) >= 0
                    objectName: "libraryPOIRow_" + modelData.name
                    width: table.width
                    highlighted: selected
                    background: Rectangle {
                        color: row.selected ? palette.highlight
                                            : row.index % 2 === 1 ? palette.alternateBase : palette.base
                    }
                    contentItem: RowLayout {
                        spacing: 6
                        AppIcon {
                            Layout.preferredWidth: 16
                            iconName: row.modelData.kind === "folder" ? "folder.fill"
                                      : row.modelData.kind === "gpiFile" ? "mappin.circle.fill" : "square.stack.3d.up"
                            size: 16
                            color: row.selected ? palette.highlightedText
                                   : row.modelData.kind === "folder" ? AppPalette.color("blue")
                                                                     : AppIcons.tint("accent", palette)
                        }
                        Label {
                            Layout.fillWidth: true
                            text: row.modelData.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: row.selected ? palette.highlightedText : palette.text
                        }
                    }
                    // A tap point carries no keyboard modifiers in Qt 6.4; the mouse event does.
                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.LeftButton
                        onClicked: mouse => {
                            table.forceActiveFocus()
                            view.area.clickRow(row.modelData.id, mouse.modifiers)
                        }
                        onDoubleClicked: view.controller.openItem(row.modelData.id)
                    }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: {
                            if (view.area.selectedItemIds.indexOf(row.modelData.id) < 0)
                                view.area.selectedItemIds = [row.modelData.id]
                            if (view.area.selectedItemIds.length === 1)
                                contextMenu.popup()
                        }
                    }
                    Menu {
                        id: contextMenu
                        MenuItem {
                            objectName: "libraryPOIContextOpen"
                            text: row.modelData.kind === "folder" ? "Open" : "Open Waypoints"
                            onTriggered: view.controller.openItem(row.modelData.id)
                        }
                    }
                }
                Keys.onReturnPressed: {
                    if (view.area.selectedItemIds.length === 1)
                        view.controller.openItem(view.area.selectedItemIds[0])
                }
            }
            Rectangle {
                anchors.fill: parent
                visible: view.area.isLoadingContent && view.area.allItems.length > 0
                color: Qt.rgba(palette.window.r, palette.window.g, palette.window.b, 0.5)
                BusyIndicator {
                    anchors.centerIn: parent
                    running: parent.visible
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: palette.mid
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            spacing: 6
            Button {
                objectName: "libraryPOIGenerateButton"
                Layout.fillWidth: true
                text: "Generate POI file"
                icon.source: AppIcons.url("wand.and.stars")
                enabled: !view.busy
                onClicked: view.controller.generate()
            }
            ImportPOIFileButton {
                Layout.fillWidth: true
                viewModel: view.controller.importer
                fileChooser: view.controller.fileChooser
                defaultTarget: "library"
                isDeviceAvailable: view.controller.isDeviceAvailable
                isSDCardAvailable: view.controller.isSDCardAvailable
                isDisabled: view.busy
                onSucceeded: view.area.requestReload()
            }
            Button {
                objectName: "libraryPOIConvertButton"
                Layout.fillWidth: true
                text: "Convert to POI Package…"
                icon.source: AppIcons.url("shippingbox")
                readonly property bool isGPI: view.selectedItem !== null && view.selectedItem.kind === "gpiFile"
                enabled: isGPI && !view.busy
                ToolTip.visible: hovered
                ToolTip.text: isGPI ? "Convert the selected .gpi file into an editable .wlpoi package. The original .gpi stays in the Library."
                                    : "Select a .gpi file to enable conversion."
                onClicked: {
                    const source = view.controller.conversionSource()
                    if (source.toString() === "")
                        return
                    view.controller.converter.reset()
                    view.convertDestination = view.controller.currentDirectoryURL()
                    view.convertSource = source
                }
            }
        }
    }

    ConvertPOIToPackageSheet {
        viewModel: view.controller.converter
        source: view.convertSource
        destinationFolder: view.convertDestination
        onCancelled: {
            view.convertSource = ""
            view.controller.converter.reset()
        }
        onSucceeded: createdPackage => {
            view.convertSource = ""
            view.controller.converter.reset()
            view.controller.conversionSucceeded(createdPackage)
        }
        onDismissed: {
            view.convertSource = ""
            view.controller.converter.reset()
        }
    }

    AlertDialog {
        objectName: "libraryPOIErrorAlert"
        titleText: "Error"
        message: view.area.errorMessage
        shown: view.area.errorMessage !== "" && !view.area.isShowingWaypointList
        buttons: [{ text: "OK", role: "" }]
        onButtonClicked: view.area.errorMessage = ""
        onDismissed: view.area.errorMessage = ""
    }
}
