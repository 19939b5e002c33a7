/*
 * Checks what TripFileParser reads from a trip file without changing it: the summary fields, the
 * waypoint count, the vehicle ids and the device type. Most inputs are assembled record by record
 * in memory, and a few are read from fixture files. summarise() returns the parsed summary with
 * its log lines, since the log is what tells one kind of damage from another. itemsOf() prepares
 * the parsed items that device detection works on, while the vehicle ids are also read straight
 * from the raw bytes.
 */
#include "formats/trip/TripFileParser.h"
#include "tests/formats/trip/TripFixtureBuilder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

using namespace wl;
using namespace wl::test::trip;

// Lets the enum be stored in a QVariant, which is how QTest::addColumn and QFETCH pass it to
// deviceType().
Q_DECLARE_METATYPE(wl::GarminDeviceType)

namespace {

struct Summary {
    ParsedTripFile summary;
    QStringList lines;
};

Summary summarise(const QByteArray& data)
{
    Summary result;
    const QByteArray out = wl::test::captureStandardOutput(
        [&] { result.summary = TripFileParser::parseSummary(data, QStringLiteral("s.trip")); });
    result.lines = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
    return result;
}

std::vector<TripFileItem> itemsOf(const QByteArray& data)
{
    std::vector<TripFileItem> items;
    // The parser's own log is of no interest to callers of this function and is captured so that
    // it does not mix with the test output.
    wl::test::captureStandardOutput([&] { items = TripFileParser::parseItems(data, QStringLiteral("s.trip")); });
    return items;
}

// The warning expected in a summary whose trip name is missing or could not be read. Other damaged
// fields do not set it.
const QString noName = QStringLiteral("Could not parse trip name from file");

} // namespace

