#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "platform/UuidText.h"
#include "screens/map/LibraryPOIMapSearchViewModel.h"
#include "screens/map/MapCanvas.h"
#include "screens/map/MapLabelLayout.h"
#include "screens/map/MapViewModel.h"
#include "symbols/WaypointSymbolRegistry.h"
#include "tests/screens/map/FakeLocationProvider.h"
#include "tests/screens/map/LoopbackGeocoder.h"
#include "tests/screens/map/LoopbackTileServer.h"
#include "tests/support/HeldPool.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ScreenTestSupport.h"

#include <QDir>
#include <QSignalSpy>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSet>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>

using wl::test::FakeLocationProvider;
using wl::test::LoopbackGeocoder;

namespace {

const QColor tileColour(250, 250, 250);

bool near(QColor a, QColor b, int tolerance = 30)
{
    return std::abs(a.red() - b.red()) < tolerance && std::abs(a.green() - b.green()) < tolerance
        && std::abs(a.blue() - b.blue()) < tolerance;
}

QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    // A marker's title is shown in the map's title layer but still belongs to its marker.
    return root->findChild<QQuickItem*>(name);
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

// The map area as the main window shows it, with real view models, tiles and place search
// from loopback servers and a fake position source.
class TestMapContainerScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void showsTrackAndMarkersFromTheModel();
    void markersShowTheirSymbolPictures();
    void markerDelegatesOutliveAPanAndADrag();
    void aLargePOIListShowsEveryMarker();
    void aLongRouteIsMadeReadyAsideAndThenDrawn();
    void onlyTheLayerThatChangedIsBuiltAgain_data();
    void onlyTheLayerThatChangedIsBuiltAgain();
    void trafficIsDrawnFromItsServerOrTheMapSaysItNeedsOne();
    void ctrlDragTurnsTheMapAndTheCompassTurnsItBack();
    void searchBarFindsFocusesAndClearsPlaces();
    void ownLocationCentresTheMapOrSaysItIsUnavailable_data();
    void ownLocationCentresTheMapOrSaysItIsUnavailable();
    void fitKeepsRouteEndsAndTitlesClearOfTheControls();
    void titlesThatWouldCollideAreMovedOrHidden();
    void attributionAndScaleBarMakeRoomForEachOther_data();
    void attributionAndScaleBarMakeRoomForEachOther();

private:
    void show(FakeLocationProvider* location, QSize size = QSize(800, 600), bool searchBar = true);
    // Shown titles of markers, as rectangles in the window.
    QList<QRectF> shownTitles();
    QQuickItem* item(const QString& name) { return findItem(m_window->contentItem(), name); }
    QImage grab();
    void click(QQuickItem* target);

    // The map keeps the tiles it loaded in a cache in the home folder; a tile server of an
    // earlier run on the same port would otherwise answer from there.
    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<wl::Settings> m_settings;
    std::unique_ptr<wl::test::LoopbackTileServer> m_tiles;
    std::unique_ptr<LoopbackGeocoder> m_geocoder;
    std::unique_ptr<wl::MapViewModel> m_map;
    std::unique_ptr<wl::LibraryPOIMapSearchViewModel> m_search;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    wl::MapCanvas* m_canvas = nullptr;
};

void TestMapContainerScreen::initTestCase()
{
    wl::test::failOnWarnings();
    wl::test::useWindowHome(m_home);
}

void TestMapContainerScreen::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<wl::Settings>(m_folder->filePath(QStringLiteral("settings.ini")));
    m_tiles = std::make_unique<wl::test::LoopbackTileServer>(tileColour);
    m_geocoder = std::make_unique<LoopbackGeocoder>();
    // No test reaches the internet: tiles and places come from the loopback servers.
    m_settings->setValue(wl::SettingsKeys::mapTileUrlTemplate, m_tiles->urlTemplate());
    m_settings->setValue(wl::SettingsKeys::mapGeocoderEndpoint, m_geocoder->endpoint());
    m_map = std::make_unique<wl::MapViewModel>(m_settings.get());
    m_map->setAnimateCamera(false);
    m_search = std::make_unique<wl::LibraryPOIMapSearchViewModel>(m_settings.get());
    m_search->setMapViewModel(m_map.get());
}

void TestMapContainerScreen::cleanup()
{
    m_canvas = nullptr;
    m_window.reset();
    m_engine.reset();
    m_search.reset();
    m_map.reset();
    m_geocoder.reset();
    m_tiles.reset();
    m_settings.reset();
    m_folder.reset();
}

void TestMapContainerScreen::show(FakeLocationProvider* location, QSize size, bool searchBar)
{
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    wl::test::failOnQmlWarnings();
    QQmlComponent component(m_engine.get());
    // The places found stand where the window's details list them, here over the map.
    component.setData("import QtQuick\nimport Wanderloom.Map\n"
                      "MapContainerView {\n"
                      "    id: container\n"
                      "    Loader {\n"
                      "        x: 12; y: 56; z: 1; width: 340; height: 360\n"
                      "        active: container.librarySearchVM !== null && container.librarySearchVM.hasQuery\n"
                      "        sourceComponent: POIMapSearchResultsView { vm: container.librarySearchVM }\n"
                      "    }\n"
                      "}\n",
        QUrl());
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(size);
    location->setParent(m_window.get());
    QObject* object
        = component.createWithInitialProperties({ { QStringLiteral("viewModel"), QVariant::fromValue(m_map.get()) },
            { QStringLiteral("librarySearchVM"), QVariant::fromValue(m_search.get()) },
            { QStringLiteral("showsSearchBar"), searchBar },
            { QStringLiteral("locationProvider"), QVariant::fromValue(static_cast<wl::LocationProvider*>(location)) },
            { QStringLiteral("width"), size.width() }, { QStringLiteral("height"), size.height() } });
    QVERIFY2(object, qPrintable(component.errorString()));
    auto* root = qobject_cast<QQuickItem*>(object);
    root->setParent(m_window.get());
    root->setParentItem(m_window->contentItem());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_canvas = qobject_cast<wl::MapCanvas*>(item(QStringLiteral("mapCanvas")));
    QVERIFY(m_canvas);
    QVERIFY(QQuickTest::qWaitForPolish(m_window.get()));
}

QImage TestMapContainerScreen::grab()
{
    QQuickTest::qWaitForPolish(m_window.get());
    return m_window->grabWindow();
}

void TestMapContainerScreen::click(QQuickItem* target)
{
    QVERIFY(target);
    QQuickTest::qWaitForPolish(m_window.get());
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
        target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
}

