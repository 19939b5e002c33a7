#pragma once

#include "model/DeviceArea.h"
#include "model/TripSource.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace wl {

class AppState;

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

// The steps of a change to the source `source` (none when it was dropped) while `shownArea`
// is shown; `tripCount` is the number of trips listed from the new source.
QList<SourceChangeStep> sourceChangeSteps(
    std::optional<TripSource::Kind> source, DeviceArea shownArea, bool isSystemFolderAvailable, int tripCount);

QString stepName(SourceChangeStep step);

// The main window's reactions to changes of its source and selections. The steps on the
// window's AppState run here; every other step is asked of the window by name
// (stepRequested), so each view model's own operation does it, and a step whose view model
// the window does not have does nothing.
class MainWindowReactions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(wl::AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)
    // How many source changes have been handled so far (each raises it once, after its steps).
    Q_PROPERTY(int handledSourceChanges READ handledSourceChanges NOTIFY sourceChangeHandled)

public:
    explicit MainWindowReactions(QObject* parent = nullptr);

    AppState* appState() const { return m_appState; }
    void setAppState(AppState* state);
    int handledSourceChanges() const { return static_cast<int>(m_sourceGeneration); }

    // The source became `sourceKind` ("mtp", "volume", "directory", "singleFile"; "" for none).
    Q_INVOKABLE void handleSourceChange(const QString& sourceKind, bool isSystemFolderAvailable, int tripCount);
    // The window's selected trip changed; clearing it clears the map (a change from one trip
    // to another keeps it).
    Q_INVOKABLE void handleTripSelectionChange(bool hasTrip);
    // The same for the window's open trip (a TripDetailViewModel), and then: a trip list that
    // has not identified its navigator yet looks it up in the stored reference data, and a
    // trip of an identified navigator whose reference data was extracted gets its vehicle
    // profile discovered in the background.
    Q_INVOKABLE void handleTripSelection(QObject* openTrip);

signals:
    void appStateChanged();
    void stepRequested(const QString& step);
    void sourceChangeHandled();

private:
    QPointer<AppState> m_appState;
    // Raised by every source change, so that a deferred move to Routes of an older change
    // does not land after a newer one.
    quint64 m_sourceGeneration = 0;
};

} // namespace wl
