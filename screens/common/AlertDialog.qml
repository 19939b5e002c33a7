import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common

// An alert of the main window: a title, a message, an optional text field and buttons in
// the given order, shown while `shown` is true. A destructive button is drawn in red; the
// button with the cancel role also answers Escape. Every way of closing ends in
// `dismissed`, so the owner can clear the flag that showed the alert.
Dialog {
    id: alert

    property bool shown: false
    property string titleText
    property string message
    property bool hasTextField: false
    property string fieldPlaceholder
    property alias fieldText: field.text
    // [{ text: "Delete", role: "destructive" }, { text: "Cancel", role: "cancel" }]
    property var buttons: [{ text: "OK", role: "" }]

    signal buttonClicked(string text)
    signal dismissed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnEscape
    width: Math.min(420, parent ? parent.width - 32 : 420)
    // A long message (a list of files that failed) scrolls inside the alert, whose buttons
    // stay within the window.
    height: parent ? Math.min(implicitHeight, parent.height - 32) : implicitHeight
    padding: 16

    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()
    onOpened: if (hasTextField) field.forceActiveFocus()
    onRejected: {
        for (const button of alert.buttons) {
            if (button.role === "cancel") {
                alert.buttonClicked(button.text)
                break
            }
        }
    }
    onClosed: alert.dismissed()

    function press(text) {
        alert.close()
        alert.buttonClicked(text)
    }

    contentItem: ColumnLayout {
        spacing: 8

        Label {
            objectName: "alertTitle"
            Layout.fillWidth: true
            text: alert.titleText
            font.bold: true
            font.pixelSize: 15
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
        }
        ScrollView {
            id: messageScroll
            objectName: "alertMessageScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: messageLabel.implicitHeight
            Layout.minimumHeight: Math.min(messageLabel.implicitHeight, 48)
            visible: alert.message !== ""
            contentWidth: availableWidth
            clip: true

            Label {
                id: messageLabel
                objectName: "alertMessage"
                width: messageScroll.availableWidth
                text: alert.message
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
            }
        }
        TextField {
            id: field
            objectName: "alertTextField"
            Layout.fillWidth: true
            visible: alert.hasTextField
            placeholderText: alert.fieldPlaceholder
            onAccepted: {
                const first = alert.buttons.length > 0 ? alert.buttons[0] : null
                if (first && first.role !== "cancel")
                    alert.press(first.text)
            }
        }
        RowLayout {
            Layout.topMargin: 8
            Layout.alignment: Qt.AlignRight
            spacing: 8

            Repeater {
                model: alert.buttons
                delegate: Button {
                    required property var modelData
                    required property int index
                    objectName: "alertButton_" + modelData.text
                    text: modelData.text
                    highlighted: index === 0 && modelData.role === ""
                    palette.buttonText: modelData.role === "destructive" ? AppPalette.color("red")
                                                                         : alert.palette.buttonText
                    onClicked: alert.press(modelData.text)
                }
            }
        }
    }
}
