import QtQuick
import QtQuick.Controls
import Wanderloom.Import

// "Change Routing Mode": one routing mode for every via point of the route.
BulkEditSheet {
    id: dialog
    objectName: "bulkRoutingDialog"

    // The mode picked, as a position among `titles`.
    property int mode
    property var titles: []
    signal modePicked(int mode)

    titleText: "Change Routing Mode"
    explanation: "Set the routing mode for all via points in this route."

    ButtonGroup {
        id: choices
    }
    Repeater {
        model: dialog.titles
        delegate: RadioButton {
            required property int index
            required property string modelData
            objectName: "bulkRoutingChoice_" + index
            text: modelData
            ButtonGroup.group: choices
            checked: dialog.mode === index
            onClicked: dialog.modePicked(index)
        }
    }
}
