/*
 * Checks the state behind the map screen without showing a map: the layers on display, the camera
 * region, waypoint editing, and the style and traffic preferences. Most tests build a MapViewModel
 * without settings, call its show, focus or edit operations in turn and read the result back, so
 * later steps rest on the state left by earlier ones. Region fitting and coordinate parsing are
 * static functions tested from data rows. Tests of preferences use a settings file in a temporary
 * folder, and signal spies tell which changes were announced. Coordinates that are not a number or
 * are out of range recur throughout, as they must never move the camera.
 */
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "screens/map/MapViewModel.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

using wl::Coordinate;
using wl::MapViewModel;

// Test data columns hold their values through Qt's meta-type system, so both types are declared to
// it. The macro specialises a Qt template and has to stand at global scope, outside the namespace
// below.
Q_DECLARE_METATYPE(QList<Coordinate>)
Q_DECLARE_METATYPE(std::optional<Coordinate>)

namespace {

// Stands for a missing latitude or longitude. It is unequal to everything, itself included, and
// every ordering comparison with it is false, so a range check has to be written to refuse it.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Expected values such as 18 / 0.7 have no exact double, so a difference below a thousandth of a
// degree passes. If either side is not a number the comparison is false, so such a result fails
// the test.
bool close(double a, double b)
{
    return std::abs(a - b) < 1e-3;
}

// The waypoints differ in id and position alone; the other fields are filler. The id must be text
// that QUuid can read, since malformed text gives a null id and two such waypoints could not be
// told apart.
wl::WaypointAnnotation waypoint(const char* id, double latitude, double longitude)
{
    return { QUuid(QString::fromLatin1(id)), QStringLiteral("wp"), { latitude, longitude },
        QStringLiteral("Flag, Blue"), QStringLiteral("mappin"), false };
}

// Fixed ids let a test name a waypoint again after handing it over.
const char* idA = "{00000000-0000-0000-0000-00000000000a}";
const char* idB = "{00000000-0000-0000-0000-00000000000b}";

} // namespace

class TestMapViewModel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void fittingRegion_data();
    void fittingRegion();
    void parseLatLonText_data();
    void parseLatLonText();
    void preferencesAreReadAndWritten();
    void showOperationsReplaceAndClearTheirLayers();
    void showTripRouteFitsToTheTripRouteOnly();
    void focusWaypointHighlightsAndCentres();
    void gpxPreviewFitsOnlyWhenAsked();
    void editingMovesAndRestoresTheWaypoint();
    void coordinatesWithoutAPositionNeverReachTheCamera();
    void trafficOverlayNeedsTheStandardMapAndAServer_data();
    void trafficOverlayNeedsTheStandardMapAndAServer();
};

