/*
 * Checks how the state held by a MapViewModel turns into the lines and markers of a map, and how
 * QML sees that state through properties and signals. A test that needs a model builds a fresh
 * one, fills it through its show, set and editing calls, then asks wl::MapContent for lines or
 * annotations and compares order, keys, colours, sizes and pictures. What MapContent returned
 * earlier is not expected to follow the model, so the tests ask again after a change. Tests of
 * symbol pictures add a MapSymbolPictures over a temporary folder. The block list behind shared
 * markers is also tested by itself, with plain integers.
 */
#include "platform/Settings.h"
#include "platform/UuidText.h"
#include "screens/common/ExploreMarkerList.h"
#include "screens/map/MapContent.h"
#include "screens/map/MapSymbolPictures.h"
#include "screens/map/MapViewModel.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

using wl::Coordinate;
using wl::ExplorePolyline;
using wl::ExplorePolylineType;
using wl::MapViewModel;

namespace {

// A fixed id, not a random one, so that expected keys can be written out as text. The keys hold it
// in capitals and without the braces.
const QUuid sharedId = QUuid::fromString(QStringLiteral("{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}"));
// Stands for a missing latitude. NaN equals nothing, not even itself, so a point holding it could
// never pass a position comparison if it reached a marker.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Keeps the order and any repeated key, so one comparison checks which markers there are and how
// they are ordered, and duplicates can still be counted afterwards.
QStringList keysOf(const std::vector<wl::MapAnnotation>& annotations)
{
    QStringList keys;
    for (const wl::MapAnnotation& a : annotations)
        keys.append(a.key);
    return keys;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared
// here. A slot ending in _data is not a test: it runs first and fills the rows for the slot of the
// same name, which is then called once for each row.
class TestMapContent : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once before the first test, so what it sets up applies to the tests that
    // follow.
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void colourTexts_data();
    void colourTexts();
    void linesInDrawingOrderWithTheSettingsStyle();
    void markersOfDifferentKindsNeverShareAKey();
    void theEditedWaypointIsDrawnOnlyWhereItIsBeingMoved();
    void pointsWithoutAPositionStayOffTheMap();
    void poiMarkersMadeBeforehandStandForTheModels();
    void aSharedBlockKeepsItsPlaceAmongTheOwnElements_data();
    void aSharedBlockKeepsItsPlaceAmongTheOwnElements();
    void qmlSeesEveryChange();
    void symbolPicturesReplaceGlyphs_data();
    void symbolPicturesReplaceGlyphs();
    void anotherSymbolSetGivesOtherPictures();
    void theCanvasReadsExploreMarkersWhereTheModelHoldsThem_data();
    void theCanvasReadsExploreMarkersWhereTheModelHoldsThem();
};

// An invalid QColor() in a row means that the text must give no colour. The accepted form is # and
// six hexadecimal digits in either case. QColor itself is more lenient: it also reads "#F00", and
// would take "#FF000080" as alpha FF and blue 80, so these rows fix a stricter rule than its own
// parser has.
void TestMapContent::colourTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("red") << "#FF0000" << QColor(255, 0, 0);
    QTest::newRow("lower case") << "#a378d1" << QColor(0xA3, 0x78, 0xD1);
    QTest::newRow("without #") << "FF0000" << QColor();
    QTest::newRow("three digits") << "#F00" << QColor();
    // Six characters follow the #, so the length alone would let this pass; r is not a hexadecimal
    // digit.
    QTest::newRow("a name") << "#redred" << QColor();
    QTest::newRow("with alpha") << "#FF000080" << QColor();
    QTest::newRow("empty") << "" << QColor();
}

void TestMapContent::colourTexts()
{
    QFETCH(QString, text);
    QFETCH(QColor, expected);
    // The result is empty for a text that is no colour; value_or turns that into the invalid
    // QColor the rows expect, so both cases need just one comparison.
    const std::optional<QColor> colour = MapViewModel::colourFromHex(text);
    QCOMPARE(colour.value_or(QColor()), expected);
}

