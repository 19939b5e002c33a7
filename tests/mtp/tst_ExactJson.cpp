/*
 * Checks the JSON parser, its writer and its integer readers with tables of cases. Qt Test runs a
 * slot once for each row made by the slot of the same name ending in _data. The first pair sends
 * texts through parse and write or expects a refusal; the second reads one number as three integer
 * types and compares where each type's range ends.
 */
#include "mtp/ExactJson.h"
#include "platform/StrictJson.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

using namespace dravon;

class ExactJsonTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void texts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("written"); // empty: the text must be refused

        QTest::newRow("whitespace around") << QByteArray(" \t\r\n[1, 2]\n") << QByteArray("[1,2]");
        QTest::newRow("escapes") << QByteArray("[\"a\\\"b\\\\c\\/d\\n\\u0001\"]") << QByteArray("[\"a\\\"b\\\\c/d\\n\\u0001\"]");
        // The two halves combine to U+1F3CD, written out as the four UTF-8 bytes f0 9f 8f 8d.
        QTest::newRow("surrogate pair") << QByteArray("[\"\\ud83c\\udfcd\"]") << QByteArray("[\"\xf0\x9f\x8f\x8d\"]");
        QTest::newRow("raw non-BMP") << QByteArray("[\"\xf0\x9f\x8f\x8d x\"]") << QByteArray("[\"\xf0\x9f\x8f\x8d x\"]");
        // Numbers must survive as text: held as a double, 18446744073709551615 would round up to
        // 2^64 and 1.5e3 would lose its spelling.
        QTest::newRow("numbers kept as written") << QByteArray("[18446744073709551615,-0,1.5e3]")
                                                 << QByteArray("[18446744073709551615,-0,1.5e3]");
        QTest::newRow("literals") << QByteArray("{\"a\":true,\"b\":false,\"c\":null}")
                                  << QByteArray("{\"a\":true,\"b\":false,\"c\":null}");
        QTest::newRow("64 levels") << QByteArray(64, '[') + QByteArray(64, ']') << QByteArray(64, '[') + QByteArray(64, ']');

        QTest::newRow("empty") << QByteArray("") << QByteArray();
        QTest::newRow("lone high surrogate") << QByteArray("[\"\\ud83c\"]") << QByteArray();
        QTest::newRow("lone low surrogate") << QByteArray("[\"\\udfcd\"]") << QByteArray();
        QTest::newRow("raw control character") << QByteArray("[\"a\nb\"]") << QByteArray();
        QTest::newRow("leading zero") << QByteArray("[01]") << QByteArray();
        QTest::newRow("bare dot") << QByteArray("[1.]") << QByteArray();
        QTest::newRow("trailing comma") << QByteArray("[1,]") << QByteArray();
        QTest::newRow("single quotes") << QByteArray("['a']") << QByteArray();
        QTest::newRow("unterminated") << QByteArray("{\"a\":\"b") << QByteArray();
        QTest::newRow("two values") << QByteArray("[] []") << QByteArray();
        // Together with the accepted 64 levels this puts the nesting limit at 64 or 65.
        QTest::newRow("66 levels") << QByteArray(66, '[') + QByteArray(66, ']') << QByteArray();
    }

    void texts()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, written);
        // Empty can stand for a refusal because no JSON value is written as an empty text.
        if (written.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(wl::JsonDecodeError, json::parse(text));
            return;
        }
        QCOMPARE(json::write(json::parse(text)), written);
    }

    void integers_data()
    {
        QTest::addColumn<QByteArray>("number");
        // Expected values are strings so that one column can hold both "error" and numbers up to
        // 2^64-1.
        QTest::addColumn<QString>("asUInt32"); // value or "error"
        QTest::addColumn<QString>("asUInt64");
        QTest::addColumn<QString>("asInt64");
        QTest::newRow("0") << QByteArray("0") << "0" << "0" << "0";
        QTest::newRow("-0") << QByteArray("-0") << "0" << "0" << "0";
        QTest::newRow("1.0") << QByteArray("1.0") << "1" << "1" << "1";
        QTest::newRow("1e3") << QByteArray("1e3") << "1000" << "1000" << "1000";
        // The exponent is applied before the check for a whole number: 2500 / 100 = 25.
        QTest::newRow("2500e-2") << QByteArray("2500e-2") << "25" << "25" << "25";
        QTest::newRow("1.5") << QByteArray("1.5") << "error" << "error" << "error";
        QTest::newRow("-1") << QByteArray("-1") << "error" << "error" << "-1";
        QTest::newRow("2^32-1") << QByteArray("4294967295") << "4294967295" << "4294967295" << "4294967295";
        QTest::newRow("2^32") << QByteArray("4294967296") << "error" << "4294967296" << "4294967296";
        // The first whole number a double cannot hold; a detour through double would give
        // 9007199254740992.
        QTest::newRow("2^53+1") << QByteArray("9007199254740993") << "error" << "9007199254740993" << "9007199254740993";
        QTest::newRow("2^63") << QByteArray("9223372036854775808") << "error" << "9223372036854775808" << "error";
        QTest::newRow("-2^63") << QByteArray("-9223372036854775808") << "error" << "error" << "-9223372036854775808";
        QTest::newRow("2^64-1") << QByteArray("18446744073709551615") << "error" << "18446744073709551615" << "error";
        QTest::newRow("2^64") << QByteArray("18446744073709551616") << "error" << "error" << "error";
        // Too large even for a double, whose range ends near 1.8e308.
        QTest::newRow("1e400") << QByteArray("1e400") << "error" << "error" << "error";
    }

    void integers()
    {
        QFETCH(QByteArray, number);
        QFETCH(QString, asUInt32);
        QFETCH(QString, asUInt64);
        QFETCH(QString, asInt64);
        const json::Value object = json::parse("{\"n\":" + number + "}");
        // Takes any of the readers, whatever integer type it returns. Only a JsonDecodeError turns
        // into "error"; another exception escapes and fails the test.
        auto read = [&](auto reader) -> QString {
            try {
                return QString::number(reader(object, QStringLiteral("n")));
            } catch (const wl::JsonDecodeError&) {
                return QStringLiteral("error");
            }
        };
        QCOMPARE(read(json::requireUInt32), asUInt32);
        QCOMPARE(read(json::requireUInt64), asUInt64);
        QCOMPARE(read(json::requireInt64), asInt64);
    }
};

WL_TEST_MAIN(ExactJsonTest)
#include "tst_ExactJson.moc"
