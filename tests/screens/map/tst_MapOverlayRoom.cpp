// Room for what the map shows beside what lies over it: the part of the view a fit uses, and
// where the titles of markers go.
#include "screens/map/MapCamera.h"
#include "screens/map/MapFitRoom.h"
#include "screens/map/MapLabelLayout.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <vector>

using namespace wl;

Q_DECLARE_METATYPE(std::vector<QRectF>)

namespace {

// The zoom-controls column of the map in a view of that size.
QRectF controlsIn(QSizeF view)
{
    return { view.width() - 56, 12, 44, 186 };
}

// Where the region's corners land once the camera shows it in the room.
QRectF shownBox(MapCamera camera, const GeoRegion& region, const QRectF& room)
{
    if (!camera.showRegion(region, room))
        return {};
    const QPointF a = camera.toScreen({ region.centre.latitude + region.latitudeSpan / 2,
        region.centre.longitude - region.longitudeSpan / 2 });
    const QPointF b = camera.toScreen({ region.centre.latitude - region.latitudeSpan / 2,
        region.centre.longitude + region.longitudeSpan / 2 });
    return QRectF(a, b).normalized();
}

} // namespace

class TestMapOverlayRoom : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void fitRoomKeepsTheRegionClear_data()
    {
        QTest::addColumn<QSizeF>("view");
        QTest::addColumn<double>("latitudeSpan");
        QTest::addColumn<double>("longitudeSpan");
        QTest::addColumn<std::vector<QRectF>>("covered");
        QTest::addColumn<QRectF>("room");

        const QSizeF narrow(240, 360);
        // A wide route in a narrow map: dropping the top below the controls costs no zoom,
        // narrowing the room would.
        QTest::newRow("wide region, controls") << narrow << 0.01 << 1.8 << std::vector<QRectF> { controlsIn(narrow) }
                                               << QRectF(0, 198, 240, 162);
        // A tall region in a wide map: the room loses the controls' strip on the right.
        QTest::newRow("tall region, controls") << QSizeF(600, 300) << 1.8 << 0.01
                                               << std::vector<QRectF> { controlsIn({ 600, 300 }) }
                                               << QRectF(0, 0, 544, 300);
        // A profile card over the bottom and a readout bar at the top: the room between.
        QTest::newRow("panels") << QSizeF(600, 500) << 0.5 << 0.5
                                << std::vector<QRectF> { controlsIn({ 600, 500 }), QRectF(8, 4, 504, 30),
                                       QRectF(10, 300, 580, 190) }
                                << QRectF(0, 34, 544, 266);
        // Nothing over the map, or something outside it: the whole view.
        QTest::newRow("nothing") << narrow << 0.5 << 0.5 << std::vector<QRectF> {} << QRectF(0, 0, 240, 360);
        QTest::newRow("outside") << narrow << 0.5 << 0.5 << std::vector<QRectF> { QRectF(300, 0, 40, 40) }
                                 << QRectF(0, 0, 240, 360);
        // A panel over nearly all of the map leaves no useful room: it is not given way to.
        QTest::newRow("panel over everything")
            << narrow << 0.5 << 0.5 << std::vector<QRectF> { QRectF(0, 20, 240, 330) } << QRectF(0, 0, 240, 360);
    }
    void fitRoomKeepsTheRegionClear()
    {
        QFETCH(QSizeF, view);
        QFETCH(double, latitudeSpan);
        QFETCH(double, longitudeSpan);
        QFETCH(std::vector<QRectF>, covered);
        QFETCH(QRectF, room);
        const MapCamera camera(view, { 47, 10 }, 5);
        const GeoRegion region { { 47, 10 }, latitudeSpan, longitudeSpan };
        const QRectF chosen = fitRoom(camera, region, covered);
        QCOMPARE(chosen, room);
        // Shown in that room, the region lies inside it, centred, and clear of what is covered.
        const QRectF box = shownBox(camera, region, chosen);
        QVERIFY2(chosen.adjusted(-0.5, -0.5, 0.5, 0.5).contains(box), qPrintable(QStringLiteral("%1 %2 %3 %4")
                                                                              .arg(box.left())
                                                                              .arg(box.top())
                                                                              .arg(box.right())
                                                                              .arg(box.bottom())));
        QVERIFY(std::abs(box.center().x() - chosen.center().x()) < 0.5);
        QVERIFY(std::abs(box.center().y() - chosen.center().y()) < 0.5);
    }

    // A turned map shows the region in the room too.
    void aTurnedCameraShowsTheRegionInTheRoom()
    {
        MapCamera camera(QSizeF(400, 400), { 47, 10 }, 5);
        camera.setBearing(90);
        const GeoRegion region { { 47, 10 }, 0.2, 0.2 };
        const QRectF room(0, 100, 400, 300);
        QVERIFY(camera.showRegion(region, room));
        const QPointF centre = camera.toScreen(region.centre);
        QVERIFY(std::abs(centre.x() - 200) < 0.5);
        QVERIFY(std::abs(centre.y() - 250) < 0.5);
    }

    void titlesTakeTheFirstSideWithRoom_data()
    {
        QTest::addColumn<QList<QPointF>>("centres");
        QTest::addColumn<std::vector<QRectF>>("covered");
        QTest::addColumn<QList<int>>("sides");
        const auto right = static_cast<int>(LabelSide::right);
        const auto left = static_cast<int>(LabelSide::left);
        const auto above = static_cast<int>(LabelSide::above);
        const auto below = static_cast<int>(LabelSide::below);
        const auto hidden = static_cast<int>(LabelSide::hidden);
        QTest::newRow("apart") << QList<QPointF> { { 100, 100 }, { 100, 200 } } << std::vector<QRectF> {}
                               << QList<int> { right, right };
        // At the same place the second title goes left, the third above, the fourth below,
        // a fifth has nowhere to go.
        QTest::newRow("one place") << QList<QPointF> { { 200, 150 }, { 200, 150 }, { 200, 150 }, { 200, 150 },
                                          { 200, 150 } }
                                   << std::vector<QRectF> {} << QList<int> { right, left, above, below, hidden };
        // At the right edge the title would be cut: it goes left.
        QTest::newRow("right edge") << QList<QPointF> { { 390, 150 } } << std::vector<QRectF> {} << QList<int> { left };
        // Under the controls on the right: left; a title that fits nowhere is hidden.
        QTest::newRow("beside the controls") << QList<QPointF> { { 300, 50 } }
                                             << std::vector<QRectF> { QRectF(320, 12, 44, 186) } << QList<int> { left };
        QTest::newRow("in a corner under a panel")
            << QList<QPointF> { { 10, 290 } } << std::vector<QRectF> { QRectF(0, 250, 400, 50) }
            << QList<int> { hidden };
        // A title keeps off another marker where it can.
        QTest::newRow("another marker on the right") << QList<QPointF> { { 200, 150 }, { 240, 150 } }
                                                     << std::vector<QRectF> {} << QList<int> { left, right };
    }
    void titlesTakeTheFirstSideWithRoom()
    {
        QFETCH(QList<QPointF>, centres);
        QFETCH(std::vector<QRectF>, covered);
        QFETCH(QList<int>, sides);
        std::vector<LabelledMarker> markers;
        for (const QPointF& centre : centres)
            markers.push_back({ centre, 28, QSizeF(60, 14) });
        const QRectF view(0, 0, 400, 300);
        const std::vector<LabelSide> placed = layOutLabels(markers, view, covered);
        QList<int> got;
        for (const LabelSide side : placed)
            got.append(static_cast<int>(side));
        QCOMPARE(got, sides);
        // Whatever is shown lies inside the view, off what is covered and off the other titles.
        for (std::size_t i = 0; i < placed.size(); ++i) {
            if (placed[i] == LabelSide::hidden)
                continue;
            const QRectF rect = labelRect(markers[i], placed[i]);
            QVERIFY(view.contains(rect));
            for (const QRectF& c : covered)
                QVERIFY(!rect.intersects(c));
            for (std::size_t j = 0; j < i; ++j) {
                if (placed[j] != LabelSide::hidden)
                    QVERIFY(!rect.intersects(labelRect(markers[j], placed[j])));
            }
        }
    }

    // A marker without a title, or without a place on the screen, gets none.
    void markersWithoutTitlesOrPlaces()
    {
        const std::vector<LabelledMarker> markers { { { 100, 100 }, 28, QSizeF() },
            { { std::numeric_limits<double>::quiet_NaN(), 100 }, 28, QSizeF(60, 14) } };
        const std::vector<LabelSide> placed = layOutLabels(markers, QRectF(0, 0, 400, 300), {});
        QCOMPARE(placed.size(), std::size_t(2));
        QVERIFY(placed[0] == LabelSide::hidden && placed[1] == LabelSide::hidden);
    }
};

WL_TEST_MAIN(TestMapOverlayRoom)

#include "tst_MapOverlayRoom.moc"
