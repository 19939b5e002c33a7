/*
 * Tests the SRF icon parser from raw bytes to finished images. The tests build a file in memory
 * with the srf helpers, read the small fixture or fill an SRFFile by hand, then check the parsed
 * fields or the pixels made from its 3D and 2D sections. Qt Test runs a slot once for each row of
 * the slot with the same name plus _data, so the column names and types there must match the
 * QFETCH lines. Malformed bytes must throw SRFParseError, while a frame or sheet that cannot be
 * made comes back as an empty optional.
 */
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"
#include "tests/vehicles/SRFBytes.h"
#include "vehicles/SRFParseError.h"
#include "vehicles/SRFParser.h"

#include <QGuiApplication>
#include <QImage>

using namespace wl;
using namespace wl::test;

// Test table columns hold their values as QVariant, so the enum must be a known metatype before
// addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(wl::SRFVariant)

namespace {

// The fixture has two 3D frames of 2 × 2 pixels and three 2D frames of 1 × 1. Expected bytes in
// several tests are worked out from it by hand, so a change to the fixture must be carried into
// them.
QByteArray tinyFile()
{
    return readFile(fixturePath("vehicles/two-strips-small~hand.srf"));
}

// Gives records 4 to 7 without a signature, so callers can put other bytes before or after them.
// The error and result rows below rely on these exact texts.
QByteArray metadataRecords()
{
    return srfRecord(4, uint32LE(2)) + srfRecord(5, "578") + srfRecord(6, "2.10") + srfRecord(7, "006-D0578-3F");
}

// Takes ints because values such as 0xF8 would be a narrowing error in a braced list of signed
// chars. It also serves for raw opacity and colour planes, not only for RGBA pixels.
QByteArray rgba(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int value : values)
        bytes.append(char(value));
    return bytes;
}

QByteArray imageBytes(const QImage& image)
{
    // RGBA8888 has the byte order R, G, B, A on every platform and is not premultiplied, so the
    // result compares directly with the output of decodeFramePixels.
    const QImage straight = image.convertToFormat(QImage::Format_RGBA8888);
    QByteArray bytes;
    // Copies width × 4 bytes of each line rather than the whole buffer, so the result does not
    // depend on the image's stride.
    for (int y = 0; y < straight.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(straight.constScanLine(y)), straight.width() * 4);
    return bytes;
}

QRgb pixelAt(const QImage& image, int x, int y)
{
    // Converts the whole image for a single pixel. That is fine for tiny sheets;
    // fullSizeSpriteSheets converts once and reads the result instead.
    return image.convertToFormat(QImage::Format_ARGB32).pixel(x, y);
}

// An in-memory strip whose frame k has the colour 0x0800 * k + 0x1F in every pixel, so
// that each frame's pixels tell which frame they came from.
SRFSection distinctFrames(int frameSize, int frameCount)
{
    SRFSection section;
    section.frameWidth = section.frameHeight = frameSize;
    section.totalWidth = frameSize * frameCount;
    section.frameCount = frameCount;
    // Opacity 0 means fully opaque, so every colour set below is visible in the sheet.
    section.alphaData = QByteArray(frameSize * section.totalWidth, '\0');
    // A plane stores rows across the whole strip, so row y of frame 0 is followed by row y of
    // frame 1, not by row y + 1 of frame 0. The frame number sits in the five red bits: frame 1
    // has 0x081F. The cast to 16 bits wraps from frame 32 on, so frames 32 to 35 have the colours
    // of frames 0 to 3.
    for (int y = 0; y < frameSize; ++y) {
        for (int k = 0; k < frameCount; ++k)
            section.colorData += uint16LE(std::uint16_t(0x0800 * k + 0x1F)).repeated(frameSize);
    }
    return section;
}

} // namespace

