import QtQuick
import QtQuick.Controls

// A sheet of the main window: its content in a modal dialog over the window, shown while
// `shown` is true. Every way of closing ends in `dismissed`, so the owner can clear the
// flag that showed it.
Dialog {
    id: sheet

    property bool shown: false
    default property alias content: holder.data

    signal dismissed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnEscape
    padding: 0
    width: Math.min(holder.childrenRect.width, parent ? parent.width - 32 : holder.childrenRect.width)
    height: Math.min(holder.childrenRect.height, parent ? parent.height - 32 : holder.childrenRect.height)

    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()
    onClosed: sheet.dismissed()

    contentItem: Item {
        id: holder
        clip: true
    }
}
