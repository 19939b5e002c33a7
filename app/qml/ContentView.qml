import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Wanderloom.App
import Wanderloom.Map
import Wanderloom.Trips
import Wanderloom.FileManager
import Wanderloom.CurrentGPX

// The main window's content: the sidebar column and the content column. The window's
// owned objects are declared here; the screens of the areas plug into the catalogue.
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
    Binding {
        target: areaScreenLoader.item
        when: areaScreenLoader.item !== null && areaScreenLoader.item.objectName === "tripsScreen"
        property: "viewModel"
        value: viewModel
    }
    Binding {
        target: areaScreenLoader.item
        when: areaScreenLoader.item !== null && areaScreenLoader.item.objectName === "tripsScreen"
        property: "mapViewModel"
        value: mapViewModel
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
            root.selectedWaypoint = null
            routesViewModel.clearSelection()
            waypointListViewModel.setProviderFrom(viewModel)
            routesViewModel.setProviderFrom(viewModel)
        }
    }
    // ---- end of Routes and waypoints ----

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

    SplitView {
        anchors.fill: parent
        orientation: Qt.Horizontal

        SidebarColumn {
            objectName: "sidebarColumn"
            onExtendedFeaturesRequested: root.showExtendedFeaturesSheet = true
            SplitView.minimumWidth: 280
            SplitView.preferredWidth: 320
            sidebarViewModel: sidebarViewModel
            sourceBoxViewModel: sourceBoxViewModel
            appState: appState
            areaSwitcher: areaSwitcher
        }

        Item {
            objectName: "contentColumn"
            SplitView.fillWidth: true
            SplitView.minimumWidth: 300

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
                active: root.shownScreen.toString() !== ""
                source: root.shownScreen
            }
        }

        // The detail column: the window's one map, where trips, previews and routes are drawn.
        // Shown while a source is active.
        MapContainerView {
            objectName: "detailColumn"
            visible: sidebarViewModel.hasActiveSource
            SplitView.minimumWidth: 320
            SplitView.preferredWidth: 440
            viewModel: mapViewModel

            // ---- Routes and waypoints: the selected route's or waypoint's details over the map ----
            RouteDetailOverlay {
                objectName: "routeDetailOverlay"
                z: 10
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 12
                height: Math.min(implicitHeight, parent.height * 0.6)
                visible: routesViewModel.hasSelection && appState.selectedArea === "routes"
                         && appState.selectedLibraryArea === ""
                route: routesViewModel
                // The model of the navigator identified for the trips, read when a route is shown.
                deviceType: visible ? viewModel.detectedDeviceType() : ""
                onCloseRequested: routesViewModel.clearSelection()
            }
            Loader {
                z: 10
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.margins: 12
                active: root.selectedWaypoint !== null && appState.selectedArea === "waypoints"
                        && appState.selectedLibraryArea === ""
                sourceComponent: WaypointDetailOverlay {
                    waypoint: root.selectedWaypoint
                    onCloseRequested: root.selectedWaypoint = null
                }
            }
            // ---- end of Routes and waypoints ----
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
