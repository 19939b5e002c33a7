#pragma once

#include "screens/common/AreaController.h"
#include "screens/explore/ExploreTrackPanelViewModel.h"
#include "screens/explore/ExploreViewModel.h"
#include "screens/map/MapViewModel.h"
#include "screens/trips/TripListViewModel.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace wl {


// The Explore area: the navigator's Explore collections, read once the active source's
// trips are in and its system folder is there (and again when the area is chosen without a
// database), the items of the open collection, the selected item beside the map and, for a
// track, its profile panel over the map. The area's overlays reach the map only while it is
// shown.
class ExploreAreaController : public AreaController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the main window")
    Q_PROPERTY(wl::ExploreViewModel* explore READ explore CONSTANT)
    Q_PROPERTY(wl::ExploreTrackPanelViewModel* trackPanel READ trackPanel CONSTANT)

public:
    explicit ExploreAreaController(QObject* parent = nullptr);

    ExploreViewModel* explore() const { return m_explore; }
    ExploreTrackPanelViewModel* trackPanel() const { return m_trackPanel; }
    // The window's trip list (the active source, its trips and device service); not owned.
    void setTripList(TripListViewModel* tripList);
    void setMapViewModel(MapViewModel* map);

    QUrl screen() const override;
    QUrl detailContent() const override;
    QUrl mapPanel() const override;
    bool hasSelection() const override;
    QString selectionKey() const override;
    void registerSteps(AreaStepRegistry& registry) override;

    // Reads the Explore database of the active source; the area's overlays follow once it is
    // open while the area is shown.
    void refresh();

private:
    ExploreViewModel* m_explore = nullptr;
    ExploreTrackPanelViewModel* m_trackPanel = nullptr;
    QPointer<TripListViewModel> m_tripList;
};

} // namespace wl