// Puts lines of several sources and types into one model and checks their order from bottom to
// top, and which colour and width each takes: Explore lines bring their own colour and take the
// width of their type, while the two routes take both from the settings.
void TestMapContent::linesInDrawingOrderWithTheSettingsStyle()
{
    QTemporaryDir folder;
    wl::Settings settings(folder.filePath(QStringLiteral("s.ini")));
    settings.setValue(MapViewModel::gpxTrackColorKey(), QStringLiteral("#FF0000"));
    // Without the # this is no colour, so the trip-file route must fall back to its default
    // further down.
    settings.setValue(MapViewModel::tripFileTrackColorKey(), QStringLiteral("F00"));
    settings.setValue(MapViewModel::trackWidthKey(), 7.0);
    settings.setValue(MapViewModel::gpxRouteWidthKey(), -3.0);
    // Created after four values are stored and before the fifth, so the test covers both values
    // found at the start and one that changes while the model lives. The model is given the
    // address of settings, which is declared first and so outlives it.
    MapViewModel model(&settings);
    // Attached after the earlier values were stored, so the count of 1 belongs to the width set on
    // the next line alone.
    QSignalSpy styleChanged(&model, &MapViewModel::lineStyleChanged);
    settings.setValue(MapViewModel::tripFileRouteWidthKey(), 6.0);
    QCOMPARE(styleChanged.count(), 1);

    // The red part of the colour is ten times the id, so a line can be recognised in the result,
    // which is checked by colour: id 3 gives QColor(30, 0, 0).
    const auto line = [](qint64 id, ExplorePolylineType type) {
        return ExplorePolyline { id, { { 1, 1 }, { 2, 2 } }, QColor(id * 10, 0, 0), type };
    };
    wl::GPXRoute trip;
    trip.points = { { 1, 1 }, { 2, 2 } };
    wl::GPXRoute gpx;
    gpx.points = { { 3, 3 }, { 4, 4 } };
    model.showTripRoute(trip, gpx, {}, 0);
    model.showGPXPreview({ line(1, ExplorePolylineType::tripFileRoute), line(2, ExplorePolylineType::track),
                             line(3, ExplorePolylineType::gpxRoute), line(4, ExplorePolylineType::track) },
        {}, false);
    std::vector<wl::MapLine> lines = wl::MapContent::lines(model, model.lineStyle());
    // Four Explore lines and two routes. The Explore lines went in as ids 1, 2, 3, 4 and come out
    // as 2, 4, 3, 1: the two tracks in their given order, then the GPX route, then the trip-file
    // route.
    QCOMPARE(lines.size(), std::size_t(6));
    // Explore tracks, then GPX routes, then trip-file routes, one type keeping the model's order.
    QCOMPARE(lines[0].colour, QColor(20, 0, 0));
    QCOMPARE(lines[1].colour, QColor(40, 0, 0));
    QCOMPARE(lines[2].colour, QColor(30, 0, 0));
    QCOMPARE(lines[3].colour, QColor(10, 0, 0));
    QCOMPARE(lines[0].width, 7.0);
    QCOMPARE(lines[2].width, 5.0); // a width that is no positive number keeps the default
    QCOMPARE(lines[3].width, 6.0);
    // Then the GPX route in its colour, and the trip-file route in the default blue (its text is no colour).
    QCOMPARE(lines[4].colour, QColor(255, 0, 0));
    QCOMPARE(lines[4].points.front(), (wl::GeoPoint { 3, 3 }));
    QCOMPARE(lines[5].colour, MapViewModel::defaultTripFileTrackColour());
    QCOMPARE(lines[5].width, 6.0);
    QCOMPARE(model.explorePolylines()[0].id, 1); // the model's list is not sorted

    // The track log lies on top, blue at 0.8 and 4 wide whatever the settings say.
    model.showTrackLog({ { 5, 5 }, { 6, 6 } }, {}, 0.3);
    // Must come after showTrackLog, which takes the Explore lines of an earlier preview off the
    // map; the reverse does not hold, and the log stays when a preview is shown.
    model.showGPXPreview({ line(9, ExplorePolylineType::track) }, {}, false);
    lines = wl::MapContent::lines(model, model.lineStyle());
    // The Explore track and the log above it. The trip-file and GPX routes shown earlier are gone.
    QCOMPARE(lines.size(), std::size_t(2));
    QCOMPARE(lines[1].width, 4.0);
    // QCOMPARE compares floating-point values with a small tolerance, so the rounding of the alpha
    // inside QColor does not matter.
    QCOMPARE(lines[1].colour.alphaF(), 0.8f);
    // Set but empty draws nothing.
    model.showTrackLog({}, {}, 0);
    // The Explore track with id 9 was still shown before this call, so the empty result also
    // proves that showing a log, even an empty one, clears the Explore lines.
    QVERIFY(wl::MapContent::lines(model, model.lineStyle()).empty());
}

// A marker's key joins its kind and its id with a colon, because ids are unique within one kind at
// best. The position marker has no id and uses a fixed word. Without the prefix, the three uses of
// sharedId below would give the same key.
void TestMapContent::markersOfDifferentKindsNeverShareAKey()
{
    // The model accepts a null settings pointer; markers depend on no stored line style here.
    MapViewModel model(nullptr);
    // One id handed to a waypoint, a point of interest and a search result.
    model.showWaypoints({ { sharedId, QStringLiteral("Home"), { 47, 11 }, QStringLiteral("Residence"),
        QStringLiteral("house.fill"), false } });
    model.showGPXPreview({}, { { 7, QStringLiteral("Pass"), { 46.5, 10.5 }, Qt::red, {}, {}, {} } }, false);
    model.setMapSearchAnnotations({ { sharedId, QStringLiteral("Found"), { 48, 12 }, false } });
    model.setTrackLogPositionMarker(wl::TrackLogPositionMarker { { 47.5, 11.5 }, 90 });
    std::vector<wl::MapAnnotation> annotations = wl::MapContent::annotations(model);
    // Listed as the map lists them: position marker, waypoints, search results, Explore.
    const QString id = QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // The order is fixed by kind and not by the order of the calls above: the position marker was
    // set last and is listed first.
    QCOMPARE(keysOf(annotations),
        (QStringList { QStringLiteral("position"), QStringLiteral("waypoint:") + id, QStringLiteral("search:") + id,
            QStringLiteral("explore:7") }));
    QCOMPARE(annotations[0].rotation, 90.0);
    QCOMPARE(annotations[0].glyph, QStringLiteral("location.north.fill"));

    // An Explore waypoint and the first flag of route 7 share the number 70000.
    model.showGPXPreview({},
        { { 70000, QStringLiteral("Hut"), { 46.5, 10.5 }, Qt::red, {}, {}, {} },
            { 70000, QStringLiteral("Start"), { 46.6, 10.6 }, Qt::cyan, {}, QStringLiteral("BMP_MPM_GO_FLAG"),
                wl::WaypointRole::start } },
        false);
    annotations = wl::MapContent::annotations(model);
    // mid(3) skips the position marker, the waypoint and the search result, which stay in place
    // because a new preview replaces just the Explore items. Of the two points numbered 70000, the
    // one with a role and a flag picture gets the longer prefix.
    QCOMPARE(keysOf(annotations).mid(3), (QStringList { QStringLiteral("explore:70000"),
        QStringLiteral("explore-flag:70000") }));
    model.showGPXPreview({}, { { 7, QStringLiteral("Pass"), { 46.5, 10.5 }, Qt::red, {}, {}, {} } }, false);

    model.showPOIs({ { sharedId, QStringLiteral("Fuel"), { 47.1, 11.1 }, QStringLiteral("fuelpump.fill"), {} } });
    annotations = wl::MapContent::annotations(model);
    QVERIFY(keysOf(annotations).contains(QStringLiteral("poi:") + id));
    // removeDuplicates returns how many entries it took out, so 0 means that no two markers on the
    // map share a key.
    QCOMPARE(keysOf(annotations).removeDuplicates(), 0);
}

