/*
 * Builds small trip files byte by byte, or loads fixtures, and compares the text that
 * TripFileDumper makes of them with exact expected lines. The helpers nest: record() output goes
 * into locationBlock() or tripFile(), and udbDir() output goes through routeContainer() into a
 * list record. Each length field is computed from the bytes it covers, so a test that wants a
 * wrong size patches it afterwards. Slots named with _data supply the rows for the slot of the
 * same name. Later tests check limits on nesting and output size, then feed in mutated and random
 * input.
 */
#include "formats/trip/TripDumpError.h"
#include "formats/trip/TripFileDumper.h"
#include "formats/trip/TripTemplateBuilder.h"
#include "tests/support/FifoWatch.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtEndian>

using namespace wl;

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The framing fields of the format, meaning sizes, counts and the Cardinal values, are big-endian.
// Coordinates, string characters and the route status go through le32() instead, so swapping the
// two helpers changes the meaning of a test.
QByteArray be32(quint32 v)
{
    QByteArray out(4, '\0');
    qToBigEndian(v, out.data());
    return out;
}

QByteArray le32(quint32 v)
{
    QByteArray out(4, '\0');
    qToLittleEndian(v, out.data());
    return out;
}

// The second length covers the datatype byte as well as the value, hence the + 1. The framing adds
// 1 + 4 + 4 + 1 = 10 bytes to the name and value, a figure the offset arithmetic in the tests
// below relies on.
QByteArray record(const QByteArray& name, quint8 datatype, const QByteArray& value)
{
    return hex("09") + be32(quint32(name.size())) + name + be32(quint32(value.size() + 1)) + char(datatype) + value;
}

// The stated length leaves out the magic and the length field itself: 13 header bytes + body - 8.
// With no records it is 5. The first record therefore starts at offset 13, which is the 0x000D
// seen in the expected lines.
QByteArray tripFile(const QList<QByteArray>& records)
{
    QByteArray body;
    for (const QByteArray& r : records)
        body += r;
    return QByteArray("TRPL") + be32(quint32(13 + body.size() - 8)) + hex("0A") + be32(quint32(records.size())) + body;
}

QString dumpOf(const QByteArray& data, const QString& path = QStringLiteral("/trips/test.trip"))
{
    return TripFileDumper::dumpBytes(data, path);
}

// Only one trailing empty element is dropped, the one split() makes after the final newline. A
// dump that ends in a blank line still has an empty last line, and several tests check for exactly
// that.
QStringList linesOf(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The lines after the record's head line, up to (not including) its hex block.
QStringList valueLines(const QString& dump)
{
    const QStringList lines = linesOf(dump);
    // indexOf() gives the RECORDS title and + 1 the first record's head line; the loop then starts
    // one further on. Only the first record is ever looked at, so rows using this helper should
    // hold their record of interest first.
    const qsizetype head = lines.indexOf(QStringLiteral("=== RECORDS ===")) + 1;
    QStringList out;
    for (qsizetype i = head + 1; i < lines.size(); ++i) {
        // The hex title ends the values of an ordinary record. The blank line is the stop for a
        // record that prints no hex block, such as the empty string row.
        if (lines[i].endsWith(QLatin1String("- Hex:")) || lines[i].isEmpty())
            break;
        out.append(lines[i]);
    }
    return out;
}

// The block size counts the 0x0A byte, the four-byte field count and the records, hence + 5, while
// the whole header takes 13 bytes. The caller passes the field count separately, so it can differ
// from what the records really hold.
QByteArray locationBlock(const QByteArray& records, quint32 fields)
{
    return QByteArray("LCTN") + be32(quint32(records.size() + 5)) + hex("0A") + be32(fields) + records;
}

// A route container as the navigator writes it, holding one blob.
QByteArray routeContainer(const QByteArray& blob)
{
    // The record length is the blob plus 5: one datatype byte and the four-byte blob size that
    // follows it. The blob size itself sits 22 bytes into this record (1 + 4 + 12 + 4 + 1), and
    // routeHandleVariants() patches it there.
    const QByteArray rec = hex("09") + be32(12) + "mUdbDataHndl" + be32(quint32(blob.size() + 5)) + hex("0B")
        + be32(quint32(blob.size())) + blob;
    return hex("00000000") + be32(quint32(rec.size() + 5)) + hex("0A 00000001") + rec;
}

// Each point takes 532 bytes: lat at 16, lon at 20 and the name from 48 on, four bytes per
// character. That leaves room for 121 characters; a longer name gets no padding and makes the
// point larger than 532 bytes, shifting whatever follows it.
QByteArray udbDir(quint32 lat, quint32 lon, const QString& name)
{
    QByteArray out = hex("00000180 00F0FFFF 03") + QByteArray(7, '\0') + le32(lat) + le32(lon) + hex("51590469 FFFF")
        + QByteArray(18, '\0');
    // toUcs4() yields one value per code point, so a character outside the BMP takes one four-byte
    // slot, not two as its UTF-16 form would.
    for (const uint c : name.toUcs4())
        out += le32(c);
    return out + QByteArray(532 - out.size(), '\0');
}

} // namespace

