/*
 * Tests the conversion of GPI files into waypoint packages, along with the shared-sound check and
 * the content hash that belong to the same converter. A typical test writes or copies a source
 * into its own subfolder of one temporary directory, waits for the asynchronous conversion, and
 * loads the resulting package back through the same store. The directory and the store live as
 * long as the test object, so tests stay apart by their folder names and not by cleaning up.
 * initTestCase() must come first, as Qt Test arranges, because it makes the tone and the photo
 * that roundTrip() attaches. Failures reach the tests in two ways: a refused source throws
 * POIPackageStoreError, while a part that could not be carried over is listed in the conversion's
 * result.
 */
#include "../audio/AudioTestSupport.h"
#include "formats/audio/MP3Encoder.h"
#include "formats/gpi/BMPEncoder.h"
#include "formats/gpi/GPIFileParser.h"
#include "formats/poi/POIPackageConverter.h"
#include "formats/poi/POIPackageGPIBuilder.h"
#include "formats/poi/POIPackageStore.h"
#include "model/POIPackageStoreError.h"
#include "platform/GuardedFileRead.h"
#include "tests/formats/gpi/GPIBytes.h"
#include "tests/support/SparsePicture.h"
#include "tests/formats/gpi/GPITestEnvironment.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>


using namespace wl;

namespace {

// The environment variable wins over a search of PATH. A value ending in "-NOTFOUND" is what CMake
// leaves when it looked for a program in vain, so it counts as unset. The result is empty when
// neither way finds the tool, which roundTrip() checks before it runs it.
QString gpsbabel()
{
    const QString configured = qEnvironmentVariable("WL_GPSBABEL");
    if (configured.isEmpty() || configured.endsWith(QLatin1String("-NOTFOUND")))
        return QStandardPaths::findExecutable(QStringLiteral("gpsbabel"));
    return configured;
}

// GPSBabel's CSV of a GPI file: one map of column to value per point. Our files carry no
// quoted commas in these tests, so a plain split is enough.
QList<QMap<QString, QString>> readWithGPSBabel(const QString& gpi)
{
    QProcess process;
    // The final "-F -" sends the CSV to standard output, where it is read once the process has
    // ended, so no temporary file is needed.
    process.start(gpsbabel(),
        { QStringLiteral("-i"), QStringLiteral("garmin_gpi"), QStringLiteral("-f"), gpi, QStringLiteral("-o"),
            QStringLiteral("unicsv"), QStringLiteral("-F"), QStringLiteral("-") });
    // A tool that does not start, takes over 60 seconds or reports an error gives an empty list.
    // The caller then fails at its comparison of the row count, before it indexes a row.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return {};
    // Taking the header off the list leaves data lines alone for the loop below. Trimming also
    // removes a carriage return, which would otherwise stick to the last column's name and make
    // lookups of it miss.
    const QStringList header = lines.takeFirst().trimmed().split(QLatin1Char(','));
    QList<QMap<QString, QString>> rows;
    for (const QString& line : lines) {
        const QStringList fields = line.trimmed().split(QLatin1Char(','));
        QMap<QString, QString> row;
        for (qsizetype i = 0; i < header.size() && i < fields.size(); ++i)
            row.insert(header[i], QString(fields[i]).remove(QLatin1Char('"')));
        rows.append(row);
    }
    return rows;
}

// A small 8 × 6 picture for the hand-built records. The table of whatDidNotGoInIsTold() calls this
// twice per picture, once for the length field and once for the data, so equal colours must encode
// to equal bytes.
QByteArray jpeg(const QColor& colour)
{
    return wl::test::encodedPicture(QSize(8, 6), colour, "JPEG", QImage::Format_RGB32);
}

// Brings pictures to one pixel format, because QImage's comparison also looks at the format and
// would call equal pixels different. A file that cannot be read gives a null image, which the
// callers can test for.
QImage argb(const QString& path)
{
    return QImage(path).convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestPOIPackageConverter : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Handed to the conversion and used again to load its result, so what the tests compare has
    // passed through the store's own reading and not just through memory.
    POIPackageStore m_store;

    // Creates the parent folder of the path but not the path itself. Some tests therefore append a
    // dummy last part such as "/x" to get a folder made, and then take the parent of the result.
    QString path(const QString& relative) const
    {
        const QString result = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(result).path());
        return result;
    }

    // Waits for the conversion and hands back its whole result, including the list of failures.
    // Tests that look at what was left out call this directly, and so avoid the warning that
    // convert() would print.
    POIPackageConverter::Conversion convertReporting(const QString& gpi, const QString& proposal)
    {
        return test::awaitTask(
            POIPackageConverter::convert(QUrl::fromLocalFile(gpi), QUrl::fromLocalFile(proposal), m_store));
    }
    // Turns a partial conversion into a warning. As initTestCase() makes warnings fail the run, a
    // test whose source has a part that cannot go in must announce the message with
    // ExpectedMessage before calling this.
    QUrl convert(const QString& gpi, const QString& proposal)
    {
        const POIPackageConverter::Conversion conversion = convertReporting(gpi, proposal);
        if (!conversion.failures.isEmpty())
            qWarning() << "Not everything went in:" << conversion.failures;
        return conversion.url;
    }

