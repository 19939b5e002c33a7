/*
 * Builds trip files in memory and checks the byte patches that TripFileParser proposes for the
 * route preference lists in them. The expected offsets come from fixture() and valueByte(), which
 * add up record sizes independently of the parser. The parser is called through repair(), which
 * parses the file first and patches every segment of mode 7, or through single(), which patches
 * one given index without parsed items. Both hand back the patches and the captured log lines in a
 * Run, so a test can check positions, values and messages together. Files whose lists are missing,
 * mistyped or too short are covered as well.
 */
#include "formats/trip/TripFileParser.h"
#include "formats/trip/TripPatchError.h"
#include "formats/trip/TripTemplateBuilder.h"
#include "tests/formats/trip/TripFixtureBuilder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

using namespace wl;
using namespace wl::test::trip;

namespace {

const QByteArray modeList = "mRoutePreferencesAdventurousMode";
const QByteArray scenicList = "mRoutePreferencesAdventurousScenicRoads";
const QByteArray popularList = "mRoutePreferencesAdventurousPopularPaths";
const QByteArray hillsList = "mRoutePreferencesAdventurousHillsAndCurves";

// A trip file together with where each list's value starts, worked out from the
// records' own sizes.
struct Fixture {
    QByteArray data;
    // Points at the list's four-byte element count, not at its first element. Records passed to
    // fixture() with an empty name have no entry here, so at() on them would throw.
    std::map<QByteArray, qint64> valueOffsets;
};

Fixture fixture(const QList<std::pair<QByteArray, QByteArray>>& namedRecords)
{
    Fixture f;
    QList<QByteArray> records;
    // The file header takes 13 bytes: a four-byte signature, a four-byte length, a type byte and a
    // four-byte record count. The first record starts right after it.
    qint64 at = 13;
    for (const auto& [name, bytes] : namedRecords) {
        // A record is a tag byte, a four-byte key length, the key, a four-byte value length, a
        // datatype byte and then the value. In fourSegments() the trip name record takes 37 bytes,
        // so mRoutePreferences starts at 13 + 37 = 50, and with its 17-character key the value
        // starts at 50 + 1 + 4 + 17 + 4 + 1 = 77.
        if (!name.isEmpty())
            f.valueOffsets[name] = at + 1 + 4 + name.size() + 4 + 1;
        records.append(bytes);
        // Unnamed records must advance the position too, or the offsets of the lists behind them
        // would be too small.
        at += bytes.size();
    }
    f.data = tripFile(records);
    return f;
}

// The optional third argument lets a test write a count that disagrees with the elements, as in
// list(modeList, { 0, 0 }, 4), which has two elements under a count of four.
std::pair<QByteArray, QByteArray> list(const QByteArray& name, const QList<quint8>& values, qint64 declared = -1)
{
    return { name, byteListRecord(name, values, declared) };
}

// Modes 0, 7, 1, 7 and the four option lists.
Fixture fourSegments()
{
    return fixture({ { QByteArray(), stringRecord("mTripName", QStringLiteral("Ride")) },
        list("mRoutePreferences", { 0, 7, 1, 7 }), list(modeList, { 0, 0, 0, 0 }), list(scenicList, { 0, 0, 0, 0 }),
        list(popularList, { 0, 0, 0, 0 }), list(hillsList, { 0, 0, 0, 0 }) });
}

// Outcome of one parser call. The order of the patches matters, because several tests compare the
// whole vector.
struct Run {
    std::vector<TripFileModification> patches;
    QStringList lines;
};

Run repair(const QByteArray& data, int level, bool scenic, bool popular, bool hills)
{
    std::vector<TripFileItem> items;
    // Parsing writes log lines of its own. They are captured and dropped here so that run.lines
    // holds just what the repair step prints, which some tests compare in full.
    wl::test::captureStandardOutput([&] { items = TripFileParser::parseItems(data, QStringLiteral("p.trip")); });
    Run run;
    const QByteArray out = wl::test::captureStandardOutput([&] {
        run.patches = TripFileParser::adventurousRepairModifications(data, items, level, scenic, popular, hills);
    });
    run.lines = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
    return run;
}

// Unlike repair(), this needs no parsed items: the parser finds the lists in the raw bytes, and
// the caller picks the segment by its zero-based index.
Run single(const QByteArray& data, qint64 index, int level, bool scenic, bool popular, bool hills)
{
    Run run;
    const QByteArray out = wl::test::captureStandardOutput(
        [&] { run.patches = TripFileParser::singleLocationModifications(data, index, level, scenic, popular, hills); });
    run.lines = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
    return run;
}

qint64 valueByte(const Fixture& f, const QByteArray& list, qint64 element)
{
    // Skips the four-byte count and the two-byte elements before the wanted one, then the
    // element's own type byte. Element 1 therefore has its value 4 + 2 + 1 = 7 bytes after the
    // start of the list value.
    return f.valueOffsets.at(list) + 4 + 2 * element + 1;
}

// Works on its own copy of the data, so the caller can still compare with the unpatched file. A
// patch overwrites one byte and never inserts any, which keeps the lengths stored in the file
// valid.
QByteArray applied(QByteArray data, const std::vector<TripFileModification>& patches)
{
    for (const TripFileModification& patch : patches)
        data[qsizetype(patch.offset)] = char(patch.newValue);
    return data;
}

} // namespace

