import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.App

// The guide to the navigator's hidden system folder: the six steps on the navigator that
// change its USB connection mode. Text only; it reads and changes nothing.
Item {
    id: guide
    objectName: "extendedFeaturesGuide"
    width: 620
    height: 700

    signal closeRequested()

    readonly property var steps: [
        { title: "Open the Map", description: "From the main menu, select View Map." },
        { title: "Access Trip Information",
          description: "On the map screen, tap the Speed field (located in the bottom left corner)." },
        { title: "Open the Hidden Menu",
          description: "On the Trip Info page, press and hold the large circular speed display for approximately 10 seconds until the Diagnostics Page appears." },
        { title: "Navigate to Configuration",
          description: "From the Diagnostics Page, select Configuration and Settings." },
        { title: "Open MTP Settings", description: "On the next screen, select MTP Settings." },
        { title: "Enable the .System Folder",
          description: "On the MTP Settings screen, select Show .System to make the internal system folders visible to your computer." }
    ]

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 8

            Label {
                text: "Enable Extended Features"
                font.pixelSize: 20
                font.weight: Font.DemiBold
            }
            Item {
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "extendedFeaturesCloseButton"
                icon.source: AppIcons.url("xmark.circle.fill")
                icon.width: 22
                icon.height: 22
                icon.color: AppPalette.color("secondaryLabel")
                onClicked: guide.closeRequested()
            }
        }
        MenuSeparator {
            Layout.fillWidth: true
            padding: 0
        }
        ScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn

            ColumnLayout {
                width: scroll.availableWidth - 32
                x: 16
                y: 16
                spacing: 24

                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    color: AppPalette.color("secondaryLabel")
                    text: "To unlock Trips and Explore features, you need to enable the hidden .System folder on your Garmin Zumo XT, XT2, or XT3. Follow these steps to change the USB connection mode:"
                }
                Repeater {
                    model: guide.steps
                    delegate: ColumnLayout {
                        required property var modelData
                        required property int index
                        objectName: "extendedFeaturesStep_" + (index + 1)
                        Layout.fillWidth: true
                        spacing: 8

                        RowLayout {
                            spacing: 8
                            Label {
                                text: (index + 1) + "."
                                font.bold: true
                            }
                            Label {
                                Layout.fillWidth: true
                                text: modelData.title
                                textFormat: Text.PlainText
                                font.bold: true
                                wrapMode: Text.WordWrap
                            }
                        }
                        Label {
                            Layout.fillWidth: true
                            text: modelData.description
                            textFormat: Text.PlainText
                            wrapMode: Text.WordWrap
                            color: AppPalette.color("secondaryLabel")
                        }
                    }
                }
                Label {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    Layout.bottomMargin: 16
                    wrapMode: Text.WordWrap
                    font.pixelSize: 12
                    color: AppPalette.color("secondaryLabel")
                    text: "After completing these steps, reconnect your device and Wanderloom will automatically detect the .System folder."
                }
            }
        }
    }
}
