/*
 * Tests how imported waypoints are marked against those already on a navigator and against each
 * other: skipped when name and position agree, numbered when the name alone does. Compact strings
 * such as "Cafe@1,1" become waypoints, a GPX text plays the navigator's file, existingWaypoints()
 * reads it, and mark() returns the marked list. describe() turns that back into short words, so a
 * row compares as a list of strings.
 */
#include "import/WaypointDuplicateCheck.h"
#include "tests/support/CurrentGPXListingOf.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

using namespace wl;

namespace {

// "name@lat,lon"
GPXImportWaypoint waypoint(const QString& description)
{
    // Expects exactly one @ and a comma after it; a description without them has no second part to
    // take.
    const QStringList parts = description.split(u'@');
    const QStringList position = parts.at(1).split(u',');
    GPXImportWaypoint w;
    // A fresh id per waypoint lets marking() see that the order and the identity of the entries
    // survive.
    w.id = QUuid::createUuid();
    w.name = parts.at(0);
    w.editedName = w.name;
    w.coordinate = { position.at(0).toDouble(), position.at(1).toDouble() };
    w.shouldImport = true;
    return w;
}

QString describe(const GPXImportWaypoint& w)
{
    // Yields "import", "leave skip" or "import rename Cafe 1": the import flag first, then the
    // resolution if there is one, so a flag and a resolution that disagree show up in the text.
    QString text = w.shouldImport ? QStringLiteral("import") : QStringLiteral("leave");
    if (w.conflictResolution)
        text += w.conflictResolution->kind() == WaypointConflictResolution::Kind::skip
            ? QStringLiteral(" skip")
            : QStringLiteral(" rename ") + w.conflictResolution->newName();
    return text;
}

QByteArray navigatorFile(const QByteArray& waypoints)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" "
           "version=\"1.1\">\n"
        + waypoints + "\n</gpx>\n";
}

} // namespace

class WaypointDuplicateCheckTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void marking_data()
    {
        QTest::addColumn<QByteArray>("navigator"); // empty: no file
        QTest::addColumn<QStringList>("imported");
        QTest::addColumn<QStringList>("expected");
        const QByteArray cafe = navigatorFile("<wpt lat=\"48.1\" lon=\"11.5\"><name>Cafe</name></wpt>");
        // Names compare without regard to case: "cafe" meets the navigator's "Cafe".
        QTest::newRow("same name and position is skipped")
            << cafe << QStringList { "cafe@48.1,11.5" } << QStringList { "leave skip" };
        // The new name keeps the spelling of the import, "cafe 1", not that of the navigator.
        QTest::newRow("same name elsewhere is numbered")
            << cafe << QStringList { "cafe@48.2,11.5" } << QStringList { "import rename cafe 1" };
        QTest::newRow("numbers already taken are passed over")
            << navigatorFile(
                   "<wpt lat=\"1\" lon=\"1\"><name>Cafe</name></wpt><wpt lat=\"2\" lon=\"2\"><name>Cafe 1</name></wpt>")
            << QStringList { "Cafe@3,3" } << QStringList { "import rename Cafe 2" };
        QTest::newRow("repeat at the same place inside the import, no file")
            << QByteArray() << QStringList { "Cafe@1,1", "Cafe@1,1" } << QStringList { "import", "leave skip" };
        QTest::newRow("repeat elsewhere inside the import") << QByteArray() << QStringList { "Cafe@1,1", "Cafe@2,2" }
                                                            << QStringList { "import", "import rename Cafe 1" };
        // The first becomes "Cafe 1" at 5,5. The second is still called "Cafe", which the
        // navigator holds at another place, so it is numbered too instead of counting as a repeat
        // of the first.
        QTest::newRow("renamed repeats are not skipped")
            << cafe << QStringList { "Cafe@5,5", "Cafe@5,5" }
            << QStringList { "import rename Cafe 1", "import rename Cafe 2" };
        // 48.100000 and 48.1 are the same number, but 48.1000001 is another, so B counts as lying
        // elsewhere: positions are compared without rounding.
        QTest::newRow("six decimals equal, seven do not")
            << navigatorFile("<wpt lat=\"48.100000\" lon=\"11.500000\"><name>A</name></wpt>"
                             "<wpt lat=\"48.1000001\" lon=\"11.5\"><name>B</name></wpt>")
            << QStringList { "A@48.1,11.5", "B@48.1,11.5" } << QStringList { "leave skip", "import rename B 1" };
        QTest::newRow("attributes in any order and between")
            << navigatorFile("<wpt lon=\"11.5\" lat=\"48.1\"><name>Cafe</name></wpt>"
                             "<wpt id=\"7\" lat=\"2\" lon=\"2\"><name>Bar</name></wpt>")
            << QStringList { "Cafe@48.1,11.5", "Bar@2,2" } << QStringList { "leave skip", "leave skip" };
        // Were the nameless waypoint at 1,1 given the name that follows it, the first import would
        // be skipped instead of numbered.
        QTest::newRow("a waypoint without a name takes no other's name")
            << navigatorFile("<wpt lat=\"1\" lon=\"1\"></wpt><wpt lat=\"2\" lon=\"2\"><name>Cafe</name></wpt>")
            << QStringList { "Cafe@1,1", "Cafe@2,2" } << QStringList { "import rename Cafe 1", "leave skip" };
        QTest::newRow("entities are resolved")
            << navigatorFile("<wpt lat=\"1\" lon=\"1\"><name>Fish &amp; Chips</name></wpt>")
            << QStringList { "Fish & Chips@1,1" } << QStringList { "leave skip" };
        QTest::newRow("a route point's or a track's name is no waypoint")
            << navigatorFile("<rte><name>Cafe</name><rtept lat=\"1\" lon=\"1\"><name>Cafe</name></rtept></rte>")
            << QStringList { "Cafe@1,1" } << QStringList { "import" };
        // A waypoint without a usable position is passed over whole, so its name is not taken
        // either and the import is not renamed.
        QTest::newRow("a coordinate with blanks is no position")
            << navigatorFile("<wpt lat=\" 1\" lon=\"1\"><name>Cafe</name></wpt>") << QStringList { "Cafe@1,1" }
            << QStringList { "import" };
        QTest::newRow("damaged file: waypoints before the damage count")
            << QByteArray("<gpx><wpt lat=\"1\" lon=\"1\"><name>Cafe</name></wpt><wpt lat=\"2\" <<")
            << QStringList { "cafe@1,1", "Bar@2,2" } << QStringList { "leave skip", "import" };
        QTest::newRow("not XML at all") << QByteArray("\xff\xfe junk") << QStringList { "Cafe@1,1" }
                                        << QStringList { "import" };
        QTest::newRow("negative zero equals zero")
            << navigatorFile("<wpt lat=\"-0.0\" lon=\"0\"><name>Null Island</name></wpt>")
            << QStringList { "Null Island@0,-0" } << QStringList { "leave skip" };
    }
    void marking()
    {
        QFETCH(QByteArray, navigator);
        QFETCH(QStringList, imported);
        QFETCH(QStringList, expected);
        QList<GPXImportWaypoint> waypoints;
        for (const QString& description : imported)
            waypoints.append(waypoint(description));
        // The marks arrive in a new list; the one passed in still serves for comparison below.
        const QList<GPXImportWaypoint> marked = WaypointDuplicateCheck::mark(
            waypoints, WaypointDuplicateCheck::existingWaypoints(wl::test::listingOf(navigator)));
        QStringList actual;
        for (qsizetype i = 0; i < marked.size(); ++i) {
            actual << describe(marked[i]);
            // A rename is recorded in the conflict resolution alone; the waypoint's own name must
            // stay as imported.
            QCOMPARE(marked[i].name, waypoints[i].name);
            QCOMPARE(marked[i].id, waypoints[i].id);
        }
        QCOMPARE(actual, expected);
    }

    void existingWaypoints()
    {
        const QList<WaypointDuplicateCheck::ExistingWaypoint> found
            = WaypointDuplicateCheck::existingWaypoints(wl::test::listingOf(
                wl::test::readFile(wl::test::fixturePath(QStringLiteral("gpx/current-navigator~hand.gpx")))));
        QVERIFY(!found.isEmpty());
        // The name comes back in lower case, the form in which names are compared.
        QCOMPARE(found.first(),
            (WaypointDuplicateCheck::ExistingWaypoint { QStringLiteral("grimsel hospiz"), 46.56789, 8.123456 }));
    }

    void uniqueName_data()
    {
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("expected");
        // Numbering starts at 1 even when the plain name is free: the caller decides whether a
        // number is needed at all.
        QTest::newRow("nothing taken still numbers") << QStringList {} << QStringLiteral("Cafe 1");
        QTest::newRow("candidates compared in lower case")
            << QStringList { "cafe 1", "cafe 2" } << QStringLiteral("Cafe 3");
        QTest::newRow("gap is used") << QStringList { "cafe 1", "cafe 3" } << QStringLiteral("Cafe 2");
    }
    void uniqueName()
    {
        QFETCH(QStringList, taken);
        QFETCH(QString, expected);
        // The set must hold lower-case names; the candidate is lowered for the lookup, while the
        // result keeps its capitals.
        QCOMPARE(WaypointDuplicateCheck::uniqueWaypointName(
                     QStringLiteral("Cafe"), QSet<QString>(taken.begin(), taken.end())),
            expected);
    }

    // Many waypoints of one name: every one gets its own number, the first free one.
    void manyRepeats()
    {
        QList<GPXImportWaypoint> waypoints;
        // Latitudes run from 0 to 1999, so no two places agree and each waypoint after the first
        // needs a number.
        for (int i = 0; i < 2000; ++i)
            waypoints.append(waypoint(QStringLiteral("Fuel@%1,1").arg(i)));
        const QList<GPXImportWaypoint> marked = WaypointDuplicateCheck::mark(waypoints, {});
        QCOMPARE(marked.first().conflictResolution, std::nullopt);
        QCOMPARE(marked.at(1).conflictResolution->newName(), QStringLiteral("Fuel 1"));
        // The waypoint at index 0 keeps its name and index n gets number n, so index 1999 ends
        // with "Fuel 1999".
        QCOMPARE(marked.last().conflictResolution->newName(), QStringLiteral("Fuel 1999"));
    }
};

WL_TEST_MAIN(WaypointDuplicateCheckTest)
#include "tst_WaypointDuplicateCheck.moc"
