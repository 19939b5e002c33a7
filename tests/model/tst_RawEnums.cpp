/*
 * Checks how two enums turn into text and back. A lookup by text gives an empty optional unless
 * the text matches exactly, while the JSON decoder throws. Qt Test calls each _data slot first to
 * fill a table of named rows, then runs the slot of the same name once for each row.
 */
#include "model/DeviceArea.h"
#include "model/GarminDeviceType.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QJsonObject>

using namespace wl;

// Since the class with Q_OBJECT sits in a .cpp file, its moc output has to be included at the end
// of the same file, or its meta-object code is missing at link time.
class RawEnumsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds this slot by its name and runs it once before the first test.
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void deviceAreaFromRawValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // -1: no area
        QTest::newRow("exact") << "fileManager" << int(DeviceArea::fileManager);
        QTest::newRow("capital first letter") << "FileManager" << -1;
        QTest::newRow("underscore") << "file_manager" << -1;
        QTest::newRow("trailing blank") << "fileManager " << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("trackLogs") << "trackLogs" << int(DeviceArea::trackLogs);
    }
    void deviceAreaFromRawValue()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        const auto area = fromRawValue<DeviceArea>(text);
        if (expected < 0)
            QVERIFY(!area.has_value());
        else
            QCOMPARE(int(area.value()), expected);
    }

    void deviceAreaListAndTexts()
    {
        const auto& cases = allCases<DeviceArea>();
        QCOMPARE(cases.size(), std::size_t(9));
        QCOMPARE(cases.front(), DeviceArea::routes);
        QCOMPARE(cases.back(), DeviceArea::fileManager);
        QCOMPARE(id(DeviceArea::trackLogs), QStringLiteral("trackLogs"));
        QCOMPARE(title(DeviceArea::waypoints), QStringLiteral("Waypoints / Favorites"));
        QCOMPARE(systemImage(DeviceArea::trackLogs), QStringLiteral("shoeprints.fill"));
        // Two cases sharing one text would fail here, because one text can lead back to only one
        // case.
        for (DeviceArea area : cases)
            QCOMPARE(fromRawValue<DeviceArea>(rawValue(area)), area);
    }

    void deviceTypeExactMatchOnly()
    {
        QCOMPARE(fromRawValue<GarminDeviceType>(u"zumo_xt"), GarminDeviceType::zumoXT);
        QCOMPARE(fromRawValue<GarminDeviceType>(u"zumo_xt3"), GarminDeviceType::zumoXT3);
        QVERIFY(!fromRawValue<GarminDeviceType>(u"ZUMO_XT2"));
        QVERIFY(!fromRawValue<GarminDeviceType>(u"zumoXT2"));
        // The enum hashes like its text, so both land on the same value under the default seed.
        QCOMPARE(qHash(GarminDeviceType::zumoXT2), qHash(QStringLiteral("zumo_xt2")));
    }

    void deviceTypeJson_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("valid");
        QTest::newRow("xt3") << QJsonValue(QStringLiteral("zumo_xt3")) << true;
        QTest::newRow("other model") << QJsonValue(QStringLiteral("zumo_396")) << false;
        QTest::newRow("capitals") << QJsonValue(QStringLiteral("ZUMO_XT3")) << false;
        QTest::newRow("number") << QJsonValue(3) << false;
        QTest::newRow("null") << QJsonValue() << false;
    }
    void deviceTypeJson()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, valid);
        if (!valid) {
            QVERIFY_THROWS_EXCEPTION(JsonDecodeError, rawValueFromJson<GarminDeviceType>(value, QStringLiteral("type")));
            return;
        }
        const auto type = rawValueFromJson<GarminDeviceType>(value, QStringLiteral("type"));
        // The single valid row holds zumo_xt3, which is why the expected case can be fixed.
        // Another valid row would need a column of its own for it.
        QCOMPARE(type, GarminDeviceType::zumoXT3);
        QCOMPARE(rawValueToJson(type), value);
    }
};

WL_TEST_MAIN(RawEnumsTest)
#include "tst_RawEnums.moc"