void TestMapContainerScreen::showsTrackAndMarkersFromTheModel()
{
    show(new FakeLocationProvider(true));
    QList<wl::Coordinate> track;
    for (int i = 0; i <= 100; ++i)
        track.append({ 47.0 + 0.01 * i, 11.0 + 0.02 * i });
    m_map->showTrackLog(
        track, { { wl::TrackLogAnnotationType::maxSpeed, { 47.5, 12.0 }, QStringLiteral("142 km/h"), 50 } }, 0);
    // The camera follows the model's fit; the tiles come from the loopback server.
    QVERIFY(wl::test::waitUntilShown(
        m_window.get(), [](const QImage& image) { return near(image.pixelColor(5, 300), tileColour, 8); }));
    const QImage image = grab();
    saveScreenshot(image, QStringLiteral("container-track"));

    // The track log line: blue at 0.8 over the light tiles.
    const QPointF onTrack = m_canvas->pointFor(47.25, 11.5);
    QVERIFY2(near(image.pixelColor(onTrack.toPoint()), QColor(51, 149, 255), 40),
        qPrintable(image.pixelColor(onTrack.toPoint()).name()));
    // The extreme-value marker is a delegate at its position with its title, a red disc.
    QQuickItem* marker = item(QStringLiteral("annotation_trackLog:0"));
    QVERIFY(marker);
    const QPointF centre = marker->mapToScene(QPointF(marker->width() / 2, marker->height() / 2));
    const QPointF expected = m_canvas->mapToScene(m_canvas->pointFor(47.5, 12.0));
    QVERIFY(std::abs(centre.x() - expected.x()) < 0.5 && std::abs(centre.y() - expected.y()) < 0.5);
    const QPoint onDisc = (centre + QPointF(marker->width() / 2 - 3, 0)).toPoint();
    QVERIFY2(near(image.pixelColor(onDisc), QColor(255, 59, 48), 40), qPrintable(image.pixelColor(onDisc).name()));
    QCOMPARE(findItem(marker, QStringLiteral("markerTitle"))->property("text").toString(), QStringLiteral("142 km/h"));
    // The fit button shows only with content that it counts; a track log alone is none.
    QVERIFY(!item(QStringLiteral("fitToContentButton"))->isVisible());

    // A pan by dragging ends in the model's last known region, and the marker moves with the map.
    const QPointF before = centre;
    QTest::mousePress(m_window.get(), Qt::LeftButton, {}, QPoint(400, 400));
    QTest::mouseMove(m_window.get(), QPoint(430, 420));
    QTest::mouseMove(m_window.get(), QPoint(460, 440));
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, QPoint(460, 440));
    const QPointF after = marker->mapToScene(QPointF(marker->width() / 2, marker->height() / 2));
    QVERIFY(std::abs(after.x() - before.x() - 60) < 0.5 && std::abs(after.y() - before.y() - 40) < 0.5);
    const wl::GeoRegion region = m_canvas->camera().region();
    QCOMPARE(m_map->lastKnownRegion()->centre, region.centre);

    // While a waypoint is being placed the hint shows and a click on the map moves it there.
    QVERIFY(!item(QStringLiteral("mapEditingHint"))->isVisible());
    m_map->beginEditing({ 47.5, 11.5 });
    QVERIFY(item(QStringLiteral("mapEditingHint"))->isVisible());
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QPoint(300, 450));
    const QVariantMap clicked = m_canvas->coordinateAt(m_canvas->mapFromScene(QPointF(300, 450)));
    QCOMPARE(m_map->editingWaypointCoordinate()->latitude, clicked.value(QStringLiteral("latitude")).toDouble());
    QCOMPARE(m_map->editingWaypointCoordinate()->longitude, clicked.value(QStringLiteral("longitude")).toDouble());
    QTRY_VERIFY(item(QStringLiteral("annotation_newWaypoint")));
    saveScreenshot(grab(), QStringLiteral("container-placing"));
    m_map->endEditing();
    QTRY_VERIFY(!item(QStringLiteral("annotation_newWaypoint")));
}

namespace {

// A point well inside a picture where it has one flat, opaque colour unlike `avoid`: a drawn
// copy of the picture must show that colour there, whatever the scaling did at its edges.
std::optional<QPoint> flatPixel(const QImage& picture, const QList<QColor>& avoid)
{
    std::optional<QPoint> best;
    int bestDistance = 0;
    for (int y = 2; y < picture.height() - 2; ++y) {
        for (int x = 2; x < picture.width() - 2; ++x) {
            const QColor c = picture.pixelColor(x, y);
            bool flat = c.alpha() == 255;
            for (int dy = -2; dy <= 2 && flat; ++dy) {
                for (int dx = -2; dx <= 2 && flat; ++dx)
                    flat = near(picture.pixelColor(x + dx, y + dy), c, 6)
                        && picture.pixelColor(x + dx, y + dy).alpha() == 255;
            }
            if (!flat)
                continue;
            int distance = 1000;
            for (const QColor& a : avoid)
                distance = std::min(distance,
                    std::abs(c.red() - a.red()) + std::abs(c.green() - a.green()) + std::abs(c.blue() - a.blue()));
            if (distance > bestDistance) {
                bestDistance = distance;
                best = QPoint(x, y);
            }
        }
    }
    if (bestDistance < 90)
        return std::nullopt;
    return best;
}

} // namespace

