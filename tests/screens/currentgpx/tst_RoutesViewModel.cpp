/*
 * Checks how RoutesViewModel turns a Current.gpx into a list of routes, keeps a selection in it
 * and draws that selection on a MapViewModel. Most tests feed the model from a ScriptedProvider,
 * which hands out its replies in order, one per load; loadsFromVolume reads a real file in a
 * temporary directory through LocalGPXProvider instead. A load is a coroutine task that has to be
 * awaited before its results are compared, and a Gate holds a reply back where a later load is to
 * overtake it. The rows of the detail overlay are also tested on their own, straight from route
 * points. Models, providers and maps are local to their test, so no state passes between tests.
 */
#include "device/LocalGPXProvider.h"
#include "platform/UuidText.h"
#include "screens/common/RouteMarkers.h"
#include "screens/currentgpx/RoutesViewModel.h"
#include "screens/map/MapViewModel.h"
#include "tests/screens/currentgpx/ScriptedGPXProvider.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using namespace wl;
using wl::test::Gate;
using wl::test::ScriptedProvider;

// QtTest stores the values of a data column as metatypes, and routePointRows_data has a column of
// this list type. The macro specialises a Qt template, so it has to stand at global scope, outside
// the anonymous namespace below.
Q_DECLARE_METATYPE(QList<wl::GPXPreviewRoutePoint>)

namespace {

// Wraps the body in an XML declaration and a GPX root. The root binds no namespace, so plain
// elements such as rte belong to none and the trp: prefix of the shaping points used below is
// unbound; the tests expect the loader to read both all the same.
QByteArray gpx(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"zumo XT2\">\n" + body
        + "\n</gpx>\n";
}

// The tests rely on how this fixture is listed: row 0 is a route of three points, row 1 has a
// single point and so cannot form a line, and row 2 has two points. A change to the fixture moves
// the indexes that the selection tests use.
QByteArray navigatorFile()
{
    return test::readFile(test::fixturePath(QStringLiteral("gpx/current-navigator~hand.gpx")));
}

// "name|point count" per route, in list order.
QStringList describe(const QList<GPXPreviewItem>& routes)
{
    QStringList rows;
    for (const GPXPreviewItem& route : routes) {
        // An item of the wrong type adds an extra entry, so the result is longer than the expected
        // list and the comparison fails, while the item's own row still shows which one it was.
        if (route.type != GPXPreviewItemType::route)
            rows.append(QStringLiteral("not a route"));
        rows.append(QStringLiteral("%1|%2").arg(route.name).arg(route.pointCount));
    }
    return rows;
}

// Where the camera was sent, as text; "automatic" when the map frames its content itself.
QString cameraText(const MapViewModel& map)
{
    // The resulting text is compared only with other results of this function, never with a
    // literal: the tests ask whether the camera moved, not where it went.
    const std::optional<GeoRegion>& region = map.cameraPosition().region;
    if (!region)
        return QStringLiteral("automatic");
    return QStringLiteral("%1 %2 %3 %4")
        .arg(region->centre.latitude)
        .arg(region->centre.longitude)
        .arg(region->latitudeSpan)
        .arg(region->longitudeSpan);
}

// Differs from the navigator fixture in both name and number of routes, so describe() tells which
// reply ended up in the list: this one gives the single row "Solo|2".
const QByteArray oneRoute = gpx("<rte><name>Solo</name><rtept lat=\"1\" lon=\"1\"/><rtept lat=\"2\" lon=\"2\"/></rte>");

} // namespace

// QtTest finds the tests through the meta-object: initTestCase runs once before the others, and a
// slot whose name ends in _data supplies the rows for the slot named like it without that ending.
// A new test has to be declared among these private slots to be run.
class tst_RoutesViewModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        test::prepareEnvironment();
    }

    void loadsFromVolume_data();
    void loadsFromVolume();
    void noProviderOrNoFile();
    void failuresEmptyTheListAndNameTheCause_data();
    void failuresEmptyTheListAndNameTheCause();
    void setProvider();
    void supersededLoadIsDropped_data();
    void supersededLoadIsDropped();
    void selectingDrawsTheRouteAndClearingTakesItOff();
    void selectionOutlivesReloadsAndTheMap();
    void viaPointTexts_data();
    void viaPointTexts();
    void routePointRows_data();
    void routePointRows();
    void selectionFillsTheDetailAndClearingEmptiesIt();
};

