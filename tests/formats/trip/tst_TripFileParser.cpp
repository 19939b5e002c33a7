/*
 * Checks the trip file parser by building trip bytes in memory or reading fixture files, then
 * comparing the parsed items and the log lines the parser prints to standard output. parse() runs
 * the parser with its output captured and returns both results together, describe() turns a
 * decoded value into one line of text, and listOf() opens a list value or aborts the run. Table
 * slots ending in _data supply rows to the slot of the same name without that ending. Expected log
 * lines are written out literally, so rewording a message in the parser means changing it here
 * too. The tests go from the header and the record walk through single values, lists, locations
 * and routes to whole trips, intact and damaged.
 */
#include "formats/trip/TripFileParser.h"
#include "formats/trip/TripPatchError.h"
#include "formats/trip/TripTemplateBuilder.h"
#include "tests/formats/trip/TripFixtureBuilder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QRandomGenerator>
#include <QTimeZone>
#include <QtEndian>

#include <algorithm>
#include <map>

using namespace wl;
using namespace wl::test::trip;

// Test tables hold these types as Qt meta types, through addColumn and QFETCH. The macro
// specialises a Qt template, so it has to stand at global scope, outside the anonymous namespace
// below, and spell the types with their full names.
Q_DECLARE_METATYPE(wl::test::trip::HandleSpec)
Q_DECLARE_METATYPE(wl::GarminDeviceType)

namespace {

// The outcome of one parser run: the items it returned and what it printed meanwhile, one entry
// per line that is not empty.
struct Parse {
    std::vector<TripFileItem> items;
    QStringList lines;
};

// The default file name matters to the expectations: the parser puts it in brackets into its
// messages, so literals such as "[t.trip]" hold as long as callers leave it alone.
Parse parse(const QByteArray& data, const QString& fileName = QStringLiteral("t.trip"))
{
    Parse result;
    // The items leave the lambda through the captured result, because the helper's return value is
    // already taken by the printed bytes.
    const QByteArray out
        = wl::test::captureStandardOutput([&] { result.items = TripFileParser::parseItems(data, fileName); });
    // Output ends in a line break, which would give an empty last entry. Dropping empty parts lets
    // a test compare the whole list of lines, but it also means that a blank line in the output
    // goes unnoticed.
    result.lines = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
    return result;
}

// A compact text of a value, so that tables can state what they expect.
QString describe(const TripValue& value)
{
    // One overload per kind of value and no catch-all: std::visit needs a match for each
    // alternative of the variant, so adding a kind without a text for it stops the build here
    // instead of passing silently.
    struct Visitor {
        // The flag is formatted as a number, so it reads "bool:1" or "bool:0". A stored byte of 02
        // has to come out as 1, which shows that the decoder reduces it to a flag.
        QString operator()(const TripValue::Bool& v) const { return QStringLiteral("bool:%1").arg(v.value); }
        QString operator()(const TripValue::Byte& v) const { return QStringLiteral("byte:%1").arg(v.value); }
        QString operator()(const TripValue::Cardinal& v) const { return QStringLiteral("cardinal:%1").arg(v.value); }
        QString operator()(const TripValue::CardinalDate& v) const
        {
            // Converting to UTC first keeps the text the same on machines in different time zones.
            return QStringLiteral("date:") + v.value.toUTC().toString(Qt::ISODate);
        }
        QString operator()(const TripValue::Single& v) const
        {
            // Default formatting keeps up to six significant digits and drops trailing zeros, so
            // 1.5 gives "single:1.5" and 1.0 gives "single:1".
            return QStringLiteral("single:%1").arg(double(v.value));
        }
        QString operator()(const TripValue::String& v) const { return QStringLiteral("string:") + v.value; }
        QString operator()(const TripValue::CardinalArray& v) const
        {
            QStringList parts;
            for (quint32 x : v.values)
                parts.append(QString::number(x));
            return QStringLiteral("array:") + parts.join(u',');
        }
        QString operator()(const TripValue::List& v) const
        {
            // Count first, then the number of items held. The two may differ: a list that declares
            // 5 but holds 3 reads "list:5/3".
            return QStringLiteral("list:%1/%2").arg(v.count).arg(v.items.size());
        }
        QString operator()(const TripValue::MapType& v) const
        {
            return QStringLiteral("map:") + QString::fromLatin1(v.data.toHex());
        }
        QString operator()(const TripValue::Prefix& v) const
        {
            return QStringLiteral("prefix:") + QString::fromLatin1(v.data.toHex());
        }
        QString operator()(const TripValue::UdbHandle& v) const
        {
            return QStringLiteral("handle:") + QString::fromLatin1(v.data.toHex());
        }
        QString operator()(const TripValue::UdbHandleWithItems& v) const
        {
            // Segment index, status in hex without prefix or padding, distance, time, number of
            // points. The status 0x0170FEFF therefore appears as 170feff, and a first segment with
            // two points as "segment:0/170feff/12345/678/2".
            return QStringLiteral("segment:%1/%2/%3/%4/%5")
                .arg(v.segmentIndex)
                .arg(v.calculationStatus, 0, 16)
                .arg(v.distance)
                .arg(v.time)
                .arg(v.items.size());
        }
        QString operator()(const TripValue::UdbDir& v) const
        {
            // Chained arg() calls fill the lowest marker still left, so their order must follow
            // the text. The address goes in before the point type; an address used in a test must
            // not hold a marker such as %1, or the next call would write into it.
            return QStringLiteral("dir:%1/%2/%3/%4/%5")
                .arg(v.index)
                .arg(v.lat, 0, 'f', 6)
                .arg(v.lon, 0, 'f', 6)
                .arg(v.address)
                .arg(v.pointType);
        }
        QString operator()(const TripValue::RoutePreference& v) const
        {
            // The number after the slash is the enum value of the preference type. The list tests
            // rely on it: 0 for mRoutePreferences, 1 for the adventurous mode list, 2 for the
            // other names they try.
            return QStringLiteral("pref:%1/%2").arg(v.value).arg(int(v.preferenceType));
        }
        QString operator()(const TripValue::LocationType& v) const
        {
            return QStringLiteral("location:%1").arg(v.value);
        }
        QString operator()(const TripValue::Coordinates& v) const
        {
            // Six decimals are enough to tell neighbouring test positions apart, while the
            // rounding of degrees to whole semicircles, less than 0.0000001 degree, stays out of
            // sight.
            return QStringLiteral("coords:%1,%2").arg(v.lat, 0, 'f', 6).arg(v.lon, 0, 'f', 6);
        }
        QString operator()(const TripValue::Bytes& v) const
        {
            return QStringLiteral("bytes:") + QString::fromLatin1(v.data.toHex());
        }
        QString operator()(const TripValue::Unknown& v) const
        {
            // The type is padded to two hex digits, so type 1 with no data reads "unknown:01:" and
            // the part after the second colon is the undecoded value.
            return QStringLiteral("unknown:%1:").arg(v.type, 2, 16, QLatin1Char('0'))
                + QString::fromLatin1(v.data.toHex());
        }
    };
    return std::visit(Visitor {}, value.variant());
}

const TripValue::List& listOf(const TripFileItem& item)
{
    // get() gives a null pointer when the value holds another kind, so it doubles as the type
    // check.
    const auto* list = item.value.get<TripValue::List>();
    // The function returns a reference and has nothing to return on a mismatch, and the bare
    // return inside QVERIFY would not compile here. Aborting names the item and keeps callers free
    // of null checks.
    if (!list)
        qFatal("%s is not a list", qPrintable(item.name));
    // The reference points into the item, so the parse result must outlive it. The tests keep the
    // result in a local variable for that reason.
    return *list;
}

} // namespace

