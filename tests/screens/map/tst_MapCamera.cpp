/*
 * Checks the arithmetic of a map camera that has a viewport, centre, zoom and bearing, and the
 * choice of a scale bar's length. Points go from coordinate to screen and back through the camera,
 * and the tests compare pixels with tight tolerances, so small drifts in projection, rotation or
 * clamping show up. Several tests take the coordinate under a pixel first, change the camera, then
 * ask where that coordinate is now. Others feed in values outside the allowed ranges and expect
 * either a clamp or an untouched camera. The table-driven tests read their rows from the function
 * of the same name ending in _data.
 */
#include "screens/map/MapCamera.h"
#include "screens/map/ScaleBarLength.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <cmath>
#include <limits>
#include <vector>

using wl::GeoPoint;
using wl::MapCamera;

// QtTest stores the cells of a data table by metatype, so these types are declared before
// addColumn and QFETCH use them. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(GeoPoint)
Q_DECLARE_METATYPE(std::vector<GeoPoint>)

namespace {
// NaN compares false with everything, so a check that only rejects values below or above a limit
// would let it through.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinite = std::numeric_limits<double>::infinity();
} // namespace

// QtTest runs the private slots as tests, in the order declared. Each test builds its own camera
// and the class has no fields, so no test depends on what an earlier one left behind.
class TestMapCamera : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void projectionKnownPoints();
    void screenCoordinateRoundTrip_data();
    void screenCoordinateRoundTrip();
    void fitKeepsEveryPointInsideThePadding_data();
    void fitKeepsEveryPointInsideThePadding();
    void fitAcrossTheAntimeridian();
    void invalidInputNeverMovesTheCamera_data();
    void invalidInputNeverMovesTheCamera();
    void viewStaysInsideTheWorld();
    void zoomAroundKeepsThePointUnderTheCursor();
    void showRegionCoversTheRegion();
    void turnedViewKeepsPanZoomAndRegionExact();
    void scaleBar_data();
    void scaleBar();
};

void TestMapCamera::projectionKnownPoints()
{
    // The projected world is a unit square with y growing southwards: its north-west corner is (0,
    // 0) and the point at latitude and longitude 0 is the middle.
    QCOMPARE(wl::webMercator::project({ 0, 0 }), QPointF(0.5, 0.5));
    const QPointF corner = wl::webMercator::project({ wl::webMercator::maxLatitude, -180 });
    // QCOMPARE on doubles allows an error relative to the values, which leaves almost none next to
    // zero, hence the absolute tolerance.
    QVERIFY(std::abs(corner.x()) < 1e-12);
    QVERIFY(std::abs(corner.y()) < 1e-12);
    // The longitude of the world's east edge comes back as the west edge.
    QCOMPARE(wl::webMercator::unproject({ 1.0, 0.5 }).longitude, -180.0);
    // At zoom 0 the world is 256 pixels wide, so one pixel at the equator is the equator's
    // 40075016.69 m divided by 256.
    const MapCamera camera(QSizeF(256, 256), { 0, 0 }, 0);
    QVERIFY(std::abs(camera.metresPerPixel() - 156543.03392804097) < 1e-6);
}

