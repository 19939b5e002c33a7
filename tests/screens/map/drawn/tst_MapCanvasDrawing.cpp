#include "screens/map/MapCanvas.h"
#include "tests/screens/map/LoopbackTileServer.h"
#include "tests/support/HeldPool.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ScreenTestSupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace {

const QColor trackColour(230, 20, 20);
const QColor markerColour(20, 40, 230);
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

QVariantMap coordinate(double latitude, double longitude)
{
    return { { QStringLiteral("latitude"), latitude }, { QStringLiteral("longitude"), longitude } };
}

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24
        && std::abs(a.blue() - b.blue()) < 24;
}

void saveScreenshot(const QImage& image, const QString& state)
{
    const QString folder = qEnvironmentVariable("WL_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    image.save(folder + QStringLiteral("/map-%1.png").arg(state));
}

} // namespace

class TestMapCanvasDrawing : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void drawsTrackAndMarkersOverTheGraticule();
    void drawsTilesFromTheServer();
    void drawsTrafficOverTheTiles();
    void refreshedTrafficIsDrawnEverywhereItShows_data();
    void refreshedTrafficIsDrawnEverywhereItShows();
    void dragAndWheelMoveTheCamera();
    void keptGeometryFollowsTheCamera_data();
    void keptGeometryFollowsTheCamera();
    void manyDotsAreLaidOutAsideAndCompleteOnceAllAreDrawn();
    void markersGivenAfterAFrameAreCompleteOnlyOnceDrawn();

private:
    QImage grab();

    // The map keeps the tiles it loaded in a cache in the home folder; a tile server of an
    // earlier run on the same port would otherwise answer from there.
    QTemporaryDir m_home;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    wl::MapCanvas* m_canvas = nullptr;
};

void TestMapCanvasDrawing::initTestCase()
{
    wl::test::failOnWarnings();
    wl::test::useWindowHome(m_home);
}

