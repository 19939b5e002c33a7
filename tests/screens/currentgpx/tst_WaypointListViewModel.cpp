/*
 * Checks how WaypointListViewModel reads the waypoints of a Current.gpx into a sorted list and
 * serves them to the list rows, the search filter, the detail values and the map. The bytes come
 * from a LocalGPXProvider on a temporary directory or from a ScriptedProvider that hands out one
 * reply per load, in order. Most tests await loadWaypoints directly; the one for the window calls
 * requestLoad and retry, which give it no task, and waits through the event loop. A load gives its
 * waypoints new ids, so an id has to be taken from the list after the load it is used with.
 */
#include "device/LocalGPXProvider.h"
#include "formats/gpx/GPXFileReadError.h"
#include "platform/UuidText.h"
#include "screens/common/MapRecords.h"
#include "screens/currentgpx/WaypointListViewModel.h"
#include "screens/currentgpx/WaypointSearchFilterModel.h"
#include "screens/map/MapViewModel.h"
#include "symbols/WaypointSymbolRegistry.h"
#include "tests/screens/currentgpx/ScriptedGPXProvider.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using namespace wl;
using wl::test::Gate;
using wl::test::ScriptedProvider;

namespace {

// The root binds no namespace, and its waypoints are read all the same. Tests about namespaces and
// prefixes therefore write their own root instead of using this.
QByteArray gpx(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"zumo XT2\">\n" + body
        + "\n</gpx>\n";
}

// "name|latitude|longitude|symbol" per waypoint, in list order.
QStringList describe(const QList<CurrentGPXWaypoint>& waypoints)
{
    QStringList rows;
    for (const CurrentGPXWaypoint& w : waypoints) {
        // Twelve significant digits keep what the default of six would lose: 8.123456 would become
        // 8.12346 and 47.000001 would become 47. The 'g' format also drops trailing zeros, so 46.5
        // stays "46.5".
        rows.append(QStringLiteral("%1|%2|%3|%4")
                        .arg(w.name, QString::number(w.coordinate.latitude, 'g', 12),
                            QString::number(w.coordinate.longitude, 'g', 12), w.symbol));
    }
    return rows;
}

// The known good waypoint of these tests, listed as "Grimsel|46.5|8.1|Summit". Searches and
// choices below depend on its name, symbol and position, so a change here reaches many
// expectations.
const QByteArray grimsel = "<wpt lat=\"46.5\" lon=\"8.1\"><name>Grimsel</name><sym>Summit</sym></wpt>";

} // namespace

// QtTest runs the slots in the order declared here, and a slot with a _data partner once for each
// of its rows. No test needs an earlier one, since models, providers and volumes are local to
// them.
class tst_WaypointListViewModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        test::prepareEnvironment();
    }

    void loadsFromVolume_data();
    void loadsFromVolume();
    void missingFileOrNoProviderGivesEmptyListWithoutMessage();
    void failureEmptiesListAndNamesTheCause();
    void aFileThatIsNotWellFormedIsAFailure_data();
    void aFileThatIsNotWellFormedIsAFailure();
    void setProviderWithNoneResetsAndWithAProviderKeepsTheList();
    void supersededLoadIsDropped_data();
    void supersededLoadIsDropped();
    void everyLoadDrawsNewIdentities();
    void showOnMapAndListRows();
    void rowsCarryPositionAndSymbolPictures();
    void searchFiltersNamesOnly_data();
    void searchFiltersNamesOnly();
    void requestedLoadsReachTheMapAndSelectionValues();
    void theChoiceIsFoundAgainInANewListing();
};

