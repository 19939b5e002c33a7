#pragma once

#include "model/DeviceArea.h"
#include "model/LayoutMode.h"
#include "model/LibraryArea.h"
#include "model/TripSource.h"

#include <QList>
#include <QString>

#include <optional>

namespace wl {

// What the sidebar's area queries read of the loaded source. Every query is computed
// afresh from these values and stores nothing.
struct SourceAvailability {
    std::optional<TripSource::Kind> activeSource;
    bool isSystemFolderAvailable = false;
    bool isVehicleFolderAvailable = false;
    bool isExploreDatabaseAvailable = false;
};

// True when the active source is a navigator (over MTP or a mounted volume).
bool hasDeviceSource(const SourceAvailability& sources);

// The device areas the sidebar offers, in declaration order: trips alone for a folder, a
// single file or no source; for a navigator every area whose content it holds.
QList<DeviceArea> visibleDeviceAreas(const SourceAvailability& sources);

// Whether the "Device Snapshot…" command has a target: only an MTP navigator has one.
bool canTakeDeviceSnapshot(const SourceAvailability& sources);

// What the detail column and the details pane read of the window: the areas shown, the
// source, and which selections are present. Areas whose view models the window does not
// have yet simply never report a selection.
struct SelectionState {
    std::optional<LibraryArea> libraryArea;
    DeviceArea area = DeviceArea::trips;
    bool hasActiveSource = false;

    bool hasSelectedRoute = false;
    bool hasSelectedTrip = false;
    bool hasSelectedWaypoint = false;
    bool hasSelectedPOIWaypoint = false;
    bool hasSelectedExploreItem = false;
    bool hasSelectedThemeFile = false;
    bool hasSelectedVehicleFile = false;
    bool hasSelectedTrackSession = false;
    // The selected Explore item is a track with profile data.
    bool hasSelectedExploreTrackProfile = false;
    bool fileManagerHasPreview = false;
    bool fileManagerHasSelectedPreviewItem = false;

    bool libraryGPXHasPreview = false;
    bool libraryGPXHasSelectedPreviewItem = false;
    bool libraryPOIHasSelectedWaypoint = false;
    // The open package's waypoint list is shown, nothing of it is edited and the map's place
    // search holds a query: the places found are offered as new waypoints.
    bool canCommitLibraryPOIEdit = false;
};

// Whether the area shown has something to show beside the map. The file manager without a
// preview counts as having one (its browser takes the column); the library GPX files area
// without a preview has none.
bool currentSelection(const SelectionState& state);

// Three columns (sidebar, content, detail) for a library area other than symbols, or for a
// loaded source outside the file manager's browser; else sidebar and detail only.
bool usesThreeColumns(const SelectionState& state);

// What fills the detail column, by the first rule that applies.
enum class DetailColumnContent {
    libraryAreaDetail, // a library area without a selection: its own detail
    libraryDetailContainer, // a library area with a selection: details pane and map
    map, // no source: the map alone, nothing over it
    fileManager, // the file manager's browser fills the column
    themeDetail, // the device theme detail or its placeholder
    vehicleDetail, // the device vehicle detail or its placeholder
    mapWithPanels, // the map with the panels of the area laid over it
    detailContainer, // the details pane of the selection beside the map
};
DetailColumnContent detailColumnContent(const SelectionState& state);
// Whether that content is the shown area's own column screen (its browser or detail) in
// place of the map.
bool areaScreenFills(DetailColumnContent content);
// The content's name as QML and the tests read it ("map", "detailContainer", ...).
QString detailColumnContentName(DetailColumnContent content);

// Which overlay the details pane of a device area shows. A selection that belongs to an
// area other than the one shown is skipped.
enum class DetailsPaneRow {
    route,
    trip,
    waypoint,
    poiWaypoint,
    exploreItem,
    previewItem,
    // The places the map's search found, while a library POI package's list is searched.
    poiSearchResults,
    placeholder,
};
DetailsPaneRow detailsPaneRow(const SelectionState& state);

// Whether the selected ride shows its profile panel over the map: a track-log session (with
// its title in the window's toolbar) only in the Track Logs area, an Explore track with
// profile data only in the Explore area, each of a loaded source; a selection still held by
// its model stays hidden in every other area.
bool showsTrackSession(const SelectionState& state);

// The one line of an empty details pane.
QString detailsPlaceholderText(DeviceArea area);

// The trips area's split ratio for a trip details pane that wants `preferredHeight` points
// in a container `containerHeight` high: only in the stacked layout, only for a container
// with a height, the details taking at most half of it. None where nothing changes.
std::optional<double> tripDetailsSplitRatio(LayoutMode tripsLayout, double containerHeight, double preferredHeight);

} // namespace wl