// Spans are the extent of the points times 1.8: latitudes 10 to 20 give 18, longitudes 5 to 6 give
// 1.8. Top and bottom are the shares of the map's height hidden by panels. They alter the latitude
// figures and leave longitude alone.
void TestMapViewModel::fittingRegion_data()
{
    QTest::addColumn<QList<Coordinate>>("coordinates");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("bottom");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("latitudeSpan");
    QTest::addColumn<double>("longitudeSpan");
    // A single point has no extent, so the span comes out as the minimum of 0.01 instead of zero.
    QTest::newRow("one point") << QList<Coordinate> { { 47, 8 } } << 0.0 << 0.0 << 47.0 << 8.0 << 0.01 << 0.01;
    // With the bottom 0.3 covered, the 18 degrees must fit in the other 0.7: 18 / 0.7 is about
    // 25.714. The centre moves south by half the inset, 0.15 * 25.714 = 3.857, to about 11.143.
    // The region then runs from -1.714 to 24, its lowest 7.714 degrees lie under the panel, and 6
    // to 24 stays in sight, centred on 15.
    QTest::newRow("bottom panel") << QList<Coordinate> { { 10, 5 }, { 20, 6 } } << 0.0 << 0.3 << 15.0 - 0.15 * 18 / 0.7
                                  << 5.5 << 18 / 0.7 << 1.8;
    // The mirror case: 18 / 0.75 = 24 and the centre moves north by 0.125 * 24 = 3, to 18. The
    // region is 6 to 30, with 24 to 30 under the panel.
    QTest::newRow("top panel") << QList<Coordinate> { { 10, 5 }, { 20, 6 } } << 0.25 << 0.0 << 15.0 + 0.125 * 18 / 0.75
                               << 5.5 << 18 / 0.75 << 1.8;
    // 0.5 and 0.5 add up to the whole height. Nothing would be left to fit into and the division
    // would be by zero, so the result is the one without insets.
    QTest::newRow("insets of one or more are ignored")
        << QList<Coordinate> { { 10, 5 }, { 20, 6 } } << 0.5 << 0.5 << 15.0 << 5.5 << 18.0 << 1.8;
    QTest::newRow("negative insets are ignored")
        << QList<Coordinate> { { 10, 5 }, { 20, 6 } } << -0.2 << 0.0 << 15.0 << 5.5 << 18.0 << 1.8;
    // Three of the five points drop out: one is not a number, latitude 95 is beyond the pole and
    // longitude 200 is beyond 180. The figures are those of the two points left.
    QTest::newRow("points without a position are left out")
        << QList<Coordinate> { { notANumber, 0 }, { 10, 5 }, { 95, 0 }, { 20, 6 }, { 0, 200 } } << 0.0 << 0.0 << 15.0
        << 5.5 << 18.0 << 1.8;
    // Unclamped, the spans would be 160 * 1.8 = 288 and 340 * 1.8 = 612.
    QTest::newRow("span clamped to the world")
        << QList<Coordinate> { { -80, -170 }, { 80, 170 } } << 0.0 << 0.0 << 0.0 << 0.0 << 180.0 << 360.0;
}

void TestMapViewModel::fittingRegion()
{
    QFETCH(QList<Coordinate>, coordinates);
    QFETCH(double, top);
    QFETCH(double, bottom);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, latitudeSpan);
    QFETCH(double, longitudeSpan);
    const std::optional<wl::GeoRegion> region = MapViewModel::fittingRegion(coordinates, top, bottom);
    // QVERIFY leaves the test function when it fails, so the lines below never read an empty
    // optional.
    QVERIFY(region);
    QVERIFY2(close(region->centre.latitude, latitude), qPrintable(QString::number(region->centre.latitude)));
    QVERIFY(close(region->centre.longitude, longitude));
    QVERIFY2(close(region->latitudeSpan, latitudeSpan), qPrintable(QString::number(region->latitudeSpan)));
    QVERIFY(close(region->longitudeSpan, longitudeSpan));
}

// The text is accepted with or without labels, but it must split at the comma into exactly two
// numbers that make a position. Anything else gives an empty optional, never a partial or a zero
// coordinate.
void TestMapViewModel::parseLatLonText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<Coordinate>>("expected");
    QTest::newRow("bare") << QStringLiteral("48.13700, 11.57500")
                          << std::optional<Coordinate>(Coordinate { 48.137, 11.575 });
    QTest::newRow("labelled") << QStringLiteral("Lat: -33.86, Lon: 151.21")
                              << std::optional<Coordinate>(Coordinate { -33.86, 151.21 });
    QTest::newRow("unknown") << QStringLiteral("Unknown") << std::optional<Coordinate>();
    QTest::newRow("invalid") << QStringLiteral("Invalid Pos") << std::optional<Coordinate>();
    QTest::newRow("three pieces") << QStringLiteral("1, 2, 3") << std::optional<Coordinate>();
    QTest::newRow("not a number") << QStringLiteral("north, 2") << std::optional<Coordinate>();
    // With the line break removed this would be the valid pair 1, 2, so the empty result shows
    // that it is not removed.
    QTest::newRow("line break is not trimmed") << QStringLiteral("1\n, 2") << std::optional<Coordinate>();
    QTest::newRow("out of range") << QStringLiteral("91, 2") << std::optional<Coordinate>();
    // Number parsers commonly accept "nan" as a value, so reading a number is not enough; it must
    // also lie in range.
    QTest::newRow("nan text") << QStringLiteral("nan, 2") << std::optional<Coordinate>();
}

void TestMapViewModel::parseLatLonText()
{
    QFETCH(QString, text);
    QFETCH(std::optional<Coordinate>, expected);
    QCOMPARE(MapViewModel::parseLatLonText(text), expected);
}

