import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Trips

// Every record of the trip file with its type and value; a record that holds others opens
// and closes in place.
ColumnLayout {
    id: technical
    objectName: "technicalDetails"

    required property TripDetailViewModel detail
    // The Name column; the indent of nested records lies inside it, so values line up. A
    // narrow pane gives it less room, so that the values keep some.
    readonly property int nameWidth: Math.round(Math.max(120, Math.min(300, 0.45 * width)))

    spacing: 0

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 8
        Layout.rightMargin: 8
        spacing: 8
        Label { Layout.preferredWidth: technical.nameWidth; text: "Name"; font.bold: true }
        Label { Layout.fillWidth: true; text: "Value"; font.bold: true }
    }

    ListView {
        objectName: "technicalRecordList"
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        model: technical.detail.technicalRecords
        ScrollBar.vertical: ScrollBar {}

        delegate: Rectangle {
            id: record
            required property var modelData
            required property int index
            objectName: "technicalRecord_" + index
            width: ListView.view.width
            implicitHeight: Math.max(nameColumn.implicitHeight, valueText.implicitHeight) + 8
            color: index % 2 === 0 ? palette.base : palette.alternateBase

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                spacing: 8

                RowLayout {
                    Layout.preferredWidth: technical.nameWidth
                    Layout.maximumWidth: technical.nameWidth
                    spacing: 6
                    Item { Layout.preferredWidth: 20 * record.modelData.level - 6; visible: record.modelData.level > 0 }
                    ToolButton {
                        objectName: "technicalToggle_" + record.index
                        visible: record.modelData.hasChildren
                        Layout.preferredWidth: 18
                        flat: true
                        padding: 0
                        icon.source: AppIcons.url(record.modelData.isExpanded ? "chevron.down" : "chevron.right")
                        icon.width: 12
                        icon.height: 12
                        onClicked: technical.detail.toggleExpansion(record.modelData.id)
                    }
                    Item {
                        visible: !record.modelData.hasChildren
                        Layout.preferredWidth: 18
                    }
                    ColumnLayout {
                        id: nameColumn
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            text: record.modelData.name
                            textFormat: Text.PlainText
                            font.weight: Font.Medium
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        Label {
                            Layout.fillWidth: true
                            text: record.modelData.type
                            textFormat: Text.PlainText
                            color: palette.placeholderText
                            font.pointSize: Qt.application.font.pointSize - 2
                        }
                    }
                }
                TextEdit {
                    id: valueText
                    Layout.fillWidth: true
                    text: record.modelData.value
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    color: palette.text
                    font.family: record.modelData.monospaced ? "monospace" : Qt.application.font.family
                    clip: true
                    // At most two lines; the tooltip holds the whole text.
                    Layout.maximumHeight: 2 * (font.pixelSize > 0 ? font.pixelSize : 13) * 1.4
                    HoverHandler { id: valueHover }
                    ToolTip.visible: valueHover.hovered && text !== ""
                    ToolTip.text: text
                }
            }
        }
    }
}
