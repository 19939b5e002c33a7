#include "app/RouteMarkers.h"
#include "device/LocalGPXProvider.h"
#include "platform/UuidText.h"
#include "screens/currentgpx/RoutesViewModel.h"
#include "screens/map/MapViewModel.h"
#include "tests/screens/currentgpx/ScriptedGPXProvider.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using namespace wl;
using wl::test::Gate;
using wl::test::ScriptedProvider;

namespace {

QByteArray gpx(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"zumo XT2\">\n" + body
        + "\n</gpx>\n";
}

QByteArray navigatorFile()
{
    return test::readFile(test::fixturePath(QStringLiteral("gpx/current-navigator~hand.gpx")));
}

// "name|point count" per route, in list order.
QStringList describe(const QList<GPXPreviewItem>& routes)
{
    QStringList rows;
    for (const GPXPreviewItem& route : routes) {
        if (route.type != GPXPreviewItemType::route)
            rows.append(QStringLiteral("not a route"));
        rows.append(QStringLiteral("%1|%2").arg(route.name).arg(route.pointCount));
    }
    return rows;
}

// Where the camera was sent, as text; "automatic" when the map frames its content itself.
QString cameraText(const MapViewModel& map)
{
    const std::optional<GeoRegion>& region = map.cameraPosition().region;
    if (!region)
        return QStringLiteral("automatic");
    return QStringLiteral("%1 %2 %3 %4")
        .arg(region->centre.latitude)
        .arg(region->centre.longitude)
        .arg(region->latitudeSpan)
        .arg(region->longitudeSpan);
}

const QByteArray oneRoute = gpx("<rte><name>Solo</name><rtept lat=\"1\" lon=\"1\"/><rtept lat=\"2\" lon=\"2\"/></rte>");

} // namespace

class tst_RoutesViewModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::prepareEnvironment(); }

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
};

void tst_RoutesViewModel::loadsFromVolume_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("navigator form, interleaved with waypoints and a track")
        << navigatorFile() << QStringList { "Pass Loop|3", "Unnamed Route|1", "Coast & Hills|2" };
    QTest::newRow("empty") << test::readFile(test::fixturePath(QStringLiteral("gpx/current-empty~hand.gpx")))
                           << QStringList {};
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
    QVERIFY(QDir(volume.path()).mkpath(QStringLiteral("GPX")));
    test::writeFile(volume.filePath(QStringLiteral("GPX/Current.gpx")), file);

    RoutesViewModel model;
    model.setProvider(std::make_shared<LocalGPXProvider>(volume.path()));
    QSignalSpy loading(&model, &RoutesViewModel::isLoadingChanged);
    test::awaitTask(model.loadRoutes());

    QCOMPARE(describe(model.routes()), expected);
    QCOMPARE(loading.count(), 2);
    QCOMPARE(model.isLoading(), false);
    QCOMPARE(model.errorMessage(), std::nullopt);
    QCOMPARE(model.hasSelection(), false);

    RouteListModel* rows = model.routeModel();
    QCOMPARE(rows->rowCount(), expected.size());
    const QHash<int, QByteArray> roles = rows->roleNames();
    for (int row = 0; row < rows->rowCount(); ++row) {
        const QModelIndex index = rows->index(row);
        QCOMPARE(QStringLiteral("%1|%2")
                     .arg(rows->data(index, roles.key("name")).toString())
                     .arg(rows->data(index, roles.key("pointCount")).toLongLong()),
            expected.at(row));
        QCOMPARE(rows->data(index, roles.key("routeId")).toString(), uuidText(model.routes().at(row).id));
    }
}

void tst_RoutesViewModel::noProviderOrNoFile()
{
    RoutesViewModel unset;
    QSignalSpy loading(&unset, &RoutesViewModel::isLoadingChanged);
    QSignalSpy message(&unset, &RoutesViewModel::errorMessageChanged);
    test::awaitTask(unset.loadRoutes());
    QCOMPARE(unset.count(), 0);
    QCOMPARE(loading.count(), 0);
    QCOMPARE(message.count(), 0);

    RoutesViewModel model;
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
    QTest::newRow("read failure") << ScriptedProvider::Reply(std::nullopt, QStringLiteral("the cable was pulled"))
                                  << QStringLiteral("Failed to load routes: ")
            + QString::fromUtf8(
                GPXFileReadError(QStringLiteral("/volume/GPX/Current.gpx"), QStringLiteral("the cable was pulled"))
                    .what());
    QTest::newRow("damaged file") << ScriptedProvider::Reply(
        test::readFile(test::fixturePath(QStringLiteral("gpx/current-damaged~hand.gpx"))))
                                  << QStringLiteral("Failed to load routes: Failed to parse GPX file: ");
}