void tst_RoutesViewModel::loadsFromVolume_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("navigator form, interleaved with waypoints and a track")
        << navigatorFile() << QStringList { "Pass Loop|3", "Unnamed Route|1", "Coast & Hills|2" };
    QTest::newRow("empty") << test::readFile(test::fixturePath(QStringLiteral("gpx/current-empty~hand.gpx")))
                           << QStringList {};
    // The track holds a point, so it is passed over because it is a track and not because it is
    // empty. A file without any route is an empty list, not an error.
    QTest::newRow("only waypoints and tracks")
        << gpx("<wpt lat=\"1\" lon=\"1\"><name>W</name></wpt><trk><trkseg><trkpt lat=\"1\" lon=\"1\"/></trkseg></trk>")
        << QStringList {};
}

void tst_RoutesViewModel::loadsFromVolume()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);

    QTemporaryDir volume;
    QVERIFY(volume.isValid());
    // The provider is given only the root of the volume, so the file has to lie at GPX/Current.gpx
    // beneath it to be found.
    QVERIFY(QDir(volume.path()).mkpath(QStringLiteral("GPX")));
    test::writeFile(volume.filePath(QStringLiteral("GPX/Current.gpx")), file);

    RoutesViewModel model;
    model.setProvider(std::make_shared<LocalGPXProvider>(volume.path()));
    QSignalSpy loading(&model, &RoutesViewModel::isLoadingChanged);
    test::awaitTask(model.loadRoutes());

    QCOMPARE(describe(model.routes()), expected);
    // One signal as the load starts and one as it ends. The spy is attached after setProvider, so
    // only the load itself is counted.
    QCOMPARE(loading.count(), 2);
    QCOMPARE(model.isLoading(), false);
    QCOMPARE(model.errorMessage(), std::nullopt);
    QCOMPARE(model.hasSelection(), false);

    RouteListModel* rows = model.routeModel();
    QCOMPARE(rows->rowCount(), expected.size());
    // Roles are looked up by name, as a QML delegate would do it. QHash::key gives 0 for a name
    // that no role has, so renaming a role does not stop the build but makes this loop ask for
    // role 0.
    const QHash<int, QByteArray> roles = rows->roleNames();
    for (int row = 0; row < rows->rowCount(); ++row) {
        const QModelIndex index = rows->index(row);
        QCOMPARE(QStringLiteral("%1|%2")
                     .arg(rows->data(index, roles.key("name")).toString())
                     .arg(rows->data(index, roles.key("pointCount")).toLongLong()),
            expected.at(row));
        // The row hands out the route's id as text, and it has to be the text uuidText makes,
        // because ids are compared in that form.
        QCOMPARE(rows->data(index, roles.key("routeId")).toString(), uuidText(model.routes().at(row).id));
    }
}

void tst_RoutesViewModel::noProviderOrNoFile()
{
    RoutesViewModel unset;
    // Without a provider the load has nothing to do and must not even flicker: looking at
    // isLoading afterwards would miss a switch on and off again, counting the signals does not.
    QSignalSpy loading(&unset, &RoutesViewModel::isLoadingChanged);
    QSignalSpy message(&unset, &RoutesViewModel::errorMessageChanged);
    test::awaitTask(unset.loadRoutes());
    QCOMPARE(unset.count(), 0);
    QCOMPARE(loading.count(), 0);
    QCOMPARE(message.count(), 0);

    RoutesViewModel model;
    // A reply holds optional bytes, then an optional failure text, then an optional gate. Here the
    // second reply has neither bytes nor a failure, which stands for a file that does not exist.
    // The first fills the list so that its emptying can be seen.
    model.setProvider(
        std::make_shared<ScriptedProvider>(QList<ScriptedProvider::Reply> { { oneRoute }, { std::nullopt } }));
    test::awaitTask(model.loadRoutes());
    QCOMPARE(model.count(), 1);
    test::awaitTask(model.loadRoutes());
    QCOMPARE(model.count(), 0);
    QCOMPARE(model.errorMessage(), std::nullopt);
    QCOMPARE(model.isLoading(), false);
}

