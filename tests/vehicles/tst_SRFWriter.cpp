/*
 * Tests the SRF writer by turning sprite sheets into file bytes and checking them at computed
 * positions. offsetsOf gives the places of the four planes, and these hold only for files written
 * with the metadata of new icons, since longer texts move everything behind them. Several tests
 * also read the bytes back with SRFParser, so the two sides must agree on the format. The writer
 * logs to standard output, which is captured both to keep the test output quiet and to check the
 * log itself. A refused sheet or band shows as an SRFWriteError.
 */
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"
#include "tests/vehicles/SRFBytes.h"
#include "vehicles/SRFParser.h"
#include "vehicles/SRFWriteError.h"
#include "vehicles/SRFWriter.h"

#include <QGuiApplication>
#include <QImage>

using namespace wl;
using namespace wl::test;

Q_DECLARE_METATYPE(wl::SRFVariant)

namespace {

// Starts from the exact sheet size of the variant, as the writer refuses any other. The fill is
// needed because a new QImage has undefined pixels.
QImage transparentSheet(SRFVariant variant)
{
    const SRFVariantLayout layout = layoutOf(variant);
    QImage sheet(layout.sheetWidth(), layout.sheetHeight(), QImage::Format_ARGB32);
    sheet.fill(Qt::transparent);
    return sheet;
}

QByteArray writeQuietly(
    const QImage& sheet, SRFVariant variant, const SRFMetadata& metadata = SRFMetadata::forNewIcons())
{
    QByteArray bytes;
    // The result leaves the lambda through the captured variable, because captureStandardOutput
    // returns the printed text instead.
    captureStandardOutput([&] { bytes = SRFWriter::write(sheet, variant, metadata); });
    return bytes;
}

QByteArray hex(const char* text)
{
    // fromHex skips characters that are not hex digits, so the test tables can group bytes with
    // spaces.
    return QByteArray::fromHex(text);
}

// Where the records of a file written with the metadata of new icons begin.
struct Offsets {
    // Each offset names the first byte of a plane. The 8-byte header of its record, tag and
    // length, lies directly before it.
    qsizetype alpha3D;
    qsizetype color3D;
    qsizetype alpha2D;
    qsizetype color2D;
};

Offsets offsetsOf(SRFVariant variant)
{
    const SRFVariantLayout layout = layoutOf(variant);
    // The size record is an 8-byte header with 20 bytes of content for large icons and 16 for
    // small ones.
    const qsizetype dimension = variant == SRFVariant::large ? 28 : 24;
    const qsizetype pixels3D = qsizetype(layout.frameSize3D) * layout.sheetWidth();
    const qsizetype pixels2D = qsizetype(layout.frameSize2D) * layout.stripWidth2D();
    Offsets offsets {};
    // The 71 bytes are the 16-byte signature and records 4 to 7 of new icons: 12 + 11 + 12 + 20,
    // headers included. For a small icon alpha3D is 71 + 24 + 8 = 103.
    offsets.alpha3D = 71 + dimension + 8;
    offsets.color3D = offsets.alpha3D + pixels3D + 8;
    // Colours take two bytes a pixel, and the size record of the 2D strip lies between the planes.
    // For a small icon this gives 230511 + 460800 + 24 + 8 = 691343.
    offsets.alpha2D = offsets.color3D + 2 * pixels3D + dimension + 8;
    offsets.color2D = offsets.alpha2D + pixels2D + 8;
    return offsets;
}

int byteSum(const QByteArray& bytes)
{
    // Only the sum modulo 256 matters, and the unsigned type keeps the additions well defined.
    unsigned sum = 0;
    for (char byte : bytes)
        sum += uchar(byte);
    return int(sum % 256);
}

} // namespace

class TestSRFWriter : public QObject {
    Q_OBJECT

private slots:
    // Runs before the test slots, so the warning guard covers every one of them.
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // The two layouts give exactly the byte totals of the format, with their records in
    // place and the trailer that rounds the file up to a multiple of 256.
    void fullSizeLayouts_data()
    {
        QTest::addColumn<SRFVariant>("variant");
        QTest::addColumn<qsizetype>("recordsEnd");
        QTest::addColumn<qsizetype>("total");
        QTest::addColumn<QByteArray>("dimension3D");
        QTest::addColumn<QByteArray>("dimension2D"); // tag, length, 0, S, W, flags, then 2 × W or 8 and 2 × W
        // Values are little-endian: 5000 is S = 80, 400B is W = 2880 and 8016 is 5760, or 2 × W.
        // The 2D strip has 70, 2520 and 5040. The records end at 867751 + 352800 = 1220551, and
        // the next multiple of 256 is 1220608.
        QTest::newRow("small") << SRFVariant::small << qsizetype(1220551) << qsizetype(1220608)
                               << hex("00000000 10000000 00000000 5000 400B 1008 8016 0000 0000")
                               << hex("00000000 10000000 00000000 4600 D809 1008 B013 0000 0000");
        // Here S is 220 for both strips. F01E is W = 7920 and E03D is 15840; the single 2D frame
        // has W = 220 and B801, or 440.
        QTest::newRow("large") << SRFVariant::large << qsizetype(5372559) << qsizetype(5372672)
                               << hex("0D000000 14000000 00000000 DC00 F01E 1000 0800 E03D 000000000000")
                               << hex("0D000000 14000000 00000000 DC00 DC00 1000 0800 B801 000000000000");
    }

