/*
 * Checks the bitmap payloads that the builder makes from images, from stored custom symbols and
 * from symbol files. Each test sets up its own GPITestEnvironment, puts a picture in memory or on
 * disk, and asks the builder for a payload; an empty optional means that there is no bitmap.
 * Payloads go through split(), which checks the header and hands back pixels and palette for
 * comparison. Images and symbol files are drawn onto an 80 x 80 canvas with magenta as the last
 * palette entry for transparent pixels, while custom symbols keep their own size and palette.
 */
#include "GPITestEnvironment.h"
#include "GPITestWalk.h"
#include "tests/support/WarningGuard.h"

#include "formats/gpi/GPIFileBuilder.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"

#include <QGuiApplication>

#include <set>
#include <tuple>

using namespace wl;
using namespace wl::test;

namespace {

// A payload taken apart: one palette index per pixel, stored row by row from the top without
// padding.
struct Bitmap {
    int identifier = 0;
    int height = 0;
    int width = 0;
    QByteArray pixels;
    QList<QByteArray> palette; // red, green, blue, 0

    // Holds only for payloads drawn from images or symbol files, whose palette ends with the
    // transparent colour. The last entry of a custom symbol's palette is an ordinary colour.
    int transparentIndex() const { return int(palette.size()) - 1; }
    // The cast matters where char is signed: indexes from 128 on would otherwise come out
    // negative.
    uchar at(int x, int y) const { return uchar(pixels[y * width + x]); }
};

// Checks every header field against the layout and splits the payload.
Bitmap split(const QByteArray& payload)
{
    Bitmap b;
    b.identifier = GPIWalker::u16(payload, 0);
    b.height = GPIWalker::u16(payload, 2);
    b.width = GPIWalker::u16(payload, 4);
    // Rows carry no padding, as the row length at offset 6 must equal the width, so width times
    // height is the full size of the pixels.
    const quint32 imageSize = quint32(b.width * b.height);
    const quint32 colours = GPIWalker::u32(payload, 20);
    // The pixels start after 36 bytes, and four bytes per colour follow them. A 30 x 30 symbol
    // with 12 colours has 900 as image size, 944 at offset 32 and 36 + 900 + 48 = 984 bytes in
    // all.
    const bool fields = GPIWalker::u16(payload, 6) == b.width && GPIWalker::u16(payload, 8) == 8
        && GPIWalker::u16(payload, 10) == 0 && GPIWalker::u32(payload, 12) == imageSize
        && GPIWalker::u32(payload, 16) == 44 && GPIWalker::u32(payload, 24) == 0x00FF00FF
        && GPIWalker::u32(payload, 28) == 1 && GPIWalker::u32(payload, 32) == imageSize + 44
        && payload.size() == qsizetype(36 + imageSize + 4 * colours);
    // QVERIFY returns without a value and so can't be used in a function that returns a Bitmap; an
    // exception ends the test instead.
    if (!fields)
        throw std::runtime_error("bitmap header fields");
    b.pixels = payload.mid(36, imageSize);
    for (quint32 i = 0; i < colours; ++i)
        b.palette.append(payload.mid(36 + imageSize + 4 * i, 4));
    return b;
}

QByteArray bytesOf(std::initializer_list<quint32> values)
{
    QByteArray bytes;
    // Only the low byte is kept, which lets callers pass a shifted number without masking it
    // first.
    for (quint32 v : values)
        bytes.append(char(v & 0xFF));
    return bytes;
}

QByteArray rgb0(int r, int g, int b)
{
    return bytesOf({ quint32(r), quint32(g), quint32(b), 0 });
}

// Builds a BMP file in memory. A negative height goes into the header as it is, while its absolute
// value sets the number of rows. The declared colour count can differ from the real one to make a
// broken file; -1 means that they agree.
QByteArray bmpFile(int width, qint32 height, int bitsPerPixel, int colours, int declaredColours = -1)
{
    const int rows = std::abs(height);
    // BMP rows are padded to a multiple of four bytes: a width of 30 gives 33 / 4 * 4 = 32.
    const int stride = (width + 3) / 4 * 4;
    QByteArray palette;
    // BMP stores blue first, the payload red first. Entry 1 is blue 10, green 20, red 199 and must
    // come out as 199, 20, 10, so a swapped order shows up.
    for (int i = 0; i < colours; ++i)
        palette += bytesOf({ quint32(i * 10), quint32(i * 20), quint32(200 - i), 0 }); // blue, green, red, 0
    QByteArray pixels;
    for (int y = 0; y < rows; ++y) {
        // The index depends on both x and y, so neighbouring rows differ and a missing flip is
        // noticed. Padding is EE, which is no valid index in these small palettes, and max()
        // avoids a division by zero when there are no colours.
        for (int x = 0; x < stride; ++x)
            pixels.append(x < width ? char((x + y) % std::max(colours, 1)) : char(0xEE));
    }
    auto le32 = [](quint32 v) { return bytesOf({ v, v >> 8, v >> 16, v >> 24 }); };
    auto le16 = [](quint16 v) { return bytesOf({ v, quint32(v >> 8) }); };
    // The file header has 14 bytes and the info header 40, so the pixels start at 54 plus the
    // palette, for 12 colours at 102.
    const quint32 offset = 54 + quint32(palette.size());
    // The bit depth only goes into the header; the pixels stay one byte each whatever it says.
    return QByteArray("BM") + le32(offset + quint32(pixels.size())) + le32(0) + le32(offset) + le32(40)
        + le32(quint32(width)) + le32(quint32(height)) + le16(1) + le16(quint16(bitsPerPixel)) + le32(0)
        + le32(quint32(pixels.size())) + le32(2835) + le32(2835)
        + le32(quint32(declaredColours < 0 ? colours : declaredColours)) + le32(0) + palette + pixels;
}

} // namespace

class GPISymbolBitmapsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void manyColoursAreReducedAtTheFirstLevelThatFits()
    {
        GPITestEnvironment env;
        // 300 colours that differ only in the lowest bit of red in pairs: one level is enough.
        QImage image(80, 80, QImage::Format_ARGB32);
        // Black is also the colour of pixel 0 in the loop below, so the background adds no colour
        // of its own.
        image.fill(QColor(0, 0, 0));
        for (int i = 0; i < 300; ++i)
            image.setPixelColor(i % 80, i / 80, QColor(2 * (i / 2 % 128), i % 2, 2 * (i / 2 / 128)));
        // Even red and blue, green 0 or 1: 300 distinct colours, 150 once one bit is cleared.
        const Bitmap b = split(*env.builder().makeBitmapPayload(image, 9, QStringLiteral("test")));
        QCOMPARE(b.identifier, 9);
        // The 150 colours left and the transparent entry make 151. Clearing two bits would merge
        // more of them and give a smaller palette, so the count shows that the reduction stopped
        // after the first step.
        QCOMPARE(b.palette.size(), 151);
        QCOMPARE(b.palette.last(), rgb0(255, 0, 255));
        for (int i = 0; i < 150; ++i)
            QCOMPARE(uchar(b.palette[i][1]), uchar(0));
    }

    void wideColourRangeStaysWithinThePalette()
    {
        GPITestEnvironment env;
        QImage image(80, 80, QImage::Format_ARGB32);
        // Red depends on x alone and green on y alone, so all 6400 pixels differ and one step of
        // reduction is not enough.
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x)
                image.setPixelColor(x, y, QColor(x * 3, y * 3, (x * y) % 256));
        const Bitmap b = split(*env.builder().makeBitmapPayload(image, 1, QStringLiteral("test")));
        QVERIFY(b.palette.size() <= 255);
        QCOMPARE(b.palette.last(), rgb0(255, 0, 255));
        // Colours that become equal through the reduction must share one entry, so the set may not
        // be smaller than the palette.
        std::set<QByteArray> distinct(b.palette.begin(), b.palette.end());
        QCOMPARE(qsizetype(distinct.size()), b.palette.size());
        // Every pixel is opaque, so none may point to the last entry.
        for (char index : b.pixels)
            QVERIFY(uchar(index) < b.transparentIndex());
    }

    void fullyTransparent()
    {
        GPITestEnvironment env;
        QImage image(5, 5, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        const Bitmap b = split(*env.builder().makeBitmapPayload(image, 1, QStringLiteral("test")));
        QCOMPARE(b.width, 80);
        QCOMPARE(b.height, 80);
        // With no opaque pixel the palette holds the transparent entry alone. Its index is then 0,
        // which is why all 6400 pixels are 0.
        QCOMPARE(b.palette, QList<QByteArray> { rgb0(255, 0, 255) });
        QCOMPARE(b.pixels, QByteArray(6400, 0));
    }

    // Drawn at scale 1 so that every pixel reaches the canvas unchanged.
    void pixelRules_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("opaque");
        QTest::addColumn<QColor>("stored");
        // Pure magenta marks transparent pixels, so an opaque one is stored with red lowered by
        // one step.
        QTest::newRow("opaque magenta is kept visible") << QColor(255, 0, 255) << true << QColor(254, 0, 255);
        QTest::newRow("alpha 127 is transparent") << QColor(10, 20, 30, 127) << false << QColor();
        QTest::newRow("alpha 128 is opaque, un-premultiplied")
            << QColor(200, 100, 50, 128) << true << QColor(200, 100, 50);
        QTest::newRow("alpha 255") << QColor(1, 2, 3) << true << QColor(1, 2, 3);
    }

    void pixelRules()
    {
        QFETCH(QColor, colour);
        QFETCH(bool, opaque);
        QFETCH(QColor, stored);
        GPITestEnvironment env;
        QImage image(80, 80, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        image.setPixelColor(3, 2, colour);
        const Bitmap b = split(*env.builder().makeBitmapPayload(image, 1, QStringLiteral("test")));
        QCOMPARE(b.at(0, 0), uchar(b.transparentIndex()));
        if (!opaque) {
            // The only coloured pixel has become transparent, so just the transparent entry is
            // left, and the expected colour is not looked at.
            QCOMPARE(b.palette.size(), 1);
            return;
        }
        QCOMPARE(b.palette.size(), 2);
        QCOMPARE(b.at(3, 2), uchar(0));
        // For example, 200 at alpha 128 is stored as 200 * 128 / 255, rounded to 100, and comes
        // back as 100 * 255 / 128, about 199.
        const QByteArray entry = b.palette[0];
        // Premultiplying at alpha 128 and back may lose one step.
        QVERIFY2(std::abs(uchar(entry[0]) - stored.red()) <= 1 && std::abs(uchar(entry[1]) - stored.green()) <= 1
                && std::abs(uchar(entry[2]) - stored.blue()) <= 1 && entry[3] == 0,
            entry.toHex().constData());
        // The tolerance above would accept 255, 0, 255 in place of 254, 0, 255, so the transparent
        // colour is ruled out separately.
        QVERIFY(entry != rgb0(255, 0, 255));
    }

    void smallImageIsEnlargedAndCentred()
    {
        GPITestEnvironment env;
        QImage image(40, 20, QImage::Format_ARGB32);
        image.fill(QColor(0, 0, 255));
        const Bitmap b = split(*env.builder().makeBitmapPayload(image, 1, QStringLiteral("test")));
        for (int y = 0; y < 80; ++y) {
            // The factor is 2, set by the width: 40 x 20 becomes 80 x 40. The 40 rows left over
            // are shared equally above and below, so the picture covers rows 20 to 59 over the
            // full width.
            const bool inside = y >= 20 && y < 60;
            for (int x = 0; x < 80; ++x) {
                // Fails when exactly one side holds: a pixel in the picture that is transparent,
                // or one outside that is not. The message gives its position.
                if (inside != (b.at(x, y) != b.transparentIndex()))
                    QFAIL(qPrintable(QStringLiteral("pixel %1, %2").arg(x).arg(y)));
            }
        }
        QCOMPARE(b.palette.first(), rgb0(0, 0, 255));
    }

    void nullImageGivesNothing()
    {
        GPITestEnvironment env;
        QVERIFY(!env.builder().makeBitmapPayload(QImage(), 1, QStringLiteral("test")));
    }

    // A custom symbol's stored bitmap goes in as it is: rows flipped to top-first, padding dropped.
    void customSymbolBitmap()
    {
        GPITestEnvironment env;
        const QByteArray bmp = bmpFile(30, 30, 8, 12);
        // The file is found by name: the UUID from the reference followed by _80.bmp, in the
        // custom symbol directory.
        writeFile(env.customDirectory() + QStringLiteral("/ABCDEF00-0000-4000-8000-000000000030_80.bmp"), bmp);
        const auto payload = env.builder().makeCustomSymbolBitmapPayload(
            QStringLiteral("Custom:ABCDEF00-0000-4000-8000-000000000030"), 7);
        QVERIFY(payload);
        const Bitmap b = split(*payload);
        QCOMPARE(b.identifier, 7);
        QCOMPARE(b.width, 30);
        QCOMPARE(b.height, 30);
        QCOMPARE(GPIWalker::u32(*payload, 32), 944u);
        QCOMPARE(b.pixels.size(), 900);
        // Twelve in, twelve out: no transparent entry is added to a custom symbol's palette.
        QCOMPARE(b.palette.size(), 12);
        QCOMPARE(b.palette[1], rgb0(199, 20, 10));
        // The top row of the picture is the last row stored in the file.
        const qsizetype offset = 54 + 12 * 4;
        // BMP files keep the bottom row first, so row 29 of the file, at 102 + 29 * 32 = 1030, is
        // the top one. Only 30 of its 32 bytes belong to the picture.
        QCOMPARE(b.pixels.left(30), bmp.mid(offset + 29 * 32, 30));
        QCOMPARE(b.pixels.right(30), bmp.mid(offset, 30));
        // A lower-case UUID names the same symbol.
        QCOMPARE(env.builder().makeCustomSymbolBitmapPayload(
                     QStringLiteral("Custom:abcdef00-0000-4000-8000-000000000030"), 7),
            payload);
    }

    void brokenCustomSymbolBitmaps_data()
    {
        QTest::addColumn<QByteArray>("bmp");
        // The intact file has 54 bytes of headers, 12 of palette and 16 of pixels. The rows below
        // change one thing at a time, so each stands for one check in the reader.
        const QByteArray good = bmpFile(4, 4, 8, 3);
        QTest::newRow("shorter than its headers") << good.left(53);
        QByteArray signature = good;
        signature[0] = 'X';
        QTest::newRow("wrong signature") << signature;
        QTest::newRow("width 0") << bmpFile(0, 4, 8, 3);
        QTest::newRow("width 257") << bmpFile(257, 1, 8, 3);
        QTest::newRow("height 257") << bmpFile(1, 257, 8, 3);
        // A negative height means that the rows are stored from the top. Such a file is refused,
        // not flipped.
        QTest::newRow("top-down rows") << bmpFile(4, -4, 8, 3);
        QTest::newRow("4 bits per pixel") << bmpFile(4, 4, 4, 3);
        // 200 declared colours need 800 bytes of palette, but only 28 bytes follow the headers.
        QTest::newRow("palette cut short") << bmpFile(4, 4, 8, 3, 200);
        QTest::newRow("more colours than 8 bits index") << bmpFile(4, 4, 8, 3, 100000);
        // With a width of 4 the rows have no padding, so the missing byte is a real pixel.
        QTest::newRow("pixel rows cut short") << good.left(good.size() - 1);
    }

    void brokenCustomSymbolBitmaps()
    {
        QFETCH(QByteArray, bmp);
        GPITestEnvironment env;
        writeFile(env.customDirectory() + QStringLiteral("/00000000-0000-4000-8000-000000000031_80.bmp"), bmp);
        QVERIFY(!env.builder().makeCustomSymbolBitmapPayload(
            QStringLiteral("Custom:00000000-0000-4000-8000-000000000031"), 1));
        // A refused file gives no bitmap and also leaves no line in the log.
        QVERIFY(env.logLines().isEmpty());
    }

    void customReferencesWithoutABitmap_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::newRow("no UUID") << QStringLiteral("Custom:flag");
        QTest::newRow("braced UUID") << QStringLiteral("Custom:{C0FFEE00-0000-4000-8000-00000000000A}");
        QTest::newRow("no prefix") << QStringLiteral("C0FFEE00-0000-4000-8000-00000000000A");
        // The form of this reference is right; it fails only because no bitmap is stored under its
        // UUID.
        QTest::newRow("no file") << QStringLiteral("Custom:C0FFEE00-0000-4000-8000-0000000000AA");
    }

    void customReferencesWithoutABitmap()
    {
        QFETCH(QString, reference);
        GPITestEnvironment env;
        QVERIFY(!env.builder().makeCustomSymbolBitmapPayload(reference, 1));
    }

    // A BMP symbol file shows its magenta as transparent; any other picture keeps it.
    void symbolFiles_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("magentaTransparent");
        QTest::newRow("bmp") << QStringLiteral("sym.bmp") << true;
        QTest::newRow("BMP upper case") << QStringLiteral("sym.BMP") << true;
        QTest::newRow("png") << QStringLiteral("sym.png") << false;
    }

    void symbolFiles()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, magentaTransparent);
        GPITestEnvironment env;
        // This format has no alpha channel, so a transparent pixel can only come from the
        // treatment of magenta. At 80 x 80 nothing is scaled, and the colours reach the palette
        // unmixed.
        QImage image(80, 80, QImage::Format_RGB32);
        image.fill(QColor(255, 0, 255));
        for (int y = 30; y < 50; ++y)
            for (int x = 30; x < 50; ++x)
                image.setPixelColor(x, y, QColor(0, 90, 0));
        const QString path = env.filePath(fileName);
        // The format is named explicitly, so both spellings of the BMP extension get the same
        // content and only the file name differs.
        QVERIFY(image.save(path, fileName.endsWith(QLatin1String("png")) ? "PNG" : "BMP"));
        const auto payload = env.builder().makeFileBitmapPayload(QUrl::fromLocalFile(path), 3);
        QVERIFY(payload);
        const Bitmap b = split(*payload);
        QCOMPARE(b.palette[b.at(40, 40)], rgb0(0, 90, 0));
        if (magentaTransparent) {
            // Green and the transparent entry: magenta has not become a colour of its own.
            QCOMPARE(b.palette.size(), 2);
            QCOMPARE(b.at(0, 0), uchar(b.transparentIndex()));
        } else {
            // Green, the magenta moved to 254, 0, 255, and the transparent entry, which is present
            // even though no pixel uses it.
            QCOMPARE(b.palette.size(), 3);
            QCOMPARE(b.palette[b.at(0, 0)], rgb0(254, 0, 255));
        }
    }

    void unreadableSymbolFile()
    {
        GPITestEnvironment env;
        QVERIFY(!env.builder().makeFileBitmapPayload(QUrl::fromLocalFile(env.filePath(QStringLiteral("none.png"))), 1));
        // The text starts with the two letters of the BMP signature, so a check of those alone
        // would take it for a picture.
        writeFile(env.filePath(QStringLiteral("text.bmp")), "BM but nothing else");
        QVERIFY(!env.builder().makeFileBitmapPayload(QUrl::fromLocalFile(env.filePath(QStringLiteral("text.bmp"))), 1));
    }

    // A point's symbol file that is no regular file gives no bitmap and is never opened,
    // whatever its extension.
    void hostileSymbolFileIsRefusedUnopened_data() { wl::test::addHostileEntryRows(); }
    void hostileSymbolFileIsRefusedUnopened()
    {
        QFETCH(wl::test::HostileEntry, entry);
        // Both extensions are tried because BMP files get the extra treatment of magenta, and
        // neither way may open the entry.
        for (const QString& name : { QStringLiteral("hostile.png"), QStringLiteral("hostile.bmp") }) {
            GPITestEnvironment env;
            const QString hostile = env.filePath(name);
            WL_MAKE_HOSTILE_ENTRY(entry, hostile);
            // The watch has to exist before the builder is called, or an opening during the call
            // could be missed. It may be null, in which case only the missing bitmap is checked.
            // Opening a FIFO for reading normally blocks until something writes to it, so a
            // builder that opened one could hang.
            const std::unique_ptr<wl::test::FifoWatch> watch = wl::test::watchHostileEntry(entry, hostile);
            QVERIFY(!env.builder().makeFileBitmapPayload(QUrl::fromLocalFile(hostile), 1));
            QVERIFY2(!watch || !watch->wasOpened(), qPrintable(name + QStringLiteral(": the FIFO was opened")));
        }
    }
};

WL_TEST_GUI_MAIN(GPISymbolBitmapsTest)
#include "tst_GPISymbolBitmaps.moc"
