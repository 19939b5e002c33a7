/*
 * Compares the bytes produced by TripRecordEncoder, Semicircles and the device time functions with
 * expected values written out in hex. The cases go from small to large: strings and number arrays
 * first, then records, and then the route handle, container, location block and file header that
 * are assembled from them. The larger tests take the stored lengths apart and check that they
 * agree with the bytes that follow. Limits are tested at the first value that no longer fits its
 * field.
 */
#include "formats/trip/DeviceTime.h"
#include "formats/trip/Semicircles.h"
#include "formats/trip/TripDatatype.h"
#include "formats/trip/TripEncodingError.h"
#include "formats/trip/TripRecordEncoder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QTimeZone>
#include <QtEndian>

#include <cmath>

using namespace wl;
using Enc = TripRecordEncoder;

namespace {

// Spaces are allowed in the literals so that the fields of a record can be set apart from each
// other.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

LocationData point(const QString& name, double lat, double lon)
{
    return LocationData { name, Coordinate { lat, lon }, true, {} };
}

} // namespace

class TripRecordEncoderTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void strings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        // A string is a big-endian two-byte length in bytes, followed by four little-endian bytes
        // per character. For "abc" the length is 3 * 4 = 12, or 0x0C. A null string gives just the
        // zero length.
        QTest::newRow("empty") << QString() << hex("00 00");
        QTest::newRow("abc") << QStringLiteral("abc") << hex("00 0C 61000000 62000000 63000000");
        // One code unit per scalar, never a surrogate pair.
        QTest::newRow("outside BMP") << QString::fromUtf8("a\xF0\x9F\x98\x80") << hex("00 08 61000000 00F60100");
        QTest::newRow("accented") << QString::fromUtf8("\xC3\xA9") << hex("00 04 E9000000");
    }
    void strings()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        QCOMPARE(Enc::encodeString(text), expected);
    }

    void stringLengthLimit()
    {
        // The length field counts bytes in 16 bits. 16383 characters take 65532 bytes, or 0xFFFC,
        // which still fits; one more character would need 65536.
        const QString longest(16383, QLatin1Char('x'));
        QCOMPARE(Enc::encodeString(longest).size(), 2 + 16383 * 4);
        QCOMPARE(Enc::encodeString(longest).left(2), hex("FF FC"));
        try {
            Enc::encodeString(longest + QLatin1Char('x'));
            QFAIL("a text past the 16-bit length was encoded");
        } catch (const TripEncodingError& error) {
            QCOMPARE(error.kind(), TripEncodingError::Kind::textTooLong);
            QVERIFY(error.description().contains(QStringLiteral("16384 characters")));
        }
    }

    void textTooLongQuotesTheText()
    {
        // The text has its own %1 and %2, which must come through the message unchanged. A message
        // filled in by successive arg() calls could replace them.
        const QString tooLong = QStringLiteral("50%1 off %2") + QString(16384, QLatin1Char('x'));
        try {
            Enc::encodeString(tooLong);
            QFAIL("a text past the 16-bit length was encoded");
        } catch (const TripEncodingError& error) {
            // The quotation stops after 40 characters: the 11 of the opening text and 29 of the
            // x's, followed by an ellipsis. The stated length is still that of the full text, 11 +
            // 16384 = 16395.
            QCOMPARE(error.description(),
                QStringLiteral("The text \u201C50%1 off %2") + QString(29, QLatin1Char('x'))
                    + QStringLiteral("\u2026\u201D is too long for a trip file (16395 characters; at most 16383)."));
        }
    }

    void record()
    {
        // A Byte record of the value 7: 27 bytes.
        const QByteArray rec = Enc::encodeRecord(QStringLiteral("mRoutePreference"), tripdatatype::byte, hex("07"));
        // The size adds up as 1 tag byte, 4 for the key length, 16 for the key, 4 for the value
        // length, 1 datatype byte and 1 value byte. The stored value length is 2 because it
        // includes the datatype byte.
        QCOMPARE(rec, hex("09 00000010") + QByteArray("mRoutePreference") + hex("00000002 01 07"));
        QCOMPARE(rec.size(), 27);
    }

    void semicircles_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<quint32>("word");
        // A half circle of 180 degrees is 2^31 units, so 90 degrees gives 0x40000000. Fractions
        // are cut off towards zero: -33.5 degrees is -399670567.8 units and is stored as
        // -399670567, or 0xE82D82D9.
        QTest::newRow("48.5") << 48.5 << 0x227D27D2u;
        QTest::newRow("-33.5") << -33.5 << 0xE82D82D9u;
        QTest::newRow("-70.25") << -70.25 << 0xCE0B60B7u;
        // +180 degrees is 2^31, one more than a signed 32-bit number holds, so it wraps to the
        // same word as -180.
        QTest::newRow("+180 wraps") << 180.0 << 0x80000000u;
        QTest::newRow("-180") << -180.0 << 0x80000000u;
        // About -0.012 units has to become 0. Rounding down would give -1, the word 0xFFFFFFFF.
        QTest::newRow("just below zero") << -1e-9 << 0u;
        QTest::newRow("90") << 90.0 << 0x40000000u;
    }
    void semicircles()
    {
        QFETCH(double, degrees);
        QFETCH(quint32, word);
        QCOMPARE(Semicircles::fromDegrees(degrees).word, word);
    }

    void semicirclesRefuseNonNumbers()
    {
        QVERIFY_THROWS_EXCEPTION(TripEncodingError, Semicircles::fromDegrees(std::nan("")));
        QVERIFY_THROWS_EXCEPTION(TripEncodingError, Semicircles::fromDegrees(HUGE_VAL));
        // The word is read back as a signed number, which is why a large unsigned value returns
        // about -33.5. One unit is roughly 8.4e-8 degrees, so what the cut-off loses stays well
        // within the tolerance.
        QVERIFY(qAbs(Semicircles::toDegrees(0xE82D82D9u) + 33.5) < 1e-6);
    }

    void positions_data()
    {
        QTest::addColumn<GarminDeviceType>("type");
        QTest::addColumn<QByteArray>("expected");
        // The leading length counts the bytes after it and is big-endian, while latitude and
        // longitude are little-endian: E82D82D9 becomes D9822DE8. XT3 has four more zero bytes
        // ahead of the coordinates, which raises the length from 12 to 16.
        QTest::newRow("XT") << GarminDeviceType::zumoXT << hex("0000000C 00000000 D9822DE8 B7600BCE");
        QTest::newRow("XT2") << GarminDeviceType::zumoXT2 << hex("0000000C 00000000 D9822DE8 B7600BCE");
        QTest::newRow("XT3") << GarminDeviceType::zumoXT3 << hex("00000010 00000000 00000000 D9822DE8 B7600BCE");
    }
    void positions()
    {
        QFETCH(GarminDeviceType, type);
        QFETCH(QByteArray, expected);
        QCOMPARE(Enc::encodePosition(type, -33.5, -70.25), expected);
    }

    void cardinalArrays()
    {
        // Both forms start with a big-endian length in bytes, not in elements. They differ in the
        // elements, which are big-endian in the plain form and little-endian in the raw one, so
        // swapping the two functions would reverse every value.
        QCOMPARE(Enc::encodeCardinalArray({ 0x10000000u }), hex("00000004 10000000"));
        QCOMPARE(Enc::encodeRawCardinalArray({ 0x80000000u, 0x80000000u }), hex("00000008 00000080 00000080"));
        QCOMPARE(Enc::encodeCardinalArray({}), hex("00000000"));
    }

    void typedLists()
    {
        // Here the leading number counts elements, and each element carries its own type byte, 01
        // for a byte and 04 for a single. The two input bytes 07 and 00 therefore take four bytes
        // after the count.
        QCOMPARE(Enc::encodeByteList(hex("07 00")), hex("00000002 0107 0100"));
        QCOMPARE(Enc::encodeByteList(QByteArray()), hex("00000000"));
        QCOMPARE(Enc::encodeSingleList({ -1.0f, -1.0f, -1.0f }), hex("00000003 04BF800000 04BF800000 04BF800000"));
    }

    void routePoint()
    {
        // The last nine letters differ from the rest, so a cut in the wrong place would show up as
        // a B in the address field.
        const QString name = QString(121, QLatin1Char('A')) + QString(9, QLatin1Char('B'));
        const QByteArray dir = Enc::encodeRoutePoint(name, -33.5, -70.25);
        // The block has a fixed size: 48 leading bytes and 121 characters of four bytes each, 48 +
        // 484 = 532.
        QCOMPARE(dir.size(), 532);
        // lat = E82D82D9, lon = CE0B60B7.
        QCOMPARE(dir.left(48),
            hex("00000180 00F0FFFF 03 E8 CE 00 82 2D 60 0B D9822DE8 B7600BCE 51590469 FFFF") + QByteArray(18, '\0'));
        // A 130-character name is cut to its first 121 characters in the address field.
        QByteArray address;
        for (int i = 0; i < 121; ++i)
            address.append(hex("41000000"));
        QCOMPARE(dir.mid(48), address);

        const QByteArray shortName = Enc::encodeRoutePoint(QStringLiteral("Hi"), 0, 0);
        QCOMPARE(shortName.mid(48, 8), hex("48000000 69000000"));
        // A short name is padded with zeros to the full field, so the next point's block starts at
        // the same distance whatever the name.
        QCOMPARE(shortName.mid(56), QByteArray(532 - 56, '\0'));
    }

    void routeHandleSizes_data()
    {
        QTest::addColumn<GarminDeviceType>("type");
        QTest::addColumn<int>("blobSize");
        QTest::addColumn<int>("unknown3");
        // The blob adds up as 154 zero bytes, a two-byte point count, the zero block of unknown3
        // bytes and 532 bytes per point. For XT2 that is 154 + 2 + 1448 + 2 * 532 = 2668; XT3
        // differs by four bytes in the zero block.
        QTest::newRow("XT2") << GarminDeviceType::zumoXT2 << 2668 << 1448;
        QTest::newRow("XT3") << GarminDeviceType::zumoXT3 << 2672 << 1452;
    }
    void routeHandleSizes()
    {
        QFETCH(GarminDeviceType, type);
        QFETCH(int, blobSize);
        QFETCH(int, unknown3);
        const std::vector<LocationData> points { point("A", 1, 2), point("B", 3, 4) };
        const QByteArray rec = Enc::encodeRouteHandle(points, type);
        QByteArray head = hex("09 0000000C") + QByteArray("mUdbDataHndl");
        QByteArray len;
        // The blob's size is stored twice. The outer value length also covers the datatype byte
        // and the inner length field, so it is five larger: 2673 against 2668 for XT2.
        len.append(char(0)).append(char(0)).append(char((blobSize + 5) >> 8)).append(char((blobSize + 5) & 0xFF));
        head += len + hex("0B");
        // The same four-byte buffer is reused for the inner length. Its two upper bytes stay zero,
        // as both sizes fit in 16 bits.
        len[3] = char(blobSize & 0xFF);
        len[2] = char(blobSize >> 8);
        head += len;
        QCOMPARE(rec.left(head.size()), head);
        const QByteArray blob = rec.mid(head.size());
        QCOMPARE(blob.size(), blobSize);
        QCOMPARE(blob.left(154), QByteArray(154, '\0'));
        QCOMPARE(blob.mid(154, 2), hex("0200"));
        QCOMPARE(blob.mid(156, unknown3), QByteArray(unknown3, '\0'));
        QCOMPARE(blob.mid(156 + unknown3, 532), Enc::encodeRoutePoint(QStringLiteral("A"), 1, 2));
        QCOMPARE(blob.right(532), Enc::encodeRoutePoint(QStringLiteral("B"), 3, 4));

        const QByteArray container = Enc::encodeRouteContainer(rec);
        // The container begins with four zero bytes and then the length of everything after that
        // length field: the type byte, the four-byte record count and the record itself, hence
        // size + 5.
        QCOMPARE(container.left(13),
            hex("00000000")
                + QByteArray::fromHex(QByteArray::number(qlonglong(rec.size() + 5), 16).rightJustified(8, '0'))
                + hex("0A 00000001"));
        QCOMPARE(container.mid(13), rec);
    }

    void segmentPointLimit()
    {
        // The point count has two bytes in the blob, so 65536 is the first number of points that
        // cannot be written.
        const std::vector<LocationData> points(65536, point("P", 0, 0));
        try {
            Enc::encodeRouteHandle(points, GarminDeviceType::zumoXT2);
            QFAIL("a segment with more points than its count field holds was encoded");
        } catch (const TripEncodingError& error) {
            QCOMPARE(error.kind(), TripEncodingError::Kind::tooManyPoints);
        }
    }

    void locationOrder_data()
    {
        QTest::addColumn<GarminDeviceType>("type");
        QTest::addColumn<QStringList>("order");
        // Both devices get the same ten records but in a different order. Extra records given by
        // the caller are placed at the end in both cases.
        QTest::newRow("XT2") << GarminDeviceType::zumoXT2
                             << QStringList { "mShapingCenter", "mAttr", "mIsDFSPoint", "mDuration", "mArrival",
                                    "mScPosn", "mAddress", "mIsTravelapseDestination", "mShapingRadius", "mName",
                                    "mExtra" };
        QTest::newRow("XT3") << GarminDeviceType::zumoXT3
                             << QStringList { "mIsDFSPoint", "mIsTravelapseDestination", "mShapingRadius",
                                    "mShapingCenter", "mDuration", "mArrival", "mScPosn", "mAttr", "mAddress", "mName",
                                    "mExtra" };
    }
    void locationOrder()
    {
        QFETCH(GarminDeviceType, type);
        QFETCH(QStringList, order);
        const QByteArray extra = Enc::encodeRecord(QStringLiteral("mExtra"), tripdatatype::byte, hex("05"));
        const QByteArray block = Enc::encodeLocation(QStringLiteral("Stop"), false, type, { extra }, 1, 2);
        QCOMPARE(block.left(4), QByteArray("LCTN"));
        // The block announces 11 records: its own ten and the one extra.
        QCOMPARE(block.mid(8, 5), hex("0A 0000000B"));
        const quint32 subLength = qFromBigEndian<quint32>(block.constData() + 4);
        // The length at byte 4 counts what follows the four-byte mark and the length field itself,
        // hence the size less 8.
        QCOMPARE(qsizetype(subLength), block.size() - 8);
        QStringList names;
        qsizetype p = 13;
        // Walks the records by their own stored lengths. A step is the tag, two four-byte lengths,
        // the key and the value, whose length already includes the datatype byte. A failed
        // QCOMPARE leaves the function, so a wrong length cannot keep the walk going on misread
        // data.
        while (p < block.size()) {
            QCOMPARE(quint8(block[p]), quint8(0x09));
            const quint32 nameLength = qFromBigEndian<quint32>(block.constData() + p + 1);
            names.append(QString::fromUtf8(block.mid(p + 5, nameLength)));
            const quint32 valueLength = qFromBigEndian<quint32>(block.constData() + p + 5 + nameLength);
            // The mAttr value starts after the datatype byte, ten bytes plus the key from the
            // record's start. Passing false to encodeLocation has to give a stored 1 here.
            if (names.last() == QLatin1String("mAttr"))
                QCOMPARE(block.mid(p + 10 + nameLength, 4), hex("00000001"));
            p += 9 + nameLength + valueLength;
        }
        // Landing exactly on the end shows that the stored lengths cover the block without a gap
        // or overrun.
        QCOMPARE(p, block.size());
        QCOMPARE(names, order);
    }

    void emptyFile()
    {
        QByteArray file = Enc::encodeHeader(0);
        QCOMPARE(file, hex("5452504C 00000000 0A 00000000"));
        // The header is written with a zero length, which is filled in afterwards in the same
        // array. For the bare 13-byte header it is 13 - 8 = 5, the bytes after the length field.
        Enc::patchSubLength(file);
        QCOMPARE(file, hex("5452504C 00000005 0A 00000000"));
    }

    void deviceTime()
    {
        QCOMPARE(deviceEpoch().toSecsSinceEpoch(), qint64(631065600));
        QCOMPARE(deviceEpoch().timeZone(), QTimeZone::utc());
        QCOMPARE(deviceTimestamp(deviceEpoch().addSecs(1)), 1u);
        QCOMPARE(deviceTimestamp(QDateTime(QDate(2024, 5, 20), QTime(14, 3, 9), QTimeZone::utc())), 1085148189u);
        // Times are stored as unsigned 32-bit seconds since deviceEpoch(). An earlier time is held
        // to 0, and one too late for the field is held to its largest value, so neither wraps
        // round to an unrelated time.
        QCOMPARE(deviceTimestamp(deviceEpoch().addSecs(-5)), 0u);
        QCOMPARE(deviceTimestamp(deviceEpoch().addSecs(qint64(1) << 33)), 0xFFFFFFFFu);
        const quint32 now = currentDeviceTimestamp();
        // The current time cannot be compared exactly. The fixed timestamp checked above serves as
        // a lower bound, which assumes that the machine's clock is set.
        QVERIFY(now > 1085148189u);
    }
};

WL_TEST_MAIN(TripRecordEncoderTest)
#include "tst_TripRecordEncoder.moc"
