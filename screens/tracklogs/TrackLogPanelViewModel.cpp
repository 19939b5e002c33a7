/*
 * Holds the selected ride session by value and drives the panel and the map from it.
 * followSelection() is where the session is replaced: it runs when the track logs model signals a
 * selection or is itself exchanged, and it starts distance and current point afresh. scrub() then
 * sets those two and resetPosition() clears them, and both keep the map's position marker in step.
 * Either model may be absent, so it is checked before use.
 */
#include "screens/tracklogs/TrackLogPanelViewModel.h"

#include "screens/tracklogs/TrackLogProfileView.h"
#include "screens/tracklogs/TrackLogTexts.h"

#include <cmath>

namespace wl {

namespace {

// The share of the map's height the profile card covers; the track is fitted above it.
constexpr double mapBottomInset = 0.3;

} // namespace

TrackLogPanelViewModel::TrackLogPanelViewModel(QObject* parent)
    : TrackProfilePanelModel(parent)
{
}

void TrackLogPanelViewModel::setTrackLogs(TrackLogsViewModel* trackLogs)
{
    if (m_trackLogs == trackLogs)
        return;
    // Without this the replaced model would go on triggering followSelection().
    if (m_trackLogs)
        disconnect(m_trackLogs, nullptr, this, nullptr);
    m_trackLogs = trackLogs;
    if (m_trackLogs) {
        connect(
            m_trackLogs, &TrackLogsViewModel::selectedSessionChanged, this, &TrackLogPanelViewModel::followSelection);
    }
    emit trackLogsChanged();
    // The new model may already have a selection that it does not signal again; with no model this
    // clears the session and the map's track.
    followSelection();
}

void TrackLogPanelViewModel::setMapViewModel(MapViewModel* map)
{
    if (m_map == map)
        return;
    m_map = map;
    emit mapViewModelChanged();
}

void TrackLogPanelViewModel::followSelection()
{
    std::optional<TrackLogSession> selected = m_trackLogs ? m_trackLogs->selectedSession() : std::nullopt;
    // Two empty selections or two equal ids count as the same, so a repeated signal leaves the
    // slider and the current point where the user put them.
    const bool same = selected.has_value() == m_session.has_value() && (!selected || selected->id == m_session->id);
    if (same)
        return;
    // All three members change before the first signal below, so a slot that reads any of them
    // sees the new session with distance 0 and no point.
    m_session = std::move(selected);
    m_sliderDistance = 0;
    m_currentPoint.reset();
    if (m_map) {
        if (m_session) {
            QList<Coordinate> track;
            track.reserve(m_session->points.size());
            for (const TrackLogPoint& point : std::as_const(m_session->points))
                track.append(point.coordinate);
            m_map->showTrackLog(std::move(track), m_session->annotations(), mapBottomInset);
        } else {
            m_map->clearTrackLog();
        }
    }
    emit sessionChanged();
    emit sliderDistanceChanged();
    emit currentPointChanged();
}

QList<TrackLogProfileMode> TrackLogPanelViewModel::profileModes() const
{
    QList<TrackLogProfileMode> modes { TrackLogProfileMode::elevation };
    if (m_session && m_session->statistics.maxSpeed)
        modes.append(TrackLogProfileMode::speed);
    // A lean to one side is enough to offer the mode.
    if (m_session && (m_session->statistics.maxLeanLeft || m_session->statistics.maxLeanRight))
        modes.append(TrackLogProfileMode::lean);
    return modes;
}

void TrackLogPanelViewModel::setProfileMode(TrackLogProfileMode mode)
{
    if (m_profileMode == mode)
        return;
    m_profileMode = mode;
    emit profileModeChanged();
}

void TrackLogPanelViewModel::scrub(double distance)
{
    // NaN and infinity are dropped here, before they reach the slider's state or the point lookup.
    if (!std::isfinite(distance))
        return;
    m_sliderDistance = distance;
    m_currentPoint = m_session ? m_session->point(distance) : std::nullopt;
    if (m_map) {
        m_map->setTrackLogPositionMarker(m_currentPoint ? std::optional<TrackLogPositionMarker>(TrackLogPositionMarker {
                                             m_currentPoint->coordinate, m_currentPoint->course })
                                                        : std::nullopt);
    }
    emit sliderDistanceChanged();
    emit currentPointChanged();
}

void TrackLogPanelViewModel::resetPosition()
{
    const bool hadPoint = m_currentPoint.has_value();
    m_currentPoint.reset();
    m_sliderDistance = 0;
    if (m_map && hadPoint)
        m_map->setTrackLogPositionMarker(std::nullopt);
    emit sliderDistanceChanged();
    emit currentPointChanged();
}

} // namespace wl
