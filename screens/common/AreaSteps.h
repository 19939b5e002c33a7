#pragma once

#include <functional>

namespace wl {

// One reset or start that switching areas performs on the window's view models.
enum class AreaStep {
    clearLibraryGPXPreview, // library GPX files: clear the preview, then the map's overlays
    clearLibraryPOIContent, // library POI: clear the loaded content and its map annotations
    clearLibraryThemeSelection, // library themes: selected item, then loaded document
    clearLibraryVehicleSelection,
    closeFileManager, // close the file manager's preview and start its disconnection
    clearRouteSelection,
    clearSelectedTrip,
    clearSelectedWaypoint,
    clearPOIList, // selection, listed files and error of the device POI list
    clearSelectedTheme, // selected theme file, then the loaded theme document
    clearSelectedVehicle,
    resetVehicleDetail,
    deactivateExplore,
    resetTrackLogs,
    resetTrackLogPosition, // current point none, slider distance 0
    clearMap,
    clearMapUnlessTripSelected,
    showWaypointsOnMap, // all waypoints, then focus the selected one
    activateExplore, // overlays back with the camera fitted, or start the load
    connectFileManager, // with the last scanned device, or find the device
    showDevicePOIsOnMap, // the device POI list's waypoints back on the map
    showLibraryPOIsOnMap, // the library POI area's loaded waypoints (or none) in place of others
};

// One thing the window does when its source changes, in the order they run.
enum class SourceChangeStep {
    clearSelectedTrip,
    clearSelectedWaypoint,
    clearRouteSelection,
    resetTrackLogs,
    clearPOIList, // selection, listed files and error
    resetFileManager, // only while the file manager is shown: disconnect and clear it
    selectTrips, // the stored area becomes trips, whatever it was
    clearMap,
    updateGPXProviders, // a provider of the new source for the waypoints and the routes, or none
    configurePOIList,
    clearThemes, // selected theme file, loaded document, then the list's source
    clearVehicles, // selected vehicle file, vehicle detail, then the list's source
    deactivateExplore,
    selectSingleTrip, // a single trip file holding one trip: that trip is selected
    selectRoutesLater, // a navigator without its system folder: Routes, once this change is done
};

// Where an area takes on its part of the window's area switches and source changes. A
// step can have several handlers (the routes and the waypoints both take a new source's
// provider); they run in the order they were added.
class AreaStepRegistry {
public:
    virtual ~AreaStepRegistry() = default;
    virtual void addStepHandler(AreaStep step, std::function<void()> handler) = 0;
    virtual void addSourceChangeHandler(SourceChangeStep step, std::function<void()> handler) = 0;
};

} // namespace wl