    POIPackage load(const QUrl& url) { return test::awaitTask(m_store.load(url)); }

private slots:
    void initTestCase()
    {
        // Set before anything else, so that warnings while the shared sources are made count as
        // well.
        test::failOnWarnings();
        test::writeSine(path(QStringLiteral("src/tone.wav")), 44100, 1, 0.5);
        // The MP3 is made at the rate of the tone, 44100. roundTrip() relies on this form being
        // taken over unchanged, since it compares the sound byte for byte after the trip.
        MP3Encoder::encodeNow(path(QStringLiteral("src/tone.wav")), 128, 44100, path(QStringLiteral("src/tone.mp3")));
        // Larger than the navigator's form on purpose, so that roundTrip() can see the scaling:
        // 640 × 480 has to come back as 480 × 360.
        QImage photo(640, 480, QImage::Format_RGB32);
        photo.fill(QColor(30, 90, 160));
        QVERIFY(photo.save(path(QStringLiteral("src/photo.png"))));
    }

    // A package goes to GPI, back to a package and to GPI again with its points intact.
    void roundTrip()
    {
        // Supplies the folder of custom symbols and the builder used for both GPI files, so a
        // difference between the two comes from the conversion in between and not from a different
        // set-up.
        test::GPITestEnvironment gpi;
        const QString sourceFolder = path(QStringLiteral("round/Ride.wlpoi"));
        POIPackage package;
        package.url = QUrl::fromLocalFile(sourceFolder);
        package.categoryMode = POIPackageCategoryMode::named(QStringLiteral("Ride"));
        POIPackageWaypoint harbour;
        harbour.name = QStringLiteral("Harbour");
        harbour.coordinate = { 47.123456, 8.987654 };
        harbour.symbol = POIPackageSymbolReference::garminStandard(QStringLiteral("Anchor"));
        harbour.comment = QStringLiteral("Mooring");
        harbour.description = QStringLiteral("Two bikes fit");
        harbour.proximityDistanceMeters = 250;
        // This point has a name beyond ASCII, negative coordinates and neither comment,
        // description nor distance. It shows that the sign survives and that absent values stay
        // absent instead of turning into empty texts or 0.
        POIPackageWaypoint cafe;
        cafe.name = QStringLiteral("Caf\u00E9 Z\u00FCrich");
        cafe.coordinate = { -12.5, -77.0312 };
        POIPackageWaypoint pass;
        pass.name = QStringLiteral("Pass");
        // Just short of 180 degrees: a value rounded up across the date line would come back near
        // -180 and miss the tolerance by almost 360 degrees.
        pass.coordinate = { 46.0001, 179.999999 };
        package.waypoints = { harbour, cafe, pass };
        // The first save puts the package folder on disk, so that the symbol, the photo and the
        // sound have a place to go. They add their references to the package in memory, which is
        // why it has to be saved a second time below.
        test::awaitTask(m_store.save(package, package.url));
        package.waypoints[1].symbol = POIPackageSymbolReference::packageEmbedded(POIPackageStore::embedSymbolBitmap(
            test::readFile(test::fixturePath(QStringLiteral("gpi/cafes-symbol~hand.bmp"))), QStringLiteral("bmp"),
            package.url));
        // The waypoint in the list is a copy of harbour with the same id, so the id finds the
        // list's entry. The local harbour itself does not learn of the photo or the sound; the
        // checks below read package.waypoints[0] for them.
        test::awaitTask(m_store.attachImage(harbour.id, GuardedPath(path(QStringLiteral("src/photo.png"))), package));
        test::awaitTask(m_store.attachAudio(harbour.id, GuardedPath(path(QStringLiteral("src/tone.mp3"))), package));
        test::awaitTask(m_store.save(package, package.url));

        POIPackageGPIBuilder::Environment environment { gpi.customDirectory(), gpi.builder(), {} };
        const POIPackageGPIBuilder builder(environment);
        // The package is loaded from disk again before building, so the second save is part of
        // what is tested: a reference it failed to store would be missing from the GPI file.
        const QByteArray first = test::awaitTask(builder.build(load(package.url)));
        const QString firstPath = path(QStringLiteral("round/Ride.gpi"));
        test::writeFile(firstPath, first);

        const QUrl convertedURL = convert(firstPath, path(QStringLiteral("round/out/Ride.wlpoi")));
        // Nothing stands at the proposed place yet, so the package must get exactly that name,
        // without a number.
        QCOMPARE(convertedURL, QUrl::fromLocalFile(path(QStringLiteral("round/out/Ride.wlpoi"))));
        const POIPackage converted = load(convertedURL);
        // The source package did not set a type. With a sound and a picture in the file the
        // converted package is a tourGuide, whereas the plain file in gpsbabelFileConverts() gives
        // poi.
        QCOMPARE(converted.fileType, POIPackageFileType::tourGuide);
        QCOMPARE(converted.categoryMode, POIPackageCategoryMode::named(QStringLiteral("Ride")));
        QCOMPARE(converted.waypoints.size(), 3);
        for (qsizetype i = 0; i < 3; ++i) {
            const POIPackageWaypoint& original = package.waypoints[i];
            const POIPackageWaypoint& read = converted.waypoints[i];
            QCOMPARE(read.name, original.name);
            // The stored coordinates may be rounded, so they are compared with a tolerance. 1e-6
            // degrees of latitude is about 11 centimetres on the ground.
            QVERIFY(std::abs(read.coordinate.latitude - original.coordinate.latitude) < 1e-6);
            QVERIFY(std::abs(read.coordinate.longitude - original.coordinate.longitude) < 1e-6);
            QCOMPARE(read.comment, original.comment);
            QCOMPARE(read.description, original.description);
            QCOMPARE(read.proximityDistanceMeters, original.proximityDistanceMeters);
            // Holds for harbour too, which went in with the standard symbol "Anchor", and for the
            // pass, which set none: the GPI file carries a bitmap for each of the three, and the
            // conversion keeps that bitmap instead of a symbol name.
            QCOMPARE(read.symbol.kind(), POIPackageSymbolReference::Kind::packageEmbedded);
            QVERIFY(!argb(converted.symbolFileURL(read.symbol)->toLocalFile()).isNull());
        }
        // The sound is the navigator's form already, so it comes back byte for byte.
        QCOMPARE(test::readFile(converted.assetURL(*converted.waypoints[0].audioRelativePath)->toLocalFile()),
            test::readFile(package.assetURL(*package.waypoints[0].audioRelativePath)->toLocalFile()));
        // Both sides shrink by the same factor, 640 × 0.75 = 480 and 480 × 0.75 = 360, so the
        // photo keeps its shape.
        QCOMPARE(QImage(converted.assetURL(*converted.waypoints[0].imageRelativePath)->toLocalFile()).size(),
            QSize(480, 360));
        QVERIFY(!converted.waypoints[1].audioRelativePath && !converted.waypoints[1].imageRelativePath);

        const QByteArray second = test::awaitTask(builder.build(converted));
        const QString secondPath = path(QStringLiteral("round/Ride again.gpi"));
        test::writeFile(secondPath, second);
        QTemporaryDir cache;
        const POISymbolBitmapCache::Scope scope { POISymbolBitmapCache::Category::session,
            QUrl::fromLocalFile(secondPath) };
        // From here the two GPI files are compared with each other. The first trip has already
        // done any rounding, so coordinates are expected to be equal with no tolerance given: a
        // second trip must not make them drift further.
        const auto before = GPIFileParser::parseWaypoints(first, scope);
        const auto after = GPIFileParser::parseWaypoints(second, scope);
        QCOMPARE(after.waypoints.size(), 3);
        for (qsizetype i = 0; i < 3; ++i) {
            QCOMPARE(after.waypoints[i].name, before.waypoints[i].name);
            QCOMPARE(after.waypoints[i].coordinate, before.waypoints[i].coordinate);
            QCOMPARE(after.waypoints[i].hasProximityAlert, before.waypoints[i].hasProximityAlert);
            QCOMPARE(after.waypoints[i].proximityDistanceMeters, before.waypoints[i].proximityDistanceMeters);
            QCOMPARE(bool(after.waypoints[i].audioURL()), i == 0);
            QCOMPARE(after.waypoints[i].images().size(), i == 0 ? 1 : 0);
            QVERIFY(after.waypoints[i].symbolBitmapPayload() && before.waypoints[i].symbolBitmapPayload());
            // The bitmap's own number may change; its pixels and palette may not.
            QCOMPARE(
                after.waypoints[i].symbolBitmapPayload()->mid(2), before.waypoints[i].symbolBitmapPayload()->mid(2));
        }
        // Each embedded symbol is the GPI file's bitmap pixel for pixel; the hand bitmap, drawn
        // at the navigator's 80 × 80, keeps its colours.
        for (qsizetype i = 0; i < 3; ++i) {
            const auto bmp = BMPEncoder::bmpFromGPIBitmap(*before.waypoints[i].symbolBitmapPayload());
            QVERIFY(bmp);
            QCOMPARE(argb(converted.symbolFileURL(converted.waypoints[i].symbol)->toLocalFile()),
                QImage::fromData(*bmp).convertToFormat(QImage::Format_ARGB32));
        }
        const QImage hand = argb(test::fixturePath(QStringLiteral("gpi/cafes-symbol~hand.bmp")));
        const QImage embedded = argb(converted.symbolFileURL(converted.waypoints[1].symbol)->toLocalFile());
        // The sample points suit a tenfold enlargement: 45 / 10 gives pixel 4 and 5 / 10 gives
        // pixel 0. Each lies in the middle of its enlarged pixel, away from the edges where
        // scaling could mix neighbouring colours.
        QCOMPARE(embedded.pixel(45, 45), hand.pixel(4, 4));
        QCOMPARE(embedded.pixel(5, 5), hand.pixel(0, 0));
        QCOMPARE(test::readFile(after.waypoints[0].audioURL()->toLocalFile()),
            test::readFile(before.waypoints[0].audioURL()->toLocalFile()));

        // A missing tool fails the test instead of skipping it. The check stands this late so that
        // the comparisons that need no outside program have been made by then.
        QVERIFY2(!gpsbabel().isEmpty(), "gpsbabel is not installed (scripts/install-deps.sh installs it)");
        // An independent reader confirms the second file, which guards against a builder and a
        // parser that share the same mistake and so agree with each other.
        const auto rows = readWithGPSBabel(secondPath);
        QCOMPARE(rows.size(), 3);
        for (qsizetype i = 0; i < 3; ++i) {
            QCOMPARE(rows[i].value(QStringLiteral("Name")), package.waypoints[i].name);
            QVERIFY(std::abs(
                        rows[i].value(QStringLiteral("Latitude")).toDouble() - package.waypoints[i].coordinate.latitude)
                <= 1e-6);
            QVERIFY(std::abs(rows[i].value(QStringLiteral("Longitude")).toDouble()
                        - package.waypoints[i].coordinate.longitude)
                <= 1e-6);
        }
        // Reads the distance as plain metres, as harbour set it. A missing column would read as 0
        // and fail here.
        QCOMPARE(rows[0].value(QStringLiteral("Proximity")).toDouble(), 250.0);
    }