void TestMapCanvasDrawing::init()
{
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    wl::test::failOnQmlWarnings();
    QQmlComponent component(m_engine.get());
    component.setData("import QtQuick\nimport Wanderloom.Map\n"
                      "Item { width: 400; height: 300\n"
                      "  MapCanvas { objectName: \"canvas\"; anchors.fill: parent; tilesEnabled: false }\n"
                      "  MapScaleBar { objectName: \"scale\"; x: 8; y: 260; canvas: parent.children[0] } }",
        QUrl());
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(400, 300);
    auto* item = qobject_cast<QQuickItem*>(root.release());
    item->setParentItem(m_window->contentItem());
    item->setParent(m_window.get());
    m_canvas = item->findChild<wl::MapCanvas*>(QStringLiteral("canvas"));
    QVERIFY(m_canvas);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestMapCanvasDrawing::cleanup()
{
    m_canvas = nullptr;
    m_window.reset();
    m_engine.reset();
}

QImage TestMapCanvasDrawing::grab()
{
    // A polish that never comes shows up as a stale picture in the checks that follow.
    QQuickTest::qWaitForPolish(m_window.get());
    return m_window->grabWindow();
}

void TestMapCanvasDrawing::drawsTrackAndMarkersOverTheGraticule()
{
    QVERIFY(m_canvas->setCenter(0, 0));
    m_canvas->setZoomLevel(3);
    // A track along the equator with a point that has no position in the middle: the two
    // halves are drawn, the gap between them is not bridged.
    m_canvas->setLines(
        { QVariantMap { { QStringLiteral("coordinates"),
                            QVariantList { coordinate(0, -30), coordinate(0, -10), coordinate(notANumber, notANumber),
                                coordinate(0, 10), coordinate(0, 30) } },
            { QStringLiteral("color"), trackColour.name() }, { QStringLiteral("width"), 6 } } });
    // The second marker has no position: it must not appear at 0,0 (the centre of the view).
    m_canvas->setMarkers({ QVariantMap { { QStringLiteral("latitude"), 20 }, { QStringLiteral("longitude"), 20 },
                               { QStringLiteral("color"), markerColour.name() } },
        QVariantMap { { QStringLiteral("latitude"), notANumber }, { QStringLiteral("longitude"), 0 },
            { QStringLiteral("color"), markerColour.name() } } });
    const QImage image = grab();
    saveScreenshot(image, QStringLiteral("track-and-markers"));

    const QPointF onTrack = m_canvas->pointFor(0, -20);
    QVERIFY2(
        near(image.pixelColor(onTrack.toPoint()), trackColour), qPrintable(image.pixelColor(onTrack.toPoint()).name()));
    const QPointF onTrackEast = m_canvas->pointFor(0, 20);
    QVERIFY(near(image.pixelColor(onTrackEast.toPoint()), trackColour));
    const QPointF gap = m_canvas->pointFor(0, 0);
    QVERIFY2(!near(image.pixelColor(gap.toPoint()), trackColour), "the gap is bridged");
    QVERIFY2(!near(image.pixelColor(gap.toPoint()), markerColour), "a marker without a position is drawn");
    const QPointF marker = m_canvas->pointFor(20, 20);
    QVERIFY(near(image.pixelColor(marker.toPoint()), markerColour));
    // Off the track the neutral background shows.
    QVERIFY(near(image.pixelColor(m_canvas->pointFor(-20, -25).toPoint()), QColor(0xe9, 0xe6, 0xdf)));
    // The scale bar says how long it is.
    QVERIFY(m_canvas->scaleBarLabel().endsWith(QLatin1String(" km")));
    QVERIFY(m_canvas->scaleBarWidth() > 0 && m_canvas->scaleBarWidth() <= 120);
}

void TestMapCanvasDrawing::drawsTilesFromTheServer()
{
    wl::test::LoopbackTileServer server(QColor(40, 180, 90));
    m_canvas->setTileUrlTemplate(server.urlTemplate());
    QCOMPARE(m_canvas->tileUrlTemplate(), server.urlTemplate());
    m_canvas->setCenter(45, 7);
    m_canvas->setZoomLevel(5);
    m_canvas->setTilesEnabled(true);
    QVERIFY(wl::test::waitUntilShown(
        m_window.get(), [](const QImage& image) { return near(image.pixelColor(200, 150), QColor(40, 180, 90)); }));
    saveScreenshot(grab(), QStringLiteral("tiles"));
    QVERIFY(!server.requests().isEmpty());
    for (const auto& request : server.requests())
        QVERIFY(request.path.startsWith("/5/"));
}

void TestMapCanvasDrawing::drawsTrafficOverTheTiles()
{
    wl::test::LoopbackTileServer map(QColor(40, 180, 90));
    wl::test::LoopbackTileServer traffic(QColor(255, 0, 0, 128));
    m_canvas->setTileUrlTemplate(map.urlTemplate());
    m_canvas->setCenter(45, 7);
    m_canvas->setZoomLevel(5);
    m_canvas->setTilesEnabled(true);
    QVERIFY(wl::test::waitUntilShown(
        m_window.get(), [](const QImage& image) { return near(image.pixelColor(200, 150), QColor(40, 180, 90)); }));

    // Half-transparent red traffic tiles over the green map.
    QSignalSpy changed(m_canvas, &wl::MapCanvas::trafficTileUrlTemplateChanged);
    m_canvas->setTrafficTileUrlTemplate(QStringLiteral("ftp://127.0.0.1/{z}/{x}/{y}.png"));
    QCOMPARE(changed.count(), 0);
    m_canvas->setTrafficTileUrlTemplate(traffic.urlTemplate());
    QCOMPARE(changed.count(), 1);
    const QColor blended(148, 90, 45);
    QVERIFY(wl::test::waitUntilShown(
        m_window.get(), [&](const QImage& image) { return near(image.pixelColor(200, 150), blended); }));
    saveScreenshot(grab(), QStringLiteral("traffic"));
    QVERIFY(!traffic.requests().isEmpty());
    for (const auto& request : traffic.requests())
        QVERIFY(request.path.startsWith("/5/"));

    // Without a traffic template the map shows alone again.
    m_canvas->setTrafficTileUrlTemplate(QString());
    QVERIFY(wl::test::waitUntilShown(
        m_window.get(), [](const QImage& image) { return near(image.pixelColor(200, 150), QColor(40, 180, 90)); }));
}

// Refreshed traffic tiles keep their keys with new pictures. Where the world is narrower
// than the view one tile shows in several places, and a moving map shows tiles in other
// places of the layer than a frame before: the picture of every place must follow each
// refresh.
void TestMapCanvasDrawing::refreshedTrafficIsDrawnEverywhereItShows_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<double>("longitudeStep");
    QTest::newRow("world repeated across the view") << 0.0 << 0.0;
    QTest::newRow("world repeated, moving") << 0.0 << 50.0;
}

