import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common

// "Device" | "Library": the selected segment on the accent colour; "Device" cannot be
// chosen (and is gray) without a navigator. A choice is reported through `chosen`.
Rectangle {
    id: control
    objectName: "importTargetControl"

    // "device" or "library".
    property string selection: "library"
    property bool isDeviceAvailable: false
    signal chosen(string value)

    implicitWidth: segments.implicitWidth + 4
    implicitHeight: segments.implicitHeight + 4
    radius: 7
    color: palette.base
    border.color: palette.mid
    border.width: 1

    RowLayout {
        id: segments
        anchors.fill: parent
        anchors.margins: 2
        spacing: 0

        Repeater {
            model: [{ value: "device", title: "Device", icon: "externaldrive" },
                    { value: "library", title: "Library", icon: "books.vertical" }]
            delegate: RowLayout {
                required property var modelData
                required property int index
                Layout.fillWidth: true
                spacing: 0
                Rectangle {
                    visible: index === 1
                    implicitWidth: 1
                    implicitHeight: 18
                    color: palette.mid
                }
                AbstractButton {
                    id: segment
                    objectName: "importTarget_" + modelData.value
                    readonly property bool selected: control.selection === modelData.value
                    Layout.fillWidth: true
                    enabled: modelData.value === "library" || control.isDeviceAvailable
                    padding: 4
                    leftPadding: 10
                    rightPadding: 10
                    onClicked: control.chosen(modelData.value)
                    background: Rectangle {
                        radius: 5
                        color: segment.selected ? palette.highlight : "transparent"
                    }
                    contentItem: RowLayout {
                        spacing: 4
                        Item { Layout.fillWidth: true }
                        AppIcon {
                            iconName: modelData.icon
                            color: label.color
                        }
                        Label {
                            id: label
                            text: modelData.title
                            color: segment.selected ? "white"
                                                    : segment.enabled ? palette.windowText : "gray"
                        }
                        Item { Layout.fillWidth: true }
                    }
                }
            }
        }
    }
}
