/*
 * Checks the conversions between values and text that must come out the same on every machine:
 * parsing and formatting numbers, ordering names, and writing UUIDs. Parsers return an optional
 * and accept a text only as a whole, so a refused input yields no value rather than a partial one.
 * Two orders are covered: one for showing names to people, which ignores case and counts digits as
 * numbers, and one by Unicode scalar value. The locale test changes state of the whole process and
 * puts it back.
 */
#include "platform/CLocale.h"
#include "platform/FinderOrder.h"
#include "platform/UuidText.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <clocale>
#include <cstdio>

using namespace wl;

class TextFormsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void parseDouble_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // Refused rows carry 0.0 as a filler; the test compares the value only when the text is
        // valid.
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << "48.1234567" << true << 48.1234567;
        QTest::newRow("negative exponent") << "-1.5e-3" << true << -0.0015;
        QTest::newRow("integer") << "12" << true << 12.0;
        // Not read as 48 with the rest dropped, nor as 48.5.
        QTest::newRow("comma") << "48,5" << false << 0.0;
        // Blanks are not trimmed on either side.
        QTest::newRow("leading blank") << " 1.0" << false << 0.0;
        QTest::newRow("trailing blank") << "1.0 " << false << 0.0;
        QTest::newRow("trailing text") << "1.0m" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        // A digit by Unicode's rules, but not one of the ASCII digits 0 to 9.
        QTest::newRow("non-ascii digit") << QString::fromUtf8("١") << false << 0.0;
    }
    void parseDouble()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(double, value);
        const auto parsed = wl::parseDouble(text);
        QCOMPARE(parsed.has_value(), valid);
        if (valid)
            QCOMPARE(*parsed, value);
    }

    void parseIntegers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("validSigned");
        QTest::addColumn<bool>("validUnsigned");
        QTest::newRow("plain") << "42" << true << true;
        QTest::newRow("plus") << "+42" << true << true;
        // The unsigned parser refuses a minus sign instead of wrapping the value round.
        QTest::newRow("minus") << "-42" << true << false;
        QTest::newRow("int64 min") << "-9223372036854775808" << true << false;
        // 2^63 is one too many for qint64 but well within quint64.
        QTest::newRow("int64 max + 1") << "9223372036854775808" << false << true;
        // 2^64, one past the largest quint64, so neither type can hold it.
        QTest::newRow("uint64 overflow") << "18446744073709551616" << false << false;
        QTest::newRow("sign only") << "-" << false << false;
        QTest::newRow("fraction") << "1.0" << false << false;
        QTest::newRow("blank") << " 1" << false << false;
    }
    void parseIntegers()
    {
        QFETCH(QString, text);
        QFETCH(bool, validSigned);
        QFETCH(bool, validUnsigned);
        QCOMPARE(parseInt64(text).has_value(), validSigned);
        QCOMPARE(parseUInt64(text).has_value(), validUnsigned);
    }

    void formatIgnoresTheUsersLocale()
    {
        // A decimal-comma locale for the process must not leak into file formats.
        const char* previous = std::setlocale(LC_NUMERIC, nullptr);
        // The name is copied because the next setlocale call may overwrite the text behind the
        // returned pointer.
        const QByteArray saved(previous ? previous : "C");
        // Needs the German locale installed on the machine; setlocale returns null without it and
        // the test fails here.
        QVERIFY(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"));
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 48.5);
        QCOMPARE(QByteArray(probe), QByteArray("48,5")); // the locale is really in force
        QCOMPARE(cformat("%.6f|%02X|%s", 48.5, 10, "x"), QStringLiteral("48.500000|0A|x"));
        // Rounded to seven places, not cut off: the digits 0.12345678 become 0.1234568.
        QCOMPARE(cformat("%.7f", -0.1234567891), QStringLiteral("-0.1234568"));
        QCOMPARE(wl::parseDouble(u"2.5"), 2.5);
        // The locale belongs to the process, so later tests would run with the decimal comma if it
        // stayed.
        std::setlocale(LC_NUMERIC, saved.constData());
        QCOMPARE(cformat("%s", ""), QString());
    }

    void finderOrder()
    {
        // The locale is fixed so that the expected order does not depend on the machine's own
        // settings.
        const FinderOrder order{QLocale(QLocale::English, QLocale::UnitedStates)};
        QStringList names{QStringLiteral("Trip 10.trip"), QStringLiteral("trip 2.trip"), QStringLiteral("Trip 1.trip"),
                          QStringLiteral("alpha.gpx"), QStringLiteral("Beta.gpx")};
        order.sort(names);
        // Comparing plain characters would put "Beta" before "alpha" and "Trip 10" before "trip
        // 2". Here case is ignored and 2 counts as less than 10.
        QCOMPARE(names, QStringList({QStringLiteral("alpha.gpx"), QStringLiteral("Beta.gpx"), QStringLiteral("Trip 1.trip"),
                                     QStringLiteral("trip 2.trip"), QStringLiteral("Trip 10.trip")}));
        // Names that differ only in case collate alike and keep their incoming order.
        QStringList same{QStringLiteral("b.gpx"), QStringLiteral("B.gpx")};
        order.sort(same);
        QCOMPARE(same, QStringList({QStringLiteral("b.gpx"), QStringLiteral("B.gpx")}));
        // A result of 0 is why the order above rests on the sort being stable.
        QCOMPARE(order.compare(QStringLiteral("x"), QStringLiteral("X")), 0);
    }

    void unicodeScalarOrder()
    {
        const QString composed = QString::fromUtf8("\xC3\xA9"); // é as one scalar
        const QString decomposed = QString::fromUtf8("e\xCC\x81"); // e + combining acute
        // QString compares code units, so the two spellings of the same letter differ until they
        // are normalized.
        QVERIFY(composed != decomposed);
        QVERIFY(canonicallyEquivalent(composed, decomposed));
        QCOMPARE(compareUnicodeScalars(QStringLiteral("Z"), QStringLiteral("a")), -1); // scalar order, not collation
        QCOMPARE(compareUnicodeScalars(QStringLiteral("ab"), QStringLiteral("a")), 1);
        // The decomposed text starts with a plain "e", which would sort before "f". It comes after
        // only because the accent is composed into the letter first.
        QCOMPARE(compareUnicodeScalars(decomposed, QStringLiteral("f")), 1); // é (U+00E9) after f
        // Astral characters compare by scalar value, not by UTF-16 code unit.
        QCOMPARE(compareUnicodeScalars(QString::fromUtf8("\xF0\x9F\x98\x80"), QString::fromUtf8("\xEF\xBC\xA1")), 1);
    }

    void uuidText()
    {
        const QUuid uuid = QUuid::fromString(u"e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
        QCOMPARE(wl::uuidText(uuid), QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
        QCOMPARE(uuidTextLower(uuid), QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
        QCOMPARE(parseUuid(u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), uuid);
        QCOMPARE(parseUuid(u"e621e1f8-c36c-495a-93fc-0c247a3e6e5f"), uuid);
        // QUuid's own parser accepts braces; parseUuid takes only the bare form with hyphens.
        QVERIFY(!parseUuid(u"{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}"));
        QVERIFY(!parseUuid(u"e621e1f8c36c495a93fc0c247a3e6e5f"));
        // The right length and hyphens, but "g" is not a hexadecimal digit.
        QVERIFY(!parseUuid(u"e621e1f8-c36c-495a-93fc-0c247a3e6e5g"));
        // The leading blank makes up for the dropped last digit, so the text still has 36
        // characters and a check of the length alone would pass it.
        QVERIFY(!parseUuid(u" e621e1f8-c36c-495a-93fc-0c247a3e6e5"));
    }
};

WL_TEST_MAIN(TextFormsTest)
#include "tst_TextForms.moc"
