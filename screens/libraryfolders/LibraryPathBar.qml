import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common

// Where a library browser stands: the area's title, then the folders down to the one shown.
// Every element but the last is a button that goes back to its depth (0: the area's folder).
Rectangle {
    id: bar

    property var breadcrumb: []
    signal segmentClicked(int depth)

    implicitHeight: 36
    color: palette.base

    Flickable {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        contentWidth: segments.implicitWidth
        clip: true
        flickableDirection: Flickable.HorizontalFlick

        Row {
            id: segments
            height: parent.height
            spacing: 4

            Repeater {
                model: bar.breadcrumb

                Row {
                    required property int index
                    required property string modelData
                    readonly property bool isLast: index === bar.breadcrumb.length - 1

                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    spacing: 4

                    Label {
                        objectName: "pathSegment_" + parent.index
                        anchors.verticalCenter: parent.verticalCenter
                        text: parent.modelData
                        textFormat: Text.PlainText
                        font.weight: parent.isLast ? Font.Medium : Font.Normal
                        color: parent.isLast ? palette.text : palette.placeholderText

                        MouseArea {
                            anchors.fill: parent
                            enabled: !parent.parent.isLast
                            cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                            onClicked: bar.segmentClicked(parent.parent.index)
                        }
                    }
                    AppIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: !parent.isLast
                        iconName: "chevron.right"
                        size: 10
                        color: AppPalette.color("tertiaryLabel")
                    }
                }
            }
        }
    }
}
