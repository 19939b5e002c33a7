import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Vehicles

// One vehicle icon file in the detail column: a header with its name, "Save to Library"
// (where offered) and the close button; then the 3D and 2D frames at the heading chosen
// with the slider, and the whole sprite sheet with "Export Sprite Sheet".
Rectangle {
    id: view
    objectName: "vehicleDetailView"

    required property VehicleDetailViewModel viewModel
    property string name
    property bool isActive: false
    property bool offersSaveToLibrary: false
    signal closeRequested()
    signal saveToLibraryRequested()

    color: palette.window

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: headerRow.implicitHeight + 16
            color: palette.base

            RowLayout {
                id: headerRow
                anchors.fill: parent
                anchors.margins: 8
                ColumnLayout {
                    spacing: 2
                    RowLayout {
                        spacing: 6
                        Label {
                            objectName: "vehicleDetailName"
                            text: view.name
                            font.bold: true
                        }
                        AppIcon {
                            objectName: "vehicleDetailActiveMark"
                            visible: view.isActive
                            iconName: "checkmark.circle.fill"
                            size: 11
                            color: AppPalette.color("green")
                        }
                    }
                    Label {
                        text: "Internal Storage"
                        font.pixelSize: 11
                        color: palette.placeholderText
                    }
                }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "vehicleSaveToLibraryButton"
                    visible: view.offersSaveToLibrary && view.viewModel.hasFile && !view.viewModel.isLoading
                    icon.source: AppIcons.url("tray.and.arrow.down")
                    text: "Save to Library"
                    ToolTip.text: "Save to Library"
                    ToolTip.visible: hovered
                    onClicked: view.saveToLibraryRequested()
                }
                ToolButton {
                    objectName: "vehicleDetailCloseButton"
                    icon.source: AppIcons.url("xmark.circle.fill")
                    onClicked: view.closeRequested()
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Column {
                anchors.centerIn: parent
                visible: view.viewModel.isLoading
                spacing: 8
                BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; running: parent.visible }
                Label { text: "Loading vehicle file…" }
            }
            Label {
                objectName: "vehicleDetailError"
                anchors.centerIn: parent
                width: parent.width - 32
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                visible: !view.viewModel.isLoading && view.viewModel.loadError !== ""
                text: view.viewModel.loadError
                color: palette.placeholderText
            }
            ScrollView {
                id: detailScroll
                anchors.fill: parent
                visible: !view.viewModel.isLoading && view.viewModel.loadError === "" && view.viewModel.hasFile
                contentWidth: availableWidth
                // In sight while the detail is taller than the window, so that the sprite sheet's
                // export below can be found.
                ScrollBar.vertical.objectName: "vehicleDetailScrollBar"
                ScrollBar.vertical.policy: detailScroll.contentHeight > detailScroll.availableHeight + 0.5
                                           ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded

                ColumnLayout {
                    width: parent.width
                    spacing: 24

                    RowLayout {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.topMargin: 12
                        spacing: 24
                        IconPreviewPanel {
                            objectName: "vehicleDetailFrame3D"
                            title: "3D View"
                            image: view.viewModel.frame3DImage
                            sideLength: view.viewModel.frameSide
                        }
                        IconPreviewPanel {
                            objectName: "vehicleDetailFrame2D"
                            title: "2D View"
                            image: view.viewModel.frame2DImage
                            sideLength: view.viewModel.frameSide
                        }
                    }
                    ColumnLayout {
                        Layout.alignment: Qt.AlignHCenter
                        spacing: 4
                        Slider {
                            objectName: "vehicleHeadingSlider"
                            Layout.preferredWidth: 400
                            Layout.maximumWidth: 400
                            from: 0
                            to: 35
                            stepSize: 1
                            snapMode: Slider.SnapAlways
                            value: view.viewModel.frameIndex
                            onMoved: view.viewModel.frameIndex = Math.trunc(value)
                        }
                        Label {
                            objectName: "vehicleHeadingText"
                            Layout.alignment: Qt.AlignHCenter
                            text: (view.viewModel.frameIndex * 10) + "°"
                            font.family: "monospace"
                            color: palette.placeholderText
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 12
                        Layout.rightMargin: 12
                        Layout.bottomMargin: 12
                        spacing: 8
                        Label {
                            text: "Sprite Sheet"
                            color: palette.placeholderText
                        }
                        Item {
                            Layout.fillWidth: true
                            implicitHeight: sheetImage.hasImage ? Math.min(300, sheetScroll.contentHeight) : 100
                            Rectangle {
                                anchors.fill: parent
                                radius: 8
                                clip: true
                                color: "transparent"
                                CheckerboardView {
                                    anchors.fill: parent
                                    squareSize: 8
                                    cornerRadius: 8
                                }
                                Flickable {
                                    id: sheetScroll
                                    anchors.fill: parent
                                    clip: true
                                    contentWidth: sheetImage.width
                                    contentHeight: sheetImage.height
                                    flickableDirection: Flickable.HorizontalFlick
                                    ScrollBar.horizontal: ScrollBar {
                                        objectName: "vehicleSpriteSheetScrollBar"
                                        // In sight while the sheet is wider than its frame, so
                                        // that the rest of the frames can be found.
                                        visible: sheetScroll.contentWidth > sheetScroll.width + 0.5
                                        policy: ScrollBar.AlwaysOn
                                    }
                                    IconImage {
                                        id: sheetImage
                                        objectName: "vehicleSpriteSheetImage"
                                        // The whole sheet at most 300 high, scrolled sideways.
                                        // At most 300 high; a tiny sheet is enlarged to 80 high so that its pixels show.
                                        readonly property real sheetScale: hasImage ? Math.min(300 / view.viewModel.spriteSheetSize.height, Math.max(1, 80 / view.viewModel.spriteSheetSize.height)) : 1
                                        width: hasImage ? view.viewModel.spriteSheetSize.width * sheetScale : 0
                                        height: hasImage ? view.viewModel.spriteSheetSize.height * sheetScale : 0
                                        image: view.viewModel.spriteSheetImage
                                        accessibleName: "Sprite Sheet"
                                    }
                                }
                                BusyIndicator {
                                    anchors.centerIn: parent
                                    running: !sheetImage.hasImage
                                    visible: running
                                }
                            }
                            Rectangle {
                                anchors.fill: parent
                                radius: 8
                                color: "transparent"
                                border.width: 1
                                border.color: Qt.rgba(palette.placeholderText.r, palette.placeholderText.g,
                                                      palette.placeholderText.b, 0.3)
                            }
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            Button {
                                objectName: "exportSpriteSheetButton"
                                text: "Export Sprite Sheet"
                                onClicked: view.viewModel.exportSpriteSheet(view.name)
                            }
                            Item { Layout.fillWidth: true }
                            Label {
                                text: "Small: 2,880 × 150 px · Large: 7,920 × 440 px"
                                font.pixelSize: 10
                                color: palette.placeholderText
                            }
                        }
                    }
                }
            }
        }
    }
}
