import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Trips

// Every record of the trip file with its type and value, nested records indented.
ListView {
    id: records
    objectName: "technicalDetails"

    required property TripDetailViewModel detail

    clip: true
    model: detail.technicalRecords
    ScrollBar.vertical: ScrollBar {}

    delegate: RowLayout {
        required property var modelData
        width: ListView.view.width
        spacing: 8
        Label {
            Layout.preferredWidth: 260
            Layout.leftMargin: 8 + 16 * modelData.level
            text: modelData.name
            textFormat: Text.PlainText
            font.family: "monospace"
            elide: Text.ElideRight
        }
        Label { Layout.preferredWidth: 120; text: modelData.type; color: palette.placeholderText }
        Label {
            Layout.fillWidth: true
            text: modelData.value
            textFormat: Text.PlainText
            elide: Text.ElideRight
        }
    }
}
