/*
 * Keeps the Explore collections in step with the trip list's active source. When a trip load
 * finishes, or the area is activated without an open database, the view model is asked to read
 * that source, with a downloader if the source is an MTP one. The read is a coroutine nobody waits
 * for here: its success shows through the database-availability signal, which brings the overlays
 * to the map while the area is shown. Selection queries go straight to the view model, and the
 * deactivate steps reset it.
 */
#include "screens/explore/ExploreAreaController.h"

#include "device/GarminDeviceService.h"
#include "explore/MTPExploreDatabaseDownloader.h"
#include "mtp/MTPConfiguration.h"
#include "screens/explore/ExploreTrackPanelViewModel.h"
#include "screens/trips/TripListModel.h"

namespace wl {

ExploreAreaController::ExploreAreaController(QObject* parent)
    : AreaController(parent)
    , m_explore(new ExploreViewModel(nullptr, QString(), this))
    , m_trackPanel(new ExploreTrackPanelViewModel(this))
{
    m_explore->setObjectName(QStringLiteral("exploreViewModel"));
    m_trackPanel->setObjectName(QStringLiteral("exploreTrackPanelViewModel"));
    m_trackPanel->setExplore(m_explore);
    connect(m_explore, &ExploreViewModel::selectedItemChanged, this, &AreaController::selectionChanged);
    // A database that opens while the area is shown brings its overlays to the map.
    connect(m_explore, &ExploreViewModel::isDatabaseAvailableChanged, this, [this] {
        // A database that opens while another area is shown stays off the map; the activateExplore
        // step picks it up later.
        if (isShown() && m_explore->isDatabaseAvailable())
            m_explore->activate();
    });
}

void ExploreAreaController::setTripList(TripListViewModel* tripList)
{
    // Drops every connection from the old list to this controller, so a replaced list can't
    // trigger reads and setting the same list twice doesn't make each load refresh twice.
    if (m_tripList)
        disconnect(m_tripList, nullptr, this, nullptr);
    m_tripList = tripList;
    if (!m_tripList)
        return;
    // The trips of a source are in: its Explore database is read when its system folder is
    // there; a source without one has none, so the last source's database goes.
    connect(m_tripList, &TripListViewModel::loadFinished, this, [this] {
        if (!m_tripList)
            return;
        if (m_tripList->hasActiveSource() && m_tripList->isSystemFolderAvailable())
            refresh();
        else
            QCoro::connect(m_explore->refresh(std::nullopt, nullptr, std::nullopt, {}, nullptr), this, [] {});
    });
}

void ExploreAreaController::setMapViewModel(MapViewModel* map)
{
    m_explore->setMapViewModel(map);
}

QUrl ExploreAreaController::screen() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/Explore/ExploreCollectionListView.qml"));
}

QUrl ExploreAreaController::detailContent() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/Explore/ExploreItemDetailView.qml"));
}

QUrl ExploreAreaController::mapPanel() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/Explore/ExploreTrackMapPanel.qml"));
}

bool ExploreAreaController::hasSelection() const
{
    return m_explore->hasSelectedItem();
}

QString ExploreAreaController::selectionKey() const
{
    return m_explore->selectedItemIdText();
}

void ExploreAreaController::registerSteps(AreaStepRegistry& registry)
{
    registry.addStepHandler(AreaStep::deactivateExplore, [this] { m_explore->reset(); });
    registry.addStepHandler(AreaStep::activateExplore, [this] {
        // An open database only needs its overlays put back. Otherwise the read starts here and
        // activation follows from the availability handler in the constructor.
        if (m_explore->isDatabaseAvailable())
            m_explore->activate();
        else
            refresh();
    });
    registry.addSourceChangeHandler(SourceChangeStep::deactivateExplore, [this] { m_explore->reset(); });
}

void ExploreAreaController::refresh()
{
    if (!m_tripList)
        return;
    // Stays null for a source that isn't MTP, and the view model is then given no downloader.
    std::shared_ptr<ExploreDatabaseDownloader> downloader;
    const std::optional<TripSource>& source = m_tripList->activeSource();
    if (source && source->kind() == TripSource::Kind::mtp) {
        const std::shared_ptr<GarminDeviceService>& service = m_tripList->garminService();
        // The device service's own temporary file manager is preferred; the shared one stands in
        // when the list has no service. The same manager fills both file arguments of the
        // downloader.
        std::shared_ptr<dravon::MTPTemporaryFileManager> files
            = service ? service->temporaryFileManager() : dravon::MTPTemporaryFileManager::shared();
        QString downloads = m_tripList->downloadDirectory();
        if (downloads.isEmpty())
            downloads = dravon::MTPConfiguration::mtpDownloadDirectory();
        downloader = std::make_shared<MTPExploreDatabaseDownloader>(
            downloads, files, files, m_tripList->acceptedDeviceSerialText());
    }
    if (!source) {
        // No source means an empty request, the same one the load handler sends when the system
        // folder is absent.
        QCoro::connect(m_explore->refresh(std::nullopt, nullptr, std::nullopt, {}, nullptr), this, [] {});
        return;
    }
    // The navigator's model is left out: each track's layout is told from its own bytes, as
    // a database can hold tracks that another model recorded.
    QCoro::connect(m_explore->refresh(*source, std::move(downloader), std::nullopt, m_tripList->trips()->items(),
                       m_tripList->makeGPXProvider()),
        this, [] {});
}

} // namespace wl