class TestSRFParser : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot before the test slots, so the warning guard is in place for all of
    // them.
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void tinyFileFields()
    {
        const SRFFile file = SRFParser::parse(tinyFile());
        QCOMPARE(file.variant, SRFVariant::small);
        QCOMPARE(file.metadata.formatConstant, 2u);
        QCOMPARE(file.metadata.deviceSubId, QStringLiteral("578"));
        QCOMPARE(file.metadata.versionString, QStringLiteral("2.10"));
        QCOMPARE(file.metadata.deviceModel, QStringLiteral("006-D0578-3F"));
        QCOMPARE(file.section3D.frameCount, 2);
        QCOMPARE(file.section3D.frameWidth, 2);
        QCOMPARE(file.section3D.frameHeight, 2);
        QCOMPARE(file.section3D.totalWidth, 4);
        // The eight bytes are two rows of four columns. Frame 0 owns columns 0 and 1, thus 00 40
        // and 80 00; frame 1 owns columns 2 and 3, thus 80 7F and 00 80.
        QCOMPARE(file.section3D.alphaData, rgba({ 0x00, 0x40, 0x80, 0x7F, 0x80, 0x00, 0x00, 0x80 }));
        // Two bytes for each of the 4 × 2 pixels.
        QCOMPARE(file.section3D.colorData.size(), 16);
        QCOMPARE(file.section2D.frameCount, 3);
        QCOMPARE(file.section2D.frameWidth, 1);
        QCOMPARE(file.section2D.totalWidth, 3);
        // Colours are little-endian RGB565: 00 F8 is 0xF800, pure red, and 1F 00 is 0x001F, pure
        // blue.
        QCOMPARE(file.section2D.colorData, rgba({ 0x00, 0xF8, 0x00, 0xF8, 0x1F, 0x00 }));
    }

    // Opacity 0..128 becomes alpha 255..0; colours keep their high bits; opacity 128 hides
    // any colour.
    void decodeFrames_data()
    {
        QTest::addColumn<bool>("twoD");
        QTest::addColumn<int>("frame");
        QTest::addColumn<QByteArray>("expected");
        // Alpha is (128 - opacity) × 255 / 128, rounded down: opacity 64 gives 127.5 and so 0x7F.
        // White comes out as F8 FC F8 because the low bits that RGB565 lacks stay zero.
        QTest::newRow("3D frame 0") << false << 0
                                    << rgba(
                                           { 0xF8, 0xFC, 0xF8, 0xFF, 0xF8, 0x00, 0x00, 0x7F, // white, red at opacity 64
                                               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0xFF }); // hidden white, blue
        // Opacity 127 gives 255 / 128, about 1.99, rounded down to alpha 1, so the green pixel is
        // still not quite gone.
        QTest::newRow("3D frame 1") << false << 1
                                    << rgba({ 0x00, 0x00, 0x00, 0x00, 0x00, 0xFC, 0x00,
                                           0x01, // transparent, green at 127
                                           0x80, 0x80, 0x80, 0xFF, 0x00, 0x00, 0x00, 0x00 }); // grey, transparent
        QTest::newRow("2D frame 0") << true << 0 << rgba({ 0xF8, 0x00, 0x00, 0xFF });
        // The plane holds red for this pixel, but its opacity is 128, so the decoded colour must
        // be zero as well as the alpha.
        QTest::newRow("2D frame 1, colour hidden") << true << 1 << rgba({ 0, 0, 0, 0 });
        QTest::newRow("2D frame 2") << true << 2 << rgba({ 0x00, 0x00, 0xF8, 0xFF });
        // An empty expected value stands for an index without a frame; decodeFrames then also
        // expects no image.
        QTest::newRow("index past the strip") << true << 3 << QByteArray();
        QTest::newRow("negative index") << false << -1 << QByteArray();
    }

    void decodeFrames()
    {
        QFETCH(bool, twoD);
        QFETCH(int, frame);
        QFETCH(QByteArray, expected);
        const SRFFile file = SRFParser::parse(tinyFile());
        const SRFSection& section = twoD ? file.section2D : file.section3D;
        QCOMPARE(SRFParser::decodeFramePixels(section, frame), expected);
        const auto image = SRFParser::frameImage(section, frame);
        // Both ways to a frame must agree: no pixels from decodeFramePixels means no image from
        // frameImage.
        QCOMPARE(bool(image), !expected.isEmpty());
        if (image)
            QCOMPARE(imageBytes(*image), expected);
    }

    // Opacity bytes above 128 lie outside the format: shown transparent, never read past.
    void opacityAbove128IsTransparent()
    {
        // A 1 × 1 strip with opacity 0xC0, or 192, and white as its colour. Here 128 - 192 would
        // be negative, so the decoder has to treat the value as transparent before it computes an
        // alpha. The second section is there because parse needs both strips.
        const QByteArray bytes = srfSignature() + srfSection(0, 1, 1, char(0xC0), 0xFFFF) + srfSection(0, 1, 1);
        const SRFFile file = SRFParser::parse(bytes);
        QCOMPARE(SRFParser::decodeFramePixels(file.section3D, 0), rgba({ 0, 0, 0, 0 }));
    }

    void parseResults_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected"); // the error, or the metadata read

        // Two valid 1 × 1 strips, the least that parses. Rows that append them show that an error
        // comes from the bytes in front, not from a missing strip.
        const QByteArray sections = srfSection(0, 1, 1) + srfSection(0, 1, 1);
        QTest::newRow("empty") << QByteArray() << "signatureNotFound";
        // These are 15 bytes, one less than the signature.
        QTest::newRow("shorter than the signature") << QByteArray("GARMIN BITMAP 0") << "signatureNotFound";
        QTest::newRow("no signature") << QByteArray(300, 'G') << "signatureNotFound";
        QTest::newRow("signature at the very end") << QByteArray(40, '\0') + srfSignature() << "missingSection";
        QTest::newRow("metadata, no strips") << srfSignature() + metadataRecords() << "missingSection";
        // Seven bytes cannot hold the 8-byte header of a record, its tag and its length.
        QTest::newRow("stray bytes after metadata")
            << srfSignature() + metadataRecords() + QByteArray(7, '\x01') << "malformedTLV";
        // The header promises 3 bytes and only 2 follow.
        QTest::newRow("length past the end") << srfSignature() + srfRecordHeader(5, 3) + "ab"
                                             << "malformedTLV";
        // A length this large must be checked against the bytes that remain; adding it to a 32-bit
        // position would wrap round.
        QTest::newRow("length of 4 GiB") << srfSignature() + srfRecordHeader(11, 0xFFFFFFFF) + "x"
                                         << "malformedTLV";
        QTest::newRow("size block of 15 bytes")
            << srfSignature() + srfRecord(0, srfDimensionBlock(1, 1, 15)) + srfSection(0, 1, 1) << "malformedTLV";
        // Both planes are empty, which agrees with 0 × 4 pixels, so only the check on the frame
        // size itself can refuse this file.
        QTest::newRow("frame size 0") << srfSignature() + srfRecord(0, srfDimensionBlock(0, 4)) + srfRecord(11, {})
                + srfRecord(1, {}) << "unexpectedDataLength";
        // The opacity plane has to follow the size block directly. The two complete strips after
        // the stray colour plane do not make up for it.
        QTest::newRow("colour plane right after size") << srfSignature() + srfRecord(0, srfDimensionBlock(1, 1))
                + srfRecord(1, "\0\0") + sections << "missingSection";
        // 2 × 2 pixels need 4 opacity bytes, and 3 are given.
        QTest::newRow("opacity plane one byte short") << srfSignature() + srfRecord(0, srfDimensionBlock(2, 2))
                + srfRecord(11, "abc") + srfRecord(1, QByteArray(8, '\0'))
                + sections << "unexpectedDataLength";
        QTest::newRow("colour plane one byte long")
            << srfSignature() + srfRecord(0, srfDimensionBlock(1, 1)) + srfRecord(11, "a") + srfRecord(1, "abc")
            << "unexpectedDataLength";
        // 65535 × 65535 overflows 32 bits: the sizes must still be compared in full.
        QTest::newRow("largest sizes, tiny planes") << srfSignature()
                + srfRecord(13, srfDimensionBlock(65535, 65535, 20)) + srfRecord(11, QByteArray(1, '\0'))
                + srfRecord(1, QByteArray(2, '\0')) << "unexpectedDataLength";
        // The tag of the first size block fixes the variant, 0 for small and 13 for large, and the
        // second strip must have the same one.
        QTest::newRow("second strip of the other size")
            << srfSignature() + srfSection(0, 1, 1) + srfSection(13, 1, 1) << "missingSection";
        // Once the first strip is read, the end of the file is a malformed record, not a missing
        // section as in the rows without any strip.
        QTest::newRow("ends after the 3D strip") << srfSignature() + srfSection(0, 1, 1) << "malformedTLV";
        QTest::newRow("ends inside the 2D colour plane")
            << srfSignature() + srfSection(0, 1, 1) + srfSection(0, 2, 2).chopped(1) << "malformedTLV";

        // Expected texts have the form built in parseResults: format constant, sub-id, version,
        // model. Without any metadata records the constant is 2 and the texts are empty.
        QTest::newRow("no metadata records") << srfSignature() + sections << "2 '' '' ''";
        QTest::newRow("bytes before the signature")
            << QByteArray(100, 'x') + srfSignature() + metadataRecords() + sections << "2 '578' '2.10' '006-D0578-3F'";
        // An empty record gives 0, not the default 2 of a file without that record.
        QTest::newRow("empty format constant") << srfSignature() + srfRecord(4, {}) + sections << "0 '' '' ''";
        // Shorter constants are read little-endian: 0x01 + 0x02 × 256 = 513.
        QTest::newRow("two-byte format constant")
            << srfSignature() + srfRecord(4, "\x01\x02") + sections << "513 '' '' ''";
        // Three rules in one row: the nine NULs after ABC stay in the text, the lone byte 0xFF
        // makes its text empty, and of two records with tag 6 the later one wins.
        QTest::newRow("NUL padding kept, invalid UTF-8 empty")
            << srfSignature() + srfRecord(7, QByteArray("ABC") + QByteArray(9, '\0')) + srfRecord(5, "\xFF")
                + srfRecord(6, "x") + srfRecord(6, "2.0") + sections
            << QStringLiteral("2 '' '2.0' 'ABC") + QString(9, QChar(0)) + QLatin1Char('\'');
        // Plane records 11 and 1 that come before any size block belong to no strip and are passed
        // over like the unknown tag 9.
        QTest::newRow("unknown and stray records skipped") << srfSignature() + srfRecord(9, "zz") + srfRecord(11, "a")
                + srfRecord(1, "bb") + srfRecord(5, "s")
                + sections << "2 's' '' ''";
        QTest::newRow("trailer and checksum ignored")
            << srfSignature() + sections + QByteArray(5, '\x12') << "2 '' '' ''";
    }

    void parseResults()
    {
        QFETCH(QByteArray, bytes);
        QString result;
        try {
            const SRFFile file = SRFParser::parse(bytes);
            // The three texts go in with a single arg call, so a percent sign followed by a digit
            // in the metadata could not be taken for a placeholder.
            result = QStringLiteral("%1 '%2' '%3' '%4'")
                         .arg(file.metadata.formatConstant)
                         .arg(file.metadata.deviceSubId, file.metadata.versionString, file.metadata.deviceModel);
        } catch (const SRFParseError& error) {
            // Indexed by the numeric value of the error kind, so the names must stay in the order
            // of that enum.
            const char* names[]
                = { "unknownDimTag", "signatureNotFound", "malformedTLV", "missingSection", "unexpectedDataLength" };
            result = QString::fromLatin1(names[int(error.kind())]);
            QVERIFY(!error.errorDescription().isEmpty());
        }
        QTEST(result, "expected");
    }

    // Columns past the last whole frame belong to no frame; a strip narrower than its
    // frames has none.
    void partialFrames_data()
    {
        QTest::addColumn<int>("stripWidth");
        QTest::addColumn<int>("frames");
        // Width 5 with frames of 2 gives two frames, and column 4 is left over. In the next row 1
        // / 2 is 0 frames.
        QTest::newRow("W not a multiple of S") << 5 << 2;
        QTest::newRow("W smaller than S") << 1 << 0;
    }

    void partialFrames()
    {
        QFETCH(int, stripWidth);
        QFETCH(int, frames);
        const QByteArray bytes = srfSignature() + srfSection(0, 2, std::uint16_t(stripWidth)) + srfSection(0, 1, 1);
        const SRFFile file = SRFParser::parse(bytes);
        QCOMPARE(file.section3D.frameCount, frames);
        QCOMPARE(file.section3D.totalWidth, stripWidth);
        // The index equal to the frame count is the first one past the end.
        QVERIFY(!SRFParser::frameImage(file.section3D, frames));
        QCOMPARE(bool(SRFParser::frameImage(file.section3D, 0)), frames > 0);
        const auto sheet = SRFParser::spriteSheetImage(file);
        QVERIFY(sheet);
        // The sheet has room for 36 frames of 2 columns, 72 in all, and 2 + 1 rows, however many
        // frames the file holds. A strip without frames leaves its band transparent.
        QCOMPARE(sheet->size(), QSize(72, 3));
        QCOMPARE(qAlpha(pixelAt(*sheet, 0, 0)), frames > 0 ? 255 : 0);
    }

    void tinySpriteSheet()
    {
        const auto sheet = SRFParser::spriteSheetImage(SRFParser::parse(tinyFile()));
        QVERIFY(sheet);
        QCOMPARE(sheet->size(), QSize(72, 3));
        QCOMPARE(pixelAt(*sheet, 0, 0), qRgba(0xF8, 0xFC, 0xF8, 0xFF));
        // Pixel (1, 0) of 3D frame 1, with alpha 1. Its green 0xFC survives only while the sheet
        // holds straight alpha; premultiplied storage would round it away.
        QCOMPARE(pixelAt(*sheet, 3, 0), qRgba(0, 0xFC, 0, 1));
        QCOMPARE(pixelAt(*sheet, 2, 1), qRgba(0x80, 0x80, 0x80, 0xFF));
        // Row 2 is the first below the 2-pixel 3D frames, so the 2D strip starts here.
        QCOMPARE(pixelAt(*sheet, 0, 2), qRgba(0xF8, 0, 0, 0xFF));
        QCOMPARE(pixelAt(*sheet, 2, 2), qRgba(0, 0, 0xF8, 0xFF));
        for (int x = 4; x < 72; ++x)
            QCOMPARE(qAlpha(pixelAt(*sheet, x, 0)), 0);
        for (int x = 3; x < 72; ++x)
            QCOMPARE(qAlpha(pixelAt(*sheet, x, 2)), 0);
    }

    // The sheets of the two layouts: frame k of each strip at column k × S; what no frame
    // covers stays transparent.
    void fullSizeSpriteSheets_data()
    {
        QTest::addColumn<SRFVariant>("variant");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("uncovered");
        // Small: 36 × 80 = 2880 columns and 80 + 70 = 150 rows. The 2D strip ends at 36 × 70 =
        // 2520, which leaves 360 columns uncovered. Large: 36 × 220 = 7920 columns, with a single
        // 2D frame, so 7700 stay uncovered.
        QTest::newRow("small") << SRFVariant::small << QSize(2880, 150) << QRect(2520, 80, 360, 70);
        QTest::newRow("large") << SRFVariant::large << QSize(7920, 440) << QRect(220, 220, 7700, 220);
    }

    void fullSizeSpriteSheets()
    {
        QFETCH(SRFVariant, variant);
        QFETCH(QSize, size);
        QFETCH(QRect, uncovered);
        const SRFVariantLayout layout = layoutOf(variant);
        SRFFile file;
        file.variant = variant;
        file.section3D = distinctFrames(layout.frameSize3D, layout.frameCount3D);
        file.section2D = distinctFrames(layout.frameSize2D, layout.frameCount2D);
        QVERIFY(!SRFParser::spriteSheetRefusal(file));
        const auto sheet = SRFParser::spriteSheetImage(file);
        QVERIFY(sheet);
        QCOMPARE(sheet->size(), size);
        const QImage argb = sheet->convertToFormat(QImage::Format_ARGB32);
        for (int k = 0; k < 36; ++k) {
            // The same wrap as in distinctFrames: frame 32 gives 0x1001F, whose masked red is 0
            // again.
            const int red = ((0x0800 * k + 0x1F) >> 8) & 0xF8;
            // Checking the first and the last pixel of a frame catches a shift by one column or
            // row in either direction.
            QCOMPARE(argb.pixel(k * layout.frameSize3D, 0), qRgba(red, 0, 0xF8, 0xFF));
            QCOMPARE(argb.pixel((k + 1) * layout.frameSize3D - 1, layout.frameSize3D - 1), qRgba(red, 0, 0xF8, 0xFF));
            if (k < layout.frameCount2D)
                QCOMPARE(argb.pixel(k * layout.frameSize2D, layout.frameSize3D), qRgba(red, 0, 0xF8, 0xFF));
        }
        for (int y = uncovered.top(); y <= uncovered.bottom(); ++y) {
            for (int x = uncovered.left(); x <= uncovered.right(); ++x) {
                if (qAlpha(argb.pixel(x, y)) != 0)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is covered").arg(x).arg(y)));
            }
        }
    }

    // A crafted file may declare frames far larger than any icon: its frames still decode
    // (their planes are in the file), but its sheet is refused instead of allocated.
    void oversizedSheetRefused()
    {
        // One pixel more than the large frame size of 220 is enough: 36 × 221 = 7956 columns and
        // 221 + 1 = 222 rows. Only the width is over the limit.
        const QByteArray bytes = srfSignature() + srfSection(0, 221, 221, 0, 0xFFFF) + srfSection(0, 1, 1);
        const SRFFile file = SRFParser::parse(bytes);
        QCOMPARE(SRFParser::spriteSheetSize(file), std::make_pair(qint64(7956), qint64(222)));
        QVERIFY(!SRFParser::spriteSheetImage(file));
        QCOMPARE(SRFParser::spriteSheetRefusal(file),
            std::optional<QString>(QStringLiteral("The sprite sheet of this vehicle icon would be 7956 × 222 "
                                                  "pixels; vehicle icons are at most 7920 × 440 pixels.")));
        QVERIFY(SRFParser::frameImage(file.section3D, 0));
    }

    // Large icons have one view from above, turned clockwise by 10 degrees per heading.
    void largeTopViewTurned_data()
    {
        QTest::addColumn<int>("heading");
        QTest::addColumn<QRect>("marker");
        // A quarter turn clockwise takes pixel (x, y) to (9 - y, x), so the marker's corners (5,
        // 2) and (6, 3) go to (7, 5) and (6, 6). Headings that are multiples of 9 land exactly on
        // the pixel grid, so the test can compare without tolerance.
        QTest::newRow("unturned") << 0 << QRect(5, 2, 2, 2);
        QTest::newRow("quarter turn") << 9 << QRect(6, 5, 2, 2);
        QTest::newRow("half turn") << 18 << QRect(3, 6, 2, 2);
        QTest::newRow("three quarters") << 27 << QRect(2, 3, 2, 2);
    }

    void largeTopViewTurned()
    {
        QFETCH(int, heading);
        QFETCH(QRect, marker);
        // A 10 × 10 top view, transparent but for a 2 × 2 marker at (5, 2)..(6, 3).
        SRFFile file;
        file.variant = SRFVariant::large;
        file.section2D.frameWidth = file.section2D.frameHeight = file.section2D.totalWidth = 10;
        file.section2D.frameCount = 1;
        file.section2D.alphaData = QByteArray(100, char(0x80));
        file.section2D.colorData = QByteArray(200, '\0');
        for (int y = 2; y <= 3; ++y) {
            for (int x = 5; x <= 6; ++x) {
                file.section2D.alphaData[y * 10 + x] = 0;
                // Colours take two bytes, low byte first, so 0xF8 goes into the second one to make
                // 0xF800, red.
                file.section2D.colorData[2 * (y * 10 + x) + 1] = char(0xF8);
            }
        }
        const auto view = SRFParser::frame2DImage(file, heading);
        QVERIFY(view);
        QCOMPARE(view->size(), QSize(10, 10));
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                // Every pixel is compared, so a turn that blurs the marker or leaves a trace
                // outside it fails too.
                const QRgb expected = marker.contains(x, y) ? qRgba(0xF8, 0, 0, 0xFF) : qRgba(0, 0, 0, 0);
                QCOMPARE(pixelAt(*view, x, y), expected);
            }
        }
    }

    void twoDViewIndices()
    {
        const SRFFile small = SRFParser::parse(tinyFile());
        // The fixture has three 2D frames, so 2 is the last valid index. For small icons an index
        // picks a stored frame and does not turn one.
        QVERIFY(SRFParser::frame2DImage(small, 2));
        QVERIFY(!SRFParser::frame2DImage(small, 3));
        QVERIFY(!SRFParser::frame2DImage(small, 36));
        SRFFile largeWithoutTopView;
        largeWithoutTopView.variant = SRFVariant::large;
        QVERIFY(!SRFParser::frame2DImage(largeWithoutTopView, 0));
        QVERIFY(!SRFParser::rotatedImage(QImage(), 10));
    }
};

// The class with Q_OBJECT stands in this source file, so the moc include must come after it.
WL_TEST_GUI_MAIN(TestSRFParser)
#include "tst_SRFParser.moc"
