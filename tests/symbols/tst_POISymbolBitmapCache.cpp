// The folders, sounds, bitmap decoding and clearing of the POI symbol bitmap cache.

#include "symbols/POISymbolBitmapCache.h"
#include "symbols/POISymbolImage.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace wl;
using Category = POISymbolBitmapCache::Category;
using Scope = POISymbolBitmapCache::Scope;

namespace {

// Puts the low byte first, so 0x0102 becomes the bytes 02 01, whatever the byte order of the
// machine running the test.
QByteArray le16(quint16 v)
{
    return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char(v >> 8));
}

// Low half first, then the high half, each through le16: 0x00FF00FF becomes FF 00 FF 00.
QByteArray le32(quint32 v)
{
    return le16(quint16(v & 0xFFFF)) + le16(quint16(v >> 16));
}

// Lays out a 36-byte header (six 16-bit and six 32-bit fields), then the pixel rows, then the
// palette at four bytes an entry. Height goes before width in the header, the reverse of the
// parameter order. Entry count and image size follow the data unless overridden, which lets a test
// write a header that contradicts what comes after it.
QByteArray bitmap(quint16 width, quint16 height, quint16 lineSize, const QByteArray& pixels, const QByteArray& palette,
    quint16 bits = 8, std::optional<quint32> entries = std::nullopt, std::optional<quint32> imageSize = std::nullopt)
{
    return le16(1) + le16(height) + le16(width) + le16(lineSize) + le16(bits) + le16(0)
        + le32(imageSize.value_or(quint32(pixels.size()))) + le32(44)
        + le32(entries.value_or(quint32(palette.size() / 4))) + le32(0x00FF00FF) + le32(1) + le32(0) + pixels + palette;
}

// The parent folders are made first, so a nested path such as "sub/poi_image_0_0.jpg" can be
// written straight away.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    wl::test::writeFile(path, "x");
}

} // namespace

