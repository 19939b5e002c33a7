#pragma once

#include "app/AppState.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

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
};

// The steps that choosing `entered` runs, in order, when `previous` was the stored device
// area and `library` the library area shown.
QList<AreaStep> areaSelectionSteps(DeviceArea previous, std::optional<LibraryArea> library, DeviceArea entered);

// The steps that choosing the library area `entered` runs while `current` is shown; the
// library area itself is stored between the leaving steps and the clearing steps.
QList<AreaStep> librarySelectionLeavingSteps(std::optional<LibraryArea> current, LibraryArea entered);
QList<AreaStep> librarySelectionClearingSteps();

// The step's name as QML sees it ("clearSelectedTrip").
QString areaStepName(AreaStep step);

// Switches the main window's areas. The view models register the handler of each step
// they own; every other step is asked of the window by name (stepRequested), where the
// QML-owned view models do their part; a step nobody takes runs nothing.
//
// A choice in the sidebar stores the area and the change of the stored area asks for the
// switch once more. That second request would start the file manager's connection or the
// Explore load a second time while the first may still run, so a request for the area
// whose switch is already under way is dropped: every choice runs its steps exactly once.
class AreaSwitcher : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(wl::AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)

public:
    explicit AreaSwitcher(QObject* parent = nullptr);

    AppState* appState() const { return m_appState; }
    void setAppState(AppState* state);

    void setStepHandler(AreaStep step, std::function<void()> handler);

    void handleAreaSelection(DeviceArea area);
    void selectLibraryArea(LibraryArea area);

    // QML: the areas as raw texts; an unknown text changes nothing.
    Q_INVOKABLE void selectArea(const QString& area);
    Q_INVOKABLE void selectLibrary(const QString& area);

signals:
    void appStateChanged();
    void stepRequested(const QString& step);

private:
    void onStoredAreaChanged();
    void run(const QList<AreaStep>& steps);

    QPointer<AppState> m_appState;
    QHash<int, std::function<void()>> m_handlers;
    std::optional<DeviceArea> m_switching;
};

} // namespace wl
