// GPI bitmaps and image files as BMP files with magenta meaning transparent.

#include "GPIBytes.h"
#include "tests/support/WarningGuard.h"

#include "formats/gpi/BMPEncoder.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

using namespace wl;
using namespace wl::test::gpi;

namespace {

// A GPI bitmap main part: header fields as given, then pixels and palette.
QByteArray gpiBitmap(quint16 width, quint16 height, quint16 lineSize, const QByteArray& pixels,
    const QByteArray& palette, quint32 transparent = 0x00FF00FF, quint16 bitsPerPixel = 8,
    std::optional<quint32> colours = std::nullopt, std::optional<quint32> imageSize = std::nullopt)
{
    // Height comes before width. The fields take 36 bytes, after which come the pixels and then
    // the palette of four bytes per colour. Colour count and image size follow from the data
    // unless a caller overrides them to make the header disagree with what is there.
    return u16(7) + u16(height) + u16(width) + u16(lineSize) + u16(bitsPerPixel) + u16(0)
        + u32(imageSize.value_or(quint32(pixels.size()))) + u32(44) + u32(colours.value_or(quint32(palette.size() / 4)))
        + u32(transparent) + u32(1) + u32(quint32(pixels.size() + 44)) + pixels + palette;
}

QByteArray png(const QImage& image)
{
    // PNG is lossless and keeps alpha, so the encoder gets exactly the pixels that the test has
    // set.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Both headers of a BMP as written here, by the layout of the format.
QByteArray bmpHeaders(quint32 width, quint32 height, quint16 bits, quint32 colours, quint32 pixelBytes)
{
    // The 54 bytes are the 14-byte file header and the 40-byte info header; the colour table, if
    // there is one, lies between them and the pixels. The height is written as a positive number,
    // which in BMP means that the bottom row comes first.
    return QByteArray("BM") + u32(54 + 4 * colours + pixelBytes) + u16(0) + u16(0) + u32(54 + 4 * colours) + u32(40)
        + u32(width) + u32(height) + u16(1) + u16(bits) + u32(0) + u32(pixelBytes) + u32(2835) + u32(2835)
        + u32(bits == 8 ? colours : 0) + u32(0);
}

} // namespace

// Checks the two ways into the encoder, a GPI bitmap body and the bytes of an image file, mostly
// against complete expected BMP bytes. A refusal shows as an empty optional.
class BMPEncoderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // Covers the three changes of layout at once: rows are turned upside down, palette entries go
    // from red-green-blue to blue-green-red, and the 99 that pads each source row must come out as
    // zero. The transparent colour matches neither entry, so both colours stay as they are.
    void threeByTwoBitmap()
    {
        // Rows: 0 1 0 / 1 0 1, line size 4; red and blue.
        const QByteArray body = gpiBitmap(3, 2, 4,
            QByteArray::fromHex("00010099"
                                "01000199"),
            QByteArray::fromHex("FF000000"
                                "0000FF00"),
            0x00123456);
        const std::optional<QByteArray> bmp = BMPEncoder::bmpFromGPIBitmap(body);
        QVERIFY(bmp);
        const QByteArray expected = bmpHeaders(3, 2, 8, 2, 8)
            + QByteArray::fromHex("0000FF00"
                                  "FF000000")
            + QByteArray::fromHex("01000100"
                                  "00010000");
        QCOMPARE(*bmp, expected);
        // 54 bytes of headers, two palette entries of 4 bytes and two rows of 4 bytes.
        QCOMPARE(bmp->size(), 70);
        const QImage read = QImage::fromData(*bmp, "BMP");
        QCOMPARE(read.size(), QSize(3, 2));
        QCOMPARE(read.pixelColor(1, 0), QColor(0, 0, 255));
        QCOMPARE(read.pixelColor(0, 1), QColor(0, 0, 255));
    }

    // Magenta in the result means transparent, so just one entry may have it: the first one equal
    // to the transparent colour. Other magenta entries move to red 254, which looks the same but
    // is no longer the marker.
    void magentaEntries_data()
    {
        QTest::addColumn<quint32>("transparent");
        QTest::addColumn<QByteArray>("table");
        QTest::newRow("transparent magenta: first magenta entry stays magenta, a second becomes red 254")
            << quint32(0x00FF00FF)
            << QByteArray::fromHex("1E140A00"
                                   "FF00FF00"
                                   "FF00FE00");
        QTest::newRow("transparent matches no entry: every magenta becomes red 254") << quint32(0x00010203)
                                                                                     << QByteArray::fromHex("1E140A00"
                                                                                                            "FF00FE00"
                                                                                                            "FF00FE00");
        // The transparent colour has red in its lowest byte, so 0x001E140A is the entry 0A 14 1E.
        // That entry turns magenta, and the two real magentas give way.
        QTest::newRow("transparent is the first entry") << quint32(0x001E140A)
                                                        << QByteArray::fromHex("FF00FF00"
                                                                               "FF00FE00"
                                                                               "FF00FE00");
    }

    void magentaEntries()
    {
        QFETCH(quint32, transparent);
        QFETCH(QByteArray, table);
        const QByteArray palette = QByteArray::fromHex("0A141E00"
                                                       "FF00FF00"
                                                       "FF00FF00");
        const std::optional<QByteArray> bmp
            = BMPEncoder::bmpFromGPIBitmap(gpiBitmap(1, 1, 1, QByteArray::fromHex("02"), palette, transparent));
        QVERIFY(bmp);
        // The table of three entries starts right after the 54 header bytes and ends at 66. The
        // pixel there is still index 2, padded to four bytes: colours are changed in the table and
        // pixels are not renumbered.
        QCOMPARE(bmp->mid(54, 12), table);
        QCOMPARE(bmp->mid(66), QByteArray::fromHex("02000000"));
    }