// Qt Test finds the private slots through the meta object and runs them one by one. A test with a
// matching _data slot is run once for each row, and a failed row does not stop the later ones.
class TestTripFileParser : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void badHeaderGivesNoItems_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("expected");
        // The header takes 13 bytes, so 12 is the longest input that is still too small. The
        // contents do not matter, since the size is checked before the magic.
        QTest::newRow("12 bytes") << QByteArray(12, 'x')
                                  << QStringList { QStringLiteral(
                                                       "[TripFileParser] [t.trip] File too small for header: 12 bytes"),
                                         QStringLiteral("[TripFileParser] [t.trip] Failed to parse header") };
        // Four bytes of magic and nine zero bytes make exactly 13, enough to pass the size check,
        // so the failure can come from the magic alone.
        QTest::newRow("TRPX")
            << (QByteArray("TRPX") + QByteArray(9, '\0'))
            << QStringList { QStringLiteral("[TripFileParser] [t.trip] Invalid magic bytes: TRPX, expected TRPL"),
                   QStringLiteral("[TripFileParser] [t.trip] Failed to parse header") };
        // One of the four bytes, 41, is a printable "A". The message is still expected to show the
        // whole magic in hex rather than mix letters and codes.
        QTest::newRow("not ASCII")
            << (hex("ff0041e9") + QByteArray(9, '\0'))
            << QStringList { QStringLiteral("[TripFileParser] [t.trip] Invalid magic bytes: FF0041E9, expected TRPL"),
                   QStringLiteral("[TripFileParser] [t.trip] Failed to parse header") };
    }
    void badHeaderGivesNoItems()
    {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, expected);
        const Parse result = parse(data);
        QVERIFY(result.items.empty());
        // This line is printed before the header is looked at, so it is the same for the rows and
        // is added here. QFETCH made a local copy, which may be changed without touching the
        // table.
        expected.prepend(QStringLiteral("[TripFileParser] Parsing all items from file: t.trip"));
        QCOMPARE(result.lines, expected);
    }

    void walkLogsAndStopsAtTheEnd()
    {
        // The header claims 5 items but two records follow. The count is an upper bound for the
        // walk, not a promise: running out of data early is logged as a normal end and the two
        // items are kept.
        const QByteArray data = tripFile({ byteRecord("mDayNumber", 3), boolRecord("mOptimized", 1) }, 5);
        const Parse result = parse(data);
        QCOMPARE(result.items.size(), size_t(2));
        // The whole output is compared, so an extra or missing line fails too. "At item 2" is a
        // zero-based index, the one after items 0 and 1, and offset 0xD is the 13-byte header.
        QCOMPARE(result.lines,
            (QStringList { QStringLiteral("[TripFileParser] Parsing all items from file: t.trip"),
                QStringLiteral("[TripFileParser] [t.trip] Header: magic=TRPL, itemCount=5"),
                QStringLiteral("[TripFileParser] [t.trip] Header parsed: 5 items, data starts at offset 0xD"),
                QStringLiteral("[TripFileParser] [t.trip] Reached end of data at item 2"),
                QStringLiteral("[TripFileParser] [t.trip] Successfully parsed 2 items") }));
        QCOMPARE(result.items[0].name, QStringLiteral("mDayNumber"));
        QCOMPARE(result.items[0].rawType, quint8(0x01));
        // The raw data of a top-level record leaves out the datatype byte, which is kept in
        // rawType. Elements of fixed-size lists differ: theirs begins with the type byte.
        QCOMPARE(result.items[0].rawData, hex("03"));
        QCOMPARE(result.items[0].nestingLevel, qint64(0));
        // Ids tell items apart even within one parse; their actual values are left open.
        QVERIFY(result.items[0].id != result.items[1].id);
    }

    void damagedRecordIsSkippedToTheNextInitiator()
    {
        // A record start followed by name length 0, which is refused. Neither the zero bytes nor
        // "junk" contain 0x09, so the next possible start is the true beginning of mB and the
        // recovery offset can be predicted.
        const QByteArray broken = char(0x09) + be32(0) + QByteArray("junk");
        const QByteArray data = tripFile({ byteRecord("mA", 1), broken, byteRecord("mB", 2), byteRecord("mC", 3) });
        const Parse result = parse(data);
        QCOMPARE(result.items.size(), size_t(3));
        QCOMPARE(result.items[1].name, QStringLiteral("mB"));
        QCOMPARE(result.items[2].name, QStringLiteral("mC"));
        // The mA record is 1 + 4 + 2 + 4 + 1 + 1 = 13 bytes, so the broken one starts at 13 + 13 =
        // 26, logged as 0x1A. It is 9 bytes long, which puts the next start at 35, or 0x23.
        const qint64 brokenAt = 13 + byteRecord("mA", 1).size();
        const qint64 nextAt = brokenAt + broken.size();
        QVERIFY(result.lines.contains(QStringLiteral("[TripFileParser] [t.trip] Item 1: Invalid name length 0")));
        QVERIFY(result.lines.contains(QStringLiteral("[TripFileParser] [t.trip] Failed to parse item 1 at offset 0x%1")
                                          .arg(QString::number(brokenAt, 16).toUpper())));
        QVERIFY(result.lines.contains(QStringLiteral("[TripFileParser] [t.trip] Skipping to next initiator at 0x%1")
                                          .arg(QString::number(nextAt, 16).toUpper())));
    }

    // A stretch damaged at every byte: each byte is a failed record and a recovery. The
    // walk keeps recovering, but what it logs must not grow with the file.
    void damagedEverywhereLogsACount_data()
    {
        QTest::addColumn<int>("damagedBytes");
        QTest::newRow("4 KB") << 4 * 1024;
        QTest::newRow("64 KB") << 64 * 1024;
    }
    void damagedEverywhereLogsACount()
    {
        QFETCH(int, damagedBytes);
        // Four bytes of 0x09 read as a name length give 151587081, far past the end, so each
        // damaged byte fails as a record of its own. Even the last one reads 09000000 from the
        // start of the good record. The huge item count makes sure that the walk ends because of
        // the data and not because the count is used up.
        const QByteArray data = tripFile({ QByteArray(damagedBytes, char(0x09)) + byteRecord("mLast", 1) }, 0xFFFFFFFF);
        const Parse result = parse(data);
        // The good record at the end is still found after the damaged stretch.
        QCOMPARE(result.items.size(), size_t(1));
        QCOMPARE(result.items[0].name, QStringLiteral("mLast"));
        // These are the per-record lines. The limit has to lie below the smaller row, 4096 damaged
        // bytes, for the test to show a cut at all.
        const qsizetype firstFailures = result.lines.filter(QStringLiteral("] Failed to parse item ")).size();
        QCOMPARE(firstFailures, qsizetype(TripFileParser::loggedRecoveries));
        QCOMPARE(result.lines.filter(QStringLiteral("] Skipping to next initiator at ")).size(), firstFailures);
        // The total counts the recoveries that were not logged as well, and it equals the number
        // of damaged bytes because recovery moves on by one byte at a time here.
        QVERIFY(result.lines.contains(QStringLiteral("[TripFileParser] [t.trip] Skipped %1 damaged records in all; "
                                                     "only the first %2 are logged")
                                          .arg(damagedBytes)
                                          .arg(TripFileParser::loggedRecoveries)));
        // Start, header, data start, three lines per logged recovery, the end of the data
        // after the good record, the count, the total.
        QCOMPARE(result.lines.size(), qsizetype(3 + 3 * TripFileParser::loggedRecoveries + 3));
    }

    // Each element of a list of one-byte elements (or of a route-preference list) would
    // become an item of its own; one file may expand only so many, the rest of each list
    // is counted in one summary item.
    void listExpansionIsBoundedPerFile_data()
    {
        QTest::addColumn<QByteArray>("listName");
        QTest::addColumn<int>("elements");
        constexpr int budget = int(TripFileParser::maxExpandedElements);
        // Two lists of half the budget fit together, so neither gets a summary item.
        QTest::newRow("bytes, both lists whole") << QByteArray("mBytes") << budget / 2;
        // The first list leaves 10 elements of the budget. The second expands those 10 and sums up
        // the remaining budget - 20, which makes 11 items.
        QTest::newRow("bytes, second list cut") << QByteArray("mBytes") << budget - 10;
        // The first list uses up the whole budget and still needs a summary. The second expands
        // nothing and consists of its summary item alone.
        QTest::newRow("bytes, 64x the budget") << QByteArray("mBytes") << 64 * budget;
        QTest::newRow("preferences, second list cut") << QByteArray("mRoutePreferences") << budget - 10;
        QTest::newRow("preferences, 64x the budget") << QByteArray("mRoutePreferences") << 64 * budget;
    }
    void listExpansionIsBoundedPerFile()
    {
        QFETCH(QByteArray, listName);
        QFETCH(int, elements);
        // A list value starts with a big-endian element count. With as many bytes after it as
        // elements, the element size works out as 1.
        QByteArray value = be32(quint32(elements));
        if (listName.startsWith("mRoutePreferences")) {
            // A route preference takes two bytes, here 01 and the value 07, so this list is twice
            // as long in bytes for the same count.
            for (int i = 0; i < elements; ++i)
                value += hex("0107");
        } else {
            value += QByteArray(elements, char(0x01));
        }
        const Parse result = parse(tripFile({ record(listName, 0x80, value), record(listName, 0x80, value) }));
        QCOMPARE(result.items.size(), size_t(2));
        // A model of the parser's allowance, carried from one list to the next. Resetting it for
        // the second list would describe a limit per list instead of one per file.
        qint64 budget = TripFileParser::maxExpandedElements;
        for (const TripFileItem& item : result.items) {
            const auto& list = listOf(item);
            // The count stays at the declared number even when the list is cut, so a reader can
            // still see the true size.
            QCOMPARE(list.count, qint64(elements));
            const qint64 expanded = std::min<qint64>(elements, budget);
            budget -= expanded;
            const qint64 rest = elements - expanded;
            // The summary takes one place of its own and does not come out of the budget.
            QCOMPARE(qint64(list.items.size()), expanded + (rest > 0 ? 1 : 0));
            // Looks at the last expanded element, right before a possible summary. Without the
            // guard, an exhausted budget would turn expanded - 1 into a huge unsigned index.
            if (expanded > 0)
                QCOMPARE(list.items[size_t(expanded - 1)].rawData,
                    listName.startsWith("mRoutePreferences") ? hex("0107") : hex("01"));
            if (rest > 0) {
                // The number left over is given twice, in the name for people and as a cardinal
                // value for code. It sits one level below the list, like the elements it stands
                // for.
                const TripFileItem& summary = list.items.back();
                QCOMPARE(summary.name, QStringLiteral("[%1 more elements not expanded]").arg(rest));
                QCOMPARE(describe(summary.value), QStringLiteral("cardinal:%1").arg(rest));
                QCOMPARE(summary.nestingLevel, qint64(1));
            }
        }
    }

    void recordFailures_data()
    {
        // A record is 0x09, a four-byte name length, the name, a four-byte value length, a
        // datatype byte and the value, with big-endian lengths. The rows break it further and
        // further along, and from the value length on the message can already quote the name.
        QTest::addColumn<QByteArray>("recordBytes");
        QTest::addColumn<QString>("line");
        QTest::newRow("no name length") << hex("0900") << QStringLiteral("Item 0: Not enough bytes for name length");
        QTest::newRow("name past end") << (char(0x09) + be32(50) + QByteArray("ab"))
                                       << QStringLiteral("Item 0: Invalid name length 50");
        QTest::newRow("no value length") << (char(0x09) + be32(2) + QByteArray("ab") + hex("0000"))
                                         << QStringLiteral("Item 0 'ab': Not enough bytes for value length");
        // The length field is complete and claims one byte, the datatype, but the data ends there.
        QTest::newRow("no datatype") << (char(0x09) + be32(2) + QByteArray("ab") + be32(1))
                                     << QStringLiteral("Item 0 'ab': Not enough bytes for datatype");
        // The stored length includes the datatype byte, so a length of 0 leaves 0 - 1 = -1 bytes
        // for the value. It is the subtraction that gives the number in the message.
        QTest::newRow("value length 0") << (char(0x09) + be32(2) + QByteArray("ab") + be32(0) + hex("01"))
                                        << QStringLiteral("Item 0 'ab': Invalid value data length -1");
        // Length 9 means 8 value bytes after the datatype, and one is present. The length also
        // puts a 0x09 into the data where a record could seem to start; two bytes after it are too
        // few for a name length, so there is still no item.
        QTest::newRow("value past end") << (char(0x09) + be32(2) + QByteArray("ab") + be32(9) + hex("0101"))
                                        << QStringLiteral("Item 0 'ab': Invalid value data length 8");
    }
    void recordFailures()
    {
        QFETCH(QByteArray, recordBytes);
        QFETCH(QString, line);
        const Parse result = parse(tripFile({ recordBytes }));
        // The record is the whole content of the file, so nothing after it can be picked up by the
        // recovery.
        QVERIFY(result.items.empty());
        QVERIFY2(result.lines.contains(QStringLiteral("[TripFileParser] [t.trip] ") + line),
            qPrintable(result.lines.join(u'\n')));
    }

    void invalidNameBytes()
    {
        // ff and fe cannot occur in UTF-8. The record is sound otherwise, so the item is kept
        // under a placeholder name instead of being treated as damage.
        const Parse result = parse(tripFile({ record(hex("ff fe"), 0x01, hex("05")) }));
        QCOMPARE(result.items.size(), size_t(1));
        QCOMPARE(result.items[0].name, QStringLiteral("<invalid name>"));
    }

    void decodeValue_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<quint8>("datatype");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("line");
        // An empty line means that the log is not looked at, not that it must be silent. A row
        // that cares about a message has to state it.
        const QString none;
        QTest::newRow("byte") << QByteArray("mDayNumber") << quint8(0x01) << hex("ff") << "byte:255" << none;
        // ff reads as 255, so the byte is unsigned.
        QTest::newRow("byte empty") << QByteArray("mDayNumber") << quint8(0x01) << QByteArray()
                                    << "unknown:01:" << none;
        // Big-endian: 0x00010002 is 65536 + 2 = 65538.
        QTest::newRow("cardinal") << QByteArray("mTotalTripTime") << quint8(0x03) << hex("00010002") << "cardinal:65538"
                                  << none;
        QTest::newRow("cardinal short") << QByteArray("mTotalTripTime") << quint8(0x03) << hex("000100")
                                        << "unknown:03:000100" << none;
        // Both 0 and 0xFFFFFFFF mean that no date is set. They stay plain numbers, since
        // converting them would show a real-looking but meaningless day.
        QTest::newRow("date 0 stays cardinal")
            << QByteArray("mTripDate") << quint8(0x03) << be32(0) << "cardinal:0" << none;
        QTest::newRow("date unset stays cardinal")
            << QByteArray("mTripDate") << quint8(0x03) << be32(0xFFFFFFFF) << "cardinal:4294967295" << none;
        // Dates count seconds from 1989-12-31 00:00:00 UTC, so 1 is one second past that midnight
        // and 86400 in the next row is the following day. The datatype is the same 0x03 as for
        // plain numbers; the record's name decides.
        QTest::newRow("date 1") << QByteArray("mTripDate") << quint8(0x03) << be32(1) << "date:1989-12-31T00:00:01Z"
                                << none;
        QTest::newRow("arrival") << QByteArray("mArrival") << quint8(0x03) << be32(86400) << "date:1990-01-01T00:00:00Z"
                                 << none;
        QTest::newRow("avoidances") << QByteArray("mAvoidancesChangedTimeAtSave") << quint8(0x03) << be32(60)
                                    << "date:1989-12-31T00:01:00Z" << none;
        // The name must match exactly: mAttr becomes a location type, while mAttrs in the next row
        // stays a cardinal.
        QTest::newRow("mAttr") << QByteArray("mAttr") << quint8(0x03) << be32(1) << "location:1" << none;
        QTest::newRow("mAttr bytes elsewhere")
            << QByteArray("mAttrs") << quint8(0x03) << be32(1) << "cardinal:1" << none;
        QTest::newRow("single") << QByteArray("mTotalTripDistance") << quint8(0x04) << hex("3fc00000") << "single:1.5"
                                << none;
        QTest::newRow("bool 2") << QByteArray("mOptimized") << quint8(0x07) << hex("02") << "bool:1" << none;
        QTest::newRow("bool 0") << QByteArray("mOptimized") << quint8(0x07) << hex("00") << "bool:0" << none;
        // The leading 8 is a length in bytes, not a number of elements, and gives 8 / 4 = 2
        // values.
        QTest::newRow("array") << QByteArray("mVersionNumber") << quint8(0x08) << (be32(8) + be32(7) + be32(16))
                               << "array:7,16" << none;
        // A length of 6 covers one whole element and two bytes of another. The incomplete rest is
        // dropped and the 7 survives.
        QTest::newRow("array partial element")
            << QByteArray("mVersionNumber") << quint8(0x08) << (be32(6) + be32(7) + hex("0001")) << "array:7" << none;
        // Here the length promises 8 bytes but 4 follow. Unlike the row before, the data
        // contradicts its length, so the value is kept undecoded.
        QTest::newRow("array short") << QByteArray("mVersionNumber") << quint8(0x08) << (be32(8) + be32(7))
                                     << QString("unknown:08:00000008") + "00000007" << none;
        // Length and first field are big-endian but the coordinates are little-endian semicircles,
        // where 180 degrees equal 2^31. 45 degrees are thus 536870912, and the negative longitude
        // checks that the number is read as signed.
        QTest::newRow("position") << QByteArray("mScPosn") << quint8(0x08)
                                  << (be32(12) + be32(0) + le32(semicircles(45)) + le32(semicircles(-10)))
                                  << "coords:45.000000,-10.000000" << none;
        // The name asks for a position, but 4 bytes cannot hold one, so the value falls back to an
        // ordinary array of its datatype.
        QTest::newRow("position too short")
            << QByteArray("mScPosn") << quint8(0x08) << (be32(4) + be32(5)) << "array:5" << none;
        QTest::newRow("prefix") << QByteArray("x") << quint8(0x0A) << hex("0102") << "prefix:0102" << none;
        QTest::newRow("udb handle") << QByteArray("x") << quint8(0x0B) << hex("0a0b") << "handle:0a0b" << none;
        // Four zero bytes mean an empty map and leave no data. With a bit set, as in the next row,
        // the four bytes are kept whole.
        QTest::newRow("map zero") << QByteArray("mGreatRidesInfoMap") << quint8(0x0C) << hex("00000000")
                                  << "map:" << none;
        QTest::newRow("map data") << QByteArray("mGreatRidesInfoMap") << quint8(0x0C) << hex("00000100")
                                  << "map:00000100" << none;
        // Text is stored as a two-byte big-endian length in bytes and then four little-endian
        // bytes per character. The emoji lies beyond 16 bits and becomes two UTF-16 units in a
        // QString, so it catches a decoder that cuts code points short.
        QTest::newRow("string") << QByteArray("mTripName") << quint8(0x0E) << stringValue(QStringLiteral("Pässe 🏍"))
                                << QStringLiteral("string:Pässe 🏍") << none;
        QTest::newRow("string empty") << QByteArray("mTripName") << quint8(0x0E) << hex("0000") << "string:" << none;
        // 0xD800 is half of a surrogate pair and no character by itself. It is left out and
        // decoding goes on, so the text around it is not lost.
        QTest::newRow("string surrogate dropped")
            << QByteArray("mTripName") << quint8(0x0E) << (be16(12) + le32('A') + le32(0xD800) + le32('B'))
            << "string:AB" << none;
        // Unicode ends at 0x10FFFF, so 0x110000 is one past the last valid code point and is
        // dropped in the same way.
        QTest::newRow("string above range dropped")
            << QByteArray("mTripName") << quint8(0x0E) << (be16(8) + le32(0x110000) + le32('C')) << "string:C" << none;
        // All 6 bytes are there, but 6 is not a multiple of 4, so the last character would be
        // incomplete and the string is refused as a whole.
        QTest::newRow("string length 6")
            << QByteArray("mTripName") << quint8(0x0E) << (be16(6) + QByteArray(6, 'a'))
            << "unknown:0e:0006616161616161"
            << QStringLiteral("[TripFileParser] [t.trip] String 'mTripName': Invalid string length 6");
        // 8 is a valid length, yet 4 bytes follow. The message is the same as for a length that
        // does not divide by 4.
        QTest::newRow("string cut") << QByteArray("mTripName") << quint8(0x0E) << (be16(8) + le32('A'))
                                    << "unknown:0e:000841000000"
                                    << QStringLiteral(
                                           "[TripFileParser] [t.trip] String 'mTripName': Invalid string length 8");
        // A list needs four bytes for its count, and two are too few to start one.
        QTest::newRow("list short") << QByteArray("mList") << quint8(0x80) << hex("0000") << "unknown:80:0000" << none;
        QTest::newRow("unknown type") << QByteArray("mOdd") << quint8(0x02) << hex("0102") << "unknown:02:0102"
                                      << QStringLiteral("[TripFileParser] [t.trip] Unknown datatype 0x02 for 'mOdd'");
    }
    void decodeValue()
    {
        QFETCH(QByteArray, name);
        QFETCH(quint8, datatype);
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        QFETCH(QString, line);
        const Parse result = parse(tripFile({ record(name, datatype, value) }));
        QCOMPARE(result.items.size(), size_t(1));
        QCOMPARE(describe(result.items[0].value), expected);
        // Type and raw bytes must survive whatever the decoder made of them, including values that
        // were refused, shortened or turned into another kind. The decoded form loses details that
        // the raw form still has.
        QCOMPARE(result.items[0].rawType, datatype);
        QCOMPARE(result.items[0].rawData, value);
        if (!line.isEmpty())
            QVERIFY2(result.lines.contains(line), qPrintable(result.lines.join(u'\n')));
    }

    void genericLists()
    {
        const QByteArray nested = byteRecord("mInner", 4);
        // Count 1: read arithmetically as one fixed-size element, not as the nested record.
        const QByteArray single = record("mOne", 0x80, be32(1) + nested);
        // Count 3 with 10 element bytes: not a multiple, so scanned for records.
        const QByteArray scanned = record("mScan", 0x80, be32(3) + hex("ffffff") + byteRecord("mA", 1));
        // Two stray bytes, a 13-byte record and a 16-byte record make 31. That is not a multiple
        // of the count 2, so this list is scanned for records too, and the stray bytes are passed
        // over.
        const QByteArray records
            = record("mRecs", 0x80, be32(2) + hex("7777") + byteRecord("mA", 1) + cardinalRecord("mB", 9));
        // 6 bytes for 3 elements give 2 bytes each: a datatype and one value byte.
        const QByteArray fixed = record("mFixed", 0x80, be32(3) + hex("0105") + hex("0700") + hex("0202"));
        // 10 bytes for 2 elements give 5 each. The first one ends in 0x09, the byte that also
        // starts a record, but the even division is tried first and no scan takes place.
        const QByteArray cards = record("mCards", 0x80, be32(2) + hex("0300000009") + hex("043f800000"));
        const Parse result = parse(tripFile({ single, scanned, records, fixed, cards }));
        QCOMPARE(result.items.size(), size_t(5));

        const auto& one = listOf(result.items[0]);
        QCOMPARE(one.count, qint64(1));
        QCOMPARE(one.items.size(), size_t(1));
        QCOMPARE(one.items[0].name, QStringLiteral("[0]"));
        // The element's first byte serves as its datatype. For the nested record that is the
        // record start 0x09, which has no decoder, so the 16 bytes after it become plain bytes.
        QCOMPARE(one.items[0].rawType, quint8(0x09));
        QCOMPARE(one.items[0].rawData, nested);
        QCOMPARE(describe(one.items[0].value), QStringLiteral("bytes:") + QString::fromLatin1(nested.mid(1).toHex()));
        QCOMPARE(one.items[0].nestingLevel, qint64(1));

        // The three ff bytes are passed over and the one record behind them is the only item,
        // though the list declares 3. Missing elements are not filled up.
        const auto& scannedItems = listOf(result.items[1]).items;
        QCOMPARE(scannedItems.size(), size_t(1));
        QCOMPARE(scannedItems[0].name, QStringLiteral("mA"));

        const auto& recs = listOf(result.items[2]);
        QCOMPARE(recs.items.size(), size_t(2));
        QCOMPARE(recs.items[0].name, QStringLiteral("mA"));
        QCOMPARE(describe(recs.items[1].value), QStringLiteral("cardinal:9"));
        QCOMPARE(recs.items[1].nestingLevel, qint64(1));

        const auto& fixedItems = listOf(result.items[3]).items;
        QCOMPARE(fixedItems.size(), size_t(3));
        QCOMPARE(describe(fixedItems[0].value), QStringLiteral("byte:5"));
        QCOMPARE(describe(fixedItems[1].value), QStringLiteral("bool:0"));
        // Type 02 is unknown. At the top level such a value is kept as Unknown, while inside a
        // fixed-size list it becomes plain bytes. The raw data still includes the type byte, as
        // 0202 below shows.
        QCOMPARE(describe(fixedItems[2].value), QStringLiteral("bytes:02"));
        QCOMPARE(fixedItems[2].name, QStringLiteral("[2]"));
        QCOMPARE(fixedItems[2].rawData, hex("0202"));

        const auto& cardItems = listOf(result.items[4]).items;
        QCOMPARE(describe(cardItems[0].value), QStringLiteral("cardinal:9"));
        QCOMPARE(describe(cardItems[1].value), QStringLiteral("single:1"));
    }

    void deeplyNestedListsStopExpanding()
    {
        // Each level is a list of records (declared count 0) holding the next list; far
        // deeper than any trip.
        QByteArray inner = byteRecord("mLeaf", 1);
        // The loop wraps from the inside out, and a level adds 19 bytes: 1 + 4 + 5 for start,
        // length and name, 4 + 1 for value length and datatype, 4 for the count. 2000 levels stay
        // below 40 KB, so a small file could otherwise drive the parser into very deep recursion.
        for (int depth = 0; depth < 2000; ++depth)
            inner = record("mNest", 0x80, be32(0) + inner);
        const Parse result = parse(tripFile({ inner }));
        QCOMPARE(result.items.size(), size_t(1));
        int depth = 0;
        const TripFileItem* item = &result.items[0];
        // Follows the first item of each list downwards. It ends at the list that was left empty
        // because of the depth limit, or at the leaf if no limit took effect, and then the count
        // below would be 2000.
        while (const auto* list = item->value.get<TripValue::List>()) {
            if (list->items.empty())
                break;
            item = &list->items[0];
            ++depth;
            // Records in a scanned list are put at level 1 whatever the depth of that list, so the
            // level cannot be used to count the nesting.
            QCOMPARE(item->nestingLevel, qint64(1));
        }
        QCOMPARE(depth, TripFileParser::maxListDepth);
    }

    void routePreferenceLists()
    {
        // The first list declares 5 sections but holds 3. Count and items then differ, 5 against
        // 3, and no section is made up for the missing two.
        const Parse result = parse(tripFile({ byteListRecord("mRoutePreferences", { 0, 7, 1 }, 5),
            byteListRecord("mRoutePreferencesAdventurousMode", { 2, 3 }),
            byteListRecord("mRoutePreferencesAdventurousScenicRoads", { 100 }),
            byteListRecord("mRoutePreferencesSomethingElse", { 1 }) }));
        QCOMPARE(result.items.size(), size_t(4));
        const auto& modes = listOf(result.items[0]);
        QCOMPARE(modes.count, qint64(5));
        QCOMPARE(modes.items.size(), size_t(3));
        // Section names count from 1, so the item at index 1 is section 2.
        QCOMPARE(modes.items[1].name, QStringLiteral("Route Section 2"));
        QCOMPARE(describe(modes.items[1].value), QStringLiteral("pref:7/0"));
        QCOMPARE(modes.items[1].rawType, quint8(0x01));
        QCOMPARE(modes.items[1].rawData, hex("0107"));
        QCOMPARE(describe(listOf(result.items[1]).items[1].value), QStringLiteral("pref:3/1"));
        QCOMPARE(describe(listOf(result.items[2]).items[0].value), QStringLiteral("pref:100/2"));
        // A name that continues mRoutePreferences in an unfamiliar way is still read as a
        // preference list, with the same type number as the scenic roads list.
        QCOMPARE(describe(listOf(result.items[3]).items[0].value), QStringLiteral("pref:1/2"));
    }

    void locations()
    {
        const QByteArray full = locationBlock(
            stringRecord("mName", QStringLiteral("Start")) + cardinalRecord("mAttr", 0) + positionRecord(48.5, 9.25),
            3);
        // Declares five fields but holds two.
        const QByteArray shortBlock
            = locationBlock(stringRecord("mName", QStringLiteral("End")) + cardinalRecord("mAttr", 1), 5);
        const QByteArray empty = locationBlock(QByteArray(), 0);
        // Two stray bytes stand before the second block, so the reader has to look for the start
        // of a block instead of expecting it right after the previous one.
        const Parse result = parse(tripFile({ locationsRecord({ full, hex("aabb") + shortBlock, empty }) }));
        const auto& list = listOf(result.items[0]);
        QCOMPARE(list.count, qint64(3));
        QCOMPARE(list.items.size(), size_t(3));
        const TripFileItem& first = list.items[0];
        QCOMPARE(first.name, QStringLiteral("Location 1"));
        QCOMPARE(first.rawType, quint8(0x0A));
        // A location is put together from several fields, so it carries no raw bytes of its own;
        // those are in its fields.
        QVERIFY(first.rawData.isEmpty());
        QCOMPARE(first.nestingLevel, qint64(1));
        const auto& fields = listOf(first).items;
        QCOMPARE(fields.size(), size_t(3));
        QCOMPARE(describe(fields[0].value), QStringLiteral("string:Start"));
        QCOMPARE(describe(fields[1].value), QStringLiteral("location:0"));
        QCOMPARE(describe(fields[2].value), QStringLiteral("coords:48.500000,9.250000"));
        // Location at level 1, its fields at level 2, one more than for the records of an ordinary
        // list.
        QCOMPARE(fields[2].nestingLevel, qint64(2));
        const auto& second = listOf(list.items[1]);
        QCOMPARE(list.items[1].name, QStringLiteral("Location 2"));
        QCOMPARE(second.count, qint64(5));
        // The declared 5 must not make the reader run on into the third block. It stops after the
        // two fields that belong here and keeps 5 as the count.
        QCOMPARE(second.items.size(), size_t(2));
        QCOMPARE(listOf(list.items[2]).items.size(), size_t(0));
    }

    void routeHandles()
    {
        // The two handles differ where the reader has a choice: the first has a known status, a
        // block size to match and two points, the second has default values, a gap and one point.
        HandleSpec calculated;
        calculated.calcStatus = 0x0170FEFF;
        calculated.unknown2Size = 76;
        calculated.pointCount = 2;
        calculated.distance = 12345;
        calculated.time = 678;
        // The first address is plain UTF-32 text. The second starts with a zero character and has
        // "GN" at byte 4; for that point, of type 33, the expected address is "Turn".
        calculated.points = { routePoint(3, 48.5, 9.25, utf32(QStringLiteral("Main St"))),
            routePoint(33, -33.5, -70.25, QByteArray(4, '\0') + QByteArray("GN\0\0", 4) + QByteArray("xx")) };
        HandleSpec plain;
        plain.pointCount = 1;
        // Two extra bytes before the inner record are bridged. The failure table uses a gap of 20,
        // which is not.
        plain.gap = hex("0000");
        // The address field goes on after its end mark. Text behind the first zero character has
        // to be ignored, so "A" is expected and not "AB".
        plain.points = { routePoint(0, 1.0, 2.0, utf32(QStringLiteral("A")) + le32(0) + utf32(QStringLiteral("B"))) };
        const Parse result = parse(tripFile({ allRoutesRecord({ routeHandle(calculated), routeHandle(plain) }) }));
        const auto& handles = listOf(result.items[0]);
        QCOMPARE(handles.items.size(), size_t(2));
        QCOMPARE(handles.items[0].name, QStringLiteral("UdbHandle 1"));
        QCOMPARE(handles.items[0].rawType, quint8(0x0B));
        QCOMPARE(handles.items[0].nestingLevel, qint64(1));
        QCOMPARE(describe(handles.items[0].value), QStringLiteral("segment:0/170feff/12345/678/2"));
        const auto* first = handles.items[0].value.get<TripValue::UdbHandleWithItems>();
        QCOMPARE(first->items[0].name, QStringLiteral("UdbDir 1"));
        QCOMPARE(first->items[0].nestingLevel, qint64(2));
        QCOMPARE(describe(first->items[0].value), QStringLiteral("dir:0/48.500000/9.250000/Main St/3"));
        QCOMPARE(describe(first->items[1].value), QStringLiteral("dir:1/-33.500000/-70.250000/Turn/33"));
        // The segment index counts from 0 while the names count from 1, so "UdbHandle 2" has
        // segment index 1.
        QCOMPARE(describe(handles.items[1].value), QStringLiteral("segment:1/0/0/0/1"));
        const auto* second = handles.items[1].value.get<TripValue::UdbHandleWithItems>();
        QCOMPARE(describe(second->items[0].value), QStringLiteral("dir:0/1.000000/2.000000/A/0"));
        QVERIFY(result.lines.contains(QStringLiteral("[parseAllRoutes] Handle 1: Parsed 2 UdbDirs, creating items")));
        // Offsets are relative to the list's value, whose first 4 bytes are the count, so handle 1
        // starts at 0x4 and ends at 4 plus its size. The prefix size leaves out the 8 bytes at the
        // front of the handle.
        QVERIFY(
            result.lines.contains(QStringLiteral("[parseAllRoutes] Handle 1: start=0x4, prefixSize=%1, endOffset=0x%2")
                                      .arg(routeHandle(calculated).size() - 8)
                                      .arg(QString::number(routeHandle(calculated).size() + 4, 16).toUpper())));
        // The size is made up of 4 bytes of status, the 76-byte block, 2 bytes for the number of
        // points, a 28-byte block and two points of 532 bytes: 110 + 1064 = 1174.
        QVERIFY(result.lines.contains(
            QStringLiteral("[parseAllRoutes] Handle 1: udbHandleSize=%1, udbDirCount=2, unknown3Size=28")
                .arg(4 + 76 + 2 + 28 + 2 * 532)));
    }

    void routeHandleFailures_data()
    {
        QTest::addColumn<HandleSpec>("bad");
        QTest::addColumn<QString>("line");
        HandleSpec tooMany;
        // The handle declares 10000 points and contains none. The count has to be refused before
        // space or time is spent on it.
        tooMany.pointCount = 10000;
        QTest::newRow("10000 points") << tooMany
                                      << QStringLiteral(
                                             "[parseAllRoutes] Handle 1: SKIPPED - udbDirCount too large: 10000");
        HandleSpec longKey;
        longKey.key = QByteArray(21, 'k');
        QTest::newRow("key 21") << longKey
                                << QStringLiteral("[parseAllRoutes] Handle 1: SKIPPED - Invalid keyLength=21");
        HandleSpec farRecord;
        farRecord.gap = QByteArray(20, '\x01');
        QTest::newRow("no initiator")
            << farRecord
            << QStringLiteral("[parseAllRoutes] Handle 1: SKIPPED - Initiator 0x09 not found, byte at offset is 0x01");
    }
    void routeHandleFailures()
    {
        QFETCH(HandleSpec, bad);
        QFETCH(QString, line);
        HandleSpec good;
        good.pointCount = 1;
        good.points = { routePoint(3, 10, 20, QByteArray()) };
        // The bad handle comes first on purpose: the good one can be found only if the reader
        // still moves on by the bad one's declared size.
        const Parse result = parse(tripFile({ allRoutesRecord({ routeHandle(bad), routeHandle(good) }) }));
        QVERIFY2(result.lines.contains(line), qPrintable(result.lines.join(u'\n')));
        // The bad handle is skipped to its end; the next one is read from there.
        const auto& handles = listOf(result.items[0]);
        QCOMPARE(handles.items.size(), size_t(1));
        // Number and segment index follow the position in the file, so the skipped handle leaves a
        // gap instead of shifting the later ones.
        QCOMPARE(handles.items[0].name, QStringLiteral("UdbHandle 2"));
        QCOMPARE(describe(handles.items[0].value), QStringLiteral("segment:1/0/0/0/1"));
    }

    void unknownCalcStatusIsDetected_data()
    {
        QTest::addColumn<qint64>("unknown2");
        QTest::newRow("76") << qint64(76);
        QTest::newRow("72") << qint64(72);
        QTest::newRow("150") << qint64(150);
    }
    void unknownCalcStatusIsDetected()
    {
        QFETCH(qint64, unknown2);
        HandleSpec shape;
        // A status with no known block size. The reader then has to find the size by checking
        // whether a believable point count follows the block.
        shape.calcStatus = 0x12345678;
        shape.unknown2Size = unknown2;
        shape.pointCount = 1;
        // The long second block makes room for the false counts written below, so they do not
        // overwrite the point at the end.
        shape.unknown3Size = 200;
        shape.points = { routePoint(3, 10, 20, QByteArray()) };
        QByteArray handle = routeHandle(shape);
        // Where a 150-byte block would end, an implausible count, so the smaller sizes are tried.
        if (unknown2 != 150) {
            // The status begins at 13 + 5 + 12 + 9 = 39. After its 4 bytes and a block of 150 the
            // count would be at 193, after 76 at 119 and after 72 at 115.
            const qint64 body = 13 + 5 + 12 + 9;
            // Read as a count, these bytes give 60000, too many to be believed. In both shapes
            // that get here offset 193 lies inside the second block, so the real count stays
            // untouched.
            handle.replace(body + 4 + 150, 4, le32(60000));
            // 76 is tried before 72, so a 72-byte block is recognised only when the place for 76
            // is spoiled as well.
            if (unknown2 == 72)
                handle.replace(body + 4 + 76, 4, le32(60000));
        }
        const Parse result = parse(tripFile({ allRoutesRecord({ handle }) }));
        QVERIFY2(result.lines.contains(QStringLiteral(
                     "[parseAllRoutes] Handle 1: Unknown calcStatus=0x12345678, auto-detected Unknown2Size=%1")
                                           .arg(unknown2)),
            qPrintable(result.lines.join(u'\n')));
        const auto* segment = listOf(result.items[0]).items[0].value.get<TripValue::UdbHandleWithItems>();
        QCOMPARE(segment->items.size(), size_t(1));
        // Zeros in the address give an empty text for a type 3 point, hence the two slashes in a
        // row.
        QCOMPARE(describe(segment->items[0].value), QStringLiteral("dir:0/10.000000/20.000000//3"));
    }

    void truncatedRouteListKeepsWhatWasRead()
    {
        HandleSpec shape;
        // A point takes 532 bytes, so cutting off 100 damages the third and leaves the first two
        // complete.
        shape.pointCount = 3;
        shape.points = { routePoint(3, 1, 1, QByteArray()), routePoint(3, 2, 2, QByteArray()),
            routePoint(3, 3, 3, QByteArray()) };
        // The last point is cut off by the end of the list's value.
        const QByteArray handles = be32(2) + routeHandle(shape).left(routeHandle(shape).size() - 100);
        const Parse result = parse(tripFile({ record("mAllRoutes", 0x80, handles) }));
        const auto& list = listOf(result.items[0]);
        QCOMPARE(list.items.size(), size_t(1));
        // The complete points are kept although the handle declares three, and the handle itself
        // is not thrown away.
        QCOMPARE(list.items[0].value.get<TripValue::UdbHandleWithItems>()->items.size(), size_t(2));
        // The reader goes on at the declared end of handle 1, which is 100 bytes past the end of
        // the value. The count promised a second handle, so its absence is logged, and the list is
        // returned with the first.
        QVERIFY(result.lines.contains(
            QStringLiteral("[parseAllRoutes] Handle 2: Not enough data for UdbPrefix at offset %1")
                .arg(routeHandle(shape).size() + 4)));
    }

    void handFixturesParse_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<GarminDeviceType>("model");
        QTest::newRow("xt") << QStringLiteral("trip/xt-two-points~hand.trip") << GarminDeviceType::zumoXT;
        QTest::newRow("xt2") << QStringLiteral("trip/xt2-two-points~hand.trip") << GarminDeviceType::zumoXT2;
        // Detection works from the items alone and gives the XT2 for this file too, so callers
        // cannot tell the two models apart by it.
        QTest::newRow("xt3") << QStringLiteral("trip/xt3-two-points~hand.trip") << GarminDeviceType::zumoXT2;
    }
    void handFixturesParse()
    {
        QFETCH(QString, fixture);
        QFETCH(GarminDeviceType, model);
        const QByteArray file = wl::test::readFile(wl::test::fixturePath(fixture));
        const Parse result = parse(file);
        // The header keeps the number of items at offset 9 as a big-endian number. Equality means
        // that no record was lost or invented.
        QCOMPARE(qint64(result.items.size()), qint64(qFromBigEndian<quint32>(file.constData() + 9)));
        QVERIFY(!result.lines.join(u'\n').contains(QStringLiteral("Failed")));
        QCOMPARE(TripFileParser::detectDeviceType(result.items), model);
        for (const TripFileItem& item : result.items) {
            if (item.name == QLatin1String("mTripName"))
                QCOMPARE(describe(item.value), QStringLiteral("string:Ride"));
            if (item.name == QLatin1String("mLocations")) {
                const auto& locations = listOf(item).items;
                QCOMPARE(locations.size(), size_t(2));
                QCOMPARE(listOf(locations[0]).items.size(), size_t(10));
            }
            if (item.name == QLatin1String("mAllRoutes")) {
                const auto* segment = listOf(item).items.at(0).value.get<TripValue::UdbHandleWithItems>();
                // Without this check, a handle that was read as another kind would lead to a null
                // pointer in the next line.
                QVERIFY(segment);
                QCOMPARE(segment->items.size(), size_t(2));
                QCOMPARE(describe(segment->items[1].value), QStringLiteral("dir:1/-33.500000/-70.250000/End/3"));
            }
        }
    }

    // Whatever the builder writes for a model, the reader gives back.
    void builderRoundTrip_data()
    {
        QTest::addColumn<GarminDeviceType>("model");
        QTest::newRow("xt") << GarminDeviceType::zumoXT;
        QTest::newRow("xt2") << GarminDeviceType::zumoXT2;
        QTest::newRow("xt3") << GarminDeviceType::zumoXT3;
    }
    void builderRoundTrip()
    {
        QFETCH(GarminDeviceType, model);
        TripTemplateBuilder builder;
        builder.tripName = QStringLiteral("Col du Galibier");
        builder.tripFilename = QStringLiteral("1135000000.trip");
        builder.exploreUuid = QStringLiteral("0f8e9c3a-1b2d-4e5f-8a9b-0c1d2e3f4a5b");
        builder.deviceType = model;
        // The flag separates stops from points that just shape the route. Three of the four are
        // stops, which makes two segments: Start to Pass and Pass to End.
        builder.locations = { LocationData { QStringLiteral("Start"), Coordinate { 45.1, 6.4 }, true, {} },
            LocationData { QStringLiteral("Shape"), Coordinate { 45.05, 6.42 }, false, {} },
            LocationData { QStringLiteral("Pass"), Coordinate { 45.064, 6.408 }, true, {} },
            LocationData { QStringLiteral("End"), Coordinate { -12.5, -77.0 }, true, {} } };
        // The XT stores one route preference for the whole trip. The other models store one byte
        // per segment, so the two segments need two bytes.
        if (model == GarminDeviceType::zumoXT) {
            builder.routePreferences.routePreferences = hex("07");
        } else {
            builder.routePreferences.routePreferences = hex("0700");
            builder.routePreferences.adventurousMode = hex("0200");
            builder.routePreferences.scenicRoads = hex("6400");
            builder.routePreferences.popularPaths = hex("0000");
            builder.routePreferences.hillsAndCurves = hex("6400");
        }
        const QByteArray file = builder.build();
        const Parse result = parse(file);
        QVERIFY(!result.lines.join(u'\n').contains(QStringLiteral("Failed")));
        // A trip built for the XT3 is detected as an XT2, as with the fixture files.
        QCOMPARE(TripFileParser::detectDeviceType(result.items),
            model == GarminDeviceType::zumoXT ? GarminDeviceType::zumoXT : GarminDeviceType::zumoXT2);

        // The map points into the parse result, which must stay unchanged while the map is in use.
        // If a name occurs twice, emplace keeps the first item, and at() throws for a name that is
        // absent instead of adding a null pointer.
        std::map<QString, const TripFileItem*> byName;
        for (const TripFileItem& item : result.items)
            byName.emplace(item.name, &item);
        QCOMPARE(describe(byName.at(QStringLiteral("mTripName"))->value), QStringLiteral("string:Col du Galibier"));
        QCOMPARE(describe(byName.at(QStringLiteral("mExploreUuid"))->value),
            QStringLiteral("string:0f8e9c3a-1b2d-4e5f-8a9b-0c1d2e3f4a5b"));

        const auto& locations = listOf(*byName.at(QStringLiteral("mLocations"))).items;
        QCOMPARE(locations.size(), size_t(4));
        QStringList names;
        QStringList positions;
        for (const TripFileItem& location : locations) {
            // Fields are picked by name, so the test does not depend on their order inside a
            // location. A location without one of them shows up as a shorter list below.
            for (const TripFileItem& field : listOf(location).items) {
                if (field.name == QLatin1String("mName"))
                    names.append(describe(field.value));
                if (field.name == QLatin1String("mScPosn")) {
                    const auto* c = field.value.get<TripValue::Coordinates>();
                    QVERIFY(c);
                    // Five decimals absorb the rounding to semicircles, whose step is about
                    // 0.00000008 degrees.
                    positions.append(QStringLiteral("%1,%2").arg(c->lat, 0, 'f', 5).arg(c->lon, 0, 'f', 5));
                }
            }
        }
        QCOMPARE(names, (QStringList { "string:Start", "string:Shape", "string:Pass", "string:End" }));
        QCOMPARE(positions,
            (QStringList { "45.10000,6.40000", "45.05000,6.42000", "45.06400,6.40800", "-12.50000,-77.00000" }));

        const auto& segments = listOf(*byName.at(QStringLiteral("mAllRoutes"))).items;
        QCOMPARE(segments.size(), size_t(2));
        for (const TripFileItem& segment : segments)
            QVERIFY(segment.value.get<TripValue::UdbHandleWithItems>());

        if (model == GarminDeviceType::zumoXT) {
            QCOMPARE(describe(byName.at(QStringLiteral("mRoutePreference"))->value), QStringLiteral("byte:7"));
        } else {
            const auto prefs = [&](const char* name) {
                QStringList out;
                for (const TripFileItem& item : listOf(*byName.at(QString::fromLatin1(name))).items)
                    out.append(describe(item.value));
                return out.join(u' ');
            };
            // One entry per segment: the bytes 07 00 become 7 and 0, both of type 0.
            QCOMPARE(prefs("mRoutePreferences"), QStringLiteral("pref:7/0 pref:0/0"));
            QCOMPARE(prefs("mRoutePreferencesAdventurousMode"), QStringLiteral("pref:2/1 pref:0/1"));
            QCOMPARE(prefs("mRoutePreferencesAdventurousScenicRoads"), QStringLiteral("pref:100/2 pref:0/2"));
            QCOMPARE(prefs("mRoutePreferencesAdventurousHillsAndCurves"), QStringLiteral("pref:100/2 pref:0/2"));
        }
    }

    // Cut off anywhere, or with bytes flipped, a real trip is read as far as it goes and
    // never read out of bounds (the sanitizers check every access).
    void damagedCopiesOfARealTrip()
    {
        const QByteArray file
            = wl::test::readFile(wl::test::fixturePath(QStringLiteral("trip/xt2-two-points~hand.trip")));
        // A fixed seed gives the same damage in each run, so a failure can be repeated.
        QRandomGenerator random(20261213);
        wl::test::captureStandardOutput([&] {
            // Tries each shorter length from 0 on. The results are not compared in this loop; what
            // counts is that the calls return or throw the one expected exception.
            for (qsizetype length = 0; length < file.size(); ++length) {
                const QByteArray cut = file.left(length);
                const std::vector<TripFileItem> items = TripFileParser::parseItems(cut, QStringLiteral("cut.trip"));
                TripFileParser::parseSummary(cut, QStringLiteral("cut.trip"));
                TripFileParser::detectDeviceType(items);
                // Damaged data may make a patch impossible, and TripPatchError is the agreed way
                // to say so. Another exception is not caught here and fails the test.
                try {
                    TripFileParser::adventurousRepairModifications(cut, items, 2, true, true, true);
                    TripFileParser::singleLocationModifications(cut, 0, 2, true, true, true);
                } catch (const TripPatchError&) {
                }
            }
            for (int round = 0; round < 300; ++round) {
                QByteArray flipped = file;
                // Four positions are drawn per round. A position may repeat and the new byte may
                // equal the old one, so a round changes at most four bytes.
                for (int i = 0; i < 4; ++i)
                    flipped[qsizetype(random.bounded(int(file.size())))] = char(random.bounded(256));
                const std::vector<TripFileItem> items
                    = TripFileParser::parseItems(flipped, QStringLiteral("flip.trip"));
                TripFileParser::parseSummary(flipped, QStringLiteral("flip.trip"));
                try {
                    // When patches are returned for damaged data, they must point into the file,
                    // since a caller writes at these offsets. Inside the lambda a failed QVERIFY
                    // ends just the lambda; the failure is recorded all the same.
                    for (const TripFileModification& patch :
                        TripFileParser::adventurousRepairModifications(flipped, items, 3, true, false, true))
                        QVERIFY(patch.offset >= 0 && patch.offset < flipped.size());
                } catch (const TripPatchError&) {
                }
            }
        });
        // A prefix holding the first records gives exactly those records.
        const qsizetype firstTwo = 13 + 1 + 4 + 18 + 4 + 1 + 4 + 1 + 4 + 28 + 4 + 1 + 4;
        std::vector<TripFileItem> items;
        wl::test::captureStandardOutput(
            [&] { items = TripFileParser::parseItems(file.left(firstTwo), QStringLiteral("cut.trip")); });
        QCOMPARE(items.size(), size_t(2));
        QCOMPARE(items[1].name, QStringLiteral("mAvoidancesChangedTimeAtSave"));
    }

    void decodeUTF32StringNeedsWholeUnits()
    {
        // A result that holds text is told apart from no result at all. Three bytes are not a
        // whole character and give an empty optional, not an empty string.
        QCOMPARE(TripFileParser::decodeUTF32String(hex("41000000")), std::optional<QString>(QStringLiteral("A")));
        QCOMPARE(TripFileParser::decodeUTF32String(hex("410000")), std::optional<QString>());
    }
};

// The class is declared in a source file and not in a header, so the code that moc generates for
// it has to be included here, after the full definition of the class.
WL_TEST_MAIN(TestTripFileParser)
#include "tst_TripFileParser.moc"