void TestMapViewModel::preferencesAreReadAndWritten()
{
    QTemporaryDir folder;
    wl::Settings settings(folder.filePath(QStringLiteral("settings.ini")));
    // Neither stored value is one the model knows: "satellite" names no style and "yes please" is
    // no boolean. The model must fall back to the standard map without traffic.
    settings.setValue(QStringLiteral("mapStyleOption"), QStringLiteral("satellite"));
    settings.setValue(QStringLiteral("mapShowsTraffic"), QStringLiteral("yes please"));
    {
        MapViewModel model(&settings);
        QCOMPARE(model.mapStyleOption(), MapViewModel::MapStyleOption::standard);
        QCOMPARE(model.showsTraffic(), false);
        // Reading never writes back.
        QCOMPARE(settings.value(QStringLiteral("mapStyleOption")).toString(), QStringLiteral("satellite"));
        // The setters do write. The block then ends the first model, and the second one can learn
        // the new values from the settings alone.
        model.setMapStyleOption(MapViewModel::MapStyleOption::imagery);
        model.setShowsTraffic(true);
    }
    QCOMPARE(settings.string(QStringLiteral("mapStyleOption")), std::optional<QString>(QStringLiteral("imagery")));
    MapViewModel again(&settings);
    QCOMPARE(again.mapStyleOption(), MapViewModel::MapStyleOption::imagery);
    QCOMPARE(again.showsTraffic(), true);
}

void TestMapViewModel::showOperationsReplaceAndClearTheirLayers()
{
    // The model also works without settings, which suits tests that do not touch preferences.
    MapViewModel model(nullptr);
    model.showGPXPreview(
        { wl::ExplorePolyline { 1, { { 1, 1 }, { 2, 2 } }, Qt::red, wl::ExplorePolylineType::track } }, {}, false);
    model.showWaypoints({ waypoint(idA, 47, 8), waypoint(idB, 47.1, 8.2) });
    QCOMPARE(model.displayMode(), MapViewModel::MapDisplayMode::showingWaypoints);
    QCOMPARE(model.allWaypoints()->size(), 2);
    QCOMPARE(model.explorePolylines().size(), 1); // a preview stays with the waypoints
    QVERIFY(model.hasContent());

    model.showTrackLog({ { 10, 5 }, { 20, 6 } }, {}, 0.3);
    QVERIFY(!model.allWaypoints());
    QVERIFY(model.explorePolylines().isEmpty());
    // The points and the inset are those of the "bottom panel" row above, so the centre is again
    // about 11.143. Showing a track log also removed the waypoints and the preview.
    QCOMPARE(model.bottomInsetFraction(), 0.3);
    QVERIFY(close(model.lastKnownRegion()->centre.latitude, 15.0 - 0.15 * 18 / 0.7));
    QVERIFY(!model.hasContent()); // the track layers do not count

    model.clearTrackLog();
    QVERIFY(!model.trackLogPolyline());
    // The inset belongs to the track log and goes with it; left at 0.3, it would go on shifting
    // later fits.
    QCOMPARE(model.bottomInsetFraction(), 0.0);
    QCOMPARE(model.displayMode(), MapViewModel::MapDisplayMode::showingTrip);

    model.showPOIs(
        { { QUuid::createUuid(), QStringLiteral("Fuel"), { 45, 7 }, QStringLiteral("fuelpump"), std::nullopt } });
    QCOMPARE(model.poiAnnotations()->size(), 1);
    // Showing an empty list takes the layer away altogether, so there is no value afterwards, not
    // a list of size 0.
    model.showPOIs({});
    QVERIFY(!model.poiAnnotations());

    model.setMapSearchAnnotations({ { QUuid::createUuid(), QStringLiteral("Café"), { 1, 1 }, false } });
    // Starts an edit so that clearOverlays has one to end. Mode and coordinate must both be reset,
    // or the model would be left half in editing.
    model.beginEditing({ 45, 7 });
    model.clearOverlays();
    QCOMPARE(model.editingMode(), wl::MapEditingMode::none);
    QVERIFY(!model.editingWaypointCoordinate());
    QCOMPARE(model.displayMode(), MapViewModel::MapDisplayMode::idle);
    QCOMPARE(model.mapSearchAnnotations().size(), 1); // the place search keeps its results
    // Clearing the layers does not forget where the map was looking.
    QVERIFY(model.lastKnownRegion());
}