// While a waypoint is being moved, its ordinary marker is left out and a separate one of another
// kind is drawn at the editing coordinate. Otherwise the same waypoint would stand on the map
// twice, at its old place and its new one.
void TestMapContent::theEditedWaypointIsDrawnOnlyWhereItIsBeingMoved()
{
    MapViewModel model(nullptr);
    const QUuid other = QUuid::createUuid();
    // The second waypoint is highlighted and is not the one edited, so it must stay in the result
    // throughout, at its larger size.
    model.showWaypoints({ { sharedId, QStringLiteral("A"), { 47, 11 }, QString(), QStringLiteral("mappin"), false },
        { other, QStringLiteral("B"), { 48, 12 }, QString(), QStringLiteral("mappin"), true } });
    // The coordinate passed here does not yet place the moved marker. That takes a call to
    // updateEditingCoordinate, so of the two waypoints one marker is left until then.
    model.setEditing(wl::MapEditingMode::currentGPX, sharedId, Coordinate { 47, 11 });
    // Without an editing coordinate the edited waypoint is not drawn at all.
    QCOMPARE(wl::MapContent::annotations(model).size(), std::size_t(1));
    model.updateEditingCoordinate({ 47.5, 11.5 });
    const std::vector<wl::MapAnnotation> annotations = wl::MapContent::annotations(model);
    QCOMPARE(annotations.size(), std::size_t(2));
    QCOMPARE(annotations[0].key, QStringLiteral("waypoint:") + wl::uuidText(other));
    QCOMPARE(annotations[0].size, 32.0); // highlighted
    // The moved marker follows the ordinary waypoints and is larger than a highlighted one, 40
    // against 32.
    QCOMPARE(annotations[1].kind, QStringLiteral("movedWaypoint"));
    QCOMPARE(annotations[1].position, (wl::GeoPoint { 47.5, 11.5 }));
    QCOMPARE(annotations[1].size, 40.0);
    // The new-waypoint marker belongs to placing a package waypoint only.
    model.endEditing();
    // The earlier move must be ended first, so that the marker found below comes from this placing
    // and not from the waypoint edited before.
    model.beginEditing({ 45, 9 });
    const std::vector<wl::MapAnnotation> placing = wl::MapContent::annotations(model);
    // Read from the end because the new marker is listed after whatever else is still on the map.
    QCOMPARE(placing.back().key, QStringLiteral("newWaypoint"));
    QVERIFY(placing.back().draggable);
}

// Covers two ways in which a marker can lack a usable position: a route point whose coordinate
// text cannot be read as two numbers, and an Explore point with latitude 95, outside the range of
// -90 to 90. Such a point is skipped silently and the others are kept.
void TestMapContent::pointsWithoutAPositionStayOffTheMap()
{
    MapViewModel model(nullptr);
    model.showTripRoute(std::nullopt, std::nullopt,
        { { QUuid::createUuid(), QStringLiteral("Start"), wl::WaypointRole::start,
              QStringLiteral("47.00000, 11.00000") },
            { QUuid::createUuid(), QStringLiteral("Lost"), wl::WaypointRole::via, QStringLiteral("Unknown") } },
        0);
    model.showGPXPreview({ { 1, { { 1, 1 }, { notANumber, 2 }, { 3, 3 } }, Qt::red, ExplorePolylineType::track } },
        { { 2, QStringLiteral("Broken"), { 95, 0 }, Qt::red, {}, {}, {} } }, false);
    const std::vector<wl::MapAnnotation> annotations = wl::MapContent::annotations(model);
    QCOMPARE(annotations.size(), std::size_t(1));
    QCOMPARE(annotations[0].title, QStringLiteral("Start"));
    // No symbol pictures are passed in this test, so the start role shows as a glyph.
    QCOMPARE(annotations[0].glyph, QStringLiteral("flag.circle.fill"));
}

