/*
 * Tests how symbol pictures are extracted from an app's atlas, a JSON manifest plus one sprite
 * sheet, into an output folder of PNG files, bitmaps and a small record. A Fixture gives a test
 * its own temporary folder; the test writes an atlas there, runs the extractor through extract or
 * failureOf, and then inspects the folder. The helper tree lists names, which shows lost or
 * left-over files, while snapshot adds the bytes, which shows that a failed or cancelled run
 * changed nothing. Progress values gather in the fixture's reports and are held against a sequence
 * computed separately. Slots ending in _data supply the rows for the slot of the same name, as Qt
 * Test expects.
 */
#include "symbols/CustomSymbolConverter.h"
#include "symbols/GarminSymbolExtractor.h"
#include "symbols/WaypointSymbolRegistry.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <memory>
#include <optional>

using namespace wl;

namespace {

using Kind = GarminSymbolExtractionError::Kind;

// Where the atlas may lie below the chosen app folder. When both layouts are complete, this one
// wins over wrapperLayout.
const QString firstLayout = QStringLiteral("Contents/AtlasPages/UserData/2pt0X");
const QString wrapperLayout = QStringLiteral("Wrapper/Tread.app/AtlasPages/UserData/2pt0X");
// The clock handed to the extractor. Its 250 milliseconds are there to be dropped: the record must
// read 17:20:11Z.
const QDateTime fixedNow = QDateTime(QDate(2026, 12, 13), QTime(17, 20, 11, 250), Qt::UTC);

// A 24 × 16 sprite sheet in which every pixel differs from its neighbours, with
// half-transparent and fully transparent pixels, so that a cut one pixel off, a lost
// alpha channel or a swapped channel shows.
QImage drawSheet()
{
    // ARGB32 is not premultiplied, so a fully transparent pixel keeps its colour and can still be
    // compared exactly.
    QImage sheet(24, 16, QImage::Format_ARGB32);
    for (int y = 0; y < sheet.height(); ++y) {
        for (int x = 0; x < sheet.width(); ++x) {
            // The first condition wins: (0, 0) has sum 0 and gets alpha 128; (1, 3) has sum 4 and
            // product 3 and gets 0; (1, 1) gets 255.
            const int alpha = (x + y) % 5 == 0 ? 128 : ((x * y) % 7 == 3 ? 0 : 255);
            // The factors keep each channel within 0 to 255 on this sheet: at x = 23 and y = 15,
            // red is 230, green 225 and blue 48. A larger sheet would need smaller factors.
            sheet.setPixel(x, y, qRgba(10 * x, 15 * y, 255 - 9 * x, alpha));
        }
    }
    return sheet;
}

// One manifest item. The rectangle is in sheet pixels, counted from the top left corner.
struct Sprite {
    QString name;
    int x, y, width, height;
};

QByteArray manifestOf(const QList<Sprite>& sprites)
{
    QByteArray text = "{\"Version\": 2, \"Items\": [";
    for (qsizetype i = 0; i < sprites.size(); ++i) {
        const Sprite& s = sprites.at(i);
        // Name and separator go in with one arg call, the numbers with later ones, so a name must
        // not hold a percent sign followed by a digit: a later call would replace it.
        text += QStringLiteral("%1{\"Name\": \"%2\", \"X\": %3, \"Y\": %4, \"Width\": %5, \"Height\": %6, \"Page\": 0}")
                    .arg(i == 0 ? QString() : QStringLiteral(", "), s.name)
                    .arg(s.x)
                    .arg(s.y)
                    .arg(s.width)
                    .arg(s.height)
                    .toUtf8();
    }
    return text + "]}";
}

// Chosen to differ in kind: a symbol with a suffix, a symbol without one, a sprite that is no
// symbol, and an odd-sized symbol touching the bottom edge (9 + 7 = 16). Four items thus give four
// PNG files and three bitmaps.
const QList<Sprite> fourSprites { { QStringLiteral("IOP_SYM_flag.png"), 0, 0, 8, 8 },
    { QStringLiteral("IOP_SYM_pin"), 8, 0, 8, 8 }, { QStringLiteral("route_arrow.png"), 16, 0, 8, 4 },
    { QStringLiteral("IOP_SYM_car.png"), 2, 9, 5, 7 } };

// Returns a null image when the bytes are not PNG. The format is named because a file such as
// IOP_SYM_pin has no suffix to tell it, and the result is ARGB32 like the sheet it is compared
// with.
QImage readPNG(const QString& path)
{
    QImage image;
    if (!image.loadFromData(wl::test::readFile(path), "png"))
        return {};
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Every file and folder below `folder`, relative to it, sorted.
QStringList tree(const QString& folder)
{
    QStringList entries;
    // Hidden and system entries are included so that a left-over staging folder with a dotted
    // name, or an entry that is no regular file, shows up too.
    QDirIterator it(
        folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(QDir(folder).relativeFilePath(it.next()));
    // The iterator promises no order. The sort goes by character code, so capitals come before
    // small letters: IOP_SYM_pin.bmp stands before extraction-info.json in the expected lists.
    entries.sort();
    return entries;
}

// Every file below `folder` with its bytes, for checking that nothing changed.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    for (const QString& entry : tree(folder)) {
        const QString path = QDir(folder).filePath(entry);
        // A folder has no bytes of its own, so a marker stands for it; an empty folder that
        // appears or vanishes then changes the snapshot as well.
        files.insert(entry, QFileInfo(path).isDir() ? QByteArray("<folder>") : wl::test::readFile(path));
    }
    return files;
}

// The state of one test. Members are initialised in the order they are declared and later ones use
// earlier ones: output needs library, and extractor needs output. They are destroyed in reverse,
// so the temporary folder goes last. The app and library folders are not created here; the tests
// make what they need.
struct Fixture {
    QTemporaryDir root;
    QString app = root.path() + QStringLiteral("/Tread.app");
    QString library = root.path() + QStringLiteral("/Wanderloom");
    QString output = library + QStringLiteral("/GarminSymbols");
    QImage sheet = drawSheet();
    // The extractor gets the output folder and a fixed clock. It is held by pointer so that a test
    // can put in one with other options.
    std::unique_ptr<GarminSymbolExtractor> extractor
        = std::make_unique<GarminSymbolExtractor>(GarminSymbolExtractor::Options { output, [] { return fixedNow; } });
    // The progress values in order of arrival, filled by both extract and failureOf. They are not
    // cleared between runs, so a test that checks them runs one extraction.
    QList<double> reports;

