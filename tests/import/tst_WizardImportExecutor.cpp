/*
 * Runs whole wizard imports through the executor and compares the outcome, the progress lines and
 * the bytes that arrive in a library folder, on a mounted volume or on a simulated MTP navigator.
 * Each test shapes the fixture first (folders, stored device data, the navigator's description),
 * then activates the navigator if it needs one, runs a session and reads the target back with
 * separate parsers. Outcomes and progress are mostly compared as one-line texts from
 * ImportFixture::describe, so a changed wording or delivery order breaks many tests at once. The
 * order relied on throughout is GPX, trip, GPI, and the first file that fails ends the delivery.
 */
#include "device/MTPSessionSerializer.h"
#include "device/MTPTransferCleanup.h"
#include "formats/trip/TripFileParser.h"
#include "formats/trip/TripTemplateBuilder.h"
#include "import/ImportExecutorError.h"
#include "symbols/POISymbolBitmapCache.h"
#include "tests/import/ImportFixture.h"
#include "tests/support/WarningGuard.h"

#include <QRegularExpression>

using namespace wl;
using wl::test::awaitTask;
using wl::test::ImportFixture;
using wl::test::readFile;

namespace {

// The name the first trip exported in a fresh fixture gets. A second export in the same fixture
// counts up, so mtpStoragesAndMissingSystemFolder expects 1100000001.trip from its second run.
const QString kTripName = QStringLiteral("1100000000.trip");

// Flattens a document into one list, so that a single comparison covers content and order:
// waypoints, then each route's name followed by its points, then tracks. A missing point or track
// name becomes "-". The fixture's file gives 3 waypoints, 1 route name, 4 route points and 1
// track, the 9 entries that importOverMTP counts.
QStringList names(const GPXImportDocument& document)
{
    QStringList out;
    for (const GPXImportWaypoint& waypoint : document.waypoints)
        out << waypoint.name;
    for (const GPXImportRoute& route : document.routes) {
        out << route.name;
        for (const GPXImportRoutePoint& point : route.points)
            out << (point.isViaPoint ? QStringLiteral("via ") : QStringLiteral("shaping ")) + point.name.value_or("-");
    }
    for (const GPXImportTrack& track : document.tracks)
        out << track.name.value_or("-");
    return out;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the slot without that ending, which then runs once for each row.
class WizardImportExecutorTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ImportFixture> f;

    // The trip the import must build for the fixture's route on `type`.
    static QByteArray expectedTrip(GarminDeviceType type, const QString& exploreUuid)
    {
        // The route is parsed afresh and not taken from the session, so the import cannot
        // influence what is expected. It only feeds the route preferences; the locations below are
        // written by hand and would catch a wrong conversion of the points.
        const GPXImportRoute route
            = ImportFixture::parse(readFile(wl::test::fixturePath(QStringLiteral("import/alpine-tour~hand.gpx"))))
                  .routes.first();
        TripTemplateBuilder builder;
        builder.tripName = QStringLiteral("Pass Loop - Trip");
        builder.tripFilename = kTripName;
        builder.exploreUuid = exploreUuid;
        // The flag is true for via points and false for shaping points. The second point has no
        // name in the GPX file (names() shows it as "shaping -") and must appear in the trip as
        // "Waypoint". The four entries are the waypointCount of 4 that the tests read back from
        // the trip's summary.
        builder.locations = { { QStringLiteral("Start Grimsel"), { 46.57, 8.33 }, true, {} },
            { QStringLiteral("Waypoint"), { 46.6, 8.375 }, false, {} },
            { QStringLiteral("Furka"), { 46.625, 8.4125 }, true, {} },
            { QStringLiteral("Andermatt"), { 46.53125, 8.609375 }, true, {} } };
        builder.routePreferences = TripTemplateBuilder::makeRoutePreferences(route, type);
        builder.deviceType = type;
        // The device data and the vehicle profile must equal what the import uses for the fixture,
        // since the result is compared byte by byte. Changing either in the fixture means changing
        // it here too.
        builder.deviceData = ImportFixture::storedData();
        builder.vehicleProfile = ImportFixture::profile(3, QStringLiteral("Tiger"));
        return builder.build();
    }

private slots:
    void initTestCase()
    {
        // Called once before the first test, so it is in place for the whole run.
        wl::test::failOnWarnings();
    }

    // Called before each test and before each data row, so that files, stored device data and trip
    // numbers never carry over. That is why kTripName fits in each row of a table.
    void init() { f = std::make_unique<ImportFixture>(); }
    // Qt Test calls this after a failed comparison as well, so the fixture is destroyed even when
    // a test returns early.
    void cleanup() { f.reset(); }

    // A whole import into the library: the GPX file reads back with the import reader,
    // GPSBabel reads the GPI file, trips stay out, and the temporary folder is gone.
    void importToLibrary()
    {
        // The session marks the route for trip export, and yet the result and the progress below
        // name no trip: the library destination leaves it out without counting that as a failure.
        auto session = f->session(ImportDestination::library, true);
        session->setLibraryGPXTargetFolder(QStringList { QStringLiteral("Alps"), QStringLiteral("2026") });
        QStringList progress;
        const WizardImportResult result = f->run(session, std::nullopt, false, &progress);
        QCOMPARE(ImportFixture::describe(result),
            QStringLiteral("success: GPX Files / Alps / 2026 / Alps.gpx | POI / Alps.gpi"));
        // All files are generated before the first one is transferred, and the total after the
        // slash counts the files to be delivered. It is 2 here, as the trip was never generated.
        QCOMPARE(progress,
            QStringList({ "generating Alps.gpx", "generating Alps.gpi", "transferring Alps.gpx 1/2",
                "transferring Alps.gpi 2/2", "complete" }));

        const QString gpx = f->support() + QStringLiteral("/LibraryGPX/Alps/2026/Alps.gpx");
        const GPXImportDocument back = ImportFixture::parse(readFile(gpx));
        // The unnamed shaping point must stay unnamed in the written GPX file. The placeholder
        // "Waypoint" belongs to trips only.
        QCOMPARE(names(back),
            QStringList({ "Grimsel Hospiz", "Furka Viewpoint", "Café Andermatt", "Pass Loop", "via Start Grimsel",
                "shaping -", "via Furka", "via Andermatt", "Morning Ride" }));
        QCOMPARE(back.tracks.first().segments.first().points.size(), 3);
        // The samples cover an ampersand and an accented letter, which have to survive the GPI
        // encoding. Where the first waypoint shows a text of its own, the other two show their
        // name again.
        QCOMPARE(ImportFixture::gpsbabelRows(f->support() + QStringLiteral("/LibraryPOI/Alps.gpi")),
            QStringList({ "1,46.570000,8.330000,\"Grimsel Hospiz\",\"Fuel & coffee\",\"Waypoint\"",
                "2,46.625000,8.412500,\"Furka Viewpoint\",\"Furka Viewpoint\",\"Waypoint\"",
                "3,46.531250,8.609375,\"Café Andermatt\",\"Café Andermatt\",\"Waypoint\"" }));
        QCOMPARE(f->temporaryLeftovers(), QStringList());
    }

    // The files an import generates lie in its own working folder in the download folder,
    // under the name the launch clean-up removes: an import ended midway (the app killed)
    // leaves nothing it would not find.
    void workingFolderIsOneTheLaunchCleanUpRemoves()
    {
        const QString downloads = f->device.downloadDirectory();
        QStringList during;
        // Looks into the download folder at the first transfer report, when everything has been
        // generated and the run's folder still exists. Later reports are skipped once something
        // has been recorded. The lambda refers to local variables, which is fine because awaitTask
        // returns only after the import has ended.
        auto sink = [&](const WizardImportProgress& value) {
            if (std::holds_alternative<WizardImportProgress::Transferring>(value.phase) && during.isEmpty()) {
                // Each folder is recorded as its name, a colon and its files joined by commas.
                // Hidden folders are listed too, so a second working folder under a dotted name
                // would break the count of one below. QDir sorts by name unless told otherwise,
                // which puts Alps.gpi before Alps.gpx.
                for (const QString& name : QDir(downloads).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
                    during << name + u':' + QDir(downloads + u'/' + name).entryList(QDir::Files).join(u',');
            }
        };
        // Calls the executor directly, because the test needs its own progress sink at the moment
        // of transfer and not the collected lines that run() hands back.
        const WizardImportResult result = awaitTask(
            f->executor->execute(f->session(ImportDestination::library, false), std::nullopt, false, sink, {}, {}));
        QCOMPARE(ImportFixture::describe(result), QStringLiteral("success: GPX Files / Alps.gpx | POI / Alps.gpi"));
        QCOMPARE(during.size(), 1);
        // The folder name must be "WizardImport-" and a UUID in upper-case hex digits without
        // braces. The anchors \A and \z bind the whole text, so any further file in the folder
        // fails the match.
        static const QRegularExpression runFolder(QStringLiteral(
            "\\AWizardImport-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}:Alps\\.gpi,Alps\\.gpx\\z"));
        QVERIFY2(runFolder.match(during.first()).hasMatch(), qPrintable(during.first()));
        QCOMPARE(f->temporaryLeftovers(), QStringList());

        // The folder as a killed run leaves it goes at the next launch.
        const QString left = downloads + u'/' + during.first().section(u':', 0, 0);
        // Builds the folder again under the very name the run used, the part before the colon, so
        // the clean-up is tested against a real name and not one made up for the test.
        QVERIFY(QDir().mkpath(left));
        wl::test::writeFile(left + QStringLiteral("/Alps.gpx"), "gpx");
        MTPSessionSerializer serializer;
        // The folder is checked right after this call, so the removal has to be complete when it
        // returns.
        MTPTransferCleanup::removeLeftoversAtLaunch(downloads, serializer);
        QVERIFY(!QFileInfo::exists(left));
    }

    // A file of the same name in the library is replaced by the new one, and the pictures
    // cached for a replaced GPI file are dropped.
    void libraryReplacesSameName()
    {
        const QString target = f->support() + QStringLiteral("/LibraryGPX/Alps.gpx");
        const QString gpi = f->support() + QStringLiteral("/LibraryPOI/Alps.gpi");
        // The fresh fixture may not have the library folders yet, and the old files can only be
        // written once they exist.
        QDir().mkpath(QFileInfo(target).path());
        QDir().mkpath(QFileInfo(gpi).path());
        wl::test::writeFile(target, "old");
        wl::test::writeFile(gpi, "old");
        // The cache folder is derived from the URL of the GPI file. It has to be the same path the
        // import writes to, or the test would plant its file in a folder the import has no reason
        // to touch.
        const QString cached = POISymbolBitmapCache::scopeDirectory(
            { POISymbolBitmapCache::Category::library, QUrl::fromLocalFile(gpi) });
        QDir().mkpath(cached);
        wl::test::writeFile(cached + QStringLiteral("/poi_audio_0.mp3"), "ID3");
        const WizardImportResult result = f->run(f->session(ImportDestination::library, false), std::nullopt, false);
        QCOMPARE(ImportFixture::describe(result), QStringLiteral("success: GPX Files / Alps.gpx | POI / Alps.gpi"));
        QVERIFY(readFile(target).startsWith("<?xml"));
        // Only shows that the old content is gone; importToLibrary checks what a written GPI file
        // contains.
        QVERIFY(readFile(gpi) != "old");
        QVERIFY(!QFileInfo::exists(cached + QStringLiteral("/poi_audio_0.mp3")));
    }

    // Library folder names are single folder names inside the library.
    void libraryFolderNamesStayInside()
    {
        auto session = f->session(ImportDestination::library, false);
        // Taken as a path, ".." would lead from LibraryGPX up to the support folder and put the
        // file at support/Alps.gpx, the place checked at the end.
        session->setLibraryGPXTargetFolder(QStringList { QStringLiteral("..") });
        const WizardImportResult result = f->run(session, std::nullopt, false);
        // A refused folder name counts as a failed file, so the result is partial although nothing
        // was delivered. The GPI file is not tried after that, even though its own folder would
        // have been valid.
        QCOMPARE(ImportFixture::describe(result),
            QStringLiteral("partial: failed Alps.gpx: Invalid library folder name: .. | not Alps.gpi"));
        QVERIFY(!QFileInfo::exists(f->support() + QStringLiteral("/Alps.gpx")));
    }

    // Each storage target and folder mode puts the files where the navigator looks; trips
    // go into the volume's own system folder, found in its letter case.
    void importToVolume_data()
    {
        QTest::addColumn<int>("storage"); // -1: no settings, 0 internal, 1 SD card
        QTest::addColumn<QString>("customFolder");
        // Paths are relative to the volume's root.
        QTest::addColumn<QStringList>("expectedFiles");
        QTest::newRow("no settings") << -1 << QString()
                                     << QStringList { "GPX/Alps.gpx", "POI/Alps.gpi", ".System/Trips/" + kTripName };
        QTest::newRow("internal") << 0 << QString()
                                  << QStringList { "GPX/Alps.gpx", "POI/Alps.gpi", ".System/Trips/" + kTripName };
        // importToVolume creates "garmin" before the run. The files must land in that folder; on a
        // case-sensitive file system a newly made "Garmin" beside it would fail the check.
        QTest::newRow("SD card, existing garmin folder in lower case")
            << 1 << QString()
            << QStringList { "garmin/GPX/Alps.gpx", "garmin/POI/Alps.gpi", ".System/Trips/" + kTripName };
        // The colon is dropped and the space kept, so "Tours: 2026" becomes "Tours 2026". The
        // custom folder applies to the GPX file only; the GPI file still goes to POI and the trip
        // to the system folder.
        QTest::newRow("custom folder made safe")
            << 0 << QStringLiteral("Tours: 2026")
            << QStringList { "Tours 2026/Alps.gpx", "POI/Alps.gpi", ".System/Trips/" + kTripName };
    }
    void importToVolume()
    {
        QFETCH(int, storage);
        QFETCH(QString, customFolder);
        QFETCH(QStringList, expectedFiles);
        // The test has to make this folder itself, as the import refuses to create it. The capital
        // S also shows that the lookup ignores case, since the import's own message calls the
        // folder '.system'.
        QDir().mkpath(f->volume() + QStringLiteral("/.System/Trips"));
        QDir().mkpath(f->volume() + QStringLiteral("/garmin"));
        f->storeDeviceData(GarminDeviceType::zumoXT2);
        auto session = f->session(ImportDestination::device, true);
        // A storage of -1 leaves the session without settings, which must give the same places as
        // the internal storage row.
        if (storage >= 0)
            session->setDestinationSettings(
                GPXDestinationSettings { storage ? StorageTarget::sdCard : StorageTarget::internalStorage,
                    customFolder.isEmpty() ? GPXDestinationSettings::FolderMode::standard()
                                           : GPXDestinationSettings::FolderMode::custom(customFolder),
                    GPXDestinationSettings::FileSplitting::singleFile });
        // The last argument says MTP, yet a volume is given as well: the volume wins, and no
        // navigator is activated in this test.
        const WizardImportResult result = f->run(session, QUrl::fromLocalFile(f->volume()), true);
        QCOMPARE(ImportFixture::describe(result), QStringLiteral("success: Alps.gpx | ") + kTripName + " | Alps.gpi");
        for (const QString& file : expectedFiles)
            QVERIFY2(QFileInfo(f->volume() + u'/' + file).isFile(), qPrintable(file));
        const QByteArray trip = readFile(f->volume() + QStringLiteral("/.System/Trips/") + kTripName);
        const ParsedTripFile summary = TripFileParser::parseSummary(trip, kTripName);
        QCOMPARE(summary.name, QStringLiteral("Pass Loop - Trip"));
        QCOMPARE(summary.waypointCount, 4);
        // The UUID is read from the trip under test and handed to the expected one, so this
        // comparison covers every byte except that the UUID itself is merely echoed.
        QCOMPARE(trip, expectedTrip(GarminDeviceType::zumoXT2, *summary.exploreUuid));
        QCOMPARE(f->temporaryLeftovers(), QStringList());
    }

    // The navigator's own system folder is never made on a volume: the trip fails with the
    // folder's name and the files before it stay delivered.
    void volumeWithoutSystemFolder()
    {
        // Without stored device data the import would already fail while generating the trip, as
        // referenceDataOnlyForTrips shows, and would never reach the missing folder.
        f->storeDeviceData(GarminDeviceType::zumoXT2);
        QDir().mkpath(f->volume());
        const WizardImportResult result
            = f->run(f->session(ImportDestination::device, true), QUrl::fromLocalFile(f->volume()), false);
        // The GPX file was delivered before the trip and stays. The GPI file comes after the trip
        // and is reported as not delivered, because the delivery stops at the first failure.
        QCOMPARE(ImportFixture::describe(result),
            QStringLiteral("partial: Alps.gpx | failed ") + kTripName
                + ": Required folder '.system' not found on device. | not Alps.gpi");
        QVERIFY(!QFileInfo::exists(f->volume() + QStringLiteral("/.system")));
    }

    // The whole import over MTP onto each navigator model with its reference data: the trip
    // passes the trip reader, GPSBabel reads the GPI file and the GPX reads back.
    void importOverMTP_data()
    {
        QTest::addColumn<GarminDeviceType>("type");
        QTest::newRow("zumo XT") << GarminDeviceType::zumoXT;
        QTest::newRow("zumo XT2") << GarminDeviceType::zumoXT2;
        QTest::newRow("zumo XT3") << GarminDeviceType::zumoXT3;
    }
    void importOverMTP()
    {
        QFETCH(GarminDeviceType, type);
        // The folder is added before activate(), the order all MTP tests here keep for their
        // setup.
        f->device.navigator.addFolder(QStringLiteral(".System/Trips"));
        f->device.navigator.activate();
        f->storeDeviceData(type);
        QStringList progress;
        const WizardImportResult result
            = f->run(f->session(ImportDestination::device, true, type), std::nullopt, true, &progress);
        QCOMPARE(ImportFixture::describe(result), QStringLiteral("success: Alps.gpx | ") + kTripName + " | Alps.gpi");
        // While it is generated the trip goes by its readable name, "Pass Loop - Trip.trip"; while
        // it is transferred it goes by the numbered file name it has on the navigator.
        QCOMPARE(progress,
            QStringList({ "generating Alps.gpx", "generating Pass Loop - Trip.trip", "generating Alps.gpi",
                "transferring Alps.gpx 1/3", "transferring " + kTripName + " 2/3", "transferring Alps.gpi 3/3",
                "complete" }));

        const QByteArray trip = f->device.deviceFile(QStringLiteral(".System/Trips/") + kTripName);
        const ParsedTripFile summary = TripFileParser::parseSummary(trip, kTripName);
        QCOMPARE(summary.name, QStringLiteral("Pass Loop - Trip"));
        QCOMPARE(summary.waypointCount, 4);
        QVERIFY(summary.exploreUuid);
        QCOMPARE(trip, expectedTrip(type, *summary.exploreUuid));
        // Detection from the trip's items tells the zumo XT from the later models but does not
        // tell those apart, so a trip built for the XT3 is expected to be detected as XT2.
        QCOMPARE(TripFileParser::detectDeviceType(TripFileParser::parseItems(trip, kTripName)),
            type == GarminDeviceType::zumoXT ? GarminDeviceType::zumoXT : GarminDeviceType::zumoXT2);

        // gpsbabelRows reads from a path, so the bytes received by the navigator are first written
        // to the fixture's work folder.
        const QString gpi = f->workPath(QStringLiteral("Alps.gpi"));
        wl::test::writeFile(gpi, f->device.deviceFile(QStringLiteral("POI/Alps.gpi")));
        QCOMPARE(ImportFixture::gpsbabelRows(gpi).size(), 3);
        QCOMPARE(names(ImportFixture::parse(f->device.deviceFile(QStringLiteral("GPX/Alps.gpx")))).size(), 9);
        // The staged copies are gone with their run's own folder.
        QCOMPARE(QDir(f->device.downloadDirectory()).entryList({ QStringLiteral("WizardImport-*") }, QDir::Dirs),
            QStringList());
        QCOMPARE(f->temporaryLeftovers(), QStringList());
    }

    // An upload that fails midway (the navigator's internal storage is too full for the new
    // trip): the trip it was to replace is back as it was, the file before it stays, and the
    // result names the failed file and the one never sent.
    void uploadFailsMidway()
    {
        // The last argument of the first storage leaves 100 bytes free on the internal storage.
        // The SD card gets no such limit, so the GPX file fits there and only the trip meets the
        // full storage.
        f->device.navigator.description()[QStringLiteral("storages")]
            = QJsonArray { wl::test::SimulatedNavigator::storage(65537, QStringLiteral("Internal Storage"),
                               QStringLiteral("internal"), 32000000000ULL, 100),
                  wl::test::SimulatedNavigator::storage(131073, QStringLiteral("SD Card"), QStringLiteral("sd")) };
        // Occupies the name the import is about to use, which turns the upload into a replacement
        // and gives the test something that must be restored.
        f->device.navigator.addFile(QStringLiteral(".System/Trips/") + kTripName, "the rider's own trip");
        f->device.navigator.addFolder(QStringLiteral("GPX"), QStringLiteral("sd"));
        f->device.navigator.activate();
        f->storeDeviceData(GarminDeviceType::zumoXT2);
        auto session = f->session(ImportDestination::device, true);
        session->setDestinationSettings(GPXDestinationSettings { StorageTarget::sdCard,
            GPXDestinationSettings::FolderMode::standard(), GPXDestinationSettings::FileSplitting::singleFile });
        const WizardImportResult result = f->run(session, std::nullopt, true);
        // The alternative is taken apart by hand because the error text holds a byte count that
        // the test does not fix. get_if gives null for any other outcome, and the check then
        // prints what came instead.
        const auto* partial = std::get_if<WizardImportResult::PartialSuccess>(&result.outcome);
        QVERIFY2(partial, qPrintable(ImportFixture::describe(result)));
        QCOMPARE(partial->transferredFiles, QStringList({ "Alps.gpx" }));
        QCOMPARE(partial->failed.size(), 1);
        QCOMPARE(partial->failed.first().name, kTripName);
        // The storage of 100 bytes is full: said in words, with what to do, and no code.
        const QString error = partial->failed.first().error;
        // Start and end are compared and the number between them is left open: it is the size
        // needed, which changes with the content of the trip.
        QVERIFY2(error.startsWith(QStringLiteral("The navigator is full: "))
                && error.endsWith(QStringLiteral(" bytes are needed and 100 are free. Delete files on the navigator "
                                                 "to make room, then try again.")),
            qPrintable(error));
        QCOMPARE(partial->notDelivered, QStringList({ "Alps.gpi" }));
        // The exact list also shows that the failed upload left no partial or set-aside copy
        // beside the restored trip.
        QCOMPARE(f->device.deviceFolder(QStringLiteral(".System/Trips")), QStringList({ kTripName }));
        QCOMPARE(
            f->device.deviceFile(QStringLiteral(".System/Trips/") + kTripName), QByteArray("the rider's own trip"));
        // The SD card had a GPX folder at its root, but the file belongs in Garmin/GPX, which the
        // import created.
        QCOMPARE(
            f->device.deviceFolder(QStringLiteral("Garmin/GPX"), QStringLiteral("sd")), QStringList({ "Alps.gpx" }));
        // No POI folder stands beside GPX, because the GPI file was never sent.
        QCOMPARE(f->device.deviceFolder(QStringLiteral("Garmin"), QStringLiteral("sd")), QStringList({ "GPX" }));
    }

    // An import named Current never takes the place of the navigator's own Current.gpx,
    // over MTP or on a volume; another same-named file is replaced.
    void currentIsNeverReplaced()
    {
        f->device.navigator.addFile(QStringLiteral("GPX/Current.gpx"), "navigator's current");
        f->device.navigator.addFile(QStringLiteral("POI/Current.gpi"), "older POI");
        f->device.navigator.activate();
        auto session = f->session(ImportDestination::device, false);
        session->setImportName(QStringLiteral("Current"));
        const WizardImportResult result = f->run(session, std::nullopt, true);
        // Only the GPX file gets the "-import" ending. The GPI file keeps the name Current and
        // replaces the older one, since only Current.gpx is the navigator's own.
        QCOMPARE(ImportFixture::describe(result), QStringLiteral("success: Current-import.gpx | Current.gpi"));
        QCOMPARE(f->device.deviceFile(QStringLiteral("GPX/Current.gpx")), QByteArray("navigator's current"));
        QVERIFY(f->device.deviceFile(QStringLiteral("GPX/Current-import.gpx")).startsWith("<?xml"));
        QVERIFY(f->device.deviceFile(QStringLiteral("POI/Current.gpi")) != QByteArray("older POI"));

        // The same session now goes to a volume. The file there is spelled current.GPX, so it must
        // survive even where the file system treats both spellings as one name.
        QDir().mkpath(f->volume() + QStringLiteral("/GPX"));
        wl::test::writeFile(f->volume() + QStringLiteral("/GPX/current.GPX"), "volume's current");
        const WizardImportResult onVolume = f->run(session, QUrl::fromLocalFile(f->volume()), false);
        QCOMPARE(ImportFixture::describe(onVolume), QStringLiteral("success: Current-import.gpx | Current.gpi"));
        QCOMPARE(readFile(f->volume() + QStringLiteral("/GPX/current.GPX")), QByteArray("volume's current"));
    }

    // Only the accepted navigator is written to: another serial, or a device of another
    // maker, is never chosen.
    void onlyTheAcceptedNavigator()
    {
        f->addSecondNavigator(QStringLiteral("3400000002"), QStringLiteral("second"));
        f->device.navigator.activate();
        auto session = f->session(ImportDestination::device, false);
        // With two navigators connected the serial decides: the files must be on the second one,
        // and the first, which a scan could just as well offer, stays empty.
        const WizardImportResult result
            = f->run(session, std::nullopt, true, nullptr, {}, QStringLiteral("3400000002"));
        QCOMPARE(ImportFixture::describe(result), QStringLiteral("success: Alps.gpx | Alps.gpi"));
        QCOMPARE(f->device.deviceFolder(QStringLiteral("GPX"), QStringLiteral("second")), QStringList({ "Alps.gpx" }));
        QCOMPARE(f->device.deviceFolder(QStringLiteral("GPX")), QStringList());

        // Two navigators are present but neither has this serial. The import must fail and not
        // fall back to one of them.
        const WizardImportResult unknown = f->run(session, std::nullopt, true, nullptr, {}, QStringLiteral("99"));
        QCOMPARE(ImportFixture::describe(unknown),
            QStringLiteral("failure: No MTP device found. Ensure the device is connected."));

        // The serial asked for next is the first navigator's own, so only the changed vendor id
        // can make the import refuse it. The change comes after activate(), hence the write() that
        // follows.
        f->device.navigator.description()[QStringLiteral("vendorId")] = 1234;
        f->device.navigator.write();
        const WizardImportResult foreign
            = f->run(session, std::nullopt, true, nullptr, {}, QStringLiteral("3400000001"));
        QCOMPARE(ImportFixture::describe(foreign),
            QStringLiteral("failure: No MTP device found. Ensure the device is connected."));
    }

    // Over MTP the import needs the navigator the user accepted; without one nothing is
    // written to whichever navigator a scan finds first.
    void mtpWithoutAcceptedNavigator()
    {
        // A usable navigator is connected on purpose, so the failure can only come from the
        // missing choice. Its message differs from the one for a device that was not found.
        f->device.navigator.activate();
        auto session = f->session(ImportDestination::device, false);
        const WizardImportResult result = f->run(session, std::nullopt, true, nullptr, {}, std::nullopt);
        QCOMPARE(ImportFixture::describe(result),
            QStringLiteral("failure: No navigator was chosen for the import. Connect the navigator and open the "
                           "import again."));
        QCOMPARE(f->device.deviceFolder(QStringLiteral("GPX")), QStringList());
        QCOMPARE(f->device.deviceFolder(QStringLiteral("POI")), QStringList());
    }

    // A session that cannot be opened on the navigator ends the import with a failure that
    // says so; nothing is thrown out of the import and nothing is left staged.
    void mtpConnectFailureIsAResult()
    {
        f->device.navigator.activate();
        GarminDeviceService& plain = *f->device.service;
        // Shared, because std::function copies the lambda it holds; a counter stored by value
        // would be counted separately in each copy, and the test could not read it.
        auto calls = std::make_shared<int>(0);
        // Wraps the fixture's own client factory: the first call passes through to it, the second
        // throws. The scan thus finds the navigator and the failure falls on opening the delivery
        // session.
        GarminDeviceService::ClientFactory failing
            = [calls, inner = plain.clientFactory()](const QString& folder,
                  std::shared_ptr<dravon::MTPTemporaryFileManager> files) -> dravon::MTPClient {
            // The scan gets its client; the delivery's own session cannot be had.
            if (++*calls > 1)
                throw std::runtime_error("The MTP engine could not be opened.");
            return inner(folder, std::move(files));
        };
        // Takes the fixture executor's services and exchanges just the device service. The new one
        // shares the file manager, journal and serializer with the old, so the checks for
        // leftovers below look at the folders this run really used.
        WizardImportExecutor::Services services = f->executor->services();
        services.deviceService = std::make_shared<GarminDeviceService>(
            plain.temporaryFileManager(), plain.transactionJournal(), plain.serializer(), failing);
        const WizardImportExecutor executor(services);
        auto session = f->session(ImportDestination::device, false);
        WizardImportResult result;
        // An exception leaving the import is the very fault tested for, so it is caught and
        // reported with its text, apart from a wrong result.
        try {
            result = awaitTask(executor.execute(session, std::nullopt, true, {}, {}, ImportFixture::kDeviceId));
        } catch (const std::exception& e) {
            QFAIL(qPrintable(QStringLiteral("the import threw: ") + QString::fromUtf8(e.what())));
        }
        QCOMPARE(ImportFixture::describe(result),
            QStringLiteral("failure: Failed to connect to MTP device: The MTP engine could not be opened."));
        // One client for the scan and one for the delivery: the failed opening is not tried again.
        QCOMPARE(*calls, 2);
        QCOMPARE(f->device.deviceFolder(QStringLiteral("GPX")), QStringList());
        // Lists files and hidden entries as well as folders, so nothing carrying the working
        // folder's prefix can go unnoticed.
        QCOMPARE(QDir(f->device.downloadDirectory())
                     .entryList(QStringList { QStringLiteral("WizardImport-*") }, QDir::AllEntries | QDir::Hidden),
            QStringList());
        QCOMPARE(f->temporaryLeftovers(), QStringList());
    }

    // Without an import name every output is named by the same rule from the source file's
    // name, and a navigator's own Current.gpx is never the name generated for it.
    void oneNamingRule()
    {
        auto session = f->session(ImportDestination::library, false);
        // With no import name the source file's name is used, cleaned of characters a file name
        // cannot hold: "Tour: Alps*.gpx" gives "Tour Alps" for the GPX and the GPI file alike.
        session->setImportName(std::nullopt);
        session->setSourceFileURL(QUrl::fromLocalFile(f->workPath(QStringLiteral("Tour: Alps*.gpx"))));
        QStringList progress;
        const WizardImportResult library = f->run(session, std::nullopt, false, &progress);
        QCOMPARE(ImportFixture::describe(library), QStringLiteral("success: GPX Files / Tour Alps.gpx | POI / Tour Alps.gpi"));
        // The first progress line shows that the cleaned name is already in use while generating
        // and is not put right only at the transfer.
        QCOMPARE(progress.first(), QStringLiteral("generating Tour Alps.gpx"));

        f->device.navigator.activate();
        auto current = f->session(ImportDestination::device, false);
        // No Current.gpx is placed on the navigator here, and the file still becomes
        // Current-import.gpx: the ending depends on the name alone, not on a file being in the
        // way.
        current->setImportName(QStringLiteral("Current"));
        // Emptied so that first() below speaks of the second run.
        progress.clear();
        const WizardImportResult onNavigator = f->run(current, std::nullopt, true, &progress);
        QCOMPARE(ImportFixture::describe(onNavigator), QStringLiteral("success: Current-import.gpx | Current.gpi"));
        QCOMPARE(progress.first(), QStringLiteral("generating Current-import.gpx"));
    }

    // Trips go to the internal storage's system folder even when the SD card takes the rest;
    // a navigator without it gets every file before the trip.
    void mtpStoragesAndMissingSystemFolder()
    {
        f->device.navigator.description()[QStringLiteral("storages")]
            = QJsonArray { wl::test::SimulatedNavigator::storage(
                               65537, QStringLiteral("Internal Storage"), QStringLiteral("internal")),
                  wl::test::SimulatedNavigator::storage(131073, QStringLiteral("SD Card"), QStringLiteral("sd")) };
        // Written in lower case here and as ".System/Trips" in the other tests; the import has to
        // find both and keep the folder's own spelling.
        f->device.navigator.addFolder(QStringLiteral(".system/trips"));
        f->device.navigator.addFolder(QStringLiteral("Garmin"), QStringLiteral("sd"));
        f->device.navigator.activate();
        f->storeDeviceData(GarminDeviceType::zumoXT2);
        auto session = f->session(ImportDestination::device, true);
        session->setDestinationSettings(GPXDestinationSettings { StorageTarget::sdCard,
            GPXDestinationSettings::FolderMode::standard(), GPXDestinationSettings::FileSplitting::singleFile });
        const WizardImportResult result = f->run(session, std::nullopt, true);
        QCOMPARE(ImportFixture::describe(result), QStringLiteral("success: Alps.gpx | ") + kTripName + " | Alps.gpi");
        QCOMPARE(
            f->device.deviceFolder(QStringLiteral("Garmin/GPX"), QStringLiteral("sd")), QStringList({ "Alps.gpx" }));
        QCOMPARE(
            f->device.deviceFolder(QStringLiteral("Garmin/POI"), QStringLiteral("sd")), QStringList({ "Alps.gpi" }));
        QCOMPARE(f->device.deviceFolder(QStringLiteral(".system/trips")), QStringList({ kTripName }));

        // Deletes the folder directly in the directory behind the simulated storage, between two
        // runs of the same session.
        QDir(f->device.navigator.storagePath() + QStringLiteral("/.system")).removeRecursively();
        const WizardImportResult without = f->run(session, std::nullopt, true);
        // The trip has the next number, since the first run used up 1100000000. The GPX file
        // counts as delivered again, although one of that name was already on the SD card.
        QCOMPARE(ImportFixture::describe(without),
            QStringLiteral("partial: Alps.gpx | failed 1100000001.trip: Required folder '.system' not found on device. "
                           "| not Alps.gpi"));
    }

    // Reference data are read only for a route exported as a trip.
    void referenceDataOnlyForTrips_data()
    {
        QTest::addColumn<bool>("tripExport");
        QTest::addColumn<bool>("systemFolder");
        QTest::addColumn<int>("destination");
        QTest::addColumn<QString>("expected");
        // The complete message, with the id of the fixture's navigator. No row stores any device
        // data, so every run that tries to read them must end with this text.
        const QString missing = QStringLiteral(
            "failure: File generation failed: No device data found for device: 3400000001. Connect the device and "
            "extract data once via Settings or the import sheet.");
        // The only row where all three conditions for a trip hold: the route is marked, a system
        // folder is reported and the target is a device. Each following row takes away one of them
        // and must succeed without the data.
        QTest::newRow("trip marked, no device data") << true << true << int(ImportDestination::device) << missing;
        QTest::newRow("no trip marked") << false << true << int(ImportDestination::device)
                                        << QStringLiteral("success: Alps.gpx | Alps.gpi");
        QTest::newRow("no system folder")
            << true << false << int(ImportDestination::device) << QStringLiteral("success: Alps.gpx | Alps.gpi");
        QTest::newRow("library") << true << true << int(ImportDestination::library)
                                 << QStringLiteral("success: GPX Files / Alps.gpx | POI / Alps.gpi");
    }
    void referenceDataOnlyForTrips()
    {
        QFETCH(bool, tripExport);
        QFETCH(bool, systemFolder);
        QFETCH(int, destination);
        QFETCH(QString, expected);
        QDir().mkpath(f->volume());
        auto session = f->session(ImportDestination(destination), tripExport);
        // This is what the session has been told, not what lies on the volume. When it is false
        // the trip is left out silently; when it is true and the folder is missing, the trip fails
        // during delivery, as in volumeWithoutSystemFolder.
        session->setIsSystemFolderAvailable(systemFolder);
        QCOMPARE(ImportFixture::describe(f->run(session, QUrl::fromLocalFile(f->volume()), false)), expected);
        QCOMPARE(f->temporaryLeftovers(), QStringList());
    }

    void failures_data()
    {
        QTest::addColumn<bool>("withVolume");
        QTest::addColumn<bool>("isMTP");
        QTest::addColumn<bool>("nothingChosen");
        QTest::addColumn<QString>("expected");
        // A volume is given, so the empty selection is the only possible reason for the failure.
        QTest::newRow("nothing generated")
            << true << false << true << QStringLiteral("failure: No files to import with current settings.");
        QTest::newRow("no target") << false << false << false
                                   << QStringLiteral(
                                          "failure: No transfer target available. Connect a device or mount a volume.");
        QTest::newRow("MTP without a device")
            << false << true << false
            << QStringLiteral("failure: No MTP device found. Ensure the device is connected.");
    }
    void failures()
    {
        QFETCH(bool, withVolume);
        QFETCH(bool, isMTP);
        QFETCH(bool, nothingChosen);
        QFETCH(QString, expected);
        // Keeps the activated navigator from turning up during the scan, so the MTP row ends with
        // no device found.
        f->device.navigator.description()[QStringLiteral("appearsOnScan")] = 1000;
        f->device.navigator.activate();
        auto session = f->session(ImportDestination::device, false);
        // Waypoints, routes and tracks all have to be switched off; any one left in place could
        // still give a file to import.
        if (nothingChosen) {
            session->setWaypointConfiguration(std::nullopt);
            session->setRouteConfiguration(std::nullopt);
            session->setTrackConfiguration(std::nullopt);
        }
        // The first branch is wrapped by hand because a QUrl and std::nullopt have no common type
        // for the conditional operator.
        const std::optional<QUrl> volume
            = withVolume ? std::optional<QUrl>(QUrl::fromLocalFile(f->volume())) : std::nullopt;
        QCOMPARE(ImportFixture::describe(f->run(session, volume, isMTP)), expected);
        QCOMPARE(f->temporaryLeftovers(), QStringList());
    }

    // Cancelling between two files ends with exactly the files delivered so far; cancelling
    // during generation delivers nothing.
    void cancellation()
    {
        CancellationToken token;
        QStringList progress;
        auto session = f->session(ImportDestination::library, false);
        // Cancels from inside the report that announces the GPX transfer. That file is still
        // completed and listed as delivered; the request takes effect before the next one, so
        // Alps.gpi is named as not delivered and must not exist.
        auto sink = [&](const WizardImportProgress& value) {
            progress << ImportFixture::describe(value);
            if (progress.last().startsWith(QStringLiteral("transferring Alps.gpx")))
                token.cancel();
        };
        const WizardImportResult result = awaitTask(f->executor->execute(session, std::nullopt, false, sink, token));
        QCOMPARE(ImportFixture::describe(result), QStringLiteral("cancelled: GPX Files / Alps.gpx | not Alps.gpi"));
        QVERIFY(!QFileInfo::exists(f->support() + QStringLiteral("/LibraryPOI/Alps.gpi")));

        // A token cancelled before the start stops the run before there are any files, so the
        // result names neither delivered nor undelivered ones.
        CancellationToken early;
        early.cancel();
        const WizardImportResult none = awaitTask(f->executor->execute(session, std::nullopt, false, {}, early));
        QCOMPARE(ImportFixture::describe(none), QStringLiteral("cancelled: "));
        QCOMPARE(f->temporaryLeftovers(), QStringList());
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included below for its meta-object code to be compiled.
WL_TEST_MAIN(WizardImportExecutorTest)
#include "tst_WizardImportExecutor.moc"