void tst_RoutesViewModel::failuresEmptyTheListAndNameTheCause_data()
{
    QTest::addColumn<ScriptedProvider::Reply>("reply");
    QTest::addColumn<QString>("expectedStart");
    // The expected text is built from the exception's own what(), so its wording is not repeated
    // here. Path and cause have to be the ones the scripted provider puts into the error it
    // throws.
    QTest::newRow("read failure") << ScriptedProvider::Reply(std::nullopt, QStringLiteral("the cable was pulled"))
                                  << QStringLiteral("Failed to load routes: ")
            + QString::fromUtf8(
                GPXFileReadError(QStringLiteral("/volume/GPX/Current.gpx"), QStringLiteral("the cable was pulled"))
                    .what());
    // Only the start of the message is fixed for a parse failure; the detail after it comes from
    // the parser.
    QTest::newRow("damaged file") << ScriptedProvider::Reply(
        test::readFile(test::fixturePath(QStringLiteral("gpx/current-damaged~hand.gpx"))))
                                  << QStringLiteral("Failed to load routes: Failed to parse GPX file: ");
}

void tst_RoutesViewModel::failuresEmptyTheListAndNameTheCause()
{
    QFETCH(ScriptedProvider::Reply, reply);
    QFETCH(QString, expectedStart);

    RoutesViewModel model;
    // Three loads in order: a full list, so that there is something to empty, then the failure
    // under test, then a good file that shows the model recovers.
    model.setProvider(std::make_shared<ScriptedProvider>(
        QList<ScriptedProvider::Reply> { { navigatorFile() }, reply, { oneRoute } }));
    test::awaitTask(model.loadRoutes());
    QCOMPARE(model.count(), 3);

    test::awaitTask(model.loadRoutes());
    QVERIFY2(model.errorMessageText().startsWith(expectedStart), qPrintable(model.errorMessageText()));
    // A parse failure has to say more than the fixed prefix. For the read failure the expected
    // start is already the whole message and contains "cable", which exempts it from having to be
    // longer.
    QVERIFY(model.errorMessageText().size() > expectedStart.size() || expectedStart.contains(u"cable"));
    QCOMPARE(model.hasError(), true);
    QCOMPARE(model.count(), 0);
    QCOMPARE(model.isLoading(), false);

    test::awaitTask(model.loadRoutes());
    QCOMPARE(model.errorMessage(), std::nullopt);
    QCOMPARE(describe(model.routes()), QStringList { "Solo|2" });
}

void tst_RoutesViewModel::setProvider()
{
    RoutesViewModel model;
    model.setProvider(std::make_shared<ScriptedProvider>(QList<ScriptedProvider::Reply> { { oneRoute } }));
    test::awaitTask(model.loadRoutes());
    model.selectRouteAt(0);

    // Attached after the load and the selection, so the spies count only what setProvider itself
    // emits.
    QSignalSpy routes(&model, &RoutesViewModel::routesChanged);
    QSignalSpy selection(&model, &RoutesViewModel::selectedRouteChanged);
    QSignalSpy message(&model, &RoutesViewModel::errorMessageChanged);
    model.setProvider(std::make_shared<ScriptedProvider>(
        QList<ScriptedProvider::Reply> { { std::nullopt, QStringLiteral("unreadable") } }));
    // Counts cannot be negative, so a sum of 0 means that none of the three signals was sent.
    // Changing to another provider leaves list, selection and message alone until the next load.
    QCOMPARE(routes.count() + selection.count() + message.count(), 0);
    QCOMPARE(model.count(), 1);

    test::awaitTask(model.loadRoutes());
    QVERIFY(model.hasError());
    // The failed load reports its error but keeps the selection, so that the step below has both a
    // message and a selection to clear.
    QVERIFY(model.hasSelection());

    // Taking the provider away resets the model at once; no load is needed for it.
    model.setProvider(nullptr);
    QCOMPARE(model.count(), 0);
    QCOMPARE(model.hasSelection(), false);
    QCOMPARE(model.errorMessage(), std::nullopt);
}

void tst_RoutesViewModel::supersededLoadIsDropped_data()
{
    // The text picks the branch taken in the test while the first load is still held back;
    // expected is the list that has to be left after both loads have ended.
    QTest::addColumn<QString>("supersededBy");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("a newer load") << QStringLiteral("load") << QStringList { "Solo|2" };
    QTest::newRow("another source") << QStringLiteral("source") << QStringList { "Solo|2" };
    QTest::newRow("no source left") << QStringLiteral("none") << QStringList {};
}

