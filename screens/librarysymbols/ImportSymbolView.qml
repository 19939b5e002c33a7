import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.CustomSymbols
import Wanderloom.LibrarySymbols

// The symbol import sheet: a PNG chosen or dropped, its name, outline and destination folder,
// the picture beside the navigator's bitmap, and "Add to Library".
ColumnLayout {
    id: sheet
    objectName: "importSymbolView"

    required property SymbolImportViewModel importer
    required property LibrarySymbolsViewModel library

    spacing: 16

    // The whole group takes a dropped file.
    Item {
        Layout.fillWidth: true
        Layout.margins: 16
        Layout.bottomMargin: 0
        implicitHeight: fileBox.implicitHeight

        GroupBox {
            id: fileBox
            anchors.fill: parent
            label: RowLayout {
                x: fileBox.leftPadding
                spacing: 6
                AppIcon {
                    iconName: "photo"
                }
                Label {
                    text: "PNG File"
                    font.bold: true
                }
            }
            ColumnLayout {
                width: parent.width
                spacing: 12
                Button {
                    objectName: "symbolDropZone"
                    Layout.fillWidth: true
                    padding: 12
                    contentItem: RowLayout {
                        spacing: 6
                        Item {
                            Layout.fillWidth: true
                        }
                        AppIcon {
                            iconName: sheet.importer.selectedFileName === "" ? "arrowshape.down.circle" : "doc.on.clipboard"
                        }
                        Label {
                            objectName: "symbolDropZoneLabel"
                            text: sheet.importer.selectedFileName === "" ? "Drop a PNG here or click to browse"
                                                                         : sheet.importer.selectedFileName
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                        }
                        Item {
                            Layout.fillWidth: true
                        }
                    }
                    onClicked: sheet.importer.browseForFile()
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    visible: !sheet.importer.hasFile
                    text: "No file selected"
                    font.pixelSize: 11
                    color: AppPalette.color("secondaryLabel")
                }
            }
        }
        DropArea {
            anchors.fill: parent
            keys: ["text/uri-list"]
            onDropped: drop => {
                if (sheet.importer.dropFiles(drop.urls))
                    drop.accept(Qt.CopyAction)
            }
        }
    }

    TextField {
        objectName: "symbolNameField"
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        placeholderText: "Symbol name"
        text: sheet.importer.name
        onTextEdited: sheet.importer.name = text
    }

    CheckBox {
        objectName: "symbolOutlineToggle"
        Layout.leftMargin: 16
        text: "Add white outline"
        checked: sheet.importer.useOutline
        onToggled: sheet.importer.useOutline = checked
        ToolTip.visible: hovered
        ToolTip.text: "Adds a 1-pixel white border — improves legibility on dark map backgrounds."
    }

    ColumnLayout {
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.fillWidth: true
        spacing: 4
        Label {
            text: "Destination Folder"
            font.pixelSize: 11
            color: AppPalette.color("secondaryLabel")
        }
        ComboBox {
            id: destination
            objectName: "symbolDestinationPicker"
            Layout.fillWidth: true
            textRole: "path"
            valueRole: "id"
            model: [{ id: "00000000-0000-0000-0000-000000000001", path: "Symbols" }].concat(sheet.library.folderChoices)
            currentIndex: Math.max(0, indexOfValue(sheet.importer.destinationFolderId))
            onActivated: sheet.importer.destinationFolderId = currentValue
        }
    }

    Item {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        implicitHeight: 160

        ColumnLayout {
            objectName: "symbolPreviewPlaceholder"
            anchors.centerIn: parent
            visible: !sheet.importer.hasImage
            spacing: 12
            AppIcon {
                Layout.alignment: Qt.AlignHCenter
                iconName: "photo.on.rectangle.angled"
                size: 48
                color: AppPalette.color("secondaryLabel")
            }
            // With a file chosen that gives no picture, the banner above says why.
            Label {
                objectName: "symbolPreviewPlaceholderText"
                text: sheet.importer.hasFile ? "No preview of the chosen file" : "Select a PNG to preview"
                color: AppPalette.color("secondaryLabel")
            }
        }

        RowLayout {
            visible: sheet.importer.hasImage
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            spacing: 16

            ColumnLayout {
                Layout.preferredWidth: 96
                spacing: 8
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Original"
                    font.pixelSize: 11
                    color: AppPalette.color("secondaryLabel")
                }
                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 80
                    implicitHeight: 80
                    radius: 4
                    clip: true
                    // A checkerboard of 8-point squares shows what is transparent.
                    Grid {
                        columns: 10
                        Repeater {
                            model: 100
                            Rectangle {
                                required property int index
                                width: 8
                                height: 8
                                color: ((index % 10) + Math.floor(index / 10)) % 2 === 0 ? Qt.rgba(0.72, 0.72, 0.72, 1)
                                                                                      : Qt.rgba(0.52, 0.52, 0.52, 1)
                            }
                        }
                    }
                    Image {
                        objectName: "symbolOriginalImage"
                        anchors.fill: parent
                        source: sheet.importer.originalSource
                        fillMode: Image.PreserveAspectFit
                    }
                }
            }
            ColumnLayout {
                Layout.preferredWidth: 96
                spacing: 8
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Preview"
                    font.pixelSize: 11
                    color: AppPalette.color("secondaryLabel")
                }
                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 80
                    implicitHeight: 80
                    radius: 4
                    clip: true
                    color: sheet.importer.previewSource.toString() !== "" && !sheet.importer.isConverting
                           ? "transparent" : Qt.rgba(0.25, 0.25, 0.25, 1)
                    BusyIndicator {
                        anchors.centerIn: parent
                        running: sheet.importer.isConverting
                        visible: running
                    }
                    Image {
                        objectName: "symbolPreviewImage"
                        anchors.fill: parent
                        visible: !sheet.importer.isConverting
                        source: sheet.importer.previewSource
                        fillMode: Image.PreserveAspectFit
                        smooth: false
                    }
                    Label {
                        anchors.centerIn: parent
                        visible: !sheet.importer.isConverting && sheet.importer.previewSource.toString() === ""
                        text: "—"
                        color: AppPalette.color("secondaryLabel")
                    }
                }
            }
        }
    }

    Repeater {
        // The conversion banner, then the save banner; both may show at once.
        model: [{ key: "conversion", text: sheet.importer.conversionError },
                { key: "save", text: sheet.importer.saveError }]
        delegate: Rectangle {
            required property var modelData
            objectName: modelData.key + "ErrorBanner"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            visible: modelData.text !== ""
            implicitHeight: bannerRow.implicitHeight + 16
            radius: 6
            color: Qt.rgba(1, 0, 0, 0.1)
            RowLayout {
                id: bannerRow
                anchors.fill: parent
                anchors.margins: 8
                spacing: 12
                AppIcon {
                    iconName: "exclamationmark.triangle.fill"
                    color: AppPalette.color("red")
                }
                Label {
                    objectName: modelData.key + "ErrorText"
                    Layout.fillWidth: true
                    text: modelData.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: AppPalette.color("red")
                }
                ToolButton {
                    objectName: modelData.key + "ErrorClose"
                    flat: true
                    contentItem: AppIcon {
                        iconName: "xmark.circle.fill"
                        color: AppPalette.color("red")
                    }
                    onClicked: modelData.key === "conversion" ? sheet.importer.conversionError = ""
                                                              : sheet.importer.saveError = ""
                }
            }
        }
    }

    Item {
        Layout.fillHeight: true
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.margins: 16
        Layout.topMargin: 0
        Button {
            objectName: "importSymbolCancel"
            text: "Cancel"
            onClicked: sheet.importer.cancel()
        }
        Item {
            Layout.fillWidth: true
        }
        Button {
            objectName: "addToLibraryButton"
            text: "Add to Library"
            highlighted: true
            enabled: sheet.importer.canAdd
            onClicked: sheet.importer.add()
        }
    }
}
