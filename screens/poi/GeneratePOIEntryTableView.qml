import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Poi

// The rows of the file, one per visible point: include mark, name (edited in place),
// position, symbol (opens the symbol picker), proximity alert and distance, and for a
// TourGuide file the image and the MP3. The rows and their texts come from the table model.
Item {
    id: tableView
    objectName: "generatePOIEntryTable"

    required property GeneratePOIWindowController controller
    readonly property GeneratePOIEntryTable rows: controller.table

    // Ideal and minimum widths by column (include, name, position, symbol, alert, image, MP3);
    // the image and MP3 columns come last, so a column's number is its cell kind.
    readonly property var idealByKind: [36, 200, 180, 200, 180, 220, 220]
    readonly property var minimumByKind: [36, 150, 160, 160, 160, 180, 180]

    function columnWidth(column) {
        const count = rows.columnCount
        let ideal = 0
        let minimum = 0
        for (let i = 0; i < count; ++i) {
            ideal += idealByKind[i]
            minimum += minimumByKind[i]
        }
        const spare = table.width - ideal
        if (spare >= 0)
            return idealByKind[column] + (column === 1 ? spare : 0)
        const share = Math.max(0, table.width - minimum) / Math.max(1, ideal - minimum)
        return minimumByKind[column] + (idealByKind[column] - minimumByKind[column]) * share
    }

    // The image preview of a thumbnail: the row whose preview is open (empty for none) and
    // the pending delay before one opens. One row id, so at most one preview is open.
    property string hoveredImageEntryID: ""
    Timer {
        id: imagePreviewHoverTask
        objectName: "imagePreviewHoverTask"
        // The row the delay is for.
        property string entryID: ""
        interval: 400
        onTriggered: tableView.hoveredImageEntryID = entryID
    }
    // The pointer entered or left the thumbnail of a row. A leave cancels only its own row's
    // delay: moving straight onto another thumbnail can report that enter first.
    function imageHoverChanged(entryID, hovered) {
        if (hovered) {
            imagePreviewHoverTask.stop()
            imagePreviewHoverTask.entryID = entryID
            imagePreviewHoverTask.start()
            return
        }
        if (imagePreviewHoverTask.entryID === entryID) {
            imagePreviewHoverTask.stop()
            imagePreviewHoverTask.entryID = ""
        }
        if (hoveredImageEntryID === entryID)
            hoveredImageEntryID = ""
    }

    Rectangle {
        id: header
        objectName: "entryTableHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        height: 26
        color: palette.button
        clip: true
        Row {
            x: -table.contentX
            Repeater {
                model: tableView.rows.columnCount
                Item {
                    required property int index
                    width: tableView.columnWidth(index)
                    height: header.height
                    Label {
                        objectName: "entryColumnTitle_" + parent.index
                        anchors.left: parent.left
                        anchors.leftMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: tableView.rows.columnTitle(parent.index)
                        font.bold: true
                    }
                }
            }
        }
    }

    TableView {
        id: table
        objectName: "entryTable"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: tableView.rows
        columnWidthProvider: column => tableView.columnWidth(column)
        // Once per turn: the width changes also while the table itself lays out, and a
        // layout asked for then is refused.
        onWidthChanged: Qt.callLater(table.forceLayout)
        ScrollBar.vertical: ScrollBar {}

        delegate: Rectangle {
            id: cell

            required property int row
            required property int column
            required property string entryID
            required property int cellKind
            required property bool included
            required property string name
            required property string position
            required property string symbolLabel
            required property url symbolIcon
            required property bool alertEnabled
            required property int distance
            required property bool hasImage
            required property string imageName
            required property url imageURL
            required property string imageInside
            required property bool hasAudio
            required property string audioName

            objectName: "entryCell_" + row + "_" + column
            implicitHeight: 32
            color: row % 2 === 0 ? palette.base : palette.alternateBase

            Loader {
                anchors.fill: parent
                anchors.leftMargin: cell.cellKind === 0 ? 6 : 8
                anchors.rightMargin: 4
                sourceComponent: [includeCell, nameCell, positionCell, symbolCell, alertCell, imageCell,
                                  audioCell][cell.cellKind]
            }

            Component {
                id: includeCell
                CheckBox {
                    objectName: "includeCheck_" + cell.row
                    checked: cell.included
                    onToggled: {
                        const on = checked
                        checked = Qt.binding(() => cell.included)
                        tableView.rows.setIncluded(cell.row, on)
                    }
                }
            }
            Component {
                id: nameCell
                TextField {
                    objectName: "nameField_" + cell.row
                    placeholderText: "Name"
                    background: null
                    text: cell.name
                    onTextEdited: tableView.rows.setName(cell.row, text)
                    // Return ends the edit here; it does not generate.
                    Keys.onShortcutOverride: event => event.accepted = (event.key === Qt.Key_Return
                                                                        || event.key === Qt.Key_Enter)
                    onAccepted: focus = false
                }
            }
            Component {
                id: positionCell
                Label {
                    objectName: "position_" + cell.row
                    verticalAlignment: Text.AlignVCenter
                    text: cell.position
                    font.family: "monospace"
                    font.pixelSize: 11
                    color: palette.placeholderText
                }
            }
            Component {
                id: symbolCell
                Button {
                    objectName: "symbolButton_" + cell.row
                    onClicked: tableView.controller.openRowSymbolPicker(cell.entryID)
                    contentItem: RowLayout {
                        spacing: 6
                        Image {
                            Layout.preferredWidth: 18
                            Layout.preferredHeight: 18
                            source: cell.symbolIcon
                            sourceSize.width: 18
                            sourceSize.height: 18
                            fillMode: Image.PreserveAspectFit
                        }
                        Label {
                            objectName: "symbolLabel_" + cell.row
                            Layout.fillWidth: true
                            text: cell.symbolLabel
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                        }
                    }
                }
            }
            Component {
                id: alertCell
                RowLayout {
                    spacing: 8
                    CheckBox {
                        objectName: "alertCheck_" + cell.row
                        checked: cell.alertEnabled
                        onToggled: {
                            const on = checked
                            checked = Qt.binding(() => cell.alertEnabled)
                            tableView.rows.setAlertEnabled(cell.row, on)
                        }
                    }
                    TextField {
                        objectName: "distanceField_" + cell.row
                        Layout.preferredWidth: 56
                        placeholderText: "m"
                        enabled: cell.alertEnabled
                        text: cell.distance
                        Keys.onShortcutOverride: event => event.accepted = (event.key === Qt.Key_Return
                                                                            || event.key === Qt.Key_Enter)
                        onEditingFinished: {
                            tableView.rows.commitDistance(cell.row, text)
                            text = Qt.binding(() => "" + cell.distance)
                        }
                    }
                    Label { text: "m"; color: palette.placeholderText }
                }
            }
            Component {
                id: imageCell
                RowLayout {
                    spacing: 4
                    Button {
                        objectName: "imageButton_" + cell.row
                        Layout.fillWidth: true
                        onClicked: tableView.rows.chooseImage(cell.row)
                        contentItem: RowLayout {
                            spacing: 6
                            Item {
                                Layout.preferredWidth: 20
                                Layout.preferredHeight: 20
                                Image {
                                    id: thumbnail
                                    objectName: "imageThumbnail_" + cell.row
                                    anchors.fill: parent
                                    // Read off the GUI thread through the guarded read, inside
                                    // the folder that may be read: the picture is whatever the
                                    // rider's GPX file links.
                                    source: cell.hasImage ? RiderPictures.url(cell.imageURL, cell.imageInside) : ""
                                    asynchronous: true
                                    sourceSize.width: 40
                                    sourceSize.height: 40
                                    fillMode: Image.PreserveAspectFit
                                    visible: status === Image.Ready

                                    // Only an image that loaded has a preview.
                                    HoverHandler {
                                        onHoveredChanged: tableView.imageHoverChanged(cell.entryID, hovered)
                                    }
                                    ImagePreviewPopover {
                                        objectName: "imagePreview_" + cell.row
                                        row: cell.row
                                        source: thumbnail.source
                                        shown: tableView.hoveredImageEntryID !== ""
                                               && tableView.hoveredImageEntryID === cell.entryID
                                        onClosed: {
                                            if (tableView.hoveredImageEntryID === cell.entryID)
                                                tableView.hoveredImageEntryID = ""
                                        }
                                    }
                                }
                                AppIcon {
                                    objectName: "imagePlaceholder_" + cell.row
                                    anchors.centerIn: parent
                                    visible: thumbnail.status !== Image.Ready
                                    iconName: "photo"
                                    color: palette.placeholderText
                                }
                            }
                            Label {
                                objectName: "imageName_" + cell.row
                                Layout.fillWidth: true
                                text: cell.hasImage ? cell.imageName : "Choose image…"
                                textFormat: Text.PlainText
                                color: cell.hasImage ? palette.buttonText : palette.placeholderText
                                elide: Text.ElideMiddle
                            }
                        }
                    }
                    ToolButton {
                        objectName: "clearImage_" + cell.row
                        visible: cell.hasImage
                        icon.source: AppIcons.url("xmark.circle.fill")
                        icon.color: palette.placeholderText
                        onClicked: tableView.rows.clearImage(cell.row)
                    }
                }
            }
            Component {
                id: audioCell
                RowLayout {
                    spacing: 4
                    Button {
                        objectName: "audioButton_" + cell.row
                        Layout.fillWidth: true
                        onClicked: tableView.rows.chooseAudio(cell.row)
                        contentItem: RowLayout {
                            spacing: 6
                            AppIcon {
                                iconName: "waveform"
                                size: 20
                                color: palette.placeholderText
                            }
                            Label {
                                objectName: "audioName_" + cell.row
                                Layout.fillWidth: true
                                text: cell.hasAudio ? cell.audioName : "Choose MP3…"
                                textFormat: Text.PlainText
                                color: cell.hasAudio ? palette.buttonText : palette.placeholderText
                                elide: Text.ElideMiddle
                            }
                        }
                    }
                    ToolButton {
                        objectName: "clearAudio_" + cell.row
                        visible: cell.hasAudio
                        icon.source: AppIcons.url("xmark.circle.fill")
                        icon.color: palette.placeholderText
                        onClicked: tableView.rows.clearAudio(cell.row)
                    }
                }
            }
        }
    }
}