void tst_RoutesViewModel::supersededLoadIsDropped()
{
    QFETCH(QString, supersededBy);
    QFETCH(QStringList, expected);

    // The overtaken load ends once with good routes and once with an error: neither its list nor
    // its message may reach the model.
    for (const bool olderFails : { false, true }) {
        // Declared before the model, so it is destroyed after it: the scripted reply keeps a
        // pointer to this gate.
        Gate gate;
        RoutesViewModel model;
        const ScriptedProvider::Reply slow(
            navigatorFile(), olderFails ? std::optional(QStringLiteral("late failure")) : std::nullopt, &gate);
        // For a newer load both replies come from one provider, the slow one first. In the other
        // cases the first provider has just the slow reply, because the second load asks another
        // provider or none.
        if (supersededBy == QLatin1String("load"))
            model.setProvider(
                std::make_shared<ScriptedProvider>(QList<ScriptedProvider::Reply> { slow, { oneRoute } }));
        else
            model.setProvider(std::make_shared<ScriptedProvider>(QList<ScriptedProvider::Reply> { slow }));
        // The task starts running at the call, as the next check shows, and then stays suspended
        // on the gate. It is kept in a variable so that it can be awaited later.
        QCoro::Task<> first = model.loadRoutes();
        QCOMPARE(model.isLoading(), true);

        if (supersededBy == QLatin1String("source"))
            model.setProvider(std::make_shared<ScriptedProvider>(QList<ScriptedProvider::Reply> { { oneRoute } }));
        if (supersededBy == QLatin1String("none"))
            model.setProvider(nullptr);
        // This second load ends while the first is still waiting, so the two finish in the reverse
        // of the order in which they began.
        test::awaitTask(model.loadRoutes());

        emit gate.opened();
        // Waits until the older load has really dealt with its late reply; without this the checks
        // below could run before it had a chance to do harm. A task can only be moved, hence
        // std::move.
        test::awaitTask(std::move(first));
        QCOMPARE(describe(model.routes()), expected);
        QCOMPARE(model.errorMessage(), std::nullopt);
        QCOMPARE(model.isLoading(), false);
    }
}

void tst_RoutesViewModel::selectingDrawsTheRouteAndClearingTakesItOff()
{
    MapViewModel map(nullptr);
    RoutesViewModel model;
    model.setMapViewModel(&map);
    model.setProvider(std::make_shared<ScriptedProvider>(QList<ScriptedProvider::Reply> { { navigatorFile() } }));
    test::awaitTask(model.loadRoutes());
    // Loading alone draws nothing; only a selection puts a line on the map.
    QCOMPARE(map.explorePolylines().size(), 0);

    // A waypoint that is on the map before any route is drawn, to show at the end that clearing
    // the route leaves it in place. The camera is noted after it is shown, so that a move caused
    // by it is not put down to the route.
    const WaypointAnnotation shown { QUuid(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}")),
        QStringLiteral("W"), Coordinate { 1, 1 }, QStringLiteral("Flag, Blue"), QStringLiteral("flag"), false };
    map.showWaypoints({ shown });
    const QString before = cameraText(map);

    QSignalSpy selection(&model, &RoutesViewModel::selectedRouteChanged);
    model.selectRouteAt(0);
    QCOMPARE(selection.count(), 1);
    QCOMPARE(model.selectedRouteName(), QStringLiteral("Pass Loop"));
    QCOMPARE(map.explorePolylines().size(), 1);
    const ExplorePolyline& line = map.explorePolylines().front();
    QCOMPARE(line.id, 1);
    QCOMPARE(line.color, QColor(QStringLiteral("#007AFF")));
    QCOMPARE(line.lineType, ExplorePolylineType::track);
    QCOMPARE(line.coordinates, RouteMarkers::routePolylineCoordinates(model.routes().front().routePoints));
    // Comparing with routePolylineCoordinates would also succeed if both sides were empty; the
    // size check rules that out.
    QVERIFY(line.coordinates.size() >= 3);
    QList<qint64> markerIds;
    for (const ExploreAnnotation& marker : map.exploreAnnotations())
        markerIds.append(marker.id);
    // Marker ids count up from 100 in the order of the points, so the loop's three points give
    // 100, 101 and 102.
    QCOMPARE(markerIds, (QList<qint64> { 100, 101, 102 }));
    QVERIFY(cameraText(map) != before);

    // One point makes no line, but its marker is still framed.
    const QString framedLoop = cameraText(map);
    model.selectRouteAt(1);
    QCOMPARE(model.selectedRouteName(), QStringLiteral("Unnamed Route"));
    QCOMPARE(map.explorePolylines().size(), 0);
    QCOMPARE(map.exploreAnnotations().size(), 1);
    QVERIFY(cameraText(map) != framedLoop);

    // Three routes have rows 0 to 2. A row past the end is ignored and the earlier selection
    // stays; it does not clear it.
    model.selectRouteAt(3);
    QCOMPARE(model.selectedRouteName(), QStringLiteral("Unnamed Route"));

    const QString framedPoint = cameraText(map);
    model.clearSelection();
    QCOMPARE(model.hasSelection(), false);
    QCOMPARE(map.explorePolylines().size(), 0);
    QCOMPARE(map.exploreAnnotations().size(), 0);
    // Clearing removes the route's line and markers only: the waypoint stays, and the camera keeps
    // its last frame instead of going back to where it was before.
    QCOMPARE(map.allWaypoints(), std::optional<QList<WaypointAnnotation>>({ shown }));
    QCOMPARE(cameraText(map), framedPoint);
}

