import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Themes

// The device Themes area's list: "Themes" with the storage picker, then the navigator's
// theme files of that storage (or the listing's progress, its failure or "No theme files").
ColumnLayout {
    id: area
    objectName: "themesArea"

    required property ThemesAreaController controller
    readonly property ThemeListViewModel themeList: controller.themeList

    spacing: 0

    Pane {
        Layout.fillWidth: true
        padding: 8
        leftPadding: 16
        rightPadding: 16
        background: Rectangle { color: area.palette.button }
        ColumnLayout {
            width: parent.width
            spacing: 8
            Label {
                objectName: "themesTitle"
                Layout.fillWidth: true
                text: "Themes"
                font.bold: true
            }
            RowLayout {
                objectName: "themesStoragePicker"
                spacing: 0
                Button {
                    objectName: "themesStorage_internal"
                    text: "Internal"
                    checkable: true
                    checked: area.themeList.storageLocation === "internal"
                    onClicked: area.controller.chooseStorage("internal")
                }
                Button {
                    objectName: "themesStorage_sdCard"
                    text: "SD Card"
                    checkable: true
                    enabled: area.controller.isSDCardAvailable
                    checked: area.themeList.storageLocation === "sdCard"
                    onClicked: area.controller.chooseStorage("sdCard")
                }
            }
        }
    }

    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true

        BusyIndicator {
            objectName: "themesLoading"
            anchors.centerIn: parent
            visible: area.themeList.isLoading
            running: visible
        }
        Label {
            objectName: "themesError"
            anchors.fill: parent
            anchors.margins: 16
            visible: !area.themeList.isLoading && area.themeList.errorMessage !== ""
            text: area.themeList.errorMessage
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pointSize: Qt.application.font.pointSize * 0.85
            color: palette.placeholderText
        }
        Label {
            objectName: "themesEmpty"
            anchors.centerIn: parent
            visible: !area.themeList.isLoading && area.themeList.errorMessage === ""
                     && area.themeList.themeFiles.count === 0
            text: "No theme files"
            color: palette.placeholderText
        }
        ListView {
            id: list
            objectName: "themesList"
            anchors.fill: parent
            clip: true
            visible: !area.themeList.isLoading && area.themeList.errorMessage === ""
                     && area.themeList.themeFiles.count > 0
            model: area.themeList.themeFiles
            ScrollBar.vertical: ScrollBar {}
            delegate: ItemDelegate {
                required property string themeId
                required property string name
                readonly property bool isSelected: area.controller.selectedThemeId === themeId
                objectName: "themeRow_" + name
                width: list.width
                text: name
                highlighted: isSelected
                icon.source: AppIcons.url("paintpalette")
                icon.width: 16
                icon.height: 16
                onClicked: area.controller.selectTheme(themeId)
            }
        }
    }

    Pane {
        // A copy being written onto the navigator shows as running until it is there.
        objectName: "themeCopyProgress"
        Layout.fillWidth: true
        visible: area.controller.copyProgress !== ""
        padding: 8
        background: Rectangle { color: area.palette.button }
        RowLayout {
            width: parent.width
            BusyIndicator { implicitWidth: 24; implicitHeight: 24; running: parent.visible }
            Label {
                objectName: "themeCopyProgressText"
                Layout.fillWidth: true
                text: area.controller.copyProgress
                textFormat: Text.PlainText
                // The list is narrow: the line takes a second row rather than lose the name.
                wrapMode: Text.Wrap
                font.pixelSize: 11
            }
        }
    }
}
