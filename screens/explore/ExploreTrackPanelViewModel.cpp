/*
 * Presents the selected Explore track to the shared profile panel without keeping profile data of
 * its own. Reads go through a guarded pointer to the Explore model and fall back to empty values,
 * zero or the elevation mode when there is none. Scrubbing and mode changes are written to that
 * model, and its signals come back as the panel's own, so the two cannot drift apart. setExplore()
 * has to be called before the panel has anything to show.
 */
#include "screens/explore/ExploreTrackPanelViewModel.h"

namespace wl {

ExploreTrackPanelViewModel::ExploreTrackPanelViewModel(QObject* parent)
    : TrackProfilePanelModel(parent)
{
}

void ExploreTrackPanelViewModel::setExplore(ExploreViewModel* explore)
{
    // The old model's connections go first; otherwise it would keep refreshing this panel, and
    // setting the same model twice would double each signal.
    if (m_explore)
        disconnect(m_explore, nullptr, this, nullptr);
    m_explore = explore;
    if (m_explore) {
        connect(m_explore, &ExploreViewModel::trackChanged, this, &TrackProfilePanelModel::sessionChanged);
        connect(m_explore, &ExploreViewModel::selectedItemChanged, this, &TrackProfilePanelModel::sessionChanged);
        connect(m_explore, &ExploreViewModel::trackProfileModeChanged, this,
            &TrackProfilePanelModel::profileModeChanged);
        connect(m_explore, &ExploreViewModel::trackPositionChanged, this, [this] {
            emit sliderDistanceChanged();
            emit currentPointChanged();
        });
    }
    emit sessionChanged();
}

// A newly selected track has empty statistics until its points are decoded, so the panel appears
// only once trackChanged reports the result.
bool ExploreTrackPanelViewModel::isShown() const
{
    return m_explore && m_explore->selectedItem() && m_explore->selectedItem()->type == ExploreItemType::track
        && m_explore->hasTrackProfileData();
}

QList<TrackLogPoint> ExploreTrackPanelViewModel::profilePoints() const
{
    return m_explore ? m_explore->selectedTrackPoints() : QList<TrackLogPoint>();
}

std::optional<TrackLogStatistics> ExploreTrackPanelViewModel::profileStatistics() const
{
    return m_explore ? std::optional<TrackLogStatistics>(m_explore->selectedTrackStatistics()) : std::nullopt;
}

double ExploreTrackPanelViewModel::totalDistance() const
{
    return m_explore ? m_explore->trackTotalDistance() : 0;
}

double ExploreTrackPanelViewModel::sliderDistance() const
{
    return m_explore ? m_explore->trackSliderDistance() : 0;
}

std::optional<TrackLogPoint> ExploreTrackPanelViewModel::currentPoint() const
{
    return m_explore ? m_explore->trackCurrentPoint() : std::nullopt;
}

TrackLogProfileMode ExploreTrackPanelViewModel::profileMode() const
{
    return m_explore ? m_explore->trackProfileMode() : TrackLogProfileMode::elevation;
}

void ExploreTrackPanelViewModel::setProfileMode(TrackLogProfileMode mode)
{
    if (m_explore)
        m_explore->setTrackProfileMode(mode);
}

QList<TrackLogProfileMode> ExploreTrackPanelViewModel::profileModes() const
{
    return m_explore ? m_explore->availableProfileModes() : QList<TrackLogProfileMode>();
}

bool ExploreTrackPanelViewModel::showsSpeedChip() const
{
    // A recorded top speed of 0 offers no chip, the same test the Explore model uses for its speed
    // mode.
    const std::optional<TrackLogStatistics> s = profileStatistics();
    return s && s->maxSpeed && *s->maxSpeed > 0;
}

bool ExploreTrackPanelViewModel::showsLeanChip() const
{
    // Presence is enough here: a lean of 0 on either side still offers the chip.
    const std::optional<TrackLogStatistics> s = profileStatistics();
    return s && (s->maxLeanLeft || s->maxLeanRight);
}

bool ExploreTrackPanelViewModel::showsElevationChip() const
{
    const std::optional<TrackLogStatistics> s = profileStatistics();
    return s && s->highestElevation;
}

void ExploreTrackPanelViewModel::scrub(double distance)
{
    if (m_explore)
        m_explore->setTrackSliderDistance(distance);
}

} // namespace wl
