/*
 * Joins the window's trip list to the open trip and answers the area's questions from that trip:
 * whether something is selected, under which key, and what a step or a source change does to it.
 * The constructor ties the trip detail to the list and passes the detail's change signal on as the
 * area's selection change. The map and the file chooser come later through setters, so the code
 * has to work without them.
 */
#include "screens/trips/TripsAreaController.h"

#include "screens/map/MapViewModel.h"
#include "screens/trips/TripDetailViewModel.h"
#include "screens/trips/TripListModel.h"
#include "screens/trips/TripListViewModel.h"

namespace wl {

TripsAreaController::TripsAreaController(QObject* parent)
    : TripsAreaController(nullptr, parent)
{
}

TripsAreaController::TripsAreaController(TripListViewModel* tripList, QObject* parent)
    : AreaController(parent)
    , m_tripList(tripList)
{
    // A list made here is a child of this controller. One passed in keeps its owner, and the
    // guarded member reads as null once that list is deleted.
    if (!m_tripList) {
        m_tripList = new TripListViewModel(this);
        m_tripList->setObjectName(QStringLiteral("tripListViewModel"));
    }
    m_detail = new TripDetailViewModel(this);
    m_detail->setObjectName(QStringLiteral("tripDetailViewModel"));
    m_detail->setTripList(m_tripList);
    connect(m_detail, &TripDetailViewModel::tripChanged, this, &AreaController::selectionChanged);
    m_commands = new TripsCommands(this, m_detail, this);
    connect(m_commands, &TripsCommands::tripDumpRequested, this, &TripsAreaController::tripDumpRequested);
}

void TripsAreaController::setMapViewModel(MapViewModel* map)
{
    // Kept here for the map clearing step as well as handed to the detail.
    m_map = map;
    m_detail->setMapViewModel(map);
}

void TripsAreaController::setFileChooser(QObject* chooser)
{
    if (m_fileChooser == chooser)
        return;
    m_fileChooser = chooser;
    emit fileChooserChanged();
}

QUrl TripsAreaController::screen() const
{
    return TripListViewModel::screenURL();
}

QUrl TripsAreaController::detailContent() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/Trips/TripDetailPane.qml"));
}

QUrl TripsAreaController::windowSheets() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/Trips/TripsWindowSheets.qml"));
}

bool TripsAreaController::hasSelection() const
{
    return m_detail->hasTrip();
}

QString TripsAreaController::selectionKey() const
{
    return m_detail->selectedTripId();
}

void TripsAreaController::registerSteps(AreaStepRegistry& registry)
{
    registry.addStepHandler(AreaStep::clearSelectedTrip, [this] { m_detail->clearSelection(); });
    // A selected trip keeps its route on the map.
    registry.addStepHandler(AreaStep::clearMapUnlessTripSelected, [this] {
        if (m_map && !m_detail->hasTrip())
            m_map->clearOverlays();
    });
    registry.addSourceChangeHandler(SourceChangeStep::clearSelectedTrip, [this] { m_detail->clearSelection(); });
    // The open trip's Current.gpx line comes from the new source.
    registry.addSourceChangeHandler(
        SourceChangeStep::updateGPXProviders, [this] { m_detail->useGPXProviderOfTripList(); });
    // Opens the trip only when the listing holds exactly one: with 0 or 2 trips the selection
    // stays as it is.
    registry.addSourceChangeHandler(SourceChangeStep::selectSingleTrip, [this] {
        if (m_tripList && m_tripList->trips()->items().size() == 1)
            m_detail->setTripIndex(0);
    });
}

} // namespace wl