void tst_RoutesViewModel::failuresEmptyTheListAndNameTheCause()
{
    QFETCH(ScriptedProvider::Reply, reply);
    QFETCH(QString, expectedStart);

    RoutesViewModel model;
    model.setProvider(std::make_shared<ScriptedProvider>(
        QList<ScriptedProvider::Reply> { { navigatorFile() }, reply, { oneRoute } }));
    test::awaitTask(model.loadRoutes());
    QCOMPARE(model.count(), 3);

    test::awaitTask(model.loadRoutes());
    QVERIFY2(model.errorMessageText().startsWith(expectedStart), qPrintable(model.errorMessageText()));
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

    QSignalSpy routes(&model, &RoutesViewModel::routesChanged);
    QSignalSpy selection(&model, &RoutesViewModel::selectedRouteChanged);
    QSignalSpy message(&model, &RoutesViewModel::errorMessageChanged);
    model.setProvider(std::make_shared<ScriptedProvider>(
        QList<ScriptedProvider::Reply> { { std::nullopt, QStringLiteral("unreadable") } }));
    QCOMPARE(routes.count() + selection.count() + message.count(), 0);
    QCOMPARE(model.count(), 1);

    test::awaitTask(model.loadRoutes());
    QVERIFY(model.hasError());
    QVERIFY(model.hasSelection());

    model.setProvider(nullptr);
    QCOMPARE(model.count(), 0);
    QCOMPARE(model.hasSelection(), false);
    QCOMPARE(model.errorMessage(), std::nullopt);
}

void tst_RoutesViewModel::supersededLoadIsDropped_data()
{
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

    for (const bool olderFails : { false, true }) {
        Gate gate;
        RoutesViewModel model;
        const ScriptedProvider::Reply slow(
            navigatorFile(), olderFails ? std::optional(QStringLiteral("late failure")) : std::nullopt, &gate);
        if (supersededBy == QLatin1String("load"))
            model.setProvider(
                std::make_shared<ScriptedProvider>(QList<ScriptedProvider::Reply> { slow, { oneRoute } }));
        else
            model.setProvider(std::make_shared<ScriptedProvider>(QList<ScriptedProvider::Reply> { slow }));
        QCoro::Task<> first = model.loadRoutes();
        QCOMPARE(model.isLoading(), true);

        if (supersededBy == QLatin1String("source"))
            model.setProvider(std::make_shared<ScriptedProvider>(QList<ScriptedProvider::Reply> { { oneRoute } }));
        if (supersededBy == QLatin1String("none"))
            model.setProvider(nullptr);
        test::awaitTask(model.loadRoutes());

        emit gate.opened();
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
    QCOMPARE(map.explorePolylines().size(), 0);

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
    QVERIFY(line.coordinates.size() >= 3);
    QList<qint64> markerIds;
    for (const ExploreAnnotation& marker : map.exploreAnnotations())
        markerIds.append(marker.id);
    QCOMPARE(markerIds, (QList<qint64> { 100, 101, 102 }));
    QVERIFY(cameraText(map) != before);

    // One point makes no line, but its marker is still framed.
    const QString framedLoop = cameraText(map);
    model.selectRouteAt(1);
    QCOMPARE(model.selectedRouteName(), QStringLiteral("Unnamed Route"));
    QCOMPARE(map.explorePolylines().size(), 0);
    QCOMPARE(map.exploreAnnotations().size(), 1);
    QVERIFY(cameraText(map) != framedLoop);

    model.selectRouteAt(3);
    QCOMPARE(model.selectedRouteName(), QStringLiteral("Unnamed Route"));

    const QString framedPoint = cameraText(map);
    model.clearSelection();
    QCOMPARE(model.hasSelection(), false);
    QCOMPARE(map.explorePolylines().size(), 0);
    QCOMPARE(map.exploreAnnotations().size(), 0);
    QCOMPARE(map.allWaypoints(), std::optional<QList<WaypointAnnotation>>({ shown }));
    QCOMPARE(cameraText(map), framedPoint);
}

void tst_RoutesViewModel::selectionOutlivesReloadsAndTheMap()
{
    auto map = std::make_unique<MapViewModel>(nullptr);
    RoutesViewModel model;
    model.setMapViewModel(map.get());
    model.setProvider(std::make_shared<ScriptedProvider>(
        QList<ScriptedProvider::Reply> { { navigatorFile() }, { navigatorFile() } }));
    test::awaitTask(model.loadRoutes());
    model.selectRouteAt(2);
    const QUuid selected = model.selectedRoute()->id;

    test::awaitTask(model.loadRoutes());
    QCOMPARE(model.selectedRoute()->id, selected);
    for (const GPXPreviewItem& route : model.routes())
        QVERIFY(route.id != selected);

    map.reset();
    QCOMPARE(model.mapViewModel(), nullptr);
    model.selectRouteAt(0);
    QCOMPARE(model.selectedRouteName(), QStringLiteral("Pass Loop"));
    model.clearSelection();
    QCOMPARE(model.hasSelection(), false);
}

QTEST_GUILESS_MAIN(tst_RoutesViewModel)
#include "tst_RoutesViewModel.moc"