// The tests share state outside the class: the cache folders on disk and the shared
// POISymbolImageCache. m_home belongs to the test object, so the temporary home lasts for the
// whole run.
class POISymbolBitmapCacheTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        // Set before a test asks for a cache path, because the tests create and delete folders
        // below GenericCacheLocation. Where Qt follows the XDG rules, that location comes from
        // HOME when XDG_CACHE_HOME is unset.
        qputenv("HOME", m_home.path().toUtf8());
    }
    // Qt Test runs this after each test function and each data row, so the next one finds the root
    // folder emptied.
    void cleanup() { POISymbolBitmapCache::cleanupAtTermination(); }

    // Pins the path layout root/category/name. Files already on disk are found again by these
    // paths, so a change in any part would orphan them.
    void folders()
    {
        const QUrl url = QUrl::fromLocalFile(QStringLiteral("/tmp/My POIs/a.gpi"));
        const Scope library { Category::library, url };
        const Scope session { Category::session, url };
        QCOMPARE(POISymbolBitmapCache::rootDirectory(),
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                + QStringLiteral("/WanderloomPOISymbols"));
        const QString name = POISymbolBitmapCache::scopeFolderName(library);
        // The first 8 bytes of the SHA-256 digest, written as hex, give 16 characters.
        QCOMPARE(name.size(), 16);
        // The hash is taken over the percent-encoded URL, where the space of "My POIs" is %20.
        // Hashing the decoded path would give another folder.
        QCOMPARE(name,
            QString::fromLatin1(
                QCryptographicHash::hash("file:///tmp/My%20POIs/a.gpi", QCryptographicHash::Sha256).first(8).toHex()));
        // The category takes no part in the name. One file opened in both categories gets the same
        // folder name twice, kept apart by the category folder above it.
        QCOMPARE(POISymbolBitmapCache::scopeFolderName(session), name);
        QCOMPARE(
            POISymbolBitmapCache::scopeDirectory(library), POISymbolBitmapCache::rootDirectory() + "/library/" + name);
        QCOMPARE(
            POISymbolBitmapCache::scopeDirectory(session), POISymbolBitmapCache::rootDirectory() + "/session/" + name);
        QVERIFY(
            POISymbolBitmapCache::scopeFolderName({ Category::library, QUrl::fromLocalFile("/tmp/b.gpi") }) != name);
        QVERIFY(!(library == session));
        // A hash may collide for unequal keys, so this asks for more than QHash needs: it shows
        // that the category enters the hash and not the URL alone.
        QVERIFY(qHash(library) != qHash(session));
        QCOMPARE(rawValue(Category::library), QStringLiteral("library"));
    }

    // Two openings count as MP3: the text "ID3", or 0xFF followed by a byte whose top three bits
    // are set. 0xE0 is 1110 0000 and passes, 0xDF is 1101 1111 and fails.
    void looksLikeMP3_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("mp3");
        QTest::newRow("ID3 tag") << QByteArray("ID3") << true;
        QTest::newRow("frame sync") << QByteArray("\xFF\xE0", 2) << true;
        QTest::newRow("frame sync FB") << QByteArray("\xFF\xFB\x90", 3) << true;
        QTest::newRow("below E0") << QByteArray("\xFF\xDF", 2) << false;
        QTest::newRow("ID") << QByteArray("ID") << false;
        // The frame sync spans two bytes, so a lone 0xFF must be refused without reading past the
        // end.
        QTest::newRow("one byte") << QByteArray("\xFF", 1) << false;
        QTest::newRow("RIFF") << QByteArray("RIFF....") << false;
    }

    void looksLikeMP3()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, mp3);
        QCOMPARE(POISymbolBitmapCache::looksLikeMP3(bytes), mp3);
    }

    void storeAudio()
    {
        const Scope scope { Category::session, QUrl::fromLocalFile(m_home.filePath("s.gpi")) };
        QVERIFY(!POISymbolBitmapCache::storeAudio(0, "not audio", scope));
        // Refused data must leave no empty scope folder behind, so the check of the bytes has to
        // come before the folder is made.
        QVERIFY(!QFileInfo::exists(POISymbolBitmapCache::scopeDirectory(scope)));

        const std::optional<QUrl> first = POISymbolBitmapCache::storeAudio(7, "ID3 first", scope);
        QVERIFY(first);
        QCOMPARE(first->toLocalFile(), POISymbolBitmapCache::scopeDirectory(scope) + "/poi_audio_7.mp3");
        // The file name depends on the number alone, so a second sound for 7 replaces the first:
        // the same URL comes back, with the new contents behind it.
        const std::optional<QUrl> second = POISymbolBitmapCache::storeAudio(7, "ID3 second", scope);
        QCOMPARE(second, first);
        QCOMPARE(wl::test::readFile(second->toLocalFile()), QByteArray("ID3 second"));
    }

    void decodesBitmaps()
    {
        // 3 × 2, line size 4: red, magenta (transparent), index 9 (past the palette) / blue ×3.
        const QByteArray body = bitmap(3, 2, 4,
            QByteArray::fromHex("00010977"
                                "02020277"),
            QByteArray::fromHex("FF000000"
                                "FF00FF00"
                                "0000FF00"));
        // Each row holds 4 bytes for 3 pixels. The last one, 0x77, is padding, and a decoder that
        // stepped by width instead of line size would take it for the first pixel of row two.
        const std::optional<QImage> image = POISymbolBitmapCache::decodeGPIBitmap(body);
        QVERIFY(image);
        QCOMPARE(image->size(), QSize(3, 2));
        QCOMPARE(image->pixelColor(0, 0), QColor(255, 0, 0));
        // The second palette entry equals the header's transparent colour. Its pixels lose their
        // colour as well as their alpha, hence all four components are zero.
        QCOMPARE(image->pixelColor(1, 0), QColor(0, 0, 0, 0));
        // Index 9 with three palette entries does not refuse the picture: the pixel becomes opaque
        // black.
        QCOMPARE(image->pixelColor(2, 0), QColor(0, 0, 0));
        QCOMPARE(image->pixelColor(2, 1), QColor(0, 0, 255));
    }

    // Each row spoils one property of a sound 2 × 2 bitmap of 36 + 4 + 8 = 48 bytes, so a refusal
    // can be traced to that property.
    void refusesBitmaps_data()
    {
        QTest::addColumn<QByteArray>("body");
        const QByteArray pixels = QByteArray::fromHex("0001"
                                                      "0100");
        const QByteArray palette = QByteArray::fromHex("FF000000"
                                                       "00FF0000");
        // One byte short of the 36-byte header.
        QTest::newRow("35 bytes") << bitmap(2, 2, 2, pixels, palette).left(35);
        QTest::newRow("4 bits") << bitmap(2, 2, 2, pixels, palette, 4);
        QTest::newRow("16 bits") << bitmap(2, 2, 2, pixels, palette, 16);
        // An 8-bit index can address 1 to 256 entries; this row and the next lie just outside that
        // range.
        QTest::newRow("no entries") << bitmap(2, 2, 2, pixels, palette, 8, 0);
        QTest::newRow("257 entries") << bitmap(2, 2, 2, pixels, palette, 8, 257);
        QTest::newRow("line size below width") << bitmap(2, 2, 1, pixels, palette);
        // 46 of 48 bytes remain, so the second palette entry is cut in half.
        QTest::newRow("palette past the end") << bitmap(2, 2, 2, pixels, palette).chopped(2);
        // Three rows of 2 bytes need 6, while the image size field says 4. The doubled palette
        // makes the whole body long enough for 6, so a check against the body length alone would
        // let this pass.
        QTest::newRow("rows past the image data") << bitmap(2, 3, 2, pixels, palette + palette);
        // Added to the 36-byte header in 32-bit arithmetic, this size would wrap round to 35 and
        // look as if it fitted. The bounds check has to hold without wrapping.
        QTest::newRow("image size past the data") << bitmap(2, 2, 2, pixels, palette, 8, std::nullopt, 0xFFFFFFFF);
    }

    void refusesBitmaps()
    {
        QFETCH(QByteArray, body);
        QVERIFY(!POISymbolBitmapCache::decodeGPIBitmap(body));
    }

    // Sizes beyond any navigator symbol are refused before anything is decoded.
    void capsBitmapSides_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("decoded");
        // The limit applies to each side by itself and includes 1024; 1025 is the first size
        // refused, even when the other side is 1.
        QTest::newRow("1024 wide") << 1024 << 1 << true;
        QTest::newRow("1024 high") << 1 << 1024 << true;
        QTest::newRow("1025 wide") << 1025 << 1 << false;
        QTest::newRow("1025 high") << 1 << 1025 << false;
        QTest::newRow("65535 square") << 65535 << 65535 << false;
    }
    void capsBitmapSides()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, decoded);
        // The pixel data is present only where it is small; a refused header needs none to be refused.
        const qint64 pixelBytes = qint64(width) * height;
        // Of the rows above, only 65535 square goes out without pixels. Its product,
        // 4,294,836,225, is too large for a signed 32-bit int, hence the qint64, but still fits
        // the header's 32-bit image size.
        const QByteArray pixels(pixelBytes <= 2048 ? pixelBytes : 0, '\0');
        const QByteArray body = bitmap(quint16(width), quint16(height), quint16(width), pixels,
            QByteArray::fromHex("FF000000"), 8, std::nullopt, quint32(pixelBytes));
        std::optional<QImage> image;
        // Only the decoding runs inside the capture, so the log holds nothing but its output. The
        // result leaves the lambda through the image declared outside.
        const QByteArray log
            = test::captureStandardOutput([&] { image = POISymbolBitmapCache::decodeGPIBitmap(body); });
        if (decoded) {
            QVERIFY(image);
            QCOMPARE(image->size(), QSize(width, height));
            QCOMPARE(log, QByteArray());
        } else {
            QVERIFY(!image);
            // The whole output is compared, final newline included, so a refusal must print
            // exactly this one line.
            QCOMPARE(QString::fromUtf8(log),
                QStringLiteral(
                    "[GPIBitmapLayout] Refused a symbol bitmap of %1 \u00D7 %2 pixels (at most 1024 \u00D7 1024).\n")
                    .arg(QString::number(width), QString::number(height)));
        }
    }

    // Clears one scope, then a category, then everything. After each step it checks both the
    // folders on disk and the shared image cache, which must not go on serving pictures whose
    // files are gone.
    void clearing()
    {
        const Scope a { Category::library, QUrl::fromLocalFile("/x/a.gpi") };
        const Scope b { Category::library, QUrl::fromLocalFile("/x/b.gpi") };
        // Same file as a, so the same folder name, but below "session". Clearing a must not reach
        // it.
        const Scope s { Category::session, QUrl::fromLocalFile("/x/a.gpi") };
        const QString aSymbol = POISymbolBitmapCache::scopeDirectory(a) + "/poi_symbol_1.png";
        for (const Scope& scope : { a, b, s }) {
            QDir().mkpath(POISymbolBitmapCache::scopeDirectory(scope));
            QImage image(2, 2, QImage::Format_ARGB32);
            image.fill(Qt::green);
            QVERIFY(image.save(POISymbolBitmapCache::scopeDirectory(scope) + "/poi_symbol_1.png"));
            // A file in a subfolder, so that clearing has to remove the scope folder recursively.
            touch(POISymbolBitmapCache::scopeDirectory(scope) + "/sub/poi_image_0_0.jpg");
        }
        POISymbolImageCache& images = POISymbolImageCache::shared();
        QVERIFY(images.image(QUrl::fromLocalFile(aSymbol)));
        QVERIFY(images.image(QUrl::fromLocalFile(POISymbolBitmapCache::scopeDirectory(b) + "/poi_symbol_1.png")));
        // Only the pictures of a and b were loaded; the one of s exists on disk but was never
        // asked for.
        QCOMPARE(images.trackedCount(), 2);

        POISymbolBitmapCache::clear(a);
        QVERIFY(!QFileInfo::exists(POISymbolBitmapCache::scopeDirectory(a)));
        QVERIFY(QFileInfo::exists(POISymbolBitmapCache::scopeDirectory(b)));
        QVERIFY(QFileInfo::exists(POISymbolBitmapCache::scopeDirectory(s)));
        QVERIFY(!images.contains(QUrl::fromLocalFile(aSymbol)));
        QCOMPARE(images.trackedCount(), 1);

        // A scope without a folder still drops its pictures from the image cache.
        QDir().mkpath(POISymbolBitmapCache::scopeDirectory(a));
        QImage image(1, 1, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(aSymbol));
        QVERIFY(images.image(QUrl::fromLocalFile(aSymbol)));
        // Deletes the folder behind the cache's back, leaving a picture in memory with no file. A
        // clear that returned early on a missing folder would keep it.
        QVERIFY(QDir(POISymbolBitmapCache::scopeDirectory(a)).removeRecursively());
        POISymbolBitmapCache::clear(a);
        QVERIFY(!images.contains(QUrl::fromLocalFile(aSymbol)));

        POISymbolBitmapCache::clearAll(Category::library);
        // Clearing a category empties its folder but keeps the folder itself, and the session
        // category stays as it was.
        QVERIFY(QFileInfo(POISymbolBitmapCache::categoryDirectory(Category::library)).isDir());
        QVERIFY(QDir(POISymbolBitmapCache::categoryDirectory(Category::library)).isEmpty());
        QVERIFY(QFileInfo::exists(POISymbolBitmapCache::scopeDirectory(s)));
        QCOMPARE(images.trackedCount(), 0);

        // Unlike clearAll, this covers both categories: the session folder that survived until now
        // goes too, and only the empty root remains.
        POISymbolBitmapCache::cleanupAtTermination();
        QVERIFY(QFileInfo(POISymbolBitmapCache::rootDirectory()).isDir());
        QVERIFY(QDir(POISymbolBitmapCache::rootDirectory()).isEmpty());
    }

    void clearingRemovesLinksNotTheirTargets()
    {
        QTemporaryDir outside;
        touch(outside.filePath("keep/precious.txt"));
        const Scope scope { Category::session, QUrl::fromLocalFile("/x/l.gpi") };
        QDir().mkpath(POISymbolBitmapCache::scopeDirectory(scope));
        // The link points to a folder, so a recursive removal that followed it would delete
        // precious.txt, which lies outside the cache.
        QVERIFY(QFile::link(outside.filePath("keep"), POISymbolBitmapCache::scopeDirectory(scope) + "/link"));
        POISymbolBitmapCache::clear(scope);
        QVERIFY(!QFileInfo::exists(POISymbolBitmapCache::scopeDirectory(scope)));
        QVERIFY(QFileInfo::exists(outside.filePath("keep/precious.txt")));
    }
};

WL_TEST_GUI_MAIN(POISymbolBitmapCacheTest)
#include "tst_POISymbolBitmapCache.moc"