    // Starts from a file kept with the tests, so GPSBabel need not be installed for this one. Its
    // texts hold letters beyond ASCII that must arrive as proper Unicode in names and comments.
    void gpsbabelFileConverts()
    {
        // The extension is in capitals here and in small letters elsewhere; both have to be
        // accepted.
        const QString source = path(QStringLiteral("babel/Caf\u00E9s.GPI"));
        QVERIFY(QFile::copy(test::fixturePath(QStringLiteral("gpi/cafes-cp1252~gpsbabel.gpi")), source));
        const QUrl url = convert(source, path(QStringLiteral("babel/Caf\u00E9s.wlpoi")));
        const POIPackage package = load(url);
        QCOMPARE(package.fileType, POIPackageFileType::poi);
        QCOMPARE(package.categoryMode, POIPackageCategoryMode::named(QStringLiteral("Caf\u00E9s")));
        QCOMPARE(package.waypoints.size(), 3);
        QCOMPARE(package.waypoints[0].name, QStringLiteral("Caf\u00E9 M\u00FCller"));
        QCOMPARE(package.waypoints[0].comment, std::optional<QString>(QStringLiteral("Stra\u00DFe 1")));
        QCOMPARE(package.waypoints[0].proximityDistanceMeters, std::optional<qint64>(500));
        QCOMPARE(package.waypoints[2].name, QStringLiteral("\u00DEingholt Bakar\u00ED"));
        // One bitmap in the file: every point shares one embedded symbol file.
        for (const POIPackageWaypoint& waypoint : package.waypoints)
            QCOMPARE(waypoint.symbol, package.waypoints[0].symbol);
        QCOMPARE(package.waypoints[0].symbol.kind(), POIPackageSymbolReference::Kind::packageEmbedded);
        // Equal references alone would not reveal spare copies of the bitmap lying unused in the
        // folder, so the files are counted as well.
        QCOMPARE(QDir(url.toLocalFile() + QStringLiteral("/symbols")).entryList(QDir::Files).size(), 1);
    }