void TestMapCanvasDrawing::refreshedTrafficIsDrawnEverywhereItShows()
{
    QFETCH(double, zoom);
    QFETCH(double, longitudeStep);
    wl::test::LoopbackTileServer map(QColor(40, 180, 90));
    wl::test::LoopbackTileServer traffic(QColor(255, 0, 0, 128));
    constexpr int hour = 3600 * 1000;
    m_canvas->setTileUrlTemplate(map.urlTemplate());
    m_canvas->setCenter(0, 0);
    m_canvas->setZoomLevel(zoom);
    m_canvas->setTilesEnabled(true);
    m_canvas->setTrafficRefreshInterval(hour);
    m_canvas->setTrafficTileUrlTemplate(traffic.urlTemplate());

    const std::array<QColor, 2> colours { QColor(255, 0, 0, 128), QColor(0, 0, 255, 128) };
    const std::array<QColor, 2> blended { QColor(148, 90, 45), QColor(20, 90, 172) };
    // Points in the middle and near both sides: at zoom 0 each shows another copy of the
    // one tile.
    const std::array<QPoint, 3> places { QPoint(200, 150), QPoint(10, 150), QPoint(390, 150) };
    for (int step = 0; step < 3; ++step) {
        traffic.setColour(colours[step % 2]);
        QVERIFY(m_canvas->setCenter(0, std::remainder(step * longitudeStep, 360.0)));
        // One refresh asks for the tiles again; the map then stays as it is while checked.
        const qsizetype asked = traffic.requests().size();
        m_canvas->setTrafficRefreshInterval(step == 0 ? hour : 50);
        QTRY_VERIFY(step == 0 || traffic.requests().size() > asked);
        m_canvas->setTrafficRefreshInterval(hour);
        const auto shown = [&](const QImage& image) {
            return std::all_of(places.begin(), places.end(),
                [&](QPoint place) { return near(image.pixelColor(place), blended[step % 2]); });
        };
        QVERIFY2(wl::test::waitUntilShown(m_window.get(), shown), qPrintable(QStringLiteral("step %1").arg(step)));
    }
}

void TestMapCanvasDrawing::dragAndWheelMoveTheCamera()
{
    QVERIFY(m_canvas->setCenter(48, 11));
    m_canvas->setZoomLevel(8);
    QVERIFY(QQuickTest::qWaitForPolish(m_window.get()));
    QSignalSpy ended(m_canvas, &wl::MapCanvas::cameraMoveEnded);
    QSignalSpy clicked(m_canvas, &wl::MapCanvas::clicked);

    const QVariantMap before = m_canvas->coordinateAt({ 200, 150 });
    QTest::mousePress(m_window.get(), Qt::LeftButton, {}, QPoint(200, 150));
    QTest::mouseMove(m_window.get(), QPoint(230, 150));
    QTest::mouseMove(m_window.get(), QPoint(260, 170));
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, QPoint(260, 170));
    QCOMPARE(ended.count(), 1);
    QCOMPARE(clicked.count(), 0);
    // What was under the press point is now under the release point.
    const QPointF moved = m_canvas->pointFor(before.value("latitude").toDouble(), before.value("longitude").toDouble());
    QVERIFY(std::abs(moved.x() - 260) < 1e-6 && std::abs(moved.y() - 170) < 1e-6);

    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QPoint(100, 100));
    QCOMPARE(clicked.count(), 1);
    const QVariantMap at = m_canvas->coordinateAt({ 100, 100 });
    QCOMPARE(clicked.first().at(0).toDouble(), at.value("latitude").toDouble());
    QCOMPARE(clicked.first().at(1).toDouble(), at.value("longitude").toDouble());

    const QVariantMap underCursor = m_canvas->coordinateAt({ 300, 80 });
    QWheelEvent wheel(QPointF(300, 80), m_window->mapToGlobal(QPointF(300, 80)), QPoint(), QPoint(0, 240), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_window.get(), &wheel);
    QCOMPARE(m_canvas->zoomLevel(), 9.0);
    const QPointF after
        = m_canvas->pointFor(underCursor.value("latitude").toDouble(), underCursor.value("longitude").toDouble());
    QVERIFY(std::abs(after.x() - 300) < 1e-6 && std::abs(after.y() - 80) < 1e-6);
    QTRY_COMPARE(ended.count(), 2);
}