    void fullSizeLayouts()
    {
        QFETCH(SRFVariant, variant);
        QFETCH(qsizetype, recordsEnd);
        QFETCH(qsizetype, total);
        QFETCH(QByteArray, dimension3D);
        QFETCH(QByteArray, dimension2D);
        const QByteArray bytes = writeQuietly(transparentSheet(variant), variant);
        QCOMPARE(bytes.size(), total);
        QCOMPARE(bytes.left(71),
            QByteArray("GARMIN BITMAP 01") + srfRecord(4, uint32LE(2)) + srfRecord(5, "578") + srfRecord(6, "2.10")
                + srfRecord(7, "006-D0578-3F"));
        QCOMPARE(bytes.mid(71, dimension3D.size()), dimension3D);
        const Offsets at = offsetsOf(variant);
        // The four bytes at plane offset - 8 are the record's tag: 11 for opacity, 1 for colour.
        QCOMPARE(bytes.mid(at.alpha3D - 8, 4), uint32LE(11));
        QCOMPARE(bytes.mid(at.color3D - 8, 4), uint32LE(1));
        // The 2D size record ends where the header of the 2D opacity plane begins, hence the step
        // back by its own size.
        QCOMPARE(bytes.mid(at.alpha2D - 8 - dimension2D.size(), dimension2D.size()), dimension2D);
        // Checks tag and length together: the last plane must reach exactly to the end of the
        // records.
        QCOMPARE(bytes.mid(at.color2D - 8, 8), uint32LE(1) + uint32LE(quint32(recordsEnd - at.color2D)));
        // Fully transparent: every opacity byte 0x80, every colour 0.
        const QByteArray alpha3D = bytes.mid(at.alpha3D, at.color3D - 8 - at.alpha3D);
        QCOMPARE(alpha3D, QByteArray(alpha3D.size(), char(0x80)));
        const QByteArray color2D = bytes.mid(at.color2D, recordsEnd - at.color2D);
        QCOMPARE(color2D, QByteArray(color2D.size(), '\0'));
        // The filler stops one byte before the end, because the last byte is the checksum. That
        // makes 56 filler bytes for small and 112 for large.
        QCOMPARE(bytes.mid(recordsEnd, total - recordsEnd - 1), QByteArray(total - recordsEnd - 1, char(0xFF)));
        // The checksum byte is chosen so that all bytes of the file, itself included, add up to 0
        // modulo 256.
        QCOMPARE(byteSum(bytes), 0);

        const SRFFile file = SRFParser::parse(bytes);
        QCOMPARE(file.variant, variant);
        QCOMPARE(file.section3D.frameCount, 36);
        QCOMPARE(file.section2D.frameCount, layoutOf(variant).frameCount2D);
        QCOMPARE(file.metadata.deviceModel, QStringLiteral("006-D0578-3F"));
    }

    void wrongSheetSize_data()
    {
        QTest::addColumn<SRFVariant>("variant");
        QTest::addColumn<QSize>("size");
        // The two full sheets are swapped, so a size that is right for one variant must still be
        // refused for the other. The next rows miss the right size by a single column or row.
        QTest::newRow("small sheet as large") << SRFVariant::large << QSize(2880, 150);
        QTest::newRow("large sheet as small") << SRFVariant::small << QSize(7920, 440);
        QTest::newRow("one column too many") << SRFVariant::small << QSize(2881, 150);
        QTest::newRow("one row short") << SRFVariant::large << QSize(7920, 439);
        QTest::newRow("no image") << SRFVariant::small << QSize();
    }