void tst_WaypointListViewModel::loadsFromVolume_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected");

    // The expected rows are in list order, sorted by name without regard to case: "alpha Camp"
    // comes before "Grimsel Hospiz".
    QTest::newRow("navigator form") << test::readFile(
        test::fixturePath(QStringLiteral("gpx/current-navigator~hand.gpx")))
                                    << QStringList { "alpha Camp|46.1|7.9|Waypoint",
                                           "Grimsel Hospiz|46.56789|8.123456|Restaurant",
                                           "Unnamed|47.000001|-0.5|Flag, Blue" };
    QTest::newRow("empty") << test::readFile(test::fixturePath(QStringLiteral("gpx/current-empty~hand.gpx")))
                           << QStringList {};
    // Order, quoting and further attributes between lat and lon make no difference. XML names are
    // case-sensitive, so WPT is another element and is passed over.
    QTest::newRow("attributes in any order and quoting; capitals are no GPX")
        << gpx(grimsel
               + "\n<wpt lon=\"2\" lat=\"1\"><name>lon first</name></wpt>"
                 "\n<wpt lat='1' lon='2'><name>single quotes</name></wpt>"
                 "\n<wpt lat=\"1\" ele=\"5\" lon=\"2\"><name>between</name></wpt>"
                 "\n<WPT lat=\"1\" lon=\"2\"><name>capitals</name></WPT>")
        << QStringList { "between|1|2|Waypoint", "Grimsel|46.5|8.1|Summit", "lon first|1|2|Waypoint",
               "single quotes|1|2|Waypoint" };
    // Line breaks count as white space between attributes, and an attribute after lon does not
    // hide the position.
    QTest::newRow("attribute after lon, spread over lines")
        << gpx("<wpt\n  lat=\"1.5\"\n  lon=\"2.5\" ele=\"300\">\n  <name>Lines</name>\n  <sym>Flag, Red</sym>\n</wpt>")
        << QStringList { "Lines|1.5|2.5|Flag, Red" };
    // Waypoints with an unusable position are left out one by one, and the load still succeeds.
    // Spaces around a number and a decimal comma count as unusable, and so does a latitude of 123,
    // beyond 90, or a longitude of -200, beyond -180.
    QTest::newRow("numbers that do not convert or are out of range are skipped") << gpx(grimsel
        + "<wpt lat=\"46,5\" lon=\"8\"><name>comma</name></wpt>"
          "<wpt lat=\" 46.5\" lon=\"8\"><name>leading</name></wpt>"
          "<wpt lat=\"46.5 \" lon=\"8\"><name>trailing</name></wpt>"
          "<wpt lat=\"north\" lon=\"8\"><name>letters</name></wpt>"
          "<wpt lat=\"123\" lon=\"-200\"><name>far</name></wpt>") << QStringList { "Grimsel|46.5|8.1|Summit" };
    // A missing name and an empty one both become "Unnamed", and a missing symbol becomes
    // "Waypoint". Names are trimmed, so "  Pass  " is listed and sorted as "Pass".
    QTest::newRow("defaults, names trimmed")
        << gpx("<wpt lat=\"1\" lon=\"1\"><sym>Flag, Blue</sym></wpt>"
               "<wpt lat=\"2\" lon=\"2\"><name></name></wpt>"
               "<wpt lat=\"3\" lon=\"3\"><name>  Pass  </name></wpt>")
        << QStringList { "Pass|3|3|Waypoint", "Unnamed|1|1|Flag, Blue", "Unnamed|2|2|Waypoint" };
    // References are decoded exactly once: &amp;amp; becomes the text &amp; and not a bare
    // ampersand. The decimal 233 and the hexadecimal E9 are the same letter.
    QTest::newRow("references decoded") << gpx(
        "<wpt lat=\"1\" lon=\"1\"><name>A &amp; B &lt;1&gt; &quot;q&quot; &apos;s&apos;</name></wpt>"
        "<wpt lat=\"3\" lon=\"3\"><name>C &amp;amp; &#233;&#xE9;</name></wpt>")
                                        << QStringList { "A & B <1> \"q\" 's'|1|1|Waypoint",
                                               QStringLiteral("C &amp; \u00e9\u00e9|3|3|Waypoint") };
    // Letter case is ignored in sorting, so "A" and "a" are equal and keep their file order, as do
    // the two named "b". This needs a stable sort; the differing latitudes show which is which.
    QTest::newRow("sorted ignoring case, equal names in file order, duplicates kept")
        << gpx("<wpt lat=\"1\" lon=\"0\"><name>b</name></wpt><wpt lat=\"2\" lon=\"0\"><name>A</name></wpt>"
               "<wpt lat=\"3\" lon=\"0\"><name>a</name></wpt><wpt lat=\"4\" lon=\"0\"><name>C</name></wpt>"
               "<wpt lat=\"5\" lon=\"0\"><name>b</name></wpt>")
        << QStringList { "A|2|0|Waypoint", "a|3|0|Waypoint", "b|1|0|Waypoint", "b|5|0|Waypoint", "C|4|0|Waypoint" };
    // What counts is the namespace a prefix is bound to, not the prefix. A name from the other
    // namespace is ignored, which leaves "Unnamed", a wpt from it is no waypoint, and neither is a
    // route point.
    QTest::newRow("elements named by a prefix bound to GPX")
        << QByteArray("<?xml version=\"1.0\"?>\n<g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\" "
                      "xmlns:o='http://example.com/other' version=\"1.1\">"
                      "<g:wpt lat=\"46.5\" lon=\"8.1\"><g:name>Grimsel</g:name><g:sym>Summit</g:sym></g:wpt>"
                      "<g:wpt lat=\"2\" lon=\"2\"><o:name>other</o:name><g:sym>Flag, Red</g:sym></g:wpt>"
                      "<o:wpt lat=\"3\" lon=\"3\"><g:name>not GPX</g:name></o:wpt>"
                      "<g:rte><g:rtept lat=\"4\" lon=\"4\"><g:name>route point</g:name></g:rtept></g:rte></g:gpx>")
        << QStringList { "Grimsel|46.5|8.1|Summit", "Unnamed|2|2|Flag, Red" };
    // The namespace of GPX 1.0 is accepted as well as that of 1.1, and so is a file without an XML
    // declaration.
    QTest::newRow("GPX 1.0 under a prefix, single-quoted declaration")
        << QByteArray("<t:gpx xmlns:t='http://www.topografix.com/GPX/1/0' version=\"1.0\">\n"
                      "<t:wpt lat=\"1\" lon=\"2\">\n<t:name>Ten</t:name>\n</t:wpt>\n</t:gpx>")
        << QStringList { "Ten|1|2|Waypoint" };
    // The second waypoint has no name of its own. A search that ran on past its end tag would give
    // it the name of the route point that follows.
    QTest::newRow("content ends at the first end tag")
        << gpx("<wpt lat=\"1\" lon=\"1\"><name>first</name></wpt><wpt lat=\"2\" lon=\"2\"></wpt>"
               "<rte><rtept lat=\"3\" lon=\"3\"><name>route point</name></rtept></rte>")
        << QStringList { "first|1|1|Waypoint", "Unnamed|2|2|Waypoint" };
}

