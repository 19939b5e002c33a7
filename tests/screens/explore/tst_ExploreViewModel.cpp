// The Explore area's model against a simulated zumo XT3 whose Explore.db is built from SQL
// with xt2 and xt3 track blobs: collections with "Unorganized", opening, filtering and
// selecting items, the map layers it pushes, the track profile state, a route's line from
// its trip file, and loads overtaken by newer ones.
#include "explore/MTPExploreDatabaseDownloader.h"
#include "platform/Settings.h"
#include "screens/explore/ExploreListModels.h"
#include "screens/explore/ExploreTrackPanelViewModel.h"
#include "screens/explore/ExploreViewModel.h"
#include "screens/map/MapViewModel.h"
#include "screens/tracklogs/TrackLogTexts.h"
#include "tests/screens/explore/ExploreNavigator.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/HeldPool.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QFile>

#include <limits>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using namespace wl;
using namespace wl::test;

namespace {

const QString kSerial = QStringLiteral("3500000003");

// Keeps the order of the list, so a comparison with expected names checks the sorting as well as
// the content.
QStringList namesOf(const QList<ExploreItem>& items)
{
    QStringList names;
    for (const ExploreItem& item : items)
        names.append(item.name);
    return names;
}

QStringList namesOf(const QList<ExploreCollection>& collections)
{
    QStringList names;
    for (const ExploreCollection& collection : collections)
        names.append(collection.name);
    return names;
}

// The ids in the order in which the map holds the lines. Tests that don't care about that order
// sort the result first.
QList<qint64> idsOf(const QList<ExplorePolyline>& lines)
{
    QList<qint64> ids;
    for (const ExplorePolyline& line : lines)
        ids.append(line.id);
    return ids;
}

QList<qint64> idsOf(const ExploreMarkerList& points)
{
    QList<qint64> ids;
    for (const ExploreAnnotation& point : points)
        ids.append(point.id);
    return ids;
}

// Searches the open collection's whole list, not the filtered one, and gives the first item of
// that name. The tests dereference the result straight away, so the name has to be in the
// collection opened just before.
std::optional<ExploreItem> itemNamed(const ExploreViewModel& model, const QString& name)
{
    for (const ExploreItem& item : model.items()) {
        if (item.name == name)
            return item;
    }
    return std::nullopt;
}

// A point for the distance tests. The latitude grows with the distance, so two points never share
// a place: 0 lies at 47.0, 100 at 47.1 and 250 at 47.25.
TrackLogPoint pointAt(double distance)
{
    TrackLogPoint point;
    point.distanceFromStart = distance;
    point.coordinate = Coordinate { 47 + distance / 1000, 11 };
    return point;
}

} // namespace

