import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Themes

// "Save on Device" for the selected library theme, a popover under the toolbar's button at
// the window's top right: the navigator storage (the card only while the navigator has
// one), then "Save", which closes the popover before the save starts. Every way of closing
// it clears the controller's flag.
Popup {
    id: popover
    objectName: "libraryThemeSaveOnDevicePopover"

    required property LibraryThemesAreaController controller
    readonly property bool shown: controller.showThemesSaveOnDevicePopover

    parent: Overlay.overlay
    x: parent ? parent.width - width - 8 : 0
    // Just below the toolbar (the menu bar, where there is one, lies above it); read again
    // each time the popover opens.
    y: {
        const header = ApplicationWindow.header
        if (!parent || !header || !visible)
            return arrow.height
        return header.mapToItem(parent, 0, header.height).y + arrow.height / 2 + 2
    }
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // Takes the keyboard while open, so Escape closes it.
    focus: true
    padding: 12

    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()
    onClosed: controller.dismissSaveOnDevice()

    background: Item {
        // The arrow towards the toolbar button above; the body hides its lower half.
        Rectangle {
            id: arrow
            width: 12
            height: 12
            rotation: 45
            x: parent.width - 26
            y: -height / 2
            color: palette.window
            border.color: palette.mid
        }
        Rectangle {
            anchors.fill: parent
            color: palette.window
            border.color: palette.mid
            radius: 6
        }
        Rectangle {
            // The body's top edge gives way to the arrow.
            x: arrow.x - 1
            width: arrow.width + 2
            height: 2
            color: palette.window
        }
    }

    contentItem: ColumnLayout {
        width: 260
        spacing: 12
        Label {
            objectName: "themeSaveOnDeviceTitle"
            Layout.preferredWidth: 260
            text: "Save on Device"
            font.bold: true
        }
        StorageSegmentedControl {
            objectName: "themeSaveOnDeviceStorage"
            Layout.preferredWidth: 260
            selection: popover.controller.themesSaveOnDeviceStorage
            isSDCardAvailable: popover.controller.isSDCardAvailable
            onChosen: value => popover.controller.themesSaveOnDeviceStorage = value
        }
        Button {
            objectName: "themeSaveOnDeviceSave"
            highlighted: true
            text: "Save"
            onClicked: popover.controller.saveOnDevice()
        }
    }
}
