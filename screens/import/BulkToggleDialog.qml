import QtQuick
import QtQuick.Controls
import Wanderloom.Import

// "Change <option>": one of the adventurous options on or off for every via point routed
// Adventurous.
BulkEditSheet {
    id: dialog

    property string optionTitle
    property bool value
    signal valuePicked(bool value)

    titleText: "Change " + optionTitle
    explanation: "Set " + optionTitle + " for all via points with Adventurous routing."

    Switch {
        objectName: "bulkToggleSwitch"
        text: dialog.optionTitle
        checked: dialog.value
        onToggled: dialog.valuePicked(checked)
    }
}