    // What a package cannot hold is logged per point, address before contact; an alert without a distance, or a
    // distance without an alert, is not carried over.
    void droppedDataIsLogged()
    {
        test::GPITestEnvironment gpi;
        QList<POIImportEntry> entries = { test::poi(QStringLiteral("Shop"), 46.5, 8.25, QStringLiteral("Anchor")),
            test::poi(QStringLiteral("Bench"), 46.6, 8.3, QStringLiteral("Anchor")) };
        entries[0].address = GPIPOIAddress { QStringLiteral("Bern"), {}, {}, {}, QStringLiteral("Hauptgasse"), {} };
        entries[0].contact = GPIPOIContact { QStringLiteral("+41 31 000 00 00"), {}, {}, {}, {} };
        // Shop has the alert switched on with a distance of 0, while Bench has 300 metres without
        // the alert. Each is half of a proximity alert, and both points must end up without a
        // distance.
        entries[0].proximityAlertEnabled = true;
        entries[0].proximityAlertDistanceMeters = 0;
        entries[1].proximityAlertDistanceMeters = 300;
        const QString source = path(QStringLiteral("dropped/Shops.gpi"));
        test::writeFile(source, gpi.builder().buildNow(QStringLiteral("Shops"), entries, false));

        QUrl url;
        const QByteArray output
            = test::captureStandardOutput([&] { url = convert(source, path(QStringLiteral("dropped/Shops.wlpoi"))); });
        const QStringList lines = QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Comparing the whole list also fixes the order of the lines and proves that nothing was
        // logged for Bench or about the incomplete alerts.
        QCOMPARE(lines,
            (QStringList { QStringLiteral("[POIPackageConverter] dropped Address for 'Shop'"),
                QStringLiteral("[POIPackageConverter] dropped Contact for 'Shop'") }));
        const POIPackage package = load(url);
        QCOMPARE(package.waypoints.size(), 2);
        QVERIFY(!package.waypoints[0].proximityDistanceMeters);
        QVERIFY(!package.waypoints[1].proximityDistanceMeters);
    }

    // What a conversion could not carry into the package is told, in the rider's words: the
    // points of the file that could not be read, and what a package cannot hold.
    void whatDidNotGoInIsTold_data()
    {
        using namespace test::gpi;
        QTest::addColumn<QByteArray>("gpi");
        QTest::addColumn<QStringList>("names");
        // Holds the beginnings of the expected sentences, since the test compares with
        // startsWith() and leaves room for further text after them.
        QTest::addColumn<QStringList>("leftOut");
        QTest::newRow("texts in several languages, one point with an address")
            << test::readFile(test::fixturePath(QStringLiteral("gpi/multi-language~hand.gpi")))
            << QStringList { QStringLiteral("Невский"), QStringLiteral("Gostiny") }
            << QStringList { QStringLiteral("A package cannot hold the addresses of 1 point; they were left out.") };
        // The first record ends after two coordinates and a number, with no name. It still counts
        // as a point of the file, which gives 1 read out of 2, and it must not stop the complete
        // point behind it from being read.
        QTest::newRow("a point too short to read")
            << file(group(record(2, coordinate(1) + coordinate(2) + u16(1)) + waypoint(10, 20, "One")))
            << QStringList { QStringLiteral("One") }
            << QStringList { QStringLiteral("Not every point went in: 1 of the file\u2019s 2 points could be read; 1 "
                                            "could not, as its record is too short to hold a position and a name.") };
        // The numbers count points, not records. A and B both have contact data, which makes 2; A
        // alone has a second picture and a record of another kind, which makes 1 for each of
        // those. The first picture is kept and so is not mentioned.
        QTest::newRow("contact data, pictures and other records")
            << file(group(waypoint(1, 1, "A",
                              record(12, u16(1) + pstring("+41 1")) + record(0x30, "zz")
                                  + record(13, u8(0) + u32(quint32(jpeg(Qt::red).size())) + jpeg(Qt::red))
                                  + record(13, u8(0) + u32(quint32(jpeg(Qt::blue).size())) + jpeg(Qt::blue)))
                   + waypoint(2, 2, "B", record(12, u16(8) + pstring("a@b")))))
            << QStringList { QStringLiteral("A"), QStringLiteral("B") }
            << QStringList { QStringLiteral("A package cannot hold the contact data of 2 points, the pictures after "
                                            "the first of 1 point, other records of 1 point; they were left out.") };
    }

