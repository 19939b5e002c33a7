#pragma once

#include "model/TrackLogSession.h"
#include "screens/map/MapViewModel.h"
#include "screens/tracklogs/TrackLogProfileMode.h"
#include "screens/tracklogs/TrackLogsViewModel.h"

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
class TrackLogPanelViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(wl::TrackLogsViewModel* trackLogs READ trackLogs WRITE setTrackLogs NOTIFY trackLogsChanged)
    Q_PROPERTY(wl::MapViewModel* mapViewModel READ mapViewModel WRITE setMapViewModel NOTIFY mapViewModelChanged)
    Q_PROPERTY(bool hasSession READ hasSession NOTIFY sessionChanged)
    Q_PROPERTY(QVariant points READ pointsValue NOTIFY sessionChanged)
    Q_PROPERTY(double totalDistance READ totalDistance NOTIFY sessionChanged)
    Q_PROPERTY(double sliderMaximum READ sliderMaximum NOTIFY sessionChanged)
    Q_PROPERTY(QString totalDistanceText READ totalDistanceText NOTIFY sessionChanged)
    Q_PROPERTY(QVariantList statisticCards READ statisticCards NOTIFY sessionChanged)
    Q_PROPERTY(QVariantList modeOptions READ modeOptions NOTIFY sessionChanged)
    Q_PROPERTY(double sliderDistance READ sliderDistance NOTIFY sliderDistanceChanged)
    Q_PROPERTY(QString profileMode READ profileModeText WRITE setProfileModeText NOTIFY profileModeChanged)
    Q_PROPERTY(bool hasCurrentPoint READ hasCurrentPoint NOTIFY currentPointChanged)
    Q_PROPERTY(QString speedText READ speedText NOTIFY currentPointChanged)
    Q_PROPERTY(QString leanText READ leanText NOTIFY currentPointChanged)
    Q_PROPERTY(QString leanIcon READ leanIcon NOTIFY currentPointChanged)
    Q_PROPERTY(QString elevationText READ elevationText NOTIFY currentPointChanged)

public:
    explicit TrackLogPanelViewModel(QObject* parent = nullptr);

    TrackLogsViewModel* trackLogs() const { return m_trackLogs; }
    void setTrackLogs(TrackLogsViewModel* trackLogs);
    MapViewModel* mapViewModel() const { return m_map; }
    void setMapViewModel(MapViewModel* map);

    const std::optional<TrackLogSession>& session() const { return m_session; }
    bool hasSession() const { return m_session.has_value(); }
    QVariant pointsValue() const;
    double totalDistance() const { return m_session ? m_session->totalDistance : 0; }
    double sliderMaximum() const { return std::max(totalDistance(), 1.0); }
    QString totalDistanceText() const;
    // {title, icon, value} per statistic the session holds, in the panel's order.
    QVariantList statisticCards() const;
    // {label, mode}: "Elevation" always, "Speed" with a top speed, "Lean Angle" with a lean.
    QVariantList modeOptions() const;

    double sliderDistance() const { return m_sliderDistance; }
    TrackLogProfileMode profileMode() const { return m_profileMode; }
    QString profileModeText() const { return rawValue(m_profileMode); }
    void setProfileMode(TrackLogProfileMode mode);
    void setProfileModeText(const QString& text);
    const std::optional<TrackLogPoint>& currentPoint() const { return m_currentPoint; }
    bool hasCurrentPoint() const { return m_currentPoint.has_value(); }
    QString speedText() const;
    QString leanText() const;
    QString leanIcon() const;
    QString elevationText() const;

    // The slider's and the chart's action: stores the distance, makes the nearest point
    // current and puts the map's position marker on it (or takes it away without a point).
    Q_INVOKABLE void scrub(double distance);
    // Back to the start: no current point, the slider at 0 (the session stays shown).
    void resetPosition();

signals:
    void trackLogsChanged();
    void mapViewModelChanged();
    void sessionChanged();
    void sliderDistanceChanged();
    void profileModeChanged();
    void currentPointChanged();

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
