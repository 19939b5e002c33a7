import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.App
import Wanderloom.Common
import Wanderloom.Explore
import Wanderloom.Map
import Wanderloom.Settings
import Wanderloom.Trips

// The main window's content: the sidebar, the content column with the list of the shown
// area, and the detail column with the window's one map and the selection's details. The
// window's owned objects are declared here; each area's views come from its controller.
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
    readonly property alias gpxImportLauncher: gpxImportLauncher
    readonly property alias generatePOILauncher: generatePOILauncher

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
    property var snapshotAction: sidebarViewModel.canTakeDeviceSnapshot ? showDeviceSnapshot : null
    // The "Device Snapshot" sheet is shown while this is set.
    property bool showDeviceSnapshotSheet: false
    readonly property alias snapshotViewModel: snapshotViewModel
    readonly property alias detailColumnState: detailColumnState
    readonly property alias areas: areas
    readonly property alias mainToolbarViewModel: mainToolbarViewModel
    // The window's trip list, where every source is loaded.
    readonly property QtObject tripListViewModel: areas.tripList
    // The screen the content column shows: the library area's when one is shown, else the
    // device area's once a source is loaded; empty shows the empty state.
    readonly property url shownScreen: areas.shownScreen
    // A library area of two columns (the symbols) shows its screen in the detail column.
    readonly property bool libraryAreaFillsDetailColumn: areas.showsLibraryArea
                                                         && !detailColumnState.threeColumns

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
    }
    FileChooserPanels {
        chooser: fileChooser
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
    // The sidebar's GPX import: the application's wizard model, prepared for the source, and
    // its window.
    GPXImportLauncher {
        id: gpxImportLauncher
        objectName: "gpxImportLauncher"
        windowManager: windowManager
        areas: areas
    }
    // "Generate POI File": the application's one window model, prepared for the source, and
    // its window.
    GeneratePOILauncher {
        id: generatePOILauncher
        objectName: "generatePOILauncher"
        windowManager: windowManager
        areas: areas
    }
    MessageAlert {
        objectName: "generatePOICompletionAlert"
        titleText: "POI File Saved"
        text: generatePOILauncher.completionMessage !== "" ? generatePOILauncher.completionMessage : null
        onCleared: generatePOILauncher.clearCompletionMessage()
    }
    // A navigator write blocked by an earlier interrupted write of its file, whose old file
    // could not be put back, asks here whether that old file is given up.
    EarlierWritePrompt {
        id: earlierWritePrompt
        objectName: "earlierWritePrompt"
        // The write may have been started from another window: the question comes to the front.
        onShownChanged: {
            const window = root.Window.window
            if (shown && window) {
                window.raise()
                window.requestActivate()
            }
        }
    }
    AlertDialog {
        objectName: "earlierWriteAlert"
        titleText: "Give Up the Old File?"
        message: earlierWritePrompt.message
        shown: earlierWritePrompt.shown
        buttons: [{ text: "Give Up Old File", role: "destructive" }, { text: "Cancel", role: "cancel" }]
        onButtonClicked: text => text === "Give Up Old File" ? earlierWritePrompt.giveUp() : earlierWritePrompt.keep()
        // Closing comes before the pressed button is told: only a close without an answer keeps.
        onDismissed: Qt.callLater(() => { if (earlierWritePrompt.shown) earlierWritePrompt.keep() })
    }
    // What a write found of an earlier interrupted write of its file and did before it went on.
    MessageAlert {
        objectName: "earlierWriteNotice"
        titleText: "Earlier Write Settled"
        text: earlierWritePrompt.notice !== "" ? earlierWritePrompt.notice : null
        onCleared: earlierWritePrompt.clearNotice()
    }
    // Opens "Generate POI File" for the target ("device" or "library") and the library folder
    // (names below the library's POI folder).
    function openGeneratePOIWindow(target, libraryFolder) {
        generatePOILauncher.openGeneratePOIWindow(target, libraryFolder ? libraryFolder : [])
    }
    // "Prepare Device for Import", in place of the wizard for a navigator without its data;
    // its success opens the wizard.
    AcquireReferenceView {
        id: acquireReferenceSheet
        viewModel: gpxImportLauncher.acquireReference
        shown: gpxImportLauncher.showAcquireReferenceSheet && gpxImportLauncher.acquireReference !== null
        successAction: function() { gpxImportLauncher.openWithDevice() }
        onDismissed: gpxImportLauncher.showAcquireReferenceSheet = false
    }

    // ---- The areas: one controller each, made with the window ----
    MainWindowAreas {
        id: areas
        objectName: "mainWindowAreas"
        appState: appState
        switcher: areaSwitcher
        reactions: reactions
        sidebar: sidebarViewModel
        catalogue: areaScreenCatalogue
        sourceBox: sourceBoxViewModel
        detailColumnState: detailColumnState
        toolbar: mainToolbarViewModel
        mapViewModel: mapViewModel
        fileChooser: fileChooser
        windowManager: windowManager
        detailContainerHeight: detailContainer.height
    }
    // What the shown area has beside the map, and how many columns the window has.
    DetailColumnState {
        id: detailColumnState
        objectName: "detailColumnState"
        appState: appState
    }
    // The window's reactions to a change of source and of the open trip; the areas add
    // their steps.
    MainWindowReactions {
        id: reactions
        objectName: "mainWindowReactions"
        appState: appState
    }
    // The sidebar follows the trip list's source.
    Binding {
        target: sidebarViewModel
        property: "activeSource"
        value: areas.tripList.activeSourceKind
    }
    Binding {
        target: sidebarViewModel
        property: "isSystemFolderAvailable"
        value: areas.tripList.isSystemFolderAvailable
    }
    Binding {
        target: sidebarViewModel
        property: "isVehicleFolderAvailable"
        value: areas.tripList.isVehicleFolderAvailable
    }
    // What each area keeps over the window while the window lives.
    Repeater {
        model: areas.controllers
        delegate: AreaView {
            required property AreaController modelData
            request: ({ url: modelData.windowSheets, controller: modelData })
        }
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
    // The window's one snapshot model, and its sheet.
    DeviceSnapshotViewModel {
        id: snapshotViewModel
        objectName: "snapshotViewModel"
        fileChooser: fileChooser
    }
    DeviceSnapshotView {
        viewModel: snapshotViewModel
        shown: root.showDeviceSnapshotSheet
        onDismissed: root.showDeviceSnapshotSheet = false
    }
    // "Device Snapshot…": the navigator of the last detection, a fresh start, the sheet.
    function showDeviceSnapshot() {
        snapshotViewModel.takeScannedDevice(areas.tripList)
        snapshotViewModel.reset()
        root.showDeviceSnapshotSheet = true
    }
    function showExtendedFeatures() {
        root.showExtendedFeaturesSheet = true
    }
    // The panel over the map of the area shown (the Track Logs area's selected session).
    AreaView {
        id: areaMapPanel
        objectName: "areaMapPanel"
        parent: detailContainer.mapItem
        anchors.fill: parent
        z: 10
        opacity: detailColumn.selectionProgress
        request: ({ url: detailColumnState.showsTrackSession && areas.shownController
                         ? areas.shownController.mapPanel : "",
                    controller: areas.shownController })
    }
    // The map keeps clear of what that panel covers.
    Binding {
        when: detailContainer.mapItem !== null
        target: detailContainer.mapItem
        property: "panelAreas"
        value: areaMapPanel.item && areaMapPanel.item.coveredAreas ? areaMapPanel.item.coveredAreas : []
    }
    // The toolbar's principal item: the title of what the area shown lays over the map, at
    // the same time as its panel; null leaves the toolbar's middle empty.
    readonly property Component toolbarTitle: detailColumnState.showsTrackSession && areas.shownController
                                              && areas.shownController.toolbarTitle.toString() !== ""
                                              ? toolbarTitleComponent : null
    Component {
        id: toolbarTitleComponent
        AreaView {
            request: ({ url: areas.shownController ? areas.shownController.toolbarTitle : "",
                        controller: areas.shownController })
        }
    }
    // The shown area's commands (the window places MainToolbar over it).
    MainToolbarViewModel {
        id: mainToolbarViewModel
        objectName: "mainToolbarViewModel"
        appState: appState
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
            onGpxImportRequested: gpxImportLauncher.start()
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

            AreaView {
                id: areaScreenLoader
                objectName: "areaScreenLoader"
                anchors.fill: parent
                // The file and the controller are read from the areas in the same evaluation:
                // an own property of the frame between them would keep the last area's file
                // while the controller is already the next one's.
                request: ({ url: root.libraryAreaFillsDetailColumn ? "" : areas.shownScreen,
                            controller: areas.shownController })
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
                target: areas
                function onDetailSelectionKeyChanged() {
                    selectionChange.restart()
                }
            }

            // Whether the shown area's own screen fills the column (the file manager's
            // browser, a theme's or a vehicle's detail) in place of the map.
            readonly property bool areaTakesColumn: areas.shownController !== null
                && areas.shownController.columnScreen.toString() !== ""
                && detailColumnState.areaScreenFillsColumn

            DetailContainerView {
                id: detailContainer
                anchors.fill: parent
                visible: !detailColumn.areaTakesColumn && !root.libraryAreaFillsDetailColumn
                appState: appState
                mapViewModel: mapViewModel
                // The place search the shown area hands the map, and its bar.
                librarySearchVM: areas.shownController ? areas.shownController.mapSearch : null
                showsSearchBar: areas.shownController !== null && areas.shownController.showsMapSearchBar
                searchBarDisabled: areas.shownController !== null && areas.shownController.isMapSearchDisabled
                showsDetails: detailColumnState.detailContent === "detailContainer"
                              || detailColumnState.detailContent === "libraryDetailContainer"
                animationDuration: detailColumn.selectionAnimationDuration
                detailsContent: DetailsPane {
                    selection: detailColumnState
                    controller: areas.shownController
                    entrance: detailColumn.selectionProgress
                }
            }
            // The screen of an area that takes the whole column (the file manager's browser,
            // a theme's or a vehicle's detail, a library area's own detail).
            AreaView {
                objectName: "areaColumnScreen"
                anchors.fill: parent
                request: ({ url: detailColumn.areaTakesColumn ? areas.shownController.columnScreen
                                 : root.libraryAreaFillsDetailColumn ? areas.shownScreen : "",
                            controller: areas.shownController })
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
