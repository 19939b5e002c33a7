#pragma once

#include "screens/common/AreaController.h"
#include "screens/map/MapViewModel.h"
#include "screens/trips/TripListViewModel.h"
#include "screens/tracklogs/TrackLogPanelViewModel.h"
#include "screens/tracklogs/TrackLogsViewModel.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace wl {


// The Track Logs area: the ride sessions of the active source, loaded each time the area
// is shown, and the scrubbing state of the selected session, whose panel lies over the map
// and whose title stands in the toolbar. The area has nothing beside the map.
class TrackLogsAreaController : public AreaController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the main window")
    Q_PROPERTY(wl::TrackLogsViewModel* trackLogs READ trackLogs CONSTANT)
    Q_PROPERTY(wl::TrackLogPanelViewModel* panel READ panel CONSTANT)

public:
    explicit TrackLogsAreaController(QObject* parent = nullptr);

    TrackLogsViewModel* trackLogs() const { return m_trackLogs; }
    TrackLogPanelViewModel* panel() const { return m_panel; }
    // The window's trip list (the active source, its device service and connection) and its
    // map; neither owned.
    void setTripList(TripListViewModel* tripList) { m_tripList = tripList; }
    void setMapViewModel(MapViewModel* map);

    QUrl screen() const override;
    QUrl mapPanel() const override;
    QUrl toolbarTitle() const override;
    QString selectionKey() const override;
    void registerSteps(AreaStepRegistry& registry) override;

protected:
    void shownChanged() override;

private:
    TrackLogsViewModel* m_trackLogs = nullptr;
    TrackLogPanelViewModel* m_panel = nullptr;
    QPointer<TripListViewModel> m_tripList;
};

} // namespace wl