// Markers of points of interest made beforehand (as the map makes them on the pool) take
// their place among the model's other markers, as those made with the rest would, and are
// read where they were made; points without a position are left out of them too.
void TestMapContent::poiMarkersMadeBeforehandStandForTheModels()
{
    MapViewModel model(nullptr);
    const QUrl symbol = QUrl::fromLocalFile(QStringLiteral("/symbols/fuel.bmp"));
    // One point with a picture of its own, one whose latitude is NaN, and one with just a glyph.
    // The bad one stands in the middle, so leaving it out must not disturb the order of the
    // others.
    const QList<wl::POIAnnotation> pois { { sharedId, QStringLiteral("Fuel"), { 47.1, 11.1 },
                                              QStringLiteral("fuelpump.fill"), symbol },
        { QUuid::createUuid(), QStringLiteral("Lost"), { notANumber, 11.2 }, QStringLiteral("mappin"), {} },
        { QUuid::createUuid(), QStringLiteral("Hut"), { 47.3, 11.3 }, QStringLiteral("house.fill"), {} } };
    model.showPOIs(pois);
    model.showGPXPreview({}, { { 7, QStringLiteral("Pass"), { 46.5, 10.5 }, Qt::red, {}, {}, {} } }, false);
    model.setTrackLogPositionMarker(wl::TrackLogPositionMarker { { 47.5, 11.5 }, 90 });
    model.setMapSearchAnnotations({ { QUuid::createUuid(), QStringLiteral("Found"), { 48, 12 }, false } });
    // The reference: markers made in one go from the model, points of interest included.
    const std::vector<wl::MapAnnotation> together = wl::MapContent::annotations(model);

    std::vector<wl::MapAnnotation> made = wl::MapContent::poiMarkers(pois);
    // The second key belongs to pois[2], since pois[1] has no position.
    QCOMPARE(keysOf(made),
        (QStringList { QStringLiteral("poi:") + wl::uuidText(sharedId),
            QStringLiteral("poi:") + wl::uuidText(pois[2].id) }));
    QCOMPARE(made[0].image, symbol);
    QVERIFY(made[1].image.isEmpty());
    // The vector is moved into a shared, constant block, so its elements have one address from
    // here on and made must not be read again.
    const auto shared = std::make_shared<const std::vector<wl::MapAnnotation>>(std::move(made));
    // The model still holds the same points of interest, but the block stands in for them. If both
    // were used, each of these markers would appear twice.
    const wl::MapAnnotationList apart = wl::MapContent::annotationsAround(model, nullptr, shared);
    const std::vector<wl::MapAnnotation> read(apart.begin(), apart.end());
    // The keys are compared first because a failure there shows which marker differs; the whole
    // comparison below only yields true or false.
    QCOMPARE(keysOf(read), keysOf(together));
    QVERIFY(read == together);
    // The block is read where it was made, not copied.
    QCOMPARE(&apart[apart.sharedAt()], &shared->front());
    QCOMPARE(apart.sharedCount(), shared->size());

    // While they are being made, the rest stand without them.
    const wl::MapAnnotationList waiting = wl::MapContent::annotationsAround(model, nullptr, nullptr);
    // The full list is the position marker, two points of interest, the search result and the
    // Explore item, five in all; without the block three are left.
    QCOMPARE(waiting.size(), together.size() - shared->size());
    QCOMPARE(waiting.sharedCount(), std::size_t(0));
    // Even without a block, sharedAt gives the place where one would stand. Here that is 1, just
    // after the position marker: waiting[1] is the search result, which is at 1 + 2 = 3 in the
    // full list.
    QCOMPARE(waiting[waiting.sharedAt()].key, together[apart.sharedAt() + shared->size()].key);
    QVERIFY(waiting[waiting.sharedAt()].key.startsWith(QLatin1String("search:")));
}

// Own elements 1..n with a shared block of 100s, read in order; own elements removed before
// or after the block leave it in its place.
void TestMapContent::aSharedBlockKeepsItsPlaceAmongTheOwnElements_data()
{
    QTest::addColumn<std::vector<int>>("own");
    QTest::addColumn<std::vector<int>>("block");
    QTest::addColumn<int>("at");
    QTest::addColumn<std::vector<int>>("removed");
    QTest::addColumn<std::vector<int>>("expected");
    QTest::newRow("in the middle") << std::vector { 1, 2, 3 } << std::vector { 100, 200 } << 1 << std::vector<int> {}
                                   << std::vector { 1, 100, 200, 2, 3 };
    QTest::newRow("first") << std::vector { 1, 2 } << std::vector { 100 } << 0 << std::vector<int> {}
                           << std::vector { 100, 1, 2 };
    QTest::newRow("last") << std::vector { 1, 2 } << std::vector { 100 } << 2 << std::vector<int> {}
                          << std::vector { 1, 2, 100 };
    // A place past the last own element is brought back to the end: 5 with one own element acts as
    // 1.
    QTest::newRow("beyond the end stands last") << std::vector { 1 } << std::vector { 100 } << 5
                                                << std::vector<int> {} << std::vector { 1, 100 };
    QTest::newRow("alone") << std::vector<int> {} << std::vector { 100, 200 } << 0 << std::vector<int> {}
                           << std::vector { 100, 200 };
    QTest::newRow("no block") << std::vector { 1, 2 } << std::vector<int> {} << 1 << std::vector<int> {}
                              << std::vector { 1, 2 };
    // The block stands between 3 and 4. Removing 1 and 3, both before it, must move its place from
    // 3 down to 1; left at 3, it would end up behind 4.
    QTest::newRow("removed before it") << std::vector { 1, 2, 3, 4 } << std::vector { 100, 200 } << 3
                                       << std::vector { 1, 3 } << std::vector { 2, 100, 200, 4 };
    // The block stands between 2 and 3, and both go. Just the removal of 2 shifts it, from place 2
    // to 1; the removal of 3 behind it must not count.
    QTest::newRow("removed on both sides") << std::vector { 1, 2, 3, 4 } << std::vector { 100 } << 2
                                           << std::vector { 2, 3 } << std::vector { 1, 100, 4 };
    QTest::newRow("all own removed") << std::vector { 1, 2 } << std::vector { 100 } << 1 << std::vector { 1, 2 }
                                     << std::vector { 100 };
}

