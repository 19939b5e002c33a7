/*
 * Checks how three records are turned into JSON and back: a vehicle profile, the extracted data
 * that holds a set of profiles, and the stored description of a device. Encoding is compared with
 * literal JSON, then decoded again and compared with the starting value. Tables of altered or
 * damaged input show which faults raise JsonDecodeError and which are accepted with default
 * values. The extracted data also has an older form, with one profile's fields at the top level,
 * and the tables fix when that form is used.
 */
#include "model/ExtractedDeviceData.h"
#include "model/StoredDeviceInfo.h"
#include "platform/StrictJson.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace wl;

namespace {

// Only id, hash and name vary. The fixed truck type 2, transport mode 1 and level 3 differ from
// one another and from zero, so swapped or dropped fields show up in a comparison.
VehicleProfileEntry profile(quint32 id, quint32 hash, const QString& name)
{
    return VehicleProfileEntry{id, hash, name, 2, QStringLiteral("00010203-0405-0607-0809-0a0b0c0d0e0f"), 1, 3};
}

QJsonObject parse(const char* text)
{
    return json::parseObject(QByteArray(text));
}

} // namespace

class DeviceDataRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void profileJsonKeys()
    {
        // 0xCAFEBABE is 3405691582, above the signed 32-bit limit of 2147483647, so a hash written
        // as a signed number would come out negative and fail.
        const QJsonObject object = profile(3, 0xCAFEBABE, QStringLiteral("Ténéré")).toJson();
        // QJsonObject equality ignores the order of keys but not their number: a missing or
        // additional key fails.
        QCOMPARE(object, parse(R"({"vehicleId":3,"vehicleProfileHash":3405691582,"vehicleProfileName":"Ténéré","vehicleProfileTruckType":2,)"
                               R"("vehicleProfileGuid":"00010203-0405-0607-0809-0a0b0c0d0e0f","vehicleTransportMode":1,"vehicleAdventurousLevel":3})"));
        QCOMPARE(VehicleProfileEntry::fromJson(object), profile(3, 0xCAFEBABE, QStringLiteral("Ténéré")));
    }

    // Each row spoils a single key of an otherwise valid profile.
    void profileDecodeFailures_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // undefined: key removed
        QTest::newRow("missing name") << "vehicleProfileName" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("missing guid") << "vehicleProfileGuid" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("hash as text") << "vehicleProfileHash" << QJsonValue(QStringLiteral("12"));
        QTest::newRow("negative id") << "vehicleId" << QJsonValue(-1);
        // 4294967296 is 2^32, one more than quint32 can hold; cutting it to 32 bits would give a
        // plausible id of 0, so it must be refused instead.
        QTest::newRow("id beyond 32 bits") << "vehicleId" << QJsonValue(qint64(4294967296));
        // 256 is the first number that does not fit in eight bits, where it would wrap to 0.
        QTest::newRow("truck type 256") << "vehicleProfileTruckType" << QJsonValue(256);
        QTest::newRow("fractional level") << "vehicleAdventurousLevel" << QJsonValue(1.5);
        // A key that is present with null is refused just like one that is missing.
        QTest::newRow("null mode") << "vehicleTransportMode" << QJsonValue(QJsonValue::Null);
    }
    void profileDecodeFailures()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        // Starting from a complete object makes the one changed key the sole cause of the
        // exception.
        QJsonObject object = profile(1, 2, QStringLiteral("x")).toJson();
        if (value.isUndefined())
            object.remove(key);
        else
            object.insert(key, value);
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, VehicleProfileEntry::fromJson(object));
    }

    void extractedDataRoundTrip()
    {
        ExtractedDeviceData data;
        // The largest quint32, which must come through both the JSON value and its text unchanged.
        data.avoidancesChangedTimeAtSave = 4294967295u;
        // Inserted as 7 and then 3, but expected in the array as 3 and then 7: the output is
        // ordered by id, not by insertion.
        data.insertProfile(profile(7, 70, QStringLiteral("Seven")));
        data.insertProfile(profile(3, 30, QStringLiteral("Three")));
        const QJsonObject object = data.toJson();
        const QJsonArray profiles = object.value(QStringLiteral("vehicleProfiles")).toArray();
        QCOMPARE(profiles.size(), 2);
        QCOMPARE(profiles[0].toObject().value(QStringLiteral("vehicleId")).toInteger(), 3);
        QCOMPARE(profiles[1].toObject().value(QStringLiteral("vehicleId")).toInteger(), 7);
        QCOMPARE(object.value(QStringLiteral("avoidancesChangedTimeAtSave")).toInteger(), qint64(4294967295u));
        // Just the time and the list: the keys of the older form are not written beside them.
        QCOMPARE(object.size(), 2);

        // Goes through serialized text, not just the object in memory, so number formatting is
        // tested as well.
        const ExtractedDeviceData decoded = ExtractedDeviceData::fromJson(json::parseObject(json::serialize(object)));
        QCOMPARE(decoded, data);
        QCOMPARE(decoded.vehicleProfiles.at(7).vehicleProfileName, QStringLiteral("Seven"));
    }

    // Where valid is false, the slot returns before it uses time and profiles, so their values in
    // those rows have no effect.
    void extractedDataDecoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<quint32>("time");
        QTest::addColumn<QList<VehicleProfileEntry>>("profiles");
        QTest::newRow("empty list") << R"({"avoidancesChangedTimeAtSave":0,"vehicleProfiles":[]})" << true << 0u << QList<VehicleProfileEntry>{};
        // The time is the one key that is required; without profile keys the set is simply empty.
        QTest::newRow("time only") << R"({"avoidancesChangedTimeAtSave":1234})" << true << 1234u << QList<VehicleProfileEntry>{};
        // Fixes the defaults of the older form: id 0, the name Motorcycle, truck type 0, no guid,
        // mode 0 and level 2.
        QTest::newRow("older form, hash only")
            << R"({"avoidancesChangedTimeAtSave":5,"vehicleProfileHash":99})" << true << 5u
            << QList<VehicleProfileEntry>{VehicleProfileEntry{0, 99, QStringLiteral("Motorcycle"), 0, QString(), 0, 2}};
        // The level of 0 given here must be kept and not be mistaken for a missing value, which
        // would become 2.
        QTest::newRow("older form, all fields")
            << R"({"avoidancesChangedTimeAtSave":5,"vehicleId":4,"vehicleProfileHash":99,"vehicleProfileName":"Road","vehicleProfileTruckType":1,)"
               R"("vehicleProfileGuid":"ab","vehicleTransportMode":6,"vehicleAdventurousLevel":0})"
            << true << 5u << QList<VehicleProfileEntry>{VehicleProfileEntry{4, 99, QStringLiteral("Road"), 1, QStringLiteral("ab"), 6, 0}};
        // The hash decides whether the older form holds a profile at all. An id and a name without
        // it give no profile, and no error either.
        QTest::newRow("older form without hash") << R"({"avoidancesChangedTimeAtSave":5,"vehicleId":4,"vehicleProfileName":"Road"})" << true << 5u
                                                 << QList<VehicleProfileEntry>{};
        // An object in place of the array counts as no list, so the hash at the top level is read
        // and gives one profile with id 0.
        QTest::newRow("profiles of another shape fall back to the older form")
            << R"({"avoidancesChangedTimeAtSave":5,"vehicleProfiles":{"3":{}},"vehicleProfileHash":1})" << true << 5u
            << QList<VehicleProfileEntry>{VehicleProfileEntry{0, 1, QStringLiteral("Motorcycle"), 0, QString(), 0, 2}};
        // Both entries have id 3, so hash 2 with name "b" replaces hash 1 with name "a" and one
        // profile remains. The empty guid text equals the expected QString().
        QTest::newRow("duplicate ids: the later entry wins")
            << R"({"avoidancesChangedTimeAtSave":1,"vehicleProfiles":[)"
               R"({"vehicleId":3,"vehicleProfileHash":1,"vehicleProfileName":"a","vehicleProfileTruckType":0,"vehicleProfileGuid":"","vehicleTransportMode":0,"vehicleAdventurousLevel":2},)"
               R"({"vehicleId":3,"vehicleProfileHash":2,"vehicleProfileName":"b","vehicleProfileTruckType":0,"vehicleProfileGuid":"","vehicleTransportMode":0,"vehicleAdventurousLevel":2}]})"
            << true << 1u << QList<VehicleProfileEntry>{VehicleProfileEntry{3, 2, QStringLiteral("b"), 0, QString(), 0, 2}};
        QTest::newRow("no time") << R"({"vehicleProfiles":[],"vehicleProfileHash":1})" << false << 0u << QList<VehicleProfileEntry>{};
        QTest::newRow("time as text") << R"({"avoidancesChangedTimeAtSave":"5"})" << false << 0u << QList<VehicleProfileEntry>{};
        QTest::newRow("negative time") << R"({"avoidancesChangedTimeAtSave":-1})" << false << 0u << QList<VehicleProfileEntry>{};
        // Once the list is an array, a bad entry fails the whole decoding; it is neither skipped
        // nor a reason to try the older form.
        QTest::newRow("damaged profile entry")
            << R"({"avoidancesChangedTimeAtSave":1,"vehicleProfiles":[{"vehicleId":3,"vehicleProfileHash":1}]})" << false << 0u
            << QList<VehicleProfileEntry>{};
        // Defaults cover missing keys only: a name that is present as a number is an error and
        // does not turn into Motorcycle.
        QTest::newRow("older form with a wrong kind") << R"({"avoidancesChangedTimeAtSave":1,"vehicleProfileHash":1,"vehicleProfileName":7})" << false
                                                      << 0u << QList<VehicleProfileEntry>{};
    }
    void extractedDataDecoding()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(quint32, time);
        QFETCH(QList<VehicleProfileEntry>, profiles);
        // Parsed outside the exception check, so the exception expected below can come only from
        // fromJson().
        const QJsonObject object = json::parseObject(text.toUtf8());
        if (!valid) {
            QVERIFY_THROWS_EXCEPTION(JsonDecodeError, ExtractedDeviceData::fromJson(object));
            return;
        }
        const ExtractedDeviceData data = ExtractedDeviceData::fromJson(object);
        QCOMPARE(data.avoidancesChangedTimeAtSave, time);
        // With equal counts and distinct ids in each row, finding every expected profile proves
        // that there are no others. The cast is needed because QCOMPARE wants the same type on
        // both sides.
        QCOMPARE(data.vehicleProfiles.size(), std::size_t(profiles.size()));
        for (const VehicleProfileEntry& expected : profiles)
            QCOMPARE(data.vehicleProfiles.at(expected.vehicleId), expected);
    }

    void emptyValue()
    {
        QCOMPARE(ExtractedDeviceData::empty.avoidancesChangedTimeAtSave, 0u);
        QVERIFY(ExtractedDeviceData::empty.vehicleProfiles.empty());
        // The empty list is written out, not left away.
        QCOMPARE(json::serialize(ExtractedDeviceData::empty.toJson()), QByteArray(R"({"avoidancesChangedTimeAtSave":0,"vehicleProfiles":[]})"));
    }

    void storedInfoJson()
    {
        // The date is 786543210987 ms after the reference date and appears in the JSON as
        // 786543210.987, in seconds with the milliseconds as the fraction. Display name and model
        // disagree here, which shows that neither is derived from the other.
        const StoredDeviceInfo info{QStringLiteral("3996281755"), QStringLiteral("zūmo XT2"),
                                    json::referenceDate().addMSecs(786543210987), GarminDeviceType::zumoXT3};
        const QJsonObject object = info.toJson();
        QCOMPARE(object, parse(R"({"deviceId":"3996281755","deviceDisplayName":"zūmo XT2","extractedDate":786543210.987,"sourceDeviceType":"zumo_xt3"})"));
        QCOMPARE(StoredDeviceInfo::fromJson(json::parseObject(json::serialize(object))), info);
        QCOMPARE(info.id(), QStringLiteral("3996281755"));

        StoredDeviceInfo other = info;
        // One millisecond is enough to make two records unequal, so equality does not round the
        // date to seconds.
        other.extractedDate = other.extractedDate.addMSecs(1);
        QVERIFY(!(other == info));
    }

    void storedInfoDecodeFailures_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("missing date") << R"({"deviceId":"1","deviceDisplayName":"a","sourceDeviceType":"zumo_xt"})";
        // The old key is not read as a substitute for extractedDate, so such a record fails like
        // one without a date.
        QTest::newRow("legacy date key") << R"({"deviceId":"1","deviceDisplayName":"a","acquiredDate":1,"sourceDeviceType":"zumo_xt"})";
        // An unknown model is an error; there is no fallback to a known one.
        QTest::newRow("unknown model") << R"({"deviceId":"1","deviceDisplayName":"a","extractedDate":1,"sourceDeviceType":"zumo_396"})";
        QTest::newRow("missing model") << R"({"deviceId":"1","deviceDisplayName":"a","extractedDate":1})";
        QTest::newRow("date as text") << R"({"deviceId":"1","deviceDisplayName":"a","extractedDate":"1","sourceDeviceType":"zumo_xt"})";
        // A numeric id is not converted to text.
        QTest::newRow("id as number") << R"({"deviceId":1,"deviceDisplayName":"a","extractedDate":1,"sourceDeviceType":"zumo_xt"})";
    }
    void storedInfoDecodeFailures()
    {
        QFETCH(QString, text);
        // Parsing is part of the checked expression here, so new rows need well-formed JSON if the
        // failure is to come from the record itself.
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, StoredDeviceInfo::fromJson(json::parseObject(text.toUtf8())));
    }
};

WL_TEST_MAIN(DeviceDataRecordsTest)
#include "tst_DeviceDataRecords.moc"
