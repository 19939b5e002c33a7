/*
 * Checks the arithmetic behind the profile chart without drawing it. Optional values become evenly
 * spaced points; from these come a padded value range, a curve scaled to a given size, and at last
 * the triangle vertices for the filled area and the line. The expected numbers follow that same
 * path, so a change to the range's padding also shifts the curve positions. The view's static
 * helpers, which turn a pointer position into a distance and a mode into a colour, are tested here
 * as well.
 */
#include "screens/tracklogs/TrackLogProfileGeometry.h"
#include "screens/tracklogs/TrackLogProfileView.h"
#include "tests/support/WarningGuard.h"

#include <QtTest/QtTest>

#include <cmath>
#include <limits>

using namespace wl;

namespace {

using Values = QList<std::optional<double>>;

// Points 100 m apart holding `values` in the mode's field.
QList<TrackLogPoint> points(TrackLogProfileMode mode, const Values& values)
{
    QList<TrackLogPoint> result;
    for (qsizetype i = 0; i < values.size(); ++i) {
        TrackLogPoint p;
        // The first point is at 0, so n values end at (n - 1) × 100 m: five values give a track of
        // 400 m. The tests pass the total length separately and have to match this where positions
        // matter.
        p.distanceFromStart = 100.0 * double(i);
        (mode == TrackLogProfileMode::elevation      ? p.elevation
                : mode == TrackLogProfileMode::speed ? p.speed
                                                     : p.lean)
            = values[i];
        result.append(p);
    }
    return result;
}

// Comparisons with NaN are false, which can upset a search for the lowest and highest value, and
// an infinity would leave no finite scale.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

class TrackLogProfileGeometryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void range_data()
    {
        QTest::addColumn<TrackLogProfileMode>("mode");
        QTest::addColumn<Values>("values");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");

        // Without a value the range falls back to 0 to 1, which still has a height to divide by.
        QTest::newRow("no value") << TrackLogProfileMode::speed << Values { std::nullopt, std::nullopt } << 0.0 << 1.0;
        // Equal values have a span of 0, so a tenth of it would add nothing; the range opens by 1
        // on either side instead.
        QTest::newRow("flat elevation") << TrackLogProfileMode::elevation << Values { 100.0, 100.0, 100.0 } << 99.0
                                        << 101.0;
        // The padding is a tenth of the span on each side: 100 / 10 = 10.
        QTest::newRow("elevation 0 to 100")
            << TrackLogProfileMode::elevation << Values { 0.0, 100.0 } << -10.0 << 110.0;
        // The lean range is symmetric, so that 0 stays in the middle: the larger size, 45, times
        // 1.1 gives 49.5 both ways.
        QTest::newRow("lean -30 to 45") << TrackLogProfileMode::lean << Values { -30.0, 45.0 } << -49.5 << 49.5;
        // Sizes below 1 are treated as 1 before the padding, hence 1.1 and not 0.55.
        QTest::newRow("small lean") << TrackLogProfileMode::lean << Values { -0.5, 0.5 } << -1.1 << 1.1;
        // Only 10 and 20 remain; a tenth of their span of 10 is 1, which gives 9 to 21.
        QTest::newRow("values that are no numbers are skipped")
            << TrackLogProfileMode::speed << Values { kNaN, 10.0, kInf, 20.0, -kInf } << 9.0 << 21.0;
    }
    void range()
    {
        QFETCH(TrackLogProfileMode, mode);
        QFETCH(Values, values);
        QFETCH(double, lo);
        QFETCH(double, hi);
        const TrackLogProfileGeometry::Range r = TrackLogProfileGeometry::valueRange(points(mode, values), mode);
        // Compared with a tolerance, since factors such as 1.1 have no exact binary form. The
        // message prints the value that was found.
        QVERIFY2(std::fabs(r.lo - lo) < 1e-9, qPrintable(QString::number(r.lo)));
        QVERIFY2(std::fabs(r.hi - hi) < 1e-9, qPrintable(QString::number(r.hi)));
    }