void TestMapContent::aSharedBlockKeepsItsPlaceAmongTheOwnElements()
{
    QFETCH(std::vector<int>, own);
    QFETCH(std::vector<int>, block);
    QFETCH(int, at);
    QFETCH(std::vector<int>, removed);
    QFETCH(std::vector<int>, expected);
    // An empty block is passed as a null pointer, the form the list also takes while markers are
    // still being made.
    const auto shared = block.empty() ? nullptr : std::make_shared<const std::vector<int>>(block);
    wl::SharedBlockList<int> list(own, shared, std::size_t(at));
    // Called for rows that remove nothing as well. The predicate is meant for own elements; the
    // block is constant and may have other readers, so its elements cannot be erased.
    list.eraseOwnIf([&](int value) { return std::find(removed.begin(), removed.end(), value) != removed.end(); });
    std::vector<int> read;
    // Reading by index and reading by iterator are checked separately, because each has to step
    // from own elements into the block and back out again.
    for (std::size_t i = 0; i < list.size(); ++i)
        read.push_back(list[i]);
    QCOMPARE(read, expected);
    QCOMPARE(std::vector<int>(list.begin(), list.end()), expected);
    QCOMPARE(list.sharedCount(), block.size());
    // Without a block the pointer is null and has no front to compare with. With one, equal
    // addresses prove that the elements are read in place and were not copied, even after the
    // erasing.
    if (!block.empty())
        QCOMPARE(&list[list.sharedAt()], &shared->front());
    QCOMPARE(list.empty(), expected.empty());
}

