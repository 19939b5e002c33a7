import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common

// The full-area states of a list of the content column: loading (a spinner over a caption),
// failed (symbol, headline, the message and "Retry") or empty (symbol, headline, caption).
Item {
    id: state

    // "loading", "failed" or "empty".
    property string kind
    property string caption
    property string headline
    property string message
    property string iconName
    signal retryRequested()

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(implicitWidth, state.width - 32)
        spacing: 12

        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            visible: state.kind === "loading"
            running: visible
        }
        AppIcon {
            Layout.alignment: Qt.AlignHCenter
            visible: state.kind !== "loading"
            iconName: state.kind === "failed" ? "exclamationmark.triangle" : state.iconName
            size: 34
            color: state.kind === "failed" ? AppPalette.color("orange") : palette.placeholderText
        }
        Label {
            objectName: "stateHeadline"
            Layout.alignment: Qt.AlignHCenter
            visible: state.kind !== "loading"
            text: state.headline
            font.bold: true
        }
        Label {
            objectName: "stateCaption"
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: true
            text: state.kind === "failed" ? state.message : state.caption
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pointSize: Qt.application.font.pointSize * 0.85
            color: palette.placeholderText
        }
        Button {
            objectName: "retryButton"
            Layout.alignment: Qt.AlignHCenter
            visible: state.kind === "failed"
            text: "Retry"
            onClicked: state.retryRequested()
        }
    }
}
