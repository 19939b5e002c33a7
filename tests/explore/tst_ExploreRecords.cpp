// The plain records of the Explore collections and device snapshots, and the colour palette.
#include "explore/ExploreCollection.h"
#include "explore/ExploreColor.h"
#include "explore/ExploreItem.h"
#include "explore/SnapshotError.h"
#include "explore/SnapshotPhase.h"
#include "explore/SnapshotSelection.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QSet>

using namespace wl;

// Runs mostly table-driven checks: each slot ending in _data fills named columns, and Qt Test then
// calls the slot of the same name once per row, which reads them back with QFETCH. The remaining
// slots build a record, change one field at a time and check equality, hashing or fallback order.
// The slots share no members, so they can run singly. The types declared here are stored in test
// columns, which pass through QVariant and therefore need a metatype.
Q_DECLARE_METATYPE(std::optional<wl::ExploreItemType>)
Q_DECLARE_METATYPE(wl::ExploreDisplayColor)

namespace {

ExploreTrackPoint trackPoint(double latitude, double longitude)
{
    ExploreTrackPoint point;
    point.coordinate = { latitude, longitude };
    return point;
}

// A display colour holds either a system colour or an explicit one. The unused half stays an
// invalid QColor here, and an empty optional in rgb(), so an expected value must match in both
// halves.
ExploreDisplayColor system(SystemColor color)
{
    return { color, QColor() };
}

ExploreDisplayColor rgb(float red, float green, float blue)
{
    return { std::nullopt, QColor::fromRgbF(red, green, blue) };
}

} // namespace

class ExploreRecordsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot once before the first test, so the guard is in place for every row
    // that follows.
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void itemTypesFromStoredCodes_data()
    {
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<std::optional<ExploreItemType>>("expected");
        using T = std::optional<ExploreItemType>;
        QTest::newRow("1") << qint64(1) << T(ExploreItemType::waypoint);
        QTest::newRow("2") << qint64(2) << T(ExploreItemType::track);
        QTest::newRow("4") << qint64(4) << T(ExploreItemType::route);
        // Code 0 is a known code with its own enum value, so it yields a filled optional. That
        // differs from the empty result for codes that have no type.
        QTest::newRow("0") << qint64(0) << T(ExploreItemType::unknown);
        // The codes 1, 2 and 4 look like bits but are not combined: 3 gives no type rather than
        // waypoint plus track.
        QTest::newRow("3") << qint64(3) << T();
        QTest::newRow("5") << qint64(5) << T();
        QTest::newRow("-1") << qint64(-1) << T();
    }
    void itemTypesFromStoredCodes()
    {
        QFETCH(qint64, raw);
        QFETCH(std::optional<ExploreItemType>, expected);
        QCOMPARE(exploreItemTypeFromRaw(raw), expected);
        // The way back is checked only for known codes, because an empty optional must not be
        // dereferenced.
        if (expected)
            QCOMPARE(rawValue(*expected), raw);
    }

    void itemsAreIdentifiedByIdAlone()
    {
        ExploreItem a;
        a.id = 7;
        a.name = "Pass road";
        ExploreItem b = a;
        b.name = "Another name";
        b.type = ExploreItemType::route;
        QCOMPARE(a, b);
        // Equal items must hash alike, or QSet could keep both. A hash that took in the name or
        // type would break this.
        QCOMPARE(qHash(a), qHash(b));
        ExploreItem c = a;
        c.id = 8;
        QVERIFY(a != c);
        // The ids are 7, 7 and 8, so a and b collapse into one entry and two remain.
        QCOMPARE(QSet<ExploreItem>({ a, b, c }).size(), 2);
    }

    void collectionsCompareAllFields()
    {
        const ExploreCollection a { 3, "Alps", true };
        ExploreCollection b = a;
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        b.showOnMap = false;
        QVERIFY(a != b);
        ExploreCollection c = a;
        // Names compare by exact case, so "Alps" and "alps" make different collections.
        c.name = "alps";
        QVERIFY(a != c);
    }

    void allCoordinatesPreferTrackThenRouteThenPosition()
    {
        QList<ExploreTrackPoint> track;
        // The last latitude is 499 * 0.001 = 0.499, so checking entry 499 shows that a long track
        // arrives whole and in order.
        for (int i = 0; i < 500; ++i)
            track.append(trackPoint(i * 0.001, 1));
        ExploreItem item;
        item.trackPoints = ExploreTrackData::fromPoints(track);
        item.routePoints = { { { 5, 5 }, std::nullopt, true } };
        item.coordinate = Coordinate { 9, 9 };
        QList<Coordinate> all = item.allCoordinates();
        QCOMPARE(all.size(), 500);
        QCOMPARE(all[499], (Coordinate { 0.499, 1 }));

        // From here each step removes the source that won before, so the next one shows through:
        // route point, then own position, then an empty list.
        item.trackPoints = ExploreTrackData();
        QCOMPARE(item.allCoordinates(), (QList<Coordinate> { { 5, 5 } }));
        item.routePoints.clear();
        QCOMPARE(item.allCoordinates(), (QList<Coordinate> { { 9, 9 } }));
        item.coordinate.reset();
        QCOMPARE(item.allCoordinates(), QList<Coordinate>());
    }

    void paletteColours_data()
    {
        QTest::addColumn<qint64>("index");
        QTest::addColumn<ExploreDisplayColor>("expected");
        QTest::newRow("0") << qint64(0) << system(SystemColor::black);
        QTest::newRow("1") << qint64(1) << rgb(0.55f, 0, 0);
        QTest::newRow("2") << qint64(2) << rgb(0, 0.39f, 0);
        QTest::newRow("7") << qint64(7) << rgb(0.75f, 0.75f, 0.75f);
        QTest::newRow("9") << qint64(9) << system(SystemColor::red);
        QTest::newRow("13") << qint64(13) << rgb(1, 0, 1);
        QTest::newRow("15") << qint64(15) << system(SystemColor::white);
        QTest::newRow("16") << qint64(16) << rgb(0.53f, 0.81f, 0.98f);
        // This row and the ones for 19, 21 and -1 expect the same teal. Teal thus serves indices
        // on both sides of the palette, while 18 and 20 still have colours of their own.
        QTest::newRow("17") << qint64(17) << system(SystemColor::teal);
        QTest::newRow("18") << qint64(18) << system(SystemColor::orange);
        QTest::newRow("19") << qint64(19) << system(SystemColor::teal);
        QTest::newRow("20") << qint64(20) << system(SystemColor::purple);
        QTest::newRow("21") << qint64(21) << system(SystemColor::teal);
        QTest::newRow("-1") << qint64(-1) << system(SystemColor::teal);
    }
    void paletteColours()
    {
        QFETCH(qint64, index);
        QFETCH(ExploreDisplayColor, expected);
        const ExploreDisplayColor colour = exploreColor(index);
        QCOMPARE(colour, expected);
        // The colour must be fully opaque for either argument of resolved(), for system and
        // explicit colours alike.
        QCOMPARE(colour.resolved(false).alphaF(), 1.0f);
        QCOMPARE(colour.resolved(true).alphaF(), 1.0f);
    }

    void snapshotSelectionDefaults()
    {
        // The clock is passed in, so the cutoffs can be checked against fixed dates. One calendar
        // month before 31 March is 28 February, as 2026 has no 29th; going back 30 days would give
        // 1 March.
        const QDateTime now = QDateTime::fromString("2026-03-31T12:00:00Z", Qt::ISODate);
        const SnapshotSelection selection(now);
        QVERIFY(selection.garmin && selection.trips && selection.sqlite && selection.systemGPX && selection.gpx
            && selection.vehicle);
        QVERIFY(!selection.sqliteCopyAll && !selection.themes && !selection.poi);
        QVERIFY(!selection.themesDateFilter && !selection.poiDateFilter);
        QCOMPARE(selection.themesDateCutoff, QDateTime::fromString("2026-02-28T12:00:00Z", Qt::ISODate));
        QCOMPARE(selection.poiDateCutoff, selection.themesDateCutoff);
        const SnapshotSelection later(now.addDays(10));
        QCOMPARE(later.poiDateCutoff, QDateTime::fromString("2026-03-10T12:00:00Z", Qt::ISODate));

        const QSet<QString>& names = SnapshotSelection::essentialDatabaseNames();
        QCOMPARE(names, (QSet<QString> { "settings.db", "vehicle_profile.db", "system.db", "explore.db" }));
        // The set matches by exact case, so a caller has to supply the name in lower case.
        QVERIFY(!names.contains("Settings.db"));
    }

    void snapshotPhasesCompareTheirPayloads()
    {
        QCOMPARE(SnapshotPhase::idle(), SnapshotPhase::idle());
        // Both phases are finished and differ only in the second number, so equality has to look
        // at the payload as well as the kind.
        QVERIFY(SnapshotPhase::finished(3, 0) != SnapshotPhase::finished(3, 1));
        QVERIFY(SnapshotPhase::failed("a") != SnapshotPhase::failed("b"));
        QVERIFY(SnapshotPhase::connecting() != SnapshotPhase::transferring());
        QCOMPARE(SnapshotPhase::failed("a"), SnapshotPhase::failed("a"));
    }

    void snapshotErrorTexts()
    {
        QCOMPARE(SnapshotError(SnapshotError::Kind::noStorage).description(),
            QStringLiteral("Device has no accessible storage"));
    }
};

// The class with Q_OBJECT lives in a .cpp file, so the moc output has to be included below it or
// the meta-object code would be missing at link time.
WL_TEST_MAIN(ExploreRecordsTest)
#include "tst_ExploreRecords.moc"
