// Device snapshots from a simulated navigator: the folders copied and their filters, the
// progress events, odd device names, failed files, cancellation and the device checks.
#include "device/MTPTransferCleanup.h"
#include "explore/DeviceSnapshotService.h"
#include "explore/SnapshotError.h"
#include "mtp/MTPDeviceMonitor.h"
#include "tests/engine/SimulatedNavigator.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace wl;
using namespace wl::test;
using dravon::MTPDevice;
using dravon::MTPFile;
using Kind = SnapshotProgressEvent::Kind;

namespace {

// init() writes this into the simulated description, so the maker check lets the ordinary tests
// through; the refusal test swaps in 4334 to trip that check.
constexpr quint16 garminVendor = 2334;

// The engine of this build may not report vendor ids yet; the scan fills them in from
// device.json the way the engine reports them, and leaves reported ones alone.
QCoro::Task<std::vector<MTPDevice>> scanWithDescribedVendor(QJsonObject description, QString downloads)
{
    // Both parameters are taken by value because a coroutine keeps its own copies across the
    // co_await, where references to the caller's objects could dangle. The monitor stays in a
    // local for the same stretch, so it lives until the scan has finished.
    const std::shared_ptr<dravon::MTPDeviceMonitor> monitor = dravon::MTPDeviceMonitor::create(downloads);
    std::vector<MTPDevice> devices = co_await monitor->scanOnce();
    for (MTPDevice& device : devices) {
        // An id is filled in only when the device reported none, the description has one, and the
        // serial numbers agree, so another attached device is never given the simulated maker.
        if (!device.vendorId() && description.contains("vendorId")
            && description["serialNumber"].toString() == device.serialNumber())
            device.setVendorId(quint16(description["vendorId"].toInt()));
    }
    co_return devices;
}

DeviceSnapshotService::DeviceScan describedScan(SimulatedNavigator& navigator, const QString& downloads)
{
    // The description is copied when this function is called, not when the scan runs. A test that
    // changes navigator.description() must therefore do so before it calls service(), or the
    // service's scan works from the old values.
    return
        [description = navigator.description(), downloads] { return scanWithDescribedVendor(description, downloads); };
}

// Hidden is needed because names such as ".System" and "..gpx" count as hidden on Unix. Links to
// folders are not followed, so a test with a link in the destination has to check the link's
// target separately.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    // The sort compares character codes, and the expected lists must be written in that order:
    // ".System" comes before "GPX", and "GPX" before "Garmin" because 'P' is less than 'a'.
    files.sort();
    return files;
}

// Each entry gets a fresh random id, so a test can tell two entries apart even when their names
// differ only in case.
MTPFile listed(const QString& name, bool isDirectory)
{
    return MTPFile(QUuid::createUuid(), 1, 0, 1, name, name, 0, std::nullopt, isDirectory, {}, std::nullopt);
}

// Clears the six folders that a new selection has switched on. Themes and POI start switched off,
// so a test can begin here and turn on just what it needs. The fixed time keeps the selection
// independent of the clock.
SnapshotSelection nothingSelected()
{
    SnapshotSelection selection(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    selection.garmin = selection.trips = selection.sqlite = selection.systemGPX = selection.gpx = selection.vehicle
        = false;
    return selection;
}

} // namespace

