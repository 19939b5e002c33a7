import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.TrackLogs

// The selected ride's title, distance and duration with a button that closes it; the main
// window shows it in the middle of its toolbar.
RowLayout {
    id: root
    objectName: "trackSessionTitle"

    required property TrackLogsViewModel viewModel

    spacing: 8

    // With the row's spacing, 12 points left and right.
    Item {
        Layout.preferredWidth: 4
    }
    Label {
        objectName: "trackSessionTitleText"
        text: root.viewModel.selectedTitle
        textFormat: Text.PlainText
        font.weight: Font.DemiBold
        elide: Text.ElideRight
        // Shrinks first when the toolbar is short of room.
        Layout.fillWidth: true
        Layout.maximumWidth: 260
    }
    Label {
        objectName: "trackSessionTitleDistance"
        text: root.viewModel.selectedDistanceText
        color: palette.placeholderText
    }
    Label {
        objectName: "trackSessionTitleDuration"
        visible: root.viewModel.selectedDurationText !== ""
        text: root.viewModel.selectedDurationText
        color: palette.placeholderText
    }
    ToolButton {
        objectName: "trackSessionCloseButton"
        icon.source: AppIcons.url("xmark.circle.fill")
        icon.width: 16
        icon.height: 16
        opacity: 0.5
        flat: true
        onClicked: root.viewModel.clearSelection()
    }
    Item {
        Layout.preferredWidth: 4
    }
}
