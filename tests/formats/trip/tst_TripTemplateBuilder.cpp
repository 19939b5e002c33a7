/*
 * Builds trip files for three device types and checks them against stored fixtures and against
 * single records picked out of the bytes. A typical builder test starts from fixtureBuilder,
 * changes a few inputs, builds and reads a value back with valueOf, which relies on topRecords to
 * split the file. Segments are tested alone and again through mAllRoutes, because route handles
 * and preference entries have to agree in number. The last two tests cover TripFileNamer, which
 * keeps a count between calls, so call order matters there.
 */
#include "formats/trip/TripDatatype.h"
#include "formats/trip/TripEncodingError.h"
#include "formats/trip/TripFileNamer.h"
#include "formats/trip/TripFileParser.h"
#include "formats/trip/TripRecordEncoder.h"
#include "formats/trip/TripTemplateBuilder.h"
#include "model/GPXImportRoute.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QtConcurrent>
#include <QtEndian>

#include <map>
#include <set>

using namespace wl;
using Enc = TripRecordEncoder;

// Table columns travel in a QVariant, which needs a metatype for these types. The macro has to
// stand at global scope, ahead of the addColumn and QFETCH calls.
Q_DECLARE_METATYPE(RoutePreferencesData)
Q_DECLARE_METATYPE(GPXImportRoutePoint)

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The argument order differs from the struct: the via flag comes second here, but after the
// coordinate in LocationData.
LocationData loc(const QString& name, bool via, double lat, double lon)
{
    return LocationData{name, Coordinate{lat, lon}, via, {}};
}

// The builder inputs of the hand-made fixtures.
TripTemplateBuilder fixtureBuilder(GarminDeviceType type)
{
    // Names, ids and coordinates are constants because goldenFiles compares whole files byte for
    // byte. The two via points form one route segment, hence one byte per preference list below.
    TripTemplateBuilder builder;
    builder.tripName = QStringLiteral("Ride");
    builder.tripFilename = QStringLiteral("1135000000.trip");
    builder.exploreUuid = QStringLiteral("0f8e9c3a-1b2d-4e5f-8a9b-0c1d2e3f4a5b");
    builder.locations = {loc("Start", true, 48.5, 9.25), loc("End", true, -33.5, -70.25)};
    builder.deviceType = type;
    if (type == GarminDeviceType::zumoXT) {
        builder.routePreferences.routePreferences = hex("00");
    } else {
        // One segment in the coding that routePreferences_data expects: mode 07, level 02, scenic
        // roads on (64), popular paths off (00), hills and curves on (64).
        builder.routePreferences = RoutePreferencesData{hex("07"), hex("02"), hex("64"), hex("00"), hex("64")};
        builder.deviceData.avoidancesChangedTimeAtSave = 0x3B9ACA00;
        VehicleProfileEntry profile{3, 0xA1B2C3D4, QStringLiteral("Big Bike"), 0, QStringLiteral("00112233AABB"), 9, 1};
        builder.deviceData.insertProfile(profile);
    }
    return builder;
}

// The value leaves out the datatype byte, although the value length stored in the file counts it.
struct TopRecord {
    QString name;
    quint8 datatype = 0;
    QByteArray value;
};

// Walks the top-level records of a built file, checking the framing on the way.
std::vector<TopRecord> topRecords(const QByteArray& file)
{
    std::vector<TopRecord> records;
    // The header takes 13 bytes and ends with the big-endian record count at offset 9. Shorter
    // input or another mark yields an empty list.
    if (file.size() < 13 || file.left(4) != "TRPL")
        return records;
    const quint32 count = qFromBigEndian<quint32>(file.constData() + 9);
    qsizetype p = 13;
    for (quint32 i = 0; i < count && p + 5 <= file.size(); ++i) {
        // A record is one byte, name length, name, value length, datatype, value. With a 5-byte
        // name at p = 13 the value length sits at 13 + 5 + 5 = 23. If it is 5, the datatype is at
        // 27, four value bytes follow from 28, and the next record starts at 23 + 4 + 5 = 32.
        const quint32 nameLength = qFromBigEndian<quint32>(file.constData() + p + 1);
        const qsizetype lengthAt = p + 5 + nameLength;
        const quint32 valueLength = qFromBigEndian<quint32>(file.constData() + lengthAt);
        records.push_back({QString::fromUtf8(file.mid(p + 5, nameLength)), quint8(file[lengthAt + 4]),
            file.mid(lengthAt + 5, valueLength - 1)});
        p = lengthAt + 4 + valueLength;
    }
    // The walk must end exactly at the end of the file. Otherwise the whole list is dropped, so
    // broken framing shows as a count of 0 and not as plausible partial data.
    if (p != file.size())
        records.clear();
    return records;
}

