#pragma once

#include "screens/common/AreaController.h"
#include "screens/map/MapViewModel.h"
#include "screens/trips/TripDetailViewModel.h"
#include "screens/trips/TripListViewModel.h"
#include "screens/trips/TripsCommands.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The Trips area: the window's trip list (where every source is loaded, so the other areas
// read the active source from it) and the open trip, whose details show beside the map and
// whose line the map draws. The open trip is the area's selection; it is held by id in the
// trip detail and found again in each new listing.
class TripsAreaController : public AreaController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the main window")
    Q_PROPERTY(wl::TripListViewModel* tripList READ tripList CONSTANT)
    Q_PROPERTY(wl::TripDetailViewModel* detail READ detail CONSTANT)
    // The window's file chooser (for saving a trip's dump); not owned.
    Q_PROPERTY(QObject* fileChooser READ fileChooser NOTIFY fileChooserChanged)

public:
    // Over its own trip list, or over `tripList` (not owned) where a test supplies one.
    explicit TripsAreaController(QObject* parent = nullptr);
    explicit TripsAreaController(TripListViewModel* tripList, QObject* parent = nullptr);

    TripListViewModel* tripList() const { return m_tripList; }
    TripDetailViewModel* detail() const { return m_detail; }
    // The window's one map; not owned.
    void setMapViewModel(MapViewModel* map);
    QObject* fileChooser() const { return m_fileChooser; }
    void setFileChooser(QObject* chooser);

    QUrl screen() const override;
    QUrl detailContent() const override;
    // The connection sheet and the "Device Disconnected" alert of the trip list's navigator.
    QUrl windowSheets() const override;
    bool hasSelection() const override;
    QString selectionKey() const override;
    void registerSteps(AreaStepRegistry& registry) override;
    // "Dump Trip File Structure" for the open trip.
    AreaCommands* commands() const override { return m_commands; }

signals:
    // The toolbar's dump was chosen: the screen shows the dump of this file.
    void tripDumpRequested(const QUrl& fileURL);
    void fileChooserChanged();

private:
    QPointer<TripListViewModel> m_tripList;
    TripDetailViewModel* m_detail = nullptr;
    TripsCommands* m_commands = nullptr;
    QPointer<MapViewModel> m_map;
    QPointer<QObject> m_fileChooser;
};

} // namespace wl
