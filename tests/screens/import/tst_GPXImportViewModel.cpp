/*
 * Tests the import view model against a simulated navigator, once as a mounted volume and once
 * over MTP. A test typically loads a device, picks a file through a scripted chooser and then
 * compares the state, the marks on the waypoints or the files on the volume. The order of these
 * calls counts: a file chosen before any device is known ends in an error state, and the device
 * data has to be stored before a check or an import can succeed. Asynchronous calls are run to
 * their end with awaitTask before anything is compared.
 */
#include "device/DeviceIdentityService.h"
#include "device/GPXImportService.h"
#include "formats/trip/TripFileParser.h"
#include "screens/common/FileChooser.h"
#include "screens/import/GPXImportViewModel.h"
#include "tests/import/ImportFixture.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/WarningGuard.h"

#include <QSignalSpy>

using namespace wl;
using wl::test::awaitTask;
using wl::test::ImportFixture;
using wl::test::readFile;
using wl::test::writeFile;

namespace {

// Answers at once, inside choose(), so a test needs no wait for the panel itself. An unset answer
// is what a cancelled panel gives. The requests are kept, so a test can see what the chooser was
// asked.
class OneAnswerChooser : public FileChooser {
public:
    std::optional<QUrl> answer;
    QList<FileChooserRequest> requests;
    void choose(const FileChooserRequest& request, Completion done) override
    {
        requests.append(request);
        done(answer);
    }
};

// Joins kind and message into one text, so that a single comparison covers both: a failed import
// reads "error No device data", a state without a message is just its kind.
QString stateText(const ImportState& state)
{
    // The list is indexed with the number of the kind, so its order has to follow
    // ImportState::Kind. A number past its end gives an empty text and no crash.
    static const QStringList kinds { "idle", "selectingFile", "parsing", "validating", "previewReady", "configuring",
        "importing", "success", "partialSuccess", "error" };
    QString text = kinds.value(int(state.kind()));
    if (!state.message().isEmpty())
        text += QStringLiteral(" ") + state.message();
    return text;
}

} // namespace