void tst_WaypointListViewModel::loadsFromVolume()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);

    QTemporaryDir volume;
    QVERIFY(volume.isValid());
    QVERIFY(QDir(volume.path()).mkpath(QStringLiteral("GPX")));
    test::writeFile(volume.filePath(QStringLiteral("GPX/Current.gpx")), file);

    WaypointListViewModel model;
    model.setProvider(std::make_shared<LocalGPXProvider>(volume.path()));
    QSignalSpy loading(&model, &WaypointListViewModel::isLoadingChanged);
    test::awaitTask(model.loadWaypoints());

    QCOMPARE(describe(model.waypoints()), expected);
    QCOMPARE(model.isLoading(), false);
    // One signal on starting and one on ending. The spy is created after setProvider, so it sees
    // nothing but the load.
    QCOMPARE(loading.count(), 2);
    QCOMPARE(model.errorMessage(), std::nullopt);
    for (const CurrentGPXWaypoint& waypoint : model.waypoints()) {
        // Right after a load the original values equal the current ones; nothing has been edited
        // yet. Each waypoint also has to have an id, because selection and map refer to it by id.
        QCOMPARE(waypoint.originalName, waypoint.name);
        QCOMPARE(waypoint.originalCoordinate, waypoint.coordinate);
        QCOMPARE(waypoint.originalSymbol, waypoint.symbol);
        QVERIFY(!waypoint.id.isNull());
    }
}

void tst_WaypointListViewModel::missingFileOrNoProviderGivesEmptyListWithoutMessage()
{
    // Left without a GPX directory on purpose; it serves further down as a volume that has no
    // file.
    QTemporaryDir volume;
    QVERIFY(volume.isValid());
    WaypointListViewModel model;
    // The first reply fills the list so that the second, with neither bytes nor a failure, has
    // something to empty.
    model.setProvider(
        std::make_shared<ScriptedProvider>(QList<ScriptedProvider::Reply> { { gpx(grimsel) }, { std::nullopt } }));
    test::awaitTask(model.loadWaypoints());
    QCOMPARE(model.count(), 1);

    // The navigator has no Current.gpx (any more): an empty list, not a failure.
    test::awaitTask(model.loadWaypoints());
    QCOMPARE(model.count(), 0);
    QCOMPARE(model.errorMessage(), std::nullopt);
    QCOMPARE(model.isLoading(), false);

    // The real provider on a volume without the file has to lead to the same result as the
    // scripted reply without bytes.
    model.setProvider(std::make_shared<LocalGPXProvider>(volume.path()));
    test::awaitTask(model.loadWaypoints());
    QCOMPARE(model.count(), 0);
    QCOMPARE(model.errorMessage(), std::nullopt);

    WaypointListViewModel unset;
    // With no provider the load must not switch the loading flag even for a moment, which only a
    // count of the signals can show.
    QSignalSpy loading(&unset, &WaypointListViewModel::isLoadingChanged);
    QSignalSpy message(&unset, &WaypointListViewModel::errorMessageChanged);
    test::awaitTask(unset.loadWaypoints());
    QCOMPARE(unset.count(), 0);
    QCOMPARE(loading.count(), 0);
    QCOMPARE(message.count(), 0);
}