// Every listing draws new ids: the chosen route is found again in it by its name (of two
// namesakes, the same one of them), keeps its line on the map, and goes with a listing
// that no longer holds it. A failed read keeps it.
void tst_RoutesViewModel::selectionOutlivesReloadsAndTheMap()
{
    // The namesakes differ in their number of points, one and two, so pointCount tells which of
    // them was found again.
    const QByteArray twins = gpx("<rte><name>Twin</name><rtept lat=\"1\" lon=\"1\"/></rte>"
                                 "<rte><name>Twin</name><rtept lat=\"3\" lon=\"3\"/><rtept lat=\"4\" lon=\"4\"/></rte>");
    // Held by pointer so that the map can be destroyed in the middle of the test while the model
    // still refers to it.
    auto map = std::make_unique<MapViewModel>(nullptr);
    RoutesViewModel model;
    model.setMapViewModel(map.get());
    // Six replies for the six loads below, in this order. A load added between them would shift
    // all the later ones.
    model.setProvider(std::make_shared<ScriptedProvider>(QList<ScriptedProvider::Reply> { { navigatorFile() },
        { navigatorFile() }, { std::nullopt, QStringLiteral("unreadable") }, { oneRoute }, { twins }, { twins } }));
    test::awaitTask(model.loadRoutes());
    model.selectRouteAt(2);
    const QUuid selected = model.selectedRoute()->id;
    // A copy, not a reference, so the line drawn before the reload can be compared with the one
    // drawn after it.
    const QList<ExplorePolyline> line = map->explorePolylines();
    QCOMPARE(line.size(), 1);

    test::awaitTask(model.loadRoutes());
    QVERIFY(model.hasSelection());
    QVERIFY(model.selectedRoute()->id != selected);
    QCOMPARE(model.selectedRoute()->id, model.routes().at(2).id);
    QCOMPARE(model.selectedRouteName(), QStringLiteral("Coast & Hills"));
    QCOMPARE(map->explorePolylines().size(), 1);
    QCOMPARE(map->explorePolylines().front().coordinates, line.front().coordinates);

    test::awaitTask(model.loadRoutes());
    QVERIFY(model.hasError());
    // The failure empties the list, yet the selected route stays readable, so the selection cannot
    // be a mere row number.
    QCOMPARE(model.selectedRouteName(), QStringLiteral("Coast & Hills"));

    test::awaitTask(model.loadRoutes());
    QCOMPARE(model.hasSelection(), false);
    QCOMPARE(map->explorePolylines().size(), 0);

    test::awaitTask(model.loadRoutes());
    // Selects the second of the two namesakes. Taking the first match by name after the reload
    // would give row 0 with one point instead of row 1 with two.
    model.selectRouteAt(1);
    test::awaitTask(model.loadRoutes());
    QCOMPARE(model.selectedRoute()->id, model.routes().at(1).id);
    QCOMPARE(model.selectedRoute()->pointCount, 2);

    map.reset();
    // The model has to notice by itself that the map is gone; selecting and clearing then go on
    // without drawing.
    QCOMPARE(model.mapViewModel(), nullptr);
    model.selectRouteAt(0);
    QCOMPARE(model.selectedRouteName(), QStringLiteral("Twin"));
    model.clearSelection();
    QCOMPARE(model.hasSelection(), false);
}

