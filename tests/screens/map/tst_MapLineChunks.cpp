#include "screens/map/MapLineChunks.h"
#include "tests/screens/map/SegmentDistance.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <cmath>
#include <vector>

Q_DECLARE_METATYPE(std::vector<QPointF>)

class TestMapLineChunks : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void chunksCoverTheLine_data();
    void chunksCoverTheLine();
    void emptyLineHasNoChunks();
};

void TestMapLineChunks::chunksCoverTheLine_data()
{
    QTest::addColumn<std::vector<QPointF>>("points");
    QTest::addColumn<int>("maximumPoints");
    QTest::addColumn<double>("maximumExtent");
    QTest::addColumn<int>("expectedChunks");

    QTest::newRow("one point") << std::vector<QPointF> { { 5, 5 } } << 4 << 100.0 << 1;
    QTest::newRow("short line in one chunk")
        << std::vector<QPointF> { { 0, 0 }, { 10, 0 }, { 20, 5 } } << 4 << 100.0 << 1;
    // Ten points, four to a chunk, each chunk beginning where the last ended: 4 + 3 + 3.
    std::vector<QPointF> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back({ i * 1.0, 0 });
    QTest::newRow("cut by the number of points") << ten << 4 << 100.0 << 3;
    QTest::newRow("cut by the extent") << std::vector<QPointF> { { 0, 0 }, { 40, 0 }, { 80, 0 }, { 120, 0 },
        { 160, 0 } } << 100 << 100.0 << 2;
    // One straight segment of 1,024 px with a 128 px extent: divided every 64 px, two
    // steps to a chunk.
    QTest::newRow("a long segment is divided") << std::vector<QPointF> { { 0, 0 }, { 1024, 0 } } << 1000 << 128.0 << 8;
    // 5,000 px in 34 steps of 147 px (118 px west, 88 px north each): two steps to a chunk,
    // and the short last segment still fits into the last one.
    QTest::newRow("a long diagonal going back west")
        << std::vector<QPointF> { { 5000, 5000 }, { 1000, 2000 }, { 1010, 2000 } } << 1000 << 300.0 << 17;
}

void TestMapLineChunks::chunksCoverTheLine()
{
    QFETCH(std::vector<QPointF>, points);
    QFETCH(int, maximumPoints);
    QFETCH(double, maximumExtent);
    QFETCH(int, expectedChunks);

    const std::vector<wl::MapLineChunk> chunks
        = wl::chunkPolyline(points, static_cast<std::size_t>(maximumPoints), maximumExtent);
    QCOMPARE(static_cast<int>(chunks.size()), expectedChunks);

    // Joined again (each chunk after the first without the vertex it shares), the chunks give
    // every original vertex in order, and any added vertex lies on the segment it divides.
    std::vector<QPointF> joined;
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        const wl::MapLineChunk& chunk = chunks[c];
        QVERIFY(!chunk.points.empty());
        QVERIFY(chunk.points.size() <= static_cast<std::size_t>(maximumPoints));
        QVERIFY2(chunk.bounds.width() <= maximumExtent && chunk.bounds.height() <= maximumExtent,
            qPrintable(
                QStringLiteral("chunk %1 is %2 x %3").arg(c).arg(chunk.bounds.width()).arg(chunk.bounds.height())));
        for (const QPointF& p : chunk.points)
            QVERIFY(chunk.bounds.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(p));
        if (c > 0)
            QCOMPARE(chunk.points.front(), chunks[c - 1].points.back());
        joined.insert(joined.end(), chunk.points.begin() + (c > 0 ? 1 : 0), chunk.points.end());
    }
    std::size_t next = 0;
    for (std::size_t j = 0; j < joined.size(); ++j) {
        if (next < points.size() && joined[j] == points[next]) {
            ++next;
            continue;
        }
        QVERIFY2(next > 0 && next < points.size(), "a vertex was added outside the line");
        QVERIFY(wl::test::distanceToSegment(joined[j], points[next - 1], points[next]) < 1e-9);
        const QPointF step = joined[j] - joined[j - 1];
        QVERIFY(std::hypot(step.x(), step.y()) <= maximumExtent / 2.0 + 1e-9);
    }
    QCOMPARE(next, points.size());
}

void TestMapLineChunks::emptyLineHasNoChunks()
{
    QVERIFY(wl::chunkPolyline(std::vector<QPointF> {}, 4, 100.0).empty());
}

WL_TEST_MAIN(TestMapLineChunks)
#include "tst_MapLineChunks.moc"
