// The single-sheet GPX import: its checks against the navigator and the stored reference data,
// and the new trip written to a mounted volume, uploaded to a simulated navigator, or put with
// a Current.gpx into a temporary folder. Results count only what was written.
#include "device/DeviceDataExtractionService.h"
#include "device/GPXImportService.h"
#include "device/GPXImportServiceError.h"
#include "formats/gpx/GPXImportParser.h"
#include "formats/trip/ReferenceTripError.h"
#include "formats/trip/ReferenceTripManager.h"
#include "formats/trip/TripFileNamer.h"
#include "formats/trip/TripFileParser.h"
#include "formats/trip/TripTemplateBuilder.h"
#include "tests/device/DeviceServiceFixture.h"
#include "tests/support/CurrentGPXListingOf.h"
#include "tests/support/WarningGuard.h"

#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

using namespace wl;
using dravon::MTPClient;
using dravon::MTPDevice;
using wl::test::awaitTask;
using wl::test::DeviceServiceFixture;

namespace {

// Stored device data and the identity in configuration() both use this id. If the two differed,
// the imports would stop with "No device data for this device".
const QString kDeviceId = QStringLiteral("3400000001");
// The fixed time handed to the file namer. Trip names start from it: the first draw of a test is
// 1100000000.trip, the second 1100000001.trip.
constexpr quint32 kNow = 1100000000;
// Written here with braces and capitals, while expectedTrip() expects the same id in lower case
// without braces, so the byte comparisons also cover that conversion.
const QUuid kExploreId { QStringLiteral("{0A1B2C3D-0000-4000-8000-00000000ABCD}") };

// Only id and name vary between profiles. The second value is 1000 + id, 1003 for profile 3, so
// the two numbers in one profile never coincide.
VehicleProfileEntry profile(quint32 id, const QString& name)
{
    return { id, 1000 + id, name, 0, QStringLiteral("00112233445566778899AABBCCDDEEFF"), 9, 2 };
}

ExtractedDeviceData storedData()
{
    // Profile 5 goes in before profile 3, so "the lowest id" and "the first one inserted" give
    // different answers, and a choice by insertion order would show up in the tests.
    ExtractedDeviceData data;
    data.avoidancesChangedTimeAtSave = 1081000000;
    data.insertProfile(profile(5, QStringLiteral("Scout")));
    data.insertProfile(profile(3, QStringLiteral("Tiger")));
    return data;
}

GPXImportRoutePoint routePoint(std::optional<QString> name, Coordinate at, RoutePointExtensionStatus status)
{
    GPXImportRoutePoint point;
    point.name = std::move(name);
    point.coordinate = at;
    point.extensionStatus = status;
    return point;
}

GPXImportRoute route(const QString& name, bool withPoints = true)
{
    // The three names are equal, so these tests do not tell which of them the service reads. With
    // withPoints false the route stays without points, which is what validation reports as
    // emptyRoute.
    GPXImportRoute r;
    r.name = name;
    r.disambiguatedName = name;
    r.resolvedName = name;
    if (withPoints) {
        // The second point has neither a name nor its extension. It accounts for the
        // "missingRoutePointExtension 1" in the validation tests, becomes "Waypoint" in the trip,
        // and is listed as RPT002 when gpsbabel reads Current.gpx.
        r.points = { routePoint(QStringLiteral("Start"), { 46.5, 8.25 }, RoutePointExtensionStatus::available),
            routePoint(std::nullopt, { 46.75, 8.5 }, RoutePointExtensionStatus::missing) };
    }
    return r;
}

GPXImportWaypoint waypoint(const QString& name, Coordinate at, bool shouldImport = true)
{
    // shouldImport stands for the rider's choice. A waypoint with false stays in the document but
    // must be neither written nor counted.
    GPXImportWaypoint w;
    w.name = name;
    w.editedName = name;
    w.coordinate = at;
    w.resolvedSymbol = QStringLiteral("Flag, Blue");
    w.shouldImport = shouldImport;
    return w;
}

// The standard import: one route, three waypoints of which two are to be imported, and one track.
// Passing {} gives a document without routes, which the "no route" cases use. expectedTrip()
// repeats the route's data, so a change to the default here has to be made there too.
ImportConfiguration configuration(QList<GPXImportRoute> routes = { route(QStringLiteral("Alps")) })
{
    GPXImportDocument document;
    document.routes = std::move(routes);
    // The accented letter and the ampersand test encoding and escaping in the written GPX, and the
    // negative latitude tests the sign. "Left out" is the waypoint that must not appear.
    document.waypoints = { waypoint(QStringLiteral("Grimsel"), { 46.57, 8.33 }),
        waypoint(QStringLiteral("Caf\u00e9 & Bar"), { -33.5, 151.25 }),
        waypoint(QStringLiteral("Left out"), { 1, 2 }, false) };
    // The track is there so that the tests can show trackImported staying false even when the
    // document has one.
    GPXImportTrack track;
    track.name = QStringLiteral("Ride");
    document.tracks = { track };
    GarminDeviceIdentity identity;
    identity.deviceId = kDeviceId;
    identity.displayName = QStringLiteral("zumo XT2");
    identity.detectedType = GarminDeviceType::zumoXT2;
    // The values are positional and three bools stand side by side, so swapping two of them still
    // compiles. Tests that need a flag off set it by name on the returned object.
    return { document, identity, true, true, true, StorageTarget::internalStorage, ImportDefaults {} };
}

QString phaseName(ImportProgress::Phase phase)
{
    // Indexed by the numeric value of the phase, so the order must follow the enum. A value past
    // the end gives an empty string instead of a crash, and the comparison then fails visibly.
    static const QStringList names { "validating", "writingGPX", "buildingTrip", "uploadingTrip", "writingTrack",
        "complete", "failed" };
    return names.value(int(phase));
}

// "fraction phase detail" per report.
struct ProgressLog {
    // Reports are kept in order of arrival, and the tests compare the whole list, so a missing,
    // extra or swapped report fails.
    QStringList lines;
    GPXImportService::ProgressCallback callback()
    {
        // The callback keeps a pointer to this log, so the log must outlive the import it is
        // passed to. The tests ensure that by waiting for the import in the scope that owns the
        // log.
        return [this](const ImportProgress& p) {
            // The number is put in first, then phase and detail in a single pass, so a percent
            // sign in a detail is not taken for a placeholder. 0.1 prints as "0.1", 1.0 as "1",
            // and an absent detail as "-", which gives "1 complete -" for the last report.
            lines << QStringLiteral("%1 %2 %3").arg(p.progress).arg(phaseName(p.phase), p.detail.value_or("-"));
        };
    }
};

QStringList describe(const ImportValidation& validation)
{
    // Errors come before warnings whatever order they were found in, and within each group the
    // order of the validation is kept. The expected lists rely on this.
    QStringList out;
    for (const ImportValidationError& e : validation.errors) {
        // Two kinds get short names, so the tests do not depend on their wording. Another kind
        // shows its message, which makes an unexpected error readable in the failure output.
        out << (e.kind() == ImportValidationError::Kind::noReferenceTrip ? QStringLiteral("noReferenceTrip")
                : e.kind() == ImportValidationError::Kind::emptyRoute    ? QStringLiteral("emptyRoute")
                                                                         : e.message());
    }
    for (const ImportValidationWarning& w : validation.warnings) {
        switch (w.kind()) {
        case ImportValidationWarning::Kind::missingRoutePointExtension:
            out << QStringLiteral("missingRoutePointExtension %1").arg(w.count());
            break;
        case ImportValidationWarning::Kind::duplicateRouteName:
            out << QStringLiteral("duplicateRouteName ") + w.existing();
            break;
        case ImportValidationWarning::Kind::duplicateWaypointNames:
            out << QStringLiteral("duplicateWaypointNames %1").arg(w.count());
            break;
        // No expected list contains this text, so a warning of a kind not handled above makes the
        // comparison fail rather than pass unseen.
        default:
            out << QStringLiteral("other warning");
        }
    }
    return out;
}

// "name,lat,lon" of what gpsbabel reads from a GPX file, waypoints or route points.
QStringList gpsbabelPoints(const QString& path, bool routes)
{
    // With -r gpsbabel handles routes, without it waypoints, so one call reads only one of the
    // two.
    QStringList arguments;
    if (routes)
        arguments << QStringLiteral("-r");
    // "-F -" sends the converted table to standard output, where it is read below, so no output
    // file is needed.
    arguments << QStringLiteral("-i") << QStringLiteral("gpx") << QStringLiteral("-f") << path << QStringLiteral("-o")
              << QStringLiteral("unicsv") << QStringLiteral("-F") << QStringLiteral("-");
    QProcess process;
    // The path is empty when gpsbabel is not installed. The process then does not start, the wait
    // below returns false, and the caller gets the "failed" line.
    process.start(QStandardPaths::findExecutable(QStringLiteral("gpsbabel")), arguments);
    // Failures come back as a list with one line of text, so the comparison in the calling test
    // prints the reason. The wait is limited to 30 seconds to keep a hanging process from blocking
    // the run.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return { QStringLiteral("gpsbabel failed: ") + QString::fromUtf8(process.readAllStandardError()) };
    // A zero exit code is not enough: output on the error stream also counts as a failure, so a
    // file that is read with complaints does not pass.
    const QByteArray errors = process.readAllStandardError();
    if (!errors.isEmpty())
        return { QStringLiteral("gpsbabel complained: ") + QString::fromUtf8(errors) };
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QStringList out;
    // Row 0 holds the column titles. In the rows after it, field 1 is the latitude, field 2 the
    // longitude and field 3 the name.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // A plain split at commas, so it holds only for names without a comma, as in the test
        // data.
        const QStringList fields = lines[i].trimmed().split(u',');
        QString name = fields.value(3);
        // A quoted name loses its outer quotes, and doubled quotes inside become single ones. For
        // "Grimsel" in quotes, 9 characters, mid(1, 7) leaves the 7 letters.
        if (name.startsWith(u'"'))
            name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        out << name + u',' + fields.value(1) + u',' + fields.value(2);
    }
    return out;
}

} // namespace