// The first record of that name wins. The marker text keeps an absent record apart from one with
// an empty value.
QByteArray valueOf(const QByteArray& file, const QString& name)
{
    for (const TopRecord& record : topRecords(file))
        if (record.name == name)
            return record.value;
    return QByteArray("<missing>");
}

// A value too short for a count gives 0xFFFFFFFF, and the missing marker of valueOf reads as
// 0x3C6D6973, so neither passes for the small counts expected.
quint32 listCount(const QByteArray& value)
{
    return value.size() >= 4 ? qFromBigEndian<quint32>(value.constData()) : 0xFFFFFFFF;
}

GPXImportRoutePoint routePoint(bool via, RoutingMode mode = RoutingMode::fasterTime, quint8 level = 0,
    bool scenic = false, bool popular = false, bool hills = false)
{
    GPXImportRoutePoint point;
    point.isViaPoint = via;
    point.routingMode = mode;
    point.adventurousLevel = level;
    point.scenicRoads = scenic;
    point.popularPaths = popular;
    point.hillsAndCurves = hills;
    return point;
}

} // namespace

// Qt Test runs a slot ending in _data first, then the test of the same name once per row. Column
// names and types there must match the QFETCH lines.
class TripTemplateBuilderTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // The last column also guards topRecords: if its walk failed on a full file, the count would
    // be 0 instead of 18, 35 or 40.
    void goldenFiles_data()
    {
        QTest::addColumn<GarminDeviceType>("type");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("recordCount");
        QTest::newRow("XT") << GarminDeviceType::zumoXT << "trip/xt-two-points~hand.trip" << 18;
        QTest::newRow("XT2") << GarminDeviceType::zumoXT2 << "trip/xt2-two-points~hand.trip" << 35;
        QTest::newRow("XT3") << GarminDeviceType::zumoXT3 << "trip/xt3-two-points~hand.trip" << 40;
    }
    void goldenFiles()
    {
        QFETCH(GarminDeviceType, type);
        QFETCH(QString, fixture);
        QFETCH(int, recordCount);
        const QByteArray expected = test::readFile(test::fixturePath(fixture));
        QVERIFY(!expected.isEmpty());
        const QByteArray built = fixtureBuilder(type).build();
        QCOMPARE(built.size(), expected.size());
        QCOMPARE(built.toHex(), expected.toHex());
        QCOMPARE(int(topRecords(built).size()), recordCount);
    }

    void buildMatchesModel()
    {
        // build() chooses the layout by deviceType. Comparing two separate runs also requires that
        // the same inputs give the same bytes.
        TripTemplateBuilder builder = fixtureBuilder(GarminDeviceType::zumoXT3);
        QCOMPARE(builder.build(), builder.buildXT3());
        builder.deviceType = GarminDeviceType::zumoXT;
        QCOMPARE(builder.build(), builder.buildXT());
        QCOMPARE(valueOf(builder.buildXT(), "mVersionNumber"), hex("00000004 07000000"));
    }

    void segmentation_data()
    {
        // A segment runs from one via point to the next, both included, so neighbours share an
        // index: VVSVV has vias at 0, 1, 3 and 4 and gives 0-1, 1-3, 3-4. Shaping points before
        // the first via join the first segment, so SVSV starts at 0. Those after the last via are
        // left out.
        QTest::addColumn<QString>("pattern"); // V via point, S shaping point
        QTest::addColumn<QString>("segments"); // first-last index pairs
        QTest::newRow("two vias") << "VV" << "0-1";
        QTest::newRow("no via") << "SSS" << "";
        QTest::newRow("single via") << "VSS" << "";
        QTest::newRow("via shaping via") << "VSV" << "0-2";
        QTest::newRow("inner vias") << "VVSVV" << "0-1 1-3 3-4";
        QTest::newRow("trailing shaping") << "VSVS" << "0-2";
        QTest::newRow("leading shaping") << "SVSV" << "0-1 1-3";
        QTest::newRow("empty") << "" << "";
    }
    void segmentation()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, segments);
        std::vector<bool> via;
        for (const QChar c : pattern)
            via.push_back(c == QLatin1Char('V'));
        QStringList texts;
        for (const auto& [first, last] : TripTemplateBuilder::segmentBounds(via))
            texts.append(QStringLiteral("%1-%2").arg(first).arg(last));
        QCOMPARE(texts.join(QLatin1Char(' ')), segments);
    }

    void routeHandlesFollowSegments()
    {
        // The last shaping point is kept in mLocations but belongs to no route segment.
        TripTemplateBuilder builder = fixtureBuilder(GarminDeviceType::zumoXT2);
        builder.locations = {loc("A", true, 1, 1), loc("s", false, 2, 2), loc("B", true, 3, 3), loc("C", true, 4, 4),
            loc("t", false, 5, 5)};
        const QByteArray file = builder.buildXT2();
        QCOMPARE(listCount(valueOf(file, "mLocations")), 5u);
        const QByteArray routes = valueOf(file, "mAllRoutes");
        QCOMPARE(listCount(routes), 2u);
        // The vias A, B and C sit at 0, 2 and 3, giving segments 0-2 and 2-3. B ends one and opens
        // the next, so it appears twice.
        const std::vector<std::vector<LocationData>> segments{
            {builder.locations[0], builder.locations[1], builder.locations[2]},
            {builder.locations[2], builder.locations[3]}};
        // encodeAllRoutes returns a full record, valueOf only its value. The 20 bytes skipped are
        // the leading byte and name length (5), the 10 letters of mAllRoutes, and the value length
        // and datatype (5).
        QCOMPARE(routes, Enc::encodeAllRoutes(segments, GarminDeviceType::zumoXT2).mid(5 + 10 + 5));

        builder.locations = {loc("s", false, 2, 2), loc("t", false, 5, 5)};
        const QByteArray noVia = builder.buildXT2();
        QCOMPARE(valueOf(noVia, "mAllRoutes"), hex("00000000"));
        QCOMPARE(listCount(valueOf(noVia, "mLocations")), 2u);
    }

    void routePreferences_data()
    {
        // A segment takes its preferences from the point it starts at. The mode bytes are 00 for
        // faster time, 01 for shorter distance, 04 for direct and 07 for adventurous; an active
        // option becomes 64.
        QTest::addColumn<GarminDeviceType>("type");
        QTest::addColumn<QList<GPXImportRoutePoint>>("points");
        QTest::addColumn<RoutePreferencesData>("expected");
        using RM = RoutingMode;
        // The XT has one mode for the whole trip, taken from the first via: 01, not the 04 of its
        // neighbours. Without a via it falls back to 07.
        QTest::newRow("XT first via")
            << GarminDeviceType::zumoXT
            << QList{routePoint(false, RM::direct), routePoint(true, RM::shorterDistance), routePoint(true, RM::direct)}
            << RoutePreferencesData{hex("01"), {}, {}, {}, {}};
        QTest::newRow("XT without via") << GarminDeviceType::zumoXT << QList{routePoint(false, RM::direct)}
                                        << RoutePreferencesData{hex("07"), {}, {}, {}, {}};
        QTest::newRow("adventurous hills only")
            << GarminDeviceType::zumoXT2
            << QList{routePoint(true, RM::adventurous, 3, false, false, true), routePoint(true, RM::fasterTime, 1, true, true, true)}
            << RoutePreferencesData{hex("07"), hex("03"), hex("00"), hex("00"), hex("64")};
        // Level 2 is kept in faster time mode, but the three options are written as 00 although
        // they are set.
        QTest::newRow("faster time keeps level, no options")
            << GarminDeviceType::zumoXT3
            << QList{routePoint(true, RM::fasterTime, 2, true, true, true), routePoint(true)}
            << RoutePreferencesData{hex("00"), hex("02"), hex("00"), hex("00"), hex("00")};
        // The segments 0-1, 1-3 and 3-4 start at points 0, 1 and 3, which supply the three bytes
        // of each list. The shaping point at 2 adds no entry.
        QTest::newRow("three segments")
            << GarminDeviceType::zumoXT2
            << QList{routePoint(true, RM::direct), routePoint(true, RM::adventurous, 1, true, true, false),
                   routePoint(false, RM::shorterDistance), routePoint(true, RM::shorterDistance), routePoint(true, RM::direct)}
            << RoutePreferencesData{hex("04 07 01"), hex("00 01 00"), hex("00 64 00"), hex("00 64 00"), hex("00 00 00")};
        // One entry per route segment, also when the route begins with a shaping point.
        QTest::newRow("shaping via shaping via")
            << GarminDeviceType::zumoXT2
            << QList{routePoint(false, RM::direct), routePoint(true, RM::adventurous, 2, true, false, false),
                   routePoint(false), routePoint(true)}
            << RoutePreferencesData{hex("04 07"), hex("00 02"), hex("00 64"), hex("00 00"), hex("00 00")};
        QTest::newRow("single via") << GarminDeviceType::zumoXT2 << QList{routePoint(true), routePoint(false)}
                                    << RoutePreferencesData{};
    }
    void routePreferences()
    {
        QFETCH(GarminDeviceType, type);
        QFETCH(QList<GPXImportRoutePoint>, points);
        QFETCH(RoutePreferencesData, expected);
        GPXImportRoute route;
        route.points = points;
        const RoutePreferencesData prefs = TripTemplateBuilder::makeRoutePreferences(route, type);
        QCOMPARE(prefs.routePreferences.toHex(' '), expected.routePreferences.toHex(' '));
        QCOMPARE(prefs.adventurousMode.toHex(' '), expected.adventurousMode.toHex(' '));
        QCOMPARE(prefs.scenicRoads.toHex(' '), expected.scenicRoads.toHex(' '));
        QCOMPARE(prefs.popularPaths.toHex(' '), expected.popularPaths.toHex(' '));
        QCOMPARE(prefs.hillsAndCurves.toHex(' '), expected.hillsAndCurves.toHex(' '));

        // The XT is left out because its single byte does not follow the segment count: the row
        // "XT first via" has two segments but one byte.
        if (type != GarminDeviceType::zumoXT) {
            // The built file carries as many route handles as preference entries.
            TripTemplateBuilder builder = fixtureBuilder(type);
            builder.locations.clear();
            for (const GPXImportRoutePoint& p : points)
                builder.locations.push_back(loc("P", p.isViaPoint, 1, 1));
            builder.routePreferences = prefs;
            const QByteArray file = builder.build();
            QCOMPARE(listCount(valueOf(file, "mAllRoutes")), quint32(prefs.routePreferences.size()));
            QCOMPARE(listCount(valueOf(file, "mRoutePreferences")), quint32(prefs.routePreferences.size()));
        }
    }

    void routePreferenceRecord()
    {
        TripTemplateBuilder builder = fixtureBuilder(GarminDeviceType::zumoXT);
        // An empty list falls back to 07. A longer one, such as 04 01, contributes only its first
        // entry, since this record holds a single byte.
        builder.routePreferences = {};
        QCOMPARE(valueOf(builder.buildXT(), "mRoutePreference"), hex("07"));
        builder.routePreferences.routePreferences = hex("04 01");
        QCOMPARE(valueOf(builder.buildXT(), "mRoutePreference"), hex("04"));
    }

    void vehicleProfileChoice()
    {
        TripTemplateBuilder builder = fixtureBuilder(GarminDeviceType::zumoXT2);
        builder.deviceData.vehicleProfiles.clear();
        // The ids go in unsorted, so picking the first one inserted would give 7, not 3. The other
        // fields derive from the id, for example hash 0x100 + 3 = 0x103.
        for (const quint32 id : {7u, 3u, 12u})
            builder.deviceData.insertProfile(
                VehicleProfileEntry{id, 0x100 + id, QStringLiteral("Bike %1").arg(id), quint8(id), QStringLiteral("G%1").arg(id), 0, 2});

        // With several stored profiles and none chosen, the lowest id, every time.
        const QByteArray file = builder.buildXT2();
        QCOMPARE(valueOf(file, "mVehicleId"), hex("00000003"));
        QCOMPARE(valueOf(file, "mVehicleProfileHash"), hex("00000103"));
        QCOMPARE(valueOf(file, "mVehicleProfileName"), Enc::encodeString("Bike 3"));
        QCOMPARE(valueOf(file, "mVehicleProfileGuid"), Enc::encodeString("G3"));
        QCOMPARE(valueOf(file, "mVehicleProfileTruckType"), hex("03"));

        // A profile set explicitly beats the lowest-id rule, though 3 is still stored. deviceType
        // remains XT2, which does not matter when buildXT3() is called directly.
        builder.vehicleProfile = builder.deviceData.vehicleProfiles.at(12);
        const QByteArray chosen = builder.buildXT3();
        QCOMPARE(valueOf(chosen, "mVehicleId"), hex("0000000C"));
        QCOMPARE(valueOf(chosen, "mVehicleProfileName"), Enc::encodeString("Bike 12"));
    }

    void fallbackProfile_data()
    {
        QTest::addColumn<GarminDeviceType>("type");
        QTest::newRow("XT2") << GarminDeviceType::zumoXT2;
        QTest::newRow("XT3") << GarminDeviceType::zumoXT3;
    }
    void fallbackProfile()
    {
        QFETCH(GarminDeviceType, type);
        TripTemplateBuilder builder = fixtureBuilder(type);
        // With no profile stored or chosen, the vehicle records are still written, with a generic
        // name and zeros.
        builder.deviceData.vehicleProfiles.clear();
        const QByteArray file = builder.build();
        QCOMPARE(valueOf(file, "mVehicleProfileName"), Enc::encodeString("Motorcycle"));
        QCOMPARE(valueOf(file, "mVehicleId"), hex("00000000"));
        QCOMPARE(valueOf(file, "mVehicleProfileHash"), hex("00000000"));
        QCOMPARE(valueOf(file, "mVehicleProfileTruckType"), hex("00"));
        QCOMPARE(valueOf(file, "mVehicleProfileGuid"), hex("0000"));
    }

    void roundTripListsFollowSegmentCount()
    {
        TripTemplateBuilder builder = fixtureBuilder(GarminDeviceType::zumoXT3);
        // Three preference entries meet two locations, which make only one segment. The lists
        // below must take their size from the entries, not from the locations.
        builder.routePreferences = RoutePreferencesData{hex("00 01 04"), hex("00 00 00"), hex("00 00 00"), hex("00 00 00"), hex("00 00 00")};
        const QByteArray file = builder.buildXT3();
        const QByteArray length = valueOf(file, "mSerializedRoutePrefRoundTripLength");
        // Four bytes of count and three entries of five bytes: 4 + 3 * 5 = 19.
        QCOMPARE(length.size(), 19);
        QCOMPARE(length, hex("00000003 04BF800000 04BF800000 04BF800000"));
        QCOMPARE(valueOf(file, "mSerializedRoutePrefRoundTripDirection"), hex("00000003 0105 0105 0105"));
        QCOMPARE(valueOf(file, "mSerializedRoutePrefRoundTripRoadType"), hex("00000003 0102 0102 0102"));
        QCOMPARE(valueOf(file, "mSerializedRoutePrefRoundTripMethod"), hex("00000003 0103 0103 0103"));
        QCOMPARE(valueOf(file, "mSerializedRoutePrefRoundTripUnits"), hex("00000003 0102 0102 0102"));
    }

    // Whatever name a trip is built with, the trip list reads one back: an empty name record
    // would read as a name that cannot be read, so a nameless trip takes the route's default.
    void everyBuiltTripReadsBackByName_data()
    {
        QTest::addColumn<GarminDeviceType>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("readBack");
        // Only an empty name is replaced. A single space counts as a name and has to come back
        // unchanged.
        for (const auto& [row, type] : { std::pair { "XT", GarminDeviceType::zumoXT },
                 std::pair { "XT2", GarminDeviceType::zumoXT2 }, std::pair { "XT3", GarminDeviceType::zumoXT3 } }) {
            QTest::addRow("%s empty", row) << type << QString() << QStringLiteral("Unnamed Route");
            QTest::addRow("%s blank", row) << type << QStringLiteral(" ") << QStringLiteral(" ");
            QTest::addRow("%s named", row) << type << QStringLiteral("Alps") << QStringLiteral("Alps");
        }
    }
    void everyBuiltTripReadsBackByName()
    {
        QFETCH(GarminDeviceType, type);
        QFETCH(QString, name);
        QFETCH(QString, readBack);
        TripTemplateBuilder builder = fixtureBuilder(type);
        builder.tripName = name;
        QCOMPARE(builder.writtenTripName(), readBack);
        const QByteArray file = builder.build();
        ParsedTripFile summary;
        test::captureStandardOutput([&] { summary = TripFileParser::parseSummary(file, builder.tripFilename); });
        QCOMPARE(summary.name, readBack);
        QCOMPARE(summary.parsingWarning, std::nullopt);
    }

    void refusesOverlongTexts()
    {
        TripTemplateBuilder builder = fixtureBuilder(GarminDeviceType::zumoXT2);
        builder.tripName = QString(20000, QLatin1Char('x'));
        QVERIFY_THROWS_EXCEPTION(TripEncodingError, builder.buildXT2());
        // A fresh builder drops the overlong trip name, so only the location name can cause the
        // next exception.
        builder = fixtureBuilder(GarminDeviceType::zumoXT3);
        builder.locations[1].name = QString(16384, QLatin1Char('y'));
        QVERIFY_THROWS_EXCEPTION(TripEncodingError, builder.buildXT3());
        builder.locations[1].coordinate.latitude = std::numeric_limits<double>::quiet_NaN();
        // The short name is restored before building, which leaves the NaN latitude as the only
        // reason to throw.
        builder.locations[1].name = QStringLiteral("End");
        QVERIFY_THROWS_EXCEPTION(TripEncodingError, builder.buildXT3());
    }

    void fileNames()
    {
        // A name is the clock value plus the number of names already given out: 1000 + 0, 1000 +
        // 1, then 1001 + 2 = 1003. The clock alone would have repeated 1001.
        quint32 now = 1000;
        TripFileNamer namer([&now] { return now; });
        QCOMPARE(namer.nextTripFilename(), QStringLiteral("1000.trip"));
        // Same second: the counter keeps the names apart.
        QCOMPARE(namer.nextTripFilename(), QStringLiteral("1001.trip"));
        now = 1001;
        QCOMPARE(namer.nextTripFilename(), QStringLiteral("1003.trip"));
        // The sum is kept in 32 bits, so 0xFFFFFFFF + 3 wraps to 2.
        now = 0xFFFFFFFF;
        QCOMPARE(namer.nextTripFilename(), QStringLiteral("2.trip"));
    }

    void fileNamesUnderConcurrentImports()
    {
        // The clock stands still, so only the counter can keep names from different threads apart.
        TripFileNamer namer([] { return 500u; });
        QList<int> workers(8);
        const QList<QStringList> batches = QtConcurrent::blockingMapped(workers, [&namer](int) {
            QStringList names;
            for (int i = 0; i < 500; ++i)
                names.append(namer.nextTripFilename());
            return names;
        });
        // A set drops duplicates, so its size reaches 8 * 500 = 4000 only if no name was given
        // twice.
        std::set<QString> all;
        for (const QStringList& batch : batches)
            all.insert(batch.begin(), batch.end());
        QCOMPARE(all.size(), size_t(8 * 500));
        // The shared namer must keep its count between calls, or two calls within one second would
        // return the same name.
        QVERIFY(TripFileNamer::shared().nextTripFilename() != TripFileNamer::shared().nextTripFilename());
    }
};

WL_TEST_MAIN(TripTemplateBuilderTest)
#include "tst_TripTemplateBuilder.moc"