void TestMapCamera::screenCoordinateRoundTrip_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<GeoPoint>("centre");
    QTest::addColumn<QPointF>("screen");
    QTest::addColumn<double>("bearing");
    QTest::newRow("world, corner") << 2.0 << GeoPoint { 0, 0 } << QPointF(1, 1) << 0.0;
    QTest::newRow("city, fractional zoom") << 11.37 << GeoPoint { 48.137, 11.575 } << QPointF(700, 20) << 0.0;
    QTest::newRow("street, far north") << 17.0 << GeoPoint { 69.65, 18.96 } << QPointF(3, 599) << 0.0;
    QTest::newRow("highest zoom") << 19.0 << GeoPoint { -33.86, 151.21 } << QPointF(400, 300) << 0.0;
    // One pixel is 360 / (256 * 64), about 0.022 degrees, so x = 790 lies about 8.6 degrees east
    // of the centre, near longitude -171.5. The coordinate must wrap to stay valid, and toScreen
    // must then pick the copy of the world nearest the view, or the point would land 16384 pixels
    // away.
    QTest::newRow("view across the antimeridian") << 6.0 << GeoPoint { -17.7, 179.9 } << QPointF(790, 300) << 0.0;
    QTest::newRow("turned, city") << 11.37 << GeoPoint { 48.137, 11.575 } << QPointF(700, 20) << 37.5;
    QTest::newRow("turned east up, far north") << 17.0 << GeoPoint { 69.65, 18.96 } << QPointF(3, 599) << 90.0;
    QTest::newRow("turned, across the antimeridian") << 6.0 << GeoPoint { -17.7, 179.9 } << QPointF(790, 300) << 301.0;
    QTest::newRow("turned south up, highest zoom") << 19.0 << GeoPoint { -33.86, 151.21 } << QPointF(10, 590) << 180.0;
}

void TestMapCamera::screenCoordinateRoundTrip()
{
    QFETCH(double, zoom);
    QFETCH(GeoPoint, centre);
    QFETCH(QPointF, screen);
    QFETCH(double, bearing);
    MapCamera camera(QSizeF(800, 600), centre, zoom);
    camera.setBearing(bearing);
    // Zoom and bearing must be taken over exactly as given, fractions included; a rounded value
    // would still pass the round trip below.
    QCOMPARE(camera.zoom(), zoom);
    QCOMPARE(camera.bearing(), bearing);
    const std::optional<GeoPoint> coordinate = camera.toCoordinate(screen);
    QVERIFY(coordinate);
    QVERIFY(wl::isValidGeoPoint(*coordinate));
    const QPointF back = camera.toScreen(*coordinate);
    QVERIFY2(std::abs(back.x() - screen.x()) < 1e-6 && std::abs(back.y() - screen.y()) < 1e-6,
        qPrintable(QStringLiteral("%1,%2").arg(back.x()).arg(back.y())));
    // And the centre is at the middle of the view.
    const QPointF middle = camera.toScreen(camera.centre());
    QVERIFY(std::abs(middle.x() - 400) < 1e-6 && std::abs(middle.y() - 300) < 1e-6);
}

void TestMapCamera::fitKeepsEveryPointInsideThePadding_data()
{
    QTest::addColumn<std::vector<GeoPoint>>("points");
    QTest::addColumn<double>("padding");
    QTest::addColumn<double>("bearing");
    QTest::newRow("alpine ride") << std::vector<GeoPoint> { { 47.1, 10.2 }, { 46.5, 11.9 }, { 46.9, 10.8 } } << 40.0
                                 << 0.0;
    QTest::newRow("tall and narrow") << std::vector<GeoPoint> { { 40, 5 }, { 60, 5.01 } } << 20.0 << 0.0;
    QTest::newRow("without padding") << std::vector<GeoPoint> { { -34.0, 18.4 }, { -33.9, 18.6 } } << 0.0 << 0.0;
    // Twice 500 is more than the 600 pixels of the view's height, so no room would be left for the
    // points.
    QTest::newRow("padding larger than the view falls back to none")
        << std::vector<GeoPoint> { { 10, 10 }, { 11, 11 } } << 500.0 << 0.0;
    // Two points count here, those near latitude 51. The rest fail on NaN, on infinity, or by
    // lying one degree past the limits of 90 and 180.
    QTest::newRow("invalid points are left out") << std::vector<GeoPoint> { { 51.5, -0.1 }, { notANumber, 0 },
        { 51.4, -0.3 }, { 0, infinite }, { 91, 0 }, { 0, 181 } }
                                                 << 30.0 << 0.0;
    // Turned a quarter, the tall line lies across the wide view.
    QTest::newRow("tall and narrow, turned east up")
        << std::vector<GeoPoint> { { 40, 5 }, { 60, 5.01 } } << 20.0 << 90.0;
    QTest::newRow("alpine ride, turned") << std::vector<GeoPoint> { { 47.1, 10.2 }, { 46.5, 11.9 }, { 46.9, 10.8 } }
                                         << 40.0 << 33.0;
}

