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

    implicitHeight: 28 + 12
    implicitWidth: 200

    ListView {
        id: strip
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 6
        anchors.bottomMargin: 6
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
            height: strip.height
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
            }
        }
        ScrollBar.horizontal: ScrollBar {
            policy: strip.contentWidth > strip.width ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }
    }
}