void TestMapCanvasDrawing::keptGeometryFollowsTheCamera_data()
{
    // The camera is first at `from`, so the geometry is built there, then moves to `to` at the
    // same zoom: the line and the marker must be drawn exactly where the camera puts them.
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPointF>("from"); // latitude, longitude
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QPointF>("onLine");
    QTest::addColumn<QPointF>("onMarker");

    QTest::newRow("pan across the 180 degree meridian")
        << 6.0 << QPointF(10, 170) << QPointF(10, 180) << QPointF(10, -179.95) << QPointF(12, -179.5);
    QTest::newRow("pan back to a part that was out of view")
        << 7.0 << QPointF(47.5, 40) << QPointF(10, 171) << QPointF(10, 171.5) << QPointF(10.5, 172);
    QTest::newRow("far along a long straight segment at a high zoom")
        << 18.0 << QPointF(47.1, 11) << QPointF(47.9, 11) << QPointF(47.9, 11) << QPointF(47.9, 11.0003);
    QTest::newRow("markers of another cell")
        << 15.0 << QPointF(47.5, 11) << QPointF(47.9, 11.005) << QPointF(47.9, 11) << QPointF(47.9, 11.0065);
}

void TestMapCanvasDrawing::keptGeometryFollowsTheCamera()
{
    QFETCH(double, zoom);
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(QPointF, onLine);
    QFETCH(QPointF, onMarker);

    const auto line = [](const QVariantList& points) {
        return QVariantMap { { QStringLiteral("coordinates"), points }, { QStringLiteral("color"), trackColour.name() },
            { QStringLiteral("width"), 6 } };
    };
    m_canvas->setLines({ line({ coordinate(10, 170), coordinate(10, 175), coordinate(10, 179.9), coordinate(10, -179.9),
                             coordinate(10, -175), coordinate(10, -170) }),
        line({ coordinate(47, 11), coordinate(48, 11) }) });
    m_canvas->setMarkers({ QVariantMap { { QStringLiteral("latitude"), onMarker.x() },
        { QStringLiteral("longitude"), onMarker.y() }, { QStringLiteral("color"), markerColour.name() } } });
    m_canvas->setZoomLevel(zoom);
    QVERIFY(m_canvas->setCenter(from.x(), from.y()));
    grab();
    QVERIFY(m_canvas->setCenter(to.x(), to.y()));
    const QImage image = grab();
    QCOMPARE(m_canvas->zoomLevel(), zoom);

    const QPoint lineAt = m_canvas->pointFor(onLine.x(), onLine.y()).toPoint();
    QVERIFY2(QRect(0, 0, 400, 300).contains(lineAt),
        qPrintable(QStringLiteral("the probe at %1, %2 is not in view").arg(lineAt.x()).arg(lineAt.y())));
    QVERIFY2(near(image.pixelColor(lineAt), trackColour), qPrintable(image.pixelColor(lineAt).name()));
    // The line is 6 pixels wide wherever the camera is: 5 pixels beside it is the map.
    const QPointF direction = m_canvas->pointFor(onLine.x() + 0.0001, onLine.y()) - QPointF(lineAt);
    const QPoint beside
        = (QPointF(lineAt) + QPointF(-direction.y(), direction.x()) / std::hypot(direction.x(), direction.y()) * 5.5)
              .toPoint();
    QVERIFY2(!near(image.pixelColor(beside), trackColour), qPrintable(image.pixelColor(beside).name()));
    const QPoint markerAt = m_canvas->pointFor(onMarker.x(), onMarker.y()).toPoint();
    QVERIFY2(near(image.pixelColor(markerAt), markerColour), qPrintable(image.pixelColor(markerAt).name()));
}

