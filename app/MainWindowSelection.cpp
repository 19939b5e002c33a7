/*
 * Decides what the sidebar offers and what the window's columns show, as functions of plain value
 * structs that keep no state between calls. An active library area is tested first and overrides
 * the device area, then the lack of a source, then the device area itself. The answer of
 * currentSelection() feeds detailColumnContent(), while detailsPaneRow() repeats the selection
 * tests to pick one overlay, so a change to the selection rules of an area usually touches both.
 * The split ratio at the end is the one numeric result, and it refuses input that could not give a
 * usable ratio.
 */
#include "app/MainWindowSelection.h"

#include "app/AppState.h"

#include <algorithm>
#include <cmath>

namespace wl {

bool hasDeviceSource(const SourceAvailability& sources)
{
    // An empty optional equals no kind, so having no source gives false without a test of its own.
    return sources.activeSource == TripSource::Kind::mtp || sources.activeSource == TripSource::Kind::volume;
}

QList<DeviceArea> visibleDeviceAreas(const SourceAvailability& sources)
{
    // Trips is offered here whatever the folder flags say; they count for navigators alone.
    if (!hasDeviceSource(sources))
        return { DeviceArea::trips };
    QList<DeviceArea> result;
    for (const DeviceArea area : allCases<DeviceArea>()) {
        // Inside this switch, continue skips the area and goes on with the loop, while break falls
        // through to the append. An MTP navigator with a system folder but neither vehicle folder
        // nor Explore database gets seven of the nine areas.
        switch (area) {
        case DeviceArea::trips:
            if (!sources.isSystemFolderAvailable)
                continue;
            break;
        case DeviceArea::explore:
            if (!sources.isExploreDatabaseAvailable)
                continue;
            break;
        case DeviceArea::vehicles:
            if (!sources.isVehicleFolderAvailable)
                continue;
            break;
        case DeviceArea::fileManager:
            if (sources.activeSource != TripSource::Kind::mtp)
                continue;
            break;
        case DeviceArea::routes:
        case DeviceArea::waypoints:
        case DeviceArea::poi:
        case DeviceArea::themes:
        case DeviceArea::trackLogs:
            break;
        }
        result.append(area);
    }
    return result;
}

bool canTakeDeviceSnapshot(const SourceAvailability& sources)
{
    return sources.activeSource == TripSource::Kind::mtp;
}

bool currentSelection(const SelectionState& state)
{
    // The device flags may still be set while a library area is open; returning from this block
    // keeps them out of the answer.
    if (state.libraryArea) {
        switch (*state.libraryArea) {
        case LibraryArea::gpxFiles:
            return state.libraryGPXHasPreview && state.libraryGPXHasSelectedPreviewItem;
        case LibraryArea::poi:
            // Search results count as a selection even with no waypoint chosen, which opens the
            // pane that lists them.
            return state.libraryPOIHasSelectedWaypoint || state.canCommitLibraryPOIEdit;
        case LibraryArea::themes:
        case LibraryArea::vehicles:
        case LibraryArea::symbols:
            return false;
        }
        return false;
    }
    switch (state.area) {
    case DeviceArea::routes:
        return state.hasSelectedRoute;
    case DeviceArea::waypoints:
        return state.hasSelectedWaypoint;
    case DeviceArea::trips:
        return state.hasSelectedTrip;
    case DeviceArea::explore:
        return state.hasSelectedExploreItem;
    case DeviceArea::poi:
        return state.hasSelectedPOIWaypoint;
    case DeviceArea::themes:
        return state.hasSelectedThemeFile;
    case DeviceArea::vehicles:
        return state.hasSelectedVehicleFile;
    case DeviceArea::trackLogs:
        // A selected session is deliberately not reported, so the column stays on mapWithPanels;
        // showsTrackSession() answers for the session instead.
        return false;
    case DeviceArea::fileManager:
        // Without a preview this is true, so a caller must test for the file manager's browser
        // before it reads true as a chosen item.
        return !state.fileManagerHasPreview || state.fileManagerHasSelectedPreviewItem;
    }
    return false;
}

bool usesThreeColumns(const SelectionState& state)
{
    if (state.libraryArea)
        return *state.libraryArea != LibraryArea::symbols;
    if (!state.hasActiveSource)
        return false;
    // The browser takes over the content and detail columns together; once a preview exists, the
    // file manager uses three columns like the other areas.
    return !(state.area == DeviceArea::fileManager && !state.fileManagerHasPreview);
}

DetailColumnContent detailColumnContent(const SelectionState& state)
{
    const bool selection = currentSelection(state);
    if (state.libraryArea)
        return selection ? DetailColumnContent::libraryDetailContainer : DetailColumnContent::libraryAreaDetail;
    if (!state.hasActiveSource)
        return DetailColumnContent::map;
    // Has to come before the last line: currentSelection() is true for a file manager without a
    // preview, which would otherwise end up as detailContainer.
    if (state.area == DeviceArea::fileManager && !state.fileManagerHasPreview)
        return DetailColumnContent::fileManager;
    // Themes and vehicles return the same content with or without a selected file, so these two
    // tests also precede the use of the selection.
    if (state.area == DeviceArea::themes)
        return DetailColumnContent::themeDetail;
    if (state.area == DeviceArea::vehicles)
        return DetailColumnContent::vehicleDetail;
    return selection ? DetailColumnContent::detailContainer : DetailColumnContent::mapWithPanels;
}

DetailsPaneRow detailsPaneRow(const SelectionState& state)
{
    // The rows in the order they are tried; the first whose selection is present and whose
    // area is the one shown wins. A library area hides every device area's selection.
    if (state.libraryArea) {
        if (*state.libraryArea == LibraryArea::gpxFiles && state.libraryGPXHasPreview
            && state.libraryGPXHasSelectedPreviewItem)
            return DetailsPaneRow::previewItem;
        // Tried before the search results, so a chosen waypoint wins when both conditions hold.
        if (*state.libraryArea == LibraryArea::poi && state.libraryPOIHasSelectedWaypoint)
            return DetailsPaneRow::poiWaypoint;
        if (*state.libraryArea == LibraryArea::poi && state.canCommitLibraryPOIEdit)
            return DetailsPaneRow::poiSearchResults;
        return DetailsPaneRow::placeholder;
    }
    // Each row from here on demands a different area, so at most one can match. Themes, vehicles
    // and track logs have no row and get the placeholder.
    if (state.hasSelectedRoute && state.area == DeviceArea::routes)
        return DetailsPaneRow::route;
    if (state.hasSelectedTrip && state.area == DeviceArea::trips)
        return DetailsPaneRow::trip;
    if (state.hasSelectedWaypoint && state.area == DeviceArea::waypoints)
        return DetailsPaneRow::waypoint;
    if (state.hasSelectedPOIWaypoint && state.area == DeviceArea::poi)
        return DetailsPaneRow::poiWaypoint;
    if (state.hasSelectedExploreItem && state.area == DeviceArea::explore)
        return DetailsPaneRow::exploreItem;
    if (state.fileManagerHasSelectedPreviewItem && state.area == DeviceArea::fileManager)
        return DetailsPaneRow::previewItem;
    return DetailsPaneRow::placeholder;
}

bool showsTrackSession(const SelectionState& state)
{
    if (state.libraryArea || !state.hasActiveSource)
        return false;
    // The area is part of both conditions because a selection can outlive a switch to another
    // area.
    return (state.hasSelectedTrackSession && state.area == DeviceArea::trackLogs)
        || (state.hasSelectedExploreItem && state.hasSelectedExploreTrackProfile && state.area == DeviceArea::explore);
}

QString detailsPlaceholderText(DeviceArea area)
{
    return area == DeviceArea::poi ? QStringLiteral("Select a POI") : QStringLiteral("Select an item");
}

std::optional<double> tripDetailsSplitRatio(LayoutMode tripsLayout, double containerHeight, double preferredHeight)
{
    if (tripsLayout != LayoutMode::stacked)
        return std::nullopt;
    // A height that is not a number would store a ratio that is not one either.
    if (!(containerHeight > 0) || !std::isfinite(containerHeight) || !std::isfinite(preferredHeight))
        return std::nullopt;
    // The details' share of the height, between 0 and 0.5. In a container 800 high, a wish for 200
    // gives 0.25 and a ratio of 0.75; a wish for 600 is cut to 400, giving 0.5 for both. A
    // negative wish counts as 0. The limits of AppState are applied last and may still move the
    // result.
    const double share = std::min(std::max(preferredHeight, 0.0), 0.5 * containerHeight) / containerHeight;
    return std::clamp(1 - share, AppState::minimumSplitRatio, AppState::maximumSplitRatio);
}

bool areaScreenFills(DetailColumnContent content)
{
    switch (content) {
    case DetailColumnContent::fileManager:
    case DetailColumnContent::themeDetail:
    case DetailColumnContent::vehicleDetail:
    case DetailColumnContent::libraryAreaDetail:
        return true;
    case DetailColumnContent::libraryDetailContainer:
    case DetailColumnContent::map:
    case DetailColumnContent::mapWithPanels:
    case DetailColumnContent::detailContainer:
        return false;
    }
    return false;
}

QString detailColumnContentName(DetailColumnContent content)
{
    switch (content) {
    case DetailColumnContent::libraryAreaDetail:
        return QStringLiteral("libraryAreaDetail");
    case DetailColumnContent::libraryDetailContainer:
        return QStringLiteral("libraryDetailContainer");
    case DetailColumnContent::map:
        return QStringLiteral("map");
    case DetailColumnContent::fileManager:
        return QStringLiteral("fileManager");
    case DetailColumnContent::themeDetail:
        return QStringLiteral("themeDetail");
    case DetailColumnContent::vehicleDetail:
        return QStringLiteral("vehicleDetail");
    case DetailColumnContent::mapWithPanels:
        return QStringLiteral("mapWithPanels");
    case DetailColumnContent::detailContainer:
        return QStringLiteral("detailContainer");
    }
    // A value outside the enum reads as the plain map, so QML gets a name it knows.
    return QStringLiteral("map");
}

} // namespace wl
