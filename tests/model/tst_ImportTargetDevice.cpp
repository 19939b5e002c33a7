/*
 * Checks what is known about a target device: its stored identity, the import features of each
 * model and the storage it can receive files on. Identities go through equality, hashing and JSON
 * in both directions, with the exact bytes of the output fixed by the tests. Feature tables tie
 * each device type to its full set of capabilities. Storage names are looked up from text and,
 * when they match, converted back, so both directions must agree.
 */
#include "model/GPXImportDeviceCapabilities.h"
#include "model/GarminDeviceIdentity.h"
#include "model/StorageTarget.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QJsonDocument>

using namespace wl;

namespace {
// The sample is chosen to strain the JSON code: the display name has a letter outside ASCII, and
// the time has a quarter of a second that must survive. The model is present; tests that need it
// absent clear it themselves.
GarminDeviceIdentity sampleIdentity()
{
    return { QStringLiteral("3456789012"), QStringLiteral("zūmo XT2"), QStringLiteral("zumo XT2 MT-S EU"),
        GarminDeviceType::zumoXT2, QDateTime(QDate(2026, 5, 1), QTime(8, 30, 15, 250), Qt::UTC) };
}
} // namespace

class ImportTargetDeviceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void identityEqualityAndHash()
    {
        // The second identity starts as a copy and is put back to it before another field is
        // changed, so each inequality has a single cause.
        const GarminDeviceIdentity a = sampleIdentity();
        GarminDeviceIdentity b = a;
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        b.lastSeen = a.lastSeen.addSecs(1);
        QVERIFY(a != b);
        b = a;
        b.model = std::nullopt;
        QVERIFY(a != b);
        // A model that is present but empty differs from the sample's filled one, just as the
        // absent model above does.
        b.model = QString();
        QVERIFY(a != b);
        // The same instant in another time zone is the same reading.
        b = a;
        // Two hours east of UTC, 08:30:15.25 reads as 10:30:15.25, yet it is the same instant.
        // Since the identities compare equal, their hashes must match too, or hashed containers
        // would treat them as two devices.
        b.lastSeen = a.lastSeen.toOffsetFromUtc(7200);
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
    }

    void identityJsonRoundTrip_data()
    {
        // The expected text is given as bytes: \xc5\xab is the UTF-8 form of "ū". The last escape
        // ends there because the following "m" is not a hex digit.
        QTest::addColumn<bool>("withModel");
        QTest::addColumn<QByteArray>("expected");
        // Keys in field order, not sorted; 2026-05-01T08:30:15.25Z is 799317015.25 s after 2001-01-01.
        QTest::newRow("with model") << true
                                    << QByteArray("{\"deviceId\":\"3456789012\",\"displayName\":\"z\xc5\xabmo XT2\","
                                                  "\"model\":\"zumo XT2 MT-S EU\",\"detectedType\":\"zumo_xt2\","
                                                  "\"lastSeen\":799317015.25}");
        // An absent model leaves its key out altogether; it is not written as null.
        QTest::newRow("without model") << false
                                       << QByteArray("{\"deviceId\":\"3456789012\",\"displayName\":\"z\xc5\xabmo XT2\","
                                                     "\"detectedType\":\"zumo_xt2\",\"lastSeen\":799317015.25}");
    }
    void identityJsonRoundTrip()
    {
        QFETCH(bool, withModel);
        QFETCH(QByteArray, expected);
        GarminDeviceIdentity identity = sampleIdentity();
        if (!withModel)
            identity.model = std::nullopt;
        const QByteArray text = identity.toJson();
        // Compares the whole text, so spacing and key order are fixed as well. QJsonObject keeps
        // its keys sorted and would put "detectedType" before "deviceId", so output written
        // straight from one would fail here.
        QCOMPARE(text, expected);
        const QJsonObject object = json::parseObject(text);
        QCOMPARE(object.contains(QStringLiteral("model")), withModel);
        QCOMPARE(object.value(QStringLiteral("detectedType")).toString(), QStringLiteral("zumo_xt2"));
        QCOMPARE(object.value(QStringLiteral("lastSeen")).toDouble(), 799317015.25);
        // The fraction .25 is exact in binary, so the time comes back without rounding and full
        // equality can be asked for.
        QCOMPARE(GarminDeviceIdentity::fromJson(object), identity);
    }

    void identityJsonDecoding_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("hasModel");
        // The braces are left off so that rows can append a further key before closing the object.
        const QByteArray base = R"("deviceId":"1","displayName":"XT","detectedType":"zumo_xt3","lastSeen":0)";
        QTest::newRow("minimal") << "{" + base + "}" << true << false;
        // A null model reads the same as a missing one.
        QTest::newRow("null model") << "{" + base + R"(,"model":null})" << true << false;
        QTest::newRow("unknown key ignored") << "{" + base + R"(,"serial":7})" << true << false;
        QTest::newRow("model") << "{" + base + R"(,"model":"XT3"})" << true << true;
        // This row and the next two each drop one key that decoding requires. The last column has
        // no meaning for invalid rows and is just filled with false.
        QTest::newRow("no lastSeen") << QByteArray(R"({"deviceId":"1","displayName":"XT","detectedType":"zumo_xt3"})")
                                     << false << false;
        QTest::newRow("no detectedType") << QByteArray(R"({"deviceId":"1","displayName":"XT","lastSeen":0})") << false
                                         << false;
        QTest::newRow("no deviceId") << QByteArray(R"({"displayName":"XT","detectedType":"zumo_xt3","lastSeen":0})")
                                     << false << false;
        QTest::newRow("type in capitals")
            << QByteArray(R"({"deviceId":"1","displayName":"XT","detectedType":"ZUMO_XT3","lastSeen":0})") << false
            << false;
        // The model is optional, but a value of the wrong type is an error and is not treated as
        // absent.
        QTest::newRow("model not a text") << "{" + base + R"(,"model":3})" << false << false;
        QTest::newRow("lastSeen as text")
            << QByteArray(R"({"deviceId":"1","displayName":"XT","detectedType":"zumo_xt3","lastSeen":"0"})") << false
            << false;
    }
    void identityJsonDecoding()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QFETCH(bool, hasModel);
        // The text in each row is well-formed JSON, so in the invalid rows the exception has to
        // come from decoding the identity.
        const QJsonObject object = json::parseObject(text);
        if (!valid) {
            QVERIFY_THROWS_EXCEPTION(JsonDecodeError, GarminDeviceIdentity::fromJson(object));
            return;
        }
        const GarminDeviceIdentity identity = GarminDeviceIdentity::fromJson(object);
        QCOMPARE(identity.detectedType, GarminDeviceType::zumoXT3);
        // A stored 0 is the reference date itself, since times are counted in seconds from it.
        QCOMPARE(identity.lastSeen, json::referenceDate());
        QCOMPARE(identity.model.has_value(), hasModel);
    }

    void capabilitiesPerModel_data()
    {
        QTest::addColumn<GarminDeviceType>("type");
        QTest::addColumn<bool>("customFolder");
        QTest::addColumn<bool>("perSegment");
        QTest::addColumn<AdventurousLevelSource>("levelSource");
        QTest::addColumn<bool>("profiles");
        QTest::addColumn<QString>("database"); // empty: none
        QTest::addColumn<TripFileVariant>("variant");
        // The rows differ in steps: XT2 adds custom folders and per-segment routing to XT, and XT3
        // also has vehicle profiles with a database path and takes the adventurous level from the
        // GPX file.
        QTest::newRow("XT") << GarminDeviceType::zumoXT << false << false << AdventurousLevelSource::device << false
                            << QString() << TripFileVariant::xt;
        QTest::newRow("XT2") << GarminDeviceType::zumoXT2 << true << true << AdventurousLevelSource::device << false
                             << QString() << TripFileVariant::xt2;
        QTest::newRow("XT3") << GarminDeviceType::zumoXT3 << true << true << AdventurousLevelSource::gpxFile << true
                             << QStringLiteral(".System/SQLite/vehicle_profile.db") << TripFileVariant::xt3;
    }
    void capabilitiesPerModel()
    {
        QFETCH(GarminDeviceType, type);
        QFETCH(bool, customFolder);
        QFETCH(bool, perSegment);
        QFETCH(AdventurousLevelSource, levelSource);
        QFETCH(bool, profiles);
        QFETCH(QString, database);
        QFETCH(TripFileVariant, variant);
        const auto caps = GPXImportDeviceCapabilities::forDeviceType(type);
        QCOMPARE(caps.canUseCustomFolder, customFolder);
        QCOMPARE(caps.supportsPerSegmentRoutingMode, perSegment);
        QCOMPARE(caps.adventurousLevelSource, levelSource);
        QCOMPARE(caps.supportsVehicleProfiles, profiles);
        // Presence is compared first. On a mismatch QCOMPARE leaves the test, so the path below is
        // read only when it exists.
        QCOMPARE(caps.vehicleProfileDatabasePath.has_value(), !database.isEmpty());
        if (!database.isEmpty())
            QCOMPARE(*caps.vehicleProfileDatabasePath, database);
        // Expected to be false for each type, even XT3, so support for profiles alone does not
        // mean that one can be selected.
        QCOMPARE(caps.vehicleProfileSelectionAvailable, false);
        QCOMPARE(caps.tripFileVariant, variant);
    }

    void storageTargetRawValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // -1: none
        // The raw text is shorter than the enumerator name, and the rows further down check that
        // the enumerator names themselves are refused.
        QTest::newRow("internal") << "internal" << int(StorageTarget::internalStorage);
        QTest::newRow("sd_card") << "sd_card" << int(StorageTarget::sdCard);
        QTest::newRow("upper case") << "SD_CARD" << -1;
        QTest::newRow("case name") << "sdCard" << -1;
        QTest::newRow("internalStorage") << "internalStorage" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void storageTargetRawValues()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        const auto target = fromRawValue<StorageTarget>(text);
        QCOMPARE(target.has_value(), expected >= 0);
        if (target) {
            QCOMPARE(int(*target), expected);
            QCOMPARE(rawValue(*target), text);
            QCOMPARE(rawValueToJson(*target), QJsonValue(text));
            QCOMPARE(qHash(*target), qHash(text));
        } else {
            // Plain lookup reports unknown text as an empty optional, while the JSON reader must
            // throw for the same text.
            QVERIFY_THROWS_EXCEPTION(JsonDecodeError, rawValueFromJson<StorageTarget>(QJsonValue(text), "storage"));
        }
    }

    void storageTargetCases()
    {
        const auto& cases = allCases<StorageTarget>();
        QCOMPARE(cases.size(), std::size_t(2));
        // The order is part of the check: internal storage is listed before the card.
        QCOMPARE(cases[0], StorageTarget::internalStorage);
        QCOMPARE(cases[1], StorageTarget::sdCard);
    }
};

WL_TEST_MAIN(ImportTargetDeviceTest)
#include "tst_ImportTargetDevice.moc"
