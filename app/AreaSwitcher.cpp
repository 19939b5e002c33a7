/*
 * Works out which clean-up and set-up steps a change of area needs, and runs the handlers
 * registered for them. The free functions only build ordered step lists from enum values;
 * AreaSwitcher holds the handlers and stores the new area in AppState between the steps. A sidebar
 * choice enters through selectArea or selectLibrary, passes the leave guard and reaches
 * handleAreaSelection or selectLibraryArea. A device area stored by other code arrives through
 * onStoredAreaChanged, which skips the guard. List order is run order, so moving a step changes
 * behaviour.
 */
#include "app/AreaSwitcher.h"

namespace wl {

// A library leaving step, if there is one, must come first in the list, because
// handleAreaSelection looks for it only there. For example, going from trips to routes with no
// library area gives clearSelectedTrip, clearSelectedWaypoint, clearPOIList, clearSelectedTheme,
// clearSelectedVehicle, deactivateExplore, resetTrackLogs and clearMap.
QList<AreaStep> areaSelectionSteps(DeviceArea previous, std::optional<LibraryArea> library, DeviceArea entered)
{
    QList<AreaStep> steps;
    if (library) {
        switch (*library) {
        case LibraryArea::gpxFiles:
            steps << AreaStep::clearLibraryGPXPreview;
            break;
        case LibraryArea::poi:
            steps << AreaStep::clearLibraryPOIContent;
            break;
        case LibraryArea::themes:
            steps << AreaStep::clearLibraryThemeSelection;
            break;
        case LibraryArea::vehicles:
            steps << AreaStep::clearLibraryVehicleSelection;
            break;
        case LibraryArea::symbols:
            break;
        }
    }
    // Choosing a library area leaves the stored device area alone, so the file manager is closed
    // here, when another device area is chosen, even if a library area was visited in between.
    if (previous == DeviceArea::fileManager && entered != DeviceArea::fileManager)
        steps << AreaStep::closeFileManager;

    // Every area clears the selections of the others; the one entered keeps its own, or
    // is reset in its own way.
    if (entered != DeviceArea::routes)
        steps << AreaStep::clearRouteSelection;
    if (entered != DeviceArea::trips)
        steps << AreaStep::clearSelectedTrip;
    if (entered != DeviceArea::waypoints)
        steps << AreaStep::clearSelectedWaypoint;
    if (entered != DeviceArea::poi)
        steps << AreaStep::clearPOIList;
    // Unlike the other selections, the theme is cleared even when its own area is entered.
    steps << AreaStep::clearSelectedTheme;
    steps << (entered == DeviceArea::vehicles ? AreaStep::resetVehicleDetail : AreaStep::clearSelectedVehicle);
    if (entered != DeviceArea::explore)
        steps << AreaStep::deactivateExplore;
    steps << (entered == DeviceArea::trackLogs ? AreaStep::resetTrackLogPosition : AreaStep::resetTrackLogs);

    // The map steps come last, after the old selections are gone. Explore and the file manager
    // have the map cleared before their own start step runs.
    switch (entered) {
    case DeviceArea::waypoints:
        steps << AreaStep::showWaypointsOnMap;
        break;
    case DeviceArea::trips:
        steps << AreaStep::clearMapUnlessTripSelected;
        break;
    case DeviceArea::explore:
        steps << AreaStep::clearMap << AreaStep::activateExplore;
        break;
    case DeviceArea::fileManager:
        steps << AreaStep::clearMap << AreaStep::connectFileManager;
        break;
    case DeviceArea::routes:
    case DeviceArea::poi:
    case DeviceArea::themes:
    case DeviceArea::vehicles:
    case DeviceArea::trackLogs:
        steps << AreaStep::clearMap;
        break;
    }
    return steps;
}

// Gives at most one step. Choosing the library area already shown gives none, so its preview or
// selection survives.
QList<AreaStep> librarySelectionLeavingSteps(std::optional<LibraryArea> current, LibraryArea entered)
{
    if (!current || *current == entered)
        return {};
    switch (*current) {
    case LibraryArea::gpxFiles:
        return { AreaStep::clearLibraryGPXPreview };
    case LibraryArea::poi:
        return { AreaStep::clearLibraryPOIContent };
    case LibraryArea::themes:
        return { AreaStep::clearLibraryThemeSelection };
    case LibraryArea::vehicles:
        return { AreaStep::clearLibraryVehicleSelection };
    case LibraryArea::symbols:
        break;
    }
    return {};
}

// These steps run on every library choice, even a repeated one. The POI area's extra step must
// stay behind showDevicePOIsOnMap, since both decide which POIs the map shows.
QList<AreaStep> librarySelectionClearingSteps(LibraryArea entered)
{
    QList<AreaStep> steps { AreaStep::clearSelectedTrip, AreaStep::clearSelectedWaypoint, AreaStep::clearSelectedTheme,
        AreaStep::clearSelectedVehicle, AreaStep::showDevicePOIsOnMap, AreaStep::clearRouteSelection };
    // The library's POI area shares the map's POI markers with the navigator's: it shows its
    // own, or none, never those of the navigator's file.
    if (entered == LibraryArea::poi)
        steps << AreaStep::showLibraryPOIsOnMap;
    return steps;
}

QString areaStepName(AreaStep step)
{
    switch (step) {
    case AreaStep::clearLibraryGPXPreview:
        return QStringLiteral("clearLibraryGPXPreview");
    case AreaStep::clearLibraryPOIContent:
        return QStringLiteral("clearLibraryPOIContent");
    case AreaStep::clearLibraryThemeSelection:
        return QStringLiteral("clearLibraryThemeSelection");
    case AreaStep::clearLibraryVehicleSelection:
        return QStringLiteral("clearLibraryVehicleSelection");
    case AreaStep::closeFileManager:
        return QStringLiteral("closeFileManager");
    case AreaStep::clearRouteSelection:
        return QStringLiteral("clearRouteSelection");
    case AreaStep::clearSelectedTrip:
        return QStringLiteral("clearSelectedTrip");
    case AreaStep::clearSelectedWaypoint:
        return QStringLiteral("clearSelectedWaypoint");
    case AreaStep::clearPOIList:
        return QStringLiteral("clearPOIList");
    case AreaStep::clearSelectedTheme:
        return QStringLiteral("clearSelectedTheme");
    case AreaStep::clearSelectedVehicle:
        return QStringLiteral("clearSelectedVehicle");
    case AreaStep::resetVehicleDetail:
        return QStringLiteral("resetVehicleDetail");
    case AreaStep::deactivateExplore:
        return QStringLiteral("deactivateExplore");
    case AreaStep::resetTrackLogs:
        return QStringLiteral("resetTrackLogs");
    case AreaStep::resetTrackLogPosition:
        return QStringLiteral("resetTrackLogPosition");
    case AreaStep::clearMap:
        return QStringLiteral("clearMap");
    case AreaStep::clearMapUnlessTripSelected:
        return QStringLiteral("clearMapUnlessTripSelected");
    case AreaStep::showWaypointsOnMap:
        return QStringLiteral("showWaypointsOnMap");
    case AreaStep::activateExplore:
        return QStringLiteral("activateExplore");
    case AreaStep::connectFileManager:
        return QStringLiteral("connectFileManager");
    case AreaStep::showDevicePOIsOnMap:
        return QStringLiteral("showDevicePOIsOnMap");
    case AreaStep::showLibraryPOIsOnMap:
        return QStringLiteral("showLibraryPOIsOnMap");
    }
    return {};
}

namespace {

// Must name the same steps that areaSelectionSteps puts first for a library area. A leaving step
// left out here would run only after the library area had been cleared from the state.
bool isLibraryLeavingStep(AreaStep step)
{
    return step == AreaStep::clearLibraryGPXPreview || step == AreaStep::clearLibraryPOIContent
        || step == AreaStep::clearLibraryThemeSelection || step == AreaStep::clearLibraryVehicleSelection;
}

} // namespace

AreaSwitcher::AreaSwitcher(QObject* parent)
    : QObject(parent)
{
}

// Setting a state runs no steps for the area it already holds; only later changes do. The old
// state is disconnected first, so its changes no longer start a switch here.
void AreaSwitcher::setAppState(AppState* state)
{
    if (m_appState == state)
        return;
    if (m_appState)
        disconnect(m_appState, nullptr, this, nullptr);
    m_appState = state;
    if (m_appState)
        connect(m_appState, &AppState::selectedAreaChanged, this, &AreaSwitcher::onStoredAreaChanged);
    emit appStateChanged();
}

// An empty handler just removes those registered, because addStepHandler ignores it.
void AreaSwitcher::setStepHandler(AreaStep step, std::function<void()> handler)
{
    m_handlers.remove(int(step));
    addStepHandler(step, std::move(handler));
}

void AreaSwitcher::addStepHandler(AreaStep step, std::function<void()> handler)
{
    if (handler)
        m_handlers[int(step)].append(std::move(handler));
}

void AreaSwitcher::run(const QList<AreaStep>& steps)
{
    for (const AreaStep step : steps) {
        // A copy: a handler may add handlers while it runs.
        const QList<std::function<void()>> handlers = m_handlers.value(int(step));
        for (const std::function<void()>& handler : handlers)
            handler();
    }
}

// Does not compare the area with the stored one, so choosing the same area again runs its steps
// again. The previous area must be read before the new one is stored, or the file manager would
// never be seen as left.
void AreaSwitcher::handleAreaSelection(DeviceArea area)
{
    if (!m_appState)
        return;
    const DeviceArea previous = m_appState->selectedArea();
    // A handler may start another switch while this one runs. Keeping the outer value lets the
    // guard cover the rest of the outer switch once the inner one returns.
    const std::optional<DeviceArea> outer = m_switching;
    m_switching = area;
    // Storing the area notifies synchronously; the guard drops that nested request.
    m_appState->setSelectedArea(area);
    const QList<AreaStep> steps = areaSelectionSteps(previous, m_appState->selectedLibraryArea(), area);
    // The library area is left by its own step first, then none is shown, then the rest.
    qsizetype first = 0;
    // The leaving step runs while the state still names the library area; the remaining steps
    // already see none.
    if (!steps.isEmpty() && isLibraryLeavingStep(steps.constFirst())) {
        run({ steps.constFirst() });
        first = 1;
    }
    // The pointer is checked again because the step just run may have destroyed the state.
    if (m_appState)
        m_appState->setSelectedLibraryArea(std::nullopt);
    run(steps.mid(first));
    m_switching = outer;
}

void AreaSwitcher::onStoredAreaChanged()
{
    if (!m_appState)
        return;
    const DeviceArea stored = m_appState->selectedArea();
    // With no switch under way the optional is empty and equals no area, so only the echo of
    // handleAreaSelection's own store is dropped.
    if (m_switching == stored)
        return;
    // The window stores another device area on its own (a new or dropped source, a database
    // gone) while the rider looks at the library, which needs no navigator: the library area
    // stays, and the device area's steps run when the rider goes back to it.
    if (m_appState->selectedLibraryArea())
        return;
    handleAreaSelection(stored);
}

// From GPX files to POI, this runs clearLibraryGPXPreview, stores POI, then runs the clearing
// steps, ending with showLibraryPOIsOnMap. The stored device area does not change.
void AreaSwitcher::selectLibraryArea(LibraryArea area)
{
    if (!m_appState)
        return;
    run(librarySelectionLeavingSteps(m_appState->selectedLibraryArea(), area));
    m_appState->setSelectedLibraryArea(area);
    run(librarySelectionClearingSteps(area));
}

// Without a guard this returns false and the caller switches at once. When the guard returns true,
// the caller must not switch, as `proceed` does it later.
bool AreaSwitcher::isLeavingHeld(std::function<void()> proceed)
{
    return m_leaveGuard && m_leaveGuard(std::move(proceed));
}

void AreaSwitcher::selectArea(const QString& area)
{
    const std::optional<DeviceArea> parsed = fromRawValue<DeviceArea>(area);
    if (!parsed || !m_appState)
        return;
    // A shown library area counts as left even when the chosen device area is the stored one: with
    // trips stored and the library's POI area shown, choosing trips asks the guard.
    const bool leaves = m_appState->selectedLibraryArea() || m_appState->selectedArea() != *parsed;
    // The guard may keep the callback longer than this object lives, so the callback holds a
    // QPointer and does nothing once the switcher is gone. It calls handleAreaSelection directly,
    // so the guard is not asked twice.
    QPointer<AreaSwitcher> self(this);
    if (leaves && isLeavingHeld([self, entered = *parsed] {
            if (self)
                self->handleAreaSelection(entered);
        }))
        return;
    handleAreaSelection(*parsed);
}

void AreaSwitcher::selectLibrary(const QString& area)
{
    const std::optional<LibraryArea> parsed = fromRawValue<LibraryArea>(area);
    if (!parsed || !m_appState)
        return;
    // An empty optional differs from every area, so entering the library from a device area also
    // asks the guard.
    const bool leaves = m_appState->selectedLibraryArea() != parsed;
    QPointer<AreaSwitcher> self(this);
    if (leaves && isLeavingHeld([self, entered = *parsed] {
            if (self)
                self->selectLibraryArea(entered);
        }))
        return;
    selectLibraryArea(*parsed);
}

} // namespace wl