void tst_WaypointListViewModel::failureEmptiesListAndNamesTheCause()
{
    WaypointListViewModel model;
    // A good load, a failing one and a good one again: the list is emptied by the failure and
    // comes back afterwards.
    model.setProvider(std::make_shared<ScriptedProvider>(QList<ScriptedProvider::Reply> {
        { gpx(grimsel) }, { std::nullopt, QStringLiteral("the cable was pulled") }, { gpx(grimsel) } }));
    test::awaitTask(model.loadWaypoints());
    QCOMPARE(model.count(), 1);

    test::awaitTask(model.loadWaypoints());
    // Built from the exception itself, with the path and cause that the scripted provider reports.
    // Here the whole message is compared, while for parse failures only its start is.
    const QString expected = QStringLiteral("Failed to load waypoints: ")
        + QString::fromUtf8(
            GPXFileReadError(QStringLiteral("/volume/GPX/Current.gpx"), QStringLiteral("the cable was pulled")).what());
    QCOMPARE(model.errorMessage(), std::optional<QString>(expected));
    QVERIFY(model.errorMessageText().contains(QStringLiteral("the cable was pulled")));
    QCOMPARE(model.hasError(), true);
    QCOMPARE(model.count(), 0);
    QCOMPARE(model.isLoading(), false);

    // The next load clears the message as it starts.
    test::awaitTask(model.loadWaypoints());
    QCOMPARE(model.errorMessage(), std::nullopt);
    QCOMPARE(model.count(), 1);
}

void tst_WaypointListViewModel::aFileThatIsNotWellFormedIsAFailure_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("cut off") << test::readFile(test::fixturePath(QStringLiteral("gpx/current-damaged~hand.gpx")));
    // The single byte E9 is é in Latin-1, but in UTF-8 it opens a sequence of three bytes that the
    // following < cannot continue. The good waypoint before it shows that a partly readable file
    // is not shown in part.
    QTest::newRow("not the UTF-8 it declares") << gpx(grimsel + "<wpt lat=\"1\" lon=\"2\"><name>Caf\xe9</name></wpt>");
    // Without a document type only the five entities predefined by XML are known, so this
    // reference makes the file not well-formed.
    QTest::newRow("an undeclared entity") << gpx(grimsel + "<wpt lat=\"1\" lon=\"2\"><name>B &unknown;</name></wpt>");
    // This is well-formed XML, but the loader refuses a file with a document type, even though the
    // entity it declares is not used.
    QTest::newRow("a document type") << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [<!ENTITY e \"x\">]>\n"
                                                   "<gpx version=\"1.1\"><wpt lat=\"1\" lon=\"2\"/></gpx>");
}

// A file the list cannot read whole says so, as the Routes area does, instead of showing
// part of it as if it were all.
void tst_WaypointListViewModel::aFileThatIsNotWellFormedIsAFailure()
{
    QFETCH(QByteArray, file);
    WaypointListViewModel model;
    // The damaged file stands between two good ones, so the test sees the list emptied by it and
    // then filled again.
    model.setProvider(std::make_shared<ScriptedProvider>(
        QList<ScriptedProvider::Reply> { { gpx(grimsel) }, { file }, { gpx(grimsel) } }));
    test::awaitTask(model.loadWaypoints());
    QCOMPARE(model.count(), 1);

    test::awaitTask(model.loadWaypoints());
    const QString expectedStart = QStringLiteral("Failed to load waypoints: Failed to parse GPX file: ");
    QVERIFY2(model.errorMessageText().startsWith(expectedStart), qPrintable(model.errorMessageText()));
    // Something has to follow the fixed prefix, so the user is told what the parser objected to.
    QVERIFY(model.errorMessageText().size() > expectedStart.size());
    QCOMPARE(model.count(), 0);
    QCOMPARE(model.isLoading(), false);

    test::awaitTask(model.loadWaypoints());
    QCOMPARE(model.errorMessage(), std::nullopt);
    QCOMPARE(model.count(), 1);
}

void tst_WaypointListViewModel::setProviderWithNoneResetsAndWithAProviderKeepsTheList()
{
    WaypointListViewModel model;
    model.setProvider(std::make_shared<ScriptedProvider>(
        QList<ScriptedProvider::Reply> { { gpx(grimsel) }, { std::nullopt, QStringLiteral("unreadable") } }));
    test::awaitTask(model.loadWaypoints());

    QSignalSpy changed(&model, &WaypointListViewModel::waypointsChanged);
    // A provider without replies is enough here, because it is replaced again before any load.
    // Setting it must neither change the list nor announce a change.
    model.setProvider(std::make_shared<ScriptedProvider>(QList<ScriptedProvider::Reply> {}));
    QCOMPARE(model.count(), 1);
    QCOMPARE(changed.count(), 0);

    // Brings the model into a failed state first, so that taking the provider away has a message
    // to clear.
    model.setProvider(std::make_shared<ScriptedProvider>(
        QList<ScriptedProvider::Reply> { { std::nullopt, QStringLiteral("unreadable") } }));
    test::awaitTask(model.loadWaypoints());
    QVERIFY(model.hasError());

    // No provider means no source at all: list and message go at once, without waiting for a load.
    model.setProvider(nullptr);
    QCOMPARE(model.count(), 0);
    QCOMPARE(model.errorMessage(), std::nullopt);
    QCOMPARE(model.gpxProvider(), nullptr);
}

