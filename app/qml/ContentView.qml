import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Wanderloom.App
import Wanderloom.Map
import Wanderloom.Trips
import Wanderloom.FileManager
import Wanderloom.TrackLogs
import Wanderloom.CurrentGPX
import Wanderloom.Common

// The main window's content: the sidebar, the content column with the list of the shown
// area, and the detail column with the window's one map and the selection's details. The
// window's owned objects are declared here; the screens of the areas plug into the catalogue.
Item {
    id: root
    objectName: "contentView"

    readonly property alias appState: appState
    readonly property alias areaSwitcher: areaSwitcher
    readonly property alias sidebarViewModel: sidebarViewModel
    readonly property alias sourceBoxViewModel: sourceBoxViewModel
    readonly property alias areaScreenCatalogue: areaScreenCatalogue
    readonly property alias windowManager: windowManager
    readonly property alias mapViewModel: mapViewModel

    // The window's state variables of its sheets and alerts; setting one shows its sheet or
    // alert, closing it clears the variable again.
    property bool showExtendedFeaturesSheet: false
    // The unsaved-changes guard: a screen with unsaved edits that is about to be left sets
    // the navigation to run (and, when it can save, the save that returns whether it saved),
    // then raises the alert.
    property var pendingNavigation: null
    property var pendingSave: null
    property bool showDirtyConfirmation: false
    // What "Device Snapshot…" runs in this window; null while the window offers none (only
    // an MTP navigator as source offers one).
    property var snapshotAction: null
    readonly property alias tripListViewModel: viewModel
    readonly property alias detailColumnState: detailColumnState
    readonly property alias openTrip: tripDetail
    readonly property alias fileManagerModel: fileManagerViewModel
    readonly property bool showsFileManager: appState.selectedLibraryArea === "" && sidebarViewModel.hasActiveSource
                                             && appState.selectedArea === "fileManager"
    // The screen the content column shows: the library area's when one is shown, else the
    // device area's once a source is loaded; empty shows the empty state.
    readonly property url shownScreen: {
        if (areaScreenCatalogue.revision < 0)
            return ""
        if (appState.selectedLibraryArea !== "")
            return areaScreenCatalogue.screenFor("", appState.selectedLibraryArea)
        if (!sidebarViewModel.hasActiveSource)
            return ""
        return areaScreenCatalogue.screenFor(appState.selectedArea, "")
    }

    AppState {
        id: appState
        objectName: "appState"
    }
    AreaScreenCatalogue {
        id: areaScreenCatalogue
        objectName: "areaScreenCatalogue"
    }
    AreaSwitcher {
        id: areaSwitcher
        objectName: "areaSwitcher"
        appState: appState
        // The trips' and the map's part of a switch; the file manager's is below (it closes
        // its preview when left and finds the navigator when shown).
        onStepRequested: step => {
            switch (step) {
            case "clearSelectedTrip":
                tripDetail.tripIndex = -1
                break
            case "clearMap":
                mapViewModel.clearOverlays()
                break
            case "clearMapUnlessTripSelected":
                if (!tripDetail.hasTrip)
                    mapViewModel.clearOverlays()
                break
            }
        }
    }
    SidebarViewModel {
        id: sidebarViewModel
        objectName: "sidebarViewModel"
        catalogue: areaScreenCatalogue
    }
    DialogFileChooser {
        id: fileChooser
        objectName: "fileChooser"
        onFileRequested: (title, nameFilters) => {
            fileDialog.title = title
            fileDialog.nameFilters = nameFilters
            fileDialog.open()
        }
        onFolderRequested: title => {
            folderDialog.title = title
            folderDialog.open()
        }
    }
    SourceBoxViewModel {
        id: sourceBoxViewModel
        objectName: "sourceBoxViewModel"
        fileChooser: fileChooser
    }
    WindowManager {
        id: windowManager
        objectName: "windowManager"
    }
    MapViewModel {
        id: mapViewModel
        objectName: "mapViewModel"
    }

    // ---- Selection queries and reactions of the window ----
    // What the shown area has beside the map, and how many columns the window has.
    DetailColumnState {
        id: detailColumnState
        objectName: "detailColumnState"
        appState: appState
        hasActiveSource: sidebarViewModel.hasActiveSource
        hasSelectedTrip: tripDetail.hasTrip
        hasSelectedRoute: routesViewModel.hasSelection
        hasSelectedWaypoint: root.selectedWaypoint !== null
        hasSelectedTrackSession: trackLogsViewModel.hasSelection
        fileManagerHasPreview: fileManagerViewModel.hasPreview
        fileManagerHasSelectedPreviewItem: fileManagerViewModel.selectedPreviewItemId !== ""
    }
    // A change of source or of the selected trip asks the view models for their part by name;
    // steps of view models the window does not have yet do nothing.
    MainWindowReactions {
        id: reactions
        objectName: "mainWindowReactions"
        appState: appState
        onStepRequested: step => {
            switch (step) {
            case "clearSelectedTrip":
                tripDetail.tripIndex = -1
                break
            case "clearMap":
                mapViewModel.clearOverlays()
                break
            case "selectSingleTrip":
                tripDetail.tripIndex = 0
                break
            // "resetFileManager" is covered by the file manager's own disconnection on every
            // change of source (below).
            }
        }
    }
    // The trip list announces a new source before it hands over the source's trips and
    // folder flags; the reaction runs once they are in.
    function reactToSourceChange() {
        reactions.handleSourceChange(viewModel.activeSourceKind, viewModel.isSystemFolderAvailable,
                                     viewModel.trips.count)
    }
    Connections {
        target: viewModel
        function onActiveSourceChanged() {
            Qt.callLater(root.reactToSourceChange)
        }
    }
    Connections {
        target: tripDetail
        function onTripChanged() {
            reactions.handleTripSelectionChange(tripDetail.hasTrip)
        }
    }
    // The selections whose change animates the detail column (an absent one counts as a
    // value of its own): the route, the trip, the waypoint and the track session, and the
    // file manager's previewed item, whose details come in the same way.
    readonly property string detailSelectionKey: JSON.stringify([routesViewModel.selectedRouteId,
                                                                 tripDetail.hasTrip ? tripDetail.fileURL.toString() : "",
                                                                 root.selectedWaypoint ? root.selectedWaypoint.waypointId : "",
                                                                 trackLogsViewModel.selectedSessionId,
                                                                 fileManagerViewModel.selectedPreviewItemId])
    // ---- end of selection queries and reactions ----

    // ---- Trips: the window's trip list (where every source is loaded), its screen, its sheets ----
    TripListViewModel {
        id: viewModel
        objectName: "tripListViewModel"
        sourceBox: sourceBoxViewModel
        catalogue: areaScreenCatalogue
    }
    Binding {
        target: sidebarViewModel
        property: "activeSource"
        value: viewModel.activeSourceKind
    }
    Binding {
        target: sidebarViewModel
        property: "isSystemFolderAvailable"
        value: viewModel.isSystemFolderAvailable
    }
    Binding {
        target: sidebarViewModel
        property: "isVehicleFolderAvailable"
        value: viewModel.isVehicleFolderAvailable
    }
    // Bound only while the trips screen is the one loaded: the target follows the loader
    // before `when` does, and another area's screen has no such properties.
    readonly property Item shownTripsScreen: areaScreenLoader.item !== null
                                             && areaScreenLoader.item.objectName === "tripsScreen"
                                             ? areaScreenLoader.item : null
    Binding {
        target: root.shownTripsScreen
        when: root.shownTripsScreen !== null
        property: "viewModel"
        value: viewModel
    }
    Binding {
        target: root.shownTripsScreen
        when: root.shownTripsScreen !== null
        property: "detail"
        value: tripDetail
    }
    // The window's open trip (its selected trip): chosen in the trips list, shown in the
    // details pane beside the map, its line drawn on the window's map.
    TripDetailViewModel {
        id: tripDetail
        objectName: "tripDetailViewModel"
        tripList: viewModel
        mapViewModel: mapViewModel
        // The height of the detail column, which the details' preferred height is measured against.
        containerHeight: detailContainer.height
    }
    DeviceConnectionSheet {
        viewModel: root.tripListViewModel
    }
    DeviceDisconnectedAlert {
        viewModel: root.tripListViewModel
    }
    // The guide to the navigator's USB mode, shown while showExtendedFeaturesSheet is set
    // (the sidebar's "Extended Features" entry sets it).
    ExtendedFeaturesGuideView {
        id: extendedFeaturesGuide
        onClosed: root.showExtendedFeaturesSheet = false
    }
    onShowExtendedFeaturesSheetChanged: {
        if (showExtendedFeaturesSheet)
            extendedFeaturesGuide.open()
        else
            extendedFeaturesGuide.close()
    }
    function showExtendedFeatures() {
        root.showExtendedFeaturesSheet = true
    }
    // ---- end of Trips ----

    // The File Manager area: its model, its screen, and what the window does on its behalf
    // (load the device when the area is shown, close a preview when it is left).
    FileManagerViewModel {
        id: fileManagerViewModel
        objectName: "fileManagerViewModel"
        // Only the navigator the user accepted, and the window's one map for previews.
        acceptedSerial: viewModel.listedDeviceSerial
        mapViewModel: mapViewModel
    }
    Component.onCompleted: areaScreenCatalogue.registerDeviceScreen(
                               "fileManager", "qrc:/qt/qml/Wanderloom/FileManager/FileManagerArea.qml")
    Connections {
        target: appState
        function onSelectedAreaChanged() {
            if (appState.selectedArea === "fileManager") {
                if (sidebarViewModel.activeSource === "mtp" && !fileManagerViewModel.hasDevice)
                    fileManagerViewModel.requestLoadDevice()
            } else {
                fileManagerViewModel.closePreview()
            }
        }
    }
    Connections {
        target: sidebarViewModel
        function onSourceChanged() {
            fileManagerViewModel.requestDisconnect()
        }
    }

    // ---- Track Logs: the area's model, the profile panel's state, its screen, its map layer ----
    readonly property alias trackLogsViewModel: trackLogsViewModel
    readonly property alias trackLogPanelViewModel: trackLogPanelViewModel
    TrackLogsViewModel {
        id: trackLogsViewModel
        objectName: "trackLogsViewModel"
    }
    // The scrubbing state of the selected session (slider distance, current point, profile
    // mode); it draws the session on the map, or takes it off when the selection goes.
    TrackLogPanelViewModel {
        id: trackLogPanelViewModel
        objectName: "trackLogPanelViewModel"
        trackLogs: trackLogsViewModel
        mapViewModel: mapViewModel
    }
    Item {
        Component.onCompleted: areaScreenCatalogue.registerDeviceScreen(
                                   "trackLogs", "qrc:/qt/qml/Wanderloom/TrackLogs/TrackLogsArea.qml")
    }
    Binding {
        target: areaScreenLoader.item
        when: areaScreenLoader.item !== null && areaScreenLoader.item.objectName === "trackLogsArea"
        property: "tripList"
        value: viewModel
    }
    Binding {
        target: areaScreenLoader.item
        when: areaScreenLoader.item !== null && areaScreenLoader.item.objectName === "trackLogsArea"
        property: "viewModel"
        value: trackLogsViewModel
    }
    // ---- Routes and waypoints: the models of the two areas over Current.gpx, their screens,
    // the window's selected waypoint and what the window does on their behalf ----
    readonly property alias routesViewModel: routesViewModel
    readonly property alias waypointListViewModel: waypointListViewModel
    // The waypoint chosen in the Waypoints area: its values by the waypoint list's role
    // names, or null.
    property var selectedWaypoint: null
    RoutesViewModel {
        id: routesViewModel
        objectName: "routesViewModel"
        mapViewModel: mapViewModel
    }
    WaypointListViewModel {
        id: waypointListViewModel
        objectName: "waypointListViewModel"
        // Only while the Waypoints area is still shown do the loaded waypoints go to the map.
        onLoadFinished: {
            if (appState.selectedArea === "waypoints" && appState.selectedLibraryArea === "") {
                waypointListViewModel.showOnMapIn(mapViewModel)
                if (root.selectedWaypoint)
                    waypointListViewModel.focusOnMap(mapViewModel, root.selectedWaypoint.waypointId)
            }
        }
    }
    function reloadWaypoints() {
        waypointListViewModel.setProviderFrom(viewModel)
        waypointListViewModel.requestLoad()
    }
    QtObject {
        Component.onCompleted: {
            areaScreenCatalogue.registerDeviceScreen("routes", "qrc:/qt/qml/Wanderloom/CurrentGPX/RoutesArea.qml")
            areaScreenCatalogue.registerDeviceScreen("waypoints", "qrc:/qt/qml/Wanderloom/CurrentGPX/WaypointsArea.qml")
        }
    }
    readonly property Item shownRoutesArea: areaScreenLoader.item !== null
                                            && areaScreenLoader.item.objectName === "routesArea" ? areaScreenLoader.item : null
    readonly property Item shownWaypointsArea: areaScreenLoader.item !== null
                                               && areaScreenLoader.item.objectName === "waypointsArea"
                                               ? areaScreenLoader.item : null
    Binding {
        target: root.shownRoutesArea
        when: root.shownRoutesArea !== null
        property: "viewModel"
        value: routesViewModel
    }
    Binding {
        target: root.shownWaypointsArea
        when: root.shownWaypointsArea !== null
        property: "viewModel"
        value: waypointListViewModel
    }
    Binding {
        target: root.shownWaypointsArea
        when: root.shownWaypointsArea !== null
        property: "selectedWaypointId"
        value: root.selectedWaypoint ? root.selectedWaypoint.waypointId : ""
    }
    Connections {
        target: root.shownWaypointsArea
        // Stored on a later turn of the event loop, after the list has handled the click.
        function onSelectionRequested(waypoint) {
            Qt.callLater(() => root.selectedWaypoint = waypoint)
        }
    }
    // Each time a list is shown, its load starts.
    Connections {
        target: areaScreenLoader
        function onLoaded() {
            const shown = areaScreenLoader.item ? areaScreenLoader.item.objectName : ""
            if (shown === "routesArea")
                routesViewModel.requestLoad()
            else if (shown === "waypointsArea")
                root.reloadWaypoints()
        }
    }
    onSelectedWaypointChanged: {
        if (appState.selectedArea === "waypoints" && root.selectedWaypoint)
            waypointListViewModel.focusOnMap(mapViewModel, root.selectedWaypoint.waypointId)
    }
    Connections {
        target: appState
        function onSelectedAreaChanged() {
            if (appState.selectedArea !== "trackLogs")
                trackLogsViewModel.reset()
            if (appState.selectedArea !== "routes")
                routesViewModel.clearSelection()
            if (appState.selectedArea !== "waypoints")
                root.selectedWaypoint = null
        }
        function onSelectedLibraryAreaChanged() {
            if (appState.selectedLibraryArea !== "") {
                routesViewModel.clearSelection()
                root.selectedWaypoint = null
            }
        }
    }
    Connections {
        target: viewModel
        function onActiveSourceChanged() {
            trackLogsViewModel.reset()
            // The open trip's Current.gpx line comes from the new source.
            tripDetail.useGPXProviderOfTripList()
            // Routes and waypoints: the selections go, the lists read the new source's Current.gpx.
            root.selectedWaypoint = null
            routesViewModel.clearSelection()
            waypointListViewModel.setProviderFrom(viewModel)
            routesViewModel.setProviderFrom(viewModel)
        }
    }
    // The panel over the map while the Track Logs area shows a selected session.
    Loader {
        id: trackLogMapLayer
        objectName: "trackLogMapLayer"
        parent: detailContainer.mapItem
        anchors.fill: parent
        z: 10
        active: detailColumnState.showsTrackSession
        opacity: detailColumn.selectionProgress
        sourceComponent: TrackLogDetailPanel {
            panel: trackLogPanelViewModel
        }
    }
    // The toolbar's principal item: the selected session's title with its close button, at
    // the same time as the panel over the map; null leaves the toolbar's middle empty.
    readonly property Component trackSessionToolbarTitle: detailColumnState.showsTrackSession
                                                          ? trackSessionTitleComponent : null
    Component {
        id: trackSessionTitleComponent
        TrackSessionTitleView {
            viewModel: trackLogsViewModel
        }
    }
    // ---- end of Track Logs ----
    // ---- Toolbar: the shown area's commands (the window places MainToolbar over it) ----
    readonly property alias mainToolbarViewModel: mainToolbarViewModel
    MainToolbarViewModel {
        id: mainToolbarViewModel
        objectName: "mainToolbarViewModel"
        readonly property Item shownArea: areaScreenLoader.item
        readonly property bool showsTrips: shownArea !== null && shownArea.objectName === "tripsScreen"
        appState: appState
        tripList: viewModel
        selectedTripURL: showsTrips && tripDetail.hasTrip ? tripDetail.fileURL : ""
        onTripDumpRequested: fileURL => { if (showsTrips) shownArea.showTripDump(fileURL) }
        Component.onCompleted: {
            publishAreaCommands("fileManager", fileManagerCommands)
            publishAreaCommands("routes", routesCommands)
        }
    }
    // The commands the areas publish for the toolbar.
    FileManagerCommands {
        id: fileManagerCommands
        // The file manager's browser lives in the detail column, not in the content column.
        readonly property Item browser: fileManagerBrowserLoader.item
        fileManager: fileManagerViewModel
        onNewFolderRequested: if (browser) browser.askNewFolder()
        onDeleteConfirmationRequested: if (browser) browser.askDelete()
        onDownloadPanelRequested: if (browser) browser.chooseDownloadFolder()
        onUploadPanelRequested: if (browser) browser.chooseUploadFiles()
    }
    RoutesCommands {
        id: routesCommands
        routes: routesViewModel
    }
    // ---- end of Toolbar ----

    FileDialog {
        id: fileDialog
        fileMode: FileDialog.OpenFile
        onAccepted: fileChooser.accept(selectedFile)
        onRejected: fileChooser.reject()
    }
    FolderDialog {
        id: folderDialog
        onAccepted: fileChooser.accept(selectedFolder)
        onRejected: fileChooser.reject()
    }

    // The narrowest the columns may be, and the room their handles take (with a margin).
    // The sidebar's source box (picker and "Load") needs all of its ideal width.
    readonly property real sidebarMinimumWidth: 320
    readonly property real contentMinimumWidth: 220
    readonly property real detailMinimumWidth: 320
    readonly property real columnHandlesWidth: 8
    // The window's narrowest width that still shows all three columns whole.
    readonly property real minimumThreeColumnWidth: sidebarMinimumWidth + contentMinimumWidth + detailMinimumWidth
                                                    + columnHandlesWidth

    SplitView {
        id: columns
        anchors.fill: parent
        orientation: Qt.Horizontal

        // The sidebar and the content column keep their widths only while the detail column
        // keeps its minimum; in a narrower window they give way first, so that the detail
        // column (and a close button at its right) never reaches past the window's edge.
        SidebarColumn {
            id: sidebarColumn
            objectName: "sidebarColumn"
            onExtendedFeaturesRequested: root.showExtendedFeaturesSheet = true
            SplitView.minimumWidth: root.sidebarMinimumWidth
            SplitView.maximumWidth: Math.max(root.sidebarMinimumWidth,
                                             columns.width - root.columnHandlesWidth - root.detailMinimumWidth
                                             - (contentColumn.visible ? root.contentMinimumWidth : 0))
            SplitView.preferredWidth: 320
            sidebarViewModel: sidebarViewModel
            sourceBoxViewModel: sourceBoxViewModel
            appState: appState
            areaSwitcher: areaSwitcher
        }

        Item {
            id: contentColumn
            objectName: "contentColumn"
            // Without a source, for the library's symbols and for the file manager's browser
            // the window has no content column.
            visible: detailColumnState.threeColumns || root.shownScreen.toString() === ""
                     && appState.selectedLibraryArea === ""
            SplitView.minimumWidth: root.contentMinimumWidth
            SplitView.maximumWidth: Math.max(root.contentMinimumWidth, columns.width - root.columnHandlesWidth
                                             - root.detailMinimumWidth - sidebarColumn.width)
            SplitView.preferredWidth: 280

            Label {
                objectName: "emptyStateLabel"
                anchors.centerIn: parent
                visible: root.shownScreen.toString() === ""
                text: "Select a source and load to see content"
                color: palette.placeholderText
            }

            Loader {
                id: areaScreenLoader
                objectName: "areaScreenLoader"
                anchors.fill: parent
                // The file manager's browser lives in the detail column; here only the list
                // of a previewed GPX file.
                active: root.shownScreen.toString() !== "" && !root.showsFileManager
                source: root.shownScreen
            }
            Loader {
                objectName: "fileManagerPreviewList"
                anchors.fill: parent
                active: root.showsFileManager && fileManagerViewModel.hasPreview
                sourceComponent: GPXPreviewListView {
                    viewModel: fileManagerViewModel
                }
            }
        }

        // The detail column: the window's one map, alone or with the selection's details
        // beside it in the area's layout; the file manager's browser while no GPX file is
        // previewed.
        Item {
            id: detailColumn
            objectName: "detailColumn"
            SplitView.fillWidth: true
            SplitView.minimumWidth: root.detailMinimumWidth

            // A change of selection animates the column's content: the details pane comes
            // in or goes out beside the map, the new overlay or track panel fades in from
            // the top, in 0.3 s, easing in and out.
            property int selectionAnimationDuration: 300
            property real selectionProgress: 1
            readonly property bool selectionAnimating: selectionChange.running || detailContainer.animating
            NumberAnimation {
                id: selectionChange
                objectName: "detailColumnSelectionAnimation"
                target: detailColumn
                property: "selectionProgress"
                from: 0
                to: 1
                duration: detailColumn.selectionAnimationDuration
                easing.type: Easing.InOutQuad
            }
            Connections {
                target: root
                function onDetailSelectionKeyChanged() {
                    selectionChange.restart()
                }
            }

            DetailContainerView {
                id: detailContainer
                anchors.fill: parent
                visible: detailColumnState.detailContent !== "fileManager"
                appState: appState
                mapViewModel: mapViewModel
                showsDetails: detailColumnState.detailContent === "detailContainer"
                animationDuration: detailColumn.selectionAnimationDuration
                detailsContent: DetailsPane {
                    selection: detailColumnState
                    entrance: detailColumn.selectionProgress
                    containerHeight: detailContainer.height
                    tripDetail: root.openTrip
                    fileManagerViewModel: root.fileManagerModel
                    routesViewModel: root.routesViewModel
                    selectedWaypoint: root.selectedWaypoint
                    tripList: viewModel
                    onWaypointCloseRequested: root.selectedWaypoint = null
                }
            }
            Loader {
                id: fileManagerBrowserLoader
                objectName: "fileManagerBrowser"
                anchors.fill: parent
                active: detailColumnState.detailContent === "fileManager"
                sourceComponent: FileManagerArea {
                    viewModel: fileManagerViewModel
                }
            }
        }
    }

    AlertDialog {
        objectName: "unsavedChangesAlert"
        titleText: "Unsaved Changes"
        message: "You have unsaved changes. Would you like to save them?"
        shown: root.showDirtyConfirmation
        // "Save" only where there is something that can save; it leaves only after saving.
        buttons: root.pendingSave ? [{ text: "Save", role: "" }, { text: "Discard", role: "destructive" },
                                     { text: "Cancel", role: "cancel" }]
                                  : [{ text: "Discard", role: "destructive" }, { text: "Cancel", role: "cancel" }]
        onButtonClicked: text => {
            const navigation = root.pendingNavigation
            const save = root.pendingSave
            root.pendingNavigation = null
            root.pendingSave = null
            if (text === "Discard" && navigation)
                navigation()
            else if (text === "Save" && save && save() && navigation)
                navigation()
        }
        onDismissed: root.showDirtyConfirmation = false
    }
}