    void whatDidNotGoInIsTold()
    {
        QFETCH(QByteArray, gpi);
        QFETCH(QStringList, names);
        QFETCH(QStringList, leftOut);
        // The rows share one source path and one proposal. From the second row on the proposed
        // folder already exists and the package gets a numbered name, so the points have to be
        // loaded from conversion.url and not from the proposal.
        const QString source = path(QStringLiteral("told/Source.gpi"));
        test::writeFile(source, gpi);
        POIPackageConverter::Conversion conversion;
        test::captureStandardOutput(
            [&] { conversion = convertReporting(source, path(QStringLiteral("told/Source.wlpoi"))); });
        const QStringList told = POIPackageConverter::leftOut(conversion);
        // QCOMPARE leaves the function when the sizes differ, which keeps leftOut[i] within range
        // in the loop below.
        QCOMPARE(told.size(), leftOut.size());
        for (qsizetype i = 0; i < told.size(); ++i)
            QVERIFY2(told[i].startsWith(leftOut[i]), qPrintable(told[i]));
        QStringList converted;
        for (const POIPackageWaypoint& point : load(conversion.url).waypoints)
            converted.append(point.name);
        QCOMPARE(converted, names);
    }

    // A point without a bitmap whose category is no catalogue symbol gets "Flag, Blue".
    void unknownSymbolFallsBack()
    {
        const QString source = path(QStringLiteral("fallback/Plain.gpi"));
        QVERIFY(QFile::copy(test::fixturePath(QStringLiteral("gpi/no-bitmap~hand.gpi")), source));
        QUrl url;
        const QByteArray output
            = test::captureStandardOutput([&] { url = convert(source, path(QStringLiteral("fallback/Plain.wlpoi"))); });
        // With no bitmap present, the category name 'POI' is tried as a symbol name and matches
        // none. The comparison covers the entire output, so the fallback must be logged once and
        // nothing else beside it.
        QCOMPARE(QString::fromUtf8(output),
            QStringLiteral("[POIPackageConverter] symbol 'POI' for 'A' is neither embedded nor standard \u2014 falling "
                           "back to 'Flag, Blue'\n"));
        const POIPackage package = load(url);
        QCOMPARE(package.waypoints.size(), 1);
        QCOMPARE(package.waypoints[0].name, QStringLiteral("A"));
        QCOMPARE(package.waypoints[0].symbol, POIPackageSymbolReference::garminStandard(QStringLiteral("Flag, Blue")));
        // A standard symbol is stored by name and needs no bitmap file, so the symbols folder may
        // be absent or empty.
        QVERIFY(!QFileInfo::exists(url.toLocalFile() + QStringLiteral("/symbols"))
            || QDir(url.toLocalFile() + QStringLiteral("/symbols")).isEmpty());
    }

    // Texts from a GPI file may hold characters an XML file cannot; the package drops them
    // and loads again.
    void controlCharactersConvertToALoadablePackage()
    {
        test::GPITestEnvironment gpi;
        // XML 1.0 forbids U+0007, U+001B and U+FFFF even as character references, so writing them
        // would give a file that no conforming parser loads. The blank after each of them has to
        // stay: "Bell", U+0007, " Tower" becomes "Bell Tower".
        POIImportEntry bell = test::poi(QStringLiteral("Bell\u0007 Tower"), 46.5, 8.25, QStringLiteral("Anchor"));
        bell.comment = QStringLiteral("Ring\u001B twice");
        bell.description = QString::fromUtf16(u"Old\uFFFF gate");
        const QString source = path(QStringLiteral("controls/Bells.gpi"));
        test::writeFile(source, gpi.builder().buildNow(QStringLiteral("Bells"), { bell }, false));

        const QUrl url = convert(source, path(QStringLiteral("controls/Bells.wlpoi")));
        const POIPackage package = load(url);
        QCOMPARE(package.waypoints.size(), 1);
        QCOMPARE(package.waypoints[0].name, QStringLiteral("Bell Tower"));
        QCOMPARE(package.waypoints[0].comment, std::optional<QString>(QStringLiteral("Ring twice")));
        QCOMPARE(package.waypoints[0].description, std::optional<QString>(QStringLiteral("Old gate")));
        QCOMPARE(package.categoryMode, POIPackageCategoryMode::named(QStringLiteral("Bells")));
    }