// Each test fills the simulated navigator with files, runs a snapshot through runSnapshot() and
// compares three things: the files at the destination, the returned totals and errors, and the
// recorded events. The navigator, both folders, the serializer and the event list are rebuilt by
// init(), so nothing carries over from one test or data row to the next.
class DeviceSnapshotServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SimulatedNavigator> m_navigator;
    // Files pass through this folder on their way from the device to the destination. Many tests
    // end by checking that it is empty again.
    std::unique_ptr<QTemporaryDir> m_downloads;
    std::unique_ptr<QTemporaryDir> m_destination;
    // Handed to every service the fixture makes, so a test can watch the run's turn from outside
    // or start competing work on the same serializer.
    std::shared_ptr<MTPSessionSerializer> m_serializer;
    // Filled in the order of arrival by runSnapshot(), and kept when the run throws, so events can
    // still be checked after a cancellation or refusal.
    QList<SnapshotProgressEvent> m_events;

    SimulatedNavigator& navigator() { return *m_navigator; }
    QString destination() const { return m_destination->path(); }

    // Takes its copy of the navigator's description here, so call it after the last change to the
    // description.
    std::unique_ptr<DeviceSnapshotService> service()
    {
        return std::make_unique<DeviceSnapshotService>(m_downloads->path(),
            std::make_shared<dravon::MTPTemporaryFileManager>(m_downloads->path()),
            describedScan(*m_navigator, m_downloads->path()), m_serializer);
    }

    MTPDevice scannedDevice()
    {
        const std::vector<MTPDevice> devices
            = awaitTask(scanWithDescribedVendor(m_navigator->description(), m_downloads->path()));
        // Calling front() on an empty vector is undefined, so a missing navigator ends the whole
        // test program here with a clear message.
        if (devices.empty())
            qFatal("the simulated navigator was not found");
        return devices.front();
    }

    // Activates the navigator first, because both the scan for the device argument and the
    // service's own scan need it in place. The service is held in a local until awaitTask()
    // returns, since the run uses it throughout. A CancelledError or SnapshotError passes through
    // to the caller.
    SnapshotResult runSnapshot(const SnapshotSelection& selection, CancellationToken token = {},
        std::function<void(const SnapshotProgressEvent&)> onEvent = {})
    {
        m_navigator->activate();
        auto snapshot = service();
        return awaitTask(snapshot->run(
            scannedDevice(), selection, destination(),
            [this, onEvent](const SnapshotProgressEvent& event) {
                // The event is stored before the callback sees it, so a callback that reads
                // m_events.size() counts the current event too.
                m_events.append(event);
                if (onEvent)
                    onEvent(event);
            },
            token));
    }

    QList<Kind> kinds() const
    {
        QList<Kind> result;
        for (const SnapshotProgressEvent& event : m_events)
            result.append(event.kind);
        return result;
    }

    // Looks at the top level of the download folder only, hidden files included; files in
    // subfolders would not show up.
    QStringList leftoverDownloads() const { return QDir(m_downloads->path()).entryList(QDir::Files | QDir::Hidden); }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // Qt Test calls this before every test function and again before every data row. Replacing a
    // QTemporaryDir deletes the previous folder with its contents.
    void init()
    {
        m_navigator = std::make_unique<SimulatedNavigator>();
        m_navigator->description()["vendorId"] = garminVendor;
        m_downloads = std::make_unique<QTemporaryDir>();
        m_destination = std::make_unique<QTemporaryDir>();
        m_serializer = std::make_shared<MTPSessionSerializer>();
        m_events.clear();
    }

    void folderDescriptorsFollowTheSelection()
    {
        SnapshotSelection selection(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        QList<SnapshotFolderDescriptor> descriptors = DeviceSnapshotService::folderDescriptors(selection);
        QStringList ids;
        for (const SnapshotFolderDescriptor& d : descriptors)
            ids.append(d.id);
        QCOMPARE(ids, (QStringList { "garmin", "trips", "sqlite", "systemGPX", "gpx", "vehicle" }));
        QCOMPARE(descriptors[1].displayName, QStringLiteral(".System/Trips/"));
        // Each path component lists the spellings accepted for it on the device, while
        // destinationPath has one fixed spelling. That is how "System/SQlite" on the device ends
        // up under ".System/SQLite" in the snapshot.
        QCOMPARE(descriptors[1].pathComponents,
            (QList<QStringList> { { ".system", ".System", "system", "System" }, { "Trips", "trips" } }));
        QCOMPARE(descriptors[2].destinationPath, QStringLiteral(".System/SQLite"));
        QCOMPARE(descriptors[2].filenameFilter, SnapshotSelection::essentialDatabaseNames());

        selection.sqliteCopyAll = true;
        selection.themes = selection.themesDateFilter = true;
        selection.poi = true;
        descriptors = DeviceSnapshotService::folderDescriptors(selection);
        // The six default folders plus themes and POI make eight. The two new ones go in after gpx
        // and before vehicle, so themes is at index 5 and POI, which has no date filter, at index
        // 6.
        QCOMPARE(descriptors.size(), 8);
        // No filter at all means that every database is copied; this differs from an empty list of
        // names.
        QCOMPARE(descriptors[2].filenameFilter, std::nullopt);
        QCOMPARE(descriptors[5].id, QStringLiteral("themes"));
        QCOMPARE(descriptors[5].dateFilter, selection.themesDateCutoff);
        QCOMPARE(descriptors[6].dateFilter, std::nullopt);
        QVERIFY(DeviceSnapshotService::folderDescriptors(nothingSelected()).isEmpty());
    }

    void findChildMatchesFoldersOnly_data()
    {
        QTest::addColumn<QStringList>("listing"); // "d:" marks a folder
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("expected"); // index in the listing, -1 for none
        // The file matches the first name exactly, yet the folder at index 1 is expected, because
        // files are passed over.
        QTest::newRow("file GPX, then folder gpx")
            << QStringList { "GPX", "d:gpx" } << QStringList { "GPX", "gpx" } << 1;
        // Position in the listing outranks exact spelling: "Gpx" at index 0 wins over "GPX" at
        // index 1, though the latter equals the wanted name.
        QTest::newRow("earliest folder wins") << QStringList { "d:Gpx", "d:GPX" } << QStringList { "GPX" } << 0;
        QTest::newRow("no candidates") << QStringList { "d:GPX" } << QStringList {} << -1;
        QTest::newRow("empty listing") << QStringList {} << QStringList { "GPX" } << -1;
        // The listing spells the last letter as "e" plus a combining accent, the wanted name as
        // one precomposed capital. Matching them takes both Unicode normalization and case
        // folding.
        QTest::newRow("canonically equivalent")
            << QStringList { QString("d:Cafe\u0301") } << QStringList { QString("CAF\u00C9") } << 0;
        QTest::newRow("no match") << QStringList { "d:Trips" } << QStringList { "GPX" } << -1;
    }
    void findChildMatchesFoldersOnly()
    {
        QFETCH(QStringList, listing);
        QFETCH(QStringList, names);
        QFETCH(int, expected);
        std::vector<MTPFile> files;
        for (const QString& entry : listing)
            files.push_back(listed(entry.startsWith("d:") ? entry.mid(2) : entry, entry.startsWith("d:")));
        const std::optional<MTPFile> match = DeviceSnapshotService::findChild(files, names);
        QCOMPARE(match.has_value(), expected >= 0);
        // Reached only when the row expects a match, as the check above has already returned
        // otherwise, so -1 is never used as an index. Ids are compared because names could be
        // equal apart from case.
        if (match)
            QCOMPARE(match->id(), files[size_t(expected)].id());
    }

    void copiesTheSelectedFolders()
    {
        navigator().addFile("Garmin/JCV/sub/a.jcv", "jcv");
        navigator().addFile("Garmin/startup.txt", "hello");
        navigator().addFile("System/Trips/Ride.trip", "TRIP");
        navigator().addFile("System/SQlite/Settings.db", "s");
        navigator().addFile("System/SQlite/vehicle_profile.db", "v");
        navigator().addFile("System/SQlite/Explore.db", "e");
        // Not one of the essential databases, so it is left out. The file below in "old" is
        // copied, which shows that the filter looks at the file name at any depth.
        navigator().addFile("System/SQlite/other.db", "o");
        navigator().addFile("System/SQlite/old/system.db", "y");
        navigator().addFile("GPX/ride.gpx", "<gpx/>");
        navigator().addFile("Vehicle/bike.srf", "srf");
        // An older copy at the destination is replaced.
        QDir().mkpath(destination() + "/GPX");
        writeFile(destination() + "/GPX/ride.gpx", "older");

        SnapshotSelection selection = nothingSelected();
        selection.garmin = selection.trips = selection.sqlite = selection.gpx = selection.vehicle = true;
        selection.poi = true;
        const SnapshotResult result = runSnapshot(selection);

        QCOMPARE(filesBelow(destination()),
            (QStringList { ".System/SQLite/Explore.db", ".System/SQLite/Settings.db", ".System/SQLite/old/system.db",
                ".System/SQLite/vehicle_profile.db", ".System/Trips/Ride.trip", "GPX/ride.gpx", "Garmin/JCV/sub/a.jcv",
                "Garmin/startup.txt", "Vehicle/bike.srf" }));
        QCOMPARE(readFile(destination() + "/GPX/ride.gpx"), QByteArray("<gpx/>"));
        QCOMPARE(result.fileCount, 9);
        // The terms follow the folders: 3 + 5 for Garmin, 4 for the trip, 1 for each of the four
        // databases, 6 for the GPX file and 3 for the vehicle, 25 bytes in all. The filtered
        // database adds nothing.
        QCOMPARE(result.byteCount, quint64(3 + 5 + 4 + 1 + 1 + 1 + 1 + 6 + 3));
        QVERIFY(result.errors.isEmpty());
        QCOMPARE(leftoverDownloads(), QStringList());

        // The folder events bracket their files; the missing POI folder is skipped.
        QCOMPARE(m_events.first(), SnapshotProgressEvent::folder(Kind::folderStarted, "garmin"));
        // The size event gives bytes, then files: "jcv" and "hello" make 8 bytes in 2 files.
        QCOMPARE(m_events[1], SnapshotProgressEvent::folderSized("garmin", 8, 2));
        QCOMPARE(m_events[2], SnapshotProgressEvent::fileStarted("a.jcv", 3));
        QCOMPARE(m_events[3], SnapshotProgressEvent::fileCompleted(3));
        // Seven events: two for the missing POI folder, then five for the vehicle folder with its
        // single file.
        const QList<SnapshotProgressEvent> tail = m_events.mid(m_events.size() - 7);
        QCOMPARE(tail,
            (QList<SnapshotProgressEvent> { SnapshotProgressEvent::folder(Kind::folderStarted, "poi"),
                SnapshotProgressEvent::folder(Kind::folderSkipped, "poi"),
                SnapshotProgressEvent::folder(Kind::folderStarted, "vehicle"),
                SnapshotProgressEvent::folderSized("vehicle", 3, 1), SnapshotProgressEvent::fileStarted("bike.srf", 3),
                SnapshotProgressEvent::fileCompleted(3),
                SnapshotProgressEvent::folder(Kind::folderCompleted, "vehicle") }));
        QCOMPARE(kinds().count(Kind::fileCompleted), 9);
    }

    // A run is one turn of the session serializer from its first event to its last, so a
    // trips reload's clean-up of the download folder meanwhile removes nothing of it.
    void aRunIsOneTurnOfTheSerializer()
    {
        navigator().addFile("GPX/ride.gpx", "<gpx/>");
        navigator().addFile("Vehicle/bike.srf", "srf");
        SnapshotSelection selection = nothingSelected();
        selection.gpx = selection.vehicle = true;
        QList<int> inFlight;
        const SnapshotResult result = runSnapshot(selection, {}, [&](const SnapshotProgressEvent& event) {
            inFlight.append(m_serializer->inFlight());
            // The clean-up is requested just as a file begins its transfer, when deleting from the
            // download folder would do the most harm. A lost file would show below as a lower
            // count or an error.
            if (event.kind == Kind::fileStarted)
                MTPTransferCleanup::removeLeftoverFiles(m_downloads->path(), *m_serializer);
        });
        QCOMPARE(result.fileCount, 2);
        QVERIFY(result.errors.isEmpty());
        // Without this check, a run that sent no events would pass the next comparison with 0
        // equal to 0.
        QVERIFY(!inFlight.isEmpty());
        // Every sample must be exactly 1: a 0 would mean that the run had let go of its turn
        // between events, a 2 that turns overlapped.
        QCOMPARE(inFlight.count(1), inFlight.size());
        QCOMPARE(m_serializer->inFlight(), 0);
    }

    void sqliteAndDateFilters_data()
    {
        QTest::addColumn<bool>("copyAll");
        QTest::addColumn<bool>("dateFilter");
        QTest::addColumn<QStringList>("expected");
        // The cutoff itself counts as recent enough: the file stamped 1700000000 is kept and the
        // one stamped a second earlier is dropped.
        QTest::newRow("essential databases, date filter on")
            << false << true << QStringList { ".System/SQLite/Settings.db", "Themes/at-cutoff.kmtf" };
        QTest::newRow("every database, date filter off")
            << true << false
            << QStringList { ".System/SQLite/Settings.db", ".System/SQLite/other.db", "Themes/at-cutoff.kmtf",
                   "Themes/before.kmtf" };
    }
    void sqliteAndDateFilters()
    {
        QFETCH(bool, copyAll);
        QFETCH(bool, dateFilter);
        const qint64 cutoff = 1700000000;
        navigator().addFile(".System/SQLite/Settings.db", "s");
        navigator().addFile(".System/SQLite/other.db", "o");
        navigator().addFile("Themes/at-cutoff.kmtf", "t", cutoff);
        navigator().addFile("Themes/before.kmtf", "t", cutoff - 1);

        SnapshotSelection selection = nothingSelected();
        selection.sqlite = selection.themes = true;
        selection.sqliteCopyAll = copyAll;
        selection.themesDateFilter = dateFilter;
        // Set in both rows, so the row with the filter off shows that the switch, not the presence
        // of a cutoff, decides whether old files are dropped.
        selection.themesDateCutoff = QDateTime::fromSecsSinceEpoch(cutoff, Qt::UTC);
        runSnapshot(selection);
        QTEST(filesBelow(destination()), "expected");
    }

    void filteredOutFolderIsSkipped()
    {
        navigator().addFile(".System/SQLite/cache.db", "c");
        SnapshotSelection selection = nothingSelected();
        selection.sqlite = true;
        const SnapshotResult result = runSnapshot(selection);
        // A folder that exists but has nothing left after filtering is reported like a missing
        // one: skipped, with no size event.
        QCOMPARE(kinds(), (QList<Kind> { Kind::folderStarted, Kind::folderSkipped }));
        QCOMPARE(result.fileCount, 0);
    }

    void nothingSelectedCopiesNothing()
    {
        navigator().addFile("GPX/ride.gpx", "x");
        const SnapshotResult result = runSnapshot(nothingSelected());
        QVERIFY(m_events.isEmpty());
        QCOMPARE(result.fileCount, 0);
        QVERIFY(result.errors.isEmpty());
        QCOMPARE(filesBelow(destination()), QStringList());
        // The navigator was still listed, so a lack of events does not mean that the device was
        // left alone.
        QVERIFY(!navigator().operations("list").isEmpty());
    }

    // A failed file is reported and the others are still copied.
    void failedDownloadIsReportedPerFile()
    {
        navigator().addFile("GPX/a.gpx", "a");
        navigator().addFile("GPX/b.gpx", "bb");
        navigator().addFile("GPX/c.gpx", "ccc");
        navigator().setFaults(QJsonObject { { "downloadFails", QJsonArray { "b.gpx" } } });
        SnapshotSelection selection = nothingSelected();
        selection.gpx = true;
        const SnapshotResult result = runSnapshot(selection);

        QCOMPARE(result.fileCount, 2);
        // Only completed files count: 1 byte for a.gpx and 3 for c.gpx, without the 2 of b.gpx.
        QCOMPARE(result.byteCount, quint64(4));
        QCOMPARE(result.errors.size(), 1);
        QCOMPARE(result.errors[0].path, QStringLiteral("GPX/b.gpx"));
        QVERIFY(!result.errors[0].message.isEmpty());
        QCOMPARE(filesBelow(destination()), (QStringList { "GPX/a.gpx", "GPX/c.gpx" }));
        // Each started file ends in either fileCompleted or fileError, and one error is enough to
        // close the folder with folderFailed in place of folderCompleted.
        QCOMPARE(kinds(),
            (QList<Kind> { Kind::folderStarted, Kind::folderSized, Kind::fileStarted, Kind::fileCompleted,
                Kind::fileStarted, Kind::fileError, Kind::fileStarted, Kind::fileCompleted, Kind::folderFailed }));
        QCOMPARE(m_events[5], SnapshotProgressEvent::fileError("GPX/b.gpx", result.errors[0].message));
        QCOMPARE(leftoverDownloads(), QStringList());
    }

    // Device names become single safe components, and nothing is written outside the
    // chosen folder, even through a symbolic link inside it; a folder is never replaced.
    void oddNamesStayInsideTheSnapshot()
    {
        navigator().addFile("GPX/back\\slash.gpx", "b");
        // Begins with two dots but is an ordinary name, so it must be kept unchanged; the
        // backslash in the file above becomes an underscore.
        navigator().addFile("GPX/..gpx", "d");
        navigator().addFile("GPX/in-the-way.gpx", "w");
        navigator().addFile("POI/escape.gpi", "p");
        QDir().mkpath(destination() + "/GPX/in-the-way.gpx");
        QTemporaryDir outside;
        // The snapshot's POI folder already exists as a link to a folder elsewhere, so a plain
        // write to "POI/escape.gpi" would land outside the destination.
        QVERIFY(QFile::link(outside.path(), destination() + "/POI"));

        SnapshotSelection selection = nothingSelected();
        selection.gpx = selection.poi = true;
        const SnapshotResult result = runSnapshot(selection);

        QCOMPARE(filesBelow(destination()), (QStringList { "GPX/..gpx", "GPX/back_slash.gpx" }));
        QVERIFY(QFileInfo(destination() + "/GPX/in-the-way.gpx").isDir());
        QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(result.errors.size(), 2);
        QCOMPARE(result.errors[0].path, QStringLiteral("GPX/in-the-way.gpx"));
        QCOMPARE(result.errors[1].path, QStringLiteral("POI/escape.gpi"));
        // Both folders count as failed, even though GPX also received two files.
        QCOMPARE(kinds().count(Kind::folderFailed), 2);
        QCOMPARE(leftoverDownloads(), QStringList());
    }

    // Cancelled midway: the file in flight is finished, nothing after it is started, the
    // run ends with the cancellation, reports nothing after it, and leaves its folder marked
    // as incomplete. Cancelled during the very last file, nothing is left to stop: the run
    // ends normally and its folder is complete.
    void cancelledRunLeavesAMarkedFolder_data()
    {
        QTest::addColumn<QString>("cancelAt");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<QStringList>("expected");
        // filesBelow() returns a sorted list, so this row relies on the marker's name sorting
        // after the "GPX/" entries.
        QTest::newRow("midway") << "b.gpx" << false
                                << QStringList { "GPX/a.gpx", "GPX/b.gpx",
                                       DeviceSnapshotService::incompleteMarkerName };
        QTest::newRow("during the last file")
            << "v.srf" << true << QStringList { "GPX/a.gpx", "GPX/b.gpx", "GPX/c.gpx", "Vehicle/v.srf" };
    }
    void cancelledRunLeavesAMarkedFolder()
    {
        QFETCH(QString, cancelAt);
        QFETCH(bool, ended);
        QFETCH(QStringList, expected);
        navigator().addFile("GPX/a.gpx", "a");
        navigator().addFile("GPX/b.gpx", "b");
        navigator().addFile("GPX/c.gpx", "c");
        navigator().addFile("Vehicle/v.srf", "v");
        SnapshotSelection selection = nothingSelected();
        selection.gpx = selection.vehicle = true;
        // The run receives a copy of this token, and cancelling the one here still stops it,
        // because copies share their state.
        CancellationToken token;
        int eventsAtCancel = -1;
        const auto cancelling = [&](const SnapshotProgressEvent& e) {
            if (e.kind == Kind::fileStarted && e.name == cancelAt) {
                token.cancel();
                // Includes the fileStarted event that triggered the cancellation: 5 events for the
                // midway row, 12 for the row that cancels during the last file.
                eventsAtCancel = int(m_events.size());
            }
        };
        bool cancelled = false;
        try {
            const SnapshotResult result = runSnapshot(selection, token, cancelling);
            QCOMPARE(result.fileCount, 4);
        } catch (const CancelledError&) {
            cancelled = true;
        }
        QCOMPARE(cancelled, !ended);
        // No event follows the cancellation in either row. The file in flight is still written,
        // but its fileCompleted is not reported, and the run that ends normally also omits the
        // last folderCompleted.
        QCOMPARE(m_events.size(), eventsAtCancel);
        QCOMPARE(filesBelow(destination()), expected);
        QCOMPARE(leftoverDownloads(), QStringList());
    }

    void finishedRunRemovesTheMarker()
    {
        navigator().addFile("GPX/a.gpx", "a");
        SnapshotSelection selection = nothingSelected();
        selection.gpx = true;
        runSnapshot(selection);
        QVERIFY(!QFileInfo::exists(destination() + "/" + DeviceSnapshotService::incompleteMarkerName));
    }

    void refusesDevicesItCannotTrust_data()
    {
        QTest::addColumn<QJsonValue>("vendorId");
        QTest::addColumn<QString>("serialAtRun");
        QTest::addColumn<bool>("withStorage");
        // The error kind travels as an int, which Qt Test can store and print without registering
        // the enum.
        QTest::addColumn<int>("expected");
        QTest::newRow("another maker") << QJsonValue(4334) << "3400000001" << true
                                       << int(SnapshotError::Kind::notANavigator);
        QTest::newRow("another navigator now attached")
            << QJsonValue(int(garminVendor)) << "3400000099" << true << int(SnapshotError::Kind::deviceNotFound);
        QTest::newRow("no storage") << QJsonValue(int(garminVendor)) << "3400000001" << false
                                    << int(SnapshotError::Kind::noStorage);
    }
    void refusesDevicesItCannotTrust()
    {
        QFETCH(QJsonValue, vendorId);
        QFETCH(QString, serialAtRun);
        QFETCH(bool, withStorage);
        QFETCH(int, expected);
        navigator().addFile("GPX/a.gpx", "a");
        // The maker and the storages are changed before the first scan, so the device passed to
        // run() already carries them.
        navigator().description()["vendorId"] = vendorId;
        if (!withStorage)
            navigator().description()["storages"] = QJsonArray();
        navigator().activate();
        const MTPDevice device = scannedDevice();
        // Changed only after the device was scanned, so the service's own scan finds whatever is
        // attached now. With a different serial number, the device asked for is no longer there.
        navigator().description()["serialNumber"] = serialAtRun;
        navigator().activate();

        auto snapshot = service();
        try {
            awaitTask(snapshot->run(
                device, SnapshotSelection(), destination(),
                [this](const SnapshotProgressEvent& e) { m_events.append(e); }, CancellationToken()));
            QFAIL("the snapshot ran");
        } catch (const SnapshotError& error) {
            QCOMPARE(int(error.kind()), expected);
        }
        // A refusal comes before the first event and before anything is written, the incomplete
        // marker included.
        QVERIFY(m_events.isEmpty());
        QCOMPARE(filesBelow(destination()), QStringList());
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// below, after the definition; without it the program would not link.
WL_TEST_MAIN(DeviceSnapshotServiceTest)
#include "tst_DeviceSnapshotService.moc"