void TestMapViewModel::showTripRouteFitsToTheTripRouteOnly()
{
    MapViewModel model(nullptr);
    const wl::GPXRoute gpx { QUuid::createUuid(), QStringLiteral("gpx"),
        { wl::GPXPoint { 10, 10 }, wl::GPXPoint { 12, 12 } } };
    // A trip route without points keeps the camera; it does not fall back to the GPX route.
    model.showTripRoute(wl::GPXRoute { QUuid::createUuid(), QStringLiteral("trip"), {} }, gpx,
        { { QUuid(QString::fromLatin1(idA)), QStringLiteral("Start"), wl::WaypointRole::start,
              QStringLiteral("Unknown") },
            { QUuid(QString::fromLatin1(idB)), QStringLiteral("End"), wl::WaypointRole::end,
                QStringLiteral("48.00000, 11.00000") } },
        0);
    // The model is new and had no region, so one appearing here would mean the camera had been
    // fitted to something.
    QVERIFY(!model.lastKnownRegion());
    QCOMPARE(model.routeWaypoints()->size(), 2);
    // The point without a position is kept in the list but has no place on the map.
    QVERIFY(!model.routeWaypoints()->at(0).coordinate);
    QCOMPARE(model.routeWaypoints()->at(1).coordinate, std::optional<Coordinate>(Coordinate { 48, 11 }));

    // Now there is no trip route at all, which is not the same as one without points: the GPX
    // route is used, and its latitudes 10 and 12 put the centre at 11.
    model.showTripRoute(std::nullopt, gpx, {}, 0);
    QVERIFY(model.lastKnownRegion());
    QVERIFY(close(model.lastKnownRegion()->centre.latitude, 11));
    // The empty list replaces the two waypoints from before and is held as a list of size 0,
    // unlike the points of interest, which lose their value when given an empty list.
    QCOMPARE(model.routeWaypoints()->size(), 0);
}

void TestMapViewModel::focusWaypointHighlightsAndCentres()
{
    MapViewModel model(nullptr);
    model.showWaypoints({ waypoint(idA, 47, 8), waypoint(idB, 46, 9) });
    QSignalSpy assigned(&model, &MapViewModel::assigned);
    model.focusWaypoint(QUuid(QString::fromLatin1(idB)));
    QVERIFY(model.allWaypoints()->at(1).isHighlighted);
    QVERIFY(!model.allWaypoints()->at(0).isHighlighted);
    // Focusing uses a fixed span of 0.02 degrees around the waypoint.
    QCOMPARE(model.lastKnownRegion()->latitudeSpan, 0.02);
    QCOMPARE(model.lastKnownRegion()->centre.latitude, 46.0);

    // Again: only the camera moves.
    assigned.clear();
    model.focusWaypoint(QUuid(QString::fromLatin1(idB)));
    // The waypoint is highlighted already, so the list is not announced again. The camera is, so
    // that a second tap on the same waypoint brings a map moved away back to it.
    QCOMPARE(assigned.count(), 1);
    QCOMPARE(assigned.first().first().value<MapViewModel::Property>(), MapViewModel::Property::cameraPosition);

    // An unknown id clears every highlight and leaves the camera.
    const wl::GeoRegion before = *model.lastKnownRegion();
    model.focusWaypoint(QUuid::createUuid());
    QVERIFY(!model.allWaypoints()->at(1).isHighlighted);
    QCOMPARE(model.lastKnownRegion()->centre.latitude, before.centre.latitude);
}