    void freeFolderNames()
    {
        // The hand-made file's sound is a few bytes that no decoder takes: each conversion
        // leaves it out and says so.
        const test::ExpectedMessage noSound(QtWarningMsg, QRegularExpression(QStringLiteral("^Not everything went in:.*Pass: audio")));
        const QString source = path(QStringLiteral("names/Alps.gpi"));
        QVERIFY(QFile::copy(test::fixturePath(QStringLiteral("gpi/two-waypoints~hand.gpi")), source));
        const QString proposal = path(QStringLiteral("names/Alps.wlpoi"));
        QCOMPARE(convert(source, proposal), QUrl::fromLocalFile(proposal));
        // The closing slash must be dropped before the name is numbered; otherwise the number
        // would not land between "Alps" and the extension. The first conversion took the plain
        // name, so this one gets 2.
        QCOMPARE(convert(source, proposal + QLatin1Char('/')),
            QUrl::fromLocalFile(path(QStringLiteral("names/Alps 2.wlpoi"))));
        test::writeFile(path(QStringLiteral("names/Alps 3.wlpoi")), "a file takes the name too");
        // Anything that exists blocks a name, not just a package: "Alps" and "Alps 2" are packages
        // and "Alps 3" is a plain file, so the next free number is 4. Had the file been
        // overlooked, the conversion would collide with it.
        QCOMPARE(convert(source, proposal), QUrl::fromLocalFile(path(QStringLiteral("names/Alps 4.wlpoi"))));
        QCOMPARE(load(QUrl::fromLocalFile(path(QStringLiteral("names/Alps 4.wlpoi")))).waypoints.size(), 2);
    }

    // A long name converts: the package is built and saved beside it under names that fit.
    void longNamesConvert_data()
    {
        QTest::addColumn<QString>("base");
        QTest::newRow("200 bytes") << QString(200, u'g');
        // 249 letters plus the 6 of ".wlpoi" make 255 bytes, the usual limit for one file name.
        // Adding even ".tmp" for the build folder would make 259 and fail.
        QTest::newRow("the longest package name") << QString(249, u'g');
        // Each emoji takes 4 bytes in UTF-8, so 60 of them make 240 and the package name 246
        // bytes, although QString counts just 120 units. A limit measured in characters would
        // misjudge this name.
        QTest::newRow("emoji") << QStringLiteral("\U0001F3CD").repeated(60);
    }