// Qt Test runs the private slots as test functions. A slot ending in _data fills the table for the
// slot of the same name without that ending, which then runs once per row.
class TestTripPatches : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void repairEveryAdventurousSegment()
    {
        const Fixture f = fourSegments();
        const Run run = repair(f.data, 3, true, true, true);
        std::vector<TripFileModification> expected;
        // Mode 7 marks a segment as Adventurous, and fourSegments() has it at indices 1 and 3.
        // Patches are grouped by segment, and within a segment they follow the order mode, scenic,
        // popular, hills, giving 2 * 4 = 8. Level 3 is stored as 2 and a switch that is on as 100.
        for (qint64 j : { 1, 3 }) {
            expected.push_back({ valueByte(f, modeList, j), 2 });
            expected.push_back({ valueByte(f, scenicList, j), 100 });
            expected.push_back({ valueByte(f, popularList, j), 100 });
            expected.push_back({ valueByte(f, hillsList, j), 100 });
        }
        QCOMPARE(run.patches, expected);
        QCOMPARE(run.lines,
            (QStringList { QStringLiteral("[TripFileParser] Found 2 Adventurous routing entries at indices: [1, 3]"),
                QStringLiteral("[TripFileParser] Generated 8 route preference modifications") }));
    }

    void levelAndSwitchBytes_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("switches");
        // The four new values in patch order: the mode byte, then scenic, popular and hills.
        // Levels 1 to 4 are stored as 0 to 3, and a switch is stored as 0x64 when on and 0 when
        // off. Level 9 is first held to 4 and so becomes 03; level -5 is held to 1 and becomes 00.
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("level 1 off") << 1 << false << hex("00000000");
        QTest::newRow("level 2 on") << 2 << true << hex("01646464");
        QTest::newRow("level 3 on") << 3 << true << hex("02646464");
        QTest::newRow("level 4 off") << 4 << false << hex("03000000");
        QTest::newRow("level 0 held to 1") << 0 << false << hex("00000000");
        QTest::newRow("level -5 held to 1") << -5 << true << hex("00646464");
        QTest::newRow("level 9 held to 4") << 9 << true << hex("03646464");
    }
    void levelAndSwitchBytes()
    {
        QFETCH(int, level);
        QFETCH(bool, switches);
        QFETCH(QByteArray, bytes);
        const Fixture f = fourSegments();
        // Index 2 has routing mode 1, not 7, and is still patched: the single-location call does
        // not require the segment to be Adventurous.
        const Run run = single(f.data, 2, level, switches, switches, switches);
        QCOMPARE(run.patches.size(), size_t(4));
        QByteArray written;
        for (const TripFileModification& patch : run.patches)
            written.append(char(patch.newValue));
        QCOMPARE(written, bytes);
        // The repair path must hold and shift the level in the same way, so its first patch, a
        // mode byte, has to match the first expected byte.
        QCOMPARE(repair(f.data, level, switches, switches, switches).patches.at(0).newValue, quint8(bytes[0]));
    }

    void repairWithoutAdventurousSegments()
    {
        // Neither segment has mode 7, so finding nothing to repair is a normal result with one log
        // line and no patches, not an error.
        const Fixture f = fixture({ list("mRoutePreferences", { 0, 1 }), list(modeList, { 0, 0 }) });
        const Run run = repair(f.data, 2, true, true, true);
        QVERIFY(run.patches.empty());
        QCOMPARE(run.lines, QStringList { QStringLiteral("[TripFileParser] No Adventurous routing entries found") });
    }

    void repairWithoutRoutingModes_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("missing") << fixture({ list(modeList, { 0 }) }).data;
        // The record has the right name and even the value 7, but as a single byte it has no
        // per-segment modes, so it is treated like a missing list.
        QTest::newRow("not a list") << fixture({ { QByteArray(), byteRecord("mRoutePreferences", 7) } }).data;
    }
    void repairWithoutRoutingModes()
    {
        QFETCH(QByteArray, data);
        const Run run = repair(data, 2, true, true, true);
        QVERIFY(run.patches.empty());
        QCOMPARE(
            run.lines, QStringList { QStringLiteral("[TripFileParser] mRoutePreferences not found or not a list") });
    }

    // A list that is absent is logged and left out while the other lists are still patched: two
    // segments times three lists gives six patches. A switch that is off still writes a 0, as the
    // scenic bytes show, rather than leaving the old value.
    void repairWithoutHillsList()
    {
        const Fixture f = fixture({ list("mRoutePreferences", { 7, 7 }), list(modeList, { 0, 0 }),
            list(scenicList, { 0, 0 }), list(popularList, { 0, 0 }) });
        const Run run = repair(f.data, 2, false, true, false);
        const std::vector<TripFileModification> expected { { valueByte(f, modeList, 0), 1 },
            { valueByte(f, scenicList, 0), 0 }, { valueByte(f, popularList, 0), 100 }, { valueByte(f, modeList, 1), 1 },
            { valueByte(f, scenicList, 1), 0 }, { valueByte(f, popularList, 1), 100 } };
        QCOMPARE(run.patches, expected);
        QVERIFY(run.lines.contains(QStringLiteral(
            "[TripFileParser] Route preference 'mRoutePreferencesAdventurousHillsAndCurves' not found in file")));
    }

    // A record with a list's name but a plain byte value is skipped in the same way as a missing
    // one. The first patch is then the scenic one, and three remain for the single segment.
    void modeRecordThatIsNotAList()
    {
        const Fixture f = fixture({ list("mRoutePreferences", { 7 }), { QByteArray(), byteRecord(modeList, 2) },
            list(scenicList, { 0 }), list(popularList, { 0 }), list(hillsList, { 0 }) });
        const Run run = repair(f.data, 2, true, true, true);
        QCOMPARE(run.patches.size(), size_t(3));
        QCOMPARE(run.patches[0].offset, valueByte(f, scenicList, 0));
        QVERIFY(run.lines.contains(
            QStringLiteral("[TripFileParser] 'mRoutePreferencesAdventurousMode' is not a list type")));
    }

    void singleLocationAtIndexZero()
    {
        const Fixture f = fourSegments();
        const Run run = single(f.data, 0, 4, true, false, true);
        const std::vector<TripFileModification> expected { { valueByte(f, modeList, 0), 3 },
            { valueByte(f, scenicList, 0), 100 }, { valueByte(f, popularList, 0), 0 },
            { valueByte(f, hillsList, 0), 100 } };
        QCOMPARE(run.patches, expected);
        // The whole log is compared: a heading, one line per patch with its decimal offset and
        // two-digit hex value, and a total. The value 100 appears as 0x64.
        QCOMPARE(run.lines,
            (QStringList {
                QStringLiteral("[TripFileParser] Building single-location modifications for via point index 0"),
                QStringLiteral("[TripFileParser] AdventurousMode modification at offset %1: 0x03")
                    .arg(expected[0].offset),
                QStringLiteral("[TripFileParser] ScenicRoads modification at offset %1: 0x64").arg(expected[1].offset),
                QStringLiteral("[TripFileParser] PopularPaths modification at offset %1: 0x00").arg(expected[2].offset),
                QStringLiteral("[TripFileParser] HillsAndCurves modification at offset %1: 0x64")
                    .arg(expected[3].offset),
                QStringLiteral("[TripFileParser] Generated 4 single-location modifications") }));
    }

    // A patch is placed on the list's own elements or not at all: an index past a list
    // would overwrite the record that follows it.
    void indexOutsideAListIsRefused_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<qint64>("index");
        // Four elements have indices 0 to 3. The value byte of an element 4 would lie 4 + 8 + 1 =
        // 13 bytes into a value that is 12 bytes long, which is inside the key length of the next
        // record.
        QTest::newRow("past the count") << fourSegments().data << qint64(4);
        QTest::newRow("negative") << fourSegments().data << qint64(-1);
        // Index 3 lies within the declared count of four, but just two elements are there.
        // Checking the count alone would let this patch through.
        QTest::newRow("declared more than present") << fixture(
            { list(modeList, { 0, 0 }, 4), list(scenicList, { 0, 0, 0, 0 }), list(popularList, { 0, 0, 0, 0 }) })
                                                           .data
                                                    << qint64(3);
        // Index 2 fits the mode and popular lists but not the scenic one. One short list makes the
        // whole call throw, so no partial set of patches is returned.
        QTest::newRow("one list shorter")
            << fixture({ list(modeList, { 0, 0, 0 }), list(scenicList, { 0, 0 }), list(popularList, { 0, 0, 0 }) }).data
            << qint64(2);
    }
    void indexOutsideAListIsRefused()
    {
        QFETCH(QByteArray, data);
        QFETCH(qint64, index);
        QVERIFY_THROWS_EXCEPTION(TripPatchError, single(data, index, 2, true, true, true));
    }

    void repairRefusesOptionListsShorterThanTheModes()
    {
        // Segments 1 and 2 are Adventurous, and the scenic list ends at index 1. Segment 1 could
        // be patched, yet the repair throws for segment 2. A list that is too short is thus an
        // error, whereas a missing list is skipped.
        const Fixture f = fixture({ list("mRoutePreferences", { 0, 7, 7 }), list(modeList, { 0, 0, 0 }),
            list(scenicList, { 0, 0 }), list(popularList, { 0, 0, 0 }), list(hillsList, { 0, 0, 0 }) });
        // A plain try block is used because the message is checked as well: it has to name the
        // list that is too short.
        try {
            repair(f.data, 2, true, true, true);
            QFAIL("a short list was patched past its end");
        } catch (const TripPatchError& error) {
            QVERIFY(error.description().contains(QStringLiteral("mRoutePreferencesAdventurousScenicRoads")));
        }
    }

    // The list names may also occur as text, e.g. in a trip named after them; the patches
    // still go to the lists themselves.
    void listNameInsideAnotherRecord()
    {
        // The note's value imitates a full record header: tag 09, key length 0x20 for the
        // 32-character name, the name, a value length of 1 and a type byte. A search for the tag,
        // length and name together would stop here, ahead of the real list.
        const Fixture f
            = fixture({ { QByteArray(), record("mNote", 0x0A, hex("0900000020") + modeList + be32(1) + hex("80")) },
                list("mRoutePreferences", { 7 }), list(modeList, { 0 }), list(scenicList, { 0 }),
                list(popularList, { 0 }), list(hillsList, { 0 }) });
        const Run run = repair(f.data, 4, true, true, true);
        QCOMPARE(run.patches.size(), size_t(4));
        QCOMPARE(run.patches[0], (TripFileModification { valueByte(f, modeList, 0), 3 }));
    }

    // Patching a file the builder wrote and reading it again shows the new preferences,
    // and no other byte changed.
    void patchedBuilderFileReadsBack()
    {
        TripTemplateBuilder builder;
        builder.tripName = QStringLiteral("Loop");
        builder.tripFilename = QStringLiteral("1.trip");
        builder.exploreUuid = QStringLiteral("0f8e9c3a-1b2d-4e5f-8a9b-0c1d2e3f4a5b");
        builder.deviceType = GarminDeviceType::zumoXT2;
        builder.locations = { LocationData { QStringLiteral("A"), Coordinate { 46, 8 }, true, {} },
            LocationData { QStringLiteral("B"), Coordinate { 46.1, 8.1 }, true, {} },
            LocationData { QStringLiteral("C"), Coordinate { 46.2, 8.2 }, true, {} } };
        // Three locations make two segments, so each of the five preference strings has two bytes.
        // Both segments have mode 7, and all the option bytes start at 0.
        builder.routePreferences = { hex("0707"), hex("0000"), hex("0000"), hex("0000"), hex("0000") };
        const QByteArray original = builder.build();
        const Run run = repair(original, 3, true, false, true);
        QCOMPARE(run.patches.size(), size_t(8));
        const QByteArray patched = applied(original, run.patches);
        QCOMPARE(patched.size(), original.size());
        // Eight patches are generated, but writing 0 over a popular-paths 0 changes nothing. The
        // mode, scenic and hills lists have two changed bytes each, which makes six.
        qint64 changed = 0;
        for (qsizetype i = 0; i < original.size(); ++i)
            changed += original[i] != patched[i] ? 1 : 0;
        QCOMPARE(changed, qint64(6)); // the popular-paths bytes were already 0

        std::vector<TripFileItem> items;
        wl::test::captureStandardOutput([&] { items = TripFileParser::parseItems(patched, QStringLiteral("p.trip")); });
        QStringList values;
        for (const TripFileItem& item : items) {
            // The prefix leaves out mRoutePreferences itself, which shares the start of the name
            // but holds the routing modes that a repair does not touch.
            if (!item.name.startsWith(QLatin1String("mRoutePreferencesAdventurous")))
                continue;
            QStringList own;
            for (const TripFileItem& element : item.value.get<TripValue::List>()->items)
                own.append(QString::number(element.value.get<TripValue::RoutePreference>()->value));
            values.append(item.name + u'=' + own.join(u','));
        }
        // Sorting makes the comparison independent of the order in which the builder writes the
        // records.
        values.sort();
        QCOMPARE(values,
            (QStringList { "mRoutePreferencesAdventurousHillsAndCurves=100,100", "mRoutePreferencesAdventurousMode=2,2",
                "mRoutePreferencesAdventurousPopularPaths=0,0", "mRoutePreferencesAdventurousScenicRoads=100,100" }));
    }

    // A successful lookup prints nothing, and the offset it returns is that of the list's count.
    // An unknown name gives an empty optional and exactly one log line.
    void listValueOffsetFindsTopLevelLists()
    {
        const Fixture f = fourSegments();
        QByteArray out;
        std::optional<qint64> offset;
        out = wl::test::captureStandardOutput(
            [&] { offset = TripFileParser::listValueOffset(QString::fromLatin1(hillsList), f.data); });
        QCOMPARE(offset, std::optional<qint64>(f.valueOffsets.at(hillsList)));
        QVERIFY(out.isEmpty());
        out = wl::test::captureStandardOutput(
            [&] { offset = TripFileParser::listValueOffset(QStringLiteral("mNothing"), f.data); });
        QVERIFY(!offset);
        QCOMPARE(out, QByteArray("[TripFileParser] Route preference 'mNothing' not found in file\n"));
    }
};

WL_TEST_MAIN(TestTripPatches)
#include "tst_TripPatches.moc"
