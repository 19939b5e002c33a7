import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.FileManager

// One folder of the navigator's storage: the path bar, the failure of the last command and
// where its download went (each until dismissed), the table (or the loading state, or the error panel of a folder that could not
// be listed) and, while a transfer runs, the status bar.
Item {
    id: view
    objectName: "fileManagerView"

    required property FileManagerViewModel viewModel

    readonly property bool showsLoading: viewModel.isLoading && viewModel.itemsModel.count === 0
    // A folder that could not be listed shows why, in place of rows it does not have.
    readonly property bool showsError: !showsLoading && viewModel.hasFolderError

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        FileManagerPathBar {
            Layout.fillWidth: true
            viewModel: view.viewModel
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: palette.mid
        }

        Rectangle {
            objectName: "commandErrorBar"
            Layout.fillWidth: true
            visible: view.viewModel.hasCommandError
            implicitHeight: commandErrorRow.implicitHeight + 12
            color: Qt.rgba(AppPalette.color("orange").r, AppPalette.color("orange").g,
                           AppPalette.color("orange").b, 0.15)

            RowLayout {
                id: commandErrorRow
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                anchors.topMargin: 6
                anchors.bottomMargin: 6
                spacing: 8

                FileManagerIcon {
                    iconName: "exclamationmark.triangle"
                    color: AppPalette.color("orange")
                }
                Label {
                    objectName: "commandErrorText"
                    Layout.fillWidth: true
                    text: view.viewModel.commandError
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                }
                Button {
                    objectName: "commandErrorDismiss"
                    text: qsTr("Dismiss")
                    onClicked: view.viewModel.dismissCommandError()
                }
            }
        }

        Rectangle {
            objectName: "commandNoticeBar"
            Layout.fillWidth: true
            visible: view.viewModel.commandNotice !== ""
            implicitHeight: commandNoticeRow.implicitHeight + 12
            color: Qt.rgba(AppPalette.color("green").r, AppPalette.color("green").g,
                           AppPalette.color("green").b, 0.12)

            RowLayout {
                id: commandNoticeRow
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                anchors.topMargin: 6
                anchors.bottomMargin: 6
                spacing: 8

                FileManagerIcon {
                    iconName: "checkmark.circle.fill"
                    color: AppPalette.color("green")
                }
                Label {
                    objectName: "commandNoticeText"
                    Layout.fillWidth: true
                    text: view.viewModel.commandNotice
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                }
                Button {
                    objectName: "commandNoticeDismiss"
                    text: qsTr("Dismiss")
                    onClicked: view.viewModel.dismissCommandNotice()
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Column {
                objectName: "loadingIndicator"
                anchors.centerIn: parent
                visible: view.showsLoading
                spacing: 8

                BusyIndicator {
                    anchors.horizontalCenter: parent.horizontalCenter
                    running: view.showsLoading
                }
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("Loading…")
                }
            }

            ColumnLayout {
                objectName: "errorPanel"
                anchors.centerIn: parent
                width: parent.width
                visible: view.showsError
                spacing: 12

                FileManagerIcon {
                    Layout.alignment: Qt.AlignHCenter
                    iconName: "exclamationmark.triangle"
                    colorName: "secondary"
                    size: 34
                }
                Label {
                    objectName: "errorText"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    text: view.viewModel.folderError
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    color: palette.placeholderText
                }
                Button {
                    objectName: "retryButton"
                    Layout.alignment: Qt.AlignHCenter
                    text: qsTr("Retry")
                    onClicked: view.viewModel.requestLoadDevice()
                }
            }

            FileManagerTableView {
                anchors.fill: parent
                visible: !view.showsLoading && !view.showsError
                viewModel: view.viewModel
            }
        }

        Rectangle {
            objectName: "statusBar"
            Layout.fillWidth: true
            visible: view.viewModel.isOperationInProgress
            implicitHeight: statusRow.implicitHeight + 12
            color: palette.base

            RowLayout {
                id: statusRow
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                anchors.topMargin: 6
                anchors.bottomMargin: 6
                spacing: 8

                BusyIndicator {
                    implicitWidth: 22
                    implicitHeight: 22
                    running: view.viewModel.isOperationInProgress
                }
                Label {
                    text: qsTr("Working…")
                    font.pointSize: Qt.application.font.pointSize - 1
                    color: palette.placeholderText
                }
                Item {
                    Layout.fillWidth: true
                }
            }
        }
    }
}
