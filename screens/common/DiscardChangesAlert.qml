import QtQuick
import Wanderloom.Common

// The question before unsaved changes are dropped: "Discard Changes?" with the owner's
// message, "Discard" (destructive) and "Keep Editing" (the cancel button, which Escape
// presses too). Every answer ends in one of the two signals.
AlertDialog {
    signal discard()
    signal keepEditing()

    titleText: "Discard Changes?"
    buttons: [{ text: "Discard", role: "destructive" }, { text: "Keep Editing", role: "cancel" }]
    onButtonClicked: text => {
        if (text === "Discard")
            discard()
        else
            keepEditing()
    }
}
