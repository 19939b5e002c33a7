/*
 * Checks the text shown for records of a trip file. The type name comes from the record's raw type
 * byte alone, while the value text depends on which kind of value the record holds. One large
 * table feeds a value and its expected text into an otherwise empty record, with rows on both
 * sides of each limit where the text is shortened. The last test builds a tree of nested lists and
 * checks that a copy survives a change to the original.
 */
#include "model/TripFileItem.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

using namespace wl;

// Qt Test keeps table columns by their meta type, so TripValue is declared as one. The macro
// specialises a global template and must therefore stand outside any namespace.
Q_DECLARE_METATYPE(wl::TripValue)

namespace {

// Default records are enough here, since the list and segment texts report only how many there
// are.
std::vector<TripFileItem> items(int count)
{
    return std::vector<TripFileItem>(std::size_t(count), TripFileItem {});
}

// Byte i has the value i, so 64 bytes run from 00 to 3F and a missing or swapped byte shows in the
// text.
QByteArray counting(int length)
{
    QByteArray bytes;
    for (int i = 0; i < length; ++i)
        bytes.append(char(i));
    return bytes;
}

// Builds the expected dump without the code under test. It matches counting() up to 256 bytes;
// after that the byte wraps to 0 while the text here would read 100.
QString countingHex(int length)
{
    QStringList groups;
    for (int i = 0; i < length; ++i)
        groups.append(QString::asprintf("%02X", i));
    return groups.join(u' ');
}

} // namespace

class TripFileItemTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void typeNames_data()
    {
        QTest::addColumn<int>("rawType");
        QTest::addColumn<QString>("expected");
        QTest::newRow("01") << 0x01 << "Byte";
        QTest::newRow("03") << 0x03 << "Cardinal";
        QTest::newRow("04") << 0x04 << "Single";
        QTest::newRow("07") << 0x07 << "Boolean";
        QTest::newRow("08") << 0x08 << "Cardinal[]";
        QTest::newRow("0A") << 0x0A << "Prefix";
        QTest::newRow("0B") << 0x0B << "UdbHandle";
        QTest::newRow("0C") << 0x0C << "MapType";
        QTest::newRow("0E") << 0x0E << "String";
        QTest::newRow("80") << 0x80 << "List";
        QTest::newRow("02") << 0x02 << "Unknown (0x02)";
        QTest::newRow("FF") << 0xFF << "Unknown (0xFF)";
        // 0x0D lies between two known codes, so a check by range instead of by exact code would
        // fail here.
        QTest::newRow("0D") << 0x0D << "Unknown (0x0D)";
    }
    void typeNames()
    {
        QFETCH(int, rawType);
        QFETCH(QString, expected);
        QCOMPARE(tripTypeName(quint8(rawType)), expected);
    }

    // Three kinds of value are stored under type byte 0x03 in turn, and the name has to stay
    // Cardinal for each of them.
    void typeNameFollowsTheByteNotTheValue()
    {
        TripFileItem item;
        item.rawType = 0x03;
        for (const TripValue& value : { TripValue(TripValue::Cardinal { 7 }),
                 TripValue(TripValue::CardinalDate { QDateTime::currentDateTimeUtc() }),
                 TripValue(TripValue::LocationType { 1 }) }) {
            item.value = value;
            QCOMPARE(item.typeName(), QStringLiteral("Cardinal"));
        }
    }

    void valueTexts_data()
    {
        QTest::addColumn<TripValue>("value");
        QTest::addColumn<QString>("expected");
        using V = TripValue;
        QTest::newRow("true") << V(V::Bool { true }) << "true";
        QTest::newRow("false") << V(V::Bool { false }) << "false";
        QTest::newRow("byte") << V(V::Byte { 255 }) << "255";
        QTest::newRow("cardinal, no grouping") << V(V::Cardinal { 4294967295u }) << "4294967295";
        // Pinned en_US and UTC; CLDR's medium time has a narrow no-break space before PM.
        QTest::newRow("date, medium styles")
            << V(V::CardinalDate { QDateTime(QDate(2026, 12, 13), QTime(13, 37, 5), QTimeZone::utc()) })
            << QStringLiteral("Dec 13, 2026, 1:37:05\u202FPM");
        // 1.5 and -0.125 are exact in binary, so the six decimals show no rounding error.
        QTest::newRow("single") << V(V::Single { 1.5f }) << "1.500000";
        QTest::newRow("single, negative") << V(V::Single { -0.125f }) << "-0.125000";
        QTest::newRow("string") << V(V::String { "Alpenpässe" }) << "Alpenpässe";
        QTest::newRow("array, empty") << V(V::CardinalArray {}) << "";
        QTest::newRow("array, one") << V(V::CardinalArray { { 7 } }) << "7";
        QTest::newRow("array, eight shown whole")
            << V(V::CardinalArray { { 1, 2, 3, 4, 5, 6, 7, 8 } }) << "1, 2, 3, 4, 5, 6, 7, 8";
        // From nine numbers on, the first four, the count and the last two remain; 5, 6 and 7 are
        // left out here.
        QTest::newRow("array, nine shortened")
            << V(V::CardinalArray { { 1, 2, 3, 4, 5, 6, 7, 8, 9 } }) << "1, 2, 3, 4, ... (9 items), 8, 9";
        // Without items the text uses the stored count, 5. Once items are present their real
        // number counts, so the next row says 2 although it also stores 5.
        QTest::newRow("list, not expanded") << V(V::List { 5, {} }) << "List (5 items, not expanded)";
        QTest::newRow("list, expanded") << V(V::List { 5, items(2) }) << "List (2 items)";
        QTest::newRow("map, empty") << V(V::MapType {}) << "(empty map)";
        QTest::newRow("map") << V(V::MapType { QByteArray(12, 'x') }) << "Map data (12 bytes)";
        QTest::newRow("prefix, empty") << V(V::Prefix {}) << "Prefix (0 bytes)";
        QTest::newRow("udb handle") << V(V::UdbHandle { QByteArray(3, 'x') }) << "UdbHandle (3 bytes)";
        // The stored segment number starts at 0 and is shown plus one. Distance is in metres and
        // time in seconds: 12340 / 1000 = 12.34 km and 90 / 60 = 1.5 min.
        QTest::newRow("segment") << V(V::UdbHandleWithItems { 0, 0x0538FEFF, 12340, 90, items(3) })
                                 << "Segment 1: XT Calculated, 12.34 km, 1.5 min, 3 points";
        QTest::newRow("segment, uncalculated")
            << V(V::UdbHandleWithItems { 4, 0, 0, 0, {} }) << "Segment 5: Uncalculated, 0.00 km, 0.0 min, 0 points";
        // Both numbers round up: 0.999 km becomes 1.00 and 59 / 60 = 0.983 min becomes 1.0. The
        // word "points" stays plural for one point.
        QTest::newRow("segment, Tread 2") << V(V::UdbHandleWithItems { 1, 0x0574FEFF, 999, 59, items(1) })
                                          << "Segment 2: Tread 2 Calculated, 1.00 km, 1.0 min, 1 points";
        // The double nearest to 4294967.295 lies slightly below it, so two decimals give .29. The
        // time, 71582788.25, is exact and its tie rounds to the even digit, .2. Single precision
        // would miss both results.
        QTest::newRow("segment, XT2, largest numbers")
            << V(V::UdbHandleWithItems { 0, 0x05D8FEFF, 4294967295u, 4294967295u, {} })
            << "Segment 1: XT2 Calculated, 4294967.29 km, 71582788.2 min, 0 points";
        // A status without a name is shown as eight hex digits, padded with zeros.
        QTest::newRow("segment, other status") << V(V::UdbHandleWithItems { 0, 0xAB, 0, 0, {} })
                                               << "Segment 1: Status 0x000000AB, 0.00 km, 0.0 min, 0 points";
        // The index starts at 0, so 2 is shown as 3. The last number selects the kind of point,
        // and an empty address is replaced by a fixed text.
        QTest::newRow("point, no address")
            << V(V::UdbDir { 2, 47.5, -8.25, "", 0 }) << "Via point 3: 47.500000, -8.250000 - (no address)";
        QTest::newRow("route point") << V(V::UdbDir { 0, 1.0, 2.0, "Main St", 3 })
                                     << "Route point 1: 1.000000, 2.000000 - Main St";
        QTest::newRow("intermediate") << V(V::UdbDir { 0, 0, 0, "x", 31 }) << "Intermediate 1: 0.000000, 0.000000 - x";
        QTest::newRow("segment boundary")
            << V(V::UdbDir { 0, 0, 0, "x", 33 }) << "Segment boundary 1: 0.000000, 0.000000 - x";
        // A kind without a name falls back to two hex digits, 10 becoming 0x0A.
        QTest::newRow("other point kind")
            << V(V::UdbDir { 0, 0, 0, "x", 10 }) << "Point 0x0A 1: 0.000000, 0.000000 - x";
        QTest::newRow("routing, faster") << V(V::RoutePreference { 0, RoutePreferenceType::routingType })
                                         << "Faster Time";
        QTest::newRow("routing, shorter")
            << V(V::RoutePreference { 1, RoutePreferenceType::routingType }) << "Shorter Distance";
        QTest::newRow("routing, direct") << V(V::RoutePreference { 4, RoutePreferenceType::routingType }) << "Direct";
        QTest::newRow("routing, adventurous")
            << V(V::RoutePreference { 7, RoutePreferenceType::routingType }) << "Adventurous";
        QTest::newRow("routing, unknown")
            << V(V::RoutePreference { 2, RoutePreferenceType::routingType }) << "Unknown (0x02)";
        // The same byte reads differently with each preference type: 0 was Faster Time above, is
        // Level 1 here and Disabled below. Levels show the byte plus one, so 3 gives Level 4, and
        // 7, which is Adventurous for routing, is unknown.
        QTest::newRow("level 1") << V(V::RoutePreference { 0, RoutePreferenceType::adventurousMode }) << "Level 1";
        QTest::newRow("level 4") << V(V::RoutePreference { 3, RoutePreferenceType::adventurousMode }) << "Level 4";
        QTest::newRow("level, 7 unknown")
            << V(V::RoutePreference { 7, RoutePreferenceType::adventurousMode }) << "Unknown (0x07)";
        QTest::newRow("option off") << V(V::RoutePreference { 0, RoutePreferenceType::adventurousOption })
                                    << "Disabled";
        // On is stored as 100, not 1; other values such as 50 are reported in hex as 0x32.
        QTest::newRow("option on") << V(V::RoutePreference { 100, RoutePreferenceType::adventurousOption })
                                   << "Enabled";
        QTest::newRow("option, 50 unknown")
            << V(V::RoutePreference { 50, RoutePreferenceType::adventurousOption }) << "Unknown (0x32)";
        QTest::newRow("location, via") << V(V::LocationType { 0 }) << "Via Point";
        QTest::newRow("location, shaping 1") << V(V::LocationType { 1 }) << "Shaping Point";
        QTest::newRow("location, shaping 2") << V(V::LocationType { 2 }) << "Shaping Point";
        // Unknown locations print in decimal, unlike the hex used for unknown preferences.
        QTest::newRow("location, 3") << V(V::LocationType { 3 }) << "Unknown (3)";
        QTest::newRow("coordinates") << V(V::Coordinates { 47.3769, -8.5417 }) << "Lat: 47.376900, Lon: -8.541700";
        QTest::newRow("bytes, empty") << V(V::Bytes {}) << "(empty)";
        QTest::newRow("bytes, 64") << V(V::Bytes { counting(64) }) << countingHex(64);
        // 64 bytes are still dumped whole. With 65, the text keeps the first 64 and adds the
        // total, so the cut is visible.
        QTest::newRow("bytes, 65") << V(V::Bytes { counting(65) }) << countingHex(64) + " ... (65 bytes total)";
        // The bytes of an unknown value use the same dump format, including "(empty)" when there
        // are none.
        QTest::newRow("unknown") << V(V::Unknown { 0x42, QByteArray("\x01\xab", 2) })
                                 << "Unknown type 0x42 (2 bytes): 01 AB";
        QTest::newRow("unknown, empty") << V(V::Unknown { 0x05, {} }) << "Unknown type 0x05 (0 bytes): (empty)";
    }
    void valueTexts()
    {
        QFETCH(TripValue, value);
        QFETCH(QString, expected);
        TripFileItem item;
        item.value = value;
        QCOMPARE(item.valueText(), expected);
    }

    // Lists nest records of their own; a copy owns its own tree.
    void valuesNest()
    {
        TripFileItem point { QUuid::createUuid(), "mShapingCenter", 0x0B, TripValue::Coordinates { 1, 2 }, {}, 2 };
        TripFileItem location { QUuid::createUuid(), "mLocation", 0x80, TripValue::List { 1, { point } }, {}, 1 };
        TripFileItem root { QUuid::createUuid(), "mLocations", 0x80, TripValue::List { 1, { location } }, {}, 0 };
        // The copy is taken before the root's value is replaced, so it must still hold the whole
        // list afterwards.
        const TripFileItem copy = root;
        root.value = TripValue::Bool { true };
        QCOMPARE(copy.value.kind(), TripValue::Case::list);
        const auto* outer = copy.value.get<TripValue::List>();
        // get() gives a null pointer when the value is of another kind. QVERIFY leaves the test on
        // failure, before the pointer is used.
        QVERIFY(outer);
        const auto* inner = outer->items.at(0).value.get<TripValue::List>();
        QVERIFY(inner);
        QCOMPARE(inner->items.at(0).valueText(), QStringLiteral("Lat: 1.000000, Lon: 2.000000"));
        QCOMPARE(inner->items.at(0).nestingLevel, 2);
        // Pins the number of this case, so a change such as a new case placed ahead of it shows up
        // here.
        QCOMPARE(int(TripValue(TripValue::Unknown {}).kind()), 17);
    }
};

WL_TEST_MAIN(TripFileItemTest)
#include "tst_TripFileItem.moc"
