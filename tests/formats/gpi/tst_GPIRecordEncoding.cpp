/*
 * Pins, byte for byte, how GPIFileBuilder encodes the pieces of a GPI file: texts, coordinates,
 * record headers, address and contact payloads, and media records. Each test calls a static
 * builder function on a buffer of its own and compares the result with bytes spelled out in hex,
 * so the tests share no state and can run in any order. Numbers are little-endian throughout.
 * Refused input must raise GPIBuildError, and where the buffer is checked afterwards it must be
 * unchanged.
 */
#include "formats/gpi/GPIFileBuilder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <cmath>
#include <limits>

using namespace wl;

// Declared before the first data table that uses them.
Q_DECLARE_METATYPE(wl::GPIPOIAddress)
Q_DECLARE_METATYPE(wl::GPIPOIContact)

namespace {

// Two digits make one byte, and zero bytes are kept, which a plain string literal converted to
// QByteArray would not do.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

} // namespace

class GPIRecordEncodingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void texts_data()
    {
        QTest::addColumn<bool>("lstring");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        // The first number, 7, counts what follows it: two bytes for the language "EN", two for
        // the text length and three for the text. The text length 3 comes after the language.
        QTest::newRow("LString abc") << true << QStringLiteral("abc") << hex("07000000454E0300616263");
        QTest::newRow("LString empty") << true << QString() << hex("04000000454E0000");
        // The letter is one character but two bytes in UTF-8, C3 BC. Both lengths follow the
        // bytes: 2 for the text and 2 + 2 + 2 = 6 in front.
        QTest::newRow("LString umlaut counts bytes") << true << QStringLiteral("\u00FC") << hex("06000000454E0200C3BC");
        // A PString has neither the outer length nor the language, just a 16-bit byte count and
        // the text.
        QTest::newRow("PString abc") << false << QStringLiteral("abc") << hex("0300616263");
        QTest::newRow("PString empty") << false << QString() << hex("0000");
    }

    void texts()
    {
        QFETCH(bool, lstring);
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        // Starting with a byte already in the buffer shows that the writers append and leave
        // earlier content alone.
        QByteArray buffer("x");
        if (lstring)
            GPIFileBuilder::writeLString(buffer, text);
        else
            GPIFileBuilder::writePString(buffer, text);
        QCOMPARE(buffer, QByteArray("x") + expected);
    }

    // 65535 bytes is the most a 16-bit length holds; one more byte is refused, never cut.
    void textLimits()
    {
        QByteArray buffer;
        GPIFileBuilder::writeLString(buffer, QString(65535, QLatin1Char('a')));
        // Eight bytes precede the text: four for the outer length, two for the language and two
        // for the text length. The last two, at offset 6, must read FFFF.
        QCOMPARE(buffer.size(), 8 + 65535);
        QCOMPARE(buffer.mid(6, 2), hex("FFFF"));

        // This has 65535 characters, which would fit, but its last one takes two bytes, making
        // 65536. A check that counted characters would let it through.
        const QString tooLong = QString(65534, QLatin1Char('a')) + QStringLiteral("\u00FC");
        for (bool lstring : { true, false }) {
            QByteArray untouched("keep");
            try {
                if (lstring)
                    GPIFileBuilder::writeLString(untouched, tooLong);
                else
                    GPIFileBuilder::writePString(untouched, tooLong);
                QFAIL("a text of 65536 bytes was written");
            } catch (const GPIBuildError& error) {
                QCOMPARE(error.kind(), GPIBuildError::Kind::textTooLong);
                QCOMPARE(error.count(), qsizetype(65536));
            }
            // The length has to be checked before the first byte is appended, otherwise half a
            // header would stay behind in the caller's buffer.
            QCOMPARE(untouched, QByteArray("keep"));
        }
        // The overload that takes bytes already encoded has to keep the same limit.
        QVERIFY_THROWS_EXCEPTION(GPIBuildError, GPIFileBuilder::writePString(buffer, QByteArray(65536, 'b')));
    }

    // The message quotes the text as it is, also where it holds placeholders of its own.
    void textTooLongQuotesTheText()
    {
        // The start is 13 characters long, so the whole is 13 + 65530 = 65543 bytes. If the text
        // were inserted with one arg() call and the size with a later one, its own %1 or %2 would
        // be replaced as well.
        const QString tooLong = QStringLiteral("100%1 %2 sure") + QString(65530, QLatin1Char('a'));
        QByteArray buffer;
        try {
            GPIFileBuilder::writeLString(buffer, tooLong);
            QFAIL("a text of 65543 bytes was written");
        } catch (const GPIBuildError& error) {
            // The quote is cut to 40 characters, the 13 from the start and 27 letters, followed by
            // an ellipsis. The size given is that of the full text.
            QCOMPARE(QString::fromUtf8(error.what()),
                QStringLiteral("The text \u201C100%1 %2 sure") + QString(27, QLatin1Char('a'))
                    + QStringLiteral(
                        "\u2026\u201D is 65543 bytes long; a POI file holds at most 65535 bytes per text."));
        }
    }

    void coordinates_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<QByteArray>("expected");
        // Degrees are multiplied by 2^31 / 180 and stored as 32 bits, low byte first: 45 becomes
        // 2^29, or 20000000 in hex. 12.5 becomes 149130808.9, which rounds to 149130809, or
        // 08E38E39.
        QTest::newRow("45") << 45.0 << hex("00000020");
        QTest::newRow("-90") << -90.0 << hex("000000C0");
        QTest::newRow("-0.5") << -0.5 << hex("50FAA4FF");
        QTest::newRow("12.5") << 12.5 << hex("398EE308");
        // +180 comes to 2^31, one more than a signed 32-bit number holds. Its low 32 bits are the
        // same as those of -180, so both ends of the range share one encoding.
        QTest::newRow("+180") << 180.0 << hex("00000080");
        QTest::newRow("-180") << -180.0 << hex("00000080");
        QTest::newRow("0") << 0.0 << hex("00000000");
        // Half a semicircle rounds away from zero on both sides.
        QTest::newRow("+half unit") << 180.0 / 4294967296.0 << hex("01000000");
        // Minus half a unit becomes -1, all bits set. Rounding by adding 0.5 and taking the floor
        // would give 0 here.
        QTest::newRow("-half unit") << -180.0 / 4294967296.0 << hex("FFFFFFFF");
        // Beyond the valid range only the low 32 bits are kept.
        QTest::newRow("540 is 180") << 540.0 << hex("00000080");
        // An empty expectation means that only the size of four bytes is checked. Converting a
        // double this large straight to an integer type is undefined in C++, so the value has to
        // be reduced first.
        QTest::newRow("huge") << 1e300 * 360.0 << QByteArray();
    }

    void coordinates()
    {
        QFETCH(double, degrees);
        QFETCH(QByteArray, expected);
        QByteArray buffer;
        GPIFileBuilder::writeCoordinate(buffer, degrees);
        QCOMPARE(buffer.size(), 4);
        if (!expected.isEmpty())
            QCOMPARE(buffer, expected);
    }

    void nonFiniteCoordinatesAreRefused_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("+inf") << std::numeric_limits<double>::infinity();
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity();
    }

    void nonFiniteCoordinatesAreRefused()
    {
        QFETCH(double, degrees);
        QByteArray buffer;
        try {
            GPIFileBuilder::writeCoordinate(buffer, degrees);
            QFAIL("a non-finite coordinate was written");
        } catch (const GPIBuildError& error) {
            QCOMPARE(error.kind(), GPIBuildError::Kind::invalidCoordinate);
        }
        // The refusal must come before anything is appended.
        QVERIFY(buffer.isEmpty());
    }

    void records()
    {
        QByteArray plain;
        GPIFileBuilder::writeRecord(plain, 7, 0, QByteArray("12345"));
        // The header is eight bytes: type 7 and flags 0 with 16 bits each, then the payload size 5
        // with 32 bits.
        QCOMPARE(plain, hex("0700000005000000") + "12345");

        QByteArray withExtra;
        GPIFileBuilder::writeRecord(withExtra, 7, 0, QByteArray("abc"), QByteArray("defg"));
        // An extra part sets flag 8 and adds a second length. The first, 7, covers both parts (3 +
        // 4) but not the second length field itself; the second, 3, tells where the main part
        // ends.
        QCOMPARE(withExtra, hex("07000800070000000300000061626364656667"));

        // An empty extra part is no extra part: the flags stay as given.
        QByteArray emptyExtra;
        // Flag 8 comes from the caller here, and the header still has a single length, 2. The
        // second length depends on the extra part, not on the flag.
        GPIFileBuilder::writeRecord(emptyExtra, 2, 8, QByteArray("ab"), QByteArray());
        QCOMPARE(emptyExtra, hex("0200080002000000") + "ab");

        QByteArray end;
        GPIFileBuilder::writeRecord(end, 0xFFFF, 0, QByteArray());
        QCOMPARE(end, hex("FFFF000000000000"));
    }

    void addresses_data()
    {
        QTest::addColumn<GPIPOIAddress>("address");
        QTest::addColumn<QByteArray>("expected");
        GPIPOIAddress postal;
        postal.postalCode = QStringLiteral("12345");
        // The payload opens with a 16-bit mask of the fields present. The postal code is bit 3, so
        // the mask is 8, followed by the length 5 and the text.
        QTest::newRow("postal code only") << postal << hex("08000500") + "12345";

        GPIPOIAddress empty;
        // A field set to an empty text counts as absent. With no field left there is no payload at
        // all, rather than a mask of zero.
        empty.city = QString();
        empty.street = QString();
        QTest::newRow("only empty fields") << empty << QByteArray();
        QTest::newRow("nothing") << GPIPOIAddress {} << QByteArray();

        GPIPOIAddress all { QStringLiteral("C"), QStringLiteral("Y"), QStringLiteral("S"), QStringLiteral("P"),
            QStringLiteral("R"), QStringLiteral("H") };
        // Six fields set bits 0 to 5, which makes 3F. The fourth and sixth, postal code and house
        // number, are PStrings; the other four are LStrings with the language in front.
        QTest::newRow("every field in mask order")
            << all
            << hex("3F00") + hex("05000000454E0100") + "C" + hex("05000000454E0100") + "Y" + hex("05000000454E0100")
                + "S" + hex("0100") + "P" + hex("05000000454E0100") + "R" + hex("0100") + "H";
        // Fields are taken as they are: a blank is a present field.
        GPIPOIAddress blank;
        blank.houseNumber = QStringLiteral(" ");
        QTest::newRow("blank house number") << blank << hex("20000100") + " ";
    }

    void addresses()
    {
        QFETCH(GPIPOIAddress, address);
        QFETCH(QByteArray, expected);
        const std::optional<QByteArray> payload = GPIFileBuilder::makeAddressPayload(address);
        // An empty expectation stands for "no payload", so the optional must be empty too and not
        // hold zero bytes.
        QCOMPARE(payload.has_value(), !expected.isEmpty());
        if (payload)
            QCOMPARE(*payload, expected);
    }

    void contacts_data()
    {
        QTest::addColumn<GPIPOIContact>("contact");
        QTest::addColumn<QByteArray>("expected");
        GPIPOIContact phoneAndLink;
        phoneAndLink.link = QStringLiteral("w");
        phoneAndLink.phone = QStringLiteral("12");
        phoneAndLink.email = QString();
        // Phone is bit 0 and link bit 4, giving 11 in hex. The texts follow in the order of the
        // bits, although link was assigned first, and the empty e-mail leaves no trace.
        QTest::newRow("phone and link") << phoneAndLink << hex("1100") + hex("0200") + "12" + hex("0100") + "w";
        GPIPOIContact all { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
            QStringLiteral("e") };
        // Five fields fill bits 0 to 4, making 1F. Unlike in an address, each one is a PString.
        QTest::newRow("every field") << all
                                     << hex("1F00") + hex("0100") + "a" + hex("0100") + "b" + hex("0100") + "c"
                + hex("0100") + "d" + hex("0100") + "e";
        QTest::newRow("nothing") << GPIPOIContact {} << QByteArray();
    }

    void contacts()
    {
        QFETCH(GPIPOIContact, contact);
        QFETCH(QByteArray, expected);
        const std::optional<QByteArray> payload = GPIFileBuilder::makeContactPayload(contact);
        QCOMPARE(payload.has_value(), !expected.isEmpty());
        if (payload)
            QCOMPARE(*payload, expected);
    }

    void mediaRecord()
    {
        QByteArray buffer;
        GPIFileBuilder::writeMediaRecord(buffer, 3, QByteArray("MP3"));
        // The total of 16 is a main part of 3 bytes and an extra part of 13. The extra part starts
        // with its own size, 0D, which includes those four bytes: 4 + 2 for the language + 4 for
        // the data length + 3 for the data. An LString's outer length, in contrast, leaves itself
        // out.
        QCOMPARE(buffer, hex("1200080010000000030000000320010D000000454E03000000") + "MP3");
    }
};

WL_TEST_MAIN(GPIRecordEncodingTest)
#include "tst_GPIRecordEncoding.moc"
