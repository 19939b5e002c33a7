import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common

// Two segments, "Internal" and "SD Card"; the second only while the navigator has a card.
// A choice is reported through `chosen`; the owner writes it.
RowLayout {
    id: control

    // "internal" or "sdCard".
    property string selection: "internal"
    property bool isSDCardAvailable: false
    signal chosen(string value)

    spacing: 0

    Repeater {
        model: [{ value: "internal", title: "Internal", icon: "tv" },
                { value: "sdCard", title: "SD Card", icon: "sdcard" }]
        delegate: Button {
            required property var modelData
            objectName: "storage_" + modelData.value
            Layout.fillWidth: true
            checkable: true
            checked: control.selection === modelData.value
            enabled: modelData.value === "internal" || control.isSDCardAvailable
            text: modelData.title
            icon.source: AppIcons.url(modelData.icon)
            onClicked: {
                checked = Qt.binding(() => control.selection === modelData.value)
                control.chosen(modelData.value)
            }
        }
    }
}
