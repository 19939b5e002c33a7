/*
 * Checks the small conversions between GPX text and values: coordinates, numbers, routing words,
 * flags, escaping, element names, the document head and times. Most tests run a table of texts
 * against expected values, with a marker such as -1 or valid = false where nothing must be read.
 * Plain numbers are also held against std::from_chars bit by bit, over chosen texts and a long
 * pseudo-random series. Readers that exist for both UTF-16 and UTF-8 are given the same text in
 * both forms and must agree. The tests share no state, so they can run alone or in any order.
 */
#include "formats/gpx/GPXDialect.h"
#include "formats/gpx/GPXTime.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QTimeZone>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

using namespace wl;

namespace {

// Whether gpx::number reads the text, as UTF-16 and as UTF-8, exactly as std::from_chars
// does: the same double, bit for bit, or nothing where that is not a finite number.
bool readAsTheLibraryReads(const QByteArray& text)
{
    double expected = 0;
    // from_chars stops at the first character it cannot use, so the end pointer has to be checked
    // too: "12 m" reads as 12 without an error. It also takes "nan" and "inf", which the finite
    // check turns into unreadable. It takes no leading plus sign and no 0x prefix, unlike the
    // coordinate readers, so such texts do not belong in this comparison.
    const auto [end, error] = std::from_chars(text.constData(), text.constData() + text.size(), expected);
    const bool readable = error == std::errc() && end == text.constData() + text.size() && std::isfinite(expected);
    for (const std::optional<double> read : { gpx::number(QString::fromLatin1(text)), gpx::number(text) }) {
        if (read.has_value() != readable)
            return false;
        // Compared as bits because -0.0 == 0.0 holds for doubles, and a lost sign on "-0" would go
        // unnoticed.
        if (read && std::bit_cast<quint64>(*read) != std::bit_cast<quint64>(expected))
            return false;
    }
    return true;
}

} // namespace

class GPXDialectTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // isLatitude picks the reader, and value is looked at only where valid is true, so the 0.0 in
    // refused rows means nothing. The limits themselves are allowed: 90 and -180 are read,
    // 90.0000001 and 180.5 are not.
    void coordinates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isLatitude");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("value");
        QTest::newRow("plain latitude") << "48.1234567" << true << true << 48.1234567;
        QTest::newRow("negative longitude") << "-122.5" << false << true << -122.5;
        QTest::newRow("exponent") << "4.5e1" << true << true << 45.0;
        QTest::newRow("latitude at pole") << "90" << true << true << 90.0;
        QTest::newRow("longitude at antimeridian") << "-180" << false << true << -180.0;
        QTest::newRow("latitude beyond pole") << "90.0000001" << true << false << 0.0;
        QTest::newRow("longitude beyond 180") << "180.5" << false << false << 0.0;
        QTest::newRow("latitude 100 is a fine longitude") << "100" << false << true << 100.0;
        QTest::newRow("leading space") << " 48.1" << true << false << 0.0;
        QTest::newRow("trailing text") << "48.1N" << true << false << 0.0;
        QTest::newRow("decimal comma") << "48,1" << true << false << 0.0;
        QTest::newRow("empty") << "" << true << false << 0.0;
        QTest::newRow("nan") << "nan" << true << false << 0.0;
        QTest::newRow("NAN longitude") << "NAN" << false << false << 0.0;
        QTest::newRow("inf") << "inf" << false << false << 0.0;
        QTest::newRow("-infinity") << "-infinity" << true << false << 0.0;
        // Too large for a double: it must be refused, not become infinity and then be judged by
        // the range check alone.
        QTest::newRow("overflow") << "1e999" << false << false << 0.0;
        // The texts a short fast path could read differently from the C library.
        QTest::newRow("plus sign") << "+48.5" << true << true << 48.5;
        QTest::newRow("two signs") << "+-48.5" << true << false << 0.0;
        // Hexadecimal 1A is 1 x 16 + 10 = 26, and p0 multiplies it by 2 to the power 0.
        QTest::newRow("hexadecimal") << "0x1Ap0" << false << true << 26.0;
        // The counterpart of the overflow row: a number too small for a double is still a valid
        // one and reads as zero.
        QTest::newRow("underflow is zero") << "1e-999" << true << true << 0.0;
        QTest::newRow("trailing space") << "48.1 " << true << false << 0.0;
        // A reader that treats the text as a C string would stop at the NUL and return 48; the
        // whole text has to count.
        QTest::newRow("embedded NUL") << QStringLiteral("48") + QChar(0) + QStringLiteral("1") << true << false << 0.0;
        // U+0668 is the Arabic-Indic digit eight. Unicode calls it a digit, but only ASCII digits
        // make a number here.
        QTest::newRow("non-ASCII digit") << QString::fromUtf16(u"4\u0668") << true << false << 0.0;
        // 103 characters long. The final 5 adds 5e-101, far less than the gap between neighbouring
        // doubles near 1, so the result is exactly 1.0.
        QTest::newRow("long text") << QStringLiteral("1.") + QString(100, QLatin1Char('0')) + QStringLiteral("5")
                                   << true << true << 1.0;
    }
    // QCOMPARE compares doubles with a small tolerance, so this test settles which texts are
    // accepted and roughly what they mean; exactness is left to the tests built on
    // readAsTheLibraryReads.
    void coordinates()
    {
        QFETCH(QString, text);
        QFETCH(bool, isLatitude);
        QFETCH(bool, valid);
        QFETCH(double, value);
        const auto parsed = isLatitude ? gpx::latitude(text) : gpx::longitude(text);
        QCOMPARE(parsed.has_value(), valid);
        if (valid)
            QCOMPARE(*parsed, value);
    }

    // The attribute readers take the value as the XML parser hands it over (UTF-8) and
    // read it exactly as the text readers above do.
    void coordinateAttributes_data() { coordinates_data(); }
    void coordinateAttributes()
    {
        QFETCH(QString, text);
        QFETCH(bool, isLatitude);
        QFETCH(bool, valid);
        QFETCH(double, value);
        const QByteArray utf8 = text.toUtf8();
        // Names and values alternate up to a null pointer, and the 3 below counts pairs, not
        // entries. "latitude" stands in front of the real attribute so that a lookup by the
        // beginning of a name would return 2 instead of the value tested.
        const char* pairs[] = { "ele", "1", "latitude", "2", isLatitude ? "lat" : "lon", utf8.constData(), nullptr };
        const GPXAttributes attributes(pairs, 3);
        const auto parsed = isLatitude ? gpx::latitudeAttribute(attributes) : gpx::longitudeAttribute(attributes);
        // A value ends at its first NUL byte, as a value from the XML parser can hold none.
        const QString handedOver = QString::fromUtf8(utf8.constData());
        QCOMPARE(parsed, isLatitude ? gpx::latitude(handedOver) : gpx::longitude(handedOver));
        // Only a text with a NUL inside is changed by the hand-over: "48", NUL, "1" arrives as
        // "48", which is valid although the table calls the full text invalid. The table's
        // expectation therefore applies only to texts that arrive uncut.
        if (handedOver == text) {
            QCOMPARE(parsed.has_value(), valid);
            if (valid)
                QCOMPARE(*parsed, value);
        }
        // The other coordinate must be missing: "latitude" does not count as lat, and lat is not
        // taken for lon or the reverse.
        QVERIFY(!(isLatitude ? gpx::longitudeAttribute(attributes) : gpx::latitudeAttribute(attributes)));
    }

    // Unlike the coordinate readers, number has no range, so 9000 is fine. Words for non-finite
    // values and a unit after the digits are refused.
    void numbers()
    {
        QCOMPARE(gpx::number(u"-12.75"), std::optional<double>(-12.75));
        QCOMPARE(gpx::number(u"9000"), std::optional<double>(9000.0));
        QVERIFY(!gpx::number(u"nan"));
        QVERIFY(!gpx::number(u"Infinity"));
        QVERIFY(!gpx::number(u"12 m"));
    }

    // Numbers of the form most GPX files write are read without the library's conversion;
    // each must still be the double the library gives, to the last bit, in both encodings.
    void numbersMatchTheLibraryExactly_data()
    {
        QTest::addColumn<QByteArray>("text");
        // Doubles hold every integer only up to 2^53 = 9007199254740992. The text 9007199254740993
        // lies midway between two doubles and must round to the even one, ...992; a conversion
        // through a double times a power of ten is exact only for short digit strings. The
        // negative zeros test the sign bit, and the long run of leading zeros must still give 1.5.
        for (const char* text : { "0", "-0", "-0.0", "0.1", "0.3", "46.1234567", "-179.9999999", "7.0000001",
                 "123456789012345", "99999999999999.9", "0.000000000000001", "2.2250738585072014", "1234.5678e2",
                 "9007199254740993", "0.30000000000000004", "00000000000000000000001.5", "8.98846567431158e307" })
            QTest::newRow(text) << QByteArray(text);
    }
    void numbersMatchTheLibraryExactly()
    {
        QFETCH(QByteArray, text);
        QVERIFY(readAsTheLibraryReads(text));
    }

    // Pseudo-random coordinates, elevations and speeds as writers print them, with up to
    // fifteen decimals.
    void writtenNumbersMatchTheLibraryExactly()
    {
        // A fixed start value gives the same 200,000 texts on every run, so a failure can be
        // repeated. The multiplication below is meant to wrap, which is defined for unsigned
        // integers.
        std::uint64_t state = 0x9E3779B97F4A7C15ULL;
        for (int i = 0; i < 200000; ++i) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            // The lowest bits of such a generator repeat after a few steps, so each value is taken
            // from higher up: 0 to 15 decimals, an integer part of 0 to 999 and a fraction below
            // 10^15.
            const int decimals = int((state >> 33) % 16);
            const auto integer = qint64((state >> 20) % 1000);
            const auto fraction = qint64((state >> 11) % 1000000000000000ULL);
            // Every second number is negated as an integer, so a zero integer part stays "0":
            // "-0.5" does not occur in this series, and negative zero is covered by the table
            // above.
            QByteArray text = QByteArray::number(i % 2 ? -integer : integer);
            // Padding to fifteen digits before cutting keeps the leading zeros of the fraction.
            // With fraction 123456789012 and 5 decimals, the padded text is 000123456789012 and
            // ".00012" is appended. With 0 decimals no point is written at all.
            if (decimals > 0)
                text += '.' + QByteArray::number(fraction).rightJustified(15, '0').left(decimals);
            // Checked with an if so that the failure message is the offending number itself, which
            // a bare QVERIFY would not show.
            if (!readAsTheLibraryReads(text))
                QFAIL(text.constData());
        }
    }

    // Words are matched in any case and give levels 0 to 3. Digits count from 1 instead, so "1" is
    // level 0 and "4" is level 3; "+3" reads as 3 and gives 2. A digit outside 1 to 4 or a decimal
    // such as "2.0" gives no level, it is not clamped.
    void adventurousLevel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("level"); // -1: none
        QTest::newRow("Faster") << "Faster" << 0;
        QTest::newRow("FastAndAdventurous") << "FastAndAdventurous" << 1;
        QTest::newRow("Adventurous") << "Adventurous" << 2;
        QTest::newRow("ExtraAdventurous") << "ExtraAdventurous" << 3;
        QTest::newRow("upper case") << "EXTRAADVENTUROUS" << 3;
        QTest::newRow("lower case") << "faster" << 0;
        QTest::newRow("digit 1") << "1" << 0;
        QTest::newRow("digit 2") << "2" << 1;
        QTest::newRow("digit 4") << "4" << 3;
        QTest::newRow("signed digit") << "+3" << 2;
        QTest::newRow("digit 0") << "0" << -1;
        QTest::newRow("digit 5") << "5" << -1;
        QTest::newRow("digit 7") << "7" << -1;
        QTest::newRow("negative") << "-1" << -1;
        QTest::newRow("decimal") << "2.0" << -1;
        QTest::newRow("other word") << "Wild" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void adventurousLevel()
    {
        QFETCH(QString, text);
        QFETCH(int, level);
        const auto parsed = gpx::adventurousLevel(text);
        QCOMPARE(parsed.has_value(), level >= 0);
        if (level >= 0)
            QCOMPARE(int(*parsed), level);
    }

    // Each level's written word must read back as the same level. 4 is one past the last level and
    // has no word, so callers have to check the optional before using it.
    void adventurousLevelTextRoundTrips()
    {
        for (std::uint8_t level = 0; level < 4; ++level) {
            const auto text = gpx::adventurousLevelText(level);
            QVERIFY(text);
            QCOMPARE(gpx::adventurousLevel(*text), std::optional<std::uint8_t>(level));
        }
        QVERIFY(!gpx::adventurousLevelText(4));
    }

    // The mode column is an int so that -1 can mean no mode. Unlike the adventurous level, a mode
    // is read from its word only: the row "7" gives none.
    void calculationModes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode"); // -1: none
        QTest::newRow("FasterTime") << "FasterTime" << int(RoutingMode::fasterTime);
        QTest::newRow("ShorterDistance") << "ShorterDistance" << int(RoutingMode::shorterDistance);
        QTest::newRow("Direct") << "Direct" << int(RoutingMode::direct);
        QTest::newRow("Adventurous") << "Adventurous" << int(RoutingMode::adventurous);
        QTest::newRow("capitals") << "SHORTERDISTANCE" << int(RoutingMode::shorterDistance);
        QTest::newRow("lower case") << "adventurous" << int(RoutingMode::adventurous);
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("number") << "7" << -1;
        QTest::newRow("other") << "Curvy" << -1;
    }
    void calculationModes()
    {
        QFETCH(QString, text);
        QFETCH(int, mode);
        const auto parsed = gpx::calculationMode(text);
        QCOMPARE(parsed.has_value(), mode >= 0);
        if (mode >= 0) {
            QCOMPARE(int(*parsed), mode);
            // Reading ignores case but writing has one spelling, so the round trip starts from the
            // parsed mode, not from the row's text: "SHORTERDISTANCE" would not come back as
            // written.
            QCOMPARE(gpx::calculationMode(gpx::calculationModeText(*parsed)), parsed);
        }
    }

    void transportationModes()
    {
        QCOMPARE(gpx::transportationModeText(GPXTransportationMode::automotive), std::optional<QString>("Automotive"));
        QCOMPARE(
            gpx::transportationModeText(GPXTransportationMode::motorcycling), std::optional<QString>("Motorcycling"));
        QCOMPARE(gpx::transportationModeText(GPXTransportationMode::offroad), std::optional<QString>("Offroad"));
        QCOMPARE(gpx::transportationModeText(GPXTransportationMode::unknown), std::nullopt);
        // unknown is left out of this loop because it has no text: dereferencing its empty
        // optional would be undefined behaviour.
        for (auto mode :
            { GPXTransportationMode::automotive, GPXTransportationMode::motorcycling, GPXTransportationMode::offroad })
            QCOMPARE(transportationModeFromGpxText(*gpx::transportationModeText(mode)), mode);
    }

    // Only the word true, in any case, switches an option on. "1" is false here although XML
    // Schema's boolean type accepts it as true, and every other text is false rather than an
    // error.
    void optionFlags_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("value");
        QTest::newRow("true") << "true" << true;
        QTest::newRow("TRUE") << "TRUE" << true;
        QTest::newRow("True") << "True" << true;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("digit 1") << "1" << false;
        QTest::newRow("yes") << "yes" << false;
        QTest::newRow("empty") << "" << false;
    }
    void optionFlags()
    {
        QFETCH(QString, text);
        QFETCH(bool, value);
        QCOMPARE(gpx::optionFlag(text), value);
    }

    // The input already holds "&amp;", and its ampersand is escaped once more, giving "&amp;amp;".
    // Without that, a reader would turn it back into a bare "&" and the text would change on a
    // round trip. The second function differs in the apostrophe alone.
    void escaping()
    {
        const QString raw = QStringLiteral("Fish & Chips <\"Joe's\"> &amp;");
        QCOMPARE(gpx::escaped(raw), QStringLiteral("Fish &amp; Chips &lt;&quot;Joe&apos;s&quot;&gt; &amp;amp;"));
        QCOMPARE(gpx::escapedKeepingApostrophes(raw),
            QStringLiteral("Fish &amp; Chips &lt;&quot;Joe's&quot;&gt; &amp;amp;"));
        QCOMPARE(gpx::escaped(u"Straße ü"), QStringLiteral("Straße ü"));
    }

    // What XML 1.0 does not allow never reaches a written file; everything it allows,
    // supplementary characters included, is kept.
    void escapingDropsWhatXMLForbids_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("written");
        QTest::newRow("controls") << QString::fromUtf16(u"a\u0001b\u0008c\u000Bd\u000Ce\u001Ff")
                                  << QStringLiteral("abcdef");
        // The length 3 is given because fromUtf16 would otherwise end the text at the NUL, and the
        // row would only test "x".
        QTest::newRow("nul") << QString::fromUtf16(u"x\0y", 3) << QStringLiteral("xy");
        QTest::newRow("tab and line breaks stay") << QStringLiteral("a\tb\nc\rd") << QStringLiteral("a\tb\nc\rd");
        // U+FFFE and U+FFFF are not XML characters, while U+FFFD just below them is one and stays.
        // This row pins the upper edge of the allowed range.
        QTest::newRow("non-characters") << QString::fromUtf16(u"a\uFFFEb\uFFFFc\uFFFD")
                                        << QString::fromUtf16(u"abc\uFFFD");
        QTest::newRow("pair kept") << QString::fromUtf16(u"\U0001F3CD ride") << QString::fromUtf16(u"\U0001F3CD ride");
        // Half a surrogate pair is no character and has no valid UTF-8 form, so it is dropped
        // while its neighbours stay.
        QTest::newRow("lone high") << (QStringLiteral("a") + QChar(0xD83C) + QStringLiteral("b"))
                                   << QStringLiteral("ab");
        // The ampersand after the dropped half must still be escaped, so skipping a character may
        // not skip the handling of the next one.
        QTest::newRow("lone low") << (QStringLiteral("a") + QChar(0xDFCD) + QStringLiteral("&"))
                                  << QStringLiteral("a&amp;");
        QTest::newRow("high at the end") << (QStringLiteral("a") + QChar(0xD83C)) << QStringLiteral("a");
        // The first high half is followed by another high half, so it is dropped alone. Dropping
        // both units as a broken pair would lose the valid character formed by the second and
        // third.
        QTest::newRow("two highs then low")
            << (QString(QChar(0xD83C)) + QChar(0xD83C) + QChar(0xDFCD)) << QString::fromUtf16(u"\U0001F3CD");
    }
    // No raw text in the table contains an apostrophe, which is why both escaping functions can
    // share one expected column.
    void escapingDropsWhatXMLForbids()
    {
        QFETCH(QString, raw);
        QFETCH(QString, written);
        QCOMPARE(gpx::escaped(raw), written);
        QCOMPARE(gpx::escapedKeepingApostrophes(raw), written);
        // The target starts with a character that escaping would change. It must come out
        // untouched, as only the added text is escaped.
        QString appended = QStringLiteral(">");
        gpx::appendEscapedKeepingApostrophes(appended, raw);
        QCOMPARE(appended, QStringLiteral(">") + written);
    }

    // Seven decimals are written, and GPX allows longitudes from -180 up to but not including 180.
    // The wrap to -180 must follow the rounding: 179.99999996 is below 180, yet rounds to
    // 180.0000000 and is written as -180.0000000, while 179.99999994 rounds to 179.9999999 and
    // stays.
    void longitudeTexts_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << 7.25 << QStringLiteral("7.2500000");
        QTest::newRow("rounds to the antimeridian") << 179.99999996 << QStringLiteral("-180.0000000");
        QTest::newRow("antimeridian") << 180.0 << QStringLiteral("-180.0000000");
        QTest::newRow("just west of it") << 179.99999994 << QStringLiteral("179.9999999");
        QTest::newRow("west") << -180.0 << QStringLiteral("-180.0000000");
        QTest::newRow("negative zero") << -0.0 << QStringLiteral("-0.0000000");
    }
    void longitudeTexts()
    {
        QFETCH(double, degrees);
        QFETCH(QString, text);
        QCOMPARE(gpx::longitudeText(degrees), text);
    }

    // The name is cut after its first colon, so "a:b:c" gives "b:c" and not "c". A name without a
    // colon is returned whole, and an empty prefix is still removed.
    void localNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("local");
        QTest::newRow("prefixed") << "gpxx:RoutePointExtension"
                                  << "RoutePointExtension";
        QTest::newRow("plain") << "rtept"
                               << "rtept";
        QTest::newRow("two colons") << "a:b:c"
                                    << "b:c";
        QTest::newRow("empty prefix") << ":rpt"
                                      << "rpt";
    }
    void localNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, local);
        QCOMPARE(gpx::localName(name).toString(), local);
    }

    // The whole head is compared, so the order of the attributes is fixed too. head and xsi are
    // common to all rows; xsi stops inside the schemaLocation value, so each row can append its
    // namespace and schema pairs before closing the quote and the tag.
    void documentStart_data()
    {
        QTest::addColumn<int>("trip");
        QTest::addColumn<bool>("own");
        QTest::addColumn<QString>("expected");
        const QString head
            = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"Wanderloom\" "
                             "xmlns=\"http://www.topografix.com/GPX/1/1\" "
                             "xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\"");
        const QString xsi
            = QStringLiteral(" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\""
                             "http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd "
                             "http://www.garmin.com/xmlschemas/GpxExtensions/v3 "
                             "http://www.garmin.com/xmlschemas/GpxExtensionsv3.xsd");
        const QString own = QStringLiteral("https://www.wanderloom.app/wanderloom/gpx-extensions/v1");
        const QString ownSchema = own + QStringLiteral("/WanderloomGpxExtensionsv1.xsd");
        QTest::newRow("plain") << int(gpx::TripExtensionsVersion::none) << false << head + xsi + "\">\n";
        // Each extra namespace needs two entries, its prefix declaration and its pair in
        // schemaLocation. With both extensions on, the trip one comes first in both places.
        QTest::newRow("trip v1 and own") << int(gpx::TripExtensionsVersion::v1) << true
                                         << head
                + " xmlns:trp=\"http://www.garmin.com/xmlschemas/TripExtensions/v1\" xmlns:gpxwl=\"" + own + "\"" + xsi
                + " http://www.garmin.com/xmlschemas/TripExtensions/v1 "
                  "http://www.garmin.com/xmlschemas/TripExtensionsv1.xsd "
                + own + " " + ownSchema + "\">\n";
        // Both trip versions use the prefix trp, so a document can declare one or the other on its
        // root, not both.
        QTest::newRow("trip v2") << int(gpx::TripExtensionsVersion::v2) << false
                                 << head + " xmlns:trp=\"http://www.garmin.com/xmlschemas/TripExtensions/v2\"" + xsi
                + " http://www.garmin.com/xmlschemas/TripExtensions/v2 "
                  "http://www.garmin.com/xmlschemas/TripExtensionsv2.xsd\">\n";
    }
    void documentStart()
    {
        QFETCH(int, trip);
        QFETCH(bool, own);
        QFETCH(QString, expected);
        QCOMPARE(gpx::documentStart(gpx::TripExtensionsVersion(trip), own), expected);
    }

    void times_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("msecs");
        QTest::newRow("utc") << "2024-05-01T08:30:00Z" << true << Q_INT64_C(1714552200000);
        QTest::newRow("fraction") << "2024-05-01T08:30:00.250Z" << true << Q_INT64_C(1714552200250);
        // The fraction is cut after milliseconds, not rounded: .1239 gives 123. A short fraction
        // is scaled, so .5 in the next row is 500 ms and not 5.
        QTest::newRow("long fraction cut") << "2024-05-01T08:30:00.1239Z" << true << Q_INT64_C(1714552200123);
        QTest::newRow("one digit fraction") << "2024-05-01T08:30:00.5Z" << true << Q_INT64_C(1714552200500);
        // The offset is subtracted to get UTC: 10:30 at +02:00 is 08:30, and 03:00 at -05:30 is
        // 03:00 + 5:30 = 08:30, hence the same milliseconds as the first row.
        QTest::newRow("positive offset") << "2024-05-01T10:30:00+02:00" << true << Q_INT64_C(1714552200000);
        QTest::newRow("negative offset") << "2024-05-01T03:00:00-05:30" << true << Q_INT64_C(1714552200000);
        QTest::newRow("offset with fraction") << "2024-05-01T10:30:00.250+02:00" << true << Q_INT64_C(1714552200250);
        QTest::newRow("leap day") << "2024-02-29T00:00:00Z" << true << Q_INT64_C(1709164800000);
        // One second before the epoch, so the result is -1000: negative milliseconds are ordinary
        // values and cannot serve as an error mark.
        QTest::newRow("before 1970") << "1969-12-31T23:59:59Z" << true << Q_INT64_C(-1000);
        // From here on each text misses the form in one detail. A time without a zone is refused
        // rather than taken as local time, which would depend on the machine.
        QTest::newRow("space separator") << "2024-05-01 08:30:00Z" << false << Q_INT64_C(0);
        QTest::newRow("no zone") << "2024-05-01T08:30:00" << false << Q_INT64_C(0);
        QTest::newRow("no zone with fraction") << "2024-05-01T08:30:00.250" << false << Q_INT64_C(0);
        QTest::newRow("empty fraction") << "2024-05-01T08:30:00.Z" << false << Q_INT64_C(0);
        QTest::newRow("offset without colon") << "2024-05-01T08:30:00+0200" << false << Q_INT64_C(0);
        QTest::newRow("not a leap year") << "2023-02-29T00:00:00Z" << false << Q_INT64_C(0);
        QTest::newRow("month 13") << "2024-13-01T00:00:00Z" << false << Q_INT64_C(0);
        QTest::newRow("hour 24") << "2024-05-01T24:00:00Z" << false << Q_INT64_C(0);
        QTest::newRow("date only") << "2024-05-01" << false << Q_INT64_C(0);
        QTest::newRow("trailing text") << "2024-05-01T08:30:00Zx" << false << Q_INT64_C(0);
        QTest::newRow("leading blank") << " 2024-05-01T08:30:00Z" << false << Q_INT64_C(0);
        QTest::newRow("empty") << "" << false << Q_INT64_C(0);
        QTest::newRow("seconds cut short") << "2024-05-01T08:30:0Z" << false << Q_INT64_C(0);
        QTest::newRow("fraction without zone") << "2024-05-01T08:30:00.25" << false << Q_INT64_C(0);
        QTest::newRow("offset cut short") << "2024-05-01T08:30:00+02:0" << false << Q_INT64_C(0);
        QTest::newRow("lower-case zone") << "2024-05-01T08:30:00z" << false << Q_INT64_C(0);
        // These digits pass a Unicode digit test, and in UTF-8 they take several bytes, so both
        // the UTF-16 and the UTF-8 reader must insist on ASCII.
        QTest::newRow("full-width digit") << "2024-05-0\uFF11T08:30:00Z" << false << Q_INT64_C(0);
        QTest::newRow("Arabic-Indic digit in the seconds") << "2024-05-01T08:30:0\u0660Z" << false << Q_INT64_C(0);
    }
    // Of UTF-16 text and of UTF-8 bytes alike, as a QDateTime or as milliseconds.
    void times()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(qint64, msecs);
        const QByteArray utf8 = text.toUtf8();
        for (const auto& parsed : { parseGPXTime(text), parseGPXTime(QByteArrayView(utf8)) }) {
            QCOMPARE(parsed.has_value(), valid);
            if (valid) {
                QCOMPARE(parsed->toMSecsSinceEpoch(), msecs);
                // The result is in UTC even when the text carried an offset: the offset is applied
                // to the time and then not kept.
                QCOMPARE(parsed->timeSpec(), Qt::UTC);
            }
        }
        for (const std::optional<qint64>& parsed :
            { parseGPXTimeMSecs(text), parseGPXTimeMSecs(QByteArrayView(utf8)) }) {
            QCOMPARE(parsed.has_value(), valid);
            if (valid)
                QCOMPARE(*parsed, msecs);
        }
    }

    // The time is 10:30 in a zone 7200 s = 2 h east of UTC, so 08:30 shows that the formatter
    // converts before writing. Milliseconds appear only on request, and only then does the text
    // read back to the same instant.
    void timeFormatting()
    {
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(Q_INT64_C(1714552200250), QTimeZone(7200));
        QCOMPARE(formatGPXTime(t), QStringLiteral("2024-05-01T08:30:00Z"));
        QCOMPARE(formatGPXTime(t, true), QStringLiteral("2024-05-01T08:30:00.250Z"));
        QCOMPARE(parseGPXTime(formatGPXTime(t, true))->toMSecsSinceEpoch(), t.toMSecsSinceEpoch());
    }
};

WL_TEST_MAIN(GPXDialectTest)
#include "tst_GPXDialect.moc"
