import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Trips

// The route points of the open trip, one row each; in edit mode the adventurous via points
// get a level box and three option switches.
ColumnLayout {
    id: table
    objectName: "routePointTable"

    required property TripDetailViewModel detail

    spacing: 0

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 8
        Layout.rightMargin: 8
        spacing: 8
        Label { Layout.preferredWidth: 120; text: "Name"; font.bold: true }
        Label { Layout.preferredWidth: 60; text: "Type"; font.bold: true }
        Label { Layout.preferredWidth: 150; text: "Coordinates"; font.bold: true }
        Label { Layout.preferredWidth: 110; text: "Routing"; font.bold: true }
        Label { Layout.preferredWidth: 100; text: "Level"; font.bold: true }
        Label { Layout.preferredWidth: 60; text: "Scenic"; font.bold: true }
        Label { Layout.preferredWidth: 60; text: "Popular"; font.bold: true }
        Label { Layout.preferredWidth: 60; text: "Hills"; font.bold: true }
        Item { Layout.fillWidth: true }
    }

    ListView {
        objectName: "routePointList"
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        model: table.detail.routePoints
        ScrollBar.vertical: ScrollBar {}

        delegate: RowLayout {
            id: row
            required property int index
            required property string name
            required property string roleText
            required property string coordinates
            required property string routingMethod
            required property string adventurousLevel
            required property int levelNumber
            required property bool isScenic
            required property bool isPopular
            required property bool isHills
            required property bool isEditable

            readonly property bool editing: table.detail.isEditMode && isEditable

            objectName: "routePointRow_" + index
            width: ListView.view.width
            height: 28
            spacing: 8

            Label {
                Layout.preferredWidth: 120
                Layout.leftMargin: 8
                text: row.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
            }
            Label { Layout.preferredWidth: 60; text: row.roleText }
            Label { Layout.preferredWidth: 150; text: row.coordinates; font.family: "monospace" }
            Label { Layout.preferredWidth: 110; text: row.routingMethod }
            Label {
                Layout.preferredWidth: 100
                visible: !row.editing
                text: row.adventurousLevel
            }
            SpinBox {
                objectName: "routePointLevel_" + row.index
                Layout.preferredWidth: 100
                visible: row.editing
                from: 1
                to: 4
                value: Math.max(1, row.levelNumber)
                onValueModified: table.detail.setDraftLevel(row.index, value)
            }
            CheckBox {
                objectName: "routePointScenic_" + row.index
                Layout.preferredWidth: 60
                enabled: row.editing
                checked: row.isScenic
                onToggled: table.detail.setDraftOption(row.index, "scenic", checked)
            }
            CheckBox {
                objectName: "routePointPopular_" + row.index
                Layout.preferredWidth: 60
                enabled: row.editing
                checked: row.isPopular
                onToggled: table.detail.setDraftOption(row.index, "popular", checked)
            }
            CheckBox {
                objectName: "routePointHills_" + row.index
                Layout.preferredWidth: 60
                enabled: row.editing
                checked: row.isHills
                onToggled: table.detail.setDraftOption(row.index, "hills", checked)
            }
            Item { Layout.fillWidth: true }
        }
    }
}