// Reads and writes the model by property name, as QML does, and counts signals. A change without
// its signal would leave a QML binding showing the old value.
void TestMapContent::qmlSeesEveryChange()
{
    MapViewModel model(nullptr);
    QSignalSpy waypoints(&model, &MapViewModel::allWaypointsChanged);
    QSignalSpy content(&model, &MapViewModel::hasContentChanged);
    QSignalSpy camera(&model, &MapViewModel::cameraPositionChanged);
    QSignalSpy mode(&model, &MapViewModel::displayModeChanged);
    // Before waypoints are shown the property is null, which QML can tell apart from an empty
    // list.
    QVERIFY(model.property("allWaypoints").isNull());
    model.showWaypoints({ { sharedId, QStringLiteral("A"), { 47, 11 }, QString(), QStringLiteral("mappin"), false },
        { QUuid::createUuid(), QStringLiteral("B"), { 48, 12 }, QString(), QStringLiteral("mappin"), false } });
    // Two waypoints arrive in one call and each signal fires once, not once for each waypoint.
    QCOMPARE(waypoints.count(), 1);
    QCOMPARE(content.count(), 1);
    QCOMPARE(camera.count(), 1);
    QCOMPARE(mode.count(), 1);
    QVERIFY(model.property("hasContent").toBool());
    QCOMPARE(model.property("displayMode").toString(), QStringLiteral("showingWaypoints"));
    const QVariantList list = model.property("allWaypoints").toList();
    QCOMPARE(list.size(), 2);
    QCOMPARE(
        list[0].toMap().value(QStringLiteral("id")).toString(), QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    // The coordinate is a map within the waypoint's map, so QML reaches it as coordinate.latitude.
    QCOMPARE(
        list[0].toMap().value(QStringLiteral("coordinate")).toMap().value(QStringLiteral("latitude")).toDouble(), 47.0);
    const QVariantMap region = model.property("cameraPosition").toMap();
    // The camera is centred between the two waypoints: (47 + 48) / 2 = 47.5.
    QCOMPARE(region.value(QStringLiteral("latitude")).toDouble(), 47.5);
    QVERIFY(model.setProperty("mapStyleOption", QStringLiteral("imagery")));
    QCOMPARE(model.mapStyleOption(), MapViewModel::MapStyleOption::imagery);
    // A text that names no known style is ignored, and the style set before stays.
    model.setProperty("mapStyleOption", QStringLiteral("hybrid"));
    QCOMPARE(model.mapStyleOption(), MapViewModel::MapStyleOption::imagery);
    model.clearOverlays();
    // One change when the waypoints appeared and one when they were cleared; setting the map style
    // in between raised none.
    QCOMPARE(content.count(), 2);
    QVERIFY(!model.property("hasContent").toBool());
}

namespace {

// The built-in pictures, the set chosen by `source`, extracted pictures in `folder`.
wl::WaypointSymbolRegistry::Sources symbolSources(const QString& folder, const QString* source)
{
    wl::WaypointSymbolRegistry::Sources sources;
    // Captures the pointer and reads the string on each call. The caller's string must therefore
    // outlive the sources, and changing it later switches the symbol set without building anything
    // anew.
    sources.symbolSource = [source] { return *source; };
    sources.garminSymbolsDirectory = folder;
    sources.customSymbolsDirectory = folder + QStringLiteral("/custom");
    sources.resourceDirectory = QStringLiteral(":/wl/symbols");
    return sources;
}

// Gives an empty string for a name that is not in the table. In the rows below, an empty picture
// means that the glyph is expected, so the names looked up here must exist.
QString iopNameOf(const QString& symbolName)
{
    return wl::WaypointSymbolRegistry::nameToIOPName().value(symbolName);
}

} // namespace

void TestMapContent::symbolPicturesReplaceGlyphs_data()
{
    // What is put on the map, and what its marker must show: the built-in picture named
    // `picture` in a square of `size` (nothing named: the glyph, in its own size).
    QTest::addColumn<QString>("layer");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("symbolId");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<double>("size");
    QTest::addColumn<bool>("stretched");

    // Marks a symbol id or role as not set, since an int column has no empty value; the test then
    // leaves the optional field untouched.
    const int none = -1;
    const int start = static_cast<int>(wl::WaypointRole::start);
    const int shaping = static_cast<int>(wl::WaypointRole::shaping);
    const int end = static_cast<int>(wl::WaypointRole::end);
    const QString flag = iopNameOf(QStringLiteral("Flag, Blue"));
    const QString fuel = iopNameOf(QStringLiteral("Gas Station"));
    // The table leads from code to name, so key() searches it backwards. The row then uses a code
    // that fits the picture without writing the number out.
    const int fuelCode = static_cast<int>(wl::WaypointSymbolRegistry::codeToIOPName().key(fuel));

    // Pictures of waypoint symbols are stretched and keep the size of the marker, 28 or 32 when
    // highlighted. Flags and Explore pictures are not stretched and have sizes of their own: 32,
    // or 11 for a shaping point.
    QTest::newRow("waypoint of a catalogue symbol") << "waypoint"
                                                    << "Flag, Blue" << none << none << flag << 28.0 << true;
    QTest::newRow("highlighted waypoint") << "highlighted"
                                          << "Flag, Blue" << none << none << flag << 32.0 << true;
    // The catalogue lookup minds upper and lower case, so this name finds nothing and the glyph
    // remains at the ordinary 28.
    QTest::newRow("waypoint names are exact") << "waypoint"
                                              << "flag, blue" << none << none << "" << 28.0 << false;
    QTest::newRow("custom symbol keeps the glyph")
        << "waypoint"
        << "Custom:E621E1F8-C36C-495A-93FC-0C247A3E6E5F" << none << none << "" << 28.0 << false;
    // Route points carry no symbol name; their picture follows from the role alone.
    QTest::newRow("route start") << "routePoint"
                                 << "" << none << start << "BMP_MPM_GO_FLAG" << 32.0 << false;
    QTest::newRow("route shaping point") << "routePoint"
                                         << "" << none << shaping << "BMP_MAP_SHAPING_FLAG" << 11.0 << false;
    QTest::newRow("route end") << "routePoint"
                               << "" << none << end << "BMP_MPM_DEST_FLAG" << 32.0 << false;
    QTest::newRow("explore bitmap name") << "explore" << fuel << none << none << fuel << 32.0 << false;
    QTest::newRow("explore shaping point by name")
        << "explore"
        << "BMP_MAP_SHAPING_FLAG" << none << shaping << "BMP_MAP_SHAPING_FLAG" << 11.0 << false;
    QTest::newRow("explore resource name") << "explore"
                                           << "BMP_MPM_GO_FLAG" << none << start << "BMP_MPM_GO_FLAG" << 32.0 << false;
    // A name that gives no picture falls through to the code, which ignores the role.
    QTest::newRow("explore unknown name, known code")
        << "explore"
        << "IOP_SYM_NO_SUCH" << fuelCode << shaping << fuel << 32.0 << false;
    QTest::newRow("explore code only") << "explore"
                                       << "" << fuelCode << none << fuel << 32.0 << false;
    QTest::newRow("explore unknown code") << "explore"
                                          << "" << 99999 << none << "" << 28.0 << false;
    // Joined to the resource folder, this path would lead back to a picture that exists. The glyph
    // therefore shows that the name itself was refused, not that the file was absent.
    QTest::newRow("explore resource names cannot leave the folder")
        << "explore"
        << "../symbols/BMP_MPM_GO_FLAG" << none << none << "" << 28.0 << false;
}

// Puts one item on the map in the layer the row names, then checks its marker. The expected
// picture comes from a separate registry over the same sources, so the picture is checked by its
// pixels and not just by the form of its URL.
void TestMapContent::symbolPicturesReplaceGlyphs()
{
    QFETCH(QString, layer);
    QFETCH(QString, name);
    QFETCH(int, symbolId);
    QFETCH(int, role);
    QFETCH(QString, picture);
    QFETCH(double, size);
    QFETCH(bool, stretched);

    QTemporaryDir folder;
    const QString source = QStringLiteral("builtin");
    wl::MapSymbolPictures pictures(symbolSources(folder.path(), &source));
    wl::WaypointSymbolRegistry registry(symbolSources(folder.path(), &source));
    MapViewModel model(nullptr);
    if (layer == QLatin1String("waypoint") || layer == QLatin1String("highlighted")) {
        model.showWaypoints({ { sharedId, QStringLiteral("Home"), { 47, 11 }, name, QStringLiteral("house.fill"),
            layer == QLatin1String("highlighted") } });
    } else if (layer == QLatin1String("routePoint")) {
        MapViewModel::RoutePointRow row;
        row.id = sharedId;
        row.name = QStringLiteral("Point");
        row.role = static_cast<wl::WaypointRole>(role);
        row.coordinates = QStringLiteral("47.00000, 11.00000");
        model.showTripRoute(std::nullopt, std::nullopt, { row }, 0);
    } else {
        // Name, code and role start out unset and are filled in only where the row gives them, so
        // a row can test the code without a name, or a name without a role.
        wl::ExploreAnnotation a { 7, QStringLiteral("Pass"), { 46.5, 10.5 }, Qt::red, {}, {}, {} };
        if (!name.isEmpty())
            a.pngName = name;
        if (symbolId != -1)
            a.symbolId = symbolId;
        if (role != -1)
            a.role = static_cast<wl::WaypointRole>(role);
        model.showGPXPreview({}, { a }, false);
    }

    const std::vector<wl::MapAnnotation> annotations = wl::MapContent::annotations(model, &pictures);
    QCOMPARE(annotations.size(), std::size_t(1));
    const wl::MapAnnotation& marker = annotations.front();
    QCOMPARE(marker.size, size);
    // Here the glyph is expected, and there is no URL to follow, so the test ends early for this
    // row.
    if (picture.isEmpty()) {
        QVERIFY2(marker.image.isEmpty(), qPrintable(marker.image.toString()));
        QVERIFY(!marker.glyph.isEmpty());
        return;
    }
    QCOMPARE(marker.image.scheme(), QStringLiteral("image"));
    // QUrl turns a host into lower case, so the provider's id has to be lower case for this to
    // match.
    QCOMPARE(marker.image.host(), wl::MapSymbolPictures::providerId());
    QCOMPARE(marker.stretchImage, stretched);
    // What the provider serves for the URL is the picture the marker stands for.
    const std::optional<QImage> served = pictures.image(marker.image.path().mid(1));
    const std::optional<QImage> expected = registry.resourceImage(picture);
    // Both results are optional and must hold a picture before the next line may dereference them.
    QVERIFY(served && expected);
    QCOMPARE(*served, *expected);
    // The glyph's disc stays the fallback if the picture cannot be shown.
    QVERIFY(!marker.glyph.isEmpty());
}

// The point of interest and the search result are on the map in each row, so even the row without
// Explore markers has a list to compare.
void TestMapContent::theCanvasReadsExploreMarkersWhereTheModelHoldsThem_data()
{
    QTest::addColumn<bool>("routeFlags");
    QTest::addColumn<bool>("exploreItems");
    QTest::addColumn<bool>("poisMadeAside");

    QTest::newRow("a route's flags") << true << false << false;
    QTest::newRow("flags and Explore items") << true << true << false;
    QTest::newRow("beside points of interest made aside") << true << true << true;
    QTest::newRow("Explore items alone") << false << true << false;
    QTest::newRow("none") << false << false << false;
}

// The canvas reads the markers of a route's points where the model holds them: their positions
// and dot colours are read without making the markers, and a marker read is the one the map
// would have made of its point, each role's flag and symbol included.
void TestMapContent::theCanvasReadsExploreMarkersWhereTheModelHoldsThem()
{
    QFETCH(bool, routeFlags);
    QFETCH(bool, exploreItems);
    QFETCH(bool, poisMadeAside);

    wl::ExploreMarkerList points;
    // The ids in the order in which the points go in, route points without a position included.
    QList<qint64> ids;
    if (exploreItems) {
        // This item goes before the route and the one with id 8 after it, so with both switched on
        // the route's flags lie between points given one by one.
        points.append({ { 7, QStringLiteral("Pass"), { 46.5, 10.5 }, Qt::red, {}, {}, {} } });
        ids << 7;
    }
    if (routeFlags) {
        // A route of every role, as a preview puts it on the map, with a point that has no
        // position and one with a symbol of its own.
        QList<wl::GPXPreviewRoutePoint> route;
        for (int i = 0; i < 6; ++i) {
            wl::GPXPreviewRoutePoint point;
            point.coordinate = { 46.0 + i * 0.01, 10.0 + i * 0.01 };
            point.name = QStringLiteral("Point %1").arg(i);
            // Points 0, 2 and 5 are via points, the first and last of them being the ends of the
            // route; 1, 3 and 4 are not.
            point.isViaPoint = i == 0 || i == 2 || i == 5;
            route.append(point);
        }
        // This point still takes its number, 103, so those after it keep theirs; it is just left
        // off the map.
        route[3].coordinate.latitude = notANumber;
        route[4].symbol = QStringLiteral("Gas Station");
        // The flags are numbered upwards from the given id, one for each point: 100 to 105.
        points.appendRouteFlags(route, 100);
        ids << 100 << 101 << 102 << 103 << 104 << 105;
    }
    if (exploreItems) { // a clear colour: its dot takes the glyph's
        points.append({ { 8, QStringLiteral("Clear"), { 46.6, 10.6 }, Qt::transparent, {}, {}, {} } });
        ids << 8;
    }
    // Given one by one or as a route's points, the markers keep their order.
    QList<qint64> listed;
    for (const wl::ExploreAnnotation& point : points)
        listed << point.id;
    QCOMPARE(listed, ids);

    QTemporaryDir folder;
    const QString source = QStringLiteral("builtin");
    wl::MapSymbolPictures pictures(symbolSources(folder.path(), &source));
    MapViewModel model(nullptr);
    const QList<wl::POIAnnotation> pois { { sharedId, QStringLiteral("Fuel"), { 47.1, 11.1 },
        QStringLiteral("fuelpump.fill"), {} } };
    model.showPOIs(pois);
    model.showGPXPreview({}, points, false);
    model.setMapSearchAnnotations({ { QUuid::createUuid(), QStringLiteral("Found"), { 48, 12 }, false } });
    // The reference: the same markers all made at once.
    const std::vector<wl::MapAnnotation> made = wl::MapContent::annotations(model, &pictures);

    // With points of interest made aside, their block is passed in; otherwise the list takes them
    // from the model. Both ways must read the same as the reference.
    const wl::MapAnnotationList list = poisMadeAside
        ? wl::MapContent::annotationsAround(
            model, &pictures, std::make_shared<const std::vector<wl::MapAnnotation>>(wl::MapContent::poiMarkers(pois)))
        : wl::MapContent::annotationList(model, &pictures);
    QCOMPARE(list.size(), made.size());
    // Reads nothing but positions and dot colours, so that the check after the loop can show that
    // this made no Explore marker. Reading list[i] in here would make one and break that check.
    for (std::size_t i = 0; i < made.size(); ++i) {
        QCOMPARE(list.position(i), made[i].position);
        QCOMPARE(list.dotColour(i), wl::MapContent::dotColour(made[i]));
    }
    QCOMPARE(list.exploreMarkersMade(), std::size_t(0));

    // Flags have the kind "explore" as well, though their keys start with "explore-flag:", so this
    // counts both sorts.
    const auto explore = std::size_t(std::count_if(made.cbegin(), made.cend(),
        [](const wl::MapAnnotation& a) { return a.kind == QLatin1String("explore"); }));
    // One less with a route, for the point without a position: 8 points give 7 markers with both
    // sorts, 6 give 5 with flags alone, and 2 stay 2 with items alone.
    QCOMPARE(explore, std::size_t(points.size() - (routeFlags ? 1 : 0)));
    // The first pass makes the markers and the second must find them ready, so the count is the
    // same after both.
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<wl::MapAnnotation> read(list.begin(), list.end());
        QCOMPARE(keysOf(read), keysOf(made));
        QVERIFY(read == made);
        // Each is made once, the first time it is read.
        QCOMPARE(list.exploreMarkersMade(), explore);
    }
    if (routeFlags) {
        QStringList pictureNames;
        for (const wl::MapAnnotation& a : made) {
            if (a.key.startsWith(QLatin1String("explore-flag:")))
                pictureNames.append(a.image.path().section(QLatin1Char('/'), -1));
        }
        // Six route points less the one without a position.
        QCOMPARE(pictureNames.size(), 5);
    }
}