void TestMapViewModel::gpxPreviewFitsOnlyWhenAsked()
{
    MapViewModel model(nullptr);
    const wl::ExplorePolyline one { 7, { { 40, 3 } }, Qt::blue, wl::ExplorePolylineType::gpxRoute };
    model.showGPXPreview({ one }, {}, false);
    QVERIFY(!model.lastKnownRegion());
    model.showGPXPreview({ one }, {}, true);
    // A preview of one point gets the same 0.02 as a focused waypoint, not the 0.01 that
    // fittingRegion gives for a single point.
    QCOMPARE(model.lastKnownRegion()->latitudeSpan, 0.02);
    QCOMPARE(model.lastKnownRegion()->centre.latitude, 40.0);

    // Every line and every marker with a position is in sight; one without a position is not.
    const wl::ExplorePolyline route { 8, { { 40, 3 }, { 41, 4 }, { notANumber, 0 } }, Qt::blue,
        wl::ExplorePolylineType::gpxRoute };
    const wl::ExplorePolyline track { 9, { { 42.5, 3.5 } }, Qt::blue, wl::ExplorePolylineType::track };
    // The first marker widens the region: latitudes become 39 to 42.5 and longitudes 3 to 5, so
    // the centre is 40.75, 4 and the spans are 3.5 * 1.8 = 6.3 and 2 * 1.8 = 3.6. The second one,
    // at longitude 500, must not count.
    const QList<wl::ExploreAnnotation> flags { { 1, QStringLiteral("south"), { 39, 5 }, Qt::red, {}, {}, {} },
        { 2, QStringLiteral("none"), { 0, 500 }, Qt::red, {}, {}, {} } };
    model.showGPXPreview({ route, track }, flags, true);
    const std::optional<wl::GeoRegion> expected
        = MapViewModel::fittingRegion({ { 40, 3 }, { 41, 4 }, { 42.5, 3.5 }, { 39, 5 } }, 0, 0);
    QVERIFY(expected);
    // QCOMPARE allows doubles a far smaller difference than close does, which works here because
    // both sides come from the same points.
    QCOMPARE(model.lastKnownRegion()->centre.latitude, expected->centre.latitude);
    QCOMPARE(model.lastKnownRegion()->centre.longitude, expected->centre.longitude);
    QCOMPARE(model.lastKnownRegion()->latitudeSpan, expected->latitudeSpan);
    QCOMPARE(model.lastKnownRegion()->longitudeSpan, expected->longitudeSpan);
}

void TestMapViewModel::editingMovesAndRestoresTheWaypoint()
{
    MapViewModel model(nullptr);
    // No edit is under way, so the coordinate is ignored and does not start one.
    model.updateEditingCoordinate({ 1, 1 });
    QVERIFY(!model.editingWaypointCoordinate());

    model.showWaypoints({ waypoint(idA, 47, 8) });
    model.setEditing(wl::MapEditingMode::currentGPX, QUuid(QString::fromLatin1(idA)), Coordinate { 47, 8 });
    model.updateEditingCoordinate({ 47.5, 8.5 });
    // A move during an edit shows in the waypoint list at once, not just in the editing
    // coordinate.
    QCOMPARE(model.allWaypoints()->at(0).coordinate, (Coordinate { 47.5, 8.5 }));
    QCOMPARE(model.editingWaypointCoordinate(), std::optional<Coordinate>(Coordinate { 47.5, 8.5 }));
    model.endEditing();
    // Ending the edit puts back the position that setEditing was given. A caller that wants to
    // keep the move has to read the editing coordinate before this call.
    QCOMPARE(model.allWaypoints()->at(0).coordinate, (Coordinate { 47, 8 }));
    QCOMPARE(model.editingMode(), wl::MapEditingMode::none);

    model.setLastKnownRegion(wl::GeoRegion { { 45, 7 }, 1, 1 });
    model.beginEditing({ 45.1, 7.1 });
    QCOMPARE(model.editingMode(), wl::MapEditingMode::newPackageWaypoint);
    QVERIFY(model.editingWaypointId());
    // The camera takes the last known region, centred on 45, and is not centred on the new point
    // at 45.1. Without animation the map stays as the user had it when editing begins.
    QCOMPARE(model.cameraPosition().region->centre.latitude, 45.0);
    QVERIFY(!model.cameraPosition().animated);
}