void TestMapContainerScreen::markersShowTheirSymbolPictures()
{
    show(new FakeLocationProvider(true));
    const QUuid withPicture = QUuid::fromString(QStringLiteral("{0B8E6C1A-2F59-4C7E-9D0B-6B1F3B5E7A11}"));
    const QUuid withoutPicture = QUuid::fromString(QStringLiteral("{5D2C8E4F-7A13-4B6D-8E9F-1C2D3E4F5A66}"));
    m_map->showWaypoints({ { withPicture, QStringLiteral("Fuel"), { 47.0, 11.0 }, QStringLiteral("Gas Station"),
                               QStringLiteral("fuelpump.fill"), false },
        { withoutPicture, QStringLiteral("Mine"), { 47.0, 11.04 }, QStringLiteral("No Such Symbol"),
            QStringLiteral("house.fill"), false } });
    const QString pictureKey = QStringLiteral("annotation_waypoint:") + wl::uuidText(withPicture);
    QTRY_VERIFY(item(pictureKey) && findItem(item(pictureKey), QStringLiteral("markerPicture"))->isVisible());
    QQuickItem* marker = item(pictureKey);
    QCOMPARE(marker->width(), 28.0);
    QQuickItem* glyphMarker = item(QStringLiteral("annotation_waypoint:") + wl::uuidText(withoutPicture));
    QVERIFY(glyphMarker);
    QVERIFY(!findItem(glyphMarker, QStringLiteral("markerPicture"))->isVisible());
    QVERIFY(findItem(glyphMarker, QStringLiteral("markerDisc"))->isVisible());
    QVERIFY(!findItem(marker, QStringLiteral("markerDisc"))->isVisible());

    const QImage image = grab();
    saveScreenshot(image, QStringLiteral("container-symbol-pictures"));
    // The navigator's picture, stretched over the marker's 28 points, is what shows there.
    const wl::WaypointSymbolRegistry registry;
    const std::optional<QImage> symbol = registry.imageForSymbolName(QStringLiteral("Gas Station"));
    QVERIFY(symbol);
    const QImage expected = symbol->convertToFormat(QImage::Format_ARGB32)
                                .scaled(28, 28, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const std::optional<QPoint> probe = flatPixel(expected, { QColor(0, 122, 255), Qt::white, tileColour });
    QVERIFY2(probe, "the picture has no flat colour of its own to look for");
    const QPoint onPicture = marker->mapToScene(QPointF(*probe) + QPointF(0.5, 0.5)).toPoint();
    QVERIFY2(near(image.pixelColor(onPicture), expected.pixelColor(*probe), 40),
        qPrintable(
            image.pixelColor(onPicture).name() + QStringLiteral(" instead of ") + expected.pixelColor(*probe).name()));
    // The marker without a picture keeps its blue disc.
    const QPoint onDisc
        = glyphMarker->mapToScene(QPointF(glyphMarker->width() / 2 - 3, glyphMarker->height() / 2)).toPoint();
    QVERIFY2(near(image.pixelColor(onDisc), QColor(0, 122, 255), 40), qPrintable(image.pixelColor(onDisc).name()));

    // A route's start flag among the Explore markers is the flag picture in 32 points.
    m_map->showGPXPreview({},
        { { 7, QStringLiteral("Start"), { 47.0, 11.02 }, Qt::red, {}, QStringLiteral("BMP_MPM_GO_FLAG"),
            wl::WaypointRole::start } },
        false);
    QTRY_VERIFY(item(QStringLiteral("annotation_explore-flag:7"))
        && findItem(item(QStringLiteral("annotation_explore-flag:7")), QStringLiteral("markerPicture"))->isVisible());
    QCOMPARE(item(QStringLiteral("annotation_explore-flag:7"))->width(), 32.0);
    saveScreenshot(grab(), QStringLiteral("container-route-flag"));
}

void TestMapContainerScreen::markerDelegatesOutliveAPanAndADrag()
{
    show(new FakeLocationProvider(true));
    m_canvas->setZoomLevel(12);
    m_canvas->setCenter(47.0, 11.0);
    QQuickTest::qWaitForPolish(m_window.get());
    const qreal middle = m_canvas->height() / 2;
    // Three markers on the middle line: one that a pan of 200 pixels to the left takes out of
    // view, one that stays, and one that it brings in.
    const auto at = [&](qreal x) {
        const QVariantMap c = m_canvas->coordinateAt(QPointF(x, middle));
        return wl::Coordinate { c.value(QStringLiteral("latitude")).toDouble(),
            c.value(QStringLiteral("longitude")).toDouble() };
    };
    m_map->showGPXPreview({},
        { { 1, QStringLiteral("Leaving"), at(100), QColor(255, 59, 48), {}, {}, {} },
            { 2, QStringLiteral("Staying"), at(400), QColor(255, 59, 48), {}, {}, {} },
            { 3, QStringLiteral("Coming"), at(m_canvas->width() + 100), QColor(255, 59, 48), {}, {}, {} } },
        false);
    QTRY_VERIFY(item(QStringLiteral("annotation_explore:2")));
    QVERIFY(item(QStringLiteral("annotation_explore:1")));
    QVERIFY(!item(QStringLiteral("annotation_explore:3")));
    const QPointer<QQuickItem> staying = item(QStringLiteral("annotation_explore:2"));
    const QPointF before = staying->mapToScene(QPointF(staying->width() / 2, staying->height() / 2));

    const QPoint from = m_canvas->mapToScene(QPointF(500, middle)).toPoint();
    QTest::mousePress(m_window.get(), Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step) {
        QTest::mouseMove(m_window.get(), from - QPoint(50 * step, 0));
        QQuickTest::qWaitForPolish(m_window.get());
    }
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, from - QPoint(200, 0));

    // The marker that stayed in view kept its delegate, which moved with the map.
    QTRY_VERIFY(item(QStringLiteral("annotation_explore:3")));
    QVERIFY(staying);
    QCOMPARE(item(QStringLiteral("annotation_explore:2")), staying.data());
    const QPointF after = staying->mapToScene(QPointF(staying->width() / 2, staying->height() / 2));
    QVERIFY(std::abs(after.x() - (before.x() - 200)) < 0.5 && std::abs(after.y() - before.y()) < 0.5);
    QTRY_VERIFY(!item(QStringLiteral("annotation_explore:1")));
    QQuickItem* coming = item(QStringLiteral("annotation_explore:3"));
    const QPointF comingCentre = coming->mapToScene(QPointF(coming->width() / 2, coming->height() / 2));
    QVERIFY(std::abs(comingCentre.x() - m_canvas->mapToScene(QPointF(m_canvas->width() - 100, middle)).x()) < 0.5);
    QCOMPARE(findItem(coming, QStringLiteral("markerTitle"))->property("text").toString(), QStringLiteral("Coming"));

    // The new waypoint's marker is the same delegate all through its drag, so every movement
    // reaches the model, from the first to the last.
    m_map->beginEditing(at(300));
    QTRY_VERIFY(item(QStringLiteral("annotation_newWaypoint")));
    const QPointer<QQuickItem> placed = item(QStringLiteral("annotation_newWaypoint"));
    const QPoint grabbed = placed->mapToScene(QPointF(placed->width() / 2, placed->height() / 2)).toPoint();
    QTest::mousePress(m_window.get(), Qt::LeftButton, {}, grabbed);
    for (int step = 1; step <= 3; ++step) {
        const QPoint to = grabbed + QPoint(30 * step, 10 * step);
        QTest::mouseMove(m_window.get(), to);
        QQuickTest::qWaitForPolish(m_window.get());
        const QVariantMap expected = m_canvas->coordinateAt(m_canvas->mapFromScene(QPointF(to)));
        QCOMPARE(m_map->editingWaypointCoordinate()->latitude, expected.value(QStringLiteral("latitude")).toDouble());
        QCOMPARE(
            m_map->editingWaypointCoordinate()->longitude, expected.value(QStringLiteral("longitude")).toDouble());
        QVERIFY(placed);
    }
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, grabbed + QPoint(90, 30));
    QCOMPARE(item(QStringLiteral("annotation_newWaypoint")), placed.data());
    m_map->endEditing();
}

