import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Themes

// One theme file: the header with its title, description, file and version lines and its
// buttons (Edit, Copy, Save to Library, close); while editing, the metadata fields with
// "Cancel" and "Save". Below, the banner of a failed save, then the styles (or the
// loading row, "Failed to load theme file" or "No styles in this theme").
Rectangle {
    id: view
    objectName: "themeDetailView"

    required property ThemeDetailViewModel detail

    color: palette.window

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Pane {
            objectName: "themeDetailHeader"
            Layout.fillWidth: true
            topPadding: 12
            bottomPadding: 12
            background: Rectangle { color: palette.base }

            RowLayout {
                width: parent.width
                spacing: 8

                ColumnLayout {
                    visible: !view.detail.isEditMode
                    Layout.fillWidth: true
                    spacing: 4
                    Label {
                        objectName: "themeTitle"
                        Layout.fillWidth: true
                        text: view.detail.title
                        textFormat: Text.PlainText
                        font.bold: true
                        elide: Text.ElideRight
                    }
                    Label {
                        objectName: "themeDescription"
                        Layout.fillWidth: true
                        visible: text !== ""
                        text: view.detail.descriptionText
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pointSize: Qt.application.font.pointSize * 0.85
                        color: palette.placeholderText
                    }
                    RowLayout {
                        spacing: 4
                        Label {
                            objectName: "themeFileLine"
                            text: view.detail.fileLine
                            textFormat: Text.PlainText
                            font.pointSize: Qt.application.font.pointSize * 0.8
                            color: palette.placeholderText
                        }
                        Label {
                            objectName: "themeVersionLine"
                            visible: text !== ""
                            text: view.detail.versionLine
                            textFormat: Text.PlainText
                            font.pointSize: Qt.application.font.pointSize * 0.8
                            color: palette.placeholderText
                        }
                    }
                }

                ColumnLayout {
                    visible: view.detail.isEditMode
                    Layout.fillWidth: true
                    spacing: 6
                    TextField {
                        objectName: "themeEditTitle"
                        Layout.fillWidth: true
                        placeholderText: "Title"
                        text: view.detail.editTitle
                        font.bold: true
                        onTextEdited: view.detail.editTitle = text
                    }
                    TextField {
                        objectName: "themeEditDescription"
                        Layout.fillWidth: true
                        placeholderText: "Description"
                        text: view.detail.editDescription
                        onTextEdited: view.detail.editDescription = text
                    }
                    RowLayout {
                        spacing: 8
                        TextField {
                            objectName: "themeEditLocale"
                            Layout.preferredWidth: 60
                            placeholderText: "Locale"
                            text: view.detail.editLocale
                            onTextEdited: view.detail.editLocale = text
                        }
                        Label { text: "Version"; color: palette.placeholderText }
                        // The version fields as wide as their placeholders, which name them.
                        TextMetrics {
                            id: versionMetrics
                            font: majorField.font
                            text: "Minor"
                        }
                        TextField {
                            id: majorField
                            objectName: "themeEditMajor"
                            Layout.preferredWidth: Math.ceil(versionMetrics.advanceWidth) + leftPadding + rightPadding + 4
                            placeholderText: "Major"
                            text: view.detail.editVersionMajor
                            onTextEdited: view.detail.editVersionMajor = text
                        }
                        Label { text: "."; color: palette.placeholderText }
                        TextField {
                            objectName: "themeEditMinor"
                            Layout.preferredWidth: Math.ceil(versionMetrics.advanceWidth) + leftPadding + rightPadding + 4
                            placeholderText: "Minor"
                            text: view.detail.editVersionMinor
                            onTextEdited: view.detail.editVersionMinor = text
                        }
                    }
                }

                RowLayout {
                    Layout.alignment: Qt.AlignTop
                    spacing: 8
                    Button {
                        objectName: "themeEditButton"
                        visible: !view.detail.isEditMode && view.detail.canEdit
                        text: "Edit"
                        icon.source: AppIcons.url("pencil")
                        ToolTip.text: "Edit theme"
                        ToolTip.visible: hovered
                        onClicked: view.detail.edit()
                    }
                    Button {
                        objectName: "themeCopyButton"
                        visible: !view.detail.isEditMode && view.detail.canCopy
                        text: "Copy"
                        icon.source: AppIcons.url("doc.on.doc")
                        ToolTip.text: "Copy theme"
                        ToolTip.visible: hovered
                        onClicked: view.detail.copy()
                    }
                    Button {
                        objectName: "themeSaveToLibraryButton"
                        visible: !view.detail.isEditMode && view.detail.canSaveToLibrary
                        text: "Save to Library"
                        icon.source: AppIcons.url("tray.and.arrow.down")
                        ToolTip.text: "Save to Library"
                        ToolTip.visible: hovered
                        onClicked: view.detail.saveToLibrary()
                    }
                    ToolButton {
                        objectName: "themeCloseButton"
                        visible: !view.detail.isEditMode
                        icon.source: AppIcons.url("xmark.circle.fill")
                        icon.color: palette.placeholderText
                        onClicked: view.detail.close()
                    }
                    RowLayout {
                        objectName: "themeSaveProgress"
                        visible: view.detail.isSaving
                        spacing: 6
                        BusyIndicator {
                            implicitWidth: 20
                            implicitHeight: 20
                            running: parent.visible
                        }
                        Label {
                            objectName: "themeSaveProgressText"
                            text: view.detail.savingText
                            color: palette.placeholderText
                        }
                    }
                    Button {
                        objectName: "themeCancelButton"
                        visible: view.detail.isEditMode
                        text: "Cancel"
                        onClicked: view.detail.cancel()
                    }
                    Button {
                        objectName: "themeSaveButton"
                        visible: view.detail.isEditMode
                        enabled: !view.detail.isSaving
                        highlighted: true
                        text: "Save"
                        onClicked: view.detail.startSave()
                    }
                }
            }
        }

        Rectangle {
            objectName: "themeSaveErrorBanner"
            Layout.fillWidth: true
            visible: view.detail.saveError !== ""
            implicitHeight: bannerRow.implicitHeight + 12
            color: Qt.rgba(1, 0.8, 0, 0.1)
            RowLayout {
                id: bannerRow
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 8
                AppIcon {
                    iconName: "exclamationmark.triangle.fill"
                    color: AppPalette.color("yellow")
                }
                Label {
                    objectName: "themeSaveError"
                    Layout.fillWidth: true
                    text: view.detail.saveError
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pointSize: Qt.application.font.pointSize * 0.85
                }
                ToolButton {
                    objectName: "themeSaveErrorDismiss"
                    icon.source: AppIcons.url("xmark")
                    onClicked: view.detail.dismissSaveError()
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            RowLayout {
                objectName: "themeLoading"
                anchors.top: parent.top
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.topMargin: 16
                visible: view.detail.contentState === "loading"
                spacing: 8
                BusyIndicator { running: parent.visible }
                Label { text: "Loading theme…"; color: palette.placeholderText }
            }
            Label {
                objectName: "themeContentMessage"
                anchors.top: parent.top
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.topMargin: 16
                visible: view.detail.contentState === "failed" || view.detail.contentState === "noStyles"
                text: view.detail.contentState === "failed" ? "Failed to load theme file" : "No styles in this theme"
                color: palette.placeholderText
            }
            ThemeStyleTable {
                anchors.fill: parent
                anchors.margins: 8
                anchors.topMargin: 0
                visible: view.detail.contentState === "table"
                detail: view.detail
                editing: view.detail.isEditMode
            }
        }
    }
}
