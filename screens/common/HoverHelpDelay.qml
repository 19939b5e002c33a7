import QtQuick
import QtQuick.Templates as T

// Whether the help text of a hovered control is due: once the pointer has rested on it for
// `interval` ms, and only while the control is in a window. A tooltip's own delay opens it
// when the time is up even if the control has left the window meanwhile (its row withdrawn
// under the resting pointer), and a tooltip opened then finds no window to open in.
Timer {
    id: delay

    required property T.Control control
    readonly property bool due: elapsed && waiting
    readonly property bool waiting: control !== null && control.hovered && control.Window.window !== null
    property bool elapsed: false

    onWaitingChanged: {
        elapsed = false
        if (waiting)
            restart()
        else
            stop()
    }
    onTriggered: elapsed = waiting
}