class TestTripSummary : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void fullSummary()
    {
        const QByteArray name = stringRecord("mTripName", QStringLiteral("Ride"));
        const QByteArray imported = boolRecord("mImported", 1);
        const QByteArray data = tripFile({ name, imported, stringRecord("mExploreUuid", QStringLiteral("ab-cd")),
            cardinalRecord("mVehicleId", 3), cardinalRecord("mVehicleProfileHash", 0xA1B2C3D4),
            locationsRecord(
                { locationBlock(QByteArray(), 0), locationBlock(QByteArray(), 0), locationBlock(QByteArray(), 0) }) });
        const Summary result = summarise(data);
        // The name record takes 1 + 4 + 9 + 4 + 1 + 2 + 16 = 37 bytes, so mImported starts at 50,
        // or 0x32. Its value byte comes 19 bytes later, after the tag, key length, nine-character
        // key, value length and datatype: 69, or 0x45, as in the log.
        const qint64 importedStart = 13 + name.size();
        ParsedTripFile expected;
        expected.name = QStringLiteral("Ride");
        expected.isImported = true;
        expected.mImportedOffset = importedStart + 19;
        expected.waypointCount = 3;
        expected.exploreUuid = QStringLiteral("ab-cd");
        expected.vehicleId = 3;
        expected.vehicleProfileHash = 0xA1B2C3D4;
        // Comparing whole structures also covers the fields left at their defaults, so an
        // unexpected warning would fail the test.
        QCOMPARE(result.summary, expected);
        // The offset has to point at the flag byte itself, since that is the byte to overwrite
        // when the flag is changed.
        QCOMPARE(quint8(data[qsizetype(*result.summary.mImportedOffset)]), quint8(1));

        const QString tag = QStringLiteral("[TripFileParser] [s.trip]");
        // The offsets follow the record layout: tag at 0xD, key length at 0xE, value length at
        // 0x1B, datatype at 0x1F and string at 0x20. The value region of 19 bytes is the datatype
        // byte, the two-byte string length and 16 bytes of text.
        const QStringList expectedLines {
            QStringLiteral("[TripFileParser] Parsing file: s.trip"),
            tag + QStringLiteral(" Found mTripName record at offset 0xD"),
            tag + QStringLiteral(" Key length bytes at 0xE: 00 00 00 09"),
            tag + QStringLiteral(" Key length: 9 at offset 0xE"),
            QStringLiteral("[TripFileParser] Key bytes: 6d 54 72 69 70 4e 61 6d 65"),
            QStringLiteral("[TripFileParser] Value region length: 19 (0x13) at offset 0x1B"),
            QStringLiteral("[TripFileParser] Datatype: 0xE at offset 0x1F"),
            tag + QStringLiteral(" String byte length: 16 bytes = 4 characters at offset 0x20"),
            tag + QStringLiteral(" String data (first 20 bytes): 52 00 00 00 69 00 00 00 64 00 00 00 65 00 00 00"),
            tag + QStringLiteral(" Successfully parsed trip name: 'Ride'"),
            tag + QStringLiteral(" Found mImported record at offset 0x32"),
            tag + QStringLiteral(" mImported key length bytes at 0x33: 00 00 00 09"),
            tag + QStringLiteral(" mImported key length: 9 at offset 0x33"),
            tag + QStringLiteral(" mImported value region length: 2 (0x2) at offset 0x40"),
            QStringLiteral("[TripFileParser] mImported datatype: 0x7 at offset 0x44"),
            QStringLiteral("[TripFileParser] mImported value: 0x1 = true at offset 0x45"),
            tag + QStringLiteral(" Successfully parsed mImported: true at offset 0x45"),
            tag + QStringLiteral(" Found 3 waypoints"),
        };
        // Just the beginning of the log is compared, up to the waypoint line; later lines are free
        // to differ.
        QCOMPARE(result.lines.mid(0, expectedLines.size()), expectedLines);
    }

    void damagedRecords_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("imported");
        QTest::addColumn<qint64>("importedOffset"); // -1: none
        QTest::addColumn<QString>("line");
        const QByteArray flag = boolRecord("mImported", 0);
        // The flag record comes first here, so its value is at 13 + 19 = 32. It is still found
        // although the name is missing.
        QTest::newRow("no name") << tripFile({ flag }) << QString() << false << qint64(13 + 19)
                                 << QStringLiteral("[TripFileParser] [s.trip] mTripName key not found");
        // The key is present but its text is empty. This counts as a failure to read the name and
        // is logged differently from a missing key.
        QTest::newRow("empty name") << tripFile({ stringRecord("mTripName", QString()) }) << QString() << false
                                    << qint64(-1)
                                    << QStringLiteral("[TripFileParser] [s.trip] Failed to parse trip name value");
        QTest::newRow("name of wrong type")
            << tripFile({ cardinalRecord("mTripName", 5) }) << QString() << false << qint64(-1)
            << QStringLiteral("[TripFileParser] Unexpected datatype for mTripName: 0x3, expected 0x0E");
        // Cutting three bytes off the end leaves 13 of the 16 text bytes. The name is then dropped
        // as a whole rather than shortened to the characters that remain.
        QTest::newRow("name cut off")
            << (tripFile({ stringRecord("mTripName", QStringLiteral("Ride")) }).chopped(3)) << QString() << false
            << qint64(-1)
            << QStringLiteral(
                   "[TripFileParser] [s.trip] Invalid string byte length or not enough bytes: need 16, have 13");
        // A flag of 2 is read as false, because just 1 means true, yet the offset is still
        // reported. A one-letter name record takes 25 bytes, so the value is at 13 + 25 + 19 = 57,
        // or 0x39.
        QTest::newRow("imported 2") << tripFile(
            { stringRecord("mTripName", QStringLiteral("R")), boolRecord("mImported", 2) })
                                    << QStringLiteral("R") << false << qint64(13 + 25 + 19)
                                    << QStringLiteral("[TripFileParser] mImported value: 0x2 = false at offset 0x39");
        // With the wrong datatype neither the flag nor its offset is used, even though the stored
        // byte is 1.
        QTest::newRow("imported of wrong type")
            << tripFile({ stringRecord("mTripName", QStringLiteral("R")), byteRecord("mImported", 1) })
            << QStringLiteral("R") << false << qint64(-1)
            << QStringLiteral("[TripFileParser] Unexpected datatype for mImported: 0x1, expected 0x07");
        QTest::newRow("imported missing")
            << tripFile({ stringRecord("mTripName", QStringLiteral("R")) }) << QStringLiteral("R") << false
            << qint64(-1) << QStringLiteral("[TripFileParser] [s.trip] mImported key not found");
        // Dropping the last byte removes the flag value itself. Offset 0x39 is then the end of the
        // data, so there is no offset to report.
        QTest::newRow("imported value cut off")
            << tripFile({ stringRecord("mTripName", QStringLiteral("R")), boolRecord("mImported", 1) }).chopped(1)
            << QStringLiteral("R") << false << qint64(-1)
            << QStringLiteral("[TripFileParser] Not enough bytes for boolean value at offset 0x39");
    }
    void damagedRecords()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, name);
        QFETCH(bool, imported);
        QFETCH(qint64, importedOffset);
        QFETCH(QString, line);
        const Summary result = summarise(data);
        QCOMPARE(result.summary.name, name);
        // The warning depends on the name alone; a damaged flag leaves it unset.
        QCOMPARE(result.summary.parsingWarning, name.isEmpty() ? std::optional<QString>(noName) : std::nullopt);
        QCOMPARE(result.summary.isImported, imported);
        QCOMPARE(
            result.summary.mImportedOffset, importedOffset < 0 ? std::nullopt : std::optional<qint64>(importedOffset));
        // The line may stand anywhere in the log. On failure the full log is printed, which shows
        // what the parser did instead.
        QVERIFY2(result.lines.contains(line), qPrintable(result.lines.join(u'\n')));
    }

    void locationCount_data()
    {
        QTest::addColumn<QByteArray>("data");
        // An empty optional means that no location list was found, which is different from a list
        // with zero entries.
        QTest::addColumn<std::optional<qint64>>("count");
        QTest::newRow("three") << tripFile(
            { locationsRecord({ locationBlock({}, 0), locationBlock({}, 0), locationBlock({}, 0) }) })
                               << std::optional<qint64>(3);
        QTest::newRow("none listed") << tripFile({ locationsRecord({}) }) << std::optional<qint64>(0);
        // The four letters LCTN can also occur in the value of an unrelated record. Without a
        // location list they must not be taken for waypoints.
        QTest::newRow("LCTN without list")
            << tripFile({ record("mOther", 0x0A, QByteArray("LCTNLCTN")) }) << std::optional<qint64>();
        // Counting starts at the list, so the earlier LCTN is ignored and the result is 1, not 2.
        QTest::newRow("LCTN before the list is not counted")
            << tripFile({ record("mOther", 0x0A, QByteArray("LCTN")), locationsRecord({ locationBlock({}, 0) }) })
            << std::optional<qint64>(1);
    }
    void locationCount()
    {
        QFETCH(QByteArray, data);
        QFETCH(std::optional<qint64>, count);
        QCOMPARE(summarise(data).summary.waypointCount, count);
    }

    void vehicleIds_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<std::optional<quint32>>("vehicleId");
        QTest::addColumn<std::optional<quint32>>("hash");
        // The hash is written before the id to show that the order of the two records does not
        // matter.
        QTest::newRow("both") << tripFile({ cardinalRecord("mVehicleProfileHash", 7), cardinalRecord("mVehicleId", 9) })
                              << std::optional<quint32>(9) << std::optional<quint32>(7);
        // The two values are read independently: an id with the wrong datatype is left out, and
        // the hash is still returned.
        QTest::newRow("id of wrong type")
            << tripFile({ byteRecord("mVehicleId", 9), cardinalRecord("mVehicleProfileHash", 7) })
            << std::optional<quint32>() << std::optional<quint32>(7);
        QTest::newRow("none") << tripFile({ byteRecord("mOther", 1) }) << std::optional<quint32>()
                              << std::optional<quint32>();
        // Three of the four value bytes are left. The id is reported as absent instead of being
        // built from the bytes that remain.
        QTest::newRow("cut off") << tripFile({ cardinalRecord("mVehicleId", 9) }).chopped(1) << std::optional<quint32>()
                                 << std::optional<quint32>();
        // The bare name follows a record without a tag, lengths or a value of its own, so finding
        // the text alone must not count as finding the record.
        QTest::newRow("name bytes inside a value")
            << tripFile({ stringRecord("mNote", QStringLiteral("x")) + QByteArray("mVehicleId") })
            << std::optional<quint32>() << std::optional<quint32>();
    }
    void vehicleIds()
    {
        QFETCH(QByteArray, data);
        QFETCH(std::optional<quint32>, vehicleId);
        QFETCH(std::optional<quint32>, hash);
        // The pair holds the vehicle id first and the profile hash second. Both are 32-bit
        // numbers, so a swap would compile without complaint.
        const auto ids = TripFileParser::readVehicleIds(data);
        QCOMPARE(ids.first, vehicleId);
        QCOMPARE(ids.second, hash);
    }

    void handFixtures_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<std::optional<quint32>>("vehicleId");
        // The xt file has no vehicle records. The other two have both, which is why the test
        // derives the expected hash from whether an id is expected.
        QTest::newRow("xt") << QStringLiteral("trip/xt-two-points~hand.trip") << std::optional<quint32>();
        QTest::newRow("xt2") << QStringLiteral("trip/xt2-two-points~hand.trip") << std::optional<quint32>(3);
        QTest::newRow("xt3") << QStringLiteral("trip/xt3-two-points~hand.trip") << std::optional<quint32>(3);
    }
    void handFixtures()
    {
        QFETCH(QString, fixture);
        QFETCH(std::optional<quint32>, vehicleId);
        const QByteArray data = wl::test::readFile(wl::test::fixturePath(fixture));
        const ParsedTripFile summary = summarise(data).summary;
        QCOMPARE(summary.name, QStringLiteral("Ride"));
        QVERIFY(!summary.parsingWarning);
        QCOMPARE(summary.isImported, false);
        QVERIFY(summary.mImportedOffset);
        QCOMPARE(data[qsizetype(*summary.mImportedOffset)], '\0');
        // Checks the offset from the other side: the nine-character key starts 14 bytes before the
        // flag, with the four-byte value length and the datatype byte between them.
        QCOMPARE(data.mid(qsizetype(*summary.mImportedOffset) - 14, 9), QByteArray("mImported"));
        QCOMPARE(summary.waypointCount, std::optional<qint64>(2));
        QCOMPARE(summary.exploreUuid, std::optional<QString>(QStringLiteral("0f8e9c3a-1b2d-4e5f-8a9b-0c1d2e3f4a5b")));
        QCOMPARE(summary.vehicleId, vehicleId);
        QCOMPARE(summary.vehicleProfileHash, vehicleId ? std::optional<quint32>(0xA1B2C3D4) : std::nullopt);
    }

    void deviceType_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<GarminDeviceType>("expected");
        // Set for the rows where neither record is usable and XT2 is a fallback, not a finding.
        // The result alone could not tell the two apart.
        QTest::addColumn<bool>("logged");
        const QByteArray single = byteRecord("mRoutePreference", 7);
        const QByteArray lists = byteListRecord("mRoutePreferences", { 7 });
        QTest::newRow("byte only") << tripFile({ single }) << GarminDeviceType::zumoXT << false;
        QTest::newRow("list then byte") << tripFile({ lists, single }) << GarminDeviceType::zumoXT2 << false;
        // With both records present the list decides, whichever comes first. A search that stopped
        // at the single byte would report XT here.
        QTest::newRow("byte then list") << tripFile({ single, lists }) << GarminDeviceType::zumoXT2 << false;
        QTest::newRow("neither") << tripFile({ byteRecord("mDayNumber", 1) }) << GarminDeviceType::zumoXT2 << true;
        // The name matches but the value is not a byte, so the record does not count as a sign of
        // XT and detection falls back to XT2.
        QTest::newRow("byte of wrong kind")
            << tripFile({ cardinalRecord("mRoutePreference", 7) }) << GarminDeviceType::zumoXT2 << true;
    }
    void deviceType()
    {
        QFETCH(QByteArray, data);
        QFETCH(GarminDeviceType, expected);
        QFETCH(bool, logged);
        const std::vector<TripFileItem> items = itemsOf(data);
        // Starts with a type that no row expects, so a detection that never assigned its result
        // would be noticed.
        GarminDeviceType found = GarminDeviceType::zumoXT3;
        const QByteArray out
            = wl::test::captureStandardOutput([&] { found = TripFileParser::detectDeviceType(items); });
        QCOMPARE(found, expected);
        // Compares in both directions: the fallback line must appear when it applies and must be
        // absent when the type was really detected.
        QCOMPARE(
            out.contains("[TripFileParser] Neither mRoutePreference nor mRoutePreferences found, defaulting to XT2\n"),
            logged);
    }
};

WL_TEST_MAIN(TestTripSummary)
#include "tst_TripSummary.moc"
