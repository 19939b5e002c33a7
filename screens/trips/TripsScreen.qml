import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Trips

// The Trips area's content: the trips of the loaded source, one row each, with the load's
// progress and its failure. The chosen trip is the window's: its details show beside the map.
Item {
    id: screen
    objectName: "tripsScreen"

    required property TripsAreaController controller
    readonly property TripListViewModel viewModel: controller.tripList
    // The window's open trip; choosing a row opens that trip in it.
    readonly property TripDetailViewModel detail: controller.detail
    // The window's file chooser, for saving a trip's dump.
    readonly property QtObject fileChooser: controller.fileChooser
    // The row of the open trip; -1 for none.
    readonly property int selectedIndex: detail.tripIndex

    // The structure dump of a trip file, as a sheet over the window.
    function showTripDump(fileURL) {
        dumpView.fileURL = fileURL
        dumpView.open()
    }
    Connections {
        target: screen.controller
        function onTripDumpRequested(fileURL) {
            screen.showTripDump(fileURL)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SectionHeaderView {
            objectName: "tripsSectionHeader"
            Layout.fillWidth: true
            title: "Trips"

            BusyIndicator {
                id: busy
                objectName: "tripsBusyIndicator"
                implicitWidth: 20
                implicitHeight: 20
                running: screen.viewModel.isLoading
                visible: running
            }
        }

        // The last load's failure above whatever the list still shows, with "Retry" beside it.
        RowLayout {
            id: errorRow
            objectName: "tripsErrorRow"
            visible: screen.viewModel.errorMessage !== ""
            Layout.fillWidth: true
            Layout.margins: 8
            spacing: 8

            Label {
                id: errorLabel
                objectName: "tripsErrorLabel"
                Layout.fillWidth: true
                text: screen.viewModel.errorMessage
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: AppPalette.color("red")
            }
            Button {
                objectName: "tripsRetryButton"
                Layout.alignment: Qt.AlignTop
                text: "Retry"
                enabled: !screen.viewModel.isLoading
                // A new turn of the event loop, after the click has been handled.
                onClicked: Qt.callLater(() => screen.viewModel.refresh())
            }
        }

        // The navigator's trip files that were listed but not read (too large, or their copy
        // failed), each by name with why, so that a trip missing from the list is accounted for.
        Label {
            id: unreadLabel
            objectName: "tripsUnreadLabel"
            visible: screen.viewModel.unreadTripsMessage !== ""
            Layout.fillWidth: true
            Layout.margins: 8
            text: screen.viewModel.unreadTripsMessage
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: AppPalette.color("orange")
        }

        ListView {
            id: list
            objectName: "tripsList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: screen.viewModel.trips
            currentIndex: screen.selectedIndex
            ScrollBar.vertical: ScrollBar {}

            delegate: ItemDelegate {
                id: delegate
                required property int index
                required property string tripId
                required property string name
                required property string parsingWarning
                required property string detailText
                required property bool detailIsWarning
                required property bool isImported

                objectName: "tripRow_" + name
                width: ListView.view.width
                highlighted: ListView.isCurrentItem
                leftPadding: 12
                rightPadding: 12
                onClicked: screen.detail.selectTrip(tripId)

                contentItem: TripRowView {
                    name: delegate.name
                    parsingWarning: delegate.parsingWarning
                    detailText: delegate.detailText
                    detailIsWarning: delegate.detailIsWarning
                    isImported: delegate.isImported
                }
            }
        }
    }

    TripDumpView {
        id: dumpView
        parent: Overlay.overlay
        fileChooser: screen.fileChooser
    }

    // Shown whenever the list is empty, also while a load runs.
    Label {
        objectName: "tripsEmptyLabel"
        anchors.centerIn: parent
        visible: list.count === 0 && !errorRow.visible && !unreadLabel.visible
        text: "No trip files found"
        color: palette.placeholderText
    }
}
