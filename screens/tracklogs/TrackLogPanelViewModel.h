#pragma once

#include "model/TrackLogSession.h"
#include "screens/map/MapViewModel.h"
#include "screens/tracklogs/TrackLogProfileMode.h"
#include "screens/tracklogs/TrackLogsViewModel.h"
#include "screens/tracklogs/TrackProfilePanelModel.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace wl {

// The main window's state around the selected ride session: the scrubbing state of the
// track profile panel (slider distance, current point, profile mode) and what follows a
// change of the selection (the session's line and extreme-value markers on the map, or
// none). Everything the panel shows is computed here as text, so the panel binds only.
//
// Lives on the GUI thread; every write is synchronous. The profile mode is the user's
// choice and survives a change of session; distance and current point start afresh.
class TrackLogPanelViewModel : public TrackProfilePanelModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(wl::TrackLogsViewModel* trackLogs READ trackLogs WRITE setTrackLogs NOTIFY trackLogsChanged)
    Q_PROPERTY(wl::MapViewModel* mapViewModel READ mapViewModel WRITE setMapViewModel NOTIFY mapViewModelChanged)
    Q_PROPERTY(bool hasSession READ hasSession NOTIFY sessionChanged)

public:
    explicit TrackLogPanelViewModel(QObject* parent = nullptr);

    TrackLogsViewModel* trackLogs() const { return m_trackLogs; }
    void setTrackLogs(TrackLogsViewModel* trackLogs);
    MapViewModel* mapViewModel() const { return m_map; }
    void setMapViewModel(MapViewModel* map);

    const std::optional<TrackLogSession>& session() const { return m_session; }
    bool hasSession() const { return m_session.has_value(); }

    // The panel: the session's points and statistics; "Elevation" always, "Speed" with a top
    // speed, "Lean Angle" with a lean.
    QList<TrackLogPoint> profilePoints() const override { return m_session ? m_session->points : QList<TrackLogPoint>(); }
    std::optional<TrackLogStatistics> profileStatistics() const override
    {
        return m_session ? std::optional<TrackLogStatistics>(m_session->statistics) : std::nullopt;
    }
    double totalDistance() const override { return m_session ? m_session->totalDistance : 0; }
    double sliderDistance() const override { return m_sliderDistance; }
    std::optional<TrackLogPoint> currentPoint() const override { return m_currentPoint; }
    TrackLogProfileMode profileMode() const override { return m_profileMode; }
    void setProfileMode(TrackLogProfileMode mode) override;
    QList<TrackLogProfileMode> profileModes() const override;

    // The slider's and the chart's action: stores the distance, makes the nearest point
    // current and puts the map's position marker on it (or takes it away without a point).
    Q_INVOKABLE void scrub(double distance) override;
    // Back to the start: no current point, the slider at 0 (the session stays shown).
    void resetPosition();

signals:
    void trackLogsChanged();
    void mapViewModelChanged();

private:
    void followSelection();

    QPointer<TrackLogsViewModel> m_trackLogs;
    QPointer<MapViewModel> m_map;
    std::optional<TrackLogSession> m_session;
    double m_sliderDistance = 0;
    std::optional<TrackLogPoint> m_currentPoint;
    TrackLogProfileMode m_profileMode = TrackLogProfileMode::elevation;
};

} // namespace wl
