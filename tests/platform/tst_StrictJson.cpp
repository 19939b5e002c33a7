/*
 * Checks JSON reading that refuses a doubtful value instead of converting it. Text first goes
 * through parseObject or parseArray, which also fix the kind of the top level; the require and
 * optional functions then fetch a key as one exact type. Failures at either stage are reported as
 * JsonDecodeError, so a caller has one exception to handle. Dates are held as plain numbers of
 * seconds.
 */
#include "platform/StrictJson.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

using namespace wl;

class StrictJsonTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void integersInRange_data()
    {
        QTest::addColumn<QByteArray>("text");
        // Two columns, because the same number may fit one type and not the other.
        QTest::addColumn<bool>("fitsUInt32");
        QTest::addColumn<bool>("fitsInt64");
        QTest::newRow("zero") << QByteArray("{\"v\":0}") << true << true;
        QTest::newRow("uint32 max") << QByteArray("{\"v\":4294967295}") << true << true;
        // One past the largest quint32; wrapping would turn it into 0.
        QTest::newRow("uint32 max + 1") << QByteArray("{\"v\":4294967296}") << false << true;
        QTest::newRow("negative") << QByteArray("{\"v\":-1}") << false << true;
        // Accepted because its value is whole, although it is written with a decimal point. 3.5 in
        // the next row is refused, not truncated.
        QTest::newRow("integral double") << QByteArray("{\"v\":3.0}") << true << true;
        QTest::newRow("fraction") << QByteArray("{\"v\":3.5}") << false << false;
        QTest::newRow("int64 max") << QByteArray("{\"v\":9223372036854775807}") << false << true;
        QTest::newRow("beyond int64") << QByteArray("{\"v\":9223372036854775808}") << false << false;
        // A string is not parsed as a number, even if it holds digits. Likewise true does not
        // count as 1, nor null as 0.
        QTest::newRow("string") << QByteArray("{\"v\":\"1\"}") << false << false;
        QTest::newRow("bool") << QByteArray("{\"v\":true}") << false << false;
        QTest::newRow("null") << QByteArray("{\"v\":null}") << false << false;
    }
    void integersInRange()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, fitsUInt32);
        QFETCH(bool, fitsInt64);
        const QJsonObject object = json::parseObject(text);
        // The accepted cases have no comparison: an exception thrown here would fail the test by
        // itself.
        if (fitsUInt32)
            json::requireInt<quint32>(object, QStringLiteral("v"));
        else
            QVERIFY_THROWS_EXCEPTION(JsonDecodeError, json::requireInt<quint32>(object, QStringLiteral("v")));
        if (fitsInt64)
            json::requireInt<qint64>(object, QStringLiteral("v"));
        else
            QVERIFY_THROWS_EXCEPTION(JsonDecodeError, json::requireInt<qint64>(object, QStringLiteral("v")));
    }

    void largeIntegersStayExact()
    {
        const QJsonObject object = json::parseObject(
            "{\"a\":9007199254740993,\"b\":18446744073709551615,\"c\":9223372036854775809,\"d\":1e3}");
        // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. A detour
        // through double would give 9007199254740992.
        QCOMPARE(json::requireInt<qint64>(object, QStringLiteral("a")), qint64(9007199254740993LL));
        QCOMPARE(json::requireInt<quint64>(object, QStringLiteral("a")), quint64(9007199254740993ULL));
        // Beyond the signed 64-bit range the parser keeps only a rounded double: refused, never rounded.
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, json::requireInt<qint64>(object, QStringLiteral("b")));
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, json::requireInt<quint64>(object, QStringLiteral("b")));
        // As a double this becomes 9223372036854775808, which is whole and within the range of
        // quint64. A range check alone would therefore let a wrong number through.
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, json::requireInt<quint64>(object, QStringLiteral("c")));
        // Exponent forms are integers while they stay exact.
        QCOMPARE(json::requireInt<quint32>(object, QStringLiteral("d")), quint32(1000));
    }

    void missingKeysAndKinds()
    {
        // One key for each kind of JSON value, so every getter can be tried on its own kind and on
        // a wrong one.
        const QJsonObject object = json::parseObject("{\"s\":\"x\",\"n\":null,\"b\":false,\"d\":1.5,\"o\":{},\"a\":[]}");
        QCOMPARE(json::requireString(object, QStringLiteral("s")), QStringLiteral("x"));
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, json::requireString(object, QStringLiteral("missing")));
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, json::requireString(object, QStringLiteral("n")));
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, json::requireString(object, QStringLiteral("b")));
        // Missing and null both count as absent for an optional key, but a value of the wrong type
        // still throws, so a mistake in the data is not taken for absence.
        QVERIFY(!json::optionalString(object, QStringLiteral("missing")));
        QVERIFY(!json::optionalString(object, QStringLiteral("n")));
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, json::optionalString(object, QStringLiteral("d")));
        // A false that is present must be returned, not treated as missing.
        QCOMPARE(json::requireBool(object, QStringLiteral("b")), false);
        QCOMPARE(json::requireDouble(object, QStringLiteral("d")), 1.5);
        // These two pass by not throwing; even an empty object or array satisfies them.
        json::requireObject(object, QStringLiteral("o"));
        json::requireArray(object, QStringLiteral("a"));
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, json::requireArray(object, QStringLiteral("o")));
    }

    void malformedTextFails()
    {
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, json::parseObject("{\"a\":"));
        // Valid JSON, but with the wrong kind at the top level, which fails just like broken text.
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, json::parseObject("[1]"));
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, json::parseArray("{}"));
        // Empty input is an error, not an empty object.
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, json::parseObject(""));
    }

    void datesCountSecondsFrom2001()
    {
        const QDateTime date(QDate(2026, 12, 13), QTime(10, 30, 15, 250), Qt::UTC);
        const QJsonValue value = json::fromDate(date);
        // From 2001-01-01 to 2026-12-13 there are 9477 days, or 818812800 seconds. 10:30:15 adds
        // 37815, and the 250 milliseconds add 0.25, which a double holds exactly.
        QCOMPARE(value.toDouble(), 818850615.25);
        QCOMPARE(json::toDate(value, QStringLiteral("d")), date);
        // Zero is the start of the count itself, so it is a valid date and not an absent one.
        QCOMPARE(json::toDate(QJsonValue(0), QStringLiteral("d")), QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
        // Only numbers are dates here; ISO text is refused.
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, json::toDate(QJsonValue(QStringLiteral("2026-12-13")), QStringLiteral("d")));
    }
};

WL_TEST_MAIN(StrictJsonTest)
#include "tst_StrictJson.moc"
