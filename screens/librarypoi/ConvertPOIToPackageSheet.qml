import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.LibraryPOI

// "Convert" of a library GPI file into a POI package in the folder shown: the file's name,
// the conversion's progress, its outcome, "Cancel" and "Convert" (then "Done").
SheetDialog {
    id: sheet
    objectName: "convertPOIToPackageSheet"

    required property ConvertPOIToPackageViewModel viewModel
    // The GPI file and the folder the package goes into; the sheet shows while a source is set.
    property url source
    property url destinationFolder
    signal cancelled()
    signal succeeded(url createdPackage)

    shown: source.toString() !== ""

    ColumnLayout {
        width: 380
        spacing: 12
        Label {
            objectName: "convertPOITitle"
            Layout.topMargin: 16
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.fillWidth: true
            text: "Convert \"" + decodeURIComponent(sheet.source.toString().split("/").pop()) + "\""
            textFormat: Text.PlainText
            font.bold: true
            elide: Text.ElideMiddle
        }
        Label {
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.fillWidth: true
            text: "Convert this POI file into an editable POI Package. The original .gpi file is kept in the Library."
            wrapMode: Text.Wrap
            color: palette.placeholderText
        }
        Label {
            objectName: "convertPOINotCarried"
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.fillWidth: true
            text: sheet.viewModel.packageLimitsNotice
            wrapMode: Text.Wrap
            color: palette.placeholderText
        }
        RowLayout {
            visible: sheet.viewModel.isConverting
            Layout.leftMargin: 16
            spacing: 8
            BusyIndicator {
                running: parent.visible
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
            }
            Label {
                text: "Converting…"
                color: palette.placeholderText
            }
        }
        Label {
            objectName: "convertPOICreated"
            visible: sheet.viewModel.createdURL.toString() !== ""
            Layout.leftMargin: 16
            text: "Created \"" + decodeURIComponent(sheet.viewModel.createdURL.toString().split("/").pop()) + "\"."
            textFormat: Text.PlainText
            color: AppPalette.color("green")
        }
        Label {
            objectName: "convertPOIError"
            visible: !sheet.viewModel.isConverting && sheet.viewModel.errorMessage !== ""
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.fillWidth: true
            text: sheet.viewModel.errorMessage
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: AppPalette.color("red")
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            Button {
                objectName: "convertPOICancel"
                text: "Cancel"
                enabled: !sheet.viewModel.isConverting
                onClicked: sheet.cancelled()
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "convertPOIConfirm"
                highlighted: true
                text: sheet.viewModel.createdURL.toString() !== "" ? "Done" : "Convert"
                enabled: text === "Done" || !sheet.viewModel.isConverting
                onClicked: {
                    if (text === "Done")
                        sheet.succeeded(sheet.viewModel.createdURL)
                    else
                        sheet.viewModel.startConversion(sheet.source, sheet.destinationFolder)
                }
            }
        }
    }
}