// Thousands of points of interest: their markers are made aside and come in over a few turns,
// and then every one is on the map, as a dot, and (the first the map lists in view, up to the
// limit) as a delegate with its symbol picture; a list that replaces one still being made is
// the one shown. The canvas says its markers are complete only once they are: never while
// the markers made aside still wait to be put on the map.
void TestMapContainerScreen::aLargePOIListShowsEveryMarker()
{
    show(new FakeLocationProvider(true));
    QImage symbol(16, 16, QImage::Format_ARGB32);
    symbol.fill(QColor(20, 160, 60));
    const QString symbolFile = m_folder->filePath(QStringLiteral("symbol.png"));
    QVERIFY(symbol.save(symbolFile));
    const auto grid = [&](const QString& prefix, int count) {
        QList<wl::POIAnnotation> pois;
        for (int i = 0; i < count; ++i) {
            wl::POIAnnotation poi;
            poi.id = QUuid::createUuidV5(QUuid(), prefix + QString::number(i));
            poi.name = prefix + QString::number(i);
            poi.coordinate = { 47.0 + (i / 60) * 0.004, 11.0 + (i % 60) * 0.004 };
            poi.sfSymbol = QStringLiteral("mappin");
            if (i % 2 == 0)
                poi.symbolImageURL = QUrl::fromLocalFile(symbolFile);
            pois.append(poi);
        }
        return pois;
    };
    const qsizetype count = 3 * wl::MapCanvas::poiMarkersMadeAside;
    const QList<wl::POIAnnotation> first = grid(QStringLiteral("First "), int(count));
    const QList<wl::POIAnnotation> second = grid(QStringLiteral("Second "), int(count));
    wl::MapAnnotationModel* rows = m_canvas->annotations();
    QSet<QString> secondKeys;
    for (const wl::POIAnnotation& poi : second)
        secondKeys.insert(QStringLiteral("poi:") + wl::uuidText(poi.id));
    // What the map held each time it said it was complete, where that was not the second list
    // with every row in view.
    QStringList completeTooEarly;
    QObject watch;
    connect(m_canvas, &wl::MapCanvas::markersCompleteChanged, &watch, [&] {
        if (!m_canvas->markersComplete())
            return;
        QSet<QString> keys;
        for (const wl::MapAnnotation& a : rows->annotations())
            keys.insert(a.key);
        if (keys != secondKeys || rows->rowCount() != wl::MapAnnotationModel::maximumRows)
            completeTooEarly.append(QStringLiteral("%1 markers (%2 of the second list), %3 rows")
                                        .arg(rows->annotations().size())
                                        .arg(QSet<QString>(keys).intersect(secondKeys).size())
                                        .arg(rows->rowCount()));
    });
    // The first list's markers are held on the pool until the second list has replaced it,
    // however fast the machine would make them.
    std::optional<wl::test::HeldPool> pool(std::in_place);
    m_map->showPOIs(first);
    QVERIFY(QQuickTest::qWaitForPolish(m_window.get()));
    QVERIFY(!m_canvas->markersComplete());
    m_map->showPOIs(second);
    pool.reset();
    QTRY_VERIFY_WITH_TIMEOUT(m_canvas->markersComplete(), 30000);
    QVERIFY2(completeTooEarly.isEmpty(), qPrintable(QStringLiteral("complete with ") + completeTooEarly.join(", ")));

    QCOMPARE(rows->rowCount(), wl::MapAnnotationModel::maximumRows);
    QCOMPARE(rows->annotations().size(), std::size_t(count));
    QStringList expected;
    for (const wl::POIAnnotation& poi : second) {
        const QPointF at = m_canvas->pointFor(poi.coordinate.latitude, poi.coordinate.longitude);
        if (QRectF(-64, -64, m_canvas->width() + 128, m_canvas->height() + 128).contains(at)
            && expected.size() < wl::MapAnnotationModel::maximumRows)
            expected.append(QStringLiteral("poi:") + wl::uuidText(poi.id));
    }
    QStringList shown;
    for (int row = 0; row < rows->rowCount(); ++row)
        shown.append(rows->data(rows->index(row), wl::MapAnnotationModel::KeyRole).toString());
    std::sort(expected.begin(), expected.end());
    std::sort(shown.begin(), shown.end());
    QCOMPARE(shown, expected);
    // A delegate of a point with a symbol file shows the file's picture, one without it the glyph.
    QQuickItem* withPicture = item(QStringLiteral("annotation_poi:") + wl::uuidText(second.at(0).id));
    QVERIFY(withPicture);
    QTRY_VERIFY(findItem(withPicture, QStringLiteral("markerPicture"))->isVisible());
    QQuickItem* withGlyph = item(QStringLiteral("annotation_poi:") + wl::uuidText(second.at(1).id));
    QVERIFY(withGlyph);
    QVERIFY(!findItem(withGlyph, QStringLiteral("markerPicture"))->isVisible());
    QVERIFY(findItem(withGlyph, QStringLiteral("markerDisc"))->isVisible());

    // The last point lies where no delegate is: its red dot is drawn.
    const wl::POIAnnotation& last = second.constLast();
    const QPointF lastAt = m_canvas->pointFor(last.coordinate.latitude, last.coordinate.longitude);
    QVERIFY(m_canvas->boundingRect().contains(lastAt));
    const QImage image = grab();
    saveScreenshot(image, QStringLiteral("container-many-pois"));
    const QPoint dot = m_canvas->mapToScene(lastAt).toPoint();
    QVERIFY2(near(image.pixelColor(dot), QColor(255, 59, 48), 60), qPrintable(image.pixelColor(dot).name()));

    // Markers of other layers around the list's (the ride's position before them, a search
    // result after them) join them without the list's being made again: every marker stays,
    // in the map's order, and every dot is still drawn.
    disconnect(m_canvas, &wl::MapCanvas::markersCompleteChanged, &watch, nullptr);
    const QUuid found = QUuid::createUuid();
    m_map->setTrackLogPositionMarker(wl::TrackLogPositionMarker { { 47.1, 11.1 }, std::nullopt });
    m_map->setMapSearchAnnotations({ { found, QStringLiteral("Found"), { 47.05, 11.05 }, false } });
    QVERIFY(QQuickTest::qWaitForPolish(m_window.get()));
    QTRY_VERIFY(m_canvas->markersComplete());
    QCOMPARE(rows->annotations().size(), std::size_t(count) + 2);
    QCOMPARE(rows->annotations().front().key, QStringLiteral("position"));
    QCOMPARE(rows->annotations()[1].key, QStringLiteral("poi:") + wl::uuidText(second.constFirst().id));
    QCOMPARE(rows->annotations()[std::size_t(count)].key, QStringLiteral("poi:") + wl::uuidText(last.id));
    QCOMPARE(rows->annotations()[std::size_t(count) + 1].key, QStringLiteral("search:") + wl::uuidText(found));
    QCOMPARE(rows->rowCount(), wl::MapAnnotationModel::maximumRows);
    const QImage around = grab();
    QVERIFY2(near(around.pixelColor(dot), QColor(255, 59, 48), 60), qPrintable(around.pixelColor(dot).name()));
    m_map->setTrackLogPositionMarker(std::nullopt);
    m_map->setMapSearchAnnotations({});

    // Cleared, the list's markers let their delegates go; once those are deleted, the script
    // engine collects what they left (an object only the engine holds goes with it), so that
    // the next markers are not made around a long collection.
    QPointer<QQuickItem> letGo(withPicture);
    auto* loose = new QObject;
    QJSEngine::setObjectOwnership(loose, QJSEngine::JavaScriptOwnership);
    m_engine->newQObject(loose);
    bool delegateGoneFirst = false;
    connect(loose, &QObject::destroyed, &watch, [&] { delegateGoneFirst = letGo.isNull(); });
    QPointer<QObject> collected(loose);
    m_map->showPOIs({});
    QTRY_VERIFY(collected.isNull());
    QVERIFY(delegateGoneFirst);
    QCOMPARE(rows->rowCount(), 0);
}

