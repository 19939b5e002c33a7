import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common

// One trip of the trips list: the route icon, the name (with a warning icon when reading
// the trip ran into a problem), the waypoint count or the warning, and the imported badge.
Item {
    id: row

    required property string name
    required property string parsingWarning
    required property string detailText
    required property bool detailIsWarning
    required property bool isImported

    readonly property color warningColor: "#FF9500"
    readonly property color routeColor: "#007AFF"
    readonly property color importedColor: "#FF3B30"

    implicitHeight: content.implicitHeight + 16
    implicitWidth: content.implicitWidth

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 12

        Image {
            Layout.preferredWidth: 24
            Layout.alignment: Qt.AlignVCenter
            fillMode: Image.PreserveAspectFit
            sourceSize: Qt.size(22, 22)
            source: AppIcons.url("point.topright.arrow.triangle.backward.to.point.bottomleft.scurvepath.fill")
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            RowLayout {
                Layout.fillWidth: true
                spacing: 4

                Label {
                    objectName: "tripRowName"
                    Layout.fillWidth: row.parsingWarning === ""
                    Layout.maximumWidth: row.width - 100
                    text: row.name
                    font.bold: true
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                }
                Image {
                    objectName: "tripRowWarningIcon"
                    visible: row.parsingWarning !== ""
                    source: AppIcons.url("exclamationmark.triangle.fill")
                    sourceSize: Qt.size(12, 12)
                    HoverHandler { id: warningHover }
                    ToolTip.visible: warningHover.hovered
                    ToolTip.text: row.parsingWarning
                }
                Item { Layout.fillWidth: row.parsingWarning !== "" }
            }

            Label {
                objectName: "tripRowDetail"
                visible: row.detailText !== ""
                text: row.detailText
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: row.detailIsWarning ? row.warningColor : palette.placeholderText
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }

        Image {
            objectName: "tripRowImportedBadge"
            visible: row.isImported
            Layout.alignment: Qt.AlignVCenter
            source: AppIcons.url("square.and.arrow.down.fill")
            sourceSize: Qt.size(16, 16)
            HoverHandler { id: badgeHover }
            ToolTip.visible: badgeHover.hovered
            ToolTip.text: "Imported trip - use Fix in details view"
        }
    }
}