void tst_RoutesViewModel::viaPointTexts_data()
{
    QTest::addColumn<QByteArray>("points");
    QTest::addColumn<QString>("text");
    // A route point counts as a via point unless its extensions hold a ShapingPoint element.
    const QByteArray via = "<rtept lat=\"1\" lon=\"1\"/>";
    const QByteArray shaping = "<rtept lat=\"2\" lon=\"2\"><extensions><trp:ShapingPoint/></extensions></rtept>";
    QTest::newRow("none") << QByteArray() << "0 via points";
    QTest::newRow("only shaping") << shaping << "0 via points";
    // The explicit QByteArray gives the value exactly the column's type, which QtTest checks, even
    // where the + operator is set up to return an expression object instead.
    QTest::newRow("one") << QByteArray(shaping + via + shaping) << "1 via point";
    QTest::newRow("two") << QByteArray(via + shaping + via) << "2 via points";
    // Only 1 takes the singular: 0 is plural, and so is 11 although it ends in 1.
    QTest::newRow("eleven") << via.repeated(11) << "11 via points";
}

// The caption under a route's name counts its via points, shaping points left out.
void tst_RoutesViewModel::viaPointTexts()
{
    QFETCH(QByteArray, points);
    QFETCH(QString, text);
    RoutesViewModel model;
    model.setProvider(std::make_shared<ScriptedProvider>(
        QList<ScriptedProvider::Reply> { { gpx("<rte><name>R</name>" + points + "</rte>") } }));
    test::awaitTask(model.loadRoutes());
    RouteListModel* rows = model.routeModel();
    QCOMPARE(rows->rowCount(), 1);
    QCOMPARE(rows->data(rows->index(0), rows->roleNames().key("viaPointText")).toString(), text);
}

void tst_RoutesViewModel::routePointRows_data()
{
    QTest::addColumn<QList<GPXPreviewRoutePoint>>("points");
    QTest::addColumn<QStringList>("rows"); // name|role|coordinates|routing|level|scenic popular hills

    // Each point, shaping points included, gets a routing mode, a level and the scenic and hills
    // flags, while popular stays unset. The empty fields and "000" expected for shaping points
    // therefore show that the row model leaves these values out for them; "101" stands for scenic
    // and hills without popular.
    const auto point = [](std::optional<QString> name, bool via, double lat, double lon) {
        GPXPreviewRoutePoint p;
        p.name = std::move(name);
        p.isViaPoint = via;
        p.coordinate = { lat, lon };
        p.routingMode = QStringLiteral("Adventurous");
        p.adventurousLevel = QStringLiteral("Level 3");
        p.isScenic = true;
        p.isHills = true;
        return p;
    };
    QTest::newRow("no points") << QList<GPXPreviewRoutePoint> {} << QStringList {};
    // A lone via point is the start. The shaping point after it does not become the end, though it
    // is last in the list.
    QTest::newRow("one via point first, then shaping") << QList<GPXPreviewRoutePoint> {
        point(QStringLiteral("Home"), true, 47.5, 8.25), point(QStringLiteral("Bend"), false, 47.6, 8.3)
    } << QStringList { "Home|Start|47.50000, 8.25000|Adventurous|Level 3|101", "Bend|Shaping|47.60000, 8.30000|||000" };
    // Start and End go to the first and the last via point, and those between them are Via.
    QTest::newRow("start, via, end around a shaping point")
        << QList<GPXPreviewRoutePoint> { point(QStringLiteral("A"), true, 1, 2),
               point(QStringLiteral("B"), false, 3, 4), point(QStringLiteral("C"), true, 5, 6),
               point(QStringLiteral("D"), true, 7, 8) }
        << QStringList { "A|Start|1.00000, 2.00000|Adventurous|Level 3|101", "B|Shaping|3.00000, 4.00000|||000",
               "C|Via|5.00000, 6.00000|Adventurous|Level 3|101", "D|End|7.00000, 8.00000|Adventurous|Level 3|101" };
    // A position standing in for the name has four decimals, the coordinates column five:
    // 46.123456 becomes 46.1235 in the one and 46.12346 in the other.
    QTest::newRow("a point without a name shows its position")
        << QList<GPXPreviewRoutePoint> { point(std::nullopt, true, -33.8688, 151.2093),
               point(std::nullopt, true, 46.123456, -8.5) }
        << QStringList { "-33.8688, 151.2093|Start|-33.86880, 151.20930|Adventurous|Level 3|101",
               "46.1235, -8.5000|End|46.12346, -8.50000|Adventurous|Level 3|101" };
}