int main(int argc, char** argv)
{
    wl::test::prepareEnvironment();
    QGuiApplication app(argc, argv);
    TestMapCanvasDrawing test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

// Tens of thousands of dots: which of them are drawn, and in which cells of the world, is
// worked out on the work pool, not while a frame is being drawn. With the pool held the frames
// go on without them and the map does not say its markers are complete; once the layout is
// made every dot is drawn over the following frames, and only then is the map complete.
void TestMapCanvasDrawing::manyDotsAreLaidOutAsideAndCompleteOnceAllAreDrawn()
{
    QVERIFY(m_canvas->setCenter(0, 0));
    m_canvas->setZoomLevel(10);
    const int across = 200;
    const int count = 5 * int(wl::MapVectorLayer::dotsPerUpdate);
    QVERIFY(std::size_t(count) >= wl::MapVectorLayer::dotsLaidOutAside);
    std::vector<wl::MapMarker> markers;
    for (int i = 0; i < count; ++i) {
        wl::MapMarker marker;
        // Every 0.05°, off the graticule's lines (every 0.2° at this zoom).
        marker.position = { -2.49 + (i / across) * 0.05, -4.99 + (i % across) * 0.05 };
        marker.colour = markerColour;
        markers.push_back(marker);
    }
    const QPoint centre = m_canvas->pointFor(0.01, 0.01).toPoint();
    QVERIFY(near(grab().pixelColor(centre), QColor(0xe9, 0xe6, 0xdf)));
    std::optional<wl::test::HeldPool> pool(std::in_place);
    m_canvas->setMapMarkers(std::move(markers));
    QVERIFY(!m_canvas->markersComplete());
    // More frames than the dots in view would take to build (a few thousand a frame).
    for (int frame = 0; frame < 8; ++frame) {
        QVERIFY2(near(grab().pixelColor(centre), QColor(0xe9, 0xe6, 0xdf)), "dots laid out while a frame is drawn");
        QCoreApplication::processEvents();
    }
    QVERIFY(!m_canvas->markersComplete());
    pool.reset();
    QTRY_VERIFY_WITH_TIMEOUT(m_canvas->markersComplete(), 30000);
    const QImage image = grab();
    saveScreenshot(image, QStringLiteral("many-dots"));
    // Every dot in view, at the centre and at the corners.
    for (const auto& [latitude, longitude] :
        { std::pair { 0.01, 0.01 }, std::pair { 0.16, -0.24 }, std::pair { -0.14, 0.21 } }) {
        const QPoint at = m_canvas->pointFor(latitude, longitude).toPoint();
        QVERIFY2(near(image.pixelColor(at), markerColour),
            qPrintable(QStringLiteral("%1 at %2, %3").arg(image.pixelColor(at).name()).arg(latitude).arg(longitude)));
    }
}

void TestMapCanvasDrawing::markersGivenAfterAFrameAreCompleteOnlyOnceDrawn()
{
    QVERIFY(m_canvas->setCenter(0, 0));
    m_canvas->setZoomLevel(10);
    const auto dotAt = [](double latitude, double longitude) {
        wl::MapMarker marker;
        marker.position = { latitude, longitude };
        marker.colour = markerColour;
        return std::vector<wl::MapMarker> { marker };
    };
    const QPoint first = m_canvas->pointFor(0.01, 0.01).toPoint();
    const QPoint second = m_canvas->pointFor(-0.05, 0.07).toPoint();
    m_canvas->setMapMarkers(dotAt(0.01, 0.01));
    QVERIFY(!m_canvas->markersComplete());
    // The frame that draws the first dot tells the canvas so afterwards, through its event
    // queue; a second dot is given before that word arrives.
    QVERIFY(near(grab().pixelColor(first), markerColour));
    m_canvas->setMapMarkers(dotAt(-0.05, 0.07));
    QCoreApplication::sendPostedEvents(m_canvas, QEvent::MetaCall);
    QVERIFY2(!m_canvas->markersComplete(), "complete before the second dot was drawn");
    QTRY_VERIFY(m_canvas->markersComplete());
    const QImage image = grab();
    QVERIFY(near(image.pixelColor(second), markerColour));
    QVERIFY(!near(image.pixelColor(first), markerColour));
}

#include "tst_MapCanvasDrawing.moc"