namespace {

// A winding route of `count` points across the Alps, as a GPX preview draws it: its line, and
// flags along a parallel course to the south, clear of the line.
QList<wl::ExplorePolyline> longRouteLine(int count)
{
    QList<wl::Coordinate> points;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / count;
        points.append({ 46.5 + 0.5 * std::sin(t * 20.0), 8.0 + 4.0 * t });
    }
    return { wl::ExplorePolyline { 1, points, QColor(230, 20, 20), wl::ExplorePolylineType::gpxRoute } };
}

wl::ExploreMarkerList longRouteFlags(int count)
{
    QList<wl::ExploreAnnotation> flags;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / count;
        flags.append({ i, QStringLiteral("Point %1").arg(i), { 45.0 + 0.5 * std::sin(t * 20.0), 8.0 + 4.0 * t },
            QColor(20, 40, 230), {}, {}, {} });
    }
    return wl::ExploreMarkerList(flags);
}

} // namespace

// A route of tens of thousands of points: its line is placed on the world and simplified, and
// its flags' dots placed, on the work pool, so the window goes on answering meanwhile (with
// the pool held, nothing of the route is drawn yet and the map says so); once they are made,
// the line is drawn where the route runs and the map says its lines and markers are complete.
void TestMapContainerScreen::aLongRouteIsMadeReadyAsideAndThenDrawn()
{
    show(new FakeLocationProvider(true));
    const int count = 4 * int(wl::MapCanvas::linePointsMadeAside);
    std::optional<wl::test::HeldPool> pool(std::in_place);
    m_map->showGPXPreview(longRouteLine(count), longRouteFlags(int(wl::MapCanvas::dotsMadeAside) * 2), true);
    QVERIFY(QQuickTest::qWaitForPolish(m_window.get()));
    QVERIFY(!m_canvas->linesComplete());
    QVERIFY(!m_canvas->markersComplete());
    // The route's middle, away from its flags' titles.
    const auto onLine = [&] {
        const double t = 0.5 + 0.25 / 20.0 * std::numbers::pi;
        return m_canvas->mapToScene(m_canvas->pointFor(46.5 + 0.5 * std::sin(t * 20.0), 8.0 + 4.0 * t)).toPoint();
    };
    const auto lineColourAt = [&](const QImage& image, QPoint at) {
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                if (near(image.pixelColor(at + QPoint(dx, dy)), QColor(230, 20, 20), 40))
                    return true;
            }
        }
        return false;
    };
    QVERIFY(!lineColourAt(grab(), onLine()));
    QSignalSpy linesDone(m_canvas, &wl::MapCanvas::linesCompleteChanged);
    pool.reset();
    QTRY_VERIFY_WITH_TIMEOUT(m_canvas->linesComplete() && m_canvas->markersComplete(), 30000);
    QVERIFY(!linesDone.isEmpty());
    QTRY_VERIFY(!m_canvas->isAnimating());
    const QImage image = grab();
    saveScreenshot(image, QStringLiteral("container-long-route"));
    QVERIFY2(lineColourAt(image, onLine()), qPrintable(image.pixelColor(onLine()).name()));
}

void TestMapContainerScreen::onlyTheLayerThatChangedIsBuiltAgain_data()
{
    QTest::addColumn<std::function<void(wl::MapViewModel&, wl::MapCanvas&, wl::Settings&)>>("change");
    QTest::addColumn<bool>("linesBuilt");
    QTest::addColumn<bool>("markersBuilt");
    using Change = std::function<void(wl::MapViewModel&, wl::MapCanvas&, wl::Settings&)>;
    QTest::newRow("pan") << Change([](wl::MapViewModel&, wl::MapCanvas& canvas, wl::Settings&) {
        QVERIFY(canvas.setCenter(canvas.centerLatitude() + 0.01, canvas.centerLongitude() + 0.02));
    }) << false << false;
    QTest::newRow("zoom") << Change([](wl::MapViewModel&, wl::MapCanvas& canvas, wl::Settings&) {
        canvas.setZoomLevel(canvas.zoomLevel() + 1.5);
    }) << false << false;
    QTest::newRow("places found") << Change([](wl::MapViewModel& map, wl::MapCanvas&, wl::Settings&) {
        map.setMapSearchAnnotations({ { QUuid::createUuid(), QStringLiteral("Café"), { 46.6, 9.0 }, false } });
    }) << false << true;
    QTest::newRow("position on the track log") << Change([](wl::MapViewModel& map, wl::MapCanvas&, wl::Settings&) {
        map.setTrackLogPositionMarker(wl::TrackLogPositionMarker { { 46.7, 9.5 }, 90.0 });
    }) << false << true;
    QTest::newRow("line width") << Change([](wl::MapViewModel&, wl::MapCanvas&, wl::Settings& settings) {
        settings.setValue(wl::MapViewModel::gpxRouteWidthKey(), 7.0);
    }) << true << false;
}

// A change of the camera or of the markers keeps the lines' prepared geometry (a long route's
// is built again only when the lines change), and a change of the lines keeps the markers'.
void TestMapContainerScreen::onlyTheLayerThatChangedIsBuiltAgain()
{
    QFETCH(std::function<void(wl::MapViewModel&, wl::MapCanvas&, wl::Settings&)>, change);
    QFETCH(bool, linesBuilt);
    QFETCH(bool, markersBuilt);
    show(new FakeLocationProvider(true));
    m_map->showGPXPreview(longRouteLine(2000), longRouteFlags(50), true);
    QTRY_VERIFY(m_canvas->linesComplete() && m_canvas->markersComplete());
    const std::uint64_t lines = m_canvas->vectorLayer().lineGeneration();
    const std::uint64_t markers = m_canvas->vectorLayer().markerGeneration();
    change(*m_map, *m_canvas, *m_settings);
    QVERIFY(QQuickTest::qWaitForPolish(m_window.get()));
    QTRY_VERIFY(m_canvas->linesComplete() && m_canvas->markersComplete());
    QCOMPARE(m_canvas->vectorLayer().lineGeneration() != lines, linesBuilt);
    QCOMPARE(m_canvas->vectorLayer().markerGeneration() != markers, markersBuilt);
}

void TestMapContainerScreen::trafficIsDrawnFromItsServerOrTheMapSaysItNeedsOne()
{
    show(new FakeLocationProvider(true));
    m_map->setShowsTraffic(true);
    QQuickItem* notice = item(QStringLiteral("mapStyleNotice"));
    QVERIFY(notice);
    QTRY_VERIFY(notice->isVisible());
    QVERIFY(notice->property("text").toString().contains(QLatin1String("traffic tile server")));
    QVERIFY(m_canvas->trafficTileUrlTemplate().isEmpty());
    saveScreenshot(grab(), QStringLiteral("container-traffic-without-server"));

    // Once a traffic server is set the overlay is drawn over the tiles and the notice goes.
    wl::test::LoopbackTileServer traffic(QColor(255, 0, 0, 128));
    m_settings->setValue(wl::SettingsKeys::mapTrafficTileUrlTemplate, traffic.urlTemplate());
    QTRY_VERIFY(!notice->isVisible());
    QCOMPARE(m_canvas->trafficTileUrlTemplate(), traffic.urlTemplate());
    // Grabbing the window is slow on a busy machine: wait for the overlay's tiles first, then
    // for the frames drawn with them.
    QTRY_VERIFY(!traffic.requests().isEmpty());
    QImage shown;
    QVERIFY(wl::test::waitUntilShown(
        m_window.get(), [](const QImage& image) { return near(image.pixelColor(5, 300), QColor(252, 125, 125), 12); },
        &shown));
    saveScreenshot(shown, QStringLiteral("container-traffic"));

    // Satellite imagery shows no traffic; the switch keeps its value for the standard map.
    m_map->setMapStyleOption(wl::MapViewModel::MapStyleOption::imagery);
    QTRY_VERIFY(m_canvas->trafficTileUrlTemplate().isEmpty());
    QVERIFY(m_map->showsTraffic());
}