void TestMapViewModel::coordinatesWithoutAPositionNeverReachTheCamera()
{
    MapViewModel model(nullptr);
    // Each call up to setLastKnownRegion tries another way to the camera with coordinates that
    // give no position. The two checks after them require that none left a region behind.
    model.fitCamera({ { notANumber, notANumber }, { 100, 0 } }, false);
    model.showWaypoints({ waypoint(idA, notANumber, 8) });
    model.showGPXPreview(
        {}, { wl::ExploreAnnotation { 1, QStringLiteral("x"), { 0, 500 }, Qt::red, {}, {}, {} } }, true);
    model.setCameraPosition({ wl::GeoRegion { { notANumber, 0 }, 1, 1 }, false });
    model.setLastKnownRegion(wl::GeoRegion { { 0, notANumber }, 1, 1 });
    QVERIFY(!model.lastKnownRegion());
    QVERIFY(!model.cameraPosition().region);

    model.beginEditing({ notANumber, 0 });
    QCOMPARE(model.editingMode(), wl::MapEditingMode::none);
    model.beginEditing({ 45, 7 });
    model.updateEditingCoordinate({ 45, notANumber });
    // A bad update in the middle of an edit is dropped whole: latitude 45 is not taken alone, and
    // the last good coordinate stays.
    QCOMPARE(model.editingWaypointCoordinate(), std::optional<Coordinate>(Coordinate { 45, 7 }));
}

void TestMapViewModel::trafficOverlayNeedsTheStandardMapAndAServer_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("traffic");
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("drawn");
    // The notice is due when the standard map has traffic switched on but no usable server. So
    // drawn and saysItNeedsAServer are never both true, and both are false where traffic is off or
    // the style is imagery.
    QTest::addColumn<bool>("saysItNeedsAServer");

    const QString server = QStringLiteral("https://traffic.example/{z}/{x}/{y}.png");
    QTest::newRow("standard map with traffic") << "standard" << true << server << true << false;
    QTest::newRow("traffic switched off") << "standard" << false << server << false << false;
    QTest::newRow("no traffic server") << "standard" << true << "" << false << true;
    QTest::newRow("server that is no tile template")
        << "standard" << true << "ftp://traffic.example/{z}/{x}/{y}.png" << false << true;
    QTest::newRow("template without a placeholder")
        << "standard" << true << "https://traffic.example/{z}/{x}.png" << false << true;
    // Imagery shows no traffic, so it has nothing to say about a missing traffic server.
    QTest::newRow("imagery") << "imagery" << true << server << false << false;
    QTest::newRow("imagery without a traffic server") << "imagery" << true << "" << false << false;
}

void TestMapViewModel::trafficOverlayNeedsTheStandardMapAndAServer()
{
    QFETCH(QString, style);
    QFETCH(bool, traffic);
    QFETCH(QString, server);
    QFETCH(bool, drawn);
    QFETCH(bool, saysItNeedsAServer);

    QTemporaryDir folder;
    wl::Settings settings(folder.filePath(QStringLiteral("settings.ini")));
    settings.setValue(
        wl::SettingsKeys::mapImageryTileUrlTemplate, QStringLiteral("https://imagery.example/{z}/{x}/{y}"));
    MapViewModel map(&settings);
    QSignalSpy sourceChanged(&map, &MapViewModel::tileSourceChanged);
    map.setMapStyleOptionText(style);
    map.setShowsTraffic(traffic);
    // At least one change is announced in every row, even the one that sets the standard map and
    // no traffic. Clearing the spy next makes the count below cover the new server alone.
    QVERIFY(!sourceChanged.isEmpty());
    sourceChanged.clear();
    // The server may be configured while the map is shown.
    if (!server.isEmpty()) {
        // The model follows the settings while it lives. One write gives exactly one signal, also
        // for a template that turns out unusable and in rows where traffic is not drawn.
        settings.setValue(wl::SettingsKeys::mapTrafficTileUrlTemplate, server);
        QCOMPARE(sourceChanged.count(), 1);
    }

    // When nothing is to be drawn the template reads as empty, even if a server is configured.
    QCOMPARE(map.trafficTileUrlTemplate(), drawn ? server : QString());
    QCOMPARE(map.styleNotice().contains(QLatin1String("traffic tile server")), saysItNeedsAServer);
    // The switch keeps its value whatever can be drawn.
    QCOMPARE(map.showsTraffic(), traffic);
    // The stored preference also keeps the user's choice, so traffic can appear once a server or
    // the standard map is back.
    QCOMPARE(settings.boolean(MapViewModel::showsTrafficKey()), std::optional<bool>(traffic));
}

WL_TEST_MAIN(TestMapViewModel)
#include "tst_MapViewModel.moc"
