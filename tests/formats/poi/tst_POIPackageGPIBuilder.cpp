/*
 * Checks how a package of points becomes a GPI file, from single waypoints to finished bytes. The
 * tests build a package in a temporary folder, hand it to a builder wired to a test GPI
 * environment, and inspect the import entry, the symbol text, the list of left-out files or the
 * built bytes. Where bytes are inspected in detail, they are parsed back with the GPI parser
 * instead of being compared with a stored file. Builders made from one fixture append to one
 * shared log, so a test can count the lines its calls caused. Files must be on disk before the
 * builder call that looks for them.
 */
#include "formats/gpi/GPIBuildError.h"
#include "formats/gpi/GPIFileParser.h"
#include "formats/poi/POIPackageGPIBuilder.h"
#include "platform/GuardedImageRead.h"
#include "platform/UuidText.h"
#include "tests/formats/gpi/GPITestEnvironment.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

using namespace wl;

namespace {

// The parse result is dereferenced unchecked during static initialisation, so the literal must
// stay a valid UUID. symbols() repeats the same upper-case digits in its expected text and in the
// PNG file name; change them together.
const QUuid customID = *parseUuid(u"C0FFEE00-0000-4000-8000-00000000000A");

// Each test makes its own, so folders and log lines do not carry over from one test or data row to
// the next. The temporary folder is deleted with the fixture, so paths taken from it must not be
// used afterwards.
struct Fixture {
    QTemporaryDir dir;
    test::GPITestEnvironment gpi;
    // Shared by pointer because the log callback copies it: every builder from this fixture writes
    // to the same list, and the list stays alive as long as any callback does.
    std::shared_ptr<QStringList> log = std::make_shared<QStringList>();

    QString packagePath() const { return dir.path() + QStringLiteral("/Alps.wlpoi"); }

    // Returns a new builder on each call. Tests call it repeatedly on one fixture, and only the
    // folders and the log connect those builders.
    POIPackageGPIBuilder builder() const
    {
        POIPackageGPIBuilder::Environment environment { gpi.customDirectory(), gpi.builder(),
            [log = log](const QString& line) { log->append(line); } };
        return POIPackageGPIBuilder(environment);
    }

    // Also touches the disk: it creates the package folder with its audio subfolder, which audio()
    // needs before it writes a sound. The symbols folder is not created, so tests that put a file
    // there make it themselves. Calling this again is harmless, since mkpath accepts an existing
    // folder.
    POIPackage package() const
    {
        QDir().mkpath(packagePath() + QStringLiteral("/audio"));
        POIPackage package;
        package.url = QUrl::fromLocalFile(packagePath());
        package.categoryMode = POIPackageCategoryMode::named(QStringLiteral("Alps"));
        return package;
    }
};

// Sets only name and coordinate; everything else keeps its default, so a test shows exactly the
// fields it depends on.
POIPackageWaypoint waypoint(const QString& name, double latitude, double longitude)
{
    POIPackageWaypoint point;
    point.name = name;
    point.coordinate = { latitude, longitude };
    return point;
}

// The package of `fixture` with one point drawn by its own symbol file "flag.png" (made by the
// caller): the file is named with `reason`, and the package is still built, its point drawn
// with the symbol an unknown one becomes.
void checkSymbolFileLeftOut(const Fixture& fixture, const QString& reason)
{
    POIPackage package = fixture.package();
    POIPackageWaypoint point = waypoint(QStringLiteral("Pass"), 46.5, 8.25);
    point.symbol = POIPackageSymbolReference::packageEmbedded(QStringLiteral("flag.png"));
    package.waypoints = { point };
    // The whole list is compared, so a second message or a differently worded reason fails too. A
    // failing QCOMPARE returns from this helper only; the calling test carries on after it.
    QCOMPARE(fixture.builder().unreadableSymbolFiles(package),
        QStringList { QStringLiteral("The file \u201cflag.png\u201d couldn\u2019t be read: ") + reason });
    // The unreadable symbol must not make the build throw. Parsing the bytes back then shows that
    // the point itself was kept.
    const QByteArray bytes = test::awaitTask(fixture.builder().build(package));
    // Gives the parser's bitmap scope a path inside a throwaway folder. No a.gpi is written there
    // by this helper; the content to parse comes from the bytes.
    QTemporaryDir cache;
    const auto result = GPIFileParser::parseWaypoints(bytes,
        POISymbolBitmapCache::Scope {
            POISymbolBitmapCache::Category::session, QUrl::fromLocalFile(cache.path() + "/a.gpi") });
    QCOMPARE(result.waypoints.size(), 1);
}

} // namespace