// Switches the symbol set while the same model and pictures stay in use, and checks that the
// marker then gets another URL and another picture.
void TestMapContent::anotherSymbolSetGivesOtherPictures()
{
    QTemporaryDir folder;
    const QString iop = iopNameOf(QStringLiteral("Flag, Blue"));
    // A small picture in one plain colour, whose size alone tells it apart from the built-in one.
    QImage extracted(8, 8, QImage::Format_ARGB32);
    extracted.fill(QColor(10, 200, 30));
    // The file carries the symbol's name from the table and lies in the folder that symbolSources
    // gives as the directory of extracted pictures.
    QVERIFY(extracted.save(folder.filePath(iop + QStringLiteral(".png"))));
    QString source = QStringLiteral("builtin");
    wl::MapSymbolPictures pictures(symbolSources(folder.path(), &source));
    MapViewModel model(nullptr);
    model.showWaypoints({ { sharedId, QStringLiteral("Home"), { 47, 11 }, QStringLiteral("Flag, Blue"),
        QStringLiteral("flag.fill"), false } });

    const QUrl builtIn = wl::MapContent::annotations(model, &pictures).front().image;
    QVERIFY(!builtIn.isEmpty());
    QVERIFY(pictures.image(builtIn.path().mid(1))->size() != extracted.size());

    // The sources hold a pointer to this string, so the new value counts from the next request on.
    source = QStringLiteral("garmin");
    const QUrl fromExtracted = wl::MapContent::annotations(model, &pictures).front().image;
    // A new URL, so no picture of the other set is served from a cache on the way.
    QVERIFY(fromExtracted != builtIn);
    // Reading the file may yield another pixel format, and QImage's comparison can fail on that
    // alone, so the picture is converted first. PNG is lossless, so the pixels must then match
    // exactly.
    QCOMPARE(pictures.image(fromExtracted.path().mid(1))->convertToFormat(QImage::Format_ARGB32), extracted);
}

// The class has Q_OBJECT and is declared in a .cpp file, so moc's output has to be included at the
// end; without it the meta-object would be undefined when linking.
WL_TEST_MAIN(TestMapContent)
#include "tst_MapContent.moc"
