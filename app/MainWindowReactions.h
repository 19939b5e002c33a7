#pragma once

#include "model/DeviceArea.h"
#include "model/TripSource.h"
#include "screens/common/AreaSteps.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace wl {

class AppState;

// The steps of a change to the source `source` (none when it was dropped) while `shownArea`
// is shown; `tripCount` is the number of trips listed from the new source.
QList<SourceChangeStep> sourceChangeSteps(
    std::optional<TripSource::Kind> source, DeviceArea shownArea, bool isSystemFolderAvailable, int tripCount);

QString stepName(SourceChangeStep step);

// The main window's reactions to changes of its source and selections. The steps on the
// window's AppState run here; every other step runs the handlers that the areas (and the
// window, for its map) added, in the order they were added; a step of an area the window
// does not offer yet runs nothing.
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

    void addStepHandler(SourceChangeStep step, std::function<void()> handler);

    // The source became `sourceKind` ("mtp", "volume", "directory", "singleFile"; "" for none).
    Q_INVOKABLE void handleSourceChange(const QString& sourceKind, bool isSystemFolderAvailable, int tripCount);
    // The window's selected trip changed; clearing it clears the map (the clearMap step's
    // handlers; a change from one trip to another keeps the map).
    Q_INVOKABLE void handleTripSelectionChange(bool hasTrip);
    // The same for the window's open trip (a TripDetailViewModel), and then: a trip list that
    // has not identified its navigator yet looks it up in the stored reference data, and a
    // trip of an identified navigator whose reference data was extracted gets its vehicle
    // profile discovered in the background.
    Q_INVOKABLE void handleTripSelection(QObject* openTrip);
    // The navigator's Explore database became available or went. Shown while it goes, the
    // Explore area leaves its row in the sidebar behind: the window moves to Trips, or to
    // Routes when the navigator shows no system folder (and so no Trips row).
    void handleExploreDatabaseChange(bool isAvailable, bool isSystemFolderAvailable);

signals:
    void appStateChanged();
    void sourceChangeHandled();

private:
    void run(SourceChangeStep step);

    QPointer<AppState> m_appState;
    QHash<int, QList<std::function<void()>>> m_handlers;
    // Raised by every source change, so that a deferred move to Routes of an older change
    // does not land after a newer one.
    quint64 m_sourceGeneration = 0;
};

} // namespace wl