void TestMapContainerScreen::ctrlDragTurnsTheMapAndTheCompassTurnsItBack()
{
    show(new FakeLocationProvider(true));
    QList<wl::Coordinate> track;
    for (int i = 0; i <= 100; ++i)
        track.append({ 47.0, 11.0 + 0.02 * i });
    m_map->showTrackLog(track, {}, 0);
    QVERIFY(wl::test::waitUntilShown(
        m_window.get(), [](const QImage& image) { return near(image.pixelColor(5, 300), tileColour, 8); }));
    QQuickItem* compass = item(QStringLiteral("mapCompass"));
    QVERIFY(compass);
    QVERIFY(!compass->isVisible());

    // Ctrl+drag a quarter turn clockwise around the view's centre (400, 300).
    QTest::mousePress(m_window.get(), Qt::LeftButton, Qt::ControlModifier, QPoint(600, 300));
    for (int step = 1; step <= 9; ++step) {
        const double angle = step * 10.0 * std::numbers::pi / 180.0;
        QTest::mouseMove(m_window.get(),
            QPoint(static_cast<int>(std::lround(400 + 200 * std::cos(angle))),
                static_cast<int>(std::lround(300 + 200 * std::sin(angle)))));
    }
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, Qt::ControlModifier, QPoint(400, 500));
    QVERIFY2(std::abs(m_canvas->bearing() - 270.0) < 1.0, qPrintable(QString::number(m_canvas->bearing())));
    QTRY_VERIFY(compass->isVisible());
    QCOMPARE(m_map->lastKnownRegion()->centre, m_canvas->camera().region().centre);

    // The east-west track now runs up and down the view, where the camera says it is.
    const QImage turned = grab();
    saveScreenshot(turned, QStringLiteral("container-turned"));
    const QPointF west = m_canvas->pointFor(47.0, 11.5);
    const QPointF east = m_canvas->pointFor(47.0, 12.5);
    QVERIFY(std::abs(west.x() - east.x()) < 2 && std::abs(west.y() - east.y()) > 100);
    const QPoint onTrack = m_canvas->mapToScene(m_canvas->pointFor(47.0, 12.0)).toPoint();
    QVERIFY2(near(turned.pixelColor(onTrack), QColor(51, 149, 255), 40), qPrintable(turned.pixelColor(onTrack).name()));
    const QPoint besideTrack = onTrack + QPoint(12, 0);
    QVERIFY2(near(turned.pixelColor(besideTrack), tileColour, 8), qPrintable(turned.pixelColor(besideTrack).name()));

    // The compass turns the map back to north up and hides.
    click(compass);
    QTRY_COMPARE(m_canvas->bearing(), 0.0);
    QTRY_VERIFY(!compass->isVisible());
    const QPointF westAgain = m_canvas->pointFor(47.0, 11.5);
    const QPointF eastAgain = m_canvas->pointFor(47.0, 12.5);
    QVERIFY(std::abs(westAgain.y() - eastAgain.y()) < 1e-6 && eastAgain.x() > westAgain.x());
}

void TestMapContainerScreen::searchBarFindsFocusesAndClearsPlaces()
{
    m_geocoder->script(QStringLiteral("fuel"),
        { "200 OK",
            "[" + LoopbackGeocoder::place("Aral", "47.3", "11.4", "Aral, Innrain 1, Innsbruck") + ","
                + LoopbackGeocoder::place("OMV", "47.26", "11.39", "OMV, Amraser Strasse, Innsbruck") + "]",
            0 });
    show(new FakeLocationProvider(true));
    m_map->showWaypoints(
        { { QUuid::createUuid(), QStringLiteral("Home"), { 47.2, 11.3 }, QString(), QStringLiteral("mappin"), false },
            { QUuid::createUuid(), QStringLiteral("Pass"), { 47.35, 11.45 }, QString(), QStringLiteral("mappin"),
                false } });
    QQuickItem* bar = item(QStringLiteral("mapSearchBar"));
    QVERIFY(bar);
    QCOMPARE(bar->width(), 220.0);
    QVERIFY(!item(QStringLiteral("mapSearchResults")));

    click(item(QStringLiteral("mapSearchField")));
    for (const char c : QByteArrayLiteral("fuel"))
        QTest::keyClick(m_window.get(), c);
    QCOMPARE(m_search->query(), QStringLiteral("fuel"));
    QTRY_COMPARE(bar->width(), 340.0);
    QTRY_VERIFY(item(QStringLiteral("mapSearchRow_1")));
    QCOMPARE(
        item(QStringLiteral("mapSearchHeader"))->property("text").toString(), QStringLiteral("2 results for 'fuel'"));
    QCOMPARE(findItem(item(QStringLiteral("mapSearchRow_0")), QStringLiteral("mapSearchRowName"))
                 ->property("text")
                 .toString(),
        QStringLiteral("Aral"));
    // The places are on the map as search markers.
    const QString secondKey = QStringLiteral("annotation_search:") + wl::uuidText(m_search->results()[1].id);
    QTRY_VERIFY(item(secondKey));
    saveScreenshot(grab(), QStringLiteral("container-search"));
    // The search the results came from is the typed text. A machine slow enough to let the
    // debounce run out between two keys may have asked for a prefix too; nothing after this
    // point (a click on a row, clearing) may ask again.
    const qsizetype requestsOfTheSearch = m_geocoder->requests().size();
    QVERIFY(requestsOfTheSearch >= 1);
    QCOMPARE(m_geocoder->requests().last().query.queryItemValue(QStringLiteral("q")), QStringLiteral("fuel"));

    // A click on a row flies the map there and marks that marker as focused.
    click(item(QStringLiteral("mapSearchRow_1")));
    QCOMPARE(m_search->focusedResultId(), m_search->results()[1].id);
    // Where the flight ends: on its way one coordinate may pass the target's before the other.
    QTRY_VERIFY(std::abs(m_canvas->centerLatitude() - 47.26) < 1e-6
        && std::abs(m_canvas->centerLongitude() - 11.39) < 1e-6);
    QTRY_COMPARE(item(secondKey)->width(), 32.0);
    saveScreenshot(grab(), QStringLiteral("container-search-focused"));

    // "Clear search" empties the list, the markers and the field.
    click(item(QStringLiteral("mapSearchClearResults")));
    QCOMPARE(m_search->query(), QString());
    QVERIFY(m_map->mapSearchAnnotations().isEmpty());
    QTRY_VERIFY(!item(QStringLiteral("mapSearchResults")));
    QTRY_VERIFY(!item(secondKey));
    QCOMPARE(m_geocoder->requests().size(), requestsOfTheSearch);
}