void tst_WaypointListViewModel::supersededLoadIsDropped_data()
{
    // The text chooses what happens while the first load is held back; the expected list never
    // contains "Older".
    QTest::addColumn<QString>("supersededBy");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("a newer load") << QStringLiteral("load") << QStringList { "Newer|2|2|Waypoint" };
    QTest::newRow("another source") << QStringLiteral("source") << QStringList { "Newer|2|2|Waypoint" };
    QTest::newRow("no source left") << QStringLiteral("none") << QStringList {};
}

void tst_WaypointListViewModel::supersededLoadIsDropped()
{
    QFETCH(QString, supersededBy);
    QFETCH(QStringList, expected);

    const QByteArray older = gpx("<wpt lat=\"1\" lon=\"1\"><name>Older</name></wpt>");
    const QByteArray newer = gpx("<wpt lat=\"2\" lon=\"2\"><name>Newer</name></wpt>");
    // The held load ends once with its waypoints and once with an error, and both outcomes have to
    // be dropped.
    for (const bool olderFails : { false, true }) {
        // Declared ahead of the model so that it outlives it, since the slow reply points to it.
        Gate gate;
        WaypointListViewModel model;
        ScriptedProvider::Reply slow { older, olderFails ? std::optional(QStringLiteral("late failure")) : std::nullopt,
            &gate };
        // When a newer load does the overtaking, both replies come from the same provider and the
        // held one has to be first. Otherwise the second load asks a different provider, or none.
        if (supersededBy == QLatin1String("load")) {
            model.setProvider(std::make_shared<ScriptedProvider>(QList<ScriptedProvider::Reply> { slow, { newer } }));
        } else {
            model.setProvider(std::make_shared<ScriptedProvider>(QList<ScriptedProvider::Reply> { slow }));
        }
        // The call runs the load up to the gate and returns with it suspended, so isLoading is
        // already true before anything is awaited.
        QCoro::Task<> first = model.loadWaypoints();
        QCOMPARE(model.isLoading(), true);

        if (supersededBy == QLatin1String("source"))
            model.setProvider(std::make_shared<ScriptedProvider>(QList<ScriptedProvider::Reply> { { newer } }));
        if (supersededBy == QLatin1String("none"))
            model.setProvider(nullptr);
        // Completes before the gate opens, so the newer result is in place when the older one
        // arrives.
        test::awaitTask(model.loadWaypoints());

        emit gate.opened();
        // The older load has to have run to its end before the comparisons, or they would prove
        // nothing about its late reply.
        test::awaitTask(std::move(first));
        QCOMPARE(describe(model.waypoints()), expected);
        QCOMPARE(model.errorMessage(), std::nullopt);
        QCOMPARE(model.isLoading(), false);
    }
}

void tst_WaypointListViewModel::everyLoadDrawsNewIdentities()
{
    QTemporaryDir volume;
    QVERIFY(volume.isValid());
    QVERIFY(QDir(volume.path()).mkpath(QStringLiteral("GPX")));
    test::writeFile(volume.filePath(QStringLiteral("GPX/Current.gpx")),
        test::readFile(test::fixturePath(QStringLiteral("gpx/current-navigator~hand.gpx"))));
    WaypointListViewModel model;
    model.setProvider(std::make_shared<LocalGPXProvider>(volume.path()));
    test::awaitTask(model.loadWaypoints());
    // A copy taken before the second load, since that load replaces the model's list.
    const QList<CurrentGPXWaypoint> first = model.waypoints();
    test::awaitTask(model.loadWaypoints());
    QCOMPARE(describe(model.waypoints()), describe(first));
    QSet<QUuid> ids;
    for (const CurrentGPXWaypoint& w : first + model.waypoints())
        ids.insert(w.id);
    // A set holds equal ids once, so the doubled size proves that no id repeats within a load or
    // between the two: the fixture's three waypoints have to give six ids.
    QCOMPARE(ids.size(), first.size() * 2);
}