// The objects are made anew by init() for each test function and each data row, so nothing a test
// stores or loads reaches the next one. The fixture f holds the folders and the simulated device
// that the other members work on.
class GPXImportViewModelTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ImportFixture> f;
    std::shared_ptr<GPXImportService> m_service;
    std::unique_ptr<DeviceIdentityService> m_identity;
    std::shared_ptr<Settings> m_settings;
    std::shared_ptr<OneAnswerChooser> m_chooser;
    std::unique_ptr<GPXImportViewModel> vm;

    QString volume() const { return f->volume(); }

    // Makes the volume identifiable through its GarminDevice.xml and adds the trips folder, where
    // importOnVolume looks for the result. QFile::copy does not overwrite, so a test calls this
    // once.
    void makeVolume()
    {
        QDir().mkpath(volume() + QStringLiteral("/Garmin"));
        QDir().mkpath(volume() + QStringLiteral("/.System/Trips"));
        QFile::copy(wl::test::fixturePath(QStringLiteral("device/zumo-xt2~hand.xml")),
            volume() + QStringLiteral("/Garmin/GarminDevice.xml"));
    }

    void chooseFixture()
    {
        m_chooser->answer = QUrl::fromLocalFile(wl::test::fixturePath(QStringLiteral("import/alpine-tour~hand.gpx")));
        vm->selectFile();
        // The check follows the parse on its own, so both states have to pass. What comes then may
        // be previewReady or an error, and the caller compares it.
        QTRY_VERIFY(
            vm->state().kind() != ImportState::Kind::parsing && vm->state().kind() != ImportState::Kind::validating);
    }

    // Gives one text per waypoint in document order, such as "Grimsel Hospiz: leave skip". A
    // waypoint without a conflict ends after "import" or "leave". The document has to be loaded,
    // as the optional is used without a test.
    QStringList waypointMarks() const
    {
        QStringList marks;
        for (const GPXImportWaypoint& w : vm->document()->waypoints) {
            QString text = w.name + (w.shouldImport ? QStringLiteral(": import") : QStringLiteral(": leave"));
            // A resolution other than skip is written as a rename, together with the new name.
            if (w.conflictResolution)
                text += w.conflictResolution->kind() == WaypointConflictResolution::Kind::skip
                    ? QStringLiteral(" skip")
                    : QStringLiteral(" rename ") + w.conflictResolution->newName();
            marks << text;
        }
        return marks;
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void init()
    {
        f = std::make_unique<ImportFixture>();
        m_service = std::make_shared<GPXImportService>(*f->referenceTrips, *f->extraction, *f->namer,
            GPXImportService::Folders { f->temporary(), f->device.downloadDirectory() },
            std::make_shared<MTPSessionSerializer>());
        m_identity = std::make_unique<DeviceIdentityService>(
            std::make_shared<dravon::MTPTemporaryFileManager>(f->device.downloadDirectory()));
        // The settings file lies in the fixture's own folder, so the tests neither see nor change
        // settings stored elsewhere.
        m_settings = std::make_shared<Settings>(f->workPath(QStringLiteral("defaults.ini")));
        m_chooser = std::make_shared<OneAnswerChooser>();
        // The reference trips and m_identity go in as bare pointers, so f and m_identity have to
        // outlive the view model.
        vm = std::make_unique<GPXImportViewModel>(GPXImportViewModel::Services { m_service, f->referenceTrips.get(),
            m_identity.get(), m_settings, m_chooser, f->device.downloadDirectory() });
    }
    void cleanup()
    {
        // The view model goes first because it points at objects destroyed after it. The chooser
        // is not reset here; the next init() replaces it.
        vm.reset();
        m_identity.reset();
        m_service.reset();
        // The settings write their file when they go, so they go before the folder that holds it.
        m_settings.reset();
        f.reset();
    }

    // Pins what a view model offers with nothing stored and no device: waypoints and the route are
    // to be imported, a track is not, and no device data is asked for as long as no device is
    // known.
    void initialState()
    {
        QCOMPARE(stateText(vm->state()), QStringLiteral("idle"));
        QVERIFY(vm->importWaypoints());
        QVERIFY(vm->importRoute());
        QVERIFY(!vm->importTrack());
        QCOMPARE(vm->targetStorage(), StorageTarget::internalStorage);
        QVERIFY(vm->generateTripFile());
        QCOMPARE(vm->customFolderPath(), QStringLiteral("GPX"));
        QVERIFY(!vm->needsDeviceData());
        QCOMPARE(vm->deviceCapabilities(), std::nullopt);
        QCOMPARE(vm->coordinateTolerance(), 10.0);
    }

    void importDefaults_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QString>("expected"); // symbol mode level scenic popular hills
        // This row gives the values used when nothing is stored: mode 7 and level 2, with all
        // three options on. The rows below differ from it only in what they store.
        QTest::newRow("nothing stored") << QVariantMap {} << QStringLiteral("Waypoint 7 2 111");
        QTest::newRow("routing modes kept")
            << QVariantMap { { SettingsKeys::importDefaultRoutingMode, 4 } } << QStringLiteral("Waypoint 4 2 111");
        QTest::newRow("unknown mode 5") << QVariantMap { { SettingsKeys::importDefaultRoutingMode, 5 } }
                                        << QStringLiteral("Waypoint 7 2 111");
        // Cut to one byte, 256 would become 0, which is a mode of its own. The expected 7 shows
        // that the whole number is checked before it is narrowed.
        QTest::newRow("mode beyond 255") << QVariantMap { { SettingsKeys::importDefaultRoutingMode, 256 } }
                                         << QStringLiteral("Waypoint 7 2 111");
        // Level 0 is a stored value and must not be taken for a missing one, which would give 2.
        // Scenic roads switched off give the leading 0 of "011".
        QTest::newRow("level 0 and options") << QVariantMap { { SettingsKeys::importDefaultAdventurousLevel, 0 },
            { SettingsKeys::importDefaultScenicRoads, false }, { SettingsKeys::importDefaultSymbol, "Flag, Red" } }
                                             << QStringLiteral("Flag, Red 7 0 011");
        // A level above the range is held at its upper end, 3, and does not fall back to the
        // default 2 as an unknown mode falls back to 7.
        QTest::newRow("level 9") << QVariantMap { { SettingsKeys::importDefaultAdventurousLevel, 9 } }
                                 << QStringLiteral("Waypoint 7 3 111");
    }
    // The values are stored after init() has built the view model, so importDefaults() has to read
    // the settings when it is called and cannot rely on what it found at construction.
    void importDefaults()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QString, expected);
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            m_settings->setValue(it.key(), it.value());
        const ImportDefaults d = vm->importDefaults();
        QCOMPARE(QStringLiteral("%1 %2 %3 %4%5%6")
                     .arg(d.waypointSymbol)
                     .arg(int(numericRawValue(d.routingMode)))
                     .arg(d.adventurousLevel)
                     .arg(int(d.scenicRoads))
                     .arg(int(d.popularPaths))
                     .arg(int(d.hillsAndCurves)),
            expected);
        QCOMPARE(d.transportationMode, GPXTransportationMode::motorcycling);
    }

    // A navigator without device data needs them; once they exist, a new load says so.
    void volumeIdentification()
    {
        makeVolume();
        QSignalSpy changed(vm.get(), &GPXImportViewModel::deviceChanged);
        awaitTask(vm->loadDeviceIdentity(QUrl::fromLocalFile(volume())));
        QCOMPARE(vm->deviceIdentity()->deviceId, ImportFixture::kDeviceId);
        QVERIFY(vm->needsDeviceData());
        QCOMPARE(vm->deviceCapabilities()->tripFileVariant, TripFileVariant::xt2);
        // Counted before the second load: one load announces the device once.
        QCOMPARE(changed.count(), 1);
        f->storeDeviceData(GarminDeviceType::zumoXT2);
        awaitTask(vm->loadDeviceIdentity(QUrl::fromLocalFile(volume())));
        QVERIFY(!vm->needsDeviceData());
        QVERIFY(vm->hasReferenceTrip());
    }

    // A failed MTP load keeps the identity of the volume loaded before, but the source is
    // the MTP device now.
    void failedMTPLoadKeepsIdentity()
    {
        makeVolume();
        awaitTask(vm->loadDeviceIdentity(QUrl::fromLocalFile(volume())));
        // No GarminDevice.xml is added to this navigator, as mtpCheckFetchesCurrentGPX does, so
        // the connection succeeds and the identification fails.
        f->device.navigator.activate();
        const dravon::MTPDevice device = f->device.device();
        const dravon::MTPClient client = f->device.service->clientFactory()(
            f->device.downloadDirectory(), f->device.service->temporaryFileManager());
        awaitTask(client.session()->connect(device));
        awaitTask(vm->loadDeviceData(device, client));
        QCOMPARE(vm->deviceIdentity()->deviceId, ImportFixture::kDeviceId);
        QVERIFY(vm->errorMessage()->startsWith(QStringLiteral("Failed to identify device: ")));
        QCOMPARE(vm->volumeURL(), std::nullopt);
        QVERIFY(vm->mtpClient() && vm->mtpDevice());
    }

    // Without an answer the view model stays idle and has no document, although the chooser was
    // asked.
    void cancelledPanel()
    {
        m_chooser->answer.reset();
        vm->selectFile();
        QCOMPARE(stateText(vm->state()), QStringLiteral("idle"));
        QCOMPARE(vm->document(), std::nullopt);
        QCOMPARE(m_chooser->requests.first().title, QStringLiteral("Select a GPX file to import"));
    }

    // The check needs a device and ends in an error, but the parsed document is kept. A later
    // validateDocument() can therefore work on it without the file being chosen again.
    void checkBeforeDeviceLoad()
    {
        chooseFixture();
        QCOMPARE(stateText(vm->state()), QStringLiteral("error No document or device identity"));
        QVERIFY(vm->document());
    }

    // On a volume: the navigator's Current.gpx marks the waypoint it already holds, and a
    // missing device data file stops the check with its message.
    void volumeCheckMarksDuplicates()
    {
        makeVolume();
        QDir().mkpath(volume() + QStringLiteral("/GPX"));
        // The first waypoint matches the tour's Grimsel Hospiz in place, and in name but for the
        // capitals, so the tour's own is skipped. The second shares only the name of Furka
        // Viewpoint and lies far away, so the tour's waypoint is kept under a new name, "Furka
        // Viewpoint 1". In the first one lon stands before lat, which must make no difference.
        writeFile(volume() + QStringLiteral("/GPX/Current.gpx"),
            "<gpx><wpt lon=\"8.33\" lat=\"46.57\"><name>GRIMSEL HOSPIZ</name></wpt>"
            "<wpt lat=\"1\" lon=\"1\"><name>Furka Viewpoint</name></wpt></gpx>");
        awaitTask(vm->loadDeviceIdentity(QUrl::fromLocalFile(volume())));
        chooseFixture();
        QCOMPARE(stateText(vm->state()),
            QStringLiteral("error No device data available for this device. Connect the device and extract data once "
                           "via Settings or the import sheet."));
        // The data arrives after the failed check. Calling validateDocument() is enough to repeat
        // it on the document already loaded, with no new choice of file and no new load of the
        // device.
        f->storeDeviceData(GarminDeviceType::zumoXT2);
        awaitTask(vm->validateDocument());
        QCOMPARE(stateText(vm->state()), QStringLiteral("previewReady"));
        QCOMPARE(waypointMarks(),
            QStringList({ "Grimsel Hospiz: leave skip", "Furka Viewpoint: import rename Furka Viewpoint 1",
                "Café Andermatt: import" }));
    }

    // A Current.gpx that is a link leading off the volume is not read for the check, not even
    // to a GPX file: none of its waypoints marks one of the file's.
    void volumeCheckFollowsNoLinkOffTheVolume()
    {
        makeVolume();
        QDir().mkpath(volume() + QStringLiteral("/GPX"));
        // The content is the waypoint that marks Grimsel Hospiz as a duplicate in
        // volumeCheckMarksDuplicates. Had the link been followed, the first mark below would read
        // "leave skip".
        WL_MAKE_HOSTILE_ENTRY(test::HostileEntry::linkLeadingOut, volume() + QStringLiteral("/GPX/Current.gpx"),
            "<gpx><wpt lon=\"8.33\" lat=\"46.57\"><name>GRIMSEL HOSPIZ</name></wpt></gpx>");
        awaitTask(vm->loadDeviceIdentity(QUrl::fromLocalFile(volume())));
        f->storeDeviceData(GarminDeviceType::zumoXT2);
        chooseFixture();
        awaitTask(vm->validateDocument());
        QCOMPARE(stateText(vm->state()), QStringLiteral("previewReady"));
        QCOMPARE(waypointMarks(),
            QStringList({ "Grimsel Hospiz: import", "Furka Viewpoint: import", "Café Andermatt: import" }));
    }

    // Over MTP the navigator's Current.gpx is fetched for the check, and its copy is gone afterwards.
    void mtpCheckFetchesCurrentGPX()
    {
        f->device.navigator.addFile(QStringLiteral("Garmin/GarminDevice.xml"),
            readFile(wl::test::fixturePath(QStringLiteral("device/zumo-xt2~hand.xml"))));
        // Folder and file are written in another case than GPX/Current.gpx on the volume, so the
        // search over MTP must not depend on case. The waypoint has both name and place of the
        // tour's Furka Viewpoint and leads to a skip, not a rename.
        f->device.navigator.addFile(QStringLiteral("gpx/CURRENT.gpx"),
            "<gpx><wpt lat=\"46.625\" lon=\"8.4125\"><name>Furka Viewpoint</name></wpt></gpx>");
        f->device.navigator.activate();
        f->storeDeviceData(GarminDeviceType::zumoXT2);
        const dravon::MTPDevice device = f->device.device();
        const dravon::MTPClient client = f->device.service->clientFactory()(
            f->device.downloadDirectory(), f->device.service->temporaryFileManager());
        awaitTask(client.session()->connect(device));
        awaitTask(vm->loadDeviceData(device, client));
        QVERIFY(!vm->needsDeviceData());
        chooseFixture();
        QCOMPARE(stateText(vm->state()), QStringLiteral("previewReady"));
        QCOMPARE(waypointMarks(),
            QStringList({ "Grimsel Hospiz: import", "Furka Viewpoint: leave skip", "Café Andermatt: import" }));
        QCOMPARE(QDir(f->device.downloadDirectory()).entryList({ QStringLiteral("CurrentCheck-*") }, QDir::Dirs),
            QStringList());

        // Without a GPX folder there is nothing to compare with.
        QDir(f->device.navigator.storagePath() + QStringLiteral("/gpx")).removeRecursively();
        // The missing folder gives an empty optional and not an error, so the caller can tell
        // "nothing to compare" from a fetch that failed.
        const std::optional<CurrentGPXListing> none = awaitTask(vm->fetchCurrentGPXOverMTP(client.session(), device));
        QCOMPARE(none, std::nullopt);
    }

    // Editing a point of one route keeps every route of the document; an unknown id changes nothing.
    void editsKeepOtherRoutes()
    {
        const QString file = f->workPath(QStringLiteral("two-routes.gpx"));
        writeFile(file,
            "<gpx version=\"1.1\"><wpt lat=\"1\" lon=\"1\"><name>W</name></wpt>"
            "<rte><name>First</name><rtept lat=\"1\" lon=\"1\"><name>A</name></rtept></rte>"
            "<rte><name>Second</name><rtept lat=\"2\" lon=\"2\"><name>B</name></rtept>"
            "<rtept lat=\"3\" lon=\"3\"><name>C</name></rtept></rte></gpx>");
        // No device is loaded, so the check after the parse cannot succeed. The document is there
        // all the same, and it is all the test waits for.
        m_chooser->answer = QUrl::fromLocalFile(file);
        vm->selectFile();
        QTRY_VERIFY(vm->document());
        // A copy, taken before the edits: a reference into the document might not survive them,
        // and the old isViaPoint is compared further down.
        const GPXImportRoutePoint target = vm->document()->routes.at(1).points.at(1);

        // Level 9 lies above the range and has to arrive as 3. The last three arguments are scenic
        // roads, popular paths and hills and curves, in that order.
        vm->updateRoutePoint(target.id, RoutingMode::direct, 9, false, true, false);
        QCOMPARE(vm->document()->routes.size(), 2);
        QCOMPARE(vm->document()->routes.at(0).name, QStringLiteral("First"));
        const GPXImportRoutePoint edited = vm->document()->routes.at(1).points.at(1);
        QCOMPARE(edited.routingMode, RoutingMode::direct);
        QCOMPARE(edited.adventurousLevel, 3);
        QVERIFY(!edited.scenicRoads && edited.popularPaths && !edited.hillsAndCurves);

        vm->toggleViaPoint(target.id);
        QCOMPARE(vm->document()->routes.at(1).points.at(1).isViaPoint, !target.isViaPoint);
        QCOMPARE(vm->document()->routes.size(), 2);

        const QUuid waypointId = vm->document()->waypoints.first().id;
        vm->setWaypointSymbol(waypointId, QStringLiteral("Flag, Red"));
        // A waypoint of a newly read file is set to be imported, so one toggle has to clear the
        // mark.
        vm->toggleWaypointImport(waypointId);
        QCOMPARE(vm->document()->waypoints.first().resolvedSymbol, QStringLiteral("Flag, Red"));
        QVERIFY(!vm->document()->waypoints.first().shouldImport);
        QCOMPARE(vm->document()->routes.size(), 2);

        // The spy is made after the edits that took effect, so it counts just what the four calls
        // with unknown ids cause, which has to be nothing.
        QSignalSpy changed(vm.get(), &GPXImportViewModel::documentChanged);
        vm->updateRoutePoint(QUuid::createUuid(), RoutingMode::direct, 0, true, true, true);
        vm->toggleViaPoint(QUuid::createUuid());
        vm->setWaypointSymbol(QUuid::createUuid(), QStringLiteral("x"));
        vm->toggleWaypointImport(QUuid::createUuid());
        QCOMPARE(changed.count(), 0);
    }

    // Without the device data file nothing is imported; with it the trip reaches the volume.
    void importOnVolume()
    {
        makeVolume();
        awaitTask(vm->loadDeviceIdentity(QUrl::fromLocalFile(volume())));
        // The check that follows the choice already fails for want of device data. The document is
        // kept, so startImport() gets far enough to report the missing data itself.
        chooseFixture();
        awaitTask(vm->startImport());
        QCOMPARE(stateText(vm->state()), QStringLiteral("error No device data"));
        QCOMPARE(*vm->errorMessage(),
            QStringLiteral(
                "No device data available for this device. Extract it once via Settings or the import sheet."));
        QCOMPARE(QDir(volume() + QStringLiteral("/.System/Trips")).entryList(QDir::Files), QStringList());

        f->storeDeviceData(GarminDeviceType::zumoXT2);
        // Device and check are brought up to date before the second start, so the import works
        // with the data stored just now and with marks made from it.
        awaitTask(vm->loadDeviceIdentity(QUrl::fromLocalFile(volume())));
        awaitTask(vm->validateDocument());
        awaitTask(vm->startImport());
        QCOMPARE(stateText(vm->state()), QStringLiteral("success"));
        QCOMPARE(vm->importProgress()->phase, ImportProgress::Phase::complete);
        const QStringList trips = QDir(volume() + QStringLiteral("/.System/Trips")).entryList(QDir::Files);
        QCOMPARE(trips.size(), 1);
        // The trip is read back with the parser, so the test proves more than that a file appeared
        // in the folder.
        const ParsedTripFile summary = TripFileParser::parseSummary(
            readFile(volume() + QStringLiteral("/.System/Trips/") + trips.first()), trips.first());
        QCOMPARE(summary.name, QStringLiteral("Pass Loop"));

        // reset() ends the run but not the link to the device: document, progress and state go,
        // while the identity and its reference trip stay ready for the next file.
        vm->reset();
        QCOMPARE(stateText(vm->state()), QStringLiteral("idle"));
        QCOMPARE(vm->importProgress(), std::nullopt);
        QCOMPARE(vm->document(), std::nullopt);
        QVERIFY(vm->deviceIdentity());
        QVERIFY(vm->hasReferenceTrip());
    }

    // With nothing to import the call sets its message and leaves the state idle, whereas missing
    // device data, as in importOnVolume, ends in an error state.
    void importWithoutDocument()
    {
        awaitTask(vm->startImport());
        QCOMPARE(*vm->errorMessage(), QStringLiteral("Missing document or device"));
        QCOMPARE(stateText(vm->state()), QStringLiteral("idle"));
    }
};

WL_TEST_MAIN(GPXImportViewModelTest)
#include "tst_GPXImportViewModel.moc"