    // Each row spoils one thing in a 2 by 2 bitmap that is otherwise consistent: 36 header bytes,
    // 4 pixel bytes and 8 palette bytes.
    void refusedBitmaps_data()
    {
        QTest::addColumn<QByteArray>("body");
        const QByteArray pixels = QByteArray::fromHex("0001"
                                                      "0100");
        const QByteArray palette = QByteArray::fromHex("FF000000"
                                                       "00FF0000");
        // One byte less than the fixed fields need.
        QTest::newRow("35 bytes") << gpiBitmap(2, 2, 2, pixels, palette).left(35);
        QTest::newRow("4 bits per pixel") << gpiBitmap(2, 2, 2, pixels, palette, 0x00FF00FF, 4);
        QTest::newRow("no colours") << gpiBitmap(2, 2, 2, pixels, palette, 0x00FF00FF, 8, 0);
        QTest::newRow("257 colours") << gpiBitmap(2, 2, 2, pixels, palette, 0x00FF00FF, 8, 257);
        QTest::newRow("width above line size") << gpiBitmap(2, 2, 1, pixels, palette);
        QTest::newRow("zero width") << gpiBitmap(0, 2, 2, pixels, palette);
        QTest::newRow("zero height") << gpiBitmap(2, 0, 2, pixels, palette);
        QTest::newRow("palette past the end") << gpiBitmap(2, 2, 2, pixels, palette).chopped(1);
        QTest::newRow("colour count past the data") << gpiBitmap(2, 2, 2, pixels, palette, 0x00FF00FF, 8, 200);
        // Three rows of 2 bytes need 6, but the image size says 4. The doubled palette makes the
        // data long enough for 6, so only the comparison with the image size can refuse it.
        QTest::newRow("rows beyond the image size") << gpiBitmap(2, 3, 2, pixels, palette + palette);
        // In 32 bits, 36 + 0xFFFFFFF0 wraps around to 20, which would seem to fit the data; the
        // bounds have to be worked out in a wider type.
        QTest::newRow("image size beyond the data")
            << gpiBitmap(2, 2, 2, pixels, palette, 0x00FF00FF, 8, std::nullopt, 0xFFFFFFF0);
    }

    void refusedBitmaps()
    {
        QFETCH(QByteArray, body);
        QVERIFY(!BMPEncoder::bmpFromGPIBitmap(body));
    }

    void onePixelImages_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QByteArray>("pixel");
        QTest::newRow("fully transparent: magenta") << QColor(10, 20, 30, 0) << QByteArray::fromHex("FF00FF");
        QTest::newRow("opaque magenta: red 254") << QColor(255, 0, 255) << QByteArray::fromHex("FF00FE");
        // Expected pixels are in blue-green-red order, so 10, 20, 30 becomes 1E 14 0A.
        QTest::newRow("opaque colour") << QColor(10, 20, 30) << QByteArray::fromHex("1E140A");
        // White at alpha 128 gives 255 * 128 / 255 = 128, which is 0x80 in each channel, as if
        // laid over black.
        QTest::newRow("half-transparent white: premultiplied grey")
            << QColor(255, 255, 255, 128) << QByteArray::fromHex("808080");
    }

    void onePixelImages()
    {
        QFETCH(QColor, colour);
        QFETCH(QByteArray, pixel);
        // A format with straight alpha, so the colour under a zero alpha is stored as given and
        // not lost to premultiplication.
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setPixelColor(0, 0, colour);
        const std::optional<QByteArray> bmp = BMPEncoder::bmpFromImageData(png(image));
        QVERIFY(bmp);
        QCOMPARE(*bmp, bmpHeaders(1, 1, 24, 0, 4) + pixel + QByteArray(1, '\0'));
        QCOMPARE(bmp->size(), 58);
    }

    // Five pixels of 3 bytes make 15, so each row gets one zero byte to reach a multiple of four.
    // The odd pixel is at the top left and therefore has to appear in the second row of the file.
    void rowsBottomUpAndPadded()
    {
        QImage image(5, 2, QImage::Format_RGB32);
        image.fill(QColor(1, 2, 3));
        image.setPixelColor(0, 0, QColor(200, 100, 50));
        const std::optional<QByteArray> bmp = BMPEncoder::bmpFromImageData(png(image));
        QVERIFY(bmp);
        QCOMPARE(bmp->size(), 54 + 2 * 16);
        QCOMPARE(bmp->mid(54, 16),
            QByteArray::fromHex("030201030201030201030201030201"
                                "00"));
        // Offset 70 is 54 + 16, the start of the top row; its padding byte is at 70 + 15 = 85.
        QCOMPARE(bmp->mid(70, 3), QByteArray::fromHex("3264C8"));
        QCOMPARE(bmp->mid(85, 1), QByteArray(1, '\0'));
    }

    void notAnImage()
    {
        QVERIFY(!BMPEncoder::bmpFromImageData(QByteArray("definitely not an image")));
        QVERIFY(!BMPEncoder::bmpFromImageData(QByteArray()));
    }
};

WL_TEST_GUI_MAIN(BMPEncoderTest)
#include "tst_BMPEncoder.moc"