    // Points without a value are skipped: the curve joins the ones that have one.
    void curvePositions()
    {
        // The NaN is dropped just like the missing value, which leaves the points at 0, 200 and
        // 400 m. The width of 400 makes one pixel equal one metre.
        const QList<TrackLogPoint> ps
            = points(TrackLogProfileMode::elevation, Values { 0.0, std::nullopt, 100.0, kNaN, 50.0 });
        const std::vector<QPointF> c
            = TrackLogProfileGeometry::curve(ps, 400.0, TrackLogProfileMode::elevation, QSizeF(400, 120));
        // Range -10..110: y = 120 × (1 − (v + 10) / 120) = 110 − v.
        const std::vector<QPointF> expected { { 0, 110 }, { 200, 10 }, { 400, 60 } };
        QCOMPARE(c, expected);
    }

    void leanCurveAroundTheZeroLine()
    {
        // The range is -49.5 to 49.5 and the height 99, so y = 49.5 − v: -30 lands at 79.5, 0 at
        // 49.5 and 45 at 4.5. Right leans rise above the baseline and left leans hang below it.
        const QList<TrackLogPoint> ps = points(TrackLogProfileMode::lean, Values { -30.0, 0.0, 45.0 });
        const std::vector<QPointF> c
            = TrackLogProfileGeometry::curve(ps, 200.0, TrackLogProfileMode::lean, QSizeF(100, 99));
        QCOMPARE(c.size(), size_t(3));
        QCOMPARE(c[1], QPointF(50, 49.5));
        QCOMPARE(TrackLogProfileGeometry::baseline(TrackLogProfileMode::lean, 99), 49.5);
        // Modes other than lean fill down to the bottom edge; here that is shown for speed.
        QCOMPARE(TrackLogProfileGeometry::baseline(TrackLogProfileMode::speed, 99), 99.0);
        QVERIFY(c[2].y() < 49.5 && c[0].y() > 49.5);
    }

    void emptyCurves_data()
    {
        QTest::addColumn<double>("totalDistance");
        QTest::addColumn<Values>("values");
        // The points still reach 100 m; it is the length passed in that is 0, and dividing by it
        // would give no usable x.
        QTest::newRow("length 0") << 0.0 << Values { 1.0, 2.0 };
        QTest::newRow("length not a number") << kNaN << Values { 1.0, 2.0 };
        QTest::newRow("no speed at all") << 100.0 << Values { std::nullopt, std::nullopt };
    }
    void emptyCurves()
    {
        QFETCH(double, totalDistance);
        QFETCH(Values, values);
        const std::vector<QPointF> c = TrackLogProfileGeometry::curve(
            points(TrackLogProfileMode::speed, values), totalDistance, TrackLogProfileMode::speed, QSizeF(300, 70));
        QVERIFY(c.empty());
        // The vertex step has to accept an empty curve, because that is how the curve step reports
        // that there is nothing to draw.
        const TrackLogProfileGeometry::Vertices v = TrackLogProfileGeometry::vertices(c, 70, 1.5);
        QVERIFY(v.area.empty());
        QVERIFY(v.line.empty());
    }

    // A lone point: the line has nothing to draw and the area no width.
    void singlePoint()
    {
        const std::vector<QPointF> c
            = TrackLogProfileGeometry::curve(points(TrackLogProfileMode::elevation, Values { 5.0 }), 100.0,
                TrackLogProfileMode::elevation, QSizeF(100, 70));
        QCOMPARE(c.size(), size_t(1));
        const TrackLogProfileGeometry::Vertices v = TrackLogProfileGeometry::vertices(c, 70, 1.5);
        QVERIFY(v.line.empty());
        QCOMPARE(v.area.size(), size_t(2));
        QCOMPARE(v.area[0].x(), v.area[1].x());
    }