void tst_WaypointListViewModel::showOnMapAndListRows()
{
    WaypointListViewModel model;
    // Before any load there is nothing to show, and the result is an empty list.
    QCOMPARE(model.showOnMap(), QList<WaypointAnnotation> {});
    // File order and sorted order agree here, "Fuel & Food" before "Grimsel", so row 0 is the
    // first waypoint of the file.
    model.setProvider(std::make_shared<ScriptedProvider>(QList<ScriptedProvider::Reply> {
        { gpx("<wpt lat=\"1\" lon=\"2\"><name>Fuel &amp; Food</name><sym>Gas Station</sym></wpt>" + grimsel) } }));
    test::awaitTask(model.loadWaypoints());

    const QList<WaypointAnnotation> annotations = model.showOnMap();
    QCOMPARE(annotations.size(), 2);
    for (qsizetype i = 0; i < annotations.size(); ++i) {
        const CurrentGPXWaypoint& w = model.waypoints().at(i);
        // An annotation takes over the waypoint's own id, which is what later lets the map find
        // it, and its icon name is derived from the symbol.
        QCOMPARE(annotations.at(i),
            (WaypointAnnotation {
                w.id, w.name, w.coordinate, w.symbol, WaypointSymbolRegistry::sfSymbolName(w.symbol), false }));
    }

    CurrentGPXWaypointListModel* rows = model.waypointModel();
    QCOMPARE(rows->rowCount(), 2);
    const QHash<int, QByteArray> roles = rows->roleNames();
    const QModelIndex first = rows->index(0);
    QCOMPARE(rows->data(first, roles.key("name")).toString(), QStringLiteral("Fuel & Food"));
    QCOMPARE(rows->data(first, roles.key("symbol")).toString(), QStringLiteral("Gas Station"));
    QCOMPARE(rows->data(first, roles.key("latitude")).toDouble(), 1.0);
    QCOMPARE(rows->data(first, roles.key("longitude")).toDouble(), 2.0);
    // Rows carry the id as text, in the form that selectWaypoint, waypointValues and focusOnMap
    // accept.
    QCOMPARE(rows->data(first, roles.key("waypointId")).toString(), uuidText(model.waypoints().at(0).id));
    QCOMPARE(rows->data(rows->index(1), roles.key("name")).toString(), QStringLiteral("Grimsel"));
}

// What a row and the detail card show besides the name: six decimals of the position,
// rounded, and the symbol's picture, or for a symbol without one the icon its name gives.
void tst_WaypointListViewModel::rowsCarryPositionAndSymbolPictures()
{
    WaypointListViewModel model;
    // Three kinds of symbol: one with a picture, one the registry does not know, and a custom one
    // whose id is not a valid UUID.
    model.setProvider(std::make_shared<ScriptedProvider>(QList<ScriptedProvider::Reply> {
        { gpx("<wpt lat=\"47.123456789\" lon=\"-8.5\"><name>A</name><sym>Gas Station</sym></wpt>"
              "<wpt lat=\"-33.8688\" lon=\"151.2093\"><name>B</name><sym>Not In The Catalogue</sym></wpt>"
              "<wpt lat=\"0\" lon=\"0\"><name>C</name><sym>Custom:not-a-uuid</sym></wpt>") } }));
    test::awaitTask(model.loadWaypoints());
    CurrentGPXWaypointListModel* rows = model.waypointModel();
    const QHash<int, QByteArray> roles = rows->roleNames();
    const auto value = [&](int row, const char* role) { return rows->data(rows->index(row), roles.key(role)); };

    // The seventh and later decimals are rounded, not cut: 47.123456789 becomes 47.123457. Shorter
    // numbers are filled up with zeros.
    QCOMPARE(value(0, "positionText").toString(), QStringLiteral("47.123457, -8.500000"));
    QCOMPARE(value(1, "positionText").toString(), QStringLiteral("-33.868800, 151.209300"));

    const WaypointSymbolRegistry registry;
    const std::optional<QUrl> gasStation = registry.imageURLForSymbolName(QStringLiteral("Gas Station"));
    // Has to hold before the optional is dereferenced below.
    QVERIFY(gasStation);
    QCOMPARE(value(0, "symbolImage").toUrl(), *gasStation);
    QCOMPARE(value(0, "thumbnailImage").toUrl(), *gasStation);
    // Without a picture both image roles give an empty URL, and the row falls back on the icon
    // name. That name must not be empty, which comparing it with sfSymbolName alone would not
    // show.
    for (int row : { 1, 2 }) {
        QCOMPARE(value(row, "symbolImage").toUrl(), QUrl());
        QCOMPARE(value(row, "thumbnailImage").toUrl(), QUrl());
        const QString icon = value(row, "iconName").toString();
        QCOMPARE(icon, WaypointSymbolRegistry::sfSymbolName(model.waypoints().at(row).symbol));
        QVERIFY(!icon.isEmpty());
    }
}