void TestMapContainerScreen::ownLocationCentresTheMapOrSaysItIsUnavailable_data()
{
    QTest::addColumn<bool>("available");
    QTest::newRow("available") << true;
    QTest::newRow("unavailable") << false;
}

void TestMapContainerScreen::ownLocationCentresTheMapOrSaysItIsUnavailable()
{
    QFETCH(bool, available);
    auto* location = new FakeLocationProvider(available);
    location->answer = wl::Coordinate { 46.6, 8.6 };
    show(location);
    QQuickItem* button = item(QStringLiteral("myLocationButton"));
    QVERIFY(button);
    QQuickItem* message = item(QStringLiteral("locationMessage"));
    QCOMPARE(button->isEnabled(), available);
    QCOMPARE(message->isVisible(), !available);
    if (!available) {
        QCOMPARE(message->property("text").toString(), QStringLiteral("Location unavailable"));
        click(button);
        QCOMPARE(location->requests, 0);
        saveScreenshot(grab(), QStringLiteral("container-location-unavailable"));
        return;
    }
    click(button);
    QCOMPARE(location->requests, 1);
    QTRY_VERIFY(std::abs(m_canvas->centerLatitude() - 46.6) < 1e-6);
    QVERIFY(std::abs(m_canvas->centerLongitude() - 8.6) < 1e-6);
    QVERIFY(std::abs(m_map->lastKnownRegion()->centre.latitude - 46.6) < 1e-6);
    // Zoom buttons start from the region the map reports.
    const double spanBefore = m_canvas->camera().region().latitudeSpan;
    click(item(QStringLiteral("zoomInButton")));
    QTRY_VERIFY(std::abs(m_canvas->camera().region().latitudeSpan - 0.7 * spanBefore) < 1e-3 * spanBefore);
    saveScreenshot(grab(), QStringLiteral("container-location"));
}

namespace {

QRectF sceneRectOf(QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

void collect(QQuickItem* item, const QString& prefix, QList<QQuickItem*>& found)
{
    if (item->objectName().startsWith(prefix))
        found.append(item);
    for (QQuickItem* child : item->childItems())
        collect(child, prefix, found);
}

bool isShownItem(QQuickItem* item)
{
    for (QQuickItem* i = item; i; i = i->parentItem()) {
        if (!i->isVisible() || i->opacity() == 0.0)
            return false;
    }
    return true;
}

// The bounding box of the pixels of `colour` in the image; empty when there are none.
QRect pixelsOf(const QImage& image, QColor colour, int tolerance)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (near(image.pixelColor(x, y), colour, tolerance))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace

QList<QRectF> TestMapContainerScreen::shownTitles()
{
    QQuickTest::qWaitForPolish(m_window.get());
    QList<QQuickItem*> titles;
    collect(m_window->contentItem(), QStringLiteral("markerTitle"), titles);
    QList<QRectF> rects;
    for (QQuickItem* title : std::as_const(titles)) {
        if (isShownItem(title) && !title->property("text").toString().isEmpty())
            rects.append(sceneRectOf(title));
    }
    return rects;
}

// In a narrow map a route running east-west has its end at the height of the controls:
// "Fit to content" frames it in the room the controls leave, so neither the line, nor a
// marker, nor a title lies under them, and no title is cut at the map's edge. The fit holds
// when the map changes its size, until the user moves the map.
void TestMapContainerScreen::fitKeepsRouteEndsAndTitlesClearOfTheControls()
{
    show(new FakeLocationProvider(true), QSize(240, 360), false);
    const wl::GPXRoute route { QUuid::createUuid(), QStringLiteral("East"),
        { { 47.0, 10.0 }, { 47.0, 10.5 }, { 47.0, 11.0 } } };
    const QUuid start = QUuid::fromString(QStringLiteral("{9A0C7E0D-1E2B-4C11-8D3F-2C5A1B7E0F01}"));
    const QUuid end = QUuid::fromString(QStringLiteral("{9A0C7E0D-1E2B-4C11-8D3F-2C5A1B7E0F02}"));
    m_map->showTripRoute(route, std::nullopt,
        { { start, QStringLiteral("Start"), wl::WaypointRole::start, QStringLiteral("47.00000, 10.00000") },
            { end, QStringLiteral("End"), wl::WaypointRole::end, QStringLiteral("47.00000, 11.00000") } },
        0);
    QQuickItem* controls = item(QStringLiteral("mapControls"));
    QVERIFY(controls);
    QTRY_VERIFY(item(QStringLiteral("fitToContentButton"))->isVisible());
    // The user looks elsewhere, then asks for the fit.
    QTest::mousePress(m_window.get(), Qt::LeftButton, {}, QPoint(60, 300));
    QTest::mouseMove(m_window.get(), QPoint(30, 280));
    QTest::mouseMove(m_window.get(), QPoint(10, 260));
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, QPoint(10, 260));
    click(item(QStringLiteral("fitToContentButton")));
    QTRY_VERIFY(!m_canvas->isAnimating());

    const auto checkClear = [&](const QString& state) {
        const QRectF controlsRect = controls->mapRectToScene(controls->property("coveredRect").toRectF());
        QVERIFY(!controlsRect.isEmpty());
        // The line as drawn, with the controls out of the way for the look.
        controls->setVisible(false);
        const QImage bare = grab();
        controls->setVisible(true);
        const QRect line = pixelsOf(bare, QColor(0, 122, 255), 40);
        QVERIFY2(line.width() > 60, qPrintable(state + QStringLiteral(": no route line drawn")));
        QVERIFY2(!QRectF(line).intersects(controlsRect),
            qPrintable(state + QStringLiteral(": the line reaches under the controls")));
        // Both ends: their markers clear of the controls, their titles whole and clear.
        for (const QUuid& id : { start, end }) {
            QQuickItem* marker = item(QStringLiteral("annotation_routePoint:") + wl::uuidText(id));
            QVERIFY(marker);
            QVERIFY2(!sceneRectOf(marker).intersects(controlsRect), qPrintable(state));
        }
        const QList<QRectF> titles = shownTitles();
        QCOMPARE(titles.size(), 2);
        const QRectF map(QPointF(0, 0), m_canvas->size());
        for (const QRectF& title : titles) {
            QVERIFY2(map.contains(title), qPrintable(state + QStringLiteral(": a title is cut at the edge")));
            QVERIFY2(
                !title.intersects(controlsRect), qPrintable(state + QStringLiteral(": a title under the controls")));
        }
        QVERIFY(!titles[0].intersects(titles[1]));
    };
    checkClear(QStringLiteral("fitted"));
    if (QTest::currentTestFailed())
        return;
    saveScreenshot(grab(), QStringLiteral("container-fit-narrow"));

    // Narrower still (a wider details column): the route is framed again.
    QQuickItem* container = m_window->contentItem()->childItems().constFirst();
    container->setWidth(200);
    QTRY_VERIFY(std::abs(m_canvas->width() - 200) < 0.5);
    checkClear(QStringLiteral("narrower"));
    if (QTest::currentTestFailed())
        return;

    // Moved by the user, the map stays where it was put.
    QTest::mousePress(m_window.get(), Qt::LeftButton, {}, QPoint(60, 300));
    QTest::mouseMove(m_window.get(), QPoint(80, 300));
    QTest::mouseMove(m_window.get(), QPoint(100, 300));
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, QPoint(100, 300));
    const wl::GeoPoint panned = m_canvas->camera().centre();
    container->setWidth(220);
    QTRY_VERIFY(std::abs(m_canvas->width() - 220) < 0.5);
    QCOMPARE(m_canvas->camera().centre().longitude, panned.longitude);
}

