/*
 * Checks the conversion of images into palette bitmaps with small pictures whose result can be
 * worked out by hand. Typically a test sets pixels on a blank or solid image, converts it and
 * reads the file bytes back through decode(), which shares no code with the converter; others look
 * at raw bytes, the returned images or quantise() alone. decode() puts the top row first, so tests
 * name pixels as they are seen. initTestCase() runs first and makes unexpected warnings fail the
 * tests; each test builds its own input, so none depends on another's result.
 */
#include "symbols/CustomSymbolConverter.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <set>

using namespace wl;
using Rgb = CustomSymbolConverter::Rgb;

namespace {

// The palette BMP read back by hand, independent of the writer.
struct DecodedBmp {
    quint32 fileSize = 0;
    quint32 pixelOffset = 0;
    qint32 width = 0;
    qint32 height = 0;
    quint16 bitsPerPixel = 0;
    quint32 pixelBytes = 0;
    quint32 coloursUsed = 0;
    // In file order, so a pixel's index points straight into it, with the channels already turned
    // to red, green, blue.
    std::vector<Rgb> palette;
    // Top row first, as the image is seen.
    std::vector<int> indices;

    // Coordinates are not checked. Row y starts at y * width: in an 80-pixel-wide image, (3, 3) is
    // entry 243.
    int at(int x, int y) const { return indices[std::size_t(y * width + x)]; }
    Rgb colourAt(int x, int y) const { return palette[std::size_t(at(x, y))]; }
    // Rests on the converter placing magenta last: with 255 entries, index 254 is the transparent
    // one. An empty palette gives -1, which equals no stored index.
    int transparentIndex() const { return int(palette.size()) - 1; }
    bool transparentAt(int x, int y) const { return at(x, y) == transparentIndex(); }
    // Compares colours, not indices, so pixels of two entries with the same colour would both
    // count.
    int count(const Rgb& colour) const
    {
        int n = 0;
        for (int index : indices)
            n += palette[std::size_t(index)] == colour;
        return n;
    }
};

// Lowest byte first: 3A 19 00 00 gives 0x193A, which is 6458. Each byte goes through quint8
// because char may be signed; 0xFF would otherwise widen to -1 and set all the higher bits. The
// caller makes sure that four bytes follow `at`.
quint32 u32(const QByteArray& b, int at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16
        | quint32(quint8(b[at + 3])) << 24;
}

quint16 u16(const QByteArray& b, int at)
{
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

// Reads header fields at their fixed offsets, then the palette, then one index byte per pixel. It
// checks only the length of the headers and the "BM" mark; the sizes and offsets in the header are
// taken as they stand, so it suits the converter's own output and not arbitrary bitmaps.
DecodedBmp decode(const QByteArray& bmp)
{
    DecodedBmp d;
    // The file header takes 14 bytes and the info header 40. Shorter or unmarked input gives a
    // result with zero sizes and an empty palette.
    if (bmp.size() < 54 || !bmp.startsWith("BM"))
        return d;
    d.fileSize = u32(bmp, 2);
    d.pixelOffset = u32(bmp, 10);
    d.width = qint32(u32(bmp, 18));
    d.height = qint32(u32(bmp, 22));
    d.bitsPerPixel = u16(bmp, 28);
    d.pixelBytes = u32(bmp, 34);
    d.coloursUsed = u32(bmp, 46);
    for (quint32 i = 0; i < d.coloursUsed; ++i) {
        const int at = 54 + int(i) * 4;
        // An entry is stored as blue, green, red and a fourth byte, which is skipped.
        d.palette.push_back({ quint8(bmp[at + 2]), quint8(bmp[at + 1]), quint8(bmp[at]) });
    }
    // Rows are taken as exactly `width` bytes. The format pads rows to a multiple of four, which
    // adds nothing at widths 80 and 64; another width would need the padding counted here.
    d.indices.resize(std::size_t(d.width * d.height));
    for (int row = 0; row < d.height; ++row) // stored bottom-up
        for (int x = 0; x < d.width; ++x)
            d.indices[std::size_t((d.height - 1 - row) * d.width + x)]
                = quint8(bmp[int(d.pixelOffset) + row * d.width + x]);
    return d;
}

QImage blank(int width, int height)
{
    // This format does not premultiply, so a translucent pixel keeps the exact colour a test sets.
    // The fill is needed because a new QImage holds uninitialised pixels.
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    return image;
}

QImage solid(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(colour);
    return image;
}

} // namespace

class CustomSymbolConverterTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Has to be called from within a test function: the guard installs nothing while none
        // runs.
        wl::test::failOnWarnings();
    }

    void fileLayout_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<bool>("outline");
        QTest::newRow("80") << 80 << false;
        QTest::newRow("80, outline") << 80 << true;
        QTest::newRow("64") << 64 << false;
    }
    void fileLayout()
    {
        QFETCH(int, side);
        QFETCH(bool, outline);
        const auto result = CustomSymbolConverter::convert(blank(side, side), outline, side);
        // Expected sizes are 54 header bytes, 4 for the single palette entry and one byte per
        // pixel: 54 + 4 + 6400 = 6458 for side 80, and 54 + 4 + 4096 = 4154 for side 64. The
        // outline row expects the same size, as no opaque pixel means no ring and no white entry.
        const QByteArray& bmp = result.bmpFile;
        // A fully transparent symbol: one palette entry, magenta, and every index 0.
        QCOMPARE(bmp.size(), side == 80 ? 6458 : 4154);
        QCOMPARE(bmp.left(2), QByteArray("BM"));
        QCOMPARE(u32(bmp, 2), quint32(bmp.size()));
        QCOMPARE(u16(bmp, 6), quint16(0));
        QCOMPARE(u16(bmp, 8), quint16(0));
        // The pixels begin right after the headers and the one palette entry: 54 + 4.
        QCOMPARE(u32(bmp, 10), 58u);
        QCOMPARE(u32(bmp, 14), 40u);
        QCOMPARE(u32(bmp, 18), quint32(side));
        // A positive height is what marks the rows as stored bottom-up.
        QCOMPARE(u32(bmp, 22), quint32(side));
        QCOMPARE(u16(bmp, 26), quint16(1));
        QCOMPARE(u16(bmp, 28), quint16(8));
        // Zero means uncompressed, so the pixel bytes below must equal side × side.
        QCOMPARE(u32(bmp, 30), 0u);
        QCOMPARE(u32(bmp, 34), quint32(side * side));
        QCOMPARE(u32(bmp, 38), 2835u);
        QCOMPARE(u32(bmp, 42), 2835u);
        QCOMPARE(u32(bmp, 46), 1u);
        QCOMPARE(u32(bmp, 50), 0u);
        // The length is given because the text holds zero bytes, at which a plain C string would
        // end. Magenta reads the same in blue-green-red and red-green-blue order, so this line
        // does not settle the channel order; the colours of the next test do.
        QCOMPARE(bmp.mid(54, 4), QByteArray("\xFF\x00\xFF\x00", 4));
        QCOMPARE(bmp.mid(58), QByteArray(side * side, '\0'));
    }

    void sizeGrowsByFourBytesPerColour()
    {
        QImage image = blank(80, 80);
        image.setPixelColor(3, 3, QColor(10, 20, 30));
        image.setPixelColor(4, 3, QColor(40, 50, 60));
        const QByteArray bmp = CustomSymbolConverter::convert(image, false, 80).bmpFile;
        // Two drawn colours and magenta make three entries on top of 54 + 6400 bytes.
        QCOMPARE(bmp.size(), 6454 + 4 * 3);
        const DecodedBmp d = decode(bmp);
        // Colours keep the order in which they are met, left to right. Magenta comes last although
        // the transparent pixel at (0, 0) is met before either colour.
        QCOMPARE(d.palette, (std::vector<Rgb> { { 10, 20, 30 }, { 40, 50, 60 }, { 255, 0, 255 } }));
    }

    void alphaThreshold_data()
    {
        QTest::addColumn<int>("alpha");
        QTest::addColumn<bool>("outline");
        QTest::addColumn<bool>("opaque");
        // Both paths must cut at the same place: alpha 127 is dropped and 128 is kept, with
        // nothing in between, since a palette index cannot hold partial transparency.
        for (const bool outline : { false, true }) {
            const char* path = outline ? "outline" : "plain";
            QTest::addRow("%s, 0", path) << 0 << outline << false;
            QTest::addRow("%s, 127", path) << 127 << outline << false;
            QTest::addRow("%s, 128", path) << 128 << outline << true;
            QTest::addRow("%s, 255", path) << 255 << outline << true;
        }
    }
    void alphaThreshold()
    {
        QFETCH(int, alpha);
        QFETCH(bool, outline);
        QFETCH(bool, opaque);
        // Drawn 1:1 (the outline path draws at side − 2 inside a one-pixel margin).
        const int inner = outline ? 78 : 80;
        QImage image = blank(inner, inner);
        image.setPixelColor(40, 40, QColor(0, 0, 255, alpha));
        const DecodedBmp d = decode(CustomSymbolConverter::convert(image, outline, 80).bmpFile);
        // The margin moves the artwork by one, so (40, 40) lands on (41, 41).
        const int at = outline ? 41 : 40;
        QCOMPARE(!d.transparentAt(at, at), opaque);
        if (opaque)
            QCOMPARE(d.colourAt(at, at), (Rgb { 0, 0, 255 }));
        // A pixel kept by the threshold gets its eight neighbours in white; a dropped one must
        // leave no ring behind.
        QCOMPARE(d.count({ 255, 255, 255 }), outline && opaque ? 8 : 0);
    }

    void unpremultipliesColours()
    {
        // Half-transparent grey: premultiplied it is stored as about 50; un-premultiplied back to about 100.
        QImage image = blank(80, 80);
        image.setPixelColor(5, 5, QColor(100, 200, 20, 200));
        const DecodedBmp d = decode(CustomSymbolConverter::convert(image, false, 80).bmpFile);
        const Rgb c = d.colourAt(5, 5);
        // One step of tolerance covers the rounding: red 100 at alpha 200 premultiplies to 78, and
        // 78 × 255 / 200 comes back as 99.
        QVERIFY2(qAbs(c.red - 100) <= 1 && qAbs(c.green - 200) <= 1 && qAbs(c.blue - 20) <= 1,
            qPrintable(QStringLiteral("%1 %2 %3").arg(c.red).arg(c.green).arg(c.blue)));
    }

    void magentaBecomesAlmostMagenta()
    {
        QImage image = blank(80, 80);
        image.setPixelColor(0, 0, QColor(255, 0, 255));
        // This is the very colour that magenta is moved to, so both pixels must share one entry,
        // and only the transparent pixels may use the last one.
        image.setPixelColor(1, 0, QColor(254, 0, 255));
        const auto result = CustomSymbolConverter::convert(image, false, 80);
        const DecodedBmp d = decode(result.bmpFile);
        QCOMPARE(d.palette, (std::vector<Rgb> { { 254, 0, 255 }, { 255, 0, 255 } }));
        QCOMPARE(d.at(0, 0), 0);
        QCOMPARE(d.at(1, 0), 0);
        QCOMPARE(d.at(2, 0), 1);
    }

    void quantisation_data()
    {
        QTest::addColumn<int>("colours");
        QTest::addColumn<bool>("allEven");
        QTest::addColumn<int>("paletteSize"); // opaque colours + magenta
        // 254 colours and magenta are the most that fit without loss. With 255, clearing one bit
        // leaves the even reds 0 to 254, which is 128 colours and magenta. The 256 even colours
        // survive the first bit unchanged; the second leaves 64 reds and folds green 2 into 0,
        // which gives 65 entries.
        QTest::newRow("254 colours: kept exactly") << 254 << false << 255;
        QTest::newRow("255 colours: one bit") << 255 << false << 129;
        QTest::newRow("256 even colours: two bits") << 256 << true << 65;
    }
    void quantisation()
    {
        QFETCH(int, colours);
        QFETCH(bool, allEven);
        QFETCH(int, paletteSize);
        QImage image = blank(80, 80);
        std::vector<Rgb> expected;
        for (int i = 0; i < colours; ++i) {
            // Even values only: clearing the lowest bit changes nothing, so a second pass must follow.
            const Rgb c = allEven ? Rgb { quint8(2 * (i % 128)), quint8(2 * (i / 128)), 8 } : Rgb { quint8(i), 7, 9 };
            // Fills the rows from the top left, 80 to a row, so the order of first appearance is
            // the order of `expected`.
            image.setPixelColor(i % 80, i / 80, QColor(c.red, c.green, c.blue));
            expected.push_back(c);
        }
        const DecodedBmp d = decode(CustomSymbolConverter::convert(image, false, 80).bmpFile);
        QCOMPARE(int(d.palette.size()), paletteSize);
        QCOMPARE(d.coloursUsed, quint32(paletteSize));
        QCOMPARE(d.fileSize, quint32(6454 + 4 * paletteSize));
        QCOMPARE(d.palette.back(), (Rgb { 255, 0, 255 }));
        if (colours == 254) {
            expected.push_back({ 255, 0, 255 });
            QCOMPARE(d.palette, expected);
        } else {
            const int bits = allEven ? 2 : 1;
            // The cast keeps the low byte: for two bits 0x3FC becomes 0xFC, and (2, 2, 8) turns
            // into (0, 0, 8).
            const auto mask = quint8(0xFF << bits);
            for (int i = 0; i < colours; ++i) {
                const Rgb c = d.colourAt(i % 80, i / 80);
                QCOMPARE(c,
                    (Rgb { quint8(expected[i].red & mask), quint8(expected[i].green & mask),
                        quint8(expected[i].blue & mask) }));
            }
        }
    }

    void quantiseKeepsMagentaOut_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("green");
        QTest::addColumn<int>("blue");
        QTest::addColumn<int>("expectedRed");
        QTest::addColumn<int>("expectedGreen");
        QTest::addColumn<int>("expectedBlue");
        // With no bits cleared, magenta itself has to give way, by one step of red. Once a bit is
        // cleared, red is at most 254 and cannot meet magenta: (255, 1, 255) becomes (254, 0,
        // 254).
        QTest::newRow("0 bits, magenta") << 0 << 255 << 0 << 255 << 254 << 0 << 255;
        QTest::newRow("1 bit") << 1 << 255 << 1 << 255 << 254 << 0 << 254;
        // Clearing six bits keeps the top two: 0xFF becomes 0xC0, while 0x7F and 0x40 both become
        // 0x40. Values are rounded down, never to the nearest.
        QTest::newRow("6 bits") << 6 << 0xFF << 0x7F << 0x40 << 0xC0 << 0x40 << 0x40;
        QTest::newRow("3 bits") << 3 << 0x0F << 0xF8 << 0x17 << 0x08 << 0xF8 << 0x10;
    }
    void quantiseKeepsMagentaOut()
    {
        QFETCH(int, bits);
        QFETCH(int, red);
        QFETCH(int, green);
        QFETCH(int, blue);
        QFETCH(int, expectedRed);
        QFETCH(int, expectedGreen);
        QFETCH(int, expectedBlue);
        using P = CustomSymbolConverter::PixelColour;
        QCOMPARE(CustomSymbolConverter::quantise(P::rgb(quint8(red), quint8(green), quint8(blue)), bits),
            P::rgb(quint8(expectedRed), quint8(expectedGreen), quint8(expectedBlue)));
        // Transparency is no colour and must pass through unchanged, whatever the number of bits.
        QCOMPARE(CustomSymbolConverter::quantise(P::transparent(), bits), P::transparent());
    }

    void outlineRing_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::newRow("middle") << 30 << 40;
        // The corner and edge cases show that the margin is wide enough: artwork column 77 lands
        // on 78, and its ring reaches 79, the last column.
        QTest::newRow("artwork corner") << 0 << 0;
        QTest::newRow("artwork edge") << 77 << 20;
    }
    void outlineRing()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QImage image = blank(78, 78);
        image.setPixelColor(x, y, QColor(0, 128, 0));
        const DecodedBmp d = decode(CustomSymbolConverter::convert(image, true, 80).bmpFile);
        // The pixel moves one step right and down; its eight neighbours, diagonals included, turn white.
        QCOMPARE(d.colourAt(x + 1, y + 1), (Rgb { 0, 128, 0 }));
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx || dy)
                    QCOMPARE(d.colourAt(x + 1 + dx, y + 1 + dy), (Rgb { 255, 255, 255 }));
        // The loop shows that the neighbours are white; the total shows that nothing else is.
        QCOMPARE(d.count({ 255, 255, 255 }), 8);
        // White is an ordinary colour, indexed in order of first appearance (the ring's top row comes first).
        QCOMPARE(d.palette, (std::vector<Rgb> { { 255, 255, 255 }, { 0, 128, 0 }, { 255, 0, 255 } }));
    }

    void outlineNeverReachesScaledPng()
    {
        // Artwork that fills the picture tells the two results apart at the corner: the scaled
        // picture keeps red there, while the bitmap shrinks the artwork into the margin and has
        // the white ring at (0, 0).
        const auto result = CustomSymbolConverter::convert(solid(80, 80, QColor(200, 0, 0)), true, 80);
        const QImage scaled = result.scaledPNG.convertToFormat(QImage::Format_RGBA8888);
        QCOMPARE(scaled.size(), QSize(80, 80));
        QCOMPARE(scaled.pixelColor(0, 0), QColor(200, 0, 0));
        QCOMPARE(scaled.pixelColor(79, 79), QColor(200, 0, 0));
        const DecodedBmp d = decode(result.bmpFile);
        QCOMPARE(d.colourAt(0, 0), (Rgb { 255, 255, 255 }));
        QCOMPARE(d.colourAt(40, 40), (Rgb { 200, 0, 0 }));
    }

    void aspectFitCentres()
    {
        const DecodedBmp d
            = decode(CustomSymbolConverter::convert(solid(200, 100, QColor(0, 0, 200)), false, 80).bmpFile);
        // 200 × 100 scaled to width 80 is 40 high, which leaves (80 - 40) / 2 = 20 empty rows
        // above and below, so rows 20 to 59 are filled. The outer columns show that the full width
        // is used.
        for (int y = 0; y < 80; ++y) {
            const bool inside = y >= 20 && y < 60;
            for (int x : { 0, 40, 79 })
                QVERIFY2(d.transparentAt(x, y) != inside, qPrintable(QStringLiteral("row %1 column %2").arg(y).arg(x)));
        }
    }

    void rowsAreStoredBottomUp()
    {
        QImage image = blank(80, 80);
        image.setPixelColor(0, 79, QColor(1, 1, 1)); // bottom-left
        image.setPixelColor(79, 0, QColor(2, 2, 2)); // top-right
        const QByteArray bmp = CustomSymbolConverter::convert(image, false, 80).bmpFile;
        const DecodedBmp d = decode(bmp);
        // Looks at the raw bytes instead of decode()'s turned rows: the first pixel byte belongs
        // to the bottom-left pixel and the last byte of the file to the top-right one.
        QCOMPARE(d.palette[std::size_t(quint8(bmp[int(d.pixelOffset)]))], (Rgb { 1, 1, 1 }));
        QCOMPARE(d.palette[std::size_t(quint8(bmp[bmp.size() - 1]))], (Rgb { 2, 2, 2 }));
    }

    void previewShowsTransparencyAsMagenta()
    {
        QImage image = blank(80, 80);
        image.setPixelColor(10, 10, QColor(0, 50, 100));
        const QImage preview = CustomSymbolConverter::convert(image, false, 80).generatedImage;
        QCOMPARE(preview.size(), QSize(80, 80));
        QCOMPARE(preview.pixelColor(10, 10), QColor(0, 50, 100));
        QCOMPARE(preview.pixelColor(0, 0), QColor(255, 0, 255));
        // Magenta has to be really painted: a preview with an alpha channel must be opaque there
        // too.
        QVERIFY(!preview.hasAlphaChannel() || preview.pixelColor(0, 0).alpha() == 255);
    }

    void errors()
    {
        // Caught by hand because the kind and the text are checked, not just the type of the
        // exception.
        try {
            CustomSymbolConverter::convert(QImage(), false, 80);
            QFAIL("a null image was converted");
        } catch (const CustomSymbolConversionError& error) {
            QCOMPARE(error.kind(), CustomSymbolConversionError::Kind::imageLoadFailed);
            QCOMPARE(error.errorDescription(), QStringLiteral("The selected file could not be read as an image."));
        }
        QTemporaryDir dir;
        // The name promises a PNG and the content is plain text, so judging by the name alone
        // would not raise the error.
        const QString notAnImage = dir.filePath(QStringLiteral("notes.png"));
        wl::test::writeFile(notAnImage, "just text");
        QVERIFY_THROWS_EXCEPTION(
            CustomSymbolConversionError, CustomSymbolConverter::convertFile(notAnImage, false, 80));
        // These two errors are built directly, which checks their wording without an image that
        // provokes them.
        QCOMPARE(CustomSymbolConversionError::tooManyColours(300).errorDescription(),
            QStringLiteral("Image has too many colours (300 found, 255 allowed). Simplify the artwork and try again."));
        QCOMPARE(CustomSymbolConversionError::renderingFailed().errorDescription(),
            QStringLiteral("The image could not be processed. Try a different file."));
    }

    // ImageMagick reads the file on its own: an 80 × 80 image with an 8-bit palette.
    void imageMagickReadsTheBitmap()
    {
        const QString identify = QStandardPaths::findExecutable(QStringLiteral("identify"));
        // A missing tool fails the test instead of skipping it, so the outside check cannot drop
        // out unnoticed.
        QVERIFY2(!identify.isEmpty(), "ImageMagick's identify is missing (scripts/install-deps.sh installs it)");
        QImage image(120, 90, QImage::Format_RGBA8888);
        image.fill(Qt::transparent);
        {
            // The painter goes at the end of this block, so drawing is finished before the image
            // is converted. The gradient brings many colours and the smoothed edge partly
            // transparent pixels, which puts scaling, threshold, outline and palette to work
            // together.
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            QLinearGradient gradient(0, 0, 120, 90);
            gradient.setColorAt(0, Qt::red);
            gradient.setColorAt(1, Qt::blue);
            p.setBrush(gradient);
            p.drawEllipse(5, 5, 110, 80);
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("symbol_80.bmp"));
        const QByteArray bmp = CustomSymbolConverter::convert(image, true, 80).bmpFile;
        wl::test::writeFile(path, bmp);
        QProcess process;
        // Asks for format, width, height, bit depth, type and number of distinct colours, in the
        // order of the expected text below.
        process.start(identify, { QStringLiteral("-format"), QStringLiteral("%m %w %h %z %[type] %k"), path });
        // Waits up to 30 seconds; a program that did not start or finish fails here, before its
        // exit code is read.
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        // Every palette entry is in use (magenta in the corners), so the distinct colours equal the palette.
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
            QStringLiteral("BMP3 80 80 8 Palette %1").arg(decode(bmp).coloursUsed));
    }
};

// Prepares the environment before the application object is made, then runs the private slots in
// the order of their declaration.
WL_TEST_GUI_MAIN(CustomSymbolConverterTest)
#include "tst_CustomSymbolConverter.moc"
