// The navigator's Current.gpx in the shapes GPX files come in, read by everything that
// looks at it: the Waypoints area's list, the import's duplicate checks and the import of
// the same file. Each finds the waypoints and route names the GPX event reader reads, point
// for point, whether the file is read from the navigator's volume in pieces or its bytes are
// read whole.

#include "device/GPXImportService.h"
#include "device/LocalGPXProvider.h"
#include "formats/gpx/GPXFileReadError.h"
#include "formats/gpx/CurrentGPXListing.h"
#include "formats/gpx/GPXImportParser.h"
#include "import/WaypointDuplicateCheck.h"
#include "screens/currentgpx/WaypointListViewModel.h"
#include "tests/screens/currentgpx/ScriptedGPXProvider.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QStringEncoder>

#include <algorithm>
#include <cstdlib>

using namespace wl;
using wl::test::ScriptedProvider;

namespace {

constexpr char gpx11[] = "http://www.topografix.com/GPX/1/1";

QByteArray document(const QByteArray& body)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"zumo XT2\" xmlns=\"")
        + gpx11 + "\">\n" + body + "\n</gpx>\n";
}

const QByteArray grimsel = "<wpt lat=\"46.5\" lon=\"8.1\"><name>Grimsel</name><sym>Summit</sym></wpt>";

QByteArray utf16Document()
{
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<gpx version=\"1.1\" xmlns=\"")
        + QLatin1String(gpx11)
        + QStringLiteral("\"><wpt lat=\"46.2\" lon=\"6.1\"><name>Col \u00e9t\u00e9</name></wpt></gpx>");
    QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    return encoder.encode(text);
}

// "name|latitude|longitude|symbol", the name and symbol empty where the file gives none.
QString row(const std::optional<QString>& name, const Coordinate& at, const std::optional<QString>& symbol)
{
    return QStringLiteral("%1|%2|%3|%4")
        .arg(name.value_or(QString()), QString::number(at.latitude, 'g', 12), QString::number(at.longitude, 'g', 12),
            symbol.value_or(QString()));
}

// A Current.gpx as a navigator keeps it, `waypoints` long: far more than one piece of a
// read, with names and extensions standing across the pieces' ends.
QByteArray navigatorDocument(int waypoints)
{
    QByteArray body;
    for (int i = 0; i < waypoints; ++i) {
        body += "<wpt lat=\"" + QByteArray::number(46.0 + i * 1e-5, 'f', 6) + "\" lon=\"8.5\">\n  <ele>1200</ele>\n"
            "  <name>Caf\xc3\xa9 " + QByteArray::number(i) + "</name>\n  <sym>Flag, Blue</sym>\n"
            "  <extensions><gpxx:WaypointExtension xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\">"
            "<gpxx:DisplayMode>SymbolAndName</gpxx:DisplayMode></gpxx:WaypointExtension></extensions>\n</wpt>\n";
        if (i % 50 == 0)
            body += "<rte><name>Route " + QByteArray::number(i) + "</name><rtept lat=\"1\" lon=\"2\"/></rte>\n";
    }
    return document(body);
}

QStringList rows(const CurrentGPXListing& listing)
{
    QStringList listed;
    for (const CurrentGPXListing::Waypoint& w : listing.waypoints)
        listed << row(w.name, w.coordinate, w.symbol);
    return listed;
}

QStringList sorted(QStringList rows)
{
    rows.sort();
    return rows;
}

QSet<QString> lowerNames(const QStringList& names)
{
    QSet<QString> lower;
    for (const QString& name : names)
        lower.insert(name.toLower());
    return lower;
}

} // namespace

class tst_CurrentGPXShapes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        test::prepareEnvironment();
    }

    void everyReaderListsTheSamePoints_data();
    void everyReaderListsTheSamePoints();
    void aFileReadInPiecesListsWhatItsBytesList_data();
    void aFileReadInPiecesListsWhatItsBytesList();
    void aFileThatCannotBeReadWholeIsRefusedWithItsReason_data();
    void aFileThatCannotBeReadWholeIsRefusedWithItsReason();
    void aFilePastTheLimitIsRefused();
};

