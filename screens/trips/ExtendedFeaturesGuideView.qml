import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Trips

// The guide that tells how to make the navigator show its hidden .System folder: six
// numbered steps, each with a picture of the navigator's screen at that step.
SheetDialog {
    id: guide
    objectName: "extendedFeaturesGuide"

    readonly property var steps: [
        { title: "Open the Map", description: "From the main menu, select View Map." },
        { title: "Access Trip Information",
          description: "On the map screen, tap the Speed field (located in the bottom left corner)." },
        { title: "Open the Hidden Menu",
          description: "On the Trip Info page, press and hold the large circular speed display for approximately 10 seconds until the Diagnostics Page appears." },
        { title: "Navigate to Configuration", description: "From the Diagnostics Page, select Configuration and Settings." },
        { title: "Open MTP Settings", description: "On the next screen, select MTP Settings." },
        { title: "Enable the .System Folder",
          description: "On the MTP Settings screen, select Show .System to make the internal system folders visible to your computer." }
    ]

    width: 620
    height: 700

    header: RowLayout {
        spacing: 8
        Label {
            Layout.margins: 16
            text: "Enable Extended Features"
            font.pixelSize: 20
            font.weight: Font.DemiBold
        }
        Item { Layout.fillWidth: true }
        ToolButton {
            objectName: "extendedFeaturesClose"
            Layout.margins: 8
            icon.source: AppIcons.url("xmark.circle.fill")
            icon.color: palette.placeholderText
            onClicked: guide.close()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: palette.mid
        }
        ScrollView {
            id: scroller
            objectName: "extendedFeaturesScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn

            ColumnLayout {
                width: scroller.availableWidth - 32
                x: 16
                spacing: 24

                Item { implicitHeight: 0 }
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    color: palette.placeholderText
                    text: "To unlock Trips and Explore features, you need to enable the hidden .System folder on your Garmin Zumo XT, XT2, or XT3. Follow these steps to change the USB connection mode:"
                }
                Repeater {
                    model: guide.steps
                    delegate: ColumnLayout {
                        id: stepView
                        required property int index
                        required property var modelData
                        objectName: "extendedFeaturesStep" + (index + 1)
                        Layout.fillWidth: true
                        spacing: 8

                        RowLayout {
                            spacing: 8
                            Label {
                                text: (stepView.index + 1) + "."
                                font.bold: true
                            }
                            Label {
                                text: stepView.modelData.title
                                textFormat: Text.PlainText
                                font.bold: true
                            }
                        }
                        Label {
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                            textFormat: Text.PlainText
                            color: palette.placeholderText
                            text: stepView.modelData.description
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            Layout.preferredHeight: 260
                            radius: 8
                            color: "transparent"
                            border.width: 1
                            border.color: Qt.rgba(0.5, 0.5, 0.5, 0.3)
                            clip: true
                            ExtendedFeaturesPicture {
                                objectName: "extendedFeaturesPicture" + (stepView.index + 1)
                                anchors.fill: parent
                                anchors.margins: 1
                                step: stepView.index + 1
                            }
                        }
                    }
                }
                Label {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    Layout.bottomMargin: 16
                    wrapMode: Text.Wrap
                    color: palette.placeholderText
                    text: "After completing these steps, reconnect your device and Wanderloom will automatically detect the .System folder."
                }
            }
        }
    }
}