    // Many points in one pixel column keep their first, lowest, highest and last value, so a
    // peak that falls between pixels is still drawn.
    void decimationKeepsTheEnvelope()
    {
        Values values;
        // One peak and one dip stand out from values between 0 and 6. With about 100 points per
        // pixel column, plain sampling could miss both.
        for (int i = 0; i < 1000; ++i)
            values.append(i == 437 ? 900.0 : i == 512 ? -300.0 : double(i % 7));
        const QList<TrackLogPoint> ps = points(TrackLogProfileMode::elevation, values);
        const double total = ps.last().distanceFromStart;
        const std::vector<QPointF> c
            = TrackLogProfileGeometry::curve(ps, total, TrackLogProfileMode::elevation, QSizeF(10, 120));
        // Four vertices for each of 10 columns make 40; the last point sits exactly at x = 10 and
        // may open an eleventh column, hence 44.
        QVERIFY2(c.size() <= 44, qPrintable(QString::number(c.size())));
        // y grows downwards, so the smallest y belongs to the highest value, 900, and the largest
        // y to -300.
        const auto [low, high]
            = std::minmax_element(c.begin(), c.end(), [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
        const TrackLogProfileGeometry::Range r
            = TrackLogProfileGeometry::valueRange(ps, TrackLogProfileMode::elevation);
        // The range is -420 to 1020, a tenth of 1200 beyond each extreme, which puts the peak at y
        // = 10 and the dip at y = 110.
        QCOMPARE(low->y(), 120 * (1 - (900 - r.lo) / (r.hi - r.lo)));
        QCOMPARE(high->y(), 120 * (1 - (-300 - r.lo) / (r.hi - r.lo)));
        QCOMPARE(c.front().x(), 0.0);
        QCOMPARE(c.back().x(), 10.0);
        // The lowest and highest value of a column have to come out in track order, or the line
        // would run backwards.
        for (size_t i = 1; i < c.size(); ++i)
            QVERIFY(c[i].x() >= c[i - 1].x());
    }

    // The area pairs every curve vertex with its foot on the baseline; the line is a band of
    // two triangles per segment.
    void vertices()
    {
        const std::vector<QPointF> c { { 0, 10 }, { 10, 10 }, { 10, 10 }, { 20, 30 } };
        const TrackLogProfileGeometry::Vertices v = TrackLogProfileGeometry::vertices(c, 70, 2);
        // Four curve vertices give eight area vertices, each foot before its curve point.
        QCOMPARE(v.area.size(), size_t(8));
        QCOMPARE(v.area[0], QPointF(0, 70));
        QCOMPARE(v.area[1], QPointF(0, 10));
        QCOMPARE(v.area[7], QPointF(20, 30));
        // The repeated vertex gives no segment.
        QCOMPARE(v.line.size(), size_t(12));
        // A width of 2 puts the band's edges 1 below and 1 above the segment at y = 10.
        QCOMPARE(v.line[0], QPointF(0, 11));
        QCOMPARE(v.line[1], QPointF(0, 9));
    }

    void pointerDistance_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("distance");
        // 150 of 300 pixels is half the width, so half of 1000 m. Positions outside the width are
        // clamped to the ends of the track.
        QTest::newRow("middle") << 150.0 << 300.0 << 1000.0 << 500.0;
        QTest::newRow("before the leading edge") << -20.0 << 300.0 << 1000.0 << 0.0;
        QTest::newRow("past the trailing edge") << 340.0 << 300.0 << 1000.0 << 1000.0;
        QTest::newRow("length 0") << 150.0 << 300.0 << 0.0 << 0.0;
        // With no width there is nothing to divide by, and the result is 0 and not an infinity.
        QTest::newRow("no width") << 10.0 << 0.0 << 1000.0 << 0.0;
    }
    void pointerDistance()
    {
        QFETCH(double, x);
        QFETCH(double, width);
        QFETCH(double, total);
        QTEST(TrackLogProfileView::distanceAt(x, width, total), "distance");
    }

    void modes()
    {
        QCOMPARE(profileModeFromRawValue(QStringLiteral("lean")), std::optional(TrackLogProfileMode::lean));
        // Raw values are matched with their case, so a capital letter is enough to yield no mode.
        QCOMPARE(profileModeFromRawValue(QStringLiteral("Speed")), std::nullopt);
        QCOMPARE(rawValue(TrackLogProfileMode::elevation), QStringLiteral("elevation"));
        QCOMPARE(TrackLogProfileView::colour(TrackLogProfileMode::elevation), QColor(0x00, 0x7A, 0xFF));
        QCOMPARE(TrackLogProfileView::colour(TrackLogProfileMode::speed), QColor(0xFF, 0x3B, 0x30));
        QCOMPARE(TrackLogProfileView::colour(TrackLogProfileMode::lean), QColor(0xFF, 0x95, 0x00));
    }
};

QTEST_GUILESS_MAIN(TrackLogProfileGeometryTest)
#include "tst_TrackLogProfileGeometry.moc"