    // The atlas below the app folder; an empty layout puts it in the app folder itself.
    QString writeAtlas(const QString& layout, const QByteArray& manifest, const QByteArray& image)
    {
        // Returns the folder written to, which a test can compare with the result of locateAtlas.
        const QString folder = layout.isEmpty() ? app : app + u'/' + layout;
        QDir().mkpath(folder);
        // Null and empty differ here: a null array leaves the file out, while QByteArray("")
        // writes a file of zero bytes.
        if (!manifest.isNull())
            wl::test::writeFile(folder + QStringLiteral("/manifest.json"), manifest);
        if (!image.isNull())
            wl::test::writeFile(folder + QStringLiteral("/image.png"), image);
        return folder;
    }

    // The sheet encoded in memory, so that a test can hand it over as the image, swap it for
    // broken bytes or place it elsewhere.
    QByteArray sheetPNG() const
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        sheet.save(&buffer, "png");
        return bytes;
    }

    // The usual case: a well-formed manifest for these sprites beside the readable sheet.
    QString writeAtlas(const QList<Sprite>& sprites, const QString& layout = firstLayout)
    {
        return writeAtlas(layout, manifestOf(sprites), sheetPNG());
    }

    // Runs an extraction that is expected to succeed or be cancelled; an error passes through to
    // the caller as an exception. The token is taken by value.
    GarminSymbolExtractor::Outcome extract(
        CancellationToken cancel = CancellationToken(), std::function<void(double)> onReport = {})
    {
        auto progress = [this, onReport](double fraction) {
            // The value is stored before onReport runs, so the callback finds the current report
            // already counted in reports.size(). The cancellation test relies on this order.
            reports.append(fraction);
            if (onReport)
                onReport(fraction);
        };
        return wl::test::awaitTask(extractor->extract(app, progress, cancel));
    }

    // Runs an extraction that must fail, and returns the kind of error while leaving its text in
    // lastError. No argument means the fixture's app; an empty string is a real choice and is
    // passed on as such.
    Kind failureOf(std::optional<QString> chosen = std::nullopt)
    {
        try {
            // Progress is recorded here too, so a test can check that a failure came before any
            // report.
            wl::test::awaitTask(
                extractor->extract(chosen.value_or(app), [this](double fraction) { reports.append(fraction); }));
        } catch (const GarminSymbolExtractionError& error) {
            lastError = error.errorDescription();
            return error.kind();
        }
        // With no error there is no kind to return, so an exception stops the test. Exceptions of
        // other types are not caught above and stop it likewise.
        throw std::runtime_error("the extraction did not fail");
    }

    // A complete earlier extraction, to check that failures leave it as it was.
    void writePreviousExtraction()
    {
        // The names overlap with those a new extraction writes, and the contents are unlike
        // anything it would write, so a file replaced too early shows in a snapshot.
        QDir().mkpath(output);
        wl::test::writeFile(output + QStringLiteral("/IOP_SYM_flag.png"), "old flag picture");
        wl::test::writeFile(output + QStringLiteral("/IOP_SYM_flag.bmp"), "old flag bitmap");
        wl::test::writeFile(output + QStringLiteral("/extraction-info.json"),
            "{\"extractedAt\":\"2025-01-02T03:04:05Z\",\"itemCount\":1}");
    }

    // The text of the last error caught by failureOf; it is empty until then.
    QString lastError;
};

// Computes the progress a full run should report: the PNG pass fills 0 to 0.8 in equal steps per
// item, the bitmap pass 0.8 to 1 per symbol, and a last 1.0 follows the record. Four items and
// three symbols give 0.2, 0.4, 0.6, 0.8, about 0.867, about 0.933, 1.0 and 1.0, eight values; no
// items give just 1.0.
QList<double> expectedReports(int items, int symbols)
{
    QList<double> fractions;
    for (int i = 0; i < items; ++i)
        fractions.append((i + 1) * 0.8 / items);
    for (int i = 0; i < symbols; ++i)
        fractions.append(0.8 + (i + 1) * 0.2 / std::max(symbols, 1));
    fractions.append(1.0);
    return fractions;
}

bool sameFractions(const QList<double>& actual, const QList<double>& expected)
{
    // The lengths are compared first, as the loop below indexes both lists by the size of one.
    if (actual.size() != expected.size())
        return false;
    for (qsizetype i = 0; i < actual.size(); ++i) {
        // qFuzzyCompare compares relative to the size of its arguments and is of no use near zero,
        // so both sides are shifted by 1.
        if (!qFuzzyCompare(1.0 + actual.at(i), 1.0 + expected.at(i)))
            return false;
    }
    return true;
}

} // namespace

// Lets Qt Test hold the error kind in a data column and fetch it again. The macro must stand at
// global scope, hence outside the namespace above.
Q_DECLARE_METATYPE(wl::GarminSymbolExtractionError::Kind)

class GarminSymbolExtractorTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Qt Test runs this slot once before the test functions. The tests below that provoke a
        // warning announce it with ExpectedMessage.
        wl::test::failOnWarnings();
    }

    void extractsEveryLayout_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::newRow("copy of the app") << firstLayout;
        QTest::newRow("wrapped app") << wrapperLayout;
        // An empty layout puts manifest and sheet directly into the chosen folder.
        QTest::newRow("atlas folder chosen itself") << QString();
    }

    void extractsEveryLayout()
    {
        QFETCH(QString, layout);
        Fixture f;
        const QString atlas = f.writeAtlas(fourSprites, layout);
        // Taken before the run, to show at the end that extraction only reads the app.
        const QMap<QString, QByteArray> atlasBefore = snapshot(f.app);

        const GarminSymbolExtractor::Outcome outcome = f.extract();
        QVERIFY(!outcome.cancelled);
        QCOMPARE(outcome.skippedSprites, QStringList());

        // Four pictures, three bitmaps and the record. IOP_SYM_pin keeps its name without a suffix
        // and its bitmap gets .bmp appended, while route_arrow.png, lacking the symbol prefix, has
        // no bitmap.
        QCOMPARE(tree(f.output),
            QStringList({ "IOP_SYM_car.bmp", "IOP_SYM_car.png", "IOP_SYM_flag.bmp", "IOP_SYM_flag.png", "IOP_SYM_pin",
                "IOP_SYM_pin.bmp", "extraction-info.json", "route_arrow.png" }));
        // Nothing but the folder itself beside it: the staging folder is gone.
        QCOMPARE(tree(f.library).filter(QRegularExpression("^[^/]*$")), QStringList({ "GarminSymbols" }));
        QCOMPARE(snapshot(f.app), atlasBefore);

        for (const Sprite& sprite : fourSprites) {
            const QImage expected = f.sheet.copy(sprite.x, sprite.y, sprite.width, sprite.height);
            const QImage written = readPNG(f.output + u'/' + sprite.name);
            QCOMPARE(written.size(), QSize(sprite.width, sprite.height));
            // Compared pixel by pixel as hexadecimal text, so a failure prints both colours with
            // their alpha.
            for (int y = 0; y < expected.height(); ++y)
                for (int x = 0; x < expected.width(); ++x)
                    QCOMPARE(QString::number(written.pixel(x, y), 16), QString::number(expected.pixel(x, y), 16));
            if (!sprite.name.startsWith(QStringLiteral("IOP_SYM_")))
                continue;
            // Replaces the suffix if there is one: IOP_SYM_flag.png gives IOP_SYM_flag.bmp, and
            // IOP_SYM_pin gives IOP_SYM_pin.bmp.
            const QString bitmapName = QString(sprite.name).remove(QStringLiteral(".png")) + QStringLiteral(".bmp");
            const QByteArray bmp = wl::test::readFile(f.output + u'/' + bitmapName);
            // The bitmap must be byte for byte what the converter makes of the same cut, so the
            // extractor may neither shift the rectangle nor pass other settings.
            QCOMPARE(bmp, CustomSymbolConverter::convert(expected, false, 64).bmpFile);
            QCOMPARE(bmp.left(2), QByteArray("BM"));
            // Reads the BMP header directly, independent of the converter: width at byte 18,
            // height at 22, bits per pixel at 28, in little-endian order. Even the 5 × 7 car comes
            // out as 64 × 64 at 8 bits.
            QCOMPARE(qFromLittleEndian<qint32>(bmp.constData() + 18), 64);
            QCOMPARE(qFromLittleEndian<qint32>(bmp.constData() + 22), 64);
            QCOMPARE(qFromLittleEndian<quint16>(bmp.constData() + 28), quint16(8));
        }
        // The count is 4 although only three sprites are symbols: the record counts manifest
        // items. The clock's milliseconds are gone.
        QCOMPARE(wl::test::readFile(f.output + QStringLiteral("/extraction-info.json")),
            QByteArray("{\"extractedAt\":\"2026-12-13T17:20:11Z\",\"itemCount\":4}"));
        QVERIFY2(sameFractions(f.reports, expectedReports(4, 3)), qPrintable(QDebug::toString(f.reports)));
        QVERIFY(wl::test::awaitTask(f.extractor->hasExtractedSymbols()));
        QCOMPARE(wl::test::awaitTask(f.extractor->readExtractionInfo()),
            std::optional<ExtractionInfo>(
                ExtractionInfo { QDateTime(QDate(2026, 12, 13), QTime(17, 20, 11), Qt::UTC), 4 }));
        QCOMPARE(wl::test::awaitTask(f.extractor->locateAtlas(f.app)), QDir::cleanPath(atlas));

        // The catalogue finds a symbol named by its bitmap name and ".png", not one named by
        // the bitmap name alone.
        WaypointSymbolRegistry::Sources sources = WaypointSymbolRegistry::defaultSources();
        // Only the choice of source and the folder are replaced; the other sources keep their
        // defaults.
        sources.symbolSource = [] { return QStringLiteral("garmin"); };
        sources.garminSymbolsDirectory = f.output;
        const WaypointSymbolRegistry registry(sources);
        QCOMPARE(registry.extractedImageURL(QStringLiteral("IOP_SYM_flag")),
            std::optional<QUrl>(QUrl::fromLocalFile(f.output + QStringLiteral("/IOP_SYM_flag.png"))));
        QCOMPARE(registry.extractedImageURL(QStringLiteral("IOP_SYM_pin")), std::nullopt);
    }

    void reportsProgressPerItemAndPass_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("symbols");
        QTest::newRow("ten sprites, four symbols") << 10 << 4;
        QTest::newRow("no symbols") << 3 << 0;
        // A manifest without items is no error: the run writes a record with count 0 and reports
        // 1.0 once.
        QTest::newRow("empty manifest") << 0 << 0;
    }

    void reportsProgressPerItemAndPass()
    {
        QFETCH(int, items);
        QFETCH(int, symbols);
        Fixture f;
        QList<Sprite> sprites;
        for (int i = 0; i < items; ++i) {
            // Symbols sit at odd positions, mixed with other sprites, so an index into the items
            // cannot pass for an index into the symbols. For ten items and four symbols these are
            // 1, 3, 5 and 7; item 9 has 9 / 2 = 4 and stays an ordinary sprite.
            const QString name = (i % 2 == 1 && i / 2 < symbols) ? QStringLiteral("IOP_SYM_%1.png").arg(i)
                                                                 : QStringLiteral("other_%1.png").arg(i);
            // The left edge runs through 0, 4, 8, 12, 16 and 20 and then starts again, so the
            // 4-pixel cuts end at 24 at the latest and stay on the sheet.
            sprites.append({ name, i % 6 * 4, 0, 4, 4 });
        }
        f.writeAtlas(sprites);
        f.extract();
        const QList<double> expected = expectedReports(items, symbols);
        QVERIFY2(sameFractions(f.reports, expected), qPrintable(QDebug::toString(f.reports)));
        // Each generated name ends in .png, so the number of PNG files equals the number of items,
        // symbols or not.
        QCOMPARE(tree(f.output).filter(QStringLiteral(".png")).size(), items);
        QCOMPARE(tree(f.output).filter(QStringLiteral(".bmp")).size(), symbols);
        QCOMPARE(wl::test::awaitTask(f.extractor->readExtractionInfo())->itemCount, items);
    }

    void locatesAtlasInCandidateOrder_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both layouts: the first wins") << QStringList({ firstLayout + "/manifest.json",
            firstLayout + "/image.png", wrapperLayout + "/manifest.json", wrapperLayout + "/image.png" })
                                                      << firstLayout;
        // A layout counts only with both files present; a manifest without its sheet lets the
        // search go on to the next candidate.
        QTest::newRow("first layout lacks the sheet") << QStringList(
            { firstLayout + "/manifest.json", wrapperLayout + "/manifest.json", wrapperLayout + "/image.png" })
                                                      << wrapperLayout;
        // A trailing slash makes the test create a folder instead of a file. Finding the atlas
        // depends on the names being there, not on what they are.
        QTest::newRow("names may be folders")
            << QStringList({ firstLayout + "/manifest.json/", firstLayout + "/image.png/" }) << firstLayout;
        QTest::newRow("first lacks the sheet, second is empty")
            << QStringList({ firstLayout + "/manifest.json", wrapperLayout + "/" }) << QString();
        QTest::newRow("sheet alone") << QStringList({ "image.png" }) << QString();
        QTest::newRow("empty app") << QStringList() << QString();
        // The two files lie in different folders, and neither folder is one of the places
        // searched.
        QTest::newRow("atlas one level too deep")
            << QStringList({ "Contents/AtlasPages/UserData/manifest.json", "Contents/AtlasPages/image.png" })
            << QString();
    }

    void locatesAtlasInCandidateOrder()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, expected);
        Fixture f;
        // Needed for the row without files, where the app folder would otherwise not exist and a
        // different case would be tested.
        QDir().mkpath(f.app);
        for (const QString& file : files) {
            const QString path = f.app + u'/' + file;
            if (file.endsWith(u'/')) {
                QVERIFY(QDir().mkpath(path));
            } else {
                QDir().mkpath(QFileInfo(path).absolutePath());
                // The content is no valid manifest or image, which shows that locating the atlas
                // does not parse either file.
                wl::test::writeFile(path, "x");
            }
        }
        // An empty expectation stands for failure. The whole root is compared, so neither the
        // earlier extraction nor anything beside it may change.
        if (expected.isEmpty()) {
            f.writePreviousExtraction();
            const QMap<QString, QByteArray> before = snapshot(f.root.path());
            QCOMPARE(f.failureOf(), Kind::atlasNotFound);
            QCOMPARE(f.lastError,
                QStringLiteral("Could not find Garmin symbols in the selected app \u2014 is this the Tread app?"));
            QCOMPARE(snapshot(f.root.path()), before);
        } else {
            QCOMPARE(wl::test::awaitTask(f.extractor->locateAtlas(f.app)), f.app + u'/' + expected);
        }
    }

    void emptyChoiceIsNotTheWorkingFolder()
    {
        Fixture f;
        // The atlas lies directly in the app folder, and that folder becomes the working folder
        // below. An empty path taken as the current folder would then find a complete atlas and
        // the extraction would succeed.
        const QString atlas = f.writeAtlas(fourSprites, QString());
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(atlas));
        // Restores the working folder even when a failed check returns early. The guard is
        // declared after the fixture and so runs before it is destroyed, which means the process
        // has left the temporary folder by the time that is removed.
        const auto restore = qScopeGuard([&previous] { QDir::setCurrent(previous); });
        // An empty QString, not a missing argument: failureOf would replace the latter with the
        // fixture's app.
        QCOMPARE(f.failureOf(QString()), Kind::atlasNotFound);
        QVERIFY(!QFileInfo::exists(f.output));
    }

    void damagedAtlasKeepsPreviousExtraction_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<bool>("sheetReadable");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("message");
        const QString manifestMessage
            = QStringLiteral("The Tread symbol manifest could not be read. Try selecting the app again.");
        const QString sheetMessage
            = QStringLiteral("The Tread sprite sheet could not be decoded. The app may be corrupt.");
        // A sound first item. Paired with a bad second one it shows that a single bad item rejects
        // the whole manifest, with no sprite taken from it.
        const QByteArray good = "{\"Name\": \"IOP_SYM_a.png\", \"X\": 0, \"Y\": 0, \"Width\": 4, \"Height\": 4}";
        const auto items = [&good](const QByteArray& second) { return "{\"Items\": [" + good + ", " + second + "]}"; };
        QTest::newRow("fractional X") << items("{\"Name\": \"b\", \"X\": 10.5, \"Y\": 0, \"Width\": 4, \"Height\": 4}")
                                      << true << Kind::invalidManifest << manifestMessage;
        QTest::newRow("missing Height") << items("{\"Name\": \"b\", \"X\": 1, \"Y\": 0, \"Width\": 4}") << true
                                        << Kind::invalidManifest << manifestMessage;
        QTest::newRow("Name a number") << items("{\"Name\": 7, \"X\": 1, \"Y\": 0, \"Width\": 4, \"Height\": 4}")
                                       << true << Kind::invalidManifest << manifestMessage;
        QTest::newRow("Width a text") << items("{\"Name\": \"b\", \"X\": 1, \"Y\": 0, \"Width\": \"4\", \"Height\": 4}")
                                      << true << Kind::invalidManifest << manifestMessage;
        QTest::newRow("item not an object") << items("[1, 2]") << true << Kind::invalidManifest << manifestMessage;
        // Keys are matched with their case: "items" does not count as "Items".
        QTest::newRow("no Items") << QByteArray("{\"items\": []}") << true << Kind::invalidManifest << manifestMessage;
        QTest::newRow("Items an object") << QByteArray("{\"Items\": {}}") << true << Kind::invalidManifest
                                         << manifestMessage;
        QTest::newRow("top level an array") << QByteArray("[]") << true << Kind::invalidManifest << manifestMessage;
        // The full text is 98 bytes long; keeping 90 ends it inside the second item's name, after
        // one complete item.
        QTest::newRow("cut short") << items("{\"Name\": \"b\", \"X\"").left(90) << true << Kind::invalidManifest
                                   << manifestMessage;
        // Empty but not null, so writeAtlas does create the file.
        QTest::newRow("empty file") << QByteArray("") << true << Kind::invalidManifest << manifestMessage;
        // The manifest is sound here, so the sheet is the only cause of the failure.
        QTest::newRow("sheet not an image")
            << QByteArray("{\"Items\": [" + good + "]}") << false << Kind::spriteSheetUnreadable << sheetMessage;
    }

    void damagedAtlasKeepsPreviousExtraction()
    {
        QFETCH(QByteArray, manifest);
        QFETCH(bool, sheetReadable);
        QFETCH(Kind, kind);
        QFETCH(QString, message);
        Fixture f;
        // The broken sheet starts with the PNG signature, so it passes for a PNG at first sight
        // and fails only when decoded.
        f.writeAtlas(firstLayout, manifest, sheetReadable ? f.sheetPNG() : QByteArray("\x89PNG\r\n\x1a\n broken"));
        f.writePreviousExtraction();
        const QMap<QString, QByteArray> before = snapshot(f.root.path());
        QCOMPARE(f.failureOf(), kind);
        // The part in brackets differs from row to row, so the text is checked at its start and
        // its end.
        if (kind == Kind::invalidManifest) {
            // The fixed text, then why the manifest failed, which choosing the same app again
            // would not mend.
            QVERIFY2(f.lastError.startsWith(message + QStringLiteral(" Its file manifest.json does not list the symbols "
                                                                     "in the form this program reads (")),
                qPrintable(f.lastError));
            QVERIFY2(f.lastError.endsWith(
                         QStringLiteral("): the app may be damaged or of a version this program does not know.")),
                qPrintable(f.lastError));
        } else {
            QCOMPARE(f.lastError, message);
        }
        QCOMPARE(snapshot(f.root.path()), before);
        // Manifest and sheet are both judged before the first sprite is handled, so a damaged
        // atlas yields no progress.
        QCOMPARE(f.reports, QList<double>());
    }

    // A manifest or a sheet that is no regular file of the atlas folder is refused unopened,
    // with the error of an unreadable file, and the earlier extraction stays.
    void atlasFilesThatAreNoRegularFilesAreRefusedUnopened_data()
    {
        QTest::addColumn<bool>("manifestHostile");
        QTest::addColumn<wl::test::HostileEntry>("entry");
        // Five kinds of entry for each of the two files, ten rows in all; the other file is sound
        // each time.
        for (const bool manifestHostile : { true, false }) {
            const char* file = manifestHostile ? "manifest.json" : "image.png";
            const auto row = [&](const char* name, wl::test::HostileEntry entry) {
                QTest::addRow("%s %s", file, name) << manifestHostile << entry;
            };
            row("FIFO", wl::test::HostileEntry::fifo);
            row("socket", wl::test::HostileEntry::socket);
            row("link to /dev/zero", wl::test::HostileEntry::linkToDevZero);
            row("unreadable file", wl::test::HostileEntry::unreadable);
            row("link leading out of the folder", wl::test::HostileEntry::linkLeadingOut);
        }
    }

    void atlasFilesThatAreNoRegularFilesAreRefusedUnopened()
    {
        QFETCH(bool, manifestHostile);
        QFETCH(wl::test::HostileEntry, entry);
        Fixture f;
        const QByteArray manifest = manifestOf({ { QStringLiteral("IOP_SYM_a.png"), 0, 0, 4, 4 } });
        // The null array leaves out the file under test, so its path is free for the hostile entry
        // created below.
        const QString folder
            = f.writeAtlas(firstLayout, manifestHostile ? QByteArray() : manifest, manifestHostile ? f.sheetPNG() : QByteArray());
        const QString hostile = folder + (manifestHostile ? QStringLiteral("/manifest.json") : QStringLiteral("/image.png"));
        // A link leading out leads to a good manifest or sheet.
        WL_MAKE_HOSTILE_ENTRY(entry, hostile, manifestHostile ? manifest : f.sheetPNG());
        const std::unique_ptr<wl::test::FifoWatch> watch = wl::test::watchHostileEntry(entry, hostile);
        f.writePreviousExtraction();
        // A snapshot reads the files it lists, so it covers only the output folder here and stays
        // away from the hostile entry in the app.
        const QMap<QString, QByteArray> before = snapshot(f.output);
        QCOMPARE(f.failureOf(), manifestHostile ? Kind::invalidManifest : Kind::spriteSheetUnreadable);
        if (manifestHostile) {
            // The expected reason is a sentence of its own; it is fitted in after a colon, so its
            // first letter becomes small and a full stop is added where it lacks one. The reason
            // must not be empty, as its first character is accessed.
            QString why = wl::test::hostileEntryReason(entry, folder);
            why[0] = why.at(0).toLower();
            if (!why.endsWith(QLatin1Char('.')))
                why += QLatin1Char('.');
            QCOMPARE(f.lastError,
                QStringLiteral("The Tread symbol manifest could not be read. Try selecting the app again. Its file "
                               "manifest.json cannot be read: ")
                    + why);
        }
        QCOMPARE(snapshot(f.output), before);
        // The watch may be null, in which case there is nothing to check.
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }

    void spriteNamesStayInsideTheFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("written");
        // Separators become underscores and the dots stay, so "../escape.png" turns into the plain
        // file name ".._escape.png".
        QTest::newRow("parent folder") << "../escape.png" << QStringList({ ".._escape.png" });
        QTest::newRow("two levels up") << "../../Tread.app/Contents/x.png"
                                       << QStringList({ ".._.._Tread.app_Contents_x.png" });
        QTest::newRow("absolute path") << "/nonexistent-folder/evil.png"
                                       << QStringList({ "_nonexistent-folder_evil.png" });
        // Four backslashes in the source are two in the manifest, which JSON reads as one, hence a
        // single underscore.
        QTest::newRow("backslashes") << "..\\\\evil.png" << QStringList({ ".._evil.png" });
        // The prefix survives the replacement, so the sprite still counts as a symbol and gets its
        // bitmap.
        QTest::newRow("symbol with separators")
            << "IOP_SYM_../../up.png" << QStringList({ "IOP_SYM_.._.._up.bmp", "IOP_SYM_.._.._up.png" });
        QTest::newRow("NUL inside") << "bad\\u0000name.png" << QStringList({ "bad_name.png" });
        // An empty list marks a name that is not repaired but skipped: this one, the next two and
        // the name of the record itself.
        QTest::newRow("dot dot") << ".." << QStringList();
        QTest::newRow("dot") << "." << QStringList();
        QTest::newRow("empty") << "" << QStringList();
        QTest::newRow("the record's name") << "extraction-info.json" << QStringList();
    }

    void spriteNamesStayInsideTheFolder()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, written);
        Fixture f;
        // The second, ordinary sprite shows that a strange name does not stop the rest. It is cut
        // from another place, so the two pictures cannot be confused.
        f.writeAtlas({ { name, 0, 0, 8, 8 }, { QStringLiteral("IOP_SYM_flag.png"), 8, 0, 8, 8 } });
        const QMap<QString, QByteArray> appBefore = snapshot(f.app);
        // The extraction's worker notes every sprite it leaves out.
        std::optional<wl::test::ExpectedMessage> skipped;
        // Set up only for rows that skip a sprite, and before the extraction that issues the
        // warning. The name is escaped because its dots would otherwise match any character.
        if (written.isEmpty())
            skipped.emplace(QtWarningMsg,
                QRegularExpression(
                    QStringLiteral("^Skipped sprite \"%1\": the name is").arg(QRegularExpression::escape(name))));
        const GarminSymbolExtractor::Outcome outcome = f.extract();
        // The expectation covers the extraction alone and ends here.
        skipped.reset();

        QStringList expected
            = written + QStringList({ "IOP_SYM_flag.bmp", "IOP_SYM_flag.png", "extraction-info.json" });
        expected.sort();
        QCOMPARE(tree(f.output), expected);
        // Looks at the levels above the output folder, where a name that climbed out would have
        // left a file.
        QCOMPARE(tree(f.root.path()).filter(QRegularExpression("^[^/]*$")), QStringList({ "Tread.app", "Wanderloom" }));
        QCOMPARE(tree(f.library).filter(QRegularExpression("^[^/]*$")), QStringList({ "GarminSymbols" }));
        QCOMPARE(snapshot(f.app), appBefore);
        QCOMPARE(outcome.skippedSprites.size(), written.isEmpty() ? 1 : 0);
        // The record is the extractor's own, whatever a sprite is called; it counts every item.
        QCOMPARE(wl::test::awaitTask(f.extractor->readExtractionInfo())->itemCount, 2);
        for (const QString& file : written) {
            // The list may also hold a bitmap, which is no PNG and is left out of this comparison.
            if (file.endsWith(QStringLiteral(".png")))
                QCOMPARE(readPNG(f.output + u'/' + file), f.sheet.copy(0, 0, 8, 8));
        }
    }

    void rectanglesOffTheSheetAreSkipped_data()
    {
        QTest::addColumn<qint64>("x");
        QTest::addColumn<qint64>("y");
        QTest::addColumn<qint64>("width");
        QTest::addColumn<qint64>("height");
        QTest::newRow("wholly outside") << qint64(100) << qint64(100) << qint64(4) << qint64(4);
        // On the 24 × 16 sheet 20 + 8 = 28 lies past the right edge; in the next row 12 + 5 = 17
        // lies past the bottom.
        QTest::newRow("past the right edge") << qint64(20) << qint64(0) << qint64(8) << qint64(8);
        QTest::newRow("past the bottom edge") << qint64(0) << qint64(12) << qint64(4) << qint64(5);
        QTest::newRow("negative left edge") << qint64(-2) << qint64(0) << qint64(4) << qint64(4);
        QTest::newRow("zero width") << qint64(0) << qint64(0) << qint64(0) << qint64(4);
        QTest::newRow("negative height") << qint64(0) << qint64(4) << qint64(4) << qint64(-4);
        // Both numbers are 2^53 − 1, which a JSON number held as a double still represents
        // exactly. Neither they nor their sum fit in 32 bits, so narrowing them before the bounds
        // check would give a false rectangle.
        QTest::newRow("huge, would overflow")
            << qint64(9007199254740991) << qint64(0) << qint64(9007199254740991) << qint64(4);
    }

    void rectanglesOffTheSheetAreSkipped()
    {
        QFETCH(qint64, x);
        QFETCH(qint64, y);
        QFETCH(qint64, width);
        QFETCH(qint64, height);
        Fixture f;
        // Written out here because Sprite holds int, too narrow for the largest row. The second
        // item is sound and must still be extracted.
        const QByteArray manifest = QStringLiteral("{\"Items\": [{\"Name\": \"IOP_SYM_off.png\", \"X\": %1, \"Y\": %2, "
                                                   "\"Width\": %3, \"Height\": %4}, "
                                                   "{\"Name\": \"IOP_SYM_on.png\", \"X\": 4, \"Y\": 4, \"Width\": 6, "
                                                   "\"Height\": 6}]}")
                                        .arg(x)
                                        .arg(y)
                                        .arg(width)
                                        .arg(height)
                                        .toUtf8();
        f.writeAtlas(firstLayout, manifest, f.sheetPNG());
        // The extraction's worker notes the sprite it leaves out.
        const wl::test::ExpectedMessage skipped(QtWarningMsg,
            QRegularExpression(QStringLiteral("^Skipped sprite \"IOP_SYM_off.png\": its rectangle \\(%1, %2, %3 \u00D7 "
                                              "%4\\) does not lie on the 24 \u00D7 16 sprite sheet$")
                                   .arg(x)
                                   .arg(y)
                                   .arg(width)
                                   .arg(height)));
        const GarminSymbolExtractor::Outcome outcome = f.extract();
        QVERIFY(skipped.seen());
        QCOMPARE(outcome.skippedSprites.size(), 1);
        QVERIFY(outcome.skippedSprites.first().startsWith(QStringLiteral("IOP_SYM_off.png: its rectangle")));
        QCOMPARE(tree(f.output), QStringList({ "IOP_SYM_on.bmp", "IOP_SYM_on.png", "extraction-info.json" }));
        QCOMPARE(readPNG(f.output + QStringLiteral("/IOP_SYM_on.png")), f.sheet.copy(4, 4, 6, 6));
        // The skipped sprite still counts in both passes: two items and two symbols give 0.4, 0.8,
        // 0.9, 1.0 and 1.0, although one picture is written.
        QVERIFY2(sameFractions(f.reports, expectedReports(2, 2)), qPrintable(QDebug::toString(f.reports)));
    }

    void cancellationKeepsPreviousExtraction_data()
    {
        QTest::addColumn<int>("cancelAfterReports");
        QTest::addColumn<int>("reportCount");
        QTest::newRow("before the first sprite") << 0 << 0;
        QTest::newRow("during the PNG pass") << 1 << 1;
        // Four reports belong to the PNG pass, so the fifth comes after the first of three
        // bitmaps.
        QTest::newRow("during the bitmap pass") << 5 << 5;
        // After the last bitmap: the check before the files are moved into place.
        QTest::newRow("after the bitmap pass") << 7 << 7;
    }

    void cancellationKeepsPreviousExtraction()
    {
        QFETCH(int, cancelAfterReports);
        QFETCH(int, reportCount);
        Fixture f;
        f.writeAtlas(fourSprites);
        f.writePreviousExtraction();
        const QMap<QString, QByteArray> before = snapshot(f.root.path());
        CancellationToken cancel;
        // The callback sees a count of 1 at the earliest, so a stop before any report has to be
        // requested in advance.
        if (cancelAfterReports == 0)
            cancel.cancel();
        // The extractor works on a copy of the token, yet cancelling this one stops it: copies
        // share their state.
        const GarminSymbolExtractor::Outcome outcome = f.extract(cancel, [&](double) {
            if (f.reports.size() == cancelAfterReports)
                cancel.cancel();
        });
        QVERIFY(outcome.cancelled);
        // The reports up to the stop, without the final one that follows the record.
        QVERIFY2(sameFractions(f.reports, expectedReports(4, 3).mid(0, reportCount)),
            qPrintable(QDebug::toString(f.reports)));
        // The snapshot covers the library folder as well, so a staging folder left behind by the
        // stopped run would show.
        QCOMPARE(snapshot(f.root.path()), before);
    }

    void secondExtractionReplacesNamedFilesAndKeepsOthers()
    {
        Fixture f;
        f.writePreviousExtraction();
        // No sprite in the new manifest has this name, so the file must survive with its content
        // unchanged.
        wl::test::writeFile(f.output + QStringLiteral("/IOP_SYM_retired.png"), "a symbol the new app lacks");
        f.writeAtlas({ { QStringLiteral("IOP_SYM_flag.png"), 1, 1, 3, 3 } });
        f.extract();
        QCOMPARE(tree(f.output),
            QStringList({ "IOP_SYM_flag.bmp", "IOP_SYM_flag.png", "IOP_SYM_retired.png", "extraction-info.json" }));
        QCOMPARE(readPNG(f.output + QStringLiteral("/IOP_SYM_flag.png")), f.sheet.copy(1, 1, 3, 3));
        QCOMPARE(wl::test::readFile(f.output + QStringLiteral("/IOP_SYM_retired.png")),
            QByteArray("a symbol the new app lacks"));
        // The record is replaced and counts the items of the new manifest, not the pictures now in
        // the folder.
        QCOMPARE(wl::test::readFile(f.output + QStringLiteral("/extraction-info.json")),
            QByteArray("{\"extractedAt\":\"2026-12-13T17:20:11Z\",\"itemCount\":1}"));
    }

    void writeFailuresKeepPreviousExtraction_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("message");
        // A folder where a sprite's file must go: found before anything is moved.
        QTest::newRow("folder named like a sprite")
            << "GarminSymbols/IOP_SYM_car.png/"
            << QStringLiteral("Could not save extracted symbols: The file \u201CIOP_SYM_car.png\u201D couldn\u2019t be "
                              "saved in the folder \u201CGarminSymbols\u201D.");
        QTest::newRow("folder named like a bitmap")
            << "GarminSymbols/IOP_SYM_car.bmp/"
            << QStringLiteral("Could not save extracted symbols: The file \u201CIOP_SYM_car.bmp\u201D couldn\u2019t be "
                              "saved in the folder \u201CGarminSymbols\u201D.");
    }

    void writeFailuresKeepPreviousExtraction()
    {
        QFETCH(QString, obstacle);
        QFETCH(QString, message);
        Fixture f;
        f.writeAtlas(fourSprites);
        f.writePreviousExtraction();
        QVERIFY(QDir().mkpath(f.library + u'/' + obstacle));
        const QMap<QString, QByteArray> before = snapshot(f.root.path());
        QCOMPARE(f.failureOf(), Kind::writeFailed);
        QCOMPARE(f.lastError, message);
        QCOMPARE(snapshot(f.root.path()), before);
    }

    void folderThatCannotBeMadeFails()
    {
        Fixture f;
        f.writeAtlas(fourSprites);
        QDir().mkpath(f.library);
        // A plain file takes the output folder's place, so the folder cannot be created. It must
        // be neither removed nor overwritten.
        wl::test::writeFile(f.output, "a file where the folder belongs");
        QCOMPARE(f.failureOf(), Kind::writeFailed);
        QCOMPARE(f.lastError,
            QStringLiteral("Could not save extracted symbols: The folder \u201CGarminSymbols\u201D couldn\u2019t be "
                           "created in the folder \u201CWanderloom\u201D."));
        QCOMPARE(wl::test::readFile(f.output), QByteArray("a file where the folder belongs"));
        QCOMPARE(tree(f.library), QStringList({ "GarminSymbols" }));
    }

    void readsRecord_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QDateTime>("extractedAt");
        QTest::addColumn<qint64>("itemCount");
        // An invalid date marks the rows in which the record must be rejected as a whole, even if
        // its count is sound.
        const QDateTime invalid;
        QTest::newRow("as written") << QByteArray("{\"extractedAt\":\"2026-12-13T17:20:11Z\",\"itemCount\":197}")
                                    << QDateTime(QDate(2026, 12, 13), QTime(17, 20, 11), Qt::UTC) << qint64(197);
        // 19:20:11 at two hours ahead of UTC is 17:20:11 UTC. Key order and unknown keys do not
        // matter.
        QTest::newRow("with an offset and other keys")
            << QByteArray("{\"itemCount\": 3, \"extractedAt\": \"2026-12-13T19:20:11+02:00\", \"by\": \"someone\"}")
            << QDateTime(QDate(2026, 12, 13), QTime(17, 20, 11), Qt::UTC) << qint64(3);
        QTest::newRow("seconds since 2001")
            << QByteArray("{\"extractedAt\":787000000,\"itemCount\":1}") << invalid << qint64(0);
        // Without a zone the text names no definite moment, so it is rejected rather than taken as
        // local time or UTC.
        QTest::newRow("no time zone") << QByteArray("{\"extractedAt\":\"2026-12-13T17:20:11\",\"itemCount\":1}")
                                      << invalid << qint64(0);
        QTest::newRow("not a date") << QByteArray("{\"extractedAt\":\"yesterday\",\"itemCount\":1}") << invalid
                                    << qint64(0);
        QTest::newRow("impossible date") << QByteArray("{\"extractedAt\":\"2026-02-30T17:20:11Z\",\"itemCount\":1}")
                                         << invalid << qint64(0);
        QTest::newRow("count a fraction")
            << QByteArray("{\"extractedAt\":\"2026-12-13T17:20:11Z\",\"itemCount\":1.5}") << invalid << qint64(0);
        QTest::newRow("no count") << QByteArray("{\"extractedAt\":\"2026-12-13T17:20:11Z\"}") << invalid << qint64(0);
        QTest::newRow("not JSON") << QByteArray("extracted") << invalid << qint64(0);
    }

    void readsRecord()
    {
        QFETCH(QByteArray, record);
        QFETCH(QDateTime, extractedAt);
        QFETCH(qint64, itemCount);
        Fixture f;
        // Before anything is written there is neither an extraction nor a record, and asking for
        // them is no error.
        QVERIFY(!wl::test::awaitTask(f.extractor->hasExtractedSymbols()));
        QCOMPARE(wl::test::awaitTask(f.extractor->readExtractionInfo()), std::nullopt);
        QDir().mkpath(f.output);
        wl::test::writeFile(f.output + QStringLiteral("/extraction-info.json"), record);
        // A record that exists counts as an extraction even when it cannot be read.
        QVERIFY(wl::test::awaitTask(f.extractor->hasExtractedSymbols()));
        const std::optional<ExtractionInfo> info = wl::test::awaitTask(f.extractor->readExtractionInfo());
        if (!extractedAt.isValid()) {
            QCOMPARE(info, std::nullopt);
            return;
        }
        QVERIFY(info);
        // QDateTime compares moments in time, so the offset used in the text makes no difference.
        QCOMPARE(info->extractedAt, extractedAt);
        QCOMPARE(info->itemCount, itemCount);
    }

    void noLibraryFolderFailsClearly()
    {
        Fixture f;
        f.writeAtlas(fourSprites);
        // Replaces the fixture's extractor with one that has an empty output folder and no clock
        // function; the run fails with writeFailed.
        f.extractor = std::make_unique<GarminSymbolExtractor>(GarminSymbolExtractor::Options { QString(), {} });
        QCOMPARE(f.failureOf(), Kind::writeFailed);
        QCOMPARE(f.lastError,
            QStringLiteral("Could not save extracted symbols: There is no folder for the application\u2019s files on "
                           "this computer."));
        QVERIFY(!wl::test::awaitTask(f.extractor->hasExtractedSymbols()));
        // The library folder was never made, so the app is still alone in the root and nothing was
        // written beside it.
        QCOMPARE(tree(f.root.path()).filter(QRegularExpression("^[^/]*$")), QStringList({ "Tread.app" }));
    }

    void defaultFolderIsInTheLibrary()
    {
        // Only asks for the path. No extraction runs with the default options, which would write
        // to the user's real data folder.
        QCOMPARE(GarminSymbolExtractor().garminSymbolsDirectory(),
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                + QStringLiteral("/Wanderloom/GarminSymbols"));
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code is included
// after it, below.
WL_TEST_GUI_MAIN(GarminSymbolExtractorTest)

#include "tst_GarminSymbolExtractor.moc"