void tst_WaypointListViewModel::searchFiltersNamesOnly_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("empty shows all") << "" << QStringList { "Fuel & Food", "Grimsel", "Pass" };
    QTest::newRow("first letters in lower case") << "gri" << QStringList { "Grimsel" };
    QTest::newRow("inside the name, any case") << "OO" << QStringList { "Fuel & Food" };
    // "Summit" is the symbol of Grimsel and "46.5" in the next row its latitude; both occur in the
    // data, but not in a name.
    QTest::newRow("a symbol name is not searched") << "Summit" << QStringList {};
    QTest::newRow("a coordinate is not searched") << "46.5" << QStringList {};
    // The search text is not trimmed: a single space is looked for like any other character.
    QTest::newRow("a space finds only names with a space") << " " << QStringList { "Fuel & Food" };
    // The file has &amp; between the words, so this match works only on the decoded name.
    QTest::newRow("the decoded name is searched") << "l & f" << QStringList { "Fuel & Food" };
}

void tst_WaypointListViewModel::searchFiltersNamesOnly()
{
    QFETCH(QString, search);
    QFETCH(QStringList, names);
    WaypointListViewModel model;
    // The second reply replaces all three names by a single new one, for the check that the search
    // carries over to a new list.
    model.setProvider(std::make_shared<ScriptedProvider>(QList<ScriptedProvider::Reply> {
        { gpx("<wpt lat=\"1\" lon=\"2\"><name>Fuel &amp; Food</name><sym>Gas Station</sym></wpt>" + grimsel
            + "<wpt lat=\"3\" lon=\"4\"><name>Pass</name></wpt>") },
        { gpx("<wpt lat=\"5\" lon=\"6\"><name>Food Stop</name></wpt>") } }));
    test::awaitTask(model.loadWaypoints());

    // Declared after the model, so it is destroyed before the row model it reads from.
    WaypointSearchFilterModel filter;
    filter.setSourceModel(model.waypointModel());
    filter.setSearchText(search);
    // Reads the names through the filter's own indexes, so it sees the rows as a view would, after
    // filtering.
    const auto shown = [&] {
        QStringList rows;
        for (int row = 0; row < filter.rowCount(); ++row)
            rows.append(filter.index(row, 0).data(CurrentGPXWaypointListModel::NameRole).toString());
        return rows;
    };
    QCOMPARE(shown(), names);
    QCOMPARE(filter.count(), names.size());

    // The search stays when the list is loaded again and filters the new list.
    QSignalSpy counted(&filter, &WaypointSearchFilterModel::countChanged);
    test::awaitTask(model.loadWaypoints());
    QVERIFY(!counted.isEmpty());
    QCOMPARE(filter.searchText(), search);
    // The expectation differs from row to row and is taken from the filter's own matching rule:
    // "OO", a space and the empty text find "Food Stop", while "gri", "Summit", "46.5" and "l & f"
    // do not.
    QCOMPARE(shown(),
        WaypointSearchFilterModel::matches(QStringLiteral("Food Stop"), search) ? QStringList { "Food Stop" }
                                                                                : QStringList {});
}

// The window's load hands the list to the map once it has ended; the map centres on a
// chosen waypoint by its id, and the card reads the chosen waypoint's values by id.
void tst_WaypointListViewModel::requestedLoadsReachTheMapAndSelectionValues()
{
    MapViewModel map(nullptr);
    WaypointListViewModel model;
    auto* gate = new Gate;
    const std::unique_ptr<Gate> owner(gate);
    // The first reply waits on the gate, so the state during the load can be looked at; the second
    // is for the retry.
    model.setProvider(std::make_shared<ScriptedProvider>(
        QList<ScriptedProvider::Reply> { { gpx(grimsel), std::nullopt, gate }, { gpx(grimsel) } }));
    QSignalSpy finished(&model, &WaypointListViewModel::loadFinished);
    model.requestLoad();
    QVERIFY(model.isLoading());
    // The load has begun but cannot end before the gate opens, so loadFinished must not have been
    // sent yet.
    QCOMPARE(finished.size(), 0);
    emit gate->opened();
    // requestLoad leaves nothing to await, so this runs the event loop until the signal has come.
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(model.count(), 1);

    model.showOnMapIn(&map);
    // Checks that the map holds a list at all before the next line dereferences it.
    QVERIFY(map.allWaypoints());
    QCOMPARE(*map.allWaypoints(), model.showOnMap());

    const QString id = uuidText(model.waypoints().front().id);
    model.focusOnMap(&map, id);
    QCOMPARE(map.highlightedWaypointId(), std::optional<QUuid>(model.waypoints().front().id));
    // The highlight has to reach the annotation in the map's list, not just the id the map
    // remembers.
    QVERIFY(map.allWaypoints()->front().isHighlighted);

    const QVariantMap values = model.waypointValues(id);
    QCOMPARE(values.value(QStringLiteral("name")).toString(), QStringLiteral("Grimsel"));
    QCOMPARE(values.value(QStringLiteral("symbol")).toString(), QStringLiteral("Summit"));
    QCOMPARE(values.value(QStringLiteral("positionText")).toString(), QStringLiteral("46.500000, 8.100000"));
    // An id that no waypoint has gives an empty map of values instead of an error.
    QCOMPARE(model.waypointValues(uuidText(QUuid::createUuid())), QVariantMap());

    // "Retry" loads without telling the window (a load that tells it does so in the turn in
    // which it ends).
    model.retry();
    QTRY_VERIFY(!model.isLoading());
    QCOMPARE(finished.size(), 1);
}