// Qt Test runs the private slots as tests and calls a matching _data slot first to get the rows.
// Helper functions therefore belong outside this section.
class TestPOIPackageGPIBuilder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Done in initTestCase because Qt Test runs that before any other test function, so the
        // setting covers all of them.
        wl::test::failOnWarnings();
    }

    void proximity_data()
    {
        // Only a distance above zero switches the alert on. Zero and negative values are passed
        // through unchanged but disabled, so -5 stays -5, while a missing distance becomes 500,
        // also disabled.
        QTest::addColumn<std::optional<qint64>>("distance");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<qint64>("meters");
        QTest::newRow("none") << std::optional<qint64>() << false << qint64(500);
        QTest::newRow("zero") << std::optional<qint64>(0) << false << qint64(0);
        QTest::newRow("negative") << std::optional<qint64>(-5) << false << qint64(-5);
        QTest::newRow("150") << std::optional<qint64>(150) << true << qint64(150);
    }

    void proximity()
    {
        QFETCH(std::optional<qint64>, distance);
        Fixture fixture;
        POIPackageWaypoint point = waypoint(QStringLiteral("Pass"), 46.5, 8.25);
        point.proximityDistanceMeters = distance;
        point.comment = QStringLiteral("steep");
        point.description = QStringLiteral("long");
        const POIImportEntry entry = fixture.builder().entry(point, fixture.package());
        // QTEST compares with the column of that name in the current row, which is why these two
        // columns are not fetched above.
        QTEST(entry.proximityAlertEnabled, "enabled");
        QTEST(entry.proximityAlertDistanceMeters, "meters");
        QCOMPARE(entry.id, point.id);
        QCOMPARE(entry.name, point.name);
        QCOMPARE(entry.coordinate, point.coordinate);
        QCOMPARE(entry.comment, point.comment);
        QCOMPARE(entry.description, point.description);
        QVERIFY(entry.includeInExport);
        QVERIFY(!entry.address && !entry.contact && entry.rawExtraRecords.isEmpty());
    }

    void categorySettings_data()
    {
        QTest::addColumn<POIPackageCategoryMode>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("perSymbol");
        // A given name is trimmed at both ends, newlines and tabs included. If nothing remains, as
        // with two spaces and a newline, the name becomes "POI"; the per-symbol mode uses that
        // name too but sets the flag.
        QTest::newRow("named") << POIPackageCategoryMode::named(QStringLiteral("Alps")) << "Alps" << false;
        QTest::newRow("padded") << POIPackageCategoryMode::named(QStringLiteral(" \n Alps\t\n")) << "Alps" << false;
        QTest::newRow("blank") << POIPackageCategoryMode::named(QStringLiteral("  \n")) << "POI" << false;
        QTest::newRow("per symbol") << POIPackageCategoryMode::perSymbolType() << "POI" << true;
    }

    void categorySettings()
    {
        QFETCH(POIPackageCategoryMode, mode);
        const auto [name, perSymbol] = POIPackageGPIBuilder::categorySettings(mode);
        QTEST(name, "name");
        QTEST(perSymbol, "perSymbol");
    }

    // The order of steps matters: the library symbol is asked for first without its PNG and then
    // with it, and the log is checked after each to show that only the first request added a line.
    void symbols()
    {
        Fixture fixture;
        const POIPackage package = fixture.package();
        const POIPackageGPIBuilder builder = fixture.builder();

        auto [text, bitmap]
            = builder.symbolText(POIPackageSymbolReference::garminStandard(QStringLiteral("Anchor")), package);
        QCOMPARE(text, QStringLiteral("Anchor"));
        QVERIFY(!bitmap);

        // No such file exists here, yet a URL comes back: symbolText works out the location
        // without checking that a package symbol is present.
        std::tie(text, bitmap)
            = builder.symbolText(POIPackageSymbolReference::packageEmbedded(QStringLiteral("symbol-001.bmp")), package);
        QCOMPARE(text, QStringLiteral("Package:symbol-001.bmp"));
        QCOMPARE(bitmap, QUrl::fromLocalFile(fixture.packagePath() + QStringLiteral("/symbols/symbol-001.bmp")));

        // The reference leads out of the symbols folder, so no URL is given, though the text still
        // carries the path as written. The full log comparison further down shows that this case
        // logs nothing.
        std::tie(text, bitmap)
            = builder.symbolText(POIPackageSymbolReference::packageEmbedded(QStringLiteral("../x.bmp")), package);
        QCOMPARE(text, QStringLiteral("Package:../x.bmp"));
        QVERIFY(!bitmap);

        std::tie(text, bitmap) = builder.symbolText(POIPackageSymbolReference::libraryCustom(customID), package);
        QCOMPARE(text, QStringLiteral("Custom:C0FFEE00-0000-4000-8000-00000000000A"));
        QVERIFY(!bitmap);
        QCOMPARE(*fixture.log,
            QStringList { QStringLiteral("[POIPackageGPIBuilder] No Library PNG for "
                                         "C0FFEE00-0000-4000-8000-00000000000A; GPI builder falls back to default.") });

        // The name must match the id's upper-case text, since file systems may be case-sensitive.
        // The content is not a real picture, so the lookup cannot depend on decoding it.
        const QString png = fixture.gpi.customDirectory() + QStringLiteral("/C0FFEE00-0000-4000-8000-00000000000A.png");
        test::writeFile(png, "png");
        std::tie(text, bitmap) = builder.symbolText(POIPackageSymbolReference::libraryCustom(customID), package);
        QCOMPARE(text, QStringLiteral("Custom:C0FFEE00-0000-4000-8000-00000000000A"));
        QCOMPARE(bitmap, QUrl::fromLocalFile(png));
        QCOMPARE(fixture.log->size(), 1);
    }

    // Sounds come only from inside the package and only up to the size cap; a sound that
    // cannot be taken costs one log line and the entry goes without it, and the build names it.
    void audio_data()
    {
        // A size of -1 means that no file is created, which is how the "deleted" row gets a path
        // with nothing behind it.
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("reason");
        QTest::newRow("present") << "audio/a.mp3" << qint64(1000) << true << "";
        QTest::newRow("deleted") << "audio/gone.mp3" << qint64(-1) << false << "The file does not exist.";
        // The file really is created, next to the package folder, so the refusal must come from
        // the path and not from a missing file.
        QTest::newRow("outside") << "../outside.mp3" << qint64(1000) << false
                                 << "The path leads out of the package folder.";
        // This row and "at the cap" fix the limit as inclusive: exactly maximumAudioFileSize bytes
        // are taken, one byte more is refused.
        QTest::newRow("too large") << "audio/big.mp3" << POIPackageGPIBuilder::maximumAudioFileSize + 1 << false
                                   << "The file is larger than 16 MB.";
        QTest::newRow("at the cap") << "audio/cap.mp3" << POIPackageGPIBuilder::maximumAudioFileSize << true << "";
    }

    void audio()
    {
        QFETCH(QString, relativePath);
        QFETCH(qint64, size);
        QFETCH(bool, taken);
        QFETCH(QString, reason);
        Fixture fixture;
        POIPackage package = fixture.package();
        // Resolves the ".." so that "Alps.wlpoi/../outside.mp3" is written as "outside.mp3" in the
        // temporary folder. The waypoint below still gets the unresolved text.
        const QString path = QDir::cleanPath(fixture.packagePath() + QLatin1Char('/') + relativePath);
        // The file object is closed at the end of this block, before the builder reads the path.
        // Three marker bytes are written and the file is then stretched to the wanted size, which
        // avoids filling a buffer of megabytes.
        if (size >= 0) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("ID3");
            QVERIFY(file.resize(size));
        }
        POIPackageWaypoint point = waypoint(QStringLiteral("Pass"), 46.5, 8.25);
        point.audioRelativePath = relativePath;
        const POIImportEntry entry = fixture.builder().entry(point, package);
        QCOMPARE(bool(entry.audioData), taken);
        if (taken) {
            QCOMPARE(entry.audioData->size(), size);
            QVERIFY(entry.audioData->startsWith("ID3"));
            QVERIFY(fixture.log->isEmpty());
        } else {
            // Must be checked before buildReporting runs below, because that builder writes to the
            // same log and could add lines of its own.
            QCOMPARE(fixture.log->size(), 1);
            QVERIFY2(fixture.log->first().startsWith(
                         QStringLiteral("[POIPackageGPIBuilder] audio read failed for 'Pass' (")),
                qPrintable(fixture.log->first()));
            QVERIFY(fixture.log->first().endsWith(QStringLiteral("): ") + reason));
        }
        package.waypoints = { point };
        const POIPackageGPIBuilder::Built built = test::awaitTask(fixture.builder().buildReporting(package));
        // The expected record holds the point's name and the relative path exactly as the package
        // gives it, not the resolved one. Its reason is the same sentence that ends the log line.
        const QList<POIPackageLeftOutFile> leftOut = taken
            ? QList<POIPackageLeftOutFile> {}
            : QList<POIPackageLeftOutFile> { { QStringLiteral("Pass"), POIPackageLeftOutFile::Kind::sound, relativePath,
                reason } };
        QCOMPARE(built.leftOut, leftOut);
    }

    // An image path inside the package yields a URL even when the file is missing, so entry() does
    // not check for it. An absolute path yields none.
    void imageInsideThePackage()
    {
        Fixture fixture;
        POIPackageWaypoint point = waypoint(QStringLiteral("Pass"), 46.5, 8.25);
        point.imageRelativePath = QStringLiteral("images/missing.jpg");
        const POIPackage package = fixture.package();
        QCOMPARE(fixture.builder().entry(point, package).imageURL,
            QUrl::fromLocalFile(fixture.packagePath() + QStringLiteral("/images/missing.jpg")));
        point.imageRelativePath = QStringLiteral("/etc/passwd");
        QVERIFY(!fixture.builder().entry(point, package).imageURL);
    }

    // A symbol file of the package that cannot be read is named with the reason, and the
    // package still goes out without it; it is never opened where opening could wait, and a
    // link leading out of the package is not followed, not even to a picture.
    void symbolFileThatCannotBeReadIsNamed_data() { test::addHostileEntryRows(test::HostileRows::insideAFolder); }
    void symbolFileThatCannotBeReadIsNamed()
    {
        QFETCH(test::HostileEntry, entry);
        Fixture fixture;
        const QString symbols = fixture.packagePath() + QStringLiteral("/symbols");
        QVERIFY(QDir().mkpath(symbols));
        // A genuine, decodable picture, so that a link wrongly followed to it would load
        // successfully and fail the test, not pass by accident as unreadable data.
        QImage flag(8, 8, QImage::Format_ARGB32);
        flag.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && flag.save(&buffer, "PNG"));
        const QString file = symbols + QStringLiteral("/flag.png");
        WL_MAKE_HOSTILE_ENTRY(entry, file, png);
        // The watch has to be in place before the builder runs, or an early opening would go
        // unseen. It may be null, in which case the last check passes without looking.
        const std::unique_ptr<test::FifoWatch> watch = test::watchHostileEntry(entry, file);
        checkSymbolFileLeftOut(fixture, test::hostileEntryReason(entry, fixture.packagePath()));
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }

    void symbolFileAboveItsLimitIsNamed_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::newRow("one byte past the limit") << maxSymbolPictureFileSize + 1;
        // The cast comes before the shift because 3 << 30 is 3221225472, beyond the 2147483647 a
        // signed 32-bit integer can hold. A size narrowed to 32 bits would turn negative and slip
        // under the limit.
        QTest::newRow("3 GB") << (qint64(3) << 30);
    }
    void symbolFileAboveItsLimitIsNamed()
    {
        QFETCH(qint64, size);
        Fixture fixture;
        const QString symbols = fixture.packagePath() + QStringLiteral("/symbols");
        QVERIFY(QDir().mkpath(symbols));
        test::makeSparseFile(symbols + QStringLiteral("/flag.png"), size, "\x89PNG");
        // A failed check inside makeSparseFile would leave only that helper, so the test has to
        // stop itself before it judges a file that was not made properly.
        if (QTest::currentTestFailed())
            return;
        checkSymbolFileLeftOut(fixture, fileTooLargeReason(maxSymbolPictureFileSize));
    }

    // The fixture's package has no waypoints. The build error has to travel through awaitTask to
    // be caught here, and its kind and its wording are both checked.
    void emptyPackageIsAnError()
    {
        Fixture fixture;
        try {
            test::awaitTask(fixture.builder().build(fixture.package()));
            QFAIL("built a file without points");
        } catch (const GPIBuildError& error) {
            QCOMPARE(error.kind(), GPIBuildError::Kind::noEntries);
            QCOMPARE(error.errorDescription(), QStringLiteral("There are no points to write into the POI file."));
        }
    }

    void buildsReadableFile()
    {
        Fixture fixture;
        POIPackage package = fixture.package();
        package.categoryMode = POIPackageCategoryMode::named(QStringLiteral(" Alps "));
        // One point in the north-east with a symbol and an alert, the other in the south-west with
        // a comment, so lost signs or fields swapped between points show up.
        POIPackageWaypoint first = waypoint(QStringLiteral("Pass"), 46.5, 8.25);
        first.proximityDistanceMeters = 150;
        first.symbol = POIPackageSymbolReference::garminStandard(QStringLiteral("Anchor"));
        POIPackageWaypoint second = waypoint(QStringLiteral("Hut"), -33.25, -70.5);
        second.comment = QStringLiteral("open in summer");
        package.waypoints = { first, second };
        package.fileType = POIPackageFileType::tourGuide;

        const QByteArray bytes = test::awaitTask(fixture.builder().build(package));
        package.fileType = POIPackageFileType::poi;
        // The file type must not influence the output: the same points give identical bytes as a
        // tour guide and as plain POIs. This also requires that two builds of one package agree
        // byte for byte.
        QCOMPARE(test::awaitTask(fixture.builder().build(package)), bytes);

        QTemporaryDir cache;
        const auto result = GPIFileParser::parseWaypoints(bytes,
            POISymbolBitmapCache::Scope {
                POISymbolBitmapCache::Category::session, QUrl::fromLocalFile(cache.path() + "/a.gpi") });
        // The package was given " Alps " with spaces, so this also shows that the trimmed name is
        // the one that reaches the file.
        QCOMPARE(result.firstCategory, std::optional<QString>(QStringLiteral("Alps")));
        QCOMPARE(result.waypoints.size(), 2);
        QCOMPARE(result.waypoints[0].name, QStringLiteral("Pass"));
        QVERIFY(result.waypoints[0].hasProximityAlert);
        QCOMPARE(result.waypoints[0].proximityDistanceMeters, std::optional<qint64>(150));
        QCOMPARE(result.waypoints[1].name, QStringLiteral("Hut"));
        QCOMPARE(result.waypoints[1].comment, second.comment);
        // Compared with a tolerance because the file need not hold the exact double; 1e-6 degrees
        // of latitude is about 11 cm.
        QVERIFY(qAbs(result.waypoints[1].coordinate.latitude - -33.25) < 1e-6);
        QVERIFY(qAbs(result.waypoints[1].coordinate.longitude - -70.5) < 1e-6);
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included here, after the
// class definition it refers to.
WL_TEST_MAIN(TestPOIPackageGPIBuilder)
#include "tst_POIPackageGPIBuilder.moc"
