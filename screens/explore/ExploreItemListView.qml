import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Explore

// The items of the open Explore collection under the type chips; a back button returns to
// the collections. A click (or the arrow keys) selects an item, which the window shows
// beside the map.
Item {
    id: root
    objectName: "exploreItemListView"

    required property ExploreViewModel viewModel

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: header.implicitHeight + 16
            color: palette.base
            RowLayout {
                id: header
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 12
                spacing: 6
                ToolButton {
                    objectName: "exploreBackButton"
                    flat: true
                    icon.source: AppIcons.url("chevron.left")
                    icon.width: 16
                    icon.height: 16
                    onClicked: root.viewModel.clearSelection()
                }
                Label {
                    objectName: "exploreCollectionTitle"
                    Layout.fillWidth: true
                    text: root.viewModel.selectedCollectionName
                    textFormat: Text.PlainText
                    font.bold: true
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                BusyIndicator {
                    visible: root.viewModel.isLoadingItems
                    running: visible
                    implicitWidth: 20
                    implicitHeight: 20
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: chips.implicitHeight + 16
            color: palette.base
            Flow {
                id: chips
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 6
                ExploreFilterChip {
                    objectName: "exploreChipAll"
                    label: "All"
                    symbol: "square.grid.2x2"
                    active: root.viewModel.showsAllTypes
                    onClicked: root.viewModel.showAllTypes()
                }
                ExploreFilterChip {
                    objectName: "exploreChipWaypoints"
                    label: "Waypoints"
                    symbol: "mappin.circle.fill"
                    active: root.viewModel.showsWaypoints
                    onClicked: root.viewModel.toggleFilter("waypoint")
                }
                ExploreFilterChip {
                    objectName: "exploreChipTracks"
                    label: "Tracks"
                    symbol: "shoeprints.fill"
                    active: root.viewModel.showsTracks
                    onClicked: root.viewModel.toggleFilter("track")
                }
                ExploreFilterChip {
                    objectName: "exploreChipRoutes"
                    label: "Routes"
                    symbol: "point.topright.arrow.triangle.backward.to.point.bottomleft.scurvepath.fill"
                    active: root.viewModel.showsRoutes
                    onClicked: root.viewModel.toggleFilter("route")
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                anchors.centerIn: parent
                visible: root.viewModel.isLoadingItems
                running: visible
            }
            Label {
                objectName: "exploreItemsError"
                anchors.fill: parent
                anchors.margins: 16
                visible: !root.viewModel.isLoadingItems && root.viewModel.errorMessage !== ""
                text: root.viewModel.errorMessage
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 11
                color: palette.placeholderText
            }
            Label {
                objectName: "exploreNoItems"
                anchors.centerIn: parent
                visible: !root.viewModel.isLoadingItems && root.viewModel.errorMessage === ""
                         && root.viewModel.filteredItemCount === 0
                text: root.viewModel.hasItems ? "No items match the filter" : "No items in this collection"
                color: palette.placeholderText
            }
            ListView {
                id: itemList
                objectName: "exploreItemList"
                anchors.fill: parent
                clip: true
                visible: !root.viewModel.isLoadingItems && root.viewModel.errorMessage === ""
                         && root.viewModel.filteredItemCount > 0
                model: root.viewModel.itemRows
                currentIndex: root.viewModel.itemRows.rowOf(root.viewModel.selectedItemId)
                keyNavigationEnabled: true
                focus: true
                ScrollBar.vertical: ScrollBar {}
                Keys.onUpPressed: root.viewModel.selectRowLater(Math.max(0, currentIndex - 1))
                Keys.onDownPressed: root.viewModel.selectRowLater(Math.min(count - 1, currentIndex + 1))
                delegate: ItemDelegate {
                    required property int index
                    required property string itemId
                    required property string name
                    required property string subtitle
                    required property string symbol
                    required property color symbolColor
                    required property url symbolImage
                    objectName: "exploreItemRow_" + name
                    width: ListView.view.width
                    highlighted: itemId === root.viewModel.selectedItemId
                    contentItem: RowLayout {
                        spacing: 8
                        Item {
                            Layout.preferredWidth: 20
                            Layout.preferredHeight: 20
                            Image {
                                id: symbolPicture
                                anchors.fill: parent
                                visible: status === Image.Ready
                                source: symbolImage
                                fillMode: Image.PreserveAspectFit
                                sourceSize: Qt.size(20, 20)
                            }
                            AppIcon {
                                anchors.centerIn: parent
                                visible: !symbolPicture.visible
                                iconName: symbol
                                color: symbolColor
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                Layout.fillWidth: true
                                text: name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                            }
                            Label {
                                objectName: "exploreItemSubtitle"
                                Layout.fillWidth: true
                                text: subtitle
                                font.pixelSize: 10
                                color: palette.placeholderText
                                elide: Text.ElideRight
                            }
                        }
                    }
                    onClicked: {
                        itemList.forceActiveFocus()
                        root.viewModel.selectItemById(itemId)
                    }
                }
            }
        }
    }
}