// Every listing draws new ids: the chosen waypoint is found again by its name, position and
// symbol (a namesake elsewhere is another waypoint), and the choice goes with the waypoint.
void tst_WaypointListViewModel::theChoiceIsFoundAgainInANewListing()
{
    // Same name and symbol as the other Grimsel, with only the latitude changed from 46.5 to 46.6.
    const QByteArray grimselMoved = "<wpt lat=\"46.6\" lon=\"8.1\"><name>Grimsel</name><sym>Summit</sym></wpt>";
    const QByteArray furka = "<wpt lat=\"46.57\" lon=\"8.41\"><name>Furka</name><sym>Summit</sym></wpt>";
    WaypointListViewModel model;
    // One reply for each of the four loads: both waypoints, the same two in the other file order,
    // Grimsel moved, and Furka alone.
    model.setProvider(std::make_shared<ScriptedProvider>(QList<ScriptedProvider::Reply> {
        { gpx(grimsel + furka) }, { gpx(furka + grimsel) }, { gpx(grimselMoved + furka) }, { gpx(furka) } }));
    test::awaitTask(model.loadWaypoints());
    QSignalSpy changes(&model, &WaypointListViewModel::selectedWaypointChanged);
    // Sorted by name, Furka is row 0 and Grimsel row 1, whatever their order in the file.
    model.selectWaypoint(uuidText(model.waypoints().at(1).id));
    QCOMPARE(model.selectedWaypointValues().value(QStringLiteral("name")).toString(), QStringLiteral("Grimsel"));
    QCOMPARE(changes.size(), 1);
    const QString firstId = model.selectedWaypointId();

    test::awaitTask(model.loadWaypoints());
    QVERIFY(model.hasSelection());
    QVERIFY(model.selectedWaypointId() != firstId);
    // Looks the chosen id up in the new list, which shows that it belongs to a waypoint there and
    // is not left over from the first load.
    QCOMPARE(model.waypoints().at(model.waypointModel()->rowOf(model.selectedWaypointId())).name,
        QStringLiteral("Grimsel"));
    QCOMPARE(model.selectedWaypointValues().value(QStringLiteral("positionText")).toString(),
        QStringLiteral("46.500000, 8.100000"));

    // Moved: another waypoint for the list, so the choice goes.
    test::awaitTask(model.loadWaypoints());
    QVERIFY(!model.hasSelection());
    QCOMPARE(model.selectedWaypointValues(), QVariantMap());

    model.selectWaypoint(uuidText(model.waypoints().at(0).id));
    QCOMPARE(model.selectedWaypointValues().value(QStringLiteral("name")).toString(), QStringLiteral("Furka"));
    // An id that is not in the list clears the choice instead of leaving the earlier one in place.
    model.selectWaypoint(uuidText(QUuid::createUuid()));
    QVERIFY(!model.hasSelection());
    // Chosen again so that the last load, in which Grimsel is missing, shows that a waypoint which
    // is still there keeps its selection.
    model.selectWaypoint(uuidText(model.waypoints().at(0).id));
    test::awaitTask(model.loadWaypoints());
    QCOMPARE(model.selectedWaypointValues().value(QStringLiteral("name")).toString(), QStringLiteral("Furka"));
    model.clearSelection();
    // Without a selection the id is an empty text.
    QVERIFY(model.selectedWaypointId().isEmpty());
}

// The tests need an event loop but no GUI, so a QCoreApplication is enough. The moc output has to
// follow the class, because the class is declared in this source file.
QTEST_GUILESS_MAIN(tst_WaypointListViewModel)
#include "tst_WaypointListViewModel.moc"
