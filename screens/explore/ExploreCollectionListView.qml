import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Explore

// The content column of the Explore area: the navigator's Explore collections, or, once one
// is opened, its items (ExploreItemListView) in its place.
Item {
    id: root
    objectName: "exploreCollectionListView"

    required property ExploreAreaController controller
    readonly property ExploreViewModel viewModel: controller.explore

    Loader {
        anchors.fill: parent
        active: root.viewModel.hasSelectedCollection
        visible: active
        sourceComponent: ExploreItemListView {
            viewModel: root.viewModel
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: !root.viewModel.hasSelectedCollection

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: header.implicitHeight + 16
            color: palette.base
            RowLayout {
                id: header
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                Label {
                    objectName: "exploreTitle"
                    Layout.fillWidth: true
                    text: "Explore"
                    font.bold: true
                }
                BusyIndicator {
                    objectName: "exploreCollectionsProgress"
                    visible: root.viewModel.isLoadingCollections
                    running: visible
                    implicitWidth: 20
                    implicitHeight: 20
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Label {
                objectName: "exploreCollectionsError"
                anchors.fill: parent
                anchors.margins: 16
                visible: root.viewModel.errorMessage !== ""
                text: root.viewModel.errorMessage
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 11
                color: palette.placeholderText
            }
            BusyIndicator {
                anchors.centerIn: parent
                visible: root.viewModel.errorMessage === "" && root.viewModel.isLoadingCollections
                running: visible
            }
            Label {
                objectName: "exploreNoCollections"
                anchors.centerIn: parent
                visible: root.viewModel.errorMessage === "" && !root.viewModel.isLoadingCollections
                         && collectionList.count === 0
                text: "No Explore collections found"
                color: palette.placeholderText
            }
            ListView {
                id: collectionList
                objectName: "exploreCollectionList"
                anchors.fill: parent
                clip: true
                visible: root.viewModel.errorMessage === "" && !root.viewModel.isLoadingCollections
                model: root.viewModel.collectionRows
                ScrollBar.vertical: ScrollBar {}
                delegate: ItemDelegate {
                    required property string collectionId
                    required property string name
                    required property string folderSymbol
                    required property string markSymbol
                    required property bool isUnorganized
                    objectName: "exploreCollectionRow_" + name
                    width: ListView.view.width
                    contentItem: RowLayout {
                        spacing: 8
                        AppIcon {
                            iconName: folderSymbol
                            color: isUnorganized ? palette.placeholderText : palette.highlight
                        }
                        Label {
                            Layout.fillWidth: true
                            text: name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                        }
                        AppIcon {
                            objectName: "exploreCollectionMark"
                            visible: markSymbol !== ""
                            iconName: markSymbol
                            size: 14
                            color: palette.placeholderText
                        }
                    }
                    onClicked: root.viewModel.openCollection(collectionId)
                }
            }
        }
    }
}
