#pragma once

#include "screens/common/AreaController.h"
#include "screens/map/MapViewModel.h"
#include "screens/trips/TripListViewModel.h"
#include "screens/currentgpx/WaypointListViewModel.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace wl {


// The Waypoints area: the waypoints of the active source's Current.gpx, read each time the
// area is shown and put on the map while it is shown; the chosen waypoint shows beside the
// map, which centres on it.
class WaypointsAreaController : public AreaController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the main window")
    Q_PROPERTY(wl::WaypointListViewModel* waypoints READ waypoints CONSTANT)

public:
    explicit WaypointsAreaController(QObject* parent = nullptr);

    WaypointListViewModel* waypoints() const { return m_waypoints; }
    // The window's trip list (the active source) and its map; neither owned.
    void setTripList(TripListViewModel* tripList) { m_tripList = tripList; }
    void setMapViewModel(MapViewModel* map) { m_map = map; }

    QUrl screen() const override;
    QUrl detailContent() const override;
    bool hasSelection() const override;
    QString selectionKey() const override;
    void registerSteps(AreaStepRegistry& registry) override;

protected:
    void shownChanged() override;

private:
    // All waypoints on the map, then the map centred on the chosen one.
    void showOnMap();
    void focusSelected();

    WaypointListViewModel* m_waypoints = nullptr;
    QPointer<TripListViewModel> m_tripList;
    QPointer<MapViewModel> m_map;
};

} // namespace wl