// Markers close together: their titles are put on other sides of their markers, or hidden,
// rather than printed over one another or under the controls.
void TestMapContainerScreen::titlesThatWouldCollideAreMovedOrHidden()
{
    show(new FakeLocationProvider(true), QSize(500, 400), false);
    QList<wl::WaypointAnnotation> waypoints;
    const QStringList names { QStringLiteral("Grimsel Hospiz"), QStringLiteral("Grimsel Pass"),
        QStringLiteral("Totensee"), QStringLiteral("Hotel Alpenrösli"), QStringLiteral("Sidelhorn") };
    for (qsizetype i = 0; i < names.size(); ++i) {
        const auto step = static_cast<double>(i);
        waypoints.append({ QUuid::createUuid(), names[i], { 46.56 + 0.0004 * static_cast<double>(i % 2), 8.33 + 0.0003 * step },
            QStringLiteral("No Such Symbol"), QStringLiteral("mappin"), false });
    }
    // One far away keeps the five close together at the fitted zoom.
    waypoints.append({ QUuid::createUuid(), QStringLiteral("Meiringen"), { 46.73, 8.19 },
        QStringLiteral("No Such Symbol"), QStringLiteral("mappin"), false });
    m_map->showWaypoints(waypoints);
    QTRY_COMPARE(m_canvas->annotations()->rowCount(), 6);
    QTRY_VERIFY(shownTitles().size() >= 3);
    const QList<QRectF> titles = shownTitles();
    const QRectF map(QPointF(0, 0), m_canvas->size());
    QQuickItem* controls = item(QStringLiteral("mapControls"));
    const QRectF controlsRect = controls->mapRectToScene(controls->property("coveredRect").toRectF());
    for (qsizetype i = 0; i < titles.size(); ++i) {
        QVERIFY(map.contains(titles[i]));
        QVERIFY(!titles[i].intersects(controlsRect));
        for (qsizetype j = i + 1; j < titles.size(); ++j)
            QVERIFY2(!titles[i].intersects(titles[j]), qPrintable(QStringLiteral("titles %1 and %2 overlap").arg(i).arg(j)));
    }
    // Some of the close ones had to leave the right side.
    int moved = 0;
    for (const wl::WaypointAnnotation& w : std::as_const(waypoints)) {
        const wl::LabelSide side
            = m_canvas->annotations()->labelSideOf(QStringLiteral("waypoint:") + wl::uuidText(w.id));
        if (side != wl::LabelSide::right)
            ++moved;
    }
    QVERIFY(moved >= 2);
    saveScreenshot(grab(), QStringLiteral("container-close-titles"));
}

// The attribution and the scale bar never lie over each other, however wide the map and
// however long the scale bar: side by side at the bottom of a wide map, the attribution above
// the scale bar where they would meet, whole on the map either way (wrapped where the map is
// narrower than its line).
void TestMapContainerScreen::attributionAndScaleBarMakeRoomForEachOther_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("alwaysBeside");
    QTest::addColumn<bool>("alwaysAbove");
    // The narrowest map beside details at the window's default size (the smallest ratio).
    QTest::newRow("90 wide") << 90 << false << true;
    QTest::newRow("240 wide") << 240 << false << false;
    QTest::newRow("800 wide") << 800 << true << false;
}

void TestMapContainerScreen::attributionAndScaleBarMakeRoomForEachOther()
{
    QFETCH(int, width);
    QFETCH(bool, alwaysBeside);
    QFETCH(bool, alwaysAbove);
    show(new FakeLocationProvider(true), QSize(width, 360), false);
    QQuickItem* attribution = item(QStringLiteral("mapAttribution"));
    QQuickItem* scaleBar = item(QStringLiteral("mapScaleBar"));
    QVERIFY(attribution && scaleBar);
    const QRectF canvas = sceneRectOf(m_canvas);
    const QRectF map = canvas.adjusted(-0.5, -0.5, 0.5, 0.5);
    int beside = 0;
    int above = 0;
    double longestBarZoom = 3;
    double longestBar = 0;
    // Zoom by zoom the scale bar takes every length it can have, short and long.
    for (double zoom = 3; zoom <= 12; zoom += 0.125) {
        m_canvas->setZoomLevel(zoom);
        QVERIFY(QQuickTest::qWaitForPolish(m_window.get()));
        const QRectF text = sceneRectOf(attribution);
        const QRectF bar = sceneRectOf(scaleBar);
        const QString state = QStringLiteral("zoom %1, scale bar %2 (%3 wide), attribution at %4,%5 %6 x %7")
                                  .arg(zoom)
                                  .arg(m_canvas->scaleBarLabel())
                                  .arg(bar.width())
                                  .arg(text.x())
                                  .arg(text.y())
                                  .arg(text.width())
                                  .arg(text.height());
        QVERIFY2(bar.width() > 0 && text.width() > 0, qPrintable(state));
        if (bar.width() > longestBar) {
            longestBar = bar.width();
            longestBarZoom = zoom;
        }
        QVERIFY2(!text.intersects(bar), qPrintable(state + QStringLiteral(": over the scale bar")));
        QVERIFY2(map.contains(text) && map.contains(bar), qPrintable(state + QStringLiteral(": cut at the map's edge")));
        QVERIFY2(!attribution->property("truncated").toBool(), qPrintable(state));
        if (text.bottom() > bar.top())
            ++beside;
        else
            ++above;
        // Beside each other at the bottom, it keeps to the bottom line, on one line.
        if (text.bottom() > bar.top()) {
            QVERIFY2(std::abs(text.bottom() - canvas.bottom()) < 0.5, qPrintable(state));
            QCOMPARE(attribution->property("lineCount").toInt(), 1);
        }
    }
    QCOMPARE(above == 0, alwaysBeside);
    QCOMPARE(beside == 0, alwaysAbove);
    // The longest scale bar, to look at.
    m_canvas->setZoomLevel(longestBarZoom);
    saveScreenshot(grab(), QStringLiteral("container-attribution-") + QString::number(width));
}

int main(int argc, char** argv)
{
    wl::test::prepareEnvironment();
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    TestMapContainerScreen test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MapContainerScreen.moc"
