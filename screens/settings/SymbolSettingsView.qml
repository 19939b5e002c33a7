import QtQuick
import Wanderloom.Settings
import QtQuick.Controls
import Wanderloom.Common
import QtQuick.Layouts

// The "Symbols" page: extraction of the navigator maker's symbols from a copy of the Tread
// app, and the choice between them and the built-in ones.
Pane {
    id: pane
    readonly property alias page: page
    readonly property var viewModel: page.viewModel

    SymbolSettingsPage {
        id: page
        fileChooser: chooser
    }
    // The settings window's panels.
    DialogFileChooser {
        id: chooser
        objectName: "settingsFileChooser"
    }
    FileChooserPanels {
        chooser: chooser
    }

    // In view: its tab chosen while the window shows, or the window opened again on it.
    readonly property bool inView: visible && Window.window !== null && Window.window.visible
    onInViewChanged: if (inView) page.viewModel.pageAppeared()
    Component.onCompleted: if (inView) page.viewModel.pageAppeared()

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 16

        Label {
            text: "Waypoint Symbols"
            font.bold: true
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 12
            visible: pane.viewModel.extractionState === 0

            Label {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                color: palette.placeholderText
                text: "Wanderloom ships with open-source symbols. If you have the Garmin Tread app installed, you can extract the original Garmin symbols from your own licensed installation for a more familiar look."
            }
            Button {
                objectName: "extractSymbolsButton"
                text: "Extract from Tread App…"
                highlighted: true
                onClicked: pane.viewModel.chooseTreadApp()
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 12
            visible: pane.viewModel.extractionState === 1

            ProgressBar {
                Layout.fillWidth: true
                from: 0
                to: 1
                value: pane.viewModel.extractionProgress
            }
            Label {
                text: "Extracting symbols from Tread app…"
                color: palette.placeholderText
            }
            Button {
                text: "Cancel"
                onClicked: pane.viewModel.cancelExtraction()
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 12
            visible: pane.viewModel.extractionState === 2

            Switch {
                objectName: "useGarminSymbolsToggle"
                text: "Use Garmin Symbols"
                checked: pane.viewModel.useGarminSymbols
                onToggled: pane.viewModel.setUseGarminSymbols(checked)
            }
            Label {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                font.pixelSize: 11
                color: palette.placeholderText
                text: "When off, Wanderloom uses the bundled open-source symbols. When on, it uses the Garmin symbols extracted from your Tread app."
            }
            Label {
                objectName: "symbolsExtractedOn"
                font.pixelSize: 11
                color: palette.placeholderText
                text: pane.viewModel.extractedOnText
            }
            Button {
                objectName: "reextractSymbolsButton"
                text: "Re-extract…"
                flat: true
                onClicked: pane.viewModel.chooseTreadApp()
            }
        }

        Label {
            objectName: "symbolsFailedAttemptNote"
            Layout.fillWidth: true
            visible: text !== ""
            wrapMode: Text.WordWrap
            font.pixelSize: 11
            color: "#FF3B30"
            text: pane.viewModel.failedAttemptNote
        }
        Label {
            objectName: "symbolsExtractionError"
            Layout.fillWidth: true
            visible: pane.viewModel.hasExtractionError
            wrapMode: Text.WordWrap
            font.pixelSize: 11
            color: "#FF3B30"
            textFormat: Text.PlainText
            text: pane.viewModel.extractionError
        }
    }
}
