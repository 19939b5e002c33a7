import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Trips

// The open trip: its header, its route points with their routing preferences (editable for
// the adventurous via points of a zumo XT2 or XT3 trip) and the records of its file.
Pane {
    id: overlay
    objectName: "tripDetailOverlay"

    required property TripDetailViewModel detail
    // Whoever shows the overlay can close it; without that there is no close button.
    property bool closable: true
    signal closeRequested()

    // The width the details need to show what they hold without scrolling sideways: the
    // route-point table's columns side by side and the show-track row on one line. The window
    // gives the details at least this much beside the map, as far as the map can give way.
    readonly property real minimumWidth: Math.ceil(Math.max(routeTable.minimumWidth,
        16 + showTrackLabel.implicitWidth + showTripFileTrack.implicitWidth + showGPXTrack.implicitWidth
        + 2 * showTrackRow.spacing))

    padding: 0

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Label {
                    objectName: "tripDetailTitle"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    text: overlay.detail.title
                    textFormat: Text.PlainText
                    font.bold: true
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                // Never pushed out of view: the title gives way first.
                ToolButton {
                    objectName: "tripDetailClose"
                    visible: overlay.closable
                    icon.source: AppIcons.url("xmark.circle.fill")
                    onClicked: overlay.detail.requestClose()
                }
            }
            // Wraps in a narrow pane rather than pushing the overlay wider than its pane.
            Flow {
                id: showTrackRow
                objectName: "showTrackRow"
                Layout.fillWidth: true
                Layout.topMargin: 4
                // The boxes without side padding, the row's spacing alone between them, so
                // that the row stays on one line beside the map at the window's default size.
                spacing: 12
                visible: overlay.detail.showsTrackRow
                Label {
                    id: showTrackLabel
                    height: showTripFileTrack.height
                    verticalAlignment: Text.AlignVCenter
                    text: "Show track"
                    color: palette.placeholderText
                    font.pointSize: Qt.application.font.pointSize - 1
                }
                CheckBox {
                    id: showTripFileTrack
                    objectName: "showTripFileTrack"
                    leftPadding: 0
                    rightPadding: 0
                    text: "from Trip file"
                    checked: overlay.detail.showTripFileTrack
                    onToggled: {
                        overlay.detail.showTripFileTrack = checked
                        checked = Qt.binding(() => overlay.detail.showTripFileTrack)
                    }
                }
                CheckBox {
                    id: showGPXTrack
                    objectName: "showGPXTrack"
                    leftPadding: 0
                    rightPadding: 0
                    text: "from Current.gpx"
                    checked: overlay.detail.showGPXTrack
                    onToggled: {
                        overlay.detail.showGPXTrack = checked
                        checked = Qt.binding(() => overlay.detail.showGPXTrack)
                    }
                }
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: palette.mid }

        ColumnLayout {
            objectName: "tripDetailParsing"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: overlay.detail.isLoading
            spacing: 16
            Item { Layout.fillHeight: true }
            BusyIndicator { Layout.alignment: Qt.AlignHCenter; running: parent.visible }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "Parsing trip file..."
                color: palette.placeholderText
            }
            Item { Layout.fillHeight: true }
        }
        ColumnLayout {
            objectName: "tripDetailFailure"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !overlay.detail.isLoading && overlay.detail.errorMessage !== ""
            spacing: 16
            Item { Layout.fillHeight: true }
            Image {
                Layout.alignment: Qt.AlignHCenter
                source: AppIcons.url("exclamationmark.triangle.fill")
                sourceSize: Qt.size(32, 32)
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "Failed to parse file"
                font.bold: true
            }
            Label {
                objectName: "tripDetailPlaceholder"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                color: palette.placeholderText
                text: overlay.detail.errorMessage
            }
            Button {
                objectName: "tripDetailRetry"
                Layout.alignment: Qt.AlignHCenter
                text: "Retry"
                onClicked: overlay.detail.reload()
            }
            Item { Layout.fillHeight: true }
        }
        ColumnLayout {
            objectName: "tripDetailNoItems"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !overlay.detail.isLoading && overlay.detail.errorMessage === "" && !overlay.detail.hasItems
            spacing: 16
            Item { Layout.fillHeight: true }
            Image {
                Layout.alignment: Qt.AlignHCenter
                source: AppIcons.url("doc.text")
                sourceSize: Qt.size(32, 32)
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "No items found"
                font.bold: true
                color: palette.placeholderText
            }
            Item { Layout.fillHeight: true }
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
                    id: routeTable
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
        color: Qt.rgba(0, 0, 0, 0.3)
        MouseArea { anchors.fill: parent }
        Column {
            anchors.centerIn: parent
            spacing: 8
            BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; running: parent.visible }
            Label {
                objectName: "tripBusyLabel"
                text: "Applying fixes..."
                color: "white"
            }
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
        function onCloseRequested() { overlay.closeRequested() }
    }

    DiscardChangesAlert {
        objectName: "discardChangesAlert"
        message: "You have unsaved changes to routing options. Do you want to discard them?"
        shown: overlay.detail.showDiscardChangesAlert
        onDiscard: overlay.detail.discardChanges()
        onKeepEditing: overlay.detail.keepEditing()
    }

    AlertDialog {
        objectName: "fixFailedAlert"
        titleText: "Fix Failed"
        message: overlay.detail.fixError
        shown: overlay.detail.fixError !== "" && !overlay.detail.isFixing
        onDismissed: if (overlay.detail.fixError !== "") overlay.detail.dismissFixError()
    }
}