// Qt Test runs the private slots in declaration order, with initTestCase() once before the others.
// The class has Q_OBJECT in a .cpp file, so the .moc include at the end is needed for the build.
class TripFileDumperTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void goldenSmallFile()
    {
        const QByteArray data = test::readFile(test::fixturePath("trip/small-records~hand.trip"));
        const QByteArray expected = test::readFile(test::fixturePath("trip/small-records~hand-dump.txt"));
        QVERIFY(!data.isEmpty() && !expected.isEmpty());
        const QString dump = dumpOf(data, QStringLiteral("/trips/small.trip"));
        // The lengths are compared first, so a dump that gained or lost text shows up as two plain
        // numbers before the long strings are compared.
        QCOMPARE(dump.size(), QString::fromUtf8(expected).size());
        QCOMPARE(dump, QString::fromUtf8(expected));
    }

    void readsFromDisk()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("small.trip"));
        test::writeFile(path, test::readFile(test::fixturePath("trip/small-records~hand.trip")));
        const QString dump = TripFileDumper::dump(path);
        // The title drops the directory and the .trip suffix, while the File line keeps the path
        // as it was given.
        QVERIFY(dump.startsWith(QStringLiteral("=== Trip File Dump: \"small\" ===\nFile: ") + path + QStringLiteral("\nSize: 92 bytes\n")));
    }

    void unreadableFiles()
    {
        QTemporaryDir dir;
        // A path with no file and a path that is a directory must both end in TripDumpError. They
        // must not produce a dump with an error line in it, which is how bad content is reported.
        QVERIFY_THROWS_EXCEPTION(TripDumpError, TripFileDumper::dump(dir.filePath(QStringLiteral("missing.trip"))));
        QVERIFY_THROWS_EXCEPTION(TripDumpError, TripFileDumper::dump(dir.path()));
        const QString big = dir.filePath(QStringLiteral("big.trip"));
        QFile file(big);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // resize() sets the length to one byte over the limit without the test having to build
        // that much data in memory. The file is closed before the dump so that the dumper meets it
        // in its final state.
        QVERIFY(file.resize(TripFileDumper::maxInputSize + 1));
        file.close();
        try {
            TripFileDumper::dump(big);
            QFAIL("an oversized file was dumped");
        } catch (const TripDumpError& error) {
            QVERIFY(error.description().contains(QStringLiteral("too large")));
        }
        // A FIFO named like a trip is refused at once, never waited on.
        const QString fifo = dir.filePath(QStringLiteral("pipe.trip"));
        QVERIFY(test::makeFifo(fifo));
        // The watch has to exist before dump() is called, or an open during the call would go
        // unseen. The check after the catch block then proves that the refusal came without
        // opening the FIFO, since opening one for reading can block until a writer appears.
        test::FifoWatch watch(fifo);
        try {
            TripFileDumper::dump(fifo);
            QFAIL("a FIFO was dumped");
        } catch (const TripDumpError& error) {
            QVERIFY2(error.description().contains(QStringLiteral("Not a regular file")), error.what());
        }
        QVERIFY2(!watch.wasOpened(), "the FIFO was opened");
    }

    void logLines()
    {
        // ignoreMessage() also makes the test fail when the announced message never arrives, so
        // these lines are expectations. The last one is a pattern because the elapsed time varies,
        // but the 1441 characters are fixed: changing the layout of the dump means updating this
        // number too.
        QTest::ignoreMessage(QtInfoMsg, "[small.trip] Starting dump");
        QTest::ignoreMessage(QtInfoMsg, "[small.trip] File loaded: 92 bytes");
        QTest::ignoreMessage(QtInfoMsg, "[small.trip] Header parsed \u2014 3 top-level records");
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^\\[small\\.trip\\] Dump complete in \\d+\\.\\d\\ds \u2014 output 1441 chars$"));
        QTest::failOnWarning(QRegularExpression("."));
        dumpOf(test::readFile(test::fixturePath("trip/small-records~hand.trip")), QStringLiteral("/trips/small.trip"));
    }

    void headerErrors_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("expected");
        const QStringList title{"=== Trip File Dump: \"x\" ===", "File: /t/x.trip"};
        // Twelve bytes is one short of the 13-byte header, so the size is reported before the
        // magic is looked at. The rows with a wrong magic have exactly 13 bytes to get past that
        // check.
        QTest::newRow("12 bytes") << QByteArray(12, 'A') << "/t/x.trip"
                                  << title + QStringList{"Size: 12 bytes", "", "[parse error: file too small for header (12 bytes)]"};
        QTest::newRow("TRPX") << QByteArray("TRPX") + QByteArray(9, '\0') << "/t/x.trip"
                              << title + QStringList{"Size: 13 bytes", "", "[parse error: invalid magic 'TRPX', expected TRPL]"};
        // One byte outside ASCII replaces the whole magic by four question marks, although the
        // other three bytes are printable. The literal is split because two question marks
        // followed by an apostrophe form a trigraph in older C++ modes.
        QTest::newRow("not ASCII") << hex("FF525050") + QByteArray(9, '\0') << "/t/x.trip"
                                   << title + QStringList{"Size: 13 bytes", "", "[parse error: invalid magic '???" "?', expected TRPL]"};
        // A name ending in .trip twice loses both suffixes in the title. The header's hex rows
        // show a space for each byte that is not printable, so TRPL is followed by nine of them.
        QTest::newRow("no records")
            << hex("5452504C 00000005 0A 00000000") << "/t/day.trip.trip"
            << QStringList{"=== Trip File Dump: \"day\" ===", "File: /t/day.trip.trip", "Size: 13 bytes", "",
                   "=== HEADER ===", "  Magic:        TRPL", "  SubLength:    5", "  HeaderLength: 0x0A (10)",
                   "  Item count:   0", "  - Hex:",
                   "    Offset   |  0  1  2  3  4  5  6  7   8  9  A  B  C  D  E  F | Unicode (UTF-8)",
                   "    00000000 | 54 52 50 4C 00 00 00 05  0A 00 00 00 00          | TRPL         ", "",
                   "=== RECORDS ==="};
    }
    void headerErrors()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, path);
        QFETCH(QStringList, expected);
        QCOMPARE(linesOf(dumpOf(data, path)), expected);
    }

    void recordFramingError()
    {
        // 0x0A where a record should start, at 0x123.
        const QByteArray pad = record("mGreatRidesInfoMap", 0x0C, QByteArray(0x123 - 13 - 28, '\0'));
        QByteArray data = tripFile({pad, hex("0A 00000001")});
        const QStringList lines = linesOf(dumpOf(data));
        QCOMPARE(lines.last(), QStringLiteral("[parse error at 0x0123: expected initiator 0x09, got 0x0A]"));
    }

    void workedExample()
    {
        // mRoutePreference at 0x123, behind a map record that fills the space.
        const QByteArray pad = record("mGreatRidesInfoMap", 0x0C, QByteArray(0x123 - 13 - 28, '\0'));
        const QByteArray data = tripFile({pad, record("mRoutePreference", 0x01, hex("07"))});
        const QStringList lines = linesOf(dumpOf(data));
        // The 16-character name and one value byte make a record of 16 + 10 + 1 = 27 bytes, shown
        // as one row of 16 and one of 11. The closing empty string is the blank line after the hex
        // block.
        const QStringList expected{
            "- mRoutePreference                       | Byte (0x01)        | Offset 0x0123",
            "  - Value: 0x07 \u2192 Adventurous",
            "  - - Hex:",
            "    Offset   |  0  1  2  3  4  5  6  7   8  9  A  B  C  D  E  F | Unicode (UTF-8)",
            "    00000123 | 09 00 00 00 10 6D 52 6F  75 74 65 50 72 65 66 65 |      mRoutePrefe",
            "    00000133 | 72 65 6E 63 65 00 00 00  02 01 07                | rence      ",
            "",
        };
        // Only the tail of the dump is compared, since the header and the pad record come before
        // it.
        QCOMPARE(lines.mid(lines.size() - expected.size()), expected);
    }

    void values_data()
    {
        QTest::addColumn<QByteArray>("rec");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("hasHexBlock");
        // The last argument says whether the record prints a hex block. It defaults to true, and
        // only the empty string row turns it off.
        auto add = [](const char* row, const QByteArray& r, const QStringList& lines, bool hexBlock = true) {
            QTest::newRow(row) << r << lines << hexBlock;
        };
        add("date unset 0", record("mTripDate", 3, be32(0)), {"  - Value: 0x00000000 (not set)"});
        add("date unset max", record("mArrival", 3, be32(0xFFFFFFFF)), {"  - Value: 0xFFFFFFFF (not set)"});
        // The stored seconds count from 1989-12-31 00:00 UTC, which is 631065600 in Unix time.
        // 1085148189 + 631065600 = 1716213789, or 2024-05-20 14:03:09 UTC.
        add("date", record("mAvoidancesChangedTimeAtSave", 3, be32(1085148189)),
            {"  - Value: 1085148189 \u2192 2024-05-20 14:03:09 UTC"});
        // 3725 splits into 1 x 3600 + 2 x 60 + 5, giving 1h 2m 5s.
        add("trip time", record("mTotalTripTime", 3, be32(3725)), {"  - Value: 3725s (1h 2m 5s)"});
        add("attr shaping", record("mAttr", 3, be32(2)), {"  - Value: 0x00000002 (2 = Shaping)"});
        // The same datatype treats a short value in two ways. mAttr with two bytes still prints a
        // value line, while the mVehicleId row two lines down prints none and leaves only the head
        // line and the hex block.
        add("attr short value", record("mAttr", 3, hex("0000")), {"  - Value: 0x00000000 (0 = Via)"});
        add("cardinal", record("mVehicleId", 3, be32(300)), {"  - Value: 0x0000012C (300)"});
        add("cardinal short", record("mVehicleId", 3, hex("0001")), {});
        add("byte", record("mDayNumber", 1, hex("FF")), {"  - Value: 0xFF (255)"});
        add("route preference", record("mRoutePreference", 1, hex("04")), {"  - Value: 0x04 \u2192 Direct"});
        add("unknown preference", record("mRoutePreference", 1, hex("05")), {"  - Value: 0x05 \u2192 Unknown"});
        add("transportation", record("mTransportationMode", 1, hex("09")), {"  - Value: 9 (expected: 9)"});
        add("bool", record("mImported", 7, hex("02")), {"  - Value: true"});
        add("bool empty", record("mImported", 7, QByteArray()), {"  - Value: <empty>"});
        add("distance", record("mTotalTripDistance", 4, hex("3FC00000")), {"  - Value: 1.500 km"});
        add("single whole", record("mSomething", 4, hex("41400000")), {"  - Value: 12.0"});
        add("single fraction", record("mSomething", 4, hex("3DCCCCCD")), {"  - Value: 0.1"});
        add("empty string", record("mAddress", 0x0E, hex("0000")), {"  - Value: \"\""}, false);
        // The stated length of 6 is not a multiple of the four bytes each character takes, so the
        // text is given up as a whole, including the complete first character.
        add("string bad length", record("mName", 0x0E, hex("0006 41000000 4200")), {"  - Value: \"<decode error>\""});
        // The bytes 00 F6 01 00 are U+1F600 in little-endian order. In the expected literal the A
        // stands in a string of its own, because a hex escape would otherwise swallow it as
        // another digit.
        add("string outside BMP", record("mName", 0x0E, hex("0008 00F60100 41000000")),
            {QString::fromUtf8("  - Value: \"\xF0\x9F\x98\x80" "A\"")});
        // The leading 0x0C is the byte length of the rest: a four-byte word, then lat and lon.
        // Both are signed, with 2^31 standing for 180 degrees: 0xE82D82D9 is -399670567, and times
        // 180 / 2^31 that gives -33.5.
        add("scposn", record("mScPosn", 8, hex("0000000C 00000000") + le32(0xE82D82D9) + le32(0xCE0B60B7)),
            {"  - lat=-33.500000  lon=-70.250000"});
        add("version", record("mVersionNumber", 8, hex("00000008 10000000 00000001")), {"  - Values: [0x10000000, 0x00000001]"});
        // The second word has only two of its four bytes. Words that are complete are still
        // listed, and the cut one is left out without an error.
        add("version cut", record("mVersionNumber", 8, hex("00000008 10000000 0000")), {"  - Values: [0x10000000]"});
        // Each item is a datatype byte followed by its value, so 0103 is a Byte holding 3. The
        // printed level is the stored value plus one.
        add("adventurous mode", record("mRoutePreferencesAdventurousMode", 0x80, hex("00000002 0100 0103")),
            {"  - [0]: 0x00 \u2192 Level 1", "  - [1]: 0x03 \u2192 Level 4"});
        // 0x64 counts as enabled. The neighbouring 0x63 is there to show that a value just below
        // it does not.
        add("scenic roads", record("mRoutePreferencesAdventurousScenicRoads", 0x80, hex("00000002 0164 0163")),
            {"  - [0]: 0x64 \u2192 enabled", "  - [1]: 0x63 \u2192 disabled"});
        add("route preferences", record("mRoutePreferences", 0x80, hex("00000003 0107 0101")),
            {"  - [0]: 0x07 \u2192 Adventurous", "  - [1]: 0x01 \u2192 ShorterDistance"});
        add("typed list singles", record("mSerializedRoutePrefRoundTripLength", 0x80, hex("00000002 04BF800000 0400000000")),
            {"  - [0]: Single (0x04) \u2192 -1.000000", "  - [1]: Single (0x04) \u2192 0.000000"});
        add("typed list cardinals", record("mList", 0x80, hex("00000001 030000012C")),
            {"  - [0]: Cardinal (0x03) \u2192 0x0000012C (300)"});
        add("typed list bools", record("mList", 0x80, hex("00000002 0701 0700")),
            {"  - [0]: Boolean (0x07) \u2192 true", "  - [1]: Boolean (0x07) \u2192 false"});
        add("typed list bytes", record("mList", 0x80, hex("00000001 0105")), {"  - [0]: Byte (0x01) \u2192 0x05 (5)"});
        QStringList twelve;
        for (int i = 0; i < 10; ++i)
            twelve << QStringLiteral("  - [%1]: Byte (0x01) \u2192 0x00 (0)").arg(i);
        twelve << QStringLiteral("  - [10]: Byte (0x01) \u2192 0xFF (255)") << QStringLiteral("  - [11]: Byte (0x01) \u2192 0xC8 (200)");
        // Twelve items take the indexes to two digits, which must not change the layout. The
        // explicit length 2 is needed because a QByteArray made from a plain literal would stop at
        // the zero byte.
        add("typed list, long indexes", record("mList", 0x80, hex("0000000C") + QByteArray("\x01\x00", 2).repeated(10) + hex("01FF 01C8")), twelve);
        // The item size follows from the payload divided by the count. Two bytes for two items
        // leave one byte each, so both are read as datatypes without a value; the row above has
        // the same bytes with a count of 1 and gets Byte 0x05.
        add("typed list no value", record("mList", 0x80, hex("00000002 0105")),
            {"  - [0]: Byte (0x01) \u2192 (no value)", "  - [1]: Unknown (0x05) \u2192 (no value)"});
        add("typed list other", record("mList", 0x80, hex("00000001 09AABBCC")), {"  - [0]: Unknown (0x09) \u2192 AA BB CC"});
    }
    void values()
    {
        QFETCH(QByteArray, rec);
        QFETCH(QStringList, expected);
        QFETCH(bool, hasHexBlock);
        const QString dump = dumpOf(tripFile({rec}));
        QCOMPARE(valueLines(dump), expected);
        // The record's hex title has two dashes and the header's only one, so the header's own hex
        // block cannot satisfy this search.
        QCOMPARE(dump.contains(QLatin1String("  - - Hex:")), hasHexBlock);
    }

    void headLines_data()
    {
        QTest::addColumn<QByteArray>("rec");
        QTest::addColumn<QString>("head");
        // The name column is 38 characters wide. This row fills it exactly, and the 42-character
        // row shows that a longer name is printed in full and pushes the later columns to the
        // right.
        QTest::newRow("38 characters") << record(QByteArray(38, 'n'), 3, be32(1))
                                       << QString("- " + QString(38, 'n') + " | Cardinal (0x03)    | Offset 0x000D");
        QTest::newRow("42 characters") << record(QByteArray(42, 'n'), 3, be32(1))
                                       << QString("- " + QString(42, 'n') + " | Cardinal (0x03)    | Offset 0x000D");
        // C3 opens a two-byte UTF-8 sequence, but 28 is not a continuation byte. The nine
        // characters of the placeholder are padded with 29 spaces to the usual 38.
        QTest::newRow("invalid UTF-8") << record(hex("C328"), 3, be32(1))
                                       << QString("- <invalid>" + QString(29, ' ') + " | Cardinal (0x03)    | Offset 0x000D");
        QTest::newRow("map") << record("mGreatRidesInfoMap", 0x0C, be32(0))
                             << "- mGreatRidesInfoMap                     | MapType (0x0C)     | Offset 0x000D";
        // Fourteen payload bytes do not divide evenly by three, so the head line leaves the item
        // size out. In the next row four bytes for two items give 2 B.
        QTest::newRow("typed list not even")
            << record("mList", 0x80, be32(3) + QByteArray(14, '\1'))
            << "- mList                                  | List (0x80)        | Offset 0x000D  [count: 3]";
        QTest::newRow("typed list even")
            << record("mList", 0x80, be32(2) + hex("0105 0106"))
            << "- mList                                  | List (0x80)        | Offset 0x000D  [count: 2, item size: 2 B]";
        // The leading 8 is a byte length, and the count shown is that length divided by the four
        // bytes of each word.
        QTest::newRow("array count") << record("mShapingCenter", 8, hex("00000008 00000080 00000080"))
                                     << "- mShapingCenter                         | Cardinal[] (0x08)  | Offset 0x000D  [count: 2]";
        QTest::newRow("unknown type") << record("mPrefix", 0x0A, hex("0102"))
                                      << "- Unknown field: \"mPrefix\" | DataType 0x0A | 2 bytes | Offset 0x000D";
        QTest::newRow("unknown byte") << record("mOdd", 0x05, hex("01"))
                                      << "- Unknown field: \"mOdd\" | DataType 0x05 | 1 bytes | Offset 0x000D";
    }
    void headLines()
    {
        QFETCH(QByteArray, rec);
        QFETCH(QString, head);
        const QStringList lines = linesOf(dumpOf(tripFile({rec})));
        const qsizetype at = lines.indexOf(QStringLiteral("=== RECORDS ===")) + 1;
        QCOMPARE(lines.value(at), head);
        // Every record shows its bytes; the unknown field line carries no indent of its own.
        QVERIFY(lines.contains(QStringLiteral("  - - Hex:")));
    }

    void hexRowsStartAtRecord()
    {
        // A 20-byte record at 0x0D shows two rows, the second from 0x1D.
        const QByteArray rec = record("mAbc", 3, be32(7) + QByteArray(2, '\0'));
        QCOMPARE(rec.size(), 20);
        const QStringList lines = linesOf(dumpOf(tripFile({rec})));
        const qsizetype block = lines.indexOf(QStringLiteral("  - - Hex:"));
        QVERIFY(lines.value(block + 2).startsWith(QLatin1String("    0000000D | ")));
        QVERIFY(lines.value(block + 3).startsWith(QLatin1String("    0000001D | 00 07 00 00 ")));
        QVERIFY(lines.value(block + 4).isEmpty());
    }

    void truncatedRecordsEndSilently_data()
    {
        QTest::addColumn<int>("cut");
        // The second record is 27 bytes long, so cuts of 1 to 26 always leave at least its first
        // byte. A cut of 27 would remove it whole and test something else.
        for (int cut = 1; cut < 27; ++cut)
            QTest::newRow(qPrintable(QString::number(cut))) << cut;
    }
    void truncatedRecordsEndSilently()
    {
        QFETCH(int, cut);
        const QByteArray first = record("mIsDisplayable", 7, hex("01"));
        QByteArray data = tripFile({first, record("mRoutePreference", 1, hex("07"))});
        data.chop(cut);
        const QStringList lines = linesOf(dumpOf(data));
        // A blank last line means the dump stopped after the first record's hex block with no
        // parse error line. The header still announces two records, so the dumper must cope with
        // the count being too high.
        QCOMPARE(lines.last(), QString());
        QCOMPARE(lines.count(QStringLiteral("  - Value: true")), 1);
        QVERIFY(!lines.join('\n').contains(QLatin1String("mRoutePreference ")));
    }

    void locationsWalk()
    {
        const QByteArray name = record("mName", 0x0E, hex("0004 41000000"));
        const QByteArray attr = record("mAttr", 3, be32(1));
        // Three bytes of padding before the first block; the second block has one stray
        // byte before its records, which uses up one of its two attempts.
        const QByteArray blocks = hex("000000") + locationBlock(attr + name, 2) + locationBlock(hex("77") + attr + name, 2);
        const QByteArray data = tripFile({record("mLocations", 0x80, be32(2) + blocks)});
        const QStringList lines = linesOf(dumpOf(data));
        QCOMPARE(lines.value(lines.indexOf(QStringLiteral("=== RECORDS ===")) + 1),
            QStringLiteral("- mLocations                             | List (0x80)        | Offset 0x000D  [count: 2]"));
        QVERIFY(lines.contains(QStringLiteral("  -- Location[0] (LCTN) | Offset 0x0028  [fields: 2]")));
        QVERIFY(lines.contains(QStringLiteral("  -- Location[1] (LCTN) | Offset 0x005D  [fields: 2]")));
        QCOMPARE(lines.count(QStringLiteral("  --- Value: 0x00000001 (1 = Shaping)")), 2);
        QCOMPARE(lines.count(QStringLiteral("  --- Value: \"A\"")), 1);
        QVERIFY(lines.contains(QStringLiteral("--- mAttr                                  | Cardinal (0x03)    | Offset 0x0035")));
        // The list's own hex block stops after the count; a block's after its header.
        const qsizetype listHex = lines.indexOf(QStringLiteral("  - - Hex:"));
        QVERIFY(lines.value(listHex + 2).startsWith(QLatin1String("    0000000D | ")));
        // The list's hex block covers 20 framing bytes and the four-byte count, 24 in all, so its
        // second row has 8 bytes. The sum is indent, offset, separator, a hex column padded to
        // full width, separator and 8 text characters.
        QCOMPARE(lines.value(listHex + 3).size(), 4 + 8 + 3 + 48 + 3 + 8);
        QVERIFY(lines.value(listHex + 3).startsWith(QLatin1String("    0000001D | ")));
        QVERIFY(lines.contains(QStringLiteral("  -- - Hex:")));
        QVERIFY(lines.contains(QStringLiteral("     00000028 | 4C 43 54 4E 00 00 00 2D  0A 00 00 00 02          | LCTN   -     ")));
    }

    void routeHandlesOfBuiltTrip()
    {
        const QByteArray data = test::readFile(test::fixturePath("trip/xt2-two-points~hand.trip"));
        const QString dump = dumpOf(data);
        const QStringList lines = linesOf(dump);
        // The handle size adds up from its parts: 4 for the status, 150, 2 for the point count,
        // 1448, and 2 x 532 for the points, which is 2668.
        for (const char* expected : {"  -- Record key: mUdbDataHndl", "  -- UdbHandleSize: 2668",
                 "  -- CalcStatus: 0x00000000 (uncalculated)", "  -- Unknown2: 150 bytes", "  -- UdbDirCount: 2",
                 "  -- Unknown3: 1448 bytes", "  --- Lat: -33.500000  Lon: -70.250000", "  --- Address: \"End\"",
                 "  --- Lat: 48.500000  Lon: 9.250000", "  --- Address: \"Start\"", "  -- Location[1] (LCTN) | Offset 0x116A  [fields: 10]"})
            QVERIFY2(lines.contains(QString::fromUtf8(expected)), expected);
        QCOMPARE(lines.count(QStringLiteral("  --- MapSegment: 0x00000180  RoadId: 0x00F0FFFF  PointType: 0x03 (route point)")), 2);
        QCOMPARE(lines.count(QStringLiteral("  --- UdbDirMagic: 0x51590469  Time: n/a")), 2);
        QCOMPARE(lines.count(QStringLiteral("  --- lat=-33.500000  lon=-70.250000")), 1);
        QCOMPARE(lines.count(QStringLiteral("  --- Value: 0x00000000 (0 = Via)")), 2);
        // Every one of the 35 records is shown.
        qsizetype topLevel = 0;
        // Nested records start with more dashes, and fields the dumper does not know start with "-
        // Unknown", so this prefix counts only top-level records of known types.
        for (const QString& l : lines)
            if (l.startsWith(QLatin1String("- m")))
                ++topLevel;
        QCOMPARE(topLevel, 35);
    }

    void routeHandleVariants()
    {
        // A status 0x0170FEFF blob has a 76-byte Unknown2; a size too small for the count
        // gives no Unknown3; the file ends inside the third of five point records.
        QByteArray blob = le32(0x0170FEFF) + QByteArray(76, '\0') + hex("0500");
        blob += udbDir(0xE82D82D9, 0, QString()) + udbDir(0, 0, QStringLiteral("Turn here"));
        // The third point carries the two marker bytes but is cut to 100 bytes. It must not appear
        // at all, even though the marker lies within the part that is left.
        QByteArray gn = udbDir(0, 0, QString());
        gn[52] = 0x47;
        gn[53] = 0x4E;
        blob += gn.left(100);
        QByteArray container = routeContainer(blob);
        // The stated handle size: far less than five point records.
        const qsizetype sizeAt = 13 + 1 + 4 + 12 + 4 + 1;
        qToBigEndian(quint32(10), container.data() + sizeAt);
        const QByteArray data = tripFile({record("mAllRoutes", 0x80, be32(1) + container)});
        const QStringList lines = linesOf(dumpOf(data));
        // The blob starts at 0x4C, after the container prefix, the record framing and the blob
        // size. Its 4 + 76 + 2 bytes put the first point at 0x9E, and 532 bytes later the second
        // is at 0x2B2.
        for (const char* expected : {"  -- UdbHandle[0] | Offset 0x0025", "  -- CalcStatus: 0x0170FEFF (z\u016Bmo 595)",
                 "  -- Unknown2: 76 bytes", "  -- UdbDirCount: 5", "  -- Unknown3: 0 bytes", "  --- UdbDir[0] | Offset 0x009E",
                 "  --- Lat: -33.500000  Lon: 0.000000", "  --- Address: \"Turn here\"", "  --- UdbDir[1] | Offset 0x02B2"})
            QVERIFY2(lines.contains(QString::fromUtf8(expected)), expected);
        QVERIFY(!lines.join('\n').contains(QLatin1String("UdbDir[2]")));
        // The first point has no address line.
        const qsizetype first = lines.indexOf(QStringLiteral("  --- UdbDir[0] | Offset 0x009E"));
        // The head line is followed by three detail lines, so the hex title sits where an address
        // would otherwise be. An empty name gives no line at all, not an empty pair of quotes.
        QCOMPARE(lines.value(first + 4), QStringLiteral("  --- - Hex:"));
        QCOMPARE(lines.last(), QString());
    }

    void turnMarker()
    {
        QByteArray dir = udbDir(0, 0, QStringLiteral("Anything"));
        // Offsets 52 and 53 fall in the second character of the name, which starts at 48. With G
        // and N there, the address is shown as Turn whatever the rest of the name says.
        dir[52] = 0x47;
        dir[53] = 0x4E;
        // The first 154 bytes are a zero status plus the 150-byte Unknown2 that goes with it. The
        // count that follows is little-endian, so 0100 means one point.
        const QByteArray blob = QByteArray(154, '\0') + hex("0100") + QByteArray(1448, '\0') + dir;
        const QByteArray data = tripFile({record("mAllRoutes", 0x80, be32(1) + routeContainer(blob))});
        QVERIFY(linesOf(dumpOf(data)).contains(QStringLiteral("  --- Address: \"Turn\"")));
    }

    void nestingIsCapped()
    {
        // Locations that hold locations, far deeper than any navigator writes.
        QByteArray inner = record("mName", 0x0E, hex("0004 41000000"));
        // Each round wraps the previous record in a block and a new list, so the only mName ends
        // up 40 lists down. Its value must stay out of the dump, which shows that the walk stops
        // early and does not merely add a note.
        for (int level = 0; level < 40; ++level)
            inner = record("mLocations", 0x80, be32(1) + locationBlock(inner, 1));
        const QString dump = dumpOf(tripFile({inner}));
        QVERIFY(dump.contains(QLatin1String("[not expanded: lists nested too deep]")));
        QVERIFY(!dump.contains(QLatin1String("Value: \"A\"")));
    }

    void outputIsBounded()
    {
        // Hundreds of location blocks, each with a route list that claims every container
        // of the rest of the file: each walk would go over the remaining bytes again.
        QByteArray blocks;
        for (int i = 0; i < 400; ++i)
            blocks += locationBlock(record("mAllRoutes", 0x80, be32(0xFFFFFFFF)), 1);
        blocks += QByteArray(60000, '\0');
        const QByteArray data = tripFile({record("mLocations", 0x80, be32(400) + blocks)});
        const QString dump = dumpOf(data);
        QVERIFY(dump.contains(QLatin1String("[dump stopped: ")));
        // The limit grows with the input plus a fixed allowance. Walking the rest of the file
        // again for each of the 400 blocks would make the text grow with the product of the two.
        QVERIFY(dump.size() < 24 * data.size() + 512 * 1024);
    }

    // A list of one-byte elements prints a line per byte, past the text budget: the stop
    // line must be the last thing in the dump, with no hex block of the list (nor anything
    // of the records after it) following it.
    void budgetStopEndsTheDump_data()
    {
        QTest::addColumn<QByteArray>("listName");
        QTest::addColumn<int>("elements");
        // Here each item is a lone datatype byte. One input byte turns into a line of nearly 40
        // characters, about the highest ratio of text to input these tests use.
        QTest::newRow("bytes, 64 K") << QByteArray("mBytes") << 64 * 1024;
        QTest::newRow("bytes, 256 K") << QByteArray("mBytes") << 256 * 1024;
        QTest::newRow("bytes, 64 K, three lists") << QByteArray("mBytes3") << 64 * 1024;
    }
    void budgetStopEndsTheDump()
    {
        QFETCH(QByteArray, listName);
        QFETCH(int, elements);
        const QByteArray list = record(listName, 0x80, be32(quint32(elements)) + QByteArray(elements, 1));
        QList<QByteArray> records{list};
        // The trailing 3 in the record name doubles as a switch: it adds two more copies of the
        // list, so the stop must also hold across several top-level records.
        if (listName.endsWith('3'))
            records << list << list;
        records << record("mAfter", 0x01, hex("05"));
        const QByteArray data = tripFile(records);
        const QString dump = dumpOf(data);
        const QStringList lines = linesOf(dump);
        QVERIFY(lines.last().startsWith(QLatin1String("[dump stopped: ")));
        QCOMPARE(dump.count(QLatin1String("[dump stopped: ")), 1);
        QVERIFY(!dump.contains(QLatin1String("mAfter")));
        // The text stops within one element line of the budget.
        const qint64 budget = 24 * qint64(data.size()) + 256 * 1024;
        QVERIFY2(dump.size() <= budget + lines.last().size() + 200, qPrintable(QString::number(dump.size())));
    }

    // The text takes two bytes a character, so its budget bounds the memory of a dump: a
    // file of one-byte items stops at twelve characters per byte (plus a fixed allowance),
    // while a well-formed trip of a megabyte (about seven and a half) is shown whole.
    void textStaysWithinTwelveCharactersPerByte()
    {
        const int elements = 256 * 1024;
        // The file is 262177 bytes, so the limit below is about 3.4 million characters. Listing
        // every item would take roughly 10 million, so the stop is certain to be reached.
        const QByteArray crafted
            = tripFile({ record("mBytes", 0x80, be32(quint32(elements)) + QByteArray(elements, 1)) });
        const QString stopped = dumpOf(crafted);
        QVERIFY(stopped.contains(QLatin1String("[dump stopped: ")));
        QVERIFY2(stopped.size() <= 12 * crafted.size() + 256 * 1024 + 400, qPrintable(QString::number(stopped.size())));

        TripTemplateBuilder builder;
        builder.tripName = QStringLiteral("Long ride");
        builder.tripFilename = QStringLiteral("1135000000.trip");
        builder.exploreUuid = QStringLiteral("0f8e9c3a-1b2d-4e5f-8a9b-0c1d2e3f4a5b");
        builder.deviceType = GarminDeviceType::zumoXT3;
        for (int i = 0; i < 720; ++i) {
            // Every fourth point is a via point, and so is the last one, as 719 is not a multiple
            // of four. That makes 181 via points and 180 stretches between them.
            const bool via = i % 4 == 0 || i == 719;
            builder.locations.push_back(LocationData {
                QStringLiteral("Point %1").arg(i), Coordinate { 46.0 + i * 0.001, 8.0 + i * 0.002 }, via, {} });
            // The preference lists get one entry for each stretch that begins at a via point. The
            // last via point begins none, so it is left out and each list ends up with 180
            // entries.
            if (via && i != 719) {
                builder.routePreferences.routePreferences.append(char(7));
                builder.routePreferences.adventurousMode.append(char(2));
                builder.routePreferences.scenicRoads.append(char(100));
                builder.routePreferences.popularPaths.append(char(0));
                builder.routePreferences.hillsAndCurves.append(char(100));
            }
        }
        const QByteArray wellFormed = builder.build();
        // Guards the test itself: a builder that wrote much smaller files would let the next
        // checks pass without trying the budget on a large trip.
        QVERIFY(wellFormed.size() > 900 * 1024);
        const QString whole = dumpOf(wellFormed);
        QVERIFY(!whole.contains(QLatin1String("[dump stopped: ")));
        QVERIFY(whole.size() > 7 * wellFormed.size());
    }

    void fuzzRandomAndTruncatedInputs()
    {
        // Thousands of dumps: their progress lines would drown the test log.
        QLoggingCategory::setFilterRules(QStringLiteral("Wanderloom.TripFileDumper.info=false"));
        // The guard puts the logging rules back on each way out, including the early return of a
        // failed QVERIFY, so later output is not silenced.
        auto restore = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
        // The fixed seed gives the same inputs on each run, so a failure can be repeated. Adding
        // or reordering calls to random changes every input after that point.
        QRandomGenerator random(20261213);
        QList<QByteArray> seeds;
        // The order matters: the prefix loops below take index 3 as the small file and 0 to 2 as
        // the large ones.
        for (const char* name : {"trip/xt-two-points~hand.trip", "trip/xt2-two-points~hand.trip",
                 "trip/xt3-two-points~hand.trip", "trip/small-records~hand.trip"})
            seeds.append(test::readFile(test::fixturePath(QString::fromLatin1(name))));
        // An empty seed would give bounded() no valid range when a position is picked below, and
        // its prefixes would test nothing.
        QVERIFY(!seeds.contains(QByteArray()));

        // Whatever the input, the dump must carry its title, end in a newline and keep to the size
        // limit. Nothing is said about the values, because mutated bytes have no known right
        // answer.
        auto check = [](const QByteArray& data) {
            const QString dump = TripFileDumper::dumpBytes(data, QStringLiteral("/fuzz/case.trip"));
            QVERIFY(dump.startsWith(QLatin1String("=== Trip File Dump: \"case\" ===\n")));
            QVERIFY(dump.endsWith(QLatin1Char('\n')));
            QVERIFY(dump.size() < 24 * data.size() + 512 * 1024);
        };

        // Every prefix of a small file and a spread of prefixes of the large ones.
        for (qsizetype cut = 0; cut <= seeds[3].size(); ++cut)
            check(seeds[3].left(cut));
        // Steps of 1 to 40 bytes keep the number of dumps down while the cuts still land at varied
        // places inside records.
        for (int s = 0; s < 3; ++s)
            for (qsizetype cut = 0; cut <= seeds[s].size(); cut += 1 + random.bounded(40))
                check(seeds[s].left(cut));

        // Random flips, overwritten words and cuts in valid files.
        for (int round = 0; round < 300; ++round) {
            QByteArray data = seeds[random.bounded(int(seeds.size()))];
            const int flips = 1 + random.bounded(12);
            for (int f = 0; f < flips; ++f) {
                const int at = random.bounded(int(data.size()));
                // One time in three a whole word is overwritten, which can turn a length or count
                // into a huge number that single byte changes rarely reach. The bounds test keeps
                // the four bytes inside the data; near the end a single byte is changed instead.
                if (random.bounded(3) == 0 && at + 4 <= data.size())
                    qToBigEndian(random.generate(), data.data() + at);
                else
                    data[at] = char(random.bounded(256));
            }
            if (random.bounded(2) == 0)
                data.truncate(random.bounded(int(data.size()) + 1));
            check(data);
        }

        // Pure noise, with and without a valid header.
        for (int round = 0; round < 200; ++round) {
            QByteArray data(random.bounded(2048), '\0');
            for (char& c : data)
                c = char(random.bounded(256));
            // Noise would almost never begin with the right magic, so half the rounds get it
            // written in and can pass the header check. Every fourth round also puts 0x09 at
            // offset 13, where the first record starts, to get into the record parser.
            if (round % 2 == 0 && data.size() >= 13)
                data.replace(0, 4, "TRPL");
            if (round % 4 == 0 && data.size() >= 14)
                data[13] = 0x09;
            check(data);
        }
    }
};

WL_TEST_MAIN(TripFileDumperTest)
#include "tst_TripFileDumper.moc"
