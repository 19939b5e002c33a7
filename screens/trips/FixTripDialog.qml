import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Trips

// The choices of a fix of an imported trip; each choice is remembered as soon as it changes.
SheetDialog {
    id: dialog
    objectName: "fixTripDialog"

    required property TripDetailViewModel detail

    closePolicy: Popup.NoAutoClose

    // Fix with the stored choices; the fix runs while the sheet closes.
    function confirm() {
        const d = dialog.detail
        d.applyFix(d.fixResetImported, d.fixRepairRoutePrefs, d.fixAdventurousLevel,
                   d.fixScenicRoads, d.fixPopularPaths, d.fixHillsAndCurves)
        dialog.close()
    }

    // Return is the default action (Fix, while it is enabled); Escape cancels.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: dialog.opened && fixConfirm.enabled
        onActivated: dialog.confirm()
    }
    Shortcut {
        sequences: ["Escape", "Ctrl+Escape"]
        enabled: dialog.opened
        onActivated: dialog.close()
    }

    Pane {
        padding: 16

        ColumnLayout {
            spacing: 16

            Label {
                text: "Fix Trip: " + dialog.detail.title
                textFormat: Text.PlainText
                font.bold: true
            }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: palette.mid }
            Switch {
                objectName: "fixResetImported"
                text: "Reset Imported Flag"
                checked: dialog.detail.fixResetImported
                onToggled: dialog.detail.setFixSetting("resetImported", checked)
            }
            Switch {
                objectName: "fixRepairRoutePrefs"
                text: "Repair Route Preferences (Adventurous)"
                checked: dialog.detail.fixRepairRoutePrefs
                onToggled: dialog.detail.setFixSetting("repairRoutePrefs", checked)
            }
            ColumnLayout {
                Layout.leftMargin: 20
                spacing: 12
                enabled: dialog.detail.fixRepairRoutePrefs
                opacity: enabled ? 1.0 : 0.5

                RowLayout {
                    Label { text: "Adventurous Level" }
                    ComboBox {
                        objectName: "fixAdventurousLevel"
                        model: ["Level 1", "Level 2", "Level 3", "Level 4"]
                        currentIndex: Math.max(0, Math.min(3, dialog.detail.fixAdventurousLevel - 1))
                        onActivated: index => dialog.detail.setFixSetting("adventurousLevel", index + 1)
                    }
                }
                Switch {
                    text: "Scenic Roads"
                    checked: dialog.detail.fixScenicRoads
                    onToggled: dialog.detail.setFixSetting("scenicRoads", checked)
                }
                Switch {
                    text: "Popular Paths"
                    checked: dialog.detail.fixPopularPaths
                    onToggled: dialog.detail.setFixSetting("popularPaths", checked)
                }
                Switch {
                    text: "Hills and Curves"
                    checked: dialog.detail.fixHillsAndCurves
                    onToggled: dialog.detail.setFixSetting("hillsAndCurves", checked)
                }
            }
            RowLayout {
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "fixCancel"
                    text: "Cancel"
                    onClicked: dialog.close()
                }
                Button {
                    id: fixConfirm
                    objectName: "fixConfirm"
                    text: "Fix"
                    highlighted: true
                    enabled: dialog.detail.fixResetImported || dialog.detail.fixRepairRoutePrefs
                    onClicked: dialog.confirm()
                }
            }
        }
    }
}
