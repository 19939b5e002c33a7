/*
 * Checks how symbol pictures are read from files and kept in memory. The tests write small
 * pictures to a temporary folder, load them through POISymbolImage or a POISymbolImageCache, and
 * compare pixel colours. The two differ in freshness: POISymbolImage notices a replaced file,
 * while a POISymbolImageCache serves what it holds until the entry is invalidated. They also
 * differ in what they accept, since the cache loads a picture whose extension POISymbolImage
 * refuses. Tests that use a cache build their own, so its counts start at zero.
 */
#include "symbols/POISymbolImage.h"
#include "tests/support/WarningGuard.h"

#include "platform/GuardedImageRead.h"
#include "symbols/CustomSymbolConversionError.h"
#include "symbols/CustomSymbolConverter.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/SparsePicture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <thread>
#include <vector>

using namespace wl;

namespace {

// The format is passed apart from the name, so the contents can disagree with the extension, as
// with PNG data in c.dat. RGB32 carries no alpha, so any transparency seen later comes from the
// loader. A failed save marks the test as failed, but QVERIFY returns from this helper only.
void saveFilled(const QString& path, QSize size, const QColor& colour, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(image.save(path, format));
}

} // namespace

class POISymbolImageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void magentaMeansTransparentInBMPOnly_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<bool>("magentaTransparent");
        QTest::newRow("bmp") << QStringLiteral("s.bmp") << QByteArray("BMP") << true << true;
        QTest::newRow("BMP upper case") << QStringLiteral("s.BMP") << QByteArray("BMP") << true << true;
        QTest::newRow("png keeps magenta") << QStringLiteral("s.png") << QByteArray("PNG") << true << false;
        // The same kind of data loads as s.png in the row above, so it is the name that gets this
        // one refused.
        QTest::newRow("other extension") << QStringLiteral("s.jpg") << QByteArray("PNG") << false << false;
    }

    void magentaMeansTransparentInBMPOnly()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, format);
        QFETCH(bool, loads);
        QFETCH(bool, magentaTransparent);
        QTemporaryDir dir;
        QImage image(4, 2, QImage::Format_Indexed8);
        // Index 0 is magenta and fills the picture; index 1 goes to the single pixel (1, 1). One
        // pixel thus tests the transparency and the other shows that ordinary colours survive.
        image.setColorTable({ qRgb(255, 0, 255), qRgb(10, 20, 30) });
        image.fill(0);
        image.setPixel(1, 1, 1);
        const QString path = dir.filePath(fileName);
        QVERIFY(image.save(path, format.constData()));

        const std::optional<QImage> loaded = POISymbolImage::image(QUrl::fromLocalFile(path));
        QCOMPARE(loaded.has_value(), loads);
        // A row that must not load has no pixels to compare.
        if (!loaded)
            return;
        QCOMPARE(loaded->size(), QSize(4, 2));
        QCOMPARE(loaded->pixelColor(1, 1), QColor(10, 20, 30));
        QCOMPARE(loaded->pixelColor(0, 0).alpha(), magentaTransparent ? 0 : 255);
    }

    void missingOrBrokenFiles()
    {
        QTemporaryDir dir;
        QVERIFY(!POISymbolImage::image(QUrl::fromLocalFile(dir.filePath(QStringLiteral("none.bmp")))));
        // Starts with the BMP signature "BM", so a look at the first two bytes is not enough to
        // refuse it; the decoding has to fail cleanly.
        wl::test::writeFile(dir.filePath(QStringLiteral("junk.bmp")), "BMjunk");
        QVERIFY(!POISymbolImage::loadBMP(QUrl::fromLocalFile(dir.filePath(QStringLiteral("junk.bmp")))));
    }

    // Every reader of a symbol or picture file of this library decodes guarded bytes: an entry
    // that is no regular file gives no picture and is never opened (a FIFO would hold the
    // reading thread for good), whatever its extension.
    void symbolReadersRefuseEveryEntryThatIsNoRegularFile_data() { wl::test::addHostileEntryRows(); }
    void symbolReadersRefuseEveryEntryThatIsNoRegularFile()
    {
        QFETCH(wl::test::HostileEntry, entry);
        for (const QString& name : { QStringLiteral("s.png"), QStringLiteral("s.bmp") }) {
            QTemporaryDir dir;
            const QString path = dir.filePath(name);
            WL_MAKE_HOSTILE_ENTRY(entry, path);
            // Set up before the first reader runs, so that no opening is missed. The result can be
            // null, which the last check of the loop allows for.
            const std::unique_ptr<wl::test::FifoWatch> watch = wl::test::watchHostileEntry(entry, path);
            const QUrl url = QUrl::fromLocalFile(path);
            QVERIFY(!POISymbolImage::image(url));
            QVERIFY(!POISymbolImage::loadBMP(url));
            POISymbolImageCache cache;
            QVERIFY(!cache.image(url));
            // A failed load must leave no entry behind in the cache.
            QVERIFY(!cache.contains(url));
            // The converter reports the refusal by throwing, where the other readers return an
            // empty result.
            QVERIFY_THROWS_EXCEPTION(CustomSymbolConversionError, CustomSymbolConverter::convertFile(path, false, 80));
            // Checked last, after all four readers have had their turn at the entry.
            QVERIFY2(!watch || !watch->wasOpened(), qPrintable(name + QStringLiteral(": the FIFO was opened")));
        }
    }

    // A symbol file past the symbols' limit is refused by its size, never read.
    void symbolFilesPastTheLimitAreRefused_data() { wl::test::addSizeRows(maxSymbolPictureFileSize); }
    void symbolFilesPastTheLimitAreRefused()
    {
        QFETCH(qint64, size);
        QFETCH(bool, fits);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.png"));
        wl::test::makeSparsePicture(path, size);
        // Rows marked as fitting must really decode, so the picture itself is good and its size
        // alone decides the other rows.
        QCOMPARE(POISymbolImage::image(QUrl::fromLocalFile(path)).has_value(), fits);
    }

    // A symbol file replaced under the same name is read again, not served from memory.
    void loaderCacheFollowsTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.bmp"));
        saveFilled(path, QSize(2, 2), QColor(10, 20, 30), "BMP");
        const QUrl url = QUrl::fromLocalFile(path);
        QCOMPARE(POISymbolImage::image(url)->pixelColor(0, 0), QColor(10, 20, 30));
        // The new picture also has other dimensions, so the file length changes with the colour.
        // Two saves in quick succession may carry the same modification time.
        saveFilled(path, QSize(3, 3), QColor(200, 100, 0), "BMP");
        QCOMPARE(POISymbolImage::image(url)->pixelColor(0, 0), QColor(200, 100, 0));
        QVERIFY(QFile::remove(path));
        // With the file gone, the picture remembered from the last read must not be returned.
        QVERIFY(!POISymbolImage::image(url));
    }

    void sharedCacheKeysAndExtensions()
    {
        QTemporaryDir dir;
        // The dotted path below runs through this folder, and the system resolves "sub/.." only if
        // sub exists.
        QDir(dir.path()).mkpath(QStringLiteral("sub"));
        saveFilled(dir.filePath(QStringLiteral("a.png")), QSize(2, 2), QColor(255, 0, 255), "PNG");
        saveFilled(dir.filePath(QStringLiteral("b.BMP")), QSize(2, 2), QColor(255, 0, 255), "BMP");
        saveFilled(dir.filePath(QStringLiteral("c.dat")), QSize(2, 2), QColor(1, 2, 3), "PNG");
        POISymbolImageCache cache;

        const QUrl plain = QUrl::fromLocalFile(dir.filePath(QStringLiteral("a.png")));
        // Another spelling of a.png. The cache has to reduce both to one key, otherwise the
        // picture would be held twice and invalidating one spelling would leave the other.
        const QUrl dotted = QUrl::fromLocalFile(dir.path() + QStringLiteral("/./sub/../a.png"));
        QCOMPARE(cache.image(dotted)->pixelColor(0, 0), QColor(255, 0, 255));
        QVERIFY(cache.contains(plain));
        QVERIFY(cache.image(plain));
        QCOMPARE(cache.trackedCount(), 1);

        QCOMPARE(cache.image(QUrl::fromLocalFile(dir.filePath(QStringLiteral("b.BMP"))))->pixelColor(0, 0).alpha(), 0);
        const QUrl other = QUrl::fromLocalFile(dir.filePath(QStringLiteral("c.dat")));
        QVERIFY(!POISymbolImage::image(other));
        // The cache reads c.dat by its contents, although POISymbolImage refused the same URL one
        // line earlier.
        QCOMPARE(cache.image(other)->pixelColor(0, 0), QColor(1, 2, 3));
        QVERIFY(!cache.image(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.png")))));
        // One entry each for a.png, b.BMP and c.dat; the missing file adds none.
        QCOMPARE(cache.trackedCount(), 3);

        // Invalidated under the dotted spelling, looked up under the plain one: the entry goes,
        // and 3 becomes 2.
        cache.invalidate(dotted);
        QVERIFY(!cache.contains(plain));
        QCOMPARE(cache.trackedCount(), 2);
        cache.removeAll();
        QCOMPARE(cache.trackedCount(), 0);
        QVERIFY(!cache.contains(other));
    }

    void invalidateUnderReadsFilesAgain()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("scope"));
        const QString inside = dir.filePath(QStringLiteral("scope/s.png"));
        const QString outside = dir.filePath(QStringLiteral("t.png"));
        saveFilled(inside, QSize(1, 1), Qt::red, "PNG");
        saveFilled(outside, QSize(1, 1), Qt::red, "PNG");
        POISymbolImageCache cache;
        QVERIFY(cache.image(QUrl::fromLocalFile(inside)));
        QVERIFY(cache.image(QUrl::fromLocalFile(outside)));
        saveFilled(inside, QSize(1, 1), Qt::blue, "PNG");
        // Still red although the file is blue by now: the cache does not look at the file again by
        // itself. Whoever rewrites a picture must invalidate it.
        QCOMPARE(cache.image(QUrl::fromLocalFile(inside))->pixelColor(0, 0), QColor(Qt::red));
        cache.invalidateUnder(QUrl::fromLocalFile(dir.filePath(QStringLiteral("scope"))));
        // Only entries below the given folder are dropped; t.png lies beside it and stays.
        QVERIFY(cache.contains(QUrl::fromLocalFile(outside)));
        QCOMPARE(cache.image(QUrl::fromLocalFile(inside))->pixelColor(0, 0), QColor(Qt::blue));
    }

    void cachesAreSafeAcrossThreads()
    {
        QTemporaryDir dir;
        for (int i = 0; i < 8; ++i)
            saveFilled(dir.filePath(QStringLiteral("%1.bmp").arg(i)), QSize(4, 4), QColor(i * 20, 0, 0), "BMP");
        POISymbolImageCache cache(4);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // t is captured by value because the loop changes it while the threads run. The folder
            // and the cache are captured by reference and outlive the threads, which are joined
            // below.
            threads.emplace_back([&, t] {
                for (int n = 0; n < 300; ++n) {
                    // Each thread starts one file further on, so all four keep meeting on the same
                    // eight files.
                    const QUrl url = QUrl::fromLocalFile(dir.filePath(QStringLiteral("%1.bmp").arg((n + t) % 8)));
                    // The first matching branch wins, so n = 35 clears the folder although 5
                    // divides it too. Of 300 rounds, 43 clear the folder, 51 drop one file and 206
                    // load a picture.
                    if (n % 7 == 0)
                        cache.invalidateUnder(QUrl::fromLocalFile(dir.path()));
                    else if (n % 5 == 0)
                        cache.invalidate(url);
                    else
                        cache.image(url);
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        // There are eight files, so more than eight entries would mean a key was stored twice.
        QVERIFY(cache.trackedCount() <= 8);
        // File 3 was filled with red 3 × 20 = 60. After all the churn the cache must still pair
        // each name with its own picture.
        QCOMPARE(cache.image(QUrl::fromLocalFile(dir.filePath(QStringLiteral("3.bmp"))))->pixelColor(0, 0),
            QColor(60, 0, 0));
    }
};

WL_TEST_GUI_MAIN(POISymbolImageTest)
#include "tst_POISymbolImage.moc"
