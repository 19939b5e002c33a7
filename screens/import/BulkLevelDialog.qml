import QtQuick
import QtQuick.Controls
import Wanderloom.Import

// "Change Adventurous Level": one level for every via point routed Adventurous.
BulkEditSheet {
    id: dialog
    objectName: "bulkLevelDialog"

    // 0 to 3, shown as "Level 1" to "Level 4".
    property int level
    signal levelPicked(int level)

    titleText: "Change Adventurous Level"
    explanation: "Set the adventurous level for all via points with Adventurous routing."

    ButtonGroup {
        id: choices
    }
    Repeater {
        model: 4
        delegate: RadioButton {
            required property int index
            objectName: "bulkLevelChoice_" + index
            text: "Level " + (index + 1)
            ButtonGroup.group: choices
            checked: dialog.level === index
            onClicked: dialog.levelPicked(index)
        }
    }
}
