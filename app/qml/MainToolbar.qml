import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.App
import Wanderloom.Common

// The main window's toolbar: in its middle the principal item (the selected ride's title,
// when the window shows one), then the shown area's commands as icon buttons with their help
// texts, in the order and with the enablement the view model gives.
ToolBar {
    id: toolbar
    objectName: "mainToolbar"

    required property MainToolbarViewModel viewModel
    // What the middle of the toolbar shows; nothing leaves it empty.
    property Component principalContent: null

    // One height in every area, an area without buttons (the symbols) included: the toolbar
    // is as high as a command button, so that nothing under it moves when the area changes.
    // (The measured button is no child item, so the bar's content stays its one row.)
    contentHeight: Math.max(row.implicitHeight, toolbar.buttonHeight.implicitHeight)
    readonly property ToolButton buttonHeight: ToolButton {
        visible: false
        icon.source: AppIcons.url("chevron.down")
        icon.width: 18
        icon.height: 18
        display: AbstractButton.IconOnly
    }

    RowLayout {
        id: row
        anchors.fill: parent
        spacing: 4

        // A command of the area at work (a write onto the navigator): what it does, until it ends.
        RowLayout {
            objectName: "toolbarBusy"
            visible: toolbar.viewModel.busyText !== ""
            spacing: 6
            BusyIndicator {
                implicitWidth: 20
                implicitHeight: 20
                running: parent.visible
            }
            Label {
                objectName: "toolbarBusyText"
                text: toolbar.viewModel.busyText
                textFormat: Text.PlainText
                color: palette.placeholderText
                elide: Text.ElideRight
            }
        }
        Item { Layout.fillWidth: true }
        Loader {
            objectName: "toolbarPrincipal"
            Layout.alignment: Qt.AlignVCenter
            // In a narrow window the principal item gives way to the buttons (its title elides).
            Layout.maximumWidth: Math.max(0, toolbar.availableWidth - buttons.implicitWidth - 16)
            active: toolbar.principalContent !== null
            visible: active
            sourceComponent: toolbar.principalContent
        }
        Item { Layout.fillWidth: true }

        RowLayout {
            id: buttons
            spacing: 4

            Repeater {
                // One row per command, kept while the command is shown: a change of its
                // state updates its button in place (hover and tooltip stay).
                model: toolbar.viewModel.buttons

                delegate: Loader {
                    id: slot
                    required property string commandId
                    required property string helpText
                    required property string iconName
                    required property bool commandEnabled
                    required property string kind
                    Layout.alignment: Qt.AlignVCenter
                    sourceComponent: kind === "divider" ? divider : button

                    Component {
                        id: divider
                        ToolSeparator { objectName: "toolbar_" + slot.commandId }
                    }
                    Component {
                        id: button
                        ToolButton {
                            id: commandButton
                            objectName: "toolbar_" + slot.commandId
                            enabled: slot.commandEnabled
                            // The icons are images, which the style does not dim by itself.
                            opacity: enabled ? 1 : 0.35
                            icon.source: AppIcons.url(slot.iconName)
                            icon.width: 18
                            icon.height: 18
                            text: slot.kind === "label" ? slot.helpText : ""
                            display: slot.kind === "label" ? AbstractButton.TextBesideIcon
                                                           : AbstractButton.IconOnly
                            hoverEnabled: true
                            HoverHelpDelay {
                                id: helpDelay
                                control: commandButton
                                interval: 500
                            }
                            ToolTip.visible: helpDelay.due && slot.kind !== "label"
                            ToolTip.text: slot.helpText
                            // After the click has been handled: the action can change the
                            // buttons, this one included.
                            onClicked: Qt.callLater(toolbar.viewModel.trigger, slot.commandId)
                        }
                    }
                }
            }
        }
    }
}