void TestMapCamera::fitKeepsEveryPointInsideThePadding()
{
    QFETCH(std::vector<GeoPoint>, points);
    QFETCH(double, padding);
    QFETCH(double, bearing);
    MapCamera camera(QSizeF(800, 600), { 0, 0 }, 3);
    // The bearing comes before the fit, because the turn decides how much of the view's width and
    // height the points take up.
    camera.setBearing(bearing);
    QVERIFY(camera.fit(points, padding));
    // The padding applies on both sides of the shorter axis: 40 takes 80 of 600 pixels and holds,
    // 500 would take 1000 and counts as 0.
    const double inset = padding * 2 < 600 ? padding : 0;
    bool touchesAnEdge = false;
    for (const GeoPoint& point : points) {
        if (!wl::isValidGeoPoint(point))
            continue;
        const QPointF p = camera.toScreen(point);
        QVERIFY2(p.x() >= inset - 1e-6 && p.x() <= 800 - inset + 1e-6 && p.y() >= inset - 1e-6
                && p.y() <= 600 - inset + 1e-6,
            qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        // Looking at the left and top is enough: points centred in the view that reach the padding
        // on one side reach it on the opposite side too.
        touchesAnEdge = touchesAnEdge || std::abs(p.x() - inset) < 1e-6 || std::abs(p.y() - inset) < 1e-6;
    }
    // As close as it can: the points reach the padding on one axis (turned by other than a
    // quarter, the fit is to the points' bounding box, whose corners may stay empty).
    if (std::fmod(bearing, 90.0) == 0)
        QVERIFY(touchesAnEdge);
}

void TestMapCamera::fitAcrossTheAntimeridian()
{
    MapCamera camera(QSizeF(800, 600), { 0, 0 }, 3);
    // Going east over the antimeridian these points span 1.8 degrees, from 178.4 to 180.2. A plain
    // minimum and maximum of the longitudes would give 359.4 degrees and show nearly the whole
    // world.
    const std::vector<GeoPoint> fiji { { -16.8, 179.6 }, { -17.2, -179.8 }, { -18.1, 178.4 } };
    QVERIFY(camera.fit(fiji, 20));
    QVERIFY(camera.region().longitudeSpan < 5);
    QVERIFY(camera.zoom() > 6);
    for (const GeoPoint& point : fiji) {
        const QPointF p = camera.toScreen(point);
        QVERIFY(p.x() >= 20 - 1e-6 && p.x() <= 780 + 1e-6);
    }
}

void TestMapCamera::invalidInputNeverMovesTheCamera_data()
{
    QTest::addColumn<GeoPoint>("centre");
    QTest::newRow("latitude NaN") << GeoPoint { notANumber, 10 };
    QTest::newRow("longitude infinite") << GeoPoint { 10, -infinite };
    QTest::newRow("latitude past the pole") << GeoPoint { 90.5, 0 };
    QTest::newRow("longitude past the meridian") << GeoPoint { 0, 180.01 };
}

void TestMapCamera::invalidInputNeverMovesTheCamera()
{
    QFETCH(GeoPoint, centre);
    MapCamera camera(QSizeF(800, 600), { 45, 7 }, 9);
    // The calls below share one camera with no reset between them, as each has to leave it alone;
    // a single comparison at the end then covers them all.
    const GeoPoint before = camera.centre();
    QVERIFY(!camera.setCentre(centre));
    // A fit skips invalid points, so it fails only when none is left, as with this list.
    QVERIFY(!camera.fit(std::vector<GeoPoint> { centre, centre }, 10));
    QVERIFY(!camera.showRegion({ centre, 1, 1 }));
    QVERIFY(!camera.showRegion({ { 45, 7 }, notANumber, 1 }));
    QVERIFY(!camera.showRegion({ { 45, 7 }, 1, -1 }));
    camera.setZoom(notANumber);
    // One bad component spoils the whole move: the finite 3 must not be applied on its own.
    camera.panBy({ notANumber, 3 });
    camera.zoomAround({ infinite, 0 }, 1);
    camera.setViewport({ notANumber, 10 });
    QCOMPARE(camera.centre(), before);
    QCOMPARE(camera.zoom(), 9.0);
    QCOMPARE(camera.viewport(), QSizeF(800, 600));
}

void TestMapCamera::viewStaysInsideTheWorld()
{
    MapCamera camera(QSizeF(800, 600), { 0, 0 }, 3);
    camera.setZoom(40);
    QCOMPARE(camera.zoom(), MapCamera::maximumZoom);
    camera.setZoom(-4);
    QCOMPARE(camera.zoom(), camera.minimumZoom());
    // The lowest zoom depends on the viewport: the world must stay at least as tall as the view's
    // 600 pixels, so no empty strip shows above or below it.
    QVERIFY(camera.worldSize() >= 600 - 1e-9);

    camera.setZoom(4);
    // At zoom 4 the world is 4096 pixels tall, so this drag goes far past its north edge. The
    // camera stops with that edge at the top of the view, and one pixel higher there is no
    // coordinate.
    camera.panBy({ 0, 1e7 });
    QVERIFY(camera.toCoordinate({ 400, 0 }));
    QVERIFY(std::abs(camera.toCoordinate({ 400, 0 })->latitude - wl::webMercator::maxLatitude) < 1e-9);
    QVERIFY(!camera.toCoordinate({ 400, -1 }));

    // A fit to points at the poles stays in the world too.
    QVERIFY(camera.fit(std::vector<GeoPoint> { { 90, 0 }, { -90, 0 } }, 10));
    // Mercator puts the poles at infinity, so they count as the map's edges. The full height with
    // 10 pixels of padding would need a zoom below the minimum; the fit settles for the minimum
    // and still succeeds.
    QCOMPARE(camera.zoom(), camera.minimumZoom());
    QVERIFY(camera.toCoordinate({ 400, 0 }));
    QVERIFY(camera.toCoordinate({ 400, 600 }));
}

void TestMapCamera::zoomAroundKeepsThePointUnderTheCursor()
{
    MapCamera camera(QSizeF(800, 600), { 48.2, 16.37 }, 10);
    const QPointF cursor(650, 120);
    const GeoPoint before = *camera.toCoordinate(cursor);
    camera.zoomAround(cursor, 1.5);
    // The second argument is a difference in zoom levels, not a factor: 1.5 levels enlarge the map
    // about 2.8 times.
    QCOMPARE(camera.zoom(), 11.5);
    const QPointF after = camera.toScreen(before);
    QVERIFY(std::abs(after.x() - cursor.x()) < 1e-6 && std::abs(after.y() - cursor.y()) < 1e-6);
}

void TestMapCamera::showRegionCoversTheRegion()
{
    MapCamera camera(QSizeF(800, 600), { 0, 0 }, 3);
    QVERIFY(camera.showRegion({ { 47.0, 8.0 }, 0.02, 0.02 }));
    const wl::GeoRegion shown = camera.region();
    // Latitude is not linear in pixels, so the middle of the shown latitudes differs slightly from
    // the middle of the view; longitude is linear and gets the tighter tolerance.
    QVERIFY(std::abs(shown.centre.latitude - 47.0) < 1e-6);
    QVERIFY(std::abs(shown.centre.longitude - 8.0) < 1e-9);
    QVERIFY(shown.latitudeSpan >= 0.02 - 1e-9);
    QVERIFY(shown.longitudeSpan >= 0.02 - 1e-9);
    // Tight on one axis.
    QVERIFY(std::abs(shown.latitudeSpan - 0.02) < 1e-6 || std::abs(shown.longitudeSpan - 0.02) < 1e-9);
}

void TestMapCamera::turnedViewKeepsPanZoomAndRegionExact()
{
    MapCamera camera(QSizeF(800, 600), { 47.0, 11.0 }, 10);
    const wl::GeoRegion northUp = camera.region();
    camera.setBearing(90);
    // East up: a point east of the centre shows straight above it.
    const QPointF east = camera.toScreen({ 47.0, 11.1 });
    // At zoom 10 a tenth of a degree of longitude is about 73 pixels, so the point shows near
    // (400, 227).
    QVERIFY2(std::abs(east.x() - 400) < 1e-6 && east.y() < 300,
        qPrintable(QStringLiteral("%1,%2").arg(east.x()).arg(east.y())));
    // The region is the view's bounding box: a quarter turn swaps the spans' pixel extents.
    const wl::GeoRegion turned = camera.region();
    // The box is now 600 pixels wide instead of 800, which makes the longitude span exactly three
    // quarters. Latitude stretches with distance from the equator, so its span is only checked to
    // have grown.
    QVERIFY(std::abs(turned.longitudeSpan - northUp.longitudeSpan * 600.0 / 800.0) < 1e-9);
    QVERIFY(turned.latitudeSpan > northUp.latitudeSpan);

    // Bearings are brought into one turn from 0: -30 becomes 330, and 725 less two full turns
    // becomes 5. NaN leaves the last bearing in place.
    camera.setBearing(-30);
    QCOMPARE(camera.bearing(), 330.0);
    camera.setBearing(725);
    QCOMPARE(camera.bearing(), 5.0);
    camera.setBearing(std::numeric_limits<double>::quiet_NaN());
    QCOMPARE(camera.bearing(), 5.0);

    // A drag moves what is under the pointer with it, whatever the turn.
    camera.setBearing(123);
    const GeoPoint grabbed = *camera.toCoordinate({ 250, 400 });
    camera.panBy({ 70, -40 });
    const QPointF dropped = camera.toScreen(grabbed);
    // The grabbed point started at (250, 400), and the drag of (70, -40) takes it to (320, 360).
    // The offset is in screen pixels, so the camera has to undo the bearing before it moves the
    // centre.
    QVERIFY(std::abs(dropped.x() - 320) < 1e-6 && std::abs(dropped.y() - 360) < 1e-6);
    // And a zoom keeps what is under the cursor there.
    const GeoPoint underCursor = *camera.toCoordinate({ 650, 120 });
    camera.zoomAround({ 650, 120 }, 1.5);
    const QPointF after = camera.toScreen(underCursor);
    QVERIFY(std::abs(after.x() - 650) < 1e-6 && std::abs(after.y() - 120) < 1e-6);
}

void TestMapCamera::scaleBar_data()
{
    QTest::addColumn<double>("metresPerPixel");
    QTest::addColumn<double>("pixels");
    QTest::addColumn<QString>("label");
    QTest::newRow("metres") << 1.0 << 100.0 << QStringLiteral("100 m");
    QTest::newRow("five") << 4.5 << 500.0 / 4.5 << QStringLiteral("500 m");
    QTest::newRow("two kilometres") << 20.0 << 100.0 << QStringLiteral("2 km");
    // 120 pixels cover about 18785 km here, so the bar takes 10000 km and is about 64 pixels long.
    QTest::newRow("whole world") << 156543.03392804097 << 10000000.0 / 156543.03392804097 << QStringLiteral("10000 km");
    QTest::newRow("not a number") << notANumber << 0.0 << QString();
}

void TestMapCamera::scaleBar()
{
    QFETCH(double, metresPerPixel);
    QFETCH(double, pixels);
    QFETCH(QString, label);
    const wl::ScaleBarLength length = wl::ScaleBarLength::choose(metresPerPixel, 120);
    QCOMPARE(length.label, label);
    // This also fails if the length itself comes out as NaN, so the last row really demands a bar
    // of 0 pixels.
    QVERIFY(std::abs(length.pixels - pixels) < 1e-9);
    QVERIFY(length.pixels <= 120);
}

WL_TEST_MAIN(TestMapCamera)
#include "tst_MapCamera.moc"
