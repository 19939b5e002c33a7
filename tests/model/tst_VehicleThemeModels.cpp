/*
 * Checks the arithmetic and pixel access for SRF icon files, and the items that describe map
 * themes. Opacity bytes and 16-bit colours are converted to ordinary 8-bit channels, strip widths
 * are divided into frames, and a section is read pixel by pixel from separate opacity and colour
 * planes, including planes that are too short. The theme tests cover the stored text and folder of
 * each storage location and the identity of listed files.
 */
#include "model/SRFFile.h"
#include "model/ThemeDocument.h"
#include "model/ThemeFileItem.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

using namespace wl;

class VehicleThemeModelsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void opacityToAlpha_data()
    {
        QTest::addColumn<int>("opacity");
        QTest::addColumn<int>("alpha"); // -1: not a valid opacity byte
        // The scale runs backwards from 0, opaque, to 128, transparent. All valid rows fit (128 -
        // opacity) × 255 / 128 with the remainder dropped: 64 gives 127.5 and so 127, while 127
        // gives 1.99 and so 1.
        QTest::newRow("opaque") << 0 << 255;
        QTest::newRow("transparent") << 128 << 0;
        QTest::newRow("half, remainder dropped") << 64 << 127;
        QTest::newRow("nearly opaque") << 1 << 253;
        QTest::newRow("nearly transparent") << 127 << 1;
        QTest::newRow("129 invalid") << 129 << -1;
        QTest::newRow("255 invalid") << 255 << -1;
    }
    void opacityToAlpha()
    {
        QFETCH(int, opacity);
        QFETCH(int, alpha);
        const auto result = alphaFromOpacity(quint8(opacity));
        if (alpha < 0)
            QVERIFY(!result.has_value());
        else
            QCOMPARE(int(result.value()), alpha);
    }

    void rgb565_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("green");
        QTest::addColumn<int>("blue");
        QTest::newRow("red") << 0xF800 << 248 << 0 << 0;
        QTest::newRow("green") << 0x07E0 << 0 << 252 << 0;
        QTest::newRow("blue") << 0x001F << 0 << 0 << 248;
        // Five bits of red and blue and six of green are moved up and the low bits stay zero, so
        // 31 becomes 248 and 63 becomes 252. White therefore does not reach 255.
        QTest::newRow("white") << 0xFFFF << 248 << 252 << 248;
        QTest::newRow("black") << 0x0000 << 0 << 0 << 0;
        // 0x0821 sets only the lowest bit of each channel, which gives 1 × 8, 1 × 4 and 1 × 8. A
        // shift that is off by one bit would show here.
        QTest::newRow("lowest bit of each") << 0x0821 << 8 << 4 << 8;
    }
    void rgb565()
    {
        QFETCH(int, value);
        QFETCH(int, red);
        QFETCH(int, green);
        QFETCH(int, blue);
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        QCOMPARE(rgbFromRGB565(quint16(value)), (RGB8 { quint8(red), quint8(green), quint8(blue) }));
    }

    void frameCounts_data()
    {
        QTest::addColumn<int>("totalWidth");
        QTest::addColumn<int>("frameWidth");
        QTest::addColumn<int>("frames");
        // 2520 / 70 = 36 frames. The division is whole, so 100 / 30 below gives 3.
        QTest::newRow("small 2D strip") << 2520 << 70 << 36;
        QTest::newRow("remainder dropped") << 100 << 30 << 3;
        QTest::newRow("large 2D strip") << 220 << 220 << 1;
        QTest::newRow("narrower than a frame") << 50 << 80 << 0;
        // A frame width of zero must give no frames instead of a division by zero.
        QTest::newRow("zero frame size") << 100 << 0 << 0;
    }
    void frameCounts()
    {
        QFETCH(int, totalWidth);
        QFETCH(int, frameWidth);
        QFETCH(int, frames);
        QCOMPARE(SRFSection::frameCountFor(totalWidth, frameWidth), frames);
    }

    void variantLayouts()
    {
        // In both variants the sheet is as wide as the 3D strip, the wider of the two.
        const SRFVariantLayout small = layoutOf(SRFVariant::small);
        QCOMPARE(small.stripWidth3D(), 2880);
        QCOMPARE(small.stripWidth2D(), 2520);
        QCOMPARE(small.sheetWidth(), 2880);
        QCOMPARE(small.sheetHeight(), 150);
        const SRFVariantLayout large = layoutOf(SRFVariant::large);
        QCOMPARE(large.stripWidth3D(), 7920);
        QCOMPARE(large.stripWidth2D(), 220);
        QCOMPARE(large.sheetWidth(), 7920);
        QCOMPARE(large.sheetHeight(), 440);
        const SRFMetadata fresh = SRFMetadata::forNewIcons();
        QCOMPARE(fresh.formatConstant, 2u);
        QCOMPARE(fresh.deviceSubId, QStringLiteral("578"));
        QCOMPARE(fresh.versionString, QStringLiteral("2.10"));
        QCOMPARE(fresh.deviceModel, QStringLiteral("006-D0578-3F"));
    }

    // A strip of two 2×2 frames: pixel (x, y) is entry y × 4 + x of both planes.
    void pixelAccess()
    {
        // Four by two pixels need 8 opacity bytes and 16 colour bytes. The explicit length
        // matters: the literal starts with a zero byte, at which a length taken from the text
        // would stop.
        SRFSection section { 2, 2, 2, 4, QByteArray("\x00\x01\x02\x03\x80\x81\x10\x20", 8), QByteArray(16, '\0') };
        // Pixel (1, 1) is entry 1 × 4 + 1 = 5, so its colour lies in bytes 10 and 11 and reads
        // back as 0xF81F.
        section.colorData[2 * 5] = char(0x1F); // (1, 1): low byte first
        section.colorData[2 * 5 + 1] = char(0xF8);
        QVERIFY(section.hasCompletePlanes());
        QCOMPARE(section.opacityAt(3, 0), std::optional<quint8>(3));
        // The stored byte comes back as it is: 0x81 is 129, which the opacity conversion would
        // refuse.
        QCOMPARE(section.opacityAt(1, 1), std::optional<quint8>(0x81));
        QCOMPARE(section.colorAt(1, 1), std::optional<quint16>(0xF81F));
        QCOMPARE(section.colorAt(0, 0), std::optional<quint16>(0));
        // Column 4 would map to entry 4, the first pixel of the next row and within the data. Each
        // coordinate must therefore be checked by itself, not just the resulting index.
        QVERIFY(!section.opacityAt(4, 0));
        QVERIFY(!section.opacityAt(0, 2));
        QVERIFY(!section.colorAt(-1, 0));

        // Planes shorter than the strip claims: reads stop at the data, never past it.
        section.alphaData.chop(1);
        // Now 7 opacity bytes and 15 colour bytes are left. Pixel (3, 1), entry 7, has no opacity
        // and only the low half of its colour, so both reads give nothing. Pixel (2, 1) uses bytes
        // 12 and 13 and can still be read.
        section.colorData.chop(1);
        QVERIFY(!section.hasCompletePlanes());
        QVERIFY(!section.opacityAt(3, 1));
        QVERIFY(!section.colorAt(3, 1));
        QCOMPARE(section.colorAt(2, 1), std::optional<quint16>(0));
    }

    void themeStorageLocationRawValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // -1: no location
        QTest::newRow("internal") << "internal" << int(ThemeStorageLocation::internalStorage);
        QTest::newRow("sdCard") << "sdCard" << int(ThemeStorageLocation::sdCard);
        // The stored text is "internal", not the name of the enum case, so the case name must not
        // be accepted.
        QTest::newRow("case name") << "internalStorage" << -1;
        QTest::newRow("capitals") << "SDCard" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void themeStorageLocationRawValues()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        const auto location = fromRawValue<ThemeStorageLocation>(text);
        if (expected < 0) {
            QVERIFY(!location);
            return;
        }
        QCOMPARE(int(location.value()), expected);
        QCOMPARE(id(*location), text);
    }

    void themeStorageLocationFolders()
    {
        const QUrl root = QUrl::fromLocalFile("/media/NAV");
        QCOMPARE(
            directoryURL(ThemeStorageLocation::internalStorage, root), QUrl::fromLocalFile("/media/NAV/Themes/Map"));
        QCOMPARE(directoryURL(ThemeStorageLocation::sdCard, root), QUrl::fromLocalFile("/media/NAV/Garmin/Themes/Map"));
        QCOMPARE(displayName(ThemeStorageLocation::internalStorage), QStringLiteral("Internal Storage"));
        QCOMPARE(displayName(ThemeStorageLocation::sdCard), QStringLiteral("SD Card"));
        QCOMPARE(allCases<ThemeStorageLocation>().front(), ThemeStorageLocation::internalStorage);
        // The seed has to be passed on to the text's hash; ignoring it would break this match for
        // seed 7.
        QCOMPARE(qHash(ThemeStorageLocation::sdCard, 7), qHash(QStringLiteral("sdCard"), 7));
    }

    void themeFileItemsCompareByIdentity()
    {
        const ThemeFileItem first { QUuid::createUuid(), "Night",
            QUrl::fromLocalFile("/media/NAV/Themes/Map/Night.kmtf"), std::nullopt,
            ThemeStorageLocation::internalStorage };
        ThemeFileItem relisted = first;
        // Only the id changes here, and that alone makes the items unequal although name, URL and
        // location are the same.
        relisted.id = QUuid::createUuid();
        QVERIFY(first != relisted);

        ThemeFileItem renamed = first;
        renamed.name = "Day";
        // With the id kept, neither a new name nor added metadata affects equality or the hash.
        renamed.mtpMetadata = MTPThemeMetadata { 1, 2, 3 };
        QVERIFY(first == renamed);
        QCOMPARE(qHash(first), qHash(renamed));
    }
};

WL_TEST_MAIN(VehicleThemeModelsTest)
#include "tst_VehicleThemeModels.moc"