    void longNamesConvert()
    {
        QFETCH(QString, base);
        const QString folder = path(QStringLiteral("long/%1").arg(QTest::currentDataTag()));
        // path() made just the parent, so the row's own folder has to be created before the source
        // is copied into it.
        QVERIFY(QDir().mkpath(folder));
        const QString source = folder + u'/' + base + QStringLiteral(".gpi");
        QVERIFY(QFile::copy(test::fixturePath(QStringLiteral("gpi/two-waypoints~hand.gpi")), source));
        const QString proposal = folder + u'/' + base + QStringLiteral(".wlpoi");
        const test::ExpectedMessage noSound(QtWarningMsg, QRegularExpression(QStringLiteral("^Not everything went in:.*Pass: audio")));
        const QUrl url = convert(source, proposal);
        QCOMPARE(url, QUrl::fromLocalFile(proposal));
        // Hidden entries are listed too, so a build folder left behind under any name would show
        // up. Only the source and the finished package may remain.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
            (QStringList { base + QStringLiteral(".gpi"), base + QStringLiteral(".wlpoi") }));
        QCOMPARE(load(url).waypoints.size(), 2);
    }

    // The package is built aside and put in place only when complete: a conversion that
    // fails part-way leaves nothing, and a folder of the user's named like the package plus
    // ".tmp" is never touched.
    void aFailedConversionLeavesNothing()
    {
        test::GPITestEnvironment gpi;
        QList<POIImportEntry> entries;
        // 200 points leave about 20 bytes each under the limit of 4096 set below, less than a name
        // and two coordinates take as text, so the waypoint file is certain to exceed it.
        for (int i = 0; i < 200; ++i)
            entries.append(test::poi(QStringLiteral("Point %1").arg(i + 1), 46.0 + i * 0.001, 7.0, QStringLiteral("Flag, Blue")));
        const QString source = path(QStringLiteral("partial/Alps.gpi"));
        test::writeFile(source, gpi.builder().buildNow(QStringLiteral("POI"), entries, false));
        const QString folder = QFileInfo(source).path();
        test::writeFile(path(QStringLiteral("partial/Alps.wlpoi.tmp/mine.txt")), "the user's");
        // Taken after the user's folder has been made, so that folder belongs to the state that a
        // failed conversion has to leave as it was.
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        // The empty package is written; its waypoint file with 200 points is over the limit.
        bool failed = false;
        try {
            // The limit lives inside the try block and ends as the exception leaves it. The second
            // conversion further down and its larger waypoint file depend on that.
            const test::FileSizeLimit limit(4096);
            convert(source, path(QStringLiteral("partial/Alps.wlpoi")));
        } catch (const POIPackageStoreError&) {
            failed = true;
        }
        QVERIFY(failed);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);

        // Without the limit the same conversion succeeds beside the user's folder.
        const QUrl made = convert(source, path(QStringLiteral("partial/Alps.wlpoi")));
        // The name without a number is further proof that the failed run left nothing: a remaining
        // "Alps.wlpoi" would have pushed this package to "Alps 2.wlpoi".
        QCOMPARE(made, QUrl::fromLocalFile(path(QStringLiteral("partial/Alps.wlpoi"))));
        QCOMPARE(load(made).waypoints.size(), 200);
        QCOMPARE(test::readFile(path(QStringLiteral("partial/Alps.wlpoi.tmp/mine.txt"))), QByteArray("the user's"));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
            (QStringList { "Alps.gpi", "Alps.wlpoi", "Alps.wlpoi.tmp" }));
    }

    // A sound of the file that cannot be put in (the hand-made file's sound is no MP3 the
    // encoder reads) costs that point its sound only, and the conversion says which point.
    void soundsThatDidNotGoInAreListed()
    {
        const QString source = path(QStringLiteral("sounds/Lakes.gpi"));
        QVERIFY(QFile::copy(test::fixturePath(QStringLiteral("gpi/two-waypoints~hand.gpi")), source));
        POIPackageConverter::Conversion conversion;
        test::captureStandardOutput(
            [&] { conversion = convertReporting(source, path(QStringLiteral("sounds/Lakes.wlpoi"))); });
        // Two points but one failure: a point that has no sound is not reported. The entry begins
        // with the point's name and the part concerned, so the rider can find it.
        QCOMPARE(conversion.failures.size(), 1);
        QVERIFY2(conversion.failures[0].startsWith(QStringLiteral("Pass: audio (Failed to encode asset at ")),
            qPrintable(conversion.failures[0]));
        const POIPackage package = load(conversion.url);
        QCOMPARE(package.waypoints.size(), 2);
        for (const POIPackageWaypoint& point : package.waypoints)
            QVERIFY2(!point.audioRelativePath, qPrintable(point.name));
    }

    // Content that is no GPI file at all gives an empty package and no error, unlike the scrambled
    // header in refusals(). As the content offers no name, the category "Junk" has to come from a
    // file name.
    void notAGPIFile()
    {
        const QString garbage = path(QStringLiteral("bad/Junk.gpi"));
        test::writeFile(garbage, QByteArray(64, 'x'));
        const QUrl url = convert(garbage, path(QStringLiteral("bad/Junk.wlpoi")));
        const POIPackage package = load(url);
        QVERIFY(package.waypoints.isEmpty());
        QCOMPARE(package.fileType, POIPackageFileType::poi);
        QCOMPARE(package.categoryMode, POIPackageCategoryMode::named(QStringLiteral("Junk")));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("detailStart");
        QTest::newRow("extension") << "Alps.gpx" << QByteArray("x") << int(POIPackageStoreError::Kind::invalidPackage)
                                   << "Source file does not have a .gpi extension: Alps.gpx";
        QTest::newRow("missing") << "" << QByteArray() << int(POIPackageStoreError::Kind::fileSystemError) << "";
        // The header of a scrambled file: the reader refuses it instead of giving no points.
        QByteArray scrambled = test::readFile(test::fixturePath(QStringLiteral("gpi/two-waypoints~hand.gpi")));
        // Bit 3 of byte 2 tells which of two header layouts the file has. With it set, the byte to
        // change lies four places further on, at 25 instead of 21.
        const bool hasExtra = (quint8(scrambled[2]) & 8) != 0;
        scrambled[hasExtra ? 25 : 21] = 3;
        QTest::newRow("scrambled") << "Scrambled.gpi" << scrambled << int(POIPackageStoreError::Kind::invalidPackage)
                                   << "Failed to parse GPI: ";
    }

    void refusals()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(int, kind);
        QFETCH(QString, detailStart);
        // The trailing "/x" makes path() create the row's own folder; the lines below take the
        // parent again. A folder per row keeps one row's files from affecting the next.
        const QString folder
            = path(QStringLiteral("refused/") + QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral("/x"));
        // With an empty fileName the source is missing.gpi, which is not written at all, so the
        // conversion meets a path where nothing exists.
        const QString source = fileName.isEmpty() ? QFileInfo(folder).path() + QStringLiteral("/missing.gpi")
                                                  : QFileInfo(folder).path() + QLatin1Char('/') + fileName;
        if (!fileName.isEmpty())
            test::writeFile(source, content);
        const QString proposal = QFileInfo(folder).path() + QStringLiteral("/Out.wlpoi");
        try {
            convert(source, proposal);
            QFAIL("converted");
        } catch (const POIPackageStoreError& error) {
            // Compared as int because the data table holds the kind in an int column.
            QCOMPARE(int(error.kind()), kind);
            QVERIFY2(error.detail().startsWith(detailStart), qPrintable(error.detail()));
        }
        // A refusal must come before anything is put at the proposed place, otherwise the user
        // would find an empty package there.
        QVERIFY(!QFileInfo::exists(proposal));
    }

    void sharedSound_data()
    {
        QTest::addColumn<QStringList>("sounds"); // per point: "" none, else a file in "audio"
        QTest::addColumn<bool>("shared");
        QTest::newRow("three equal") << QStringList { "a.mp3", "b.mp3", "c.mp3" } << true;
        // A sound counts as shared when every point has it. One silent point is enough to say no,
        // even though the other two are equal.
        QTest::newRow("second without") << QStringList { "a.mp3", "", "c.mp3" } << false;
        QTest::newRow("one") << QStringList { "a.mp3" } << true;
        QTest::newRow("one differs") << QStringList { "a.mp3", "other.mp3" } << false;
        QTest::newRow("first missing file") << QStringList { "gone.mp3", "a.mp3" } << false;
        // Resolves from audio/ two levels up to the file beside the package, which exists and has
        // the same bytes as a.mp3. So the answer is no because of where the file lies, not because
        // of what it contains.
        QTest::newRow("outside the package") << QStringList { "../../outside.mp3", "a.mp3" } << false;
        QTest::newRow("none") << QStringList {} << false;
    }

    void sharedSound()
    {
        QFETCH(QStringList, sounds);
        QFETCH(bool, shared);
        const QString folder = path(QStringLiteral("shared/") + QString::fromLatin1(QTest::currentDataTag())
            + QStringLiteral("/P.wlpoi/audio/x"));
        // Goes back two levels from ".../P.wlpoi/audio/x" to the package folder. path() has
        // already created the audio folder on the way, ready for the files written next.
        const QString packagePath = QFileInfo(QFileInfo(folder).path()).path();
        // Three names with the same bytes: the first row can answer yes only if sounds are
        // compared by content and not by path.
        for (const QString& name : { QStringLiteral("a.mp3"), QStringLiteral("b.mp3"), QStringLiteral("c.mp3") })
            test::writeFile(packagePath + QStringLiteral("/audio/") + name, "same sound");
        test::writeFile(packagePath + QStringLiteral("/audio/other.mp3"), "other sound");
        test::writeFile(packagePath + QStringLiteral("/../outside.mp3"), "same sound");
        // The package is not saved. The check works from the waypoints in memory and the sound
        // files on disk, which it finds through package.url.
        POIPackage package;
        package.url = QUrl::fromLocalFile(packagePath);
        for (const QString& sound : sounds) {
            POIPackageWaypoint waypoint;
            if (!sound.isEmpty())
                waypoint.audioRelativePath = QStringLiteral("audio/") + sound;
            package.waypoints.append(waypoint);
        }
        const auto [url, mode] = test::awaitTask(POIPackageConverter::prepareWaypointAssets(package));
        // A shared sound switches to one sound for the whole file and names the first point's
        // copy, a.mp3, to stand for the rest. In the other cases the points keep their own sounds
        // and no URL is given.
        QCOMPARE(mode, shared ? POIPackageEditAudioMode::perFile : POIPackageEditAudioMode::perWaypoint);
        QCOMPARE(url,
            shared ? std::optional<QUrl>(QUrl::fromLocalFile(packagePath + QStringLiteral("/audio/a.mp3")))
                   : std::nullopt);
    }

    // The digest is SHA-256 written in small hexadecimal letters, 32 bytes as 64 digits. A file
    // that is not there gives no value instead of an exception, so a caller must check before
    // comparing two digests.
    void contentHash()
    {
        const QString file = path(QStringLiteral("hash/abc"));
        test::writeFile(file, "abc");
        QCOMPARE(test::awaitTask(POIPackageConverter::contentHash(QUrl::fromLocalFile(file))),
            std::optional<QString>(QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad")));
        QVERIFY(
            !test::awaitTask(POIPackageConverter::contentHash(QUrl::fromLocalFile(path(QStringLiteral("hash/none"))))));
    }

    // The GPI file to convert and a sound to compare are read through the guarded read: an
    // entry that is no regular file is refused unopened (the conversion with its reason) and
    // leaves no package behind.
    void hostileEntriesAreRefusedUnopened_data() { test::addHostileEntryRows(); }
    // Puts the same kind of entry in the way twice, first as the GPI file and then as a sound. The
    // conversion has to throw with the reason, while contentHash() just gives no value.
    void hostileEntriesAreRefusedUnopened()
    {
        QFETCH(test::HostileEntry, entry);
        const QString source
            = path(QStringLiteral("hostile/") + QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral("/Alps.gpi"));
        const QString folder = QFileInfo(source).path();
        WL_MAKE_HOSTILE_ENTRY(entry, source);
        {
            // There is a watch only when the entry is a FIFO, hence the null checks. The block
            // ends this watch before the next one is set on the sound.
            const std::unique_ptr<test::FifoWatch> watch = test::watchHostileEntry(entry, source);
            const QString proposal = folder + QStringLiteral("/Alps.wlpoi");
            try {
                convert(source, proposal);
                QFAIL("converted");
            } catch (const POIPackageStoreError& error) {
                QCOMPARE(error.kind(), POIPackageStoreError::Kind::fileSystemError);
                // The expected text is built from the guarded read's own error, so the reason must
                // reach the user unchanged, path included.
                QCOMPARE(error.detail(), QString::fromUtf8(GuardedReadError(source, test::hostileEntryReason(entry)).what()));
            }
            QVERIFY(!QFileInfo::exists(proposal));
            QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
        }
        const QString sound = folder + QStringLiteral("/tone.mp3");
        WL_MAKE_HOSTILE_ENTRY(entry, sound);
        const std::unique_ptr<test::FifoWatch> watch = test::watchHostileEntry(entry, sound);
        QCOMPARE(test::awaitTask(POIPackageConverter::contentHash(QUrl::fromLocalFile(sound))), std::nullopt);
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }

    // A sound past the largest asset a package takes has no digest; it is never read whole.
    void soundsPastTheLimitHaveNoDigest_data() { test::addSizeRows(qint64(256) << 20); }
    void soundsPastTheLimitHaveNoDigest()
    {
        QFETCH(qint64, size);
        QFETCH(bool, fits);
        // The limit passed for the rows is 256 × 2^20 = 268435456 bytes, and the rows are expected
        // to lie past it. A row that fits would fail here instead of being compared with the wrong
        // result.
        QVERIFY(!fits);
        const QString sound = path(QStringLiteral("large/") + QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".mp3"));
        // A sparse file has the full length but takes up hardly any disk space, so sizes beyond
        // 256 MiB stay cheap to test.
        test::makeSparseFile(sound, size);
        QCOMPARE(test::awaitTask(POIPackageConverter::contentHash(QUrl::fromLocalFile(sound))), std::nullopt);
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so the code moc generates for it is
// included below, after the definition it needs to see. Without it the test slots could not be
// found or linked.
WL_TEST_MAIN(TestPOIPackageConverter)
#include "tst_POIPackageConverter.moc"