void tst_CurrentGPXShapes::everyReaderListsTheSamePoints_data()
{
    QTest::addColumn<QByteArray>("file");
    // The waypoints in file order, as row() writes them.
    QTest::addColumn<QStringList>("waypoints");
    QTest::addColumn<QStringList>("routes");

    const QStringList plain { "Grimsel|46.5|8.1|Summit" };
    QTest::newRow("plain") << document(grimsel) << plain << QStringList {};
    QTest::newRow("no namespace") << QByteArray("<gpx version=\"1.1\">" + grimsel + "</gpx>") << plain
                                  << QStringList {};
    QTest::newRow("GPX 1.0") << QByteArray("<gpx version=\"1.0\" xmlns=\"http://www.topografix.com/GPX/1/0\">" + grimsel
        + "</gpx>") << plain << QStringList {};
    QTest::newRow("prefixed") << QByteArray(QByteArray("<g:gpx version=\"1.1\" xmlns:g=\"") + gpx11
        + "\"><g:wpt lat=\"46.5\" lon=\"8.1\"><g:name>Grimsel</g:name>"
          "<g:sym>Summit</g:sym></g:wpt></g:gpx>")
                              << plain << QStringList {};
    QTest::newRow("another namespace's wpt")
        << document(grimsel + "<o:wpt xmlns:o=\"urn:other\" lat=\"1\" lon=\"2\"><name>Other</name></o:wpt>") << plain
        << QStringList {};
    QTest::newRow("lon before lat") << document("<wpt lon=\"8.1\" lat=\"46.5\"><name>Grimsel</name>"
                                                "<sym>Summit</sym></wpt>")
                                    << plain << QStringList {};
    QTest::newRow("single quotes") << document("<wpt lat='46.5' lon='8.1'><name>Grimsel</name><sym>Summit</sym></wpt>")
                                   << plain << QStringList {};
    QTest::newRow("blanks around the equals sign")
        << document("<wpt lat = \"46.5\" lon = \"8.1\"><name>Grimsel</name><sym>Summit</sym></wpt>") << plain
        << QStringList {};
    QTest::newRow("an attribute between lat and lon")
        << document("<wpt lat=\"46.5\" id=\"7\" lon=\"8.1\"><name>Grimsel</name><sym>Summit</sym></wpt>") << plain
        << QStringList {};
    QTest::newRow("spread over lines") << document(
        "<wpt\n  lat=\"46.5\"\n  lon=\"8.1\" ele=\"300\">\n  <name>Grimsel</name>\n  <sym>Summit</sym>\n</wpt>")
                                       << plain << QStringList {};
    QTest::newRow("in a comment") << document("<!-- <wpt lat=\"1\" lon=\"2\"><name>Old</name></wpt> -->" + grimsel)
                                  << plain << QStringList {};
    QTest::newRow("in a route") << document("<rte><name>Loop</name><wpt lat=\"1\" lon=\"2\"><name>Stray</name></wpt>"
                                            "<rtept lat=\"3\" lon=\"4\"><name>Start</name></rtept></rte>"
        + grimsel) << plain << QStringList { "Loop" };
    QTest::newRow("in the document's extensions")
        << document(grimsel + "<extensions><wpt lat=\"1\" lon=\"2\"><name>Hidden</name></wpt></extensions>") << plain
        << QStringList {};
    QTest::newRow("in the metadata's extensions") << document(
        "<metadata><extensions><wpt lat=\"1\" lon=\"2\"><name>Meta</name></wpt>"
        "<wpt xmlns=\"urn:other\" lat=\"3\" lon=\"4\"><name>Other</name></wpt></extensions></metadata>"
        + grimsel) << plain << QStringList {};
    QTest::newRow("self-closing, then named")
        << document("<wpt lat=\"1\" lon=\"2\"/><wpt lat=\"3\" lon=\"4\"><name>Second</name></wpt>")
        << QStringList { "|1|2|", "Second|3|4|" } << QStringList {};
    QTest::newRow("CDATA name") << document("<wpt lat=\"1\" lon=\"2\"><name><![CDATA[Fish & <Chips>]]></name></wpt>")
                                << QStringList { "Fish & <Chips>|1|2|" } << QStringList {};
    QTest::newRow("UTF-16") << utf16Document() << QStringList { QStringLiteral("Col \u00e9t\u00e9|46.2|6.1|") }
                            << QStringList {};
    QTest::newRow("ISO-8859-1") << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<gpx version=\"1.1\">"
                                              "<wpt lat=\"1\" lon=\"2\"><name>Caf\xe9</name></wpt></gpx>")
                                << QStringList { QStringLiteral("Caf\u00e9|1|2|") } << QStringList {};
    QTest::newRow("references") << document("<wpt lat=\"1\" lon=\"2\"><name>Bar &amp; Grill &#233;&#xE9;</name>"
                                            "<sym>Flag, &quot;Blue&quot;</sym></wpt>")
                                << QStringList { QStringLiteral("Bar & Grill \u00e9\u00e9|1|2|Flag, \"Blue\"") }
                                << QStringList {};
    QTest::newRow("blanks around the name") << document("<wpt lat=\"1\" lon=\"2\"><name>\n  Pass  \n</name></wpt>")
                                            << QStringList { "Pass|1|2|" } << QStringList {};
    QTest::newRow("a name only inside extensions")
        << document("<wpt lat=\"1\" lon=\"2\"><sym>Flag, Blue</sym><extensions><x:Info xmlns:x=\"urn:x\">"
                    "<name>Inner</name></x:Info></extensions></wpt>")
        << QStringList { "|1|2|Flag, Blue" } << QStringList {};
    QTest::newRow("an empty symbol") << document("<wpt lat=\"1\" lon=\"2\"><name>Pass</name><sym> </sym></wpt>")
                                     << QStringList { "Pass|1|2|" } << QStringList {};
    QTest::newRow("no position") << document("<wpt lat=\"95\" lon=\"7\"><name>Pole</name></wpt>"
                                             "<wpt lat=\"north\" lon=\"7\"><name>Letters</name></wpt>"
                                             "<wpt lat=\"1\"><name>Half</name></wpt>"
        + grimsel) << plain << QStringList {};
    QTest::newRow("route names") << QByteArray(QByteArray("<gpx version=\"1.1\" xmlns=\"") + gpx11 + "\" xmlns:g=\""
        + gpx11
        + "\"><rte><rtept lat=\"1\" lon=\"2\"><name>Point</name></rtept></rte>"
          "<g:rte><g:name>Prefixed</g:name></g:rte><rte id=\"r\"><name>With &amp; id</name></rte></gpx>")
                                 << QStringList {} << QStringList { "Prefixed", "With & id" };
}

