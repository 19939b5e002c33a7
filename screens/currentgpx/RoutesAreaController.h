#pragma once

#include "screens/common/AreaController.h"
#include "screens/map/MapViewModel.h"
#include "screens/trips/TripListViewModel.h"
#include "screens/currentgpx/RoutesCommands.h"
#include "screens/currentgpx/RoutesViewModel.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace wl {


// The Routes area: the routes of the active source's Current.gpx, read each time the area
// is shown; the chosen route shows beside the map and on it.
class RoutesAreaController : public AreaController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the main window")
    Q_PROPERTY(wl::RoutesViewModel* routes READ routes CONSTANT)

public:
    explicit RoutesAreaController(QObject* parent = nullptr);

    RoutesViewModel* routes() const { return m_routes; }
    // The window's trip list (the active source) and its map; neither owned.
    void setTripList(TripListViewModel* tripList) { m_tripList = tripList; }
    void setMapViewModel(MapViewModel* map);
    // The raw text of the identified navigator's model; empty for none.
    Q_INVOKABLE QString detectedDeviceType() const;

    AreaCommands* commands() const override { return m_commands; }
    QUrl screen() const override;
    QUrl detailContent() const override;
    bool hasSelection() const override;
    QString selectionKey() const override;
    void registerSteps(AreaStepRegistry& registry) override;

protected:
    void shownChanged() override;

private:
    RoutesViewModel* m_routes = nullptr;
    RoutesCommands* m_commands = nullptr;
    QPointer<TripListViewModel> m_tripList;
};

} // namespace wl
