import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.App
import Wanderloom.Trips

// The open trip: its header, its route points with their routing preferences (editable for
// the adventurous via points of a zumo XT2 or XT3 trip) and the records of its file.
Pane {
    id: overlay
    objectName: "tripDetailOverlay"

    required property TripDetailViewModel detail
    signal closeRequested()

    padding: 0

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 8
            Label {
                objectName: "tripDetailTitle"
                Layout.fillWidth: true
                text: overlay.detail.title
                textFormat: Text.PlainText
                font.bold: true
                elide: Text.ElideRight
            }
            ToolButton {
                objectName: "tripDumpButton"
                text: "Dump"
                ToolTip.visible: hovered
                ToolTip.text: "Show the trip file's structure"
                onClicked: {
                    dumpView.fileURL = overlay.detail.fileURL
                    dumpView.open()
                }
            }
            ToolButton {
                objectName: "tripDetailClose"
                icon.source: AppIcons.url("xmark.circle.fill")
                onClicked: overlay.closeRequested()
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: palette.mid }

        Label {
            objectName: "tripDetailPlaceholder"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: overlay.detail.isLoading || overlay.detail.errorMessage !== "" || !overlay.detail.hasItems
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            color: palette.placeholderText
            text: overlay.detail.isLoading ? "Parsing trip file..."
                  : overlay.detail.errorMessage !== "" ? overlay.detail.errorMessage : "No items found"
        }
        Button {
            objectName: "tripDetailRetry"
            Layout.alignment: Qt.AlignHCenter
            visible: !overlay.detail.isLoading && overlay.detail.errorMessage !== ""
            text: "Retry"
            onClicked: overlay.detail.reload()
        }

        ColumnLayout {
            id: tabs
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0
            visible: !overlay.detail.isLoading && overlay.detail.errorMessage === "" && overlay.detail.hasItems

            TripHeaderView {
                Layout.fillWidth: true
                detail: overlay.detail
            }
            TabBar {
                id: tabBar
                objectName: "tripDetailTabs"
                Layout.fillWidth: true
                enabled: !overlay.detail.isEditMode
                TabButton { text: "Locations" }
                TabButton { objectName: "tripDetailTechnicalTab"; text: "Technical Details" }
            }
            StackLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: tabBar.currentIndex

                RoutePointTableView {
                    detail: overlay.detail
                }
                TechnicalDetailsView {
                    detail: overlay.detail
                }
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: palette.mid
                visible: tabBar.currentIndex === 0
            }
            RowLayout {
                objectName: "tripEditBar"
                Layout.fillWidth: true
                Layout.preferredHeight: 50
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                spacing: 12
                visible: tabBar.currentIndex === 0

                Item { Layout.fillWidth: true }
                Button {
                    objectName: "tripEditButton"
                    visible: !overlay.detail.isEditMode && overlay.detail.canEditRoutePreferences
                    text: "Edit"
                    onClicked: overlay.detail.startEditing()
                }
                Button {
                    objectName: "tripFixButton"
                    visible: !overlay.detail.isEditMode && overlay.detail.hasDetails && overlay.detail.isImported
                    enabled: !overlay.detail.isFixing
                    highlighted: true
                    text: "Fix"
                    onClicked: overlay.detail.fixTrip()
                }
                Button {
                    objectName: "tripCancelButton"
                    visible: overlay.detail.isEditMode
                    enabled: !overlay.detail.isFixing
                    text: "Cancel"
                    onClicked: overlay.detail.cancelEditing()
                }
                Button {
                    objectName: "tripSaveButton"
                    visible: overlay.detail.isEditMode
                    // One save at a time: disabled while a save runs.
                    enabled: overlay.detail.hasDrafts && !overlay.detail.isFixing
                    highlighted: true
                    text: "Save"
                    onClicked: overlay.detail.saveRoutePreferences()
                }
            }
        }
    }

    Rectangle {
        objectName: "tripBusyCover"
        anchors.fill: parent
        visible: overlay.detail.isFixing
        color: Qt.rgba(0, 0, 0, 0.25)
        MouseArea { anchors.fill: parent }
        Column {
            anchors.centerIn: parent
            spacing: 8
            BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; running: parent.visible }
            Label { text: "Applying fixes..." }
        }
    }

    FixTripDialog {
        id: fixDialog
        parent: Overlay.overlay
        detail: overlay.detail
    }
    Connections {
        target: overlay.detail
        function onFixDialogRequested() { fixDialog.open() }
    }

    TripDumpView {
        id: dumpView
        parent: Overlay.overlay
    }

    Dialog {
        objectName: "fixFailedAlert"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: 360
        title: "Fix Failed"
        visible: overlay.detail.fixError !== "" && !overlay.detail.isFixing
        closePolicy: Popup.NoAutoClose
        Label {
            objectName: "fixFailedMessage"
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: overlay.detail.fixError
        }
        footer: DialogButtonBox {
            Button {
                objectName: "fixFailedOK"
                text: "OK"
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: overlay.detail.dismissFixError()
    }
}
