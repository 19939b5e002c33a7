import QtQml.Models
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.App
import Wanderloom.Common

// The source box: without a source the Load menu and the "Load" button; with one, the
// source's kind and name, a small mark while it is read again, and the button that drops it.
ColumnLayout {
    id: box
    objectName: "sourceBox"
    spacing: 8

    required property SourceBoxViewModel viewModel

    RowLayout {
        objectName: "loadedSourceFace"
        visible: box.viewModel.hasSource
        Layout.fillWidth: true
        spacing: 8

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4

            RowLayout {
                spacing: 4
                Image {
                    source: AppIcons.url(box.viewModel.sourceSymbol)
                    sourceSize: Qt.size(12, 12)
                    opacity: 0.6
                }
                Label {
                    objectName: "loadedSourceTitle"
                    text: box.viewModel.sourceTitle
                    color: palette.placeholderText
                    font.pixelSize: 11
                }
            }
            Label {
                objectName: "loadedSourceName"
                Layout.fillWidth: true
                text: box.viewModel.sourceName
                textFormat: Text.PlainText
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        // The source is being read again.
        BusyIndicator {
            objectName: "sourceRefreshIndicator"
            visible: box.viewModel.isLoading
            running: visible
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            padding: 0
        }

        Button {
            objectName: "dropSourceButton"
            text: box.viewModel.dropTitle
            onClicked: box.viewModel.drop()
        }
    }

    Label {
        visible: !box.viewModel.hasSource
        text: "Select a source to load trip files"
        color: palette.placeholderText
        font.pixelSize: 12
    }

    RowLayout {
        visible: !box.viewModel.hasSource
        Layout.fillWidth: true

        Button {
            id: loadMenuButton
            objectName: "loadMenuButton"
            flat: true
            text: box.viewModel.selectedModeTitle
            icon.source: AppIcons.url(box.viewModel.selectedModeSymbol)
            icon.color: palette.buttonText
            leftPadding: 12
            rightPadding: 12 + chevron.width
            topPadding: 8
            bottomPadding: 8
            background: Rectangle {
                radius: 8
                color: Qt.rgba(loadMenuButton.palette.highlight.r, loadMenuButton.palette.highlight.g,
                               loadMenuButton.palette.highlight.b, loadMenuButton.down ? 0.2 : 0.1)
            }
            onClicked: loadMenu.open()

            Image {
                id: chevron
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                source: AppIcons.url("chevron.down")
                sourceSize: Qt.size(12, 12)
            }

            Menu {
                id: loadMenu
                objectName: "loadMenu"
                y: loadMenuButton.height

                Instantiator {
                    model: box.viewModel.modes
                    delegate: MenuItem {
                        required property var modelData
                        objectName: "loadMenuItem_" + modelData.mode
                        text: modelData.title
                        icon.source: AppIcons.url(modelData.symbol)
                        icon.color: palette.buttonText
                        onTriggered: box.viewModel.selectedMode = modelData.mode
                    }
                    onObjectAdded: (index, object) => loadMenu.insertItem(index, object)
                    onObjectRemoved: (index, object) => loadMenu.removeItem(object)
                }
            }
        }

        Item {
            Layout.fillWidth: true
        }

        Button {
            objectName: "loadButton"
            text: "Load"
            highlighted: true
            enabled: box.viewModel.canLoad
            onClicked: box.viewModel.load()
        }
    }
}