    void wrongSheetSize()
    {
        QFETCH(SRFVariant, variant);
        QFETCH(QSize, size);
        QImage sheet;
        // A default QSize is not valid and leaves the sheet a null image, which must be refused
        // like any wrong size.
        if (size.isValid()) {
            sheet = QImage(size, QImage::Format_ARGB32);
            sheet.fill(Qt::white);
        }
        QByteArray output;
        try {
            output = captureStandardOutput([&] { SRFWriter::write(sheet, variant, SRFMetadata::forNewIcons()); });
            QFAIL("wrote a sheet of the wrong size");
        } catch (const SRFWriteError& error) {
            QCOMPARE(error.kind(), SRFWriteError::Kind::invalidSpritesheetDimensions);
            QVERIFY(error.errorDescription().contains(QStringLiteral("needs a sprite sheet of")));
        }
        QCOMPARE(output, QByteArray()); // refused before any pixel is read
    }

    // One pixel on an otherwise transparent small sheet, as its opacity byte and colour bytes.
    void pixelEncoding_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QColor>("premultiplied"); // as the drawing surface holds it
        QTest::addColumn<QByteArray>("expected"); // opacity byte, two colour bytes
        QTest::newRow("opaque white") << QPoint(0, 0) << QColor(255, 255, 255, 255) << hex("00FFFF");
        QTest::newRow("opaque red") << QPoint(1, 0) << QColor(255, 0, 0, 255) << hex("0000F8");
        QTest::newRow("opaque green") << QPoint(2879, 79) << QColor(0, 255, 0, 255) << hex("00E007");
        QTest::newRow("opaque blue") << QPoint(5, 40) << QColor(0, 0, 255, 255) << hex("001F00");
        // Opacity is counted from 0, opaque, to 128, so alpha 128 becomes 0x40. The colour is
        // divided by alpha first: 64 × 255 / 128 is 127.5 and 32 × 255 / 128 is 63.75. Cut to 5
        // and 6 bits both give 15, thus 0x79E0, stored as E0 79.
        QTest::newRow("half transparent") << QPoint(3, 3) << QColor(64, 32, 0, 128) << hex("40E079");
        // At alpha 2 a premultiplied 2 is full intensity, so the colour comes back as white. The
        // opacity is still 0x7F, one step short of transparent.
        QTest::newRow("alpha 2") << QPoint(7, 7) << QColor(2, 2, 2, 2) << hex("7FFFFF");
        // Alpha 1 already rounds to opacity 0x80, yet the colour bytes are written; only alpha 0
        // gives a zero colour.
        QTest::newRow("alpha 1 keeps its colour") << QPoint(8, 8) << QColor(1, 0, 0, 1) << hex("8000F8");
        QTest::newRow("alpha 0") << QPoint(9, 9) << QColor(0, 0, 0, 0) << hex("800000");
        QTest::newRow("2D strip, first pixel") << QPoint(0, 80) << QColor(255, 0, 0, 255) << hex("0000F8");
        QTest::newRow("2D strip, last pixel") << QPoint(2519, 149) << QColor(0, 0, 255, 255) << hex("001F00");
    }

    void pixelEncoding()
    {
        QFETCH(QPoint, at);
        QFETCH(QColor, premultiplied);
        QFETCH(QByteArray, expected);
        // The bytes are set directly in a premultiplied format. Going through setPixelColor would
        // premultiply the values a second time, and they would no longer be those of the table.
        QImage sheet(2880, 150, QImage::Format_RGBA8888_Premultiplied);
        sheet.fill(0);
        uchar* pixel = sheet.scanLine(at.y()) + 4 * at.x();
        pixel[0] = uchar(premultiplied.red());
        pixel[1] = uchar(premultiplied.green());
        pixel[2] = uchar(premultiplied.blue());
        pixel[3] = uchar(premultiplied.alpha());
        const QByteArray bytes = writeQuietly(sheet, SRFVariant::small);
        const Offsets offsets = offsetsOf(SRFVariant::small);
        const bool twoD = at.y() >= 80;
        const int width = twoD ? 2520 : 2880;
        // Rows of the 2D strip count from sheet row 80, and its plane is only 2520 pixels wide.
        // The last pixel (2519, 149) has index 69 × 2520 + 2519 = 176399, the last of 176400.
        const qsizetype index = qsizetype(at.y() - (twoD ? 80 : 0)) * width + at.x();
        const qsizetype alphaAt = (twoD ? offsets.alpha2D : offsets.alpha3D) + index;
        const qsizetype colorAt = (twoD ? offsets.color2D : offsets.color3D) + 2 * index;
        QCOMPARE(bytes.mid(alphaAt, 1) + bytes.mid(colorAt, 2), expected);
        // Nothing else of the planes changed.
        QByteArray alphaPlanes = bytes.mid(offsets.alpha3D, 230400) + bytes.mid(offsets.alpha2D, 176400);
        // All other opacity bytes must still be 0x80. One fewer is expected when the pixel is
        // visible, none fewer when its own opacity is 0x80 as well. The plane sizes are 80 × 2880
        // and 70 × 2520.
        QCOMPARE(alphaPlanes.count(char(0x80)), alphaPlanes.size() - (expected[0] == char(0x80) ? 0 : 1));
    }

    // The right 360 × 70 pixels of a small sheet's bottom band belong to no strip.
    void pixelsOutsideTheStripsIgnored()
    {
        QImage sheet = transparentSheet(SRFVariant::small);
        const QByteArray empty = writeQuietly(sheet, SRFVariant::small);
        // Opaque red in the uncovered area would change opacity, colour and checksum bytes if any
        // of it reached a plane, so comparing the whole files is enough.
        for (int y = 80; y < 150; ++y) {
            for (int x = 2520; x < 2880; ++x)
                sheet.setPixelColor(x, y, Qt::red);
        }
        QCOMPARE(writeQuietly(sheet, SRFVariant::small), empty);
    }

    void metadataRecords_data()
    {
        QTest::addColumn<QString>("deviceSubId");
        QTest::addColumn<QString>("deviceModel");
        QTest::addColumn<QByteArray>("expected"); // records 5 to 7
        QTest::addColumn<QString>("modelReadBack");
        // The model record always has 12 bytes: longer text is cut and shorter text is padded with
        // NULs, while the sub-id record takes the length of its text.
        QTest::newRow("device model cut to 12 bytes")
            << "578"
            << "006-D0578-3F-XY" << srfRecord(5, "578") + srfRecord(6, "2.10") + srfRecord(7, "006-D0578-3F")
            << "006-D0578-3F";
        QTest::newRow("empty texts") << ""
                                     << ""
                                     << srfRecord(5, {}) + srfRecord(6, "2.10") + srfRecord(7, QByteArray(12, '\0'))
                                     << QString(12, QChar(0));
        // The sub-id is one character but two UTF-8 bytes, so the record length must count bytes.
        QTest::newRow("padded model, multi-byte sub-id")
            << "ü"
            << "ABC"
            << srfRecord(5, "\xC3\xBC") + srfRecord(6, "2.10") + srfRecord(7, QByteArray("ABC") + QByteArray(9, '\0'))
            << QStringLiteral("ABC") + QString(9, QChar(0));
        // The text has 13 bytes in UTF-8, and the cut to 12 leaves only the first byte of the last
        // character.
        QTest::newRow("cut inside a character")
            << "1"
            << "0123456789Aé" << srfRecord(5, "1") + srfRecord(6, "2.10") + srfRecord(7, "0123456789A\xC3")
            << ""; // not UTF-8 any more: read back as empty
    }

    void metadataRecords()
    {
        QFETCH(QString, deviceSubId);
        QFETCH(QString, deviceModel);
        QFETCH(QByteArray, expected);
        // Four different bytes in the constant make a wrong byte order show: it must appear as 04
        // 03 02 01.
        const SRFMetadata metadata { 0x01020304, deviceSubId, QStringLiteral("2.10"), deviceModel };
        const QByteArray bytes = writeQuietly(transparentSheet(SRFVariant::small), SRFVariant::small, metadata);
        // Record 4 starts after the 16-byte signature and takes 12 bytes, so record 5 starts at
        // 28. Both places hold whatever the length of the texts.
        QCOMPARE(bytes.mid(16, 12), srfRecord(4, hex("04030201")));
        QCOMPARE(bytes.mid(28, expected.size()), expected);
        QCOMPARE(bytes.size() % 256, 0);
        QCOMPARE(byteSum(bytes), 0);

        const SRFFile file = SRFParser::parse(bytes);
        QCOMPARE(file.metadata.formatConstant, 0x01020304u);
        QCOMPARE(file.metadata.deviceSubId, deviceSubId);
        QTEST(file.metadata.deviceModel, "modelReadBack");
    }

    // The records of a new small icon end 57 bytes short of a multiple of 256; a longer
    // sub-id moves that end.
    void trailer_data()
    {
        QTest::addColumn<int>("extraSubIdBytes");
        QTest::addColumn<int>("fillerBytes");
        // 1220551 leaves 199 when divided by 256, so 56 filler bytes and the checksum complete the
        // block.
        QTest::newRow("new icon") << 0 << 56;
        QTest::newRow("records end one short of 256") << 56 << 0;
        // With 57 extra bytes the records end exactly on a multiple of 256. The checksum still
        // needs a place, so a whole further block is added: 255 filler bytes and the checksum.
        QTest::newRow("records end on 256") << 57 << 255;
    }

    void trailer()
    {
        QFETCH(int, extraSubIdBytes);
        QFETCH(int, fillerBytes);
        SRFMetadata metadata = SRFMetadata::forNewIcons();
        // Each added x is one byte in UTF-8, so the end of the records moves by exactly this
        // number.
        metadata.deviceSubId += QString(extraSubIdBytes, QLatin1Char('x'));
        const QByteArray bytes = writeQuietly(transparentSheet(SRFVariant::small), SRFVariant::small, metadata);
        const qsizetype recordsEnd = 1220551 + extraSubIdBytes;
        QCOMPARE(bytes.size(), recordsEnd + fillerBytes + 1);
        QCOMPARE(bytes.mid(recordsEnd - 2, 2), hex("0000")); // the last colour bytes
        QCOMPARE(bytes.mid(recordsEnd, fillerBytes), QByteArray(fillerBytes, char(0xFF)));
        QCOMPARE(bytes.size() % 256, 0);
        QCOMPARE(byteSum(bytes), 0);
    }

    // A sheet of fully opaque and fully transparent pixels whose colours RGB565 holds
    // exactly survives sheet → file → sheet → file byte for byte.
    void sheetRoundTrip_data()
    {
        QTest::addColumn<SRFVariant>("variant");
        QTest::newRow("small") << SRFVariant::small;
        QTest::newRow("large") << SRFVariant::large;
    }

    void sheetRoundTrip()
    {
        QFETCH(SRFVariant, variant);
        QImage sheet = transparentSheet(variant);
        for (int y = 0; y < sheet.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(sheet.scanLine(y));
            for (int x = 0; x < sheet.width(); ++x) {
                // Every third diagonal stays transparent, so visible and hidden pixels lie side by
                // side in both strips. The masks 0xF8, 0xFC and 0xF8 keep just the bits RGB565 can
                // hold; any lower bit would be lost on the first write.
                if ((x + y) % 3 != 0)
                    row[x] = qRgba((x * 8) & 0xF8, (y * 4) & 0xFC, ((x + y) * 8) & 0xF8, 255);
            }
        }
        const QByteArray first = writeQuietly(sheet, variant);
        const auto reread = SRFParser::spriteSheetImage(SRFParser::parse(first));
        QVERIFY(reread);
        // Compares files, not sheets: the first sheet also has pixels outside the 2D strip, which
        // no file stores and which are transparent in the sheet read back.
        QCOMPARE(writeQuietly(*reread, variant), first);
    }

    void logLines()
    {
        QImage sheet = transparentSheet(SRFVariant::small);
        // Gives the three logged rows 0, 40 and 80 their own counts, 1, 312 and 1. Row 40 is the
        // middle of the 80-pixel 3D band.
        for (int x = 0; x < 312; ++x)
            sheet.setPixelColor(x, 40, Qt::black);
        sheet.setPixelColor(0, 0, Qt::black);
        sheet.setPixelColor(2879, 80, Qt::black); // outside the 2D strip, yet counted
        const QByteArray output
            = captureStandardOutput([&] { SRFWriter::write(sheet, SRFVariant::small, SRFMetadata::forNewIcons()); });
        QCOMPARE(output,
            QByteArray("[SRFWriter] readPixels: 2880\xC3\x97"
                       "150, bytesPerRow=11520 (expected 11520), padding=0\n"
                       "[SRFWriter] Pixel check: row0 opaque=1, rowMid(40) opaque=312, row80(2D start) opaque=1\n"));
    }

    void bandOutsideThePixelsRefused()
    {
        // The 12 pixels form three rows of 4. Rows 1 and 2 fit and give 8 transparent opacity
        // bytes; two rows from row 2 on would need a fourth row, and a band of 5 columns is wider
        // than the sheet. Both must throw instead of reading past the vector.
        const std::vector<SRFWriter::Pixel> pixels(12);
        QCOMPARE(SRFWriter::encodePlanes(pixels, 4, 1, 2, 4).alpha, QByteArray(8, char(0x80)));
        QVERIFY_THROWS_EXCEPTION(SRFWriteError, SRFWriter::encodePlanes(pixels, 4, 2, 2, 4));
        QVERIFY_THROWS_EXCEPTION(SRFWriteError, SRFWriter::encodePlanes(pixels, 4, 0, 1, 5));
    }
};

// Has to stay ahead of the moc include and after the class, whose Q_OBJECT code that include
// supplies.
WL_TEST_GUI_MAIN(TestSRFWriter)
#include "tst_SRFWriter.moc"
