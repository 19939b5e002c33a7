#include "screens/tracklogs/TrackLogPanelViewModel.h"

#include "platform/CLocale.h"
#include "screens/tracklogs/TrackLogProfileView.h"
#include "screens/tracklogs/TrackLogTexts.h"

#include <cmath>

namespace wl {

namespace {

// The share of the map's height the profile card covers; the track is fitted above it.
constexpr double mapBottomInset = 0.3;

QVariantMap card(const QString& title, const QString& icon, const QString& value)
{
    return { { QStringLiteral("title"), title }, { QStringLiteral("icon"), icon }, { QStringLiteral("value"), value } };
}

QVariantMap option(const QString& label, TrackLogProfileMode mode)
{
    return { { QStringLiteral("label"), label }, { QStringLiteral("mode"), rawValue(mode) } };
}

} // namespace

TrackLogPanelViewModel::TrackLogPanelViewModel(QObject* parent)
    : QObject(parent)
{
}

void TrackLogPanelViewModel::setTrackLogs(TrackLogsViewModel* trackLogs)
{
    if (m_trackLogs == trackLogs)
        return;
    if (m_trackLogs)
        disconnect(m_trackLogs, nullptr, this, nullptr);
    m_trackLogs = trackLogs;
    if (m_trackLogs) {
        connect(
            m_trackLogs, &TrackLogsViewModel::selectedSessionChanged, this, &TrackLogPanelViewModel::followSelection);
    }
    emit trackLogsChanged();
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
    const bool same = selected.has_value() == m_session.has_value() && (!selected || selected->id == m_session->id);
    if (same)
        return;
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

QVariant TrackLogPanelViewModel::pointsValue() const
{
    return QVariant::fromValue(m_session ? m_session->points : QList<TrackLogPoint>());
}

QString TrackLogPanelViewModel::totalDistanceText() const
{
    return TrackLogTexts::formatDistance(totalDistance());
}

QVariantList TrackLogPanelViewModel::statisticCards() const
{
    QVariantList cards;
    if (!m_session)
        return cards;
    const TrackLogStatistics& s = m_session->statistics;
    if (s.maxSpeed)
        cards.append(card(QStringLiteral("Max Speed"), QStringLiteral("gauge.with.dots.needle.67percent"),
            TrackLogTexts::speedText(s.maxSpeed)));
    if (s.maxLeanLeft)
        cards.append(card(
            QStringLiteral("Max Left"), QStringLiteral("arrow.turn.up.left"), TrackLogTexts::leanText(s.maxLeanLeft)));
    if (s.maxLeanRight)
        cards.append(card(QStringLiteral("Max Right"), QStringLiteral("arrow.turn.up.right"),
            TrackLogTexts::leanText(s.maxLeanRight)));
    if (s.highestElevation)
        cards.append(card(QStringLiteral("Highest"), QStringLiteral("mountain.2.fill"),
            TrackLogTexts::elevationText(s.highestElevation)));
    if (s.lowestElevation)
        cards.append(card(QStringLiteral("Lowest"), QStringLiteral("arrow.down.to.line"),
            TrackLogTexts::elevationText(s.lowestElevation)));
    return cards;
}

QVariantList TrackLogPanelViewModel::modeOptions() const
{
    QVariantList options { option(QStringLiteral("Elevation"), TrackLogProfileMode::elevation) };
    if (m_session && m_session->statistics.maxSpeed)
        options.append(option(QStringLiteral("Speed"), TrackLogProfileMode::speed));
    if (m_session && (m_session->statistics.maxLeanLeft || m_session->statistics.maxLeanRight))
        options.append(option(QStringLiteral("Lean Angle"), TrackLogProfileMode::lean));
    return options;
}

void TrackLogPanelViewModel::setProfileMode(TrackLogProfileMode mode)
{
    if (m_profileMode == mode)
        return;
    m_profileMode = mode;
    emit profileModeChanged();
}

void TrackLogPanelViewModel::setProfileModeText(const QString& text)
{
    if (const std::optional<TrackLogProfileMode> mode = profileModeFromRawValue(text))
        setProfileMode(*mode);
}

QString TrackLogPanelViewModel::speedText() const
{
    return TrackLogTexts::speedText(m_currentPoint ? m_currentPoint->speed : std::nullopt);
}

QString TrackLogPanelViewModel::leanText() const
{
    return TrackLogTexts::leanText(m_currentPoint ? m_currentPoint->lean : std::nullopt);
}

QString TrackLogPanelViewModel::leanIcon() const
{
    if (!m_currentPoint || !m_currentPoint->lean || !std::isfinite(*m_currentPoint->lean))
        return QStringLiteral("arrow.left.arrow.right");
    return *m_currentPoint->lean < 0 ? QStringLiteral("arrow.turn.up.left") : QStringLiteral("arrow.turn.up.right");
}

QString TrackLogPanelViewModel::elevationText() const
{
    return TrackLogTexts::elevationText(m_currentPoint ? m_currentPoint->elevation : std::nullopt);
}

void TrackLogPanelViewModel::scrub(double distance)
{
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