void tst_CurrentGPXShapes::everyReaderListsTheSamePoints()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, waypoints);
    QFETCH(QStringList, routes);

    // The event reader's reading of the file.
    const CurrentGPXListing listing = test::listingOf(file);
    QCOMPARE(listing.failure, std::nullopt);
    QCOMPARE(rows(listing), waypoints);
    QCOMPARE(listing.routeNames, routes);

    // The same file on a navigator's volume, read by its provider as the Waypoints area and
    // the import read it.
    QTemporaryDir volume;
    QVERIFY(QDir(volume.path()).mkdir(QStringLiteral("GPX")));
    test::writeFile(volume.filePath(QStringLiteral("GPX/Current.gpx")), file);
    QCOMPARE(test::awaitTask(LocalGPXProvider(volume.path()).currentGPXListing()), listing);

    // The Waypoints area, sorted by name: "Unnamed" and "Waypoint" stand for what is missing.
    WaypointListViewModel model;
    model.setProvider(std::make_shared<ScriptedProvider>(QList<ScriptedProvider::Reply> { { file } }));
    test::awaitTask(model.loadWaypoints());
    QCOMPARE(model.errorMessage(), std::nullopt);
    QStringList shown;
    for (const CurrentGPXWaypoint& w : model.waypoints())
        shown << row(w.name, w.coordinate, w.symbol);
    QStringList expectedShown;
    QStringList names;
    for (const CurrentGPXListing::Waypoint& w : listing.waypoints) {
        expectedShown << row(
            w.name.value_or(QStringLiteral("Unnamed")), w.coordinate, w.symbol.value_or(QStringLiteral("Waypoint")));
        if (w.name)
            names << *w.name;
    }
    QCOMPARE(sorted(shown), sorted(expectedShown));

    // The duplicate checks: the single-sheet import's names and the wizard's waypoints.
    QCOMPARE(GPXImportService::existingWaypointNames(listing), lowerNames(names));
    QCOMPARE(GPXImportService::existingRouteNames(listing), lowerNames(routes));
    QList<WaypointDuplicateCheck::ExistingWaypoint> expectedExisting;
    for (const CurrentGPXListing::Waypoint& w : listing.waypoints) {
        if (w.name)
            expectedExisting.append({ w.name->toLower(), w.coordinate.latitude, w.coordinate.longitude });
    }
    QCOMPARE(WaypointDuplicateCheck::existingWaypoints(listing), expectedExisting);

    // The same file imported: its waypoints (named "Waypoint" without a name) and its
    // named routes.
    const GPXImportDocument imported = GPXImportParser(ImportDefaults {}).parse(file);
    QStringList importedRows;
    for (const GPXImportWaypoint& w : imported.waypoints)
        importedRows << row(w.name, w.coordinate, w.symbol);
    QStringList expectedImported;
    for (const CurrentGPXListing::Waypoint& w : listing.waypoints)
        expectedImported << row(w.name.value_or(QStringLiteral("Waypoint")), w.coordinate, w.symbol);
    QCOMPARE(importedRows, expectedImported);
    QStringList importedRoutes;
    for (const GPXImportRoute& r : imported.routes) {
        if (r.name != QLatin1String("Unnamed Route"))
            importedRoutes << r.name;
    }
    QCOMPARE(importedRoutes, routes);
}