void tst_RoutesViewModel::routePointRows()
{
    QFETCH(QList<GPXPreviewRoutePoint>, points);
    QFETCH(QStringList, rows);
    // The row model is filled directly here, without a file or a view model, so the cases do not
    // depend on the GPX reader.
    RoutePointRowModel model;
    model.setRoutePoints(points);
    QStringList shown;
    const QHash<int, QByteArray> roles = model.roleNames();
    const auto text
        = [&](int row, const char* role) { return model.data(model.index(row), roles.key(role)).toString(); };
    const auto flag = [&](int row, const char* role) {
        return model.data(model.index(row), roles.key(role)).toBool() ? QStringLiteral("1") : QStringLiteral("0");
    };
    for (int row = 0; row < model.rowCount(); ++row) {
        shown.append(QStringList { text(row, "name"), text(row, "roleText"), text(row, "coordinates"),
            text(row, "routingMethod"), text(row, "adventurousLevel"),
            flag(row, "isScenic") + flag(row, "isPopular") + flag(row, "isHills") }
                         .join(QLatin1Char('|')));
    }
    QCOMPARE(shown, rows);
    // Read by name as QML does. An unknown property would give an invalid value that converts to
    // 0, which only the row without points would accept.
    QCOMPARE(model.property("count").toInt(), rows.size());
}

// The detail overlay reads the selected route's counts and rows from the model; clearing
// the selection, or a provider of none, empties them.
void tst_RoutesViewModel::selectionFillsTheDetailAndClearingEmptiesIt()
{
    RoutesViewModel model;
    // The first route has a via point, a shaping point and a via point; the second has no points
    // at all.
    model.setProvider(std::make_shared<ScriptedProvider>(QList<ScriptedProvider::Reply> {
        { gpx("<rte><name>Loop</name><rtept lat=\"1\" lon=\"1\"><name>A</name></rtept>"
              "<rtept lat=\"2\" lon=\"2\"><extensions><trp:ShapingPoint/></extensions></rtept>"
              "<rtept lat=\"3\" lon=\"3\"><name>C</name></rtept></rte><rte><name>Empty</name></rte>") } }));
    test::awaitTask(model.loadRoutes());
    // With no selection the id is an empty string, not the text of a null id.
    QCOMPARE(model.selectedRouteId(), QString());

    model.selectRouteAt(0);
    QCOMPARE(model.selectedRouteId(), uuidText(model.routes().at(0).id));
    // The point count includes the shaping point, the via count does not: 3 against 2.
    QCOMPARE(model.selectedRoutePointCount(), 3);
    QCOMPARE(model.selectedRouteViaPointCount(), 2);
    QCOMPARE(model.selectedRoutePoints()->rowCount(), 3);
    QCOMPARE(model.selectedRoutePoints()->rows().at(2).role, WaypointRole::end);

    // A route without points can be selected too, and it has to replace the three rows of the
    // route before it.
    model.selectRouteAt(1);
    QCOMPARE(model.selectedRoutePointCount(), 0);
    QCOMPARE(model.selectedRouteViaPointCount(), 0);
    QCOMPARE(model.selectedRoutePoints()->rowCount(), 0);

    // Selected again so that clearing has rows to remove; the same is done before the provider is
    // taken away.
    model.selectRouteAt(0);
    model.clearSelection();
    QCOMPARE(model.selectedRouteId(), QString());
    QCOMPARE(model.selectedRoutePoints()->rowCount(), 0);

    model.selectRouteAt(0);
    model.setProvider(nullptr);
    QCOMPARE(model.hasSelection(), false);
    QCOMPARE(model.selectedRoutePoints()->rowCount(), 0);
}

// Runs the tests with a QCoreApplication and no GUI. The class is declared in a source file, so
// the output of moc has to be included after it.
QTEST_GUILESS_MAIN(tst_RoutesViewModel)
#include "tst_RoutesViewModel.moc"
