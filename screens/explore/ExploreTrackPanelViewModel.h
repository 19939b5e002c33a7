#pragma once

#include "screens/explore/ExploreViewModel.h"
#include "screens/tracklogs/TrackProfilePanelModel.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The track profile panel of the selected Explore track: the Explore model's points,
// statistics and scrubbing state as the shared panel reads them. Only the chips and modes
// the track has values for are offered, and the picker only with two modes or more.
class ExploreTrackPanelViewModel : public TrackProfilePanelModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the Explore area")
    // Whether the panel lies over the map: a selected track with profile data.
    Q_PROPERTY(bool isShown READ isShown NOTIFY sessionChanged)

public:
    explicit ExploreTrackPanelViewModel(QObject* parent = nullptr);

    void setExplore(ExploreViewModel* explore);
    bool isShown() const;

    QList<TrackLogPoint> profilePoints() const override;
    std::optional<TrackLogStatistics> profileStatistics() const override;
    double totalDistance() const override;
    double sliderDistance() const override;
    std::optional<TrackLogPoint> currentPoint() const override;
    TrackLogProfileMode profileMode() const override;
    void setProfileMode(TrackLogProfileMode mode) override;
    QList<TrackLogProfileMode> profileModes() const override;
    bool showsModePicker() const override { return profileModes().size() >= 2; }
    bool showsSpeedChip() const override;
    bool showsLeanChip() const override;
    bool showsElevationChip() const override;
    Q_INVOKABLE void scrub(double distance) override;

private:
    QPointer<ExploreViewModel> m_explore;
};

} // namespace wl