void tst_CurrentGPXShapes::aFileReadInPiecesListsWhatItsBytesList_data()
{
    QTest::addColumn<QByteArray>("file");
    // How many waypoints it lists, and whether its listing ends in a failure.
    QTest::addColumn<int>("waypoints");
    QTest::addColumn<bool>("failed");
    const QByteArray large = navigatorDocument(6000);
    QTest::newRow("many pieces") << large << 6000 << false;
    QTest::newRow("cut short in the middle") << large.left(large.size() / 2 + 17) << 3000 << true;
    QTest::newRow("markup at a piece's end") << document(QByteArray(256 * 1024 - 160, ' ') + "<!-- a note -->" + grimsel
        + "<?app setting?>" + grimsel) << 2 << false;
    QTest::newRow("empty") << QByteArray() << 0 << false;
    QTest::newRow("only blanks") << QByteArray(300 * 1024, ' ') << 0 << true;
}

// A file is read in pieces straight into the parser: a whole document lists what the import
// reads of its bytes held whole, one cut short what stood before the cut, with the failure.
void tst_CurrentGPXShapes::aFileReadInPiecesListsWhatItsBytesList()
{
    QFETCH(QByteArray, file);
    QFETCH(int, waypoints);
    QFETCH(bool, failed);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Current.gpx"));
    test::writeFile(path, file);
    const CurrentGPXListing listing = test::awaitTask(CurrentGPXListing::readFileInBackground(path));
    // A whole document lists what the import reads of its bytes held whole.
    if (!failed && !file.isEmpty()) {
        QStringList imported;
        for (const GPXImportWaypoint& w : GPXImportParser(ImportDefaults {}).parse(file).waypoints)
            imported << row(w.name, w.coordinate, w.symbol);
        QStringList listed;
        for (const CurrentGPXListing::Waypoint& w : listing.waypoints)
            listed << row(w.name.value_or(QStringLiteral("Waypoint")), w.coordinate, w.symbol);
        QCOMPARE(listed, imported);
    }
    // Cut short, the listing holds what stood before the cut, within a waypoint.
    QVERIFY2(std::abs(listing.waypoints.size() - waypoints) <= 1, qPrintable(QString::number(listing.waypoints.size())));
    QCOMPARE(listing.failure.has_value(), failed);
}

void tst_CurrentGPXShapes::aFileThatCannotBeReadWholeIsRefusedWithItsReason_data()
{
    test::addHostileEntryRows(test::HostileRows::insideAFolder, 1 << 20);
}

// A file that is no regular file of its folder, or that grows past the limit while it is
// read, is refused with its reason: its listing is never a part of it taken for the whole.
void tst_CurrentGPXShapes::aFileThatCannotBeReadWholeIsRefusedWithItsReason()
{
    QFETCH(test::HostileEntry, entry);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Current.gpx"));
    constexpr qint64 limit = 1 << 20;
    WL_MAKE_HOSTILE_ENTRY(entry, path, navigatorDocument(10), limit);
    const std::unique_ptr<test::FifoWatch> watch = test::watchHostileEntry(entry, path);
    try {
        const CurrentGPXListing listing = CurrentGPXListing::readFile({ path, folder.path() }, limit);
        // The growing file holds no characters past its document, where the parser stops;
        // it may do so before the file has grown.
        QVERIFY2(entry == test::HostileEntry::growing && listing.failure,
            qPrintable(QStringLiteral("listed %1 waypoints").arg(listing.waypoints.size())));
    } catch (const GPXFileReadError& error) {
        QCOMPARE(error.reason(), test::hostileEntryReason(entry, folder.path(), limit));
        QCOMPARE(error.filePath(), path);
    }
    QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
}

// A document longer than the limit is refused once the read passes it, even when all it
// holds past its waypoints is blanks; one as long as the limit is listed.
void tst_CurrentGPXShapes::aFilePastTheLimitIsRefused()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Current.gpx"));
    const QByteArray head = document(grimsel);
    constexpr qint64 limit = 1 << 20;
    test::writeFile(path, head + QByteArray(limit - head.size(), ' '));
    QCOMPARE(rows(CurrentGPXListing::readFile(path, limit)), QStringList { "Grimsel|46.5|8.1|Summit" });
    test::writeFile(path, head + QByteArray(limit - head.size() + 1, ' '));
    QVERIFY_THROWS_EXCEPTION(GPXFileReadError, CurrentGPXListing::readFile(path, limit));
    try {
        CurrentGPXListing::readFile(path, limit);
    } catch (const GPXFileReadError& error) {
        QCOMPARE(error.reason(), fileTooLargeReason(limit));
    }
}

QTEST_GUILESS_MAIN(tst_CurrentGPXShapes)
#include "tst_CurrentGPXShapes.moc"
