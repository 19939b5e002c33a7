import QtQuick
import Wanderloom.Common

// An information alert shown while its text is set ("Import Failed", "Save on Device");
// "OK" and every other way of closing clear the text.
AlertDialog {
    id: alert

    // The text to show, or null.
    property var text: null

    signal cleared()

    shown: text !== null && text !== undefined
    message: shown ? text : ""
    buttons: [{ text: "OK", role: "" }]
    onDismissed: if (alert.text !== null && alert.text !== undefined) alert.cleared()
}
