#include "screens/map/MapVectorLayer.h"
#include "tests/support/WarningGuard.h"

#include <QColor>
#include <QList>
#include <QTest>

#include <vector>

namespace {

// A dot at a point of the world of side 1.
struct Dot {
    QPointF at;
    QColor colour = QColor(255, 59, 48);
    double radius = 3;
};

} // namespace

Q_DECLARE_METATYPE(QList<Dot>)

class TestMapVectorLayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { wl::test::failOnWarnings(); }
    void onlyDotsThatShowAreDrawn_data();
    void onlyDotsThatShowAreDrawn();
};

void TestMapVectorLayer::onlyDotsThatShowAreDrawn_data()
{
    QTest::addColumn<double>("worldSize");
    QTest::addColumn<QList<Dot>>("dots");
    QTest::addColumn<QList<qsizetype>>("drawn");

    const QColor blue(0, 122, 255);
    // Where a point lies on a world a thousand pixels wide.
    const auto px = [](double x, double y) { return QPointF(x, y) / 1000.0; };
    QTest::newRow("one spot: the last listed, on top")
        << 1000.0 << QList<Dot> { { px(100, 100) }, { px(100, 100) } } << QList<qsizetype> { 1 };
    QTest::newRow("further apart than the radius")
        << 1000.0 << QList<Dot> { { px(100, 100) }, { px(110, 100) } } << QList<qsizetype> { 0, 1 };
    QTest::newRow("one spot, two colours")
        << 1000.0 << QList<Dot> { { px(100, 100) }, { px(100, 100), blue } } << QList<qsizetype> { 0, 1 };
    QTest::newRow("one spot, two sizes")
        << 1000.0 << QList<Dot> { { px(100, 100) }, { px(100, 100), {}, 7 } } << QList<qsizetype> { 0, 1 };
    QTest::newRow("a cluster and a dot apart, in their order")
        << 1000.0 << QList<Dot> { { px(100, 100) }, { px(101, 101) }, { px(200, 200) }, { px(100.5, 100.5) } }
        << QList<qsizetype> { 2, 3 };
    // The same two points, half a pixel apart on a far view, fifty on a near one.
    QTest::newRow("far: packed") << 1000.0 << QList<Dot> { { px(501.5, 501.5) }, { px(502, 501.5) } }
                                 << QList<qsizetype> { 1 };
    QTest::newRow("near: apart") << 100000.0 << QList<Dot> { { px(501.5, 501.5) }, { px(502, 501.5) } }
                                 << QList<qsizetype> { 0, 1 };
    QTest::newRow("none") << 1000.0 << QList<Dot> {} << QList<qsizetype> {};
}

// Of dots of one look lying on one another, only the one on top is drawn; every dot that
// can be told apart from the others (elsewhere, or of another colour or size) is drawn.
void TestMapVectorLayer::onlyDotsThatShowAreDrawn()
{
    QFETCH(double, worldSize);
    QFETCH(QList<Dot>, dots);
    QFETCH(QList<qsizetype>, drawn);

    std::vector<wl::MapMarker> markers;
    for (const Dot& dot : std::as_const(dots)) {
        wl::MapMarker marker;
        marker.colour = dot.colour;
        marker.radius = dot.radius;
        marker.world = dot.at;
        markers.push_back(marker);
    }
    const std::vector<std::size_t> kept
        = wl::MapVectorLayer::uncoveredDots(wl::SharedBlockList<wl::MapMarker>(std::move(markers)), worldSize);
    QList<qsizetype> keptIndices;
    for (const std::size_t i : kept)
        keptIndices.append(qsizetype(i));
    QCOMPARE(keptIndices, drawn);
}

QTEST_GUILESS_MAIN(TestMapVectorLayer)
#include "tst_MapVectorLayer.moc"
