import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.FileManager
import Wanderloom.Common

// The items of the previewed GPX file: header with back button, type filter chips, and the
// list whose selection is the model's selected item.
Item {
    id: list
    objectName: "gpxPreviewListView"

    // The file manager's model or the GPX library's: both offer the preview's properties and commands.
    required property QtObject viewModel

    readonly property var chips: [
        { "key": "all", "title": qsTr("All"), "symbol": "square.grid.2x2" },
        { "key": "waypoint", "title": qsTr("Waypoints"), "symbol": "mappin.circle.fill" },
        { "key": "track", "title": qsTr("Tracks"), "symbol": "shoeprints.fill" },
        { "key": "route", "title": qsTr("Routes"),
          "symbol": "point.topright.arrow.triangle.backward.to.point.bottomleft.scurvepath.fill" }
    ]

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
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                anchors.topMargin: 8
                anchors.bottomMargin: 8
                spacing: 6

                ToolButton {
                    objectName: "previewBackButton"
                    flat: true
                    icon.source: AppIcons.url("chevron.left")
                    icon.width: 16
                    icon.height: 16
                    onClicked: list.viewModel.closePreview()
                }
                Label {
                    objectName: "previewTitle"
                    Layout.fillWidth: true
                    text: list.viewModel.hasPreview ? list.viewModel.previewFileName : "GPX Preview"
                    textFormat: Text.PlainText
                    font.bold: true
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                BusyIndicator {
                    objectName: "previewHeaderProgress"
                    visible: list.viewModel.isLoadingPreview
                    running: visible
                    implicitWidth: 22
                    implicitHeight: 22
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: chipFlow.implicitHeight + 16
            color: palette.base

            Flow {
                id: chipFlow
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                anchors.topMargin: 8
                anchors.bottomMargin: 8
                spacing: 6

                Repeater {
                    model: list.chips

                    Rectangle {
                        id: chip

                        required property var modelData
                        // Re-read whenever the filters change.
                        readonly property bool active: list.viewModel.gpxPreviewFilters.length >= 0
                                                       && list.viewModel.isFilterActive(modelData.key)

                        objectName: "filterChip_" + modelData.key
                        implicitWidth: chipRow.implicitWidth + 20
                        implicitHeight: chipRow.implicitHeight + 10
                        radius: 12
                        color: active ? palette.highlight : palette.base
                        border.width: 1
                        border.color: active ? "transparent"
                                             : Qt.rgba(palette.placeholderText.r, palette.placeholderText.g,
                                                       palette.placeholderText.b, 0.4)

                        Row {
                            id: chipRow
                            anchors.centerIn: parent
                            spacing: 4

                            FileManagerIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                iconName: chip.modelData.symbol
                                colorName: chip.active ? "white" : "primary"
                                size: 12
                            }
                            Label {
                                anchors.verticalCenter: parent.verticalCenter
                                text: chip.modelData.title
                                font.pointSize: Qt.application.font.pointSize - 1
                                color: chip.active ? "white" : palette.text
                            }
                        }

                        MouseArea {
                            anchors.fill: parent
                            onClicked: {
                                if (chip.modelData.key === "all")
                                    list.viewModel.showAllTypes()
                                else
                                    list.viewModel.toggleFilter(chip.modelData.key)
                            }
                        }
                    }
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "previewItemsProgress"
                anchors.centerIn: parent
                visible: list.viewModel.isLoadingPreview
                running: visible
            }

            Label {
                objectName: "previewEmptyText"
                anchors.centerIn: parent
                visible: !list.viewModel.isLoadingPreview && list.viewModel.previewItemsModel.count === 0
                text: list.viewModel.hasPreviewItems ? qsTr("No items match the filter") : qsTr("No items in this file")
                color: palette.placeholderText
            }

            ListView {
                id: itemList
                objectName: "previewItemList"
                anchors.fill: parent
                clip: true
                visible: !list.viewModel.isLoadingPreview && list.viewModel.previewItemsModel.count > 0
                model: list.viewModel.previewItemsModel
                ScrollBar.vertical: ScrollBar {}

                delegate: Rectangle {
                    id: previewRow

                    required property int index
                    required property string itemId
                    required property string name
                    required property string summary
                    required property string symbolName
                    required property string symbolColor
                    required property url symbolImage
                    readonly property bool isSelected: list.viewModel.selectedPreviewItemId === itemId

                    objectName: "previewRow_" + index
                    width: itemList.width
                    implicitHeight: rowLayout.implicitHeight + 10
                    color: isSelected ? Qt.rgba(palette.highlight.r, palette.highlight.g, palette.highlight.b, 0.25)
                                      : "transparent"

                    RowLayout {
                        id: rowLayout
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        spacing: 8

                        Image {
                            visible: previewRow.symbolImage.toString() !== ""
                            source: previewRow.symbolImage
                            sourceSize.width: 20
                            sourceSize.height: 20
                            fillMode: Image.PreserveAspectFit
                            Layout.preferredWidth: 20
                            Layout.preferredHeight: 20
                        }
                        FileManagerIcon {
                            visible: previewRow.symbolImage.toString() === ""
                            iconName: previewRow.symbolName
                            colorName: previewRow.symbolColor
                            size: 20
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                Layout.fillWidth: true
                                text: previewRow.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                            }
                            Label {
                                objectName: "previewSummary_" + previewRow.index
                                Layout.fillWidth: true
                                text: previewRow.summary
                                font.pointSize: Qt.application.font.pointSize - 2
                                color: palette.placeholderText
                            }
                        }
                    }

                    MouseArea {
                        anchors.fill: parent
                        onClicked: list.viewModel.selectPreviewItemById(previewRow.itemId)
                    }
                }
            }
        }
    }
}
