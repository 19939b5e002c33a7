/*
 * Ties the Track Logs view models to the main window: it creates them, links the panel to the
 * session list, names the QML files to show and registers the reset steps. The trip list and the
 * map come later through setters, so a trip list may still be absent when the area is shown.
 */
#include "screens/tracklogs/TrackLogsAreaController.h"

#include "screens/map/MapViewModel.h"
#include "screens/tracklogs/TrackLogPanelViewModel.h"
#include "screens/tracklogs/TrackLogsViewModel.h"
#include "screens/trips/TripListViewModel.h"

namespace wl {

TrackLogsAreaController::TrackLogsAreaController(QObject* parent)
    : AreaController(parent)
    , m_trackLogs(new TrackLogsViewModel(this))
    , m_panel(new TrackLogPanelViewModel(this))
{
    m_trackLogs->setObjectName(QStringLiteral("trackLogsViewModel"));
    m_panel->setObjectName(QStringLiteral("trackLogPanelViewModel"));
    m_panel->setTrackLogs(m_trackLogs);
    // The selected session is the area's selection. The view model stores it before it signals, so
    // selectionKey already gives the new id to a listener.
    connect(m_trackLogs, &TrackLogsViewModel::selectedSessionChanged, this, &AreaController::selectionChanged);
}

void TrackLogsAreaController::setMapViewModel(MapViewModel* map)
{
    m_panel->setMapViewModel(map);
}

QUrl TrackLogsAreaController::screen() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/TrackLogs/TrackLogsArea.qml"));
}

QUrl TrackLogsAreaController::mapPanel() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/TrackLogs/TrackLogMapPanel.qml"));
}

QUrl TrackLogsAreaController::toolbarTitle() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/TrackLogs/TrackLogToolbarTitle.qml"));
}

QString TrackLogsAreaController::selectionKey() const
{
    // Empty while no session is selected.
    return m_trackLogs->selectedSessionId();
}

void TrackLogsAreaController::registerSteps(AreaStepRegistry& registry)
{
    // The handlers capture this, so the registry must not run them after the controller is gone.
    registry.addStepHandler(AreaStep::resetTrackLogs, [this] { m_trackLogs->reset(); });
    registry.addStepHandler(AreaStep::resetTrackLogPosition, [this] { m_panel->resetPosition(); });
    // A change of source also retires a load still running for the old one, through the same
    // reset.
    registry.addSourceChangeHandler(SourceChangeStep::resetTrackLogs, [this] { m_trackLogs->reset(); });
}

void TrackLogsAreaController::shownChanged()
{
    // Each time the list is shown, it loads the sessions of the active source.
    if (isShown() && m_tripList)
        m_trackLogs->loadActiveSource(m_tripList);
}

} // namespace wl