// Each test gets a new simulated navigator, work folder and import service. The clock and the id
// source are fixed, so the bytes of a trip are known in advance and can be compared with
// expectedTrip(). Tests call storeDeviceData() themselves when an import should get past its
// device check, and they create the trips folder that the import writes to.
class GPXImportServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceServiceFixture> f;
    // Holds the mounted volume, the temporary base folder and the stored reference data, so one
    // test leaves nothing behind for the next.
    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<ReferenceTripManager> m_referenceTrips;
    std::unique_ptr<DeviceDataExtractionService> m_extraction;
    std::unique_ptr<TripFileNamer> m_namer;
    std::unique_ptr<GPXImportService> m_service;

    // init() creates this folder empty. The system and trips folders inside it are up to the test.
    QString volume() const { return m_work->filePath(QStringLiteral("volume")); }
    // Not created by init(): the import has to make it, and temporaryImportFailures can put a
    // plain file in its place.
    QString temporaryBase() const { return m_work->filePath(QStringLiteral("temporary")); }

    void storeDeviceData()
    {
        // The data is stored under the same id and device type that configuration() carries, which
        // is how the service finds it.
        awaitTask(m_referenceTrips->storeDeviceData(
            storedData(), kDeviceId, QStringLiteral("zumo XT2"), GarminDeviceType::zumoXT2, std::nullopt));
    }

    // The trip the service should build for the first route of `configuration()`.
    static QByteArray expectedTrip(const QString& fileName)
    {
        // The expectation is built with the template builder directly, not through the service, so
        // it checks which values the service passes on. It does not check the builder itself,
        // since both sides use it.
        const GPXImportRoute r = route(QStringLiteral("Alps"));
        TripTemplateBuilder builder;
        builder.tripName = QStringLiteral("Alps");
        builder.tripFilename = fileName;
        builder.exploreUuid = QStringLiteral("0a1b2c3d-0000-4000-8000-00000000abcd");
        // These are the two points of route(). The nameless second one must get the name
        // "Waypoint", as a trip location needs something to show.
        builder.locations = { { QStringLiteral("Start"), { 46.5, 8.25 }, true, {} },
            { QStringLiteral("Waypoint"), { 46.75, 8.5 }, true, {} } };
        // Taken from the same helper with the route and device type, so the expected trip follows
        // when the rules for preferences change.
        builder.routePreferences = TripTemplateBuilder::makeRoutePreferences(r, GarminDeviceType::zumoXT2);
        builder.deviceType = GarminDeviceType::zumoXT2;
        // Must equal what storeDeviceData() stored, because the trip is built from it.
        builder.deviceData = storedData();
        // No vehicle database on the navigator: the stored profile with the lowest id.
        builder.vehicleProfile = profile(3, QStringLiteral("Tiger"));
        return builder.build();
    }

    // Runs the import inside a device session, because importViaMTP needs the client that the
    // session hands out. Exceptions from the import come out of this call, which
    // mtpFailedUploadCountsNothing relies on.
    ImportResult importOverMTP(ImportConfiguration config, ProgressLog* log = nullptr)
    {
        const MTPDevice device = f->device();
        // Capturing by reference is sound only because awaitTask below waits for the whole
        // session: config, device and log are still in scope while the import runs.
        auto import = [&](MTPClient client) {
            return m_service->importViaMTP(config, client, device, log ? log->callback() : nullptr);
        };
        return awaitTask(f->service->withSession(device, f->downloadDirectory(), std::move(import)));
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void init()
    {
        // The order matters: the extraction service is built from the reference trips and the
        // fixture's device service, and the import service from the three objects before it.
        f = std::make_unique<DeviceServiceFixture>();
        m_work = std::make_unique<QTemporaryDir>();
        QDir().mkpath(volume());
        m_referenceTrips = std::make_unique<ReferenceTripManager>(m_work->filePath(QStringLiteral("support")));
        m_extraction = std::make_unique<DeviceDataExtractionService>(
            *m_referenceTrips, *f->service, m_work->filePath(QStringLiteral("extraction")));
        // A new namer for each test, so numbering starts again at kNow and file names do not
        // depend on which tests ran before.
        m_namer = std::make_unique<TripFileNamer>([] { return kNow; });
        // The first folder receives the temporary imports, the second the local copy of a trip on
        // its way to the navigator.
        m_service = std::make_unique<GPXImportService>(*m_referenceTrips, *m_extraction, *m_namer,
            GPXImportService::Folders { temporaryBase(), f->downloadDirectory() },
            std::make_shared<MTPSessionSerializer>(), [] { return kExploreId; });
    }
    void cleanup()
    {
        // The reverse of init(): an object is destroyed before those it was built from. The
        // fixture goes last because the extraction service was given its device service.
        m_service.reset();
        m_namer.reset();
        m_extraction.reset();
        m_referenceTrips.reset();
        m_work.reset();
        f.reset();
    }

    // ---- Validation ----

    void validation_data()
    {
        // One row describes the new document, the content already on the navigator, and the
        // findings as describe() prints them. hasExisting separates "no file at all" from a file
        // with content that cannot be used.
        QTest::addColumn<bool>("deviceData");
        QTest::addColumn<QString>("routeName");
        QTest::addColumn<bool>("emptyRouteToo");
        QTest::addColumn<QStringList>("waypointNames");
        QTest::addColumn<bool>("hasExisting");
        QTest::addColumn<QByteArray>("existing");
        QTest::addColumn<QStringList>("expected");

        // Each row has one route made by route(), whose second point lacks its extension, so this
        // warning appears in all the expected lists.
        const QStringList missingOne { "missingRoutePointExtension 1" };
        // The waypoint has the route's name in other capitals. That is no duplicate: new names are
        // compared only with those of the existing file.
        QTest::newRow("no existing file")
            << true << "Alps" << false << QStringList { "alps" } << false << QByteArray() << missingOne;
        // The names would match, but the text has no gpx root element and ends in bytes that are
        // not valid UTF-8. Such a file gives no names, and validation goes on without duplicates
        // instead of failing.
        QTest::newRow("existing file not GPX")
            << true << "Alps" << false << QStringList { "Home" } << true
            << QByteArray("<rte><name>alps</name></rte><wpt><name>home</name></wpt>\xff\xfe") << missingOne;
        // The closing gpx tag is missing, and the route is still found. The warning carries the
        // name of the new route, "Alps", not the spelling in the file.
        QTest::newRow("route named in other capitals")
            << true << "Alps" << false << QStringList {} << true
            << QByteArray("<gpx>\n<rte>\n<name>alps</name>\n</rte>")
            << QStringList { "missingRoutePointExtension 1", "duplicateRouteName Alps" };
        // The comparison must use the decoded text: the raw "R&amp;B" would never equal "R&B".
        QTest::newRow("entity decoded") << true << "R&B" << false << QStringList {} << true
                                        << QByteArray("<gpx><rte><name>R&amp;B</name></rte></gpx>")
                                        << QStringList { "missingRoutePointExtension 1", "duplicateRouteName R&B" };
        // The only name here belongs to a route point. A search for the first name after the start
        // of the route would wrongly report a duplicate.
        QTest::newRow("an unnamed route takes no point's name")
            << true << "Alps" << false << QStringList {} << true
            << QByteArray("<gpx><rte><rtept lat=\"1\" lon=\"2\"><name>ALPS</name></rtept></rte></gpx>") << missingOne;
        // Elements are recognised despite a namespace prefix and attributes, so matching on the
        // literal text "<rte>" would miss this route.
        QTest::newRow("a route with attributes, under a prefix")
            << true << "Alps" << false << QStringList {} << true
            << QByteArray("<g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\"><g:rte id=\"1\"><g:name>alps</g:name>"
                          "</g:rte></g:gpx>")
            << QStringList { "missingRoutePointExtension 1", "duplicateRouteName Alps" };
        // "Home" and "home" both match HOME, which makes 2: new waypoints are counted, not
        // distinct names. "Pass" matches only a waypoint without coordinates, which is ignored,
        // and "Sea" matches nothing. The longitude standing before the latitude makes no
        // difference.
        QTest::newRow("waypoint names, of waypoints with a position")
            << true << "Alps" << false << QStringList { "Home", "home", "Pass", "Sea" } << true
            << QByteArray("<gpx><wpt lon=\"2\" lat=\"1\">\n<name>HOME</name></wpt><wpt><name>pass</name></wpt></gpx>")
            << QStringList { "missingRoutePointExtension 1", "duplicateWaypointNames 2" };
        // Validation does not stop at the first error: both errors and the warning are reported
        // together. The count stays 1 because the empty route has no points to add.
        QTest::newRow("no device data, a route without points")
            << false << "Alps" << true << QStringList {} << false << QByteArray()
            << QStringList { "noReferenceTrip", "emptyRoute", "missingRoutePointExtension 1" };
    }
    void validation()
    {
        QFETCH(bool, deviceData);
        QFETCH(QString, routeName);
        QFETCH(bool, emptyRouteToo);
        QFETCH(QStringList, waypointNames);
        QFETCH(bool, hasExisting);
        QFETCH(QByteArray, existing);
        QFETCH(QStringList, expected);
        if (deviceData)
            storeDeviceData();
        GPXImportDocument document;
        // The empty route goes first, so the route after it must still be examined.
        if (emptyRouteToo)
            document.routes << route(QStringLiteral("Empty"), false);
        document.routes << route(routeName);
        for (const QString& name : waypointNames)
            document.waypoints << waypoint(name, { 1, 2 });
        // Without an existing file the listing is nullopt, not an empty listing.
        const ImportValidation validation = m_service->validate(document, configuration().deviceIdentity,
            hasExisting ? std::optional<CurrentGPXListing>(wl::test::listingOf(existing)) : std::nullopt);
        QCOMPARE(describe(validation), expected);
    }

    void vehicleProfileChoice_data()
    {
        QTest::addColumn<int>("active"); // -1: none
        QTest::addColumn<bool>("profiles");
        QTest::addColumn<int>("chosen"); // -1: none
        // Profile 5 is chosen although 3 is lower: the active profile goes before the lowest id.
        QTest::newRow("the active one") << 5 << true << 5;
        // Id 9 is not among the stored profiles, so the choice falls back to the lowest stored id,
        // 3, just as when no profile is active.
        QTest::newRow("active one not stored") << 9 << true << 3;
        QTest::newRow("no active one") << -1 << true << 3;
        // With no profiles at all there is no choice, even though an active id is given.
        QTest::newRow("nothing stored") << 5 << false << -1;
    }
    void vehicleProfileChoice()
    {
        QFETCH(int, active);
        QFETCH(bool, profiles);
        QFETCH(int, chosen);
        const ExtractedDeviceData data = profiles ? storedData() : ExtractedDeviceData {};
        // The test table cannot hold an absent value, so -1 stands for it in both directions and
        // is turned into nullopt here.
        const auto choice = GPXImportService::selectVehicleProfile(
            active < 0 ? std::nullopt : std::optional<quint32>(quint32(active)), data);
        QCOMPARE(choice ? int(choice->vehicleId) : -1, chosen);
    }

    // ---- Mounted volume ----

    void volumeImportWritesTheTrip()
    {
        storeDeviceData();
        // The service does not create this folder; volumeWritesThatCannotHappen shows the import
        // failing without it.
        QDir().mkpath(volume() + "/.System/Trips");
        ProgressLog log;
        ImportResult result;
        // The service prints to standard output during the import, and the output is checked
        // below. The result is assigned inside the captured call, so it is set once the capture
        // returns.
        const QByteArray output = wl::test::captureStandardOutput(
            [&] { result = awaitTask(m_service->importToMountedVolume(configuration(), volume(), log.callback())); });
        QVERIFY(std::holds_alternative<ImportSuccessInfo>(result));
        const auto& success = std::get<ImportSuccessInfo>(result);
        const QString path = volume() + "/.System/Trips/1100000000.trip";
        QCOMPARE(success.tripName, QStringLiteral("Alps"));
        QCOMPARE(success.tripFileURL, QUrl::fromLocalFile(path));
        // No Current.gpx is written on the navigator: no waypoint counts as imported.
        QCOMPARE(success.waypointsImported, 0);
        // The route counts as imported because the trip holds it. The track is not written, so it
        // stays false although the document has one.
        QVERIFY(success.routeImported);
        QVERIFY(!success.trackImported);
        QCOMPARE(wl::test::readFile(path), expectedTrip("1100000000.trip"));
        // The GPX step is reported even though it is skipped, so the progress keeps its four
        // fractions before the end.
        QCOMPARE(log.lines,
            QStringList({ "0.1 validating Validating...", "0.2 buildingTrip Building trip...",
                "0.4 writingGPX Skipping GPX (disabled)...", "0.7 uploadingTrip Writing trip...", "1 complete -" }));
        QCOMPARE(DeviceServiceFixture::serviceLines(output, "[GPXImportService]"),
            QStringList { "[GPXImportService] Current.gpx manipulation disabled via feature flag - skipping GPX "
                          "operations" });

        // The next import of the run draws the next name; no callback changes nothing.
        const ImportResult second = awaitTask(m_service->importToMountedVolume(configuration(), volume(), nullptr));
        // The same namer serves both imports, so the second draw is one higher even though the
        // clock has not moved.
        QCOMPARE(std::get<ImportSuccessInfo>(second).tripFileURL,
            QUrl::fromLocalFile(volume() + "/.System/Trips/1100000001.trip"));
    }

    // A route whose name element is empty makes a trip that the trip list reads back by a
    // name, not as a trip whose name could not be read.
    void aNamelessRouteMakesATripThatReadsBackByName()
    {
        storeDeviceData();
        QDir().mkpath(volume() + "/.System/Trips");
        // The name element is present but empty, and both points are named. The text goes through
        // the real parser, because the case depends on what the parser makes of an empty name.
        const QByteArray gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"test\">"
                               "<rte><name></name>"
                               "<rtept lat=\"46.5\" lon=\"8.25\"><name>Start</name></rtept>"
                               "<rtept lat=\"46.75\" lon=\"8.5\"><name>End</name></rtept>"
                               "</rte></gpx>\n";
        ImportConfiguration config = configuration();
        // Replaces the whole document, so the waypoints and the track of the standard
        // configuration are gone too.
        config.document = GPXImportParser(ImportDefaults {}).parse(gpx);
        QCOMPARE(config.document.routes.size(), 1);
        // Pins the starting point: the parser leaves the name empty, so the "Unnamed Route" below
        // comes from the import and not from the parser.
        QCOMPARE(config.document.routes.first().resolvedName, QString());
        ImportResult result;
        wl::test::captureStandardOutput(
            [&] { result = awaitTask(m_service->importToMountedVolume(config, volume(), nullptr)); });
        QVERIFY(std::holds_alternative<ImportSuccessInfo>(result));
        const auto& success = std::get<ImportSuccessInfo>(result);
        QCOMPARE(success.tripName, QStringLiteral("Unnamed Route"));
        ParsedTripFile summary;
        wl::test::captureStandardOutput([&] {
            // Reading the written file back is the real check: the name must be in the trip
            // itself, not only in the result, and the parser must have no warning about it.
            summary = TripFileParser::parseSummary(
                wl::test::readFile(success.tripFileURL.toLocalFile()), QStringLiteral("1100000000.trip"));
        });
        QCOMPARE(summary.name, QStringLiteral("Unnamed Route"));
        QCOMPARE(summary.parsingWarning, std::nullopt);
    }

    void volumeImportFailures_data()
    {
        // A failure is written as phase, error and recovery advice with bars between. An absent
        // recovery leaves the text ending in a bar.
        QTest::addColumn<bool>("deviceData");
        QTest::addColumn<bool>("withRoute");
        QTest::addColumn<QString>("failure");
        QTest::newRow("no device data") << false << true
                                        << "validating|No device data for this device|"
                + GPXImportService::noDeviceDataRecovery;
        QTest::newRow("no route") << true << false << "validating|No route to import|";
    }
    void volumeImportFailures()
    {
        QFETCH(bool, deviceData);
        QFETCH(bool, withRoute);
        QFETCH(QString, failure);
        if (deviceData)
            storeDeviceData();
        QDir().mkpath(volume() + "/.System/Trips");
        ProgressLog log;
        const ImportResult result = awaitTask(m_service->importToMountedVolume(
            configuration(withRoute ? QList<GPXImportRoute> { route("Alps") } : QList<GPXImportRoute> {}), volume(),
            log.callback()));
        QVERIFY(std::holds_alternative<ImportFailureInfo>(result));
        const auto& info = std::get<ImportFailureInfo>(result);
        QCOMPARE(phaseName(info.phase) + u'|' + info.error + u'|' + info.recoveryAction.value_or(QString()), failure);
        // A single report means that both failures are found before building starts. The folder
        // check below then shows that nothing was written.
        QCOMPARE(log.lines, QStringList { "0.1 validating Validating..." });
        QVERIFY(QDir(volume() + "/.System/Trips").isEmpty());
    }

    void volumeWritesThatCannotHappen()
    {
        storeDeviceData();
        // No trips folder: it is not made, and the failure is thrown.
        QVERIFY_THROWS_EXCEPTION(
            GPXImportServiceError, awaitTask(m_service->importToMountedVolume(configuration(), volume(), nullptr)));
        // The failed import must not have made the folder on the way. The test creates it itself
        // just below.
        QVERIFY(!QFileInfo::exists(volume() + "/.system"));
        // A trip of the same name is never replaced.
        QVERIFY(QDir().mkpath(volume() + "/.system/Trips"));
        // The failed import above has already drawn 1100000000, so the next draw is 1100000001,
        // and the file has to stand under that name to be in the way.
        wl::test::writeFile(volume() + "/.system/Trips/1100000001.trip", "rider's trip");
        try {
            awaitTask(m_service->importToMountedVolume(configuration(), volume(), nullptr));
            QFAIL("the import did not fail");
        } catch (const GPXImportServiceError& error) {
            // The kind is checked because a missing folder throws the same type. It also shows
            // that the lower-case ".system" folder was found.
            QCOMPARE(error.kind(), GPXImportServiceError::Kind::tripExists);
        }
        QCOMPARE(wl::test::readFile(volume() + "/.system/Trips/1100000001.trip"), QByteArray("rider's trip"));
    }

    // ---- MTP ----

    void mtpImportUploadsTheTrip()
    {
        storeDeviceData();
        f->navigator.addFolder(".System/Trips");
        f->navigator.activate();
        ProgressLog log;
        const ImportResult result = importOverMTP(configuration(), &log);
        QVERIFY(std::holds_alternative<ImportSuccessInfo>(result));
        const auto& success = std::get<ImportSuccessInfo>(result);
        QCOMPARE(success.tripName, QStringLiteral("Alps"));
        QCOMPARE(success.waypointsImported, 0);
        QVERIFY(success.routeImported);
        QVERIFY(!success.trackImported);
        // The URL names the local copy in the download folder, not a place on the navigator. The
        // copy is only a stage on the way there.
        QCOMPARE(success.tripFileURL, QUrl::fromLocalFile(f->downloadDirectory() + "/1100000000.trip"));
        QCOMPARE(f->deviceFile(".System/Trips/1100000000.trip"), expectedTrip("1100000000.trip"));
        QCOMPARE(log.lines,
            QStringList({ "0.1 validating Validating...", "0.2 buildingTrip Building trip...",
                "0.4 writingGPX Skipping GPX (disabled)...", "0.7 uploadingTrip Uploading trip...", "1 complete -" }));
        // The local copy is removed, possibly a little after the result arrives, so the test polls
        // instead of checking once.
        QTRY_VERIFY(!QFileInfo::exists(success.tripFileURL.toLocalFile()));
    }

    void mtpImportWithoutTheFolders_data()
    {
        // An empty error means that the import succeeds. Together with the other tests the rows
        // pin which spellings are accepted: ".System" and ".system", "Trips" and "trips", but not
        // the forms in capitals only.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("error");
        QTest::newRow("system folder in other capitals") << ".SYSTEM/Trips"
                                                         << ".system folder not found";
        QTest::newRow("no system folder") << "GPX"
                                          << ".system folder not found";
        // The system folder is found here, so the error is about the next level. This separates
        // the two messages.
        QTest::newRow("trips folder in other capitals") << ".system/TRIPS"
                                                        << "Trips folder not found";
        QTest::newRow("lower-case trips") << ".System/trips"
                                          << "";
    }
    void mtpImportWithoutTheFolders()
    {
        QFETCH(QString, folder);
        QFETCH(QString, error);
        storeDeviceData();
        f->navigator.addFolder(folder);
        f->navigator.activate();
        const ImportResult result = importOverMTP(configuration());
        if (error.isEmpty()) {
            QVERIFY(std::holds_alternative<ImportSuccessInfo>(result));
            QCOMPARE(f->deviceFile(folder + "/1100000000.trip"), expectedTrip("1100000000.trip"));
        } else {
            // Over MTP a missing folder gives a partial result with the flags all false, whereas
            // the import to a mounted volume throws in that case.
            QVERIFY(std::holds_alternative<ImportPartialSuccessInfo>(result));
            const auto& partial = std::get<ImportPartialSuccessInfo>(result);
            QCOMPARE(partial.tripName, QStringLiteral("Alps"));
            QCOMPARE(partial.tripFileURL, std::nullopt);
            QVERIFY(!partial.gpxWritten && !partial.tripUploaded && !partial.trackUploaded);
            QCOMPARE(partial.error, error);
            // The folders are looked up before anything is sent, so no upload may have been
            // attempted.
            QVERIFY(f->navigator.operations("upload").isEmpty());
        }
        // Checked after both outcomes: the local copy must go whether or not the trip reached the
        // navigator.
        QTRY_VERIFY(!QFileInfo::exists(f->downloadDirectory() + "/1100000000.trip"));
    }

    void mtpFailedUploadCountsNothing()
    {
        storeDeviceData();
        f->navigator.addFolder(".System/Trips");
        // The fault is tied to the exact file name, which is known in advance only because the
        // clock is fixed.
        f->navigator.setFaults(QJsonObject { { "uploadFails", QJsonArray { "1100000000.trip" } } });
        f->navigator.activate();
        // A failed upload is thrown to the caller, not turned into a partial result, so no result
        // can claim an imported route.
        QVERIFY_THROWS_EXCEPTION(std::exception, importOverMTP(configuration()));
        QVERIFY(f->deviceFolder(".System/Trips").isEmpty());
        QTRY_VERIFY(!QFileInfo::exists(f->downloadDirectory() + "/1100000000.trip"));
    }

    void mtpImportFailures_data()
    {
        QTest::addColumn<bool>("deviceData");
        QTest::addColumn<QString>("failure");
        QTest::newRow("no device data") << false
                                        << "validating|No device data for this device|"
                + GPXImportService::noDeviceDataRecovery;
        QTest::newRow("no route") << true << "validating|No route to import|";
    }
    void mtpImportFailures()
    {
        QFETCH(bool, deviceData);
        QFETCH(QString, failure);
        if (deviceData)
            storeDeviceData();
        f->navigator.addFolder(".System/Trips");
        f->navigator.activate();
        // The document has no route in either row. The first row therefore also shows the order of
        // the checks: missing device data is reported before the missing route.
        const ImportResult result = importOverMTP(configuration({}));
        QVERIFY(std::holds_alternative<ImportFailureInfo>(result));
        const auto& info = std::get<ImportFailureInfo>(result);
        QCOMPARE(phaseName(info.phase) + u'|' + info.error + u'|' + info.recoveryAction.value_or(QString()), failure);
        QVERIFY(f->navigator.operations("upload").isEmpty());
    }

    // ---- Temporary folder ----

    void temporaryImportWritesTripAndCurrentGPX()
    {
        // Checked first, so that a machine without gpsbabel gets this message instead of a
        // puzzling comparison failure further down.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("gpsbabel")).isEmpty(), "gpsbabel is not installed");
        storeDeviceData();
        ProgressLog log;
        const ImportResult result = awaitTask(m_service->importToTemporaryDirectory(configuration(), log.callback()));
        QVERIFY(std::holds_alternative<ImportSuccessInfo>(result));
        const auto& success = std::get<ImportSuccessInfo>(result);
        QCOMPARE(success.tripName, QStringLiteral("Alps"));
        // The waypoint left out by the rider is not written, so not counted.
        QCOMPARE(success.waypointsImported, 2);
        QVERIFY(success.routeImported);
        // Nothing writes the track: it is not reported as imported.
        QVERIFY(!success.trackImported);
        // The phases and fractions are those of the other imports, but the details differ.
        // uploadingTrip is reported here too, although the trip only goes into the folder.
        QCOMPARE(log.lines,
            QStringList({ "0.1 validating Checking configuration...", "0.2 buildingTrip Building trip file...",
                "0.4 writingGPX Writing Current.gpx...", "0.7 uploadingTrip Trip file ready...", "1 complete -" }));

        // A fresh folder of its own in the temporary folder, holding the trip and Current.gpx.
        const QFileInfo trip(success.tripFileURL.toLocalFile());
        // The trip's own location leads to the new folder, since the result does not name the
        // folder separately.
        QCOMPARE(trip.fileName(), QStringLiteral("1100000000.trip"));
        QCOMPARE(QFileInfo(trip.path()).path(), QFileInfo(temporaryBase()).absoluteFilePath());
        QVERIFY(QFileInfo(trip.path()).fileName().startsWith(QStringLiteral("WanderloomImport-")));
        QCOMPARE(wl::test::readFile(trip.filePath()), expectedTrip("1100000000.trip"));
        const QString gpx = trip.path() + "/Current.gpx";
        // gpsbabel serves as an independent reader of the file. "Left out" must be missing, and
        // the café stands first although the document has Grimsel first.
        QCOMPARE(gpsbabelPoints(gpx, false),
            QStringList({ QStringLiteral("Caf\u00e9 & Bar,-33.500000,151.250000"),
                QStringLiteral("Grimsel,46.570000,8.330000") }));
        // The nameless point keeps its place in the route and is listed as RPT002, while the trip
        // calls the same point "Waypoint".
        QCOMPARE(gpsbabelPoints(gpx, true),
            QStringList({ QStringLiteral("Start,46.500000,8.250000"), QStringLiteral("RPT002,46.750000,8.500000") }));

        // A second import gets a folder of its own.
        const ImportResult second = awaitTask(m_service->importToTemporaryDirectory(configuration(), nullptr));
        QVERIFY(std::get<ImportSuccessInfo>(second).tripFileURL.toLocalFile() != trip.filePath());
        // Two imports, two folders: the second neither reuses nor removes the first one.
        QCOMPARE(QDir(temporaryBase()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
    }

    void temporaryImportChoices_data()
    {
        QTest::addColumn<bool>("waypoints");
        QTest::addColumn<bool>("route");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("routePoints");
        // Turning off one choice must not touch the other: no waypoints, but both points of the
        // route.
        QTest::newRow("route only") << false << true << 0 << 2;
        QTest::newRow("waypoints only") << true << false << 2 << 0;
    }
    void temporaryImportChoices()
    {
        QFETCH(bool, waypoints);
        // This local variable hides the helper function route(), so the helper cannot be called by
        // its plain name in this test.
        QFETCH(bool, route);
        QFETCH(int, count);
        QFETCH(int, routePoints);
        storeDeviceData();
        ImportConfiguration config = configuration();
        config.importWaypoints = waypoints;
        config.importRoute = route;
        // A result of another kind makes std::get throw, which fails the test at this point.
        const auto success
            = std::get<ImportSuccessInfo>(awaitTask(m_service->importToTemporaryDirectory(config, nullptr)));
        QCOMPARE(success.waypointsImported, count);
        QCOMPARE(success.routeImported, route);
        // The trip's URL is set even when the route is not imported, and it leads to the folder
        // with Current.gpx.
        const QString gpx = QFileInfo(success.tripFileURL.toLocalFile()).path() + "/Current.gpx";
        QCOMPARE(gpsbabelPoints(gpx, false).size(), count);
        QCOMPARE(gpsbabelPoints(gpx, true).size(), routePoints);
    }

    void temporaryImportFailures_data()
    {
        QTest::addColumn<bool>("deviceData");
        QTest::addColumn<bool>("withRoute");
        QTest::addColumn<bool>("blockedFolder");
        QTest::addColumn<QString>("failure");
        // The wording differs from the other two imports: "available" occurs only here, so the
        // texts cannot be shared.
        QTest::newRow("no device data") << false << true << false
                                        << "validating|No device data available for this device|"
                + GPXImportService::noDeviceDataRecovery;
        // Found in the building phase here, while the volume and MTP imports already report a
        // missing route during validation.
        QTest::newRow("no route") << true << false << false << "buildingTrip|No route to import|";
        // The star stands for a message whose wording the test does not fix. Only its presence is
        // required, while phase and recovery advice must match exactly.
        QTest::newRow("temporary folder cannot be made")
            << true << true << true << "writingGPX|*|Check device connection and try again";
    }
    void temporaryImportFailures()
    {
        QFETCH(bool, deviceData);
        QFETCH(bool, withRoute);
        QFETCH(bool, blockedFolder);
        QFETCH(QString, failure);
        if (deviceData)
            storeDeviceData();
        // A plain file under the folder's name makes creating the folder fail, whatever the rights
        // of the user running the tests.
        if (blockedFolder)
            wl::test::writeFile(temporaryBase(), "a file where the folder should be");
        const ImportResult result = awaitTask(m_service->importToTemporaryDirectory(
            configuration(withRoute ? QList<GPXImportRoute> { route("Alps") } : QList<GPXImportRoute> {}), nullptr));
        // Here a failed write comes back as a result with phase and advice, whereas the import to
        // a mounted volume throws.
        QVERIFY(std::holds_alternative<ImportFailureInfo>(result));
        const auto& info = std::get<ImportFailureInfo>(result);
        QString got = phaseName(info.phase) + u'|' + info.error + u'|' + info.recoveryAction.value_or(QString());
        if (failure.contains(u'*')) {
            QVERIFY2(!info.error.isEmpty(), "the failure says nothing");
            got = phaseName(info.phase) + QStringLiteral("|*|") + info.recoveryAction.value_or(QString());
        }
        QCOMPARE(got, failure);
    }
};

// The generated moc source is included below because the Q_OBJECT class is defined in a source
// file. It must come after the class, whose full definition it needs.
WL_TEST_MAIN(GPXImportServiceTest)
#include "tst_GPXImportService.moc"
