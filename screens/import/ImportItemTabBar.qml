import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common

// A strip of tabs, one per importable item, each marked by whether the item goes into the
// import; a click chooses the item (`tabClicked`), the owner keeps the choice. The tabs
// share the strip's width; when there are too many to stay readable the strip scrolls.
Item {
    id: bar
    objectName: "importItemTabBar"

    // A list model with the roles `name` and `isEnabledForImport`.
    required property var items
    // Position of the chosen tab; any other value highlights none.
    required property int selectedIndex
    signal tabClicked(int index)

    readonly property int minimumTabWidth: 110
    readonly property color secondary: AppPalette.color("gray")
    // More tabs than fit: arrows at both ends, a scroll bar below and the mouse wheel move
    // the strip, and the chosen tab is kept in view.
    readonly property bool overflows: strip.contentWidth > strip.width + 1

    implicitHeight: 28 + 12 + (overflows ? 8 : 0)
    implicitWidth: 200

    onSelectedIndexChanged: if (selectedIndex >= 0 && selectedIndex < strip.count) strip.positionViewAtIndex(selectedIndex, ListView.Contain)

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        spacing: 4

        ToolButton {
            objectName: "importTabScrollBack"
            visible: bar.overflows
            enabled: !strip.atXBeginning
            Layout.fillHeight: true
            implicitWidth: 24
            text: "\u2039"
            onClicked: bar.scrollBy(-strip.width * 0.8)
        }

        ListView {
            id: strip
            objectName: "importTabStrip"
            Layout.fillWidth: true
            Layout.fillHeight: true
            orientation: ListView.Horizontal
            spacing: 2
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: bar.items
            readonly property real sharedWidth: count > 0 ? (width - spacing * (count - 1)) / count : width

            delegate: AbstractButton {
                id: tab
                required property int index
                required property string name
                required property bool isEnabledForImport
                readonly property bool isSelected: index === bar.selectedIndex

                objectName: "importTab_" + index
                width: Math.max(bar.minimumTabWidth, strip.sharedWidth)
                height: strip.height - (bar.overflows ? 8 : 0)
                leftPadding: 10
                rightPadding: 10
                topPadding: 5
                bottomPadding: 5
                onClicked: bar.tabClicked(index)

                contentItem: RowLayout {
                    spacing: 4
                    AppIcon {
                        objectName: "importTabMark_" + tab.index
                        // Tests and the screenshots tell the two marks apart by name.
                        iconName: tab.isEnabledForImport ? "checkmark.circle.fill" : "circle"
                        size: 14
                        color: tab.isEnabledForImport ? AppPalette.color("green") : AppPalette.color("secondaryLabel")
                    }
                    Label {
                        objectName: "importTabName_" + tab.index
                        Layout.fillWidth: true
                        text: tab.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
                background: Rectangle {
                    radius: 6
                    color: tab.isSelected ? Qt.rgba(palette.highlight.r, palette.highlight.g, palette.highlight.b, 0.15) : "transparent"
                    border.width: 1
                    border.color: tab.isSelected ? Qt.rgba(palette.highlight.r, palette.highlight.g, palette.highlight.b, 0.4)
                                                 : Qt.rgba(bar.secondary.r, bar.secondary.g, bar.secondary.b, 0.2)

                    // Where Tab has put the focus, as the other controls of the page show it.
                    Rectangle {
                        objectName: "importTabFocusFrame_" + tab.index
                        anchors.fill: parent
                        visible: tab.visualFocus
                        radius: parent.radius
                        color: "transparent"
                        border.width: 2
                        border.color: palette.highlight
                    }
                }
                // The tab Tab reaches is scrolled into view.
                onActiveFocusChanged: if (activeFocus) strip.positionViewAtIndex(index, ListView.Contain)
            }
            ScrollBar.horizontal: ScrollBar {
                objectName: "importTabScrollBar"
                policy: bar.overflows ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }
            // The ordinary wheel scrolls the strip sideways.
            WheelHandler {
                acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
                onWheel: event => {
                    const delta = event.angleDelta.x !== 0 ? event.angleDelta.x : event.angleDelta.y
                    bar.scrollBy(-delta)
                }
            }
        }

        ToolButton {
            objectName: "importTabScrollForward"
            visible: bar.overflows
            enabled: !strip.atXEnd
            Layout.fillHeight: true
            implicitWidth: 24
            text: "\u203A"
            onClicked: bar.scrollBy(strip.width * 0.8)
        }
    }

    function scrollBy(distance) {
        const end = Math.max(0, strip.contentWidth - strip.width)
        strip.contentX = Math.max(0, Math.min(end, strip.contentX + distance))
    }
}