// QtTest calls init() and cleanup() around each data row, so a row gets its own navigator,
// settings and map. A test against the simulated navigator fills it, activates it, loads a model
// with loadedModel(), activates the model and opens a collection. Work started by selectItem() is
// waited for with settled() before its results are checked.
class ExploreViewModelTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    std::unique_ptr<SimulatedNavigator> m_navigator;
    // The map is built on a plain pointer to these settings, so they are declared before it and
    // are destroyed after it.
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<MapViewModel> m_map;
    std::shared_ptr<dravon::MTPTemporaryFileManager> m_files;

    // Makes a new downloader for each call. They share the file manager of the current row, which
    // fills two of the constructor's parameters.
    std::shared_ptr<ExploreDatabaseDownloader> downloader() const
    {
        return std::make_shared<MTPExploreDatabaseDownloader>(m_folder.path(), m_files, m_files, kSerial);
    }

    // The trip of the route "Ride", as the trip list hands it over (a local copy).
    TripItem rideTrip(const QString& uuid = kRideTripUuid) const
    {
        const QString copy = m_folder.filePath(QStringLiteral("Ride.trip"));
        // The copy has the same name each time and the folder outlives the single rows.
        // QFile::copy() doesn't overwrite, so without this removal a later call would keep the
        // earlier file.
        QFile::remove(copy);
        QFile::copy(fixturePath(QStringLiteral("trip/xt3-two-points~hand.trip")), copy);
        TripItem trip;
        trip.fileURL = QUrl::fromLocalFile(copy);
        trip.name = QStringLiteral("Ride");
        // The uuid is what ties a trip to its route. A test can pass another one here and get the
        // same readable file with no route that belongs to it.
        trip.exploreUuid = uuid;
        return trip;
    }

    // Loads over MTP and waits for the refresh to end, so the collections, the availability and
    // any error message can be read at once. The model comes back inactive: nothing of it is on
    // the map until the test calls activate().
    std::unique_ptr<ExploreViewModel> loadedModel(QList<TripItem> trips = {})
    {
        auto model = std::make_unique<ExploreViewModel>(m_map.get(), m_folder.path());
        awaitTask(model->refresh(TripSource::mtp(QStringLiteral("zumo XT3")), downloader(), std::nullopt,
            std::move(trips), nullptr));
        return model;
    }

    // Opens a collection by name and returns once its items are loaded. If the name is missing,
    // QFAIL records the failure and leaves this helper, while the calling test carries on.
    void openCollection(ExploreViewModel& model, const QString& name)
    {
        for (const ExploreCollection& collection : model.collections()) {
            if (collection.name == name) {
                awaitTask(model.loadItems(collection));
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no collection %1").arg(name)));
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // Runs before each data row. The settings have to exist before the map, which takes their
    // pointer.
    void init()
    {
        m_navigator = std::make_unique<SimulatedNavigator>();
        m_settings = std::make_unique<Settings>(m_folder.filePath(QStringLiteral("settings.ini")));
        m_map = std::make_unique<MapViewModel>(m_settings.get());
        m_files = std::make_shared<dravon::MTPTemporaryFileManager>(m_folder.path());
    }

    void cleanup()
    {
        // The map goes while the settings it points to still exist, since init() replaces them for
        // the next row. The models hold a pointer to the map too, but they are locals of the test
        // functions and are gone by now.
        m_map.reset();
        m_navigator.reset();
    }

    // The error column is the beginning of the expected message, and an empty one means that no
    // message may appear. That separates a navigator without the database, which is no error, from
    // one whose download fails.
    void refreshListsCollections_data()
    {
        QTest::addColumn<bool>("withDatabase");
        QTest::addColumn<bool>("allTagged");
        QTest::addColumn<QString>("faultyDownload");
        QTest::addColumn<QStringList>("collections");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("error");
        QTest::newRow("items in no collection: Unorganized last")
            << true << false << QString() << QStringList { "Alps", "Coast", "Unorganized" } << true << QString();
        QTest::newRow("every item in a collection") << true << true << QString() << QStringList { "Alps", "Coast" }
                                                    << true << QString();
        QTest::newRow("no Explore.db: no message") << false << false << QString() << QStringList() << false
                                                    << QString();
        QTest::newRow("download fails") << true << false << QStringLiteral("Explore.db") << QStringList() << false
                                        << QStringLiteral("Failed to download Explore.db: ");
    }
    void refreshListsCollections()
    {
        QFETCH(bool, withDatabase);
        QFETCH(bool, allTagged);
        QFETCH(QString, faultyDownload);
        QFETCH(QStringList, collections);
        QFETCH(bool, available);
        QFETCH(QString, error);
        fillExploreNavigator(*m_navigator, withDatabase, allTagged);
        // The fault is set before the navigator is activated, so the very first download already
        // meets it.
        if (!faultyDownload.isEmpty())
            m_navigator->setFaults(QJsonObject { { "downloadFails", QJsonArray { faultyDownload } } });
        m_navigator->activate();

        const std::unique_ptr<ExploreViewModel> model = loadedModel();
        QCOMPARE(namesOf(model->collections()), collections);
        QCOMPARE(model->isDatabaseAvailable(), available);
        QVERIFY(!model->isLoadingCollections());
        // An empty beginning fits any message, so this check alone would let an unexpected error
        // pass. The next one closes that gap: the message must be empty exactly when none is
        // expected.
        QVERIFY2(model->errorMessageText().startsWith(error), qPrintable(model->errorMessageText()));
        QCOMPARE(model->errorMessageText().isEmpty(), error.isEmpty());
        QCOMPARE(model->collectionRows()->rowCount(), collections.size());
        if (available) {
            // "Alps" is shown on the map: its items make the overview, once the area is active.
            QCOMPARE(namesOf(model->showOnMapItems()).size(), 5);
            // The refresh has finished and the items are loaded, yet an inactive model must not
            // have drawn them.
            QVERIFY(m_map->explorePolylines().isEmpty());
            model->activate();
            // Sorted because the overview's order is not part of this test. The five items give
            // three lines and one marker: the route, id 14, is not drawn until it is selected.
            QList<qint64> lines = idsOf(m_map->explorePolylines());
            std::sort(lines.begin(), lines.end());
            QCOMPARE(lines, (QList<qint64> { 10, 11, 12 }));
            QCOMPARE(idsOf(m_map->exploreAnnotations()), QList<qint64> { 13 });
            qsizetype points = 0;
            for (const ExplorePolyline& line : m_map->explorePolylines())
                points += line.coordinates.size();
            // The points of "Ride 10", "ride 2" and "Ride 1", 523 in all, which shows that the
            // overview draws the tracks with their full number of points.
            QCOMPARE(points, 400 + 120 + 3);
        }
    }

    // Opening a collection lists its items in the file browser's order; the type chips
    // filter the list and the map; "Unorganized" lists the items in no collection.
    void openCollectionListsAndFilters()
    {
        fillExploreNavigator(*m_navigator);
        m_navigator->activate();
        const std::unique_ptr<ExploreViewModel> model = loadedModel();
        model->activate();
        openCollection(*model, QStringLiteral("Alps"));
        // Case is ignored and numbers are compared by value. A plain text comparison would put
        // "Ride 10" before "ride 2", as '1' sorts before '2' and capitals before small letters.
        QCOMPARE(namesOf(model->items()), (QStringList { "Pass", "Ride", "Ride 1", "ride 2", "Ride 10" }));
        QVERIFY(model->activeFilters() == ExploreViewModel::allFilters());
        QCOMPARE(idsOf(m_map->explorePolylines()), (QList<qint64> { 12, 11, 10 })); // the list's order
        QCOMPARE(idsOf(m_map->exploreAnnotations()), QList<qint64> { 13 });

        // With all types on, toggling one takes it away and doesn't narrow the list to it. The
        // three tracks go, the waypoint and the route stay.
        model->toggleFilter(QStringLiteral("track"));
        QCOMPARE(namesOf(model->filteredItems()), (QStringList { "Pass", "Ride" }));
        QCOMPARE(model->itemRows()->rowCount(), 2);
        // "Ride" is still listed, but a route that isn't selected has no line, so the map is left
        // without any.
        QVERIFY(m_map->explorePolylines().isEmpty());
        QVERIFY(!model->showsAllTypes());
        model->toggleFilter(QStringLiteral("waypoint"));
        model->toggleFilter(QStringLiteral("route"));
        // Switching off the last type leaves an empty list. An empty filter set means that nothing
        // is shown, and does not fall back to showing everything.
        QCOMPARE(model->itemRows()->rowCount(), 0);
        QVERIFY(model->activeFilters().isEmpty());
        model->showAllTypes();
        QCOMPARE(model->itemRows()->rowCount(), 5);

        // Rows: the second line of each kind.
        const ExploreItemListModel* rows = model->itemRows();
        QCOMPARE(rows->data(rows->index(0), ExploreItemListModel::subtitleRole).toString(), QStringLiteral("47.0500, 11.0200"));
        // The route has four points, but the row counts its via points and leaves out the shaping
        // point.
        QCOMPARE(rows->data(rows->index(1), ExploreItemListModel::subtitleRole).toString(), QStringLiteral("3 via points"));
        QCOMPARE(rows->data(rows->index(2), ExploreItemListModel::subtitleRole).toString(), QStringLiteral("3 points"));

        model->clearSelection();
        QVERIFY(!model->selectedCollection());
        openCollection(*model, QStringLiteral("Unorganized"));
        QCOMPARE(namesOf(model->items()), QStringList { "Loose" });
        openCollection(*model, QStringLiteral("Coast"));
        // "Harbour" is the second item of "Coast". Its southern latitude keeps the minus sign,
        // with no hemisphere letter. The row model is the same object as before, now filled with
        // the newly opened collection.
        QCOMPARE(rows->data(rows->index(1), ExploreItemListModel::subtitleRole).toString(),
            QStringLiteral("-33.8568, 151.2153"));
    }

    // A collection opened while another still loads: only the newer one's items show.
    void itemLoadOvertakenNeverShows()
    {
        fillExploreNavigator(*m_navigator);
        m_navigator->activate();
        const std::unique_ptr<ExploreViewModel> model = loadedModel();
        model->activate();
        const ExploreCollection alps = model->collections().at(0);
        const ExploreCollection coast = model->collections().at(1);
        // A QCoro task starts running when it is called, not when it is awaited, so both loads are
        // under way before either result is taken.
        QCoro::Task<> first = model->loadItems(alps);
        QCoro::Task<> second = model->loadItems(coast);
        awaitTask(std::move(second));
        // The overtaken load is awaited as well. Otherwise the checks could run before it had a
        // chance to put its items over those of "Coast".
        awaitTask(std::move(first));
        QCOMPARE(model->selectedCollection()->name, QStringLiteral("Coast"));
        QCOMPARE(namesOf(model->items()), (QStringList { "Coast road", "Harbour" }));
        // The overtaken load must not leave the model looking busy either.
        QVERIFY(!model->isLoadingItems());
        QCOMPARE(idsOf(m_map->exploreAnnotations()), QList<qint64> { 20 });

        // Leaving the collection while it loads: nothing of it comes back.
        QCoro::Task<> left = model->loadItems(alps);
        model->clearSelection();
        // Waits for the abandoned load to run to its end, so that the empty list below is its real
        // outcome and not just a state seen too early.
        awaitTask(std::move(left));
        QVERIFY(!model->selectedCollection());
        QVERIFY(model->items().isEmpty());
    }

    // The modes are listed in the order in which the model offers them, the chips in the order in
    // which the test asks the panel, so the two lists differ in order for the same track. The
    // picker is expected when there is more than one mode to choose from.
    void selectTrackSetsProfile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("points");
        QTest::addColumn<QStringList>("modes");
        // The panel's chips and whether it offers a picker.
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<bool>("picker");
        const QStringList all { "speed", "lean", "elevation" };
        QTest::newRow("xt3 blob, every value")
            << "Ride 10" << 400 << QStringList { "elevation", "speed", "lean" } << all << true;
        QTest::newRow("xt2 blob, every value")
            << "ride 2" << 120 << QStringList { "elevation", "speed", "lean" } << all << true;
        QTest::newRow("elevations only: one mode, no picker")
            << "Ride 1" << 3 << QStringList { "elevation" } << QStringList { "elevation" } << false;
    }
    void selectTrackSetsProfile()
    {
        QFETCH(QString, name);
        QFETCH(int, points);
        QFETCH(QStringList, modes);
        QFETCH(QStringList, chips);
        QFETCH(bool, picker);
        fillExploreNavigator(*m_navigator);
        m_navigator->activate();
        const std::unique_ptr<ExploreViewModel> model = loadedModel();
        model->activate();
        openCollection(*model, QStringLiteral("Alps"));
        model->selectItem(*itemNamed(*model, name));
        // selectItem() returns while the track's points are still being prepared, so the counts
        // below are valid only after this wait.
        awaitTask(model->settled());
        QCOMPARE(model->selectedTrackPoints().size(), points);
        QStringList available;
        for (const TrackLogProfileMode mode : model->availableProfileModes())
            available.append(rawValue(mode));
        QCOMPARE(available, modes);
        // The first available mode is the one chosen at the start, here elevation in each of the
        // rows.
        QCOMPARE(rawValue(model->trackProfileMode()), modes.constFirst());
        ExploreTrackPanelViewModel panel;
        // The panel is attached after the track was loaded, so it has to take over the state that
        // is already there. It is declared after the model and therefore destroyed before it.
        panel.setExplore(model.get());
        QVERIFY(panel.isShown());
        QStringList shownChips;
        if (panel.showsSpeedChip())
            shownChips.append(QStringLiteral("speed"));
        if (panel.showsLeanChip())
            shownChips.append(QStringLiteral("lean"));
        if (panel.showsElevationChip())
            shownChips.append(QStringLiteral("elevation"));
        QCOMPARE(shownChips, chips);
        QCOMPARE(panel.showsModePicker(), picker);
        QCOMPARE(panel.modeOptions().size(), modes.size());
        QCOMPARE(panel.totalDistanceText(), TrackLogTexts::formatDistance(model->trackTotalDistance()));
        QVERIFY(model->hasTrackProfileData());
        QVERIFY(model->trackTotalDistance() > 0);
        QCOMPARE(model->trackTotalDistance(), model->selectedTrackPoints().constLast().distanceFromStart);
        QVERIFY(m_map->trackLogAnnotations() && !m_map->trackLogAnnotations()->isEmpty());
        // Selecting a track sets its start and end annotations but no position: the marker waits
        // for the first move of the slider.
        QVERIFY(!m_map->trackLogPositionMarker());

        // The slider moves the map's position marker to the nearest point.
        const double half = model->trackTotalDistance() / 2;
        model->setTrackSliderDistance(half);
        QVERIFY(model->trackCurrentPoint());
        QCOMPARE(model->trackCurrentPoint(), ExploreViewModel::pointAtDistance(model->selectedTrackPoints(), half));
        QVERIFY(m_map->trackLogPositionMarker());
        QCOMPARE(m_map->trackLogPositionMarker()->coordinate, model->trackCurrentPoint()->coordinate);
        // The panel's slider goes through the model.
        panel.scrub(model->trackTotalDistance());
        // A scrub to the full length has to end on the last point itself, not on the one before
        // it.
        QCOMPARE(model->trackCurrentPoint(), model->selectedTrackPoints().constLast());
        // At a current point the dash is accepted only for a track without a speed chip, such as
        // "Ride 1", which has elevations and nothing else.
        QVERIFY(panel.speedText() != QStringLiteral("\u2014") || !panel.showsSpeedChip());

        // A waypoint next clears the track state; closing the detail clears the map's marker.
        model->selectItem(*itemNamed(*model, QStringLiteral("Pass")));
        // Checked without waiting for settled(): the old track's state has to be gone as soon as
        // the next item is chosen.
        QVERIFY(model->selectedTrackPoints().isEmpty());
        QCOMPARE(model->trackSliderDistance(), 0.0);
        QVERIFY(!m_map->trackLogAnnotations());
        model->closeItemDetail();
        QVERIFY(!m_map->trackLogPositionMarker());
        QVERIFY(!m_map->trackLogAnnotations());
    }

    // A track whose points are still being prepared when another item is chosen never shows.
    void trackOvertakenBySelectionNeverShows()
    {
        fillExploreNavigator(*m_navigator);
        m_navigator->activate();
        const std::unique_ptr<ExploreViewModel> model = loadedModel();
        model->activate();
        openCollection(*model, QStringLiteral("Alps"));
        {
            // The shared pool is held busy so that the track's points are certainly still
            // being prepared when the route is chosen.
            HeldPool held;
            model->selectItem(*itemNamed(*model, QStringLiteral("Ride 10")));
            // Proves that the track really is still loading, without which the next selection
            // would overtake nothing.
            QVERIFY(model->isLoadingTrack());
            model->selectItem(*itemNamed(*model, QStringLiteral("Ride")));
        }
        // Stands after the block, when the pool is free again and the overtaken work can finish.
        // Whatever it brings back must then be ignored.
        awaitTask(model->settled());
        QCOMPARE(model->selectedItem()->name, QStringLiteral("Ride"));
        QVERIFY(model->selectedTrackPoints().isEmpty());
        QVERIFY(!m_map->trackLogAnnotations());
    }

    // The route's line comes from its trip file once read; until then (and for a route no
    // trip belongs to) it is drawn through its points. Flags in the route's colour order.
    void routeLineFromTripFile_data()
    {
        QTest::addColumn<QString>("tripUuid");
        QTest::addColumn<bool>("fromTripFile");
        QTest::newRow("trip of the same uuid, other case") << kRideTripUuid.toUpper() << true;
        QTest::newRow("no trip of that uuid") << QStringLiteral("00000000-0000-0000-0000-000000000000") << false;
    }
    void routeLineFromTripFile()
    {
        QFETCH(QString, tripUuid);
        QFETCH(bool, fromTripFile);
        fillExploreNavigator(*m_navigator);
        m_navigator->activate();
        const std::unique_ptr<ExploreViewModel> model = loadedModel({ rideTrip(tripUuid) });
        model->activate();
        openCollection(*model, QStringLiteral("Alps"));
        const ExploreItem route = *itemNamed(*model, QStringLiteral("Ride"));
        {
            // The trip file is read on the shared pool, held busy here so that what shows
            // before it is read can be seen.
            HeldPool held;
            model->selectItem(route);
            // The table's rows: the route's points with the preferences stored with it.
            QCOMPARE(model->routePointRows()->rowCount(), 4);
            const QList<WaypointDisplayItem>& rows = model->routePointRows()->points();
            QCOMPARE(rows.constFirst().routingMethod.value_or(QString()), QStringLiteral("Adventurous"));
            QCOMPARE(rows.constLast().role, WaypointRole::end);
            // At once: the line through the route's points.
            QCOMPARE(m_map->explorePolylines().constLast().id, route.id);
            // The line drawn in the meantime has the type of a track, so the route is recognised
            // by its id and by being last in the list.
            QCOMPARE(m_map->explorePolylines().constLast().lineType, ExplorePolylineType::track);
            QCOMPARE(m_map->explorePolylines().constLast().coordinates.size(), 4);
        }
        awaitTask(model->settled());
        QCOMPARE(model->selectedRouteUdbCoords().has_value(), fromTripFile);
        const ExplorePolyline line = m_map->explorePolylines().constLast();
        QCOMPARE(line.id, route.id);
        // Without a matching trip the line through the points stays for good, still as a track.
        QCOMPARE(line.lineType, fromTripFile ? ExplorePolylineType::tripFileRoute : ExplorePolylineType::track);
        QCOMPARE(line.color, ExploreViewModel::displayColor(route.color));
        // Tracks, then the route; the waypoint, then the flags.
        QCOMPARE(idsOf(m_map->explorePolylines()), (QList<qint64> { 12, 11, 10, 14 }));
        // A flag's id is the route's id times 10000 plus the point's index: 14 * 10000 + 3 =
        // 140003 for the fourth point. This keeps the flags apart from the waypoint's plain id 13.
        QCOMPARE(idsOf(m_map->exploreAnnotations()), (QList<qint64> { 13, 140000, 140001, 140002, 140003 }));

        // Routes only: no tracks and no waypoint, the route still drawn.
        model->toggleFilter(QStringLiteral("track"));
        model->toggleFilter(QStringLiteral("waypoint"));
        QCOMPARE(idsOf(m_map->explorePolylines()), QList<qint64> { 14 });
        QCOMPARE(idsOf(m_map->exploreAnnotations()), (QList<qint64> { 140000, 140001, 140002, 140003 }));

        // Another kind of item leaves the table empty.
        model->showAllTypes();
        model->selectItem(*itemNamed(*model, QStringLiteral("Pass")));
        // The row model stays the same object, so rows left in it would show the old route's
        // points beside the waypoint.
        QCOMPARE(model->routePointRows()->rowCount(), 0);
    }

    // A route chosen and left before its trip file was read keeps the later selection's map.
    void routeLineOvertakenBySelection()
    {
        fillExploreNavigator(*m_navigator);
        m_navigator->activate();
        const std::unique_ptr<ExploreViewModel> model = loadedModel({ rideTrip() });
        model->activate();
        openCollection(*model, QStringLiteral("Alps"));
        // The route's trip would match, so its line is on its way when the waypoint is chosen
        // right after it, with no wait between the two.
        model->selectItem(*itemNamed(*model, QStringLiteral("Ride")));
        model->selectItem(*itemNamed(*model, QStringLiteral("Pass")));
        awaitTask(model->settled());
        QVERIFY(!model->selectedRouteUdbCoords());
    }

    // A route whose trip on a mounted volume is a link leading off the volume: the link is not
    // followed, not even to a trip, and a FIFO it leads to is never opened; the route stays
    // drawn through its points and the log says which file was refused and why.
    void aTripLeadingOffTheVolumeIsNotRead_data()
    {
        QTest::addColumn<bool>("toAFifo");
        QTest::newRow("link to a trip") << false;
        QTest::newRow("link to a FIFO") << true;
    }
    // Uses a mounted volume in place of the simulated navigator. The database is read from the
    // volume itself, so the refresh gets no downloader, and the link is the trip's own file.
    void aTripLeadingOffTheVolumeIsNotRead()
    {
        QFETCH(bool, toAFifo);
        QTemporaryDir volume;
        QVERIFY(QDir().mkpath(volume.filePath(QStringLiteral(".System/SQLite"))));
        QVERIFY(QDir().mkpath(volume.filePath(QStringLiteral(".System/Trips"))));
        buildDatabase(volume.filePath(QStringLiteral(".System/SQLite/Explore.db")), exploreDatabaseSql());
        const QString link = volume.filePath(QStringLiteral(".System/Trips/Ride.trip"));
        std::unique_ptr<FifoWatch> watch;
        if (toAFifo) {
            const QString fifo = QDir(outsideEveryFolder()).filePath(QStringLiteral("explore-ride.trip"));
            QVERIFY(makeFifo(fifo));
            // Opening a FIFO for reading waits until somebody writes to it, which could hang the
            // program. The watch tells at the end whether that was tried.
            watch = std::make_unique<FifoWatch>(fifo);
            QVERIFY(QFile::link(fifo, link));
        } else {
            // The link leads to the bytes of a good trip, so the content can't be the reason why
            // the route gets no line from it.
            WL_MAKE_HOSTILE_ENTRY(HostileEntry::linkLeadingOut, link,
                readFile(fixturePath(QStringLiteral("trip/xt3-two-points~hand.trip"))));
        }
        TripItem trip;
        trip.fileURL = QUrl::fromLocalFile(link);
        trip.name = QStringLiteral("Ride");
        trip.exploreUuid = kRideTripUuid;
        const auto model = std::make_unique<ExploreViewModel>(m_map.get(), m_folder.path());
        awaitTask(model->refresh(
            TripSource::volume(QUrl::fromLocalFile(volume.path())), nullptr, std::nullopt, { trip }, nullptr));
        QVERIFY(model->isDatabaseAvailable());
        model->activate();
        openCollection(*model, QStringLiteral("Alps"));
        const ExploreItem route = *itemNamed(*model, QStringLiteral("Ride"));

        // The output is captured around the selection and the wait together, because the refusal
        // is logged while the trip file is being handled, which may be after selectItem() has
        // returned.
        const QByteArray log = captureStandardOutput([&] {
            model->selectItem(route);
            awaitTask(model->settled());
        });
        // No coordinates were taken from the link, so the route's line below is still the one
        // through its four points.
        QVERIFY(!model->selectedRouteUdbCoords());
        const ExplorePolyline line = m_map->explorePolylines().constLast();
        QCOMPARE(line.id, route.id);
        QCOMPARE(line.lineType, ExplorePolylineType::track);
        QCOMPARE(line.coordinates.size(), 4);
        QVERIFY2(QString::fromUtf8(log).contains(
                     QStringLiteral("[ExploreViewModel] The file \u201cRide.trip\u201d couldn\u2019t be read: ")
                     + linkLeadsOutReason(volume.path())),
            log.constData());
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }

    // The roles follow the via points and not the ends of the list: the first via point is the
    // start, the last the end, those between are vias, and the rest are shaping points. A single
    // via point is a start and leaves the route without an end.
    void routeFlagRoles_data()
    {
        QTest::addColumn<QList<bool>>("viaPoints");
        QTest::addColumn<QStringList>("roles");
        QTest::newRow("three via points with shaping between")
            << QList<bool> { true, false, true, false, true } << QStringList { "start", "shaping", "via", "shaping", "end" };
        QTest::newRow("a single via point") << QList<bool> { false, true, false }
                                            << QStringList { "shaping", "start", "shaping" };
        QTest::newRow("two via points") << QList<bool> { true, true } << QStringList { "start", "end" };
    }
    void routeFlagRoles()
    {
        QFETCH(QList<bool>, viaPoints);
        QFETCH(QStringList, roles);
        ExploreItem route;
        route.id = 7;
        route.type = ExploreItemType::route;
        // The points share one place, so the via flag is the only thing by which the roles can be
        // told apart.
        for (const bool via : viaPoints)
            route.routePoints.append(ExploreRoutePoint { Coordinate { 47, 11 }, std::nullopt, via });
        const QList<ExploreAnnotation> flags = ExploreViewModel::routeFlags(route);
        QStringList found;
        for (const ExploreAnnotation& flag : flags) {
            // The role is appended after this check, so the size of the list is the index of the
            // current flag: 70000 for the first, 70001 for the second.
            QCOMPARE(flag.id, 70000 + found.size());
            found.append(waypointRoleText(*flag.role));
            QVERIFY(flag.pngName);
        }
        QCOMPARE(found, roles);
    }

    // Ids from the navigator's database: one too large for the numbering still gets a flag id.
    void flagIds_data()
    {
        QTest::addColumn<qint64>("routeId");
        QTest::addColumn<int>("index");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("route 7, third point") << qint64(7) << 2 << qint64(70002);
        // -3 * 10000 + 1 = -29999: a negative id is numbered by the same sum.
        QTest::newRow("negative route id") << qint64(-3) << 1 << qint64(-29999);
        // The product would not fit into 64 bits, and signed overflow is undefined in C++. Such a
        // route's flags are numbered by the index alone, here 3.
        QTest::newRow("too large to multiply") << std::numeric_limits<qint64>::max() << 3 << qint64(3);
        QTest::newRow("too small to multiply") << std::numeric_limits<qint64>::min() << 1 << qint64(1);
    }
    void flagIds()
    {
        QFETCH(qint64, routeId);
        QFETCH(int, index);
        QFETCH(qint64, expected);
        QCOMPARE(ExploreViewModel::flagId(routeId, index), expected);
    }

    // The nearest point wins, for points at 0, 100 and 250. 40 is 40 from the first and 60 from
    // the second, so it gives 0, while 50 is equally far from both and gives 100. Distances
    // outside the track give its first or last point.
    void pointAtDistance_data()
    {
        QTest::addColumn<double>("distance");
        QTest::addColumn<double>("expected");
        QTest::newRow("nearer the first") << 40.0 << 0.0;
        QTest::newRow("a tie goes to the later") << 50.0 << 100.0;
        QTest::newRow("beyond the end") << 400.0 << 250.0;
        QTest::newRow("before the start") << -5.0 << 0.0;
    }
    void pointAtDistance()
    {
        QFETCH(double, distance);
        QFETCH(double, expected);
        const QList<TrackLogPoint> points { pointAt(0), pointAt(100), pointAt(250) };
        QCOMPARE(ExploreViewModel::pointAtDistance(points, distance)->distanceFromStart, expected);
        // With no points there is nothing to return, whatever the distance.
        QVERIFY(!ExploreViewModel::pointAtDistance({}, distance));
    }

    // Leaving the area and coming back shows the same collections without a reload.
    void resetKeepsCollections()
    {
        fillExploreNavigator(*m_navigator);
        m_navigator->activate();
        const std::unique_ptr<ExploreViewModel> model = loadedModel();
        model->activate();
        openCollection(*model, QStringLiteral("Alps"));
        // A reset closes the collection, clears the map and makes the model inactive, but keeps
        // the loaded collections.
        model->reset();
        QVERIFY(m_map->explorePolylines().isEmpty());
        QVERIFY(!model->selectedCollection());
        model->updateMapAnnotations(true);
        QVERIFY(m_map->explorePolylines().isEmpty()); // inactive: nothing reaches the map
        model->activate();
        QCOMPARE(namesOf(model->collections()), (QStringList { "Alps", "Coast", "Unorganized" }));
        // The three tracks of the overview are back although no refresh ran in between.
        QCOMPARE(m_map->explorePolylines().size(), 3);

        // Inactive, a reset (a refresh in the background) leaves another area's preview alone.
        model->reset();
        // Stands for a line that another area has put on the same map.
        m_map->showGPXPreview({ ExplorePolyline { 1, { { 1, 1 }, { 2, 2 } }, Qt::blue, ExplorePolylineType::track } },
            {}, false);
        // The model is already inactive here, so this reset must not clear the map as the first
        // one did.
        model->reset();
        QCOMPARE(m_map->explorePolylines().size(), 1);
    }
};

WL_TEST_GUI_MAIN(ExploreViewModelTest)
#include "tst_ExploreViewModel.moc"
