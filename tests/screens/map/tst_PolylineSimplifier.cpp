/*
 * Checks wl::simplifyPolyline, which takes a list of points and a tolerance and returns the
 * indices of the vertices to keep. A table of small shapes pins the exact indices at a tolerance
 * of 1.0. A long random walk has no expected list, so its result is held to general rules instead:
 * both ends kept, order kept, fewer than half the points left and no vertex further off than the
 * tolerance. worstDeviation measures that last rule apart from the simplifier.
 */
#include "screens/map/PolylineSimplifier.h"
#include "tests/screens/map/SegmentDistance.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <vector>

Q_DECLARE_METATYPE(std::vector<QPointF>)
Q_DECLARE_METATYPE(std::vector<std::uint32_t>)

namespace {

// The largest distance of any original vertex from the simplified segment that replaces it.
double worstDeviation(const std::vector<QPointF>& points, const std::vector<std::uint32_t>& kept)
{
    double worst = 0;
    for (std::size_t k = 1; k < kept.size(); ++k) {
        // Both bounds are inclusive; a kept vertex lies on its own segment and adds 0. With fewer
        // than two kept indices the outer loop does not run and the result is 0.
        for (std::uint32_t i = kept[k - 1]; i <= kept[k]; ++i)
            worst = std::max(worst, wl::test::distanceToSegment(points[i], points[kept[k - 1]], points[kept[k]]));
    }
    return worst;
}

} // namespace

class TestPolylineSimplifier : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void keepsTheShape_data();
    void keepsTheShape();
    void longRandomTrackStaysWithinTolerance();
};

void TestPolylineSimplifier::keepsTheShape_data()
{
    QTest::addColumn<std::vector<QPointF>>("points");
    QTest::addColumn<std::vector<std::uint32_t>>("expected");
    QTest::newRow("empty") << std::vector<QPointF> {} << std::vector<std::uint32_t> {};
    QTest::newRow("one point") << std::vector<QPointF> { { 3, 4 } } << std::vector<std::uint32_t> { 0 };
    QTest::newRow("straight line collapses to its ends") << std::vector<QPointF> { { 0, 0 }, { 1, 0 }, { 2, 0 },
        { 3, 0 }, { 10, 0 } } << std::vector<std::uint32_t> { 0, 4 };
    QTest::newRow("wobble under a pixel is dropped") << std::vector<QPointF> { { 0, 0 }, { 5, 0.9 }, { 10, -0.9 },
        { 15, 0 } } << std::vector<std::uint32_t> { 0, 3 };
    QTest::newRow("corner over a pixel is kept")
        << std::vector<QPointF> { { 0, 0 }, { 5, 1.2 }, { 10, 0 } } << std::vector<std::uint32_t> { 0, 1, 2 };
    // Measured against the infinite line the return point would look collinear and vanish.
    QTest::newRow("track that doubles back keeps its turn")
        << std::vector<QPointF> { { 0, 0 }, { 50, 0 }, { 20, 0 } } << std::vector<std::uint32_t> { 0, 1, 2 };
    // First and last point coincide, so the chord has no length and distances are taken to a
    // single point: (10, 10) lies about 14.1 from it.
    QTest::newRow("closed loop keeps its far side") << std::vector<QPointF> { { 0, 0 }, { 10, 0 }, { 10, 10 },
        { 0, 10 }, { 0, 0 } } << std::vector<std::uint32_t> { 0, 1, 2, 3, 4 };
}

void TestPolylineSimplifier::keepsTheShape()
{
    QFETCH(std::vector<QPointF>, points);
    QFETCH(std::vector<std::uint32_t>, expected);
    QCOMPARE(wl::simplifyPolyline(points, 1.0), expected);
}

void TestPolylineSimplifier::longRandomTrackStaysWithinTolerance()
{
    // A random walk of 200,000 points: deep enough that a recursive simplifier would risk
    // the stack, and rough enough that a wrong split leaves a point far off the line.
    QRandomGenerator random(7);
    std::vector<QPointF> points;
    QPointF p(0, 0);
    for (int i = 0; i < 200000; ++i) {
        p += QPointF(random.bounded(2.0) - 0.6, random.bounded(2.0) - 1.0);
        points.push_back(p);
    }
    const std::vector<std::uint32_t> kept = wl::simplifyPolyline(points, 1.0);
    // worstDeviation sees only what lies between the first and last kept index and skips a pair
    // that runs backwards, so the ends and the order are checked before it.
    QCOMPARE(kept.front(), 0u);
    QCOMPARE(kept.back(), static_cast<std::uint32_t>(points.size() - 1));
    QVERIFY(std::is_sorted(kept.begin(), kept.end()));
    // Keeping every index would pass the other checks; here at most 99,999 may stay.
    QVERIFY(kept.size() < points.size() / 2);
    QVERIFY(worstDeviation(points, kept) <= 1.0);
}

WL_TEST_MAIN(TestPolylineSimplifier)
#include "tst_PolylineSimplifier.moc"
