import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.FileManager
import Wanderloom.Common

// The path bar: back button, the clickable path and, with two storages, the storage switch.
Rectangle {
    id: bar
    objectName: "fileManagerPathBar"

    required property FileManagerViewModel viewModel

    implicitHeight: row.implicitHeight + 16
    color: palette.base

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 8

        ToolButton {
            objectName: "backButton"
            flat: true
            enabled: bar.viewModel.breadcrumbNames.length >= 2
            icon.source: AppIcons.url("chevron.left")
            icon.width: 16
            icon.height: 16
            onClicked: bar.viewModel.requestNavigateBack()
        }

        Row {
            objectName: "pathRow"
            spacing: 4
            Layout.alignment: Qt.AlignVCenter

            Repeater {
                model: bar.viewModel.breadcrumbNames

                Row {
                    id: crumb

                    required property int index
                    required property string modelData
                    readonly property bool isLast: index === bar.viewModel.breadcrumbNames.length - 1

                    spacing: 4

                    FileManagerIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: crumb.index >= 1
                        iconName: "chevron.right"
                        colorName: "secondary"
                        size: 12
                    }
                    Label {
                        objectName: "crumbLabel_" + crumb.index
                        anchors.verticalCenter: parent.verticalCenter
                        visible: crumb.isLast
                        text: crumb.modelData
                        textFormat: Text.PlainText
                        font.weight: Font.Medium
                    }
                    Label {
                        objectName: "crumbButton_" + crumb.index
                        anchors.verticalCenter: parent.verticalCenter
                        visible: !crumb.isLast
                        text: crumb.modelData
                        textFormat: Text.PlainText
                        color: palette.highlight

                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: bar.viewModel.requestNavigateToBreadcrumb(crumb.index)
                        }
                    }
                }
            }
        }

        Item {
            Layout.fillWidth: true
        }

        Row {
            objectName: "storageSwitch"
            visible: bar.viewModel.storageCount >= 2
            spacing: 0

            Repeater {
                model: [{ "title": qsTr("Internal"), "value": 0, "symbol": "" },
                        { "title": qsTr("SD Card"), "value": 1, "symbol": "sdcard" }]

                Button {
                    required property var modelData

                    objectName: "storageSegment_" + modelData.value
                    text: modelData.title
                    icon.source: modelData.symbol === "" ? "" : AppIcons.url(modelData.symbol)
                    icon.width: 14
                    icon.height: 14
                    checkable: true
                    checked: bar.viewModel.storageIndex === modelData.value
                    // The model sets the index itself once the storage is chosen.
                    onClicked: {
                        checked = Qt.binding(() => bar.viewModel.storageIndex === modelData.value)
                        bar.viewModel.requestSelectStorage(modelData.value)
                    }
                }
            }
        }
    }
}
