/*
 * Checks that the triangle strip made from a polyline fills the drawn width, strays no further
 * than a mitre allows and stays within a vertex budget. Sample points across each segment are
 * looked up in the strip's triangles through covered, inTriangle and cross, and the strip's
 * vertices are measured back to the line by distanceToLine. Further tests pin the exact vertices
 * of a scaled and shifted line and the empty result for an empty one.
 */
#include "screens/map/MapLineStrip.h"
#include "tests/screens/map/SegmentDistance.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <cmath>
#include <vector>

Q_DECLARE_METATYPE(std::vector<QPointF>)

namespace {

// Twice the signed area of the triangle o, a, b; the sign tells on which side of the line from o
// to a the point b lies. For (0, 0), (1, 0), (0, 1) it is 1, and with a and b swapped -1.
double cross(QPointF o, QPointF a, QPointF b)
{
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
}

// A point is outside only if it lies left of one edge and right of another. Testing for mixed
// signs works for both windings, which alternate along a strip.
bool inTriangle(QPointF p, QPointF a, QPointF b, QPointF c)
{
    const double d1 = cross(a, b, p);
    const double d2 = cross(b, c, p);
    const double d3 = cross(c, a, p);
    // Points on an edge count as inside despite rounding.
    const double eps = 1e-9;
    const bool negative = d1 < -eps || d2 < -eps || d3 < -eps;
    const bool positive = d1 > eps || d2 > eps || d3 > eps;
    return !(negative && positive);
}

// Whether the strip's triangles (each three consecutive vertices) cover `p`.
bool covered(const std::vector<QPointF>& strip, QPointF p)
{
    // Written as i + 2 < size because size() - 2 would wrap around for a strip of fewer than two
    // vertices.
    for (std::size_t i = 0; i + 2 < strip.size(); ++i) {
        if (inTriangle(p, strip[i], strip[i + 1], strip[i + 2]))
            return true;
    }
    return false;
}

double distanceToLine(QPointF p, const std::vector<QPointF>& line)
{
    // A lone point has no segment. The larger axis distance makes its surroundings a square: a
    // corner 3 away on both axes measures 3, not 4.24.
    if (line.size() == 1)
        return std::max(std::abs(p.x() - line[0].x()), std::abs(p.y() - line[0].y()));
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i < line.size(); ++i)
        best = std::min(best, wl::test::distanceToSegment(p, line[i - 1], line[i]));
    return best;
}

} // namespace

class TestMapLineStrip : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void stripCoversTheLineAndNoMore_data();
    void stripCoversTheLineAndNoMore();
    void placedAtScaleAndAnchor();
    void emptyLineHasNoStrip();
};

void TestMapLineStrip::stripCoversTheLineAndNoMore_data()
{
    QTest::addColumn<std::vector<QPointF>>("points");
    // Two vertices for each end and each mitred joint, four for a bevelled joint: three points in
    // a line allow 6, a sharp turn 2 + 4 + 2 = 8.
    QTest::addColumn<int>("mostVertices");

    QTest::newRow("one point") << std::vector<QPointF> { { 5, 5 } } << 4;
    QTest::newRow("straight") << std::vector<QPointF> { { 0, 0 }, { 50, 0 }, { 100, 0 } } << 6;
    QTest::newRow("right angle") << std::vector<QPointF> { { 0, 0 }, { 40, 0 }, { 40, 40 } } << 6;
    QTest::newRow("gentle curve") << std::vector<QPointF> { { 0, 0 }, { 30, 3 }, { 60, 10 }, { 90, 21 } } << 8;
    // Turns sharper than 120° are bevelled: four vertices at the joint, none far out.
    QTest::newRow("sharp turn") << std::vector<QPointF> { { 0, 0 }, { 40, 0 }, { 5, 8 } } << 8;
    QTest::newRow("hairpin") << std::vector<QPointF> { { 0, 0 }, { 40, 0 }, { 0, 0.5 } } << 8;
    // Five points but only three distinct ones, so the budget is that of a single right angle.
    QTest::newRow("repeated points") << std::vector<QPointF> { { 0, 0 }, { 0, 0 }, { 30, 0 }, { 30, 0 }, { 30, 30 } }
                                     << 6;
    // A dense zigzag, as a noisy track leaves at a low zoom.
    std::vector<QPointF> zigzag;
    // Each step is 2.5 long, shorter than the half width of 3, so neighbouring joints overlap.
    for (int i = 0; i < 40; ++i)
        zigzag.push_back({ i * 2.0, (i % 2) * 1.5 });
    QTest::newRow("dense zigzag") << zigzag << 40 * 4;
}

void TestMapLineStrip::stripCoversTheLineAndNoMore()
{
    QFETCH(std::vector<QPointF>, points);
    QFETCH(int, mostVertices);
    const double width = 6;
    const double half = width / 2;
    // Scale 1 and an anchor at the origin leave the strip in the coordinates of the points, so the
    // two can be compared directly.
    const std::vector<QPointF> strip = wl::lineStrip(points, 1.0, QPointF(), width);
    QVERIFY2(static_cast<int>(strip.size()) <= mostVertices, qPrintable(QString::number(strip.size())));

    // Every point within 90 % of the half width across each segment is drawn.
    for (std::size_t i = 1; i < points.size(); ++i) {
        const QPointF a = points[i - 1];
        const QPointF b = points[i];
        const QPointF d = b - a;
        const double length = std::hypot(d.x(), d.y());
        // Repeated points give no direction, and the normal below would divide by zero.
        if (length == 0)
            continue;
        const QPointF n(-d.y() / length, d.x() / length);
        for (int s = 0; s <= 20; ++s) {
            // Seven offsets across the line, from -2.7 to 2.7 for a half width of 3.
            for (int k = -9; k <= 9; k += 3) {
                const QPointF p = a + d * (s / 20.0) + n * (half * k / 10.0);
                QVERIFY2(covered(strip, p),
                    qPrintable(QStringLiteral("(%1, %2) of segment %3").arg(p.x()).arg(p.y()).arg(i)));
            }
        }
    }
    // No vertex lies further from the line than a mitre at the sharpest joint allowed (twice
    // the half width).
    for (const QPointF& v : strip)
        QVERIFY2(distanceToLine(v, points) <= 2 * half + 1e-6, qPrintable(QStringLiteral("(%1, %2)").arg(v.x()).arg(v.y())));
}

void TestMapLineStrip::placedAtScaleAndAnchor()
{
    const std::vector<QPointF> points { { 10, 10 }, { 20, 10 } };
    // Points are scaled first and the anchor is subtracted afterwards: 10 x 2 - 15 = 5 and 10 x 2
    // - 5 = 15.
    const std::vector<QPointF> strip = wl::lineStrip(points, 2.0, QPointF(15, 5), 4);
    QCOMPARE(strip.size(), std::size_t(4));
    // The line runs from (5, 15) to (25, 15), two pixels to each side.
    QCOMPARE(strip[0], QPointF(5, 17));
    // Vertices alternate between the two sides, so consecutive threes form the triangles.
    QCOMPARE(strip[1], QPointF(5, 13));
    QCOMPARE(strip[2], QPointF(25, 17));
    QCOMPARE(strip[3], QPointF(25, 13));
}

void TestMapLineStrip::emptyLineHasNoStrip()
{
    QVERIFY(wl::lineStrip({}, 1.0, QPointF(), 4).empty());
}

QTEST_GUILESS_MAIN(TestMapLineStrip)
#include "tst_MapLineStrip.moc"
