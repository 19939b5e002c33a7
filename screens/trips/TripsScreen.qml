import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Trips

// The Trips area's content: the trips of the loaded source, one row each, with the load's
// progress and its failure.
Item {
    id: screen
    objectName: "tripsScreen"

    // Set by the window (the content column binds it when this screen is shown).
    property TripListViewModel viewModel
    // The row the user picked; -1 for none.
    property int selectedIndex: -1
    // The window's map, when it has one: the open trip's line goes there.
    property QtObject mapViewModel: null
    readonly property alias detail: tripDetail

    // The structure dump of a trip file, as a sheet over the window.
    function showTripDump(fileURL) {
        dumpView.fileURL = fileURL
        dumpView.open()
    }

    TripDetailViewModel {
        id: tripDetail
        objectName: "tripDetailViewModel"
        tripList: screen.viewModel
        tripIndex: screen.selectedIndex
        mapViewModel: screen.mapViewModel
        // The detail column may bind the height of the area it gives the details instead.
        containerHeight: screen.height
    }

    Connections {
        target: screen.viewModel ? screen.viewModel.trips : null
        function onModelReset() { screen.selectedIndex = -1 }
    }

    SplitView {
        anchors.fill: parent
        orientation: Qt.Horizontal

    ColumnLayout {
        SplitView.fillWidth: !tripDetail.hasTrip
        SplitView.preferredWidth: 300
        SplitView.minimumWidth: 240
        spacing: 0

        Label {
            id: errorLabel
            objectName: "tripsErrorLabel"
            visible: text !== ""
            text: screen.viewModel?.errorMessage ?? ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FF3B30"
            padding: 8
            Layout.fillWidth: true
        }

        ListView {
            id: list
            objectName: "tripsList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: screen.viewModel?.trips ?? null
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
                onClicked: screen.selectedIndex = index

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

    TripDetailOverlay {
        objectName: "tripDetailOverlay"
        visible: tripDetail.hasTrip
        SplitView.fillWidth: true
        SplitView.minimumWidth: 360
        detail: tripDetail
        onCloseRequested: screen.selectedIndex = -1
    }
    }

    TripDumpView {
        id: dumpView
        parent: Overlay.overlay
    }

    BusyIndicator {
        id: busy
        objectName: "tripsBusyIndicator"
        anchors.centerIn: parent
        running: screen.viewModel?.isLoading ?? false
        visible: running
    }

    Label {
        objectName: "tripsEmptyLabel"
        anchors.centerIn: parent
        visible: !busy.running && list.count === 0 && !errorLabel.visible
        text: "No trips"
        color: palette.placeholderText
    }
}
