// Dravon and the engine library together: the default runtime opens the real libdazudoda.so
// from the app's private library folder beside bin/ and drives a simulated navigator folder.
#include "mtp/KalamLibrary.h"
#include "mtp/MTPConfiguration.h"
#include "mtp/MTPDeviceMonitor.h"
#include "mtp/MTPDeviceStream.h"
#include "mtp/MTPErrors.h"
#include "mtp/MTPPoolCleanup.h"
#include "mtp/MTPSession.h"
#include "platform/UuidText.h"
#include "tests/engine/SimulatedNavigator.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <cstdlib>
#include <functional>

using namespace dravon;
using wl::test::SimulatedNavigator;
using wl::test::awaitTask;

namespace {

// Id of the one storage the default navigator reports; listings, uploads and folder creation in
// these tests name it.
constexpr quint32 kStorage = SimulatedNavigator::kStorage;

// Runs the task and hands back the error it ends with (or none) for the checks of the caller.
template <typename E, typename T>
std::optional<E> failureOf(QCoro::Task<T> task)
{
    // Only errors of type E are caught. Another type leaves this helper uncaught, so a wrong error
    // type cannot pass for the expected one or for success. A value the task returns is dropped.
    try {
        awaitTask(std::move(task));
    } catch (const E& error) {
        // The optional gets its own copy, because the caught object ends with this handler.
        return error;
    }
    return std::nullopt;
}

// Returns a copy of the first exact match, so callers may pass a temporary listing and keep the
// result. Tests dereference it unchecked only for names the fixture or the test itself has put
// there.
std::optional<MTPFile> findByName(const std::vector<MTPFile>& files, const QString& name)
{
    for (const MTPFile& file : files) {
        if (file.name() == name)
            return file;
    }
    return std::nullopt;
}

// Keeps the order of the listing, so comparing the result with a fixed list checks the sorting as
// well as the names.
QStringList namesOf(const std::vector<MTPFile>& files)
{
    QStringList names;
    for (const MTPFile& file : files)
        names.append(file.name());
    return names;
}

// Asks the kernel which file is mapped into this process, which proves what was really loaded and
// not just what was looked for. Returns an empty string when the library is not mapped.
QString loadedEnginePath()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    // Files under /proc report a size of 0, so the text is read whole instead of by its size.
    for (const QByteArray& line : maps.readAll().split('\n')) {
        // The address, permission, offset, device and inode columns hold no slash, so the first
        // one starts the path: "7f00-7f10 r-xp 00000000 08:01 42 /a/b.so" gives "/a/b.so".
        const qsizetype slash = line.indexOf('/');
        if (slash >= 0 && line.endsWith("/libdazudoda.so"))
            return QFile::decodeName(line.mid(slash));
    }
    return {};
}

} // namespace

// Each test gets a fresh navigator, monitor and session from init(), while the home folder lasts
// for the whole run. Files a test leaves in the home folder are therefore seen by the tests after
// it. Checks compare three views: what the session returns, what lies in the navigator's folder,
// and the log of engine calls from operations().
class DravonWithEngineTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Members are destroyed in reverse order, so session and monitor go before the navigator they
    // talk to; cleanup() keeps the same order.
    std::unique_ptr<SimulatedNavigator> m_navigator;
    std::shared_ptr<MTPDeviceMonitor> m_monitor;
    std::unique_ptr<MTPSession> m_session;

    QString home(const QString& relative) const { return QDir(m_home.path()).filePath(relative); }

    // Makes the missing parent folders first and returns the absolute path, ready to be the source
    // of an upload. The files lie under the temporary HOME, where the allowed upload folders are.
    QString writeHomeFile(const QString& relative, const QByteArray& bytes)
    {
        const QString path = home(relative);
        QDir().mkpath(QFileInfo(path).path());
        wl::test::writeFile(path, bytes);
        return path;
    }

    // A fresh navigator with .System/Trips/a.trip, GPX/ride.gpx and a top-level notes.txt.
    void makeNavigator(const std::function<void(SimulatedNavigator&)>& adjust = {})
    {
        // Tests may call this again after init() to swap the default navigator for an adjusted
        // one. The assignment has released the old navigator by the time the new one is activated
        // below.
        m_navigator = std::make_unique<SimulatedNavigator>();
        m_navigator->addFile(".System/Trips/a.trip", "TRIP-BYTES", 1700000100);
        m_navigator->addFile("GPX/ride.gpx", "<gpx/>", 1700000200);
        m_navigator->addFolder("POI");
        m_navigator->addFile("notes.txt", "hello", 1700000300);
        // An empty std::function throws when called, so the default argument has to be skipped.
        if (adjust)
            adjust(*m_navigator);
        // Comes last, so that the files and whatever adjust() changed are in place before the
        // engine can see the navigator.
        m_navigator->activate();
    }

    // Scans, then connects the session to the single device found. Every call adds a scan and its
    // clean-up to the log, which matters to tests that count entries.
    MTPDevice connectedDevice()
    {
        const std::vector<MTPDevice> devices = awaitTask(m_monitor->scanOnce());
        // QVERIFY returns without a value and cannot be used in a function that returns a device,
        // so a wrong count ends the whole program here.
        if (devices.size() != 1)
            qFatal("expected one navigator, the scan found %zu", devices.size());
        awaitTask(m_session->connect(devices.front()));
        return devices.front();
    }

    // Goes through the session's cache: a second call without a change in between does not reach
    // the engine.
    std::vector<MTPFile> root() { return awaitTask(m_session->listFiles(kStorage, MTPConfiguration::rootDirectoryId)); }

    // Lists the top folder to find the object id, then lists that id. Both listings stay in the
    // session's cache, so a test that wants a fault to show must not have listed the same folder
    // before.
    std::vector<MTPFile> childrenOf(const QString& folderName)
    {
        const std::optional<MTPFile> folder = findByName(root(), folderName);
        if (!folder)
            qFatal("no folder %s at the top of the storage", qPrintable(folderName));
        return awaitTask(m_session->listFiles(kStorage, folder->objectId()));
    }

private slots:
    // Runs once, ahead of the first init(), so the environment is set before a monitor or session
    // asks for the download folder.
    void initTestCase()
    {
        wl::test::failOnWarnings();
        // The allowed upload folders and the download folder hang off these.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home(".cache")));
        QDir().mkpath(home("Downloads"));
    }

    // The navigator is activated before the monitor and session are made, so their first engine
    // call already meets it.
    void init()
    {
        makeNavigator();
        m_monitor = MTPDeviceMonitor::create(MTPConfiguration::mtpDownloadDirectory());
        m_session = std::make_unique<MTPSession>(MTPConfiguration::mtpDownloadDirectory(), nullptr);
    }

    // Takes things down in the reverse order of init(), with the navigator's folder outliving both
    // users of the engine. Qt Test also runs this after a failed test, so the next one starts
    // afresh.
    void cleanup()
    {
        m_session.reset();
        m_monitor.reset();
        m_navigator.reset();
    }

    void engineComesFromThePrivateLibraryFolder()
    {
        // canonicalFilePath() gives an empty string for a file that does not exist, which is what
        // the check below turns into a readable message.
        const QString expected = QFileInfo(QCoreApplication::applicationDirPath() + "/../lib/wanderloom/libdazudoda.so")
                                     .canonicalFilePath();
        QVERIFY2(!expected.isEmpty(), "the build tree has no lib/wanderloom/libdazudoda.so beside bin/");
        // value(0) yields an empty string for an empty list, so a missing candidate fails the
        // comparison instead of asserting.
        QCOMPARE(KalamLibrary::defaultCandidates().value(0), QDir::cleanPath(expected));
        // No scan runs in this test: the library has to be mapped by the time init() has made the
        // monitor and session. Both sides are canonical, so symbolic links on the way make no
        // difference.
        QCOMPARE(QFileInfo(loadedEnginePath()).canonicalFilePath(), expected);
    }

    void scanFindsTheNavigator()
    {
        const std::vector<MTPDevice> first = awaitTask(m_monitor->scanOnce());
        QCOMPARE(first.size(), size_t(1));
        const MTPDevice& device = first.front();
        // Device indexes count from 1, not 0.
        QCOMPARE(device.deviceIndex(), qint64(1));
        QCOMPARE(device.name(), QStringLiteral("zumo XT2"));
        QCOMPARE(device.manufacturer(), QStringLiteral("Garmin"));
        QCOMPARE(device.model(), QStringLiteral("zumo XT2"));
        QCOMPARE(device.serialNumber(), QStringLiteral("3400000001"));
        QVERIFY(device.isConnected());
        // The simulated navigator gives no battery level, and that stays an empty optional instead
        // of becoming 0.
        QVERIFY(!device.batteryLevel());
        QCOMPARE(device.storageInfo().size(), size_t(1));
        QCOMPARE(device.storageInfo().front().storageId(), kStorage);
        QCOMPARE(device.storageInfo().front().description(), QStringLiteral("Internal Storage"));
        QCOMPARE(device.storageInfo().front().maxCapacity(), quint64(32000000000ULL));
        QCOMPARE(device.storageInfo().front().freeSpace(), quint64(8000000000ULL));
        QVERIFY(device.mtpSupportInfo());
        QCOMPARE(device.mtpSupportInfo()->deviceVersion(), QStringLiteral("7.20"));
        QCOMPARE(device.mtpSupportInfo()->mtpVersion(), QStringLiteral("1.0"));

        const std::vector<MTPDevice> second = awaitTask(m_monitor->scanOnce());
        QCOMPARE(second.size(), size_t(1));
        // The device id is the same from scan to scan, but the id() of a storage is new each time.
        // Code that has to recognise a storage again needs storageId().
        QCOMPARE(second.front().id(), device.id());
        QVERIFY(second.front().storageInfo().front().id() != device.storageInfo().front().id());

        // Each scan is followed by the engine's clean-up.
        const QList<QJsonObject> log = m_navigator->operations();
        QStringList ops;
        for (const QJsonObject& entry : log)
            ops.append(entry["op"].toString());
        // The exact list also shows that making the monitor and session in init() adds no entry to
        // the log.
        QCOMPARE(ops, QStringList({"scan", "cleanupDevicePool", "scan", "cleanupDevicePool"}));
    }

    void scanFindsEveryDeviceWithExactValues()
    {
        // The numbers are chosen to break on a narrowing step. 9007199254740993 is 2^53 + 1, which
        // a double rounds to ...992; 4294967297 is 2^32 + 1, which 32 bits cut to 1; 0x80000001
        // turns negative as a signed 32-bit number.
        makeNavigator([](SimulatedNavigator& navigator) {
            // Values beyond 32 bits (and a storage id with its top bit set) cross the seam exactly.
            QJsonObject second{{"name", "zumo XT"},
                               {"manufacturer", "Garmin"},
                               {"model", "zumo XT"},
                               {"serialNumber", "3400000002"},
                               {"storages", QJsonArray{SimulatedNavigator::storage(
                                                0x80000001u, "SD Card", "sdcard", 9007199254740993ULL, 4294967297ULL)}}};
            navigator.addDevice(second);
        });
        const std::vector<MTPDevice> devices = awaitTask(m_monitor->scanOnce());
        QCOMPARE(devices.size(), size_t(2));
        QCOMPARE(devices[1].deviceIndex(), qint64(2));
        QCOMPARE(devices[1].name(), QStringLiteral("zumo XT"));
        QCOMPARE(devices[1].storageInfo().front().storageId(), 0x80000001u);
        QCOMPARE(devices[1].storageInfo().front().maxCapacity(), quint64(9007199254740993ULL));
        QCOMPARE(devices[1].storageInfo().front().freeSpace(), quint64(4294967297ULL));
        QVERIFY(devices[0].id() != devices[1].id());
    }

    void navigatorAppearsOnTheThirdScan()
    {
        // Replaces the navigator from init(), which has not been scanned yet, so the count starts
        // with the scans below: the first two find nothing and the third finds the device.
        makeNavigator([](SimulatedNavigator& navigator) { navigator.description()["appearsOnScan"] = 3; });
        QVERIFY(awaitTask(m_monitor->scanOnce()).empty());
        QVERIFY(awaitTask(m_monitor->scanOnce()).empty());
        const std::vector<MTPDevice> third = awaitTask(m_monitor->scanOnce());
        QCOMPARE(third.size(), size_t(1));
        QCOMPARE(third.front().serialNumber(), QStringLiteral("3400000001"));
    }

    void pollingSeesTheNavigatorArrive()
    {
        makeNavigator([](SimulatedNavigator& navigator) { navigator.description()["appearsOnScan"] = 3; });
        const std::shared_ptr<MTPDeviceStream> stream = awaitTask(m_monitor->deviceStream(0.0));
        std::vector<size_t> counts;
        // Collects the size of each list until one holds a device.
        while (counts.empty() || counts.back() == 0) {
            const std::optional<std::vector<MTPDevice>> devices = awaitTask(stream->next());
            // An empty optional means the stream has ended, which must not happen while polling
            // runs; an empty list is an ordinary value.
            QVERIFY(devices);
            counts.push_back(devices->size());
        }
        // Stops the polling before the comparison, so a mismatch cannot leave it running into
        // cleanup().
        awaitTask(m_monitor->stopScanning());
        // One value arrives per scan, even when nothing changed: the second 0 is delivered and not
        // merged with the first.
        QCOMPARE(counts, std::vector<size_t>({0, 0, 1}));
    }

    // A failed scan is no answer on what is attached, never an empty list.
    void failingScanIsAnErrorOfItsOwn()
    {
        // The same monitor is used for the failing and the working scan, to show that a failure
        // does not stick.
        m_navigator->setFaults(QJsonObject{{"scanFails", true}});
        try {
            awaitTask(m_monitor->scanOnce());
            QFAIL("a failed scan gave a list of devices");
        } catch (const MTPError& error) {
            QVERIFY(error.as<MTPError::ScanFailed>());
        }
        // setFaults() is given the whole set of faults, so an empty object clears them.
        m_navigator->setFaults(QJsonObject{});
        QCOMPARE(awaitTask(m_monitor->scanOnce()).size(), size_t(1));
    }

    void listingTurnsEngineRecordsIntoFiles()
    {
        connectedDevice();
        const std::vector<MTPFile> top = root();
        // Names come sorted by character code, which puts ".System" first and upper case before
        // lower case. Hidden folders are listed like others.
        QCOMPARE(namesOf(top), QStringList({".System", "GPX", "POI", "notes.txt"}));
        const std::optional<MTPFile> notes = findByName(top, "notes.txt");
        QVERIFY(notes);
        QCOMPARE(notes->storageId(), kStorage);
        QCOMPARE(notes->size(), quint64(5));
        QVERIFY(!notes->isDirectory());
        // The type is the file extension in upper case; folders get the fixed word "folder"
        // instead.
        QCOMPARE(notes->fileType(), QStringLiteral("TXT"));
        QCOMPARE(notes->modifiedDate(), std::optional(QDateTime::fromSecsSinceEpoch(1700000300, QTimeZone::utc())));
        const std::optional<MTPFile> gpxFolder = findByName(top, "GPX");
        QVERIFY(gpxFolder->isDirectory());
        QCOMPARE(gpxFolder->fileType(), QStringLiteral("folder"));

        // Top-level objects name 0 as their parent, the way real devices report them; that
        // parent lists the same folder as the root id does.
        QCOMPARE(notes->parentId(), quint32(0));
        QCOMPARE(namesOf(awaitTask(m_session->listFiles(kStorage, notes->parentId()))), namesOf(top));

        // Sizes past 4 GiB and dates before 1970 cross the seam as they are.
        QFile big(m_navigator->storagePath() + "/GPX/big.img");
        // resize() sets the length without writing the content. 5368709121 is 5 GiB + 1 byte; cut
        // to 32 bits it would come out as 1073741825.
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(5368709121LL));
        big.close();
        m_navigator->addFile("GPX/old.gpx", "old", -86400);
        // GPX has not been listed in this test so far, so no cached listing can hide the two files
        // just added.
        const std::vector<MTPFile> gpx = awaitTask(m_session->getChildrenFiles(connectedDevice(), *gpxFolder));
        QCOMPARE(namesOf(gpx), QStringList({"big.img", "old.gpx", "ride.gpx"}));
        QCOMPARE(findByName(gpx, "big.img")->size(), quint64(5368709121ULL));
        // -86400 seconds is 31 December 1969. The file is listed all the same, but its date is an
        // empty optional.
        QVERIFY(!findByName(gpx, "old.gpx")->modifiedDate());
        const MTPFile ride = *findByName(gpx, "ride.gpx");
        QCOMPARE(ride.parentId(), gpxFolder->objectId());
        QCOMPARE(ride.fileType(), QStringLiteral("GPX"));
        QCOMPARE(ride.modifiedDate(), std::optional(QDateTime::fromSecsSinceEpoch(1700000200, QTimeZone::utc())));

        // Object ids stay the same from one listing to the next.
        QCOMPARE(findByName(awaitTask(m_session->getRootFiles(connectedDevice())), "GPX")->objectId(),
                 gpxFolder->objectId());
    }

    void listingIsCachedUntilTheSessionChangesTheDevice()
    {
        connectedDevice();
        root();
        root();
        // The log counts real engine calls: the two root() calls above add up to one "list", the
        // second being answered from the cache.
        QCOMPARE(m_navigator->operations("list").size(), 1);
        awaitTask(m_session->createFolder(kStorage, MTPConfiguration::rootDirectoryId, "Routes"));
        QVERIFY(findByName(root(), "Routes"));
        // Creating the folder dropped the cached listing, so the root() in the line above had to
        // ask the engine again; that makes two in all.
        QCOMPARE(m_navigator->operations("list").size(), 2);
    }

    void downloadWritesTheObject()
    {
        connectedDevice();
        // There is no lookup by path: each step lists one folder to learn the object id of the
        // next, here .System, then Trips, then a.trip.
        const MTPFile trips = *findByName(childrenOf(".System"), "Trips");
        const MTPFile tripFile = *findByName(awaitTask(m_session->listFiles(kStorage, trips.objectId())), "a.trip");
        const QString destination = QDir(MTPConfiguration::mtpDownloadDirectory()).filePath("a.trip");
        // The first download runs without overwrite and would be refused if an earlier test had
        // left a file here.
        QFile::remove(destination);
        awaitTask(m_session->download(tripFile.objectId(), destination, false, dravon::MTPDownloadLimit::none()));
        QCOMPARE(wl::test::readFile(destination), QByteArray("TRIP-BYTES"));

        // Without overwrite an existing file stays; with it, the file is replaced.
        wl::test::writeFile(destination, "OLD");
        const auto exists = failureOf<MTPTransferError>(m_session->download(tripFile.objectId(), destination, false, dravon::MTPDownloadLimit::none()));
        QVERIFY(exists && exists->as<MTPTransferError::FileAlreadyExistsAtDestination>());
        QCOMPARE(exists->as<MTPTransferError::FileAlreadyExistsAtDestination>()->path, destination);
        QCOMPARE(wl::test::readFile(destination), QByteArray("OLD"));
        awaitTask(m_session->download(tripFile.objectId(), destination, true, dravon::MTPDownloadLimit::none()));
        QCOMPARE(wl::test::readFile(destination), QByteArray("TRIP-BYTES"));
        // Nothing half-written is left beside it.
        QCOMPARE(QDir(MTPConfiguration::mtpDownloadDirectory()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"a.trip"}));
        // The download folder is shared by all tests, and transferFaultsBecomeTypedErrors()
        // compares its full content, so nothing may stay behind.
        QFile::remove(destination);
    }

    void uploadCreateDeleteAndRefresh()
    {
        connectedDevice();
        const MTPFile gpxFolder = *findByName(root(), "GPX");
        const QString source = writeHomeFile("Downloads/tour.gpx", "<gpx>tour</gpx>");
        // upload() takes source, parent and storage, while createFolder() takes storage, parent
        // and name. Both ids are plain 32-bit numbers, so swapping them would compile without
        // complaint.
        awaitTask(m_session->upload(source, gpxFolder.objectId(), kStorage));
        QCOMPARE(wl::test::readFile(m_navigator->storagePath() + "/GPX/tour.gpx"), QByteArray("<gpx>tour</gpx>"));
        // The new file shows up in the listing without a refresh. Its 15 bytes, checked below, are
        // the length of "<gpx>tour</gpx>".
        const std::vector<MTPFile> gpx = childrenOf("GPX");
        QCOMPARE(namesOf(gpx), QStringList({"ride.gpx", "tour.gpx"}));
        QCOMPARE(findByName(gpx, "tour.gpx")->size(), quint64(15));

        // Into the top folder, named by the root id and by the 0 of a top-level object.
        const QString second = writeHomeFile("Downloads/top.gpx", "top");
        awaitTask(m_session->upload(second, MTPConfiguration::rootDirectoryId, kStorage));
        QVERIFY(QFile::exists(m_navigator->storagePath() + "/top.gpx"));
        const QString third = writeHomeFile("Downloads/zero.gpx", "zero");
        awaitTask(m_session->upload(third, findByName(root(), "notes.txt")->parentId(), kStorage));
        QVERIFY(QFile::exists(m_navigator->storagePath() + "/zero.gpx"));

        // The umlaut and the space check that a name outside ASCII reaches the disk and comes back
        // in the listing unchanged.
        const quint32 folderId =
            awaitTask(m_session->createFolder(kStorage, gpxFolder.objectId(), QStringLiteral("Alpen Ü")));
        // Neither value may stand for a real object: 0 is the parent that top-level objects
        // report, and MTP reserves 0xFFFFFFFF.
        QVERIFY(folderId != 0 && folderId != 0xFFFFFFFFu);
        QVERIFY(QFileInfo(m_navigator->storagePath() + "/GPX/Alpen Ü").isDir());
        const std::optional<MTPFile> created = findByName(childrenOf("GPX"), QStringLiteral("Alpen Ü"));
        QVERIFY(created);
        QCOMPARE(created->objectId(), folderId);

        awaitTask(m_session->deleteObject(findByName(childrenOf("GPX"), "ride.gpx")->objectId()));
        QVERIFY(!QFile::exists(m_navigator->storagePath() + "/GPX/ride.gpx"));
        // The listing of GPX was cached just before the delete, so this also checks that deleting
        // drops it.
        QVERIFY(!findByName(childrenOf("GPX"), "ride.gpx"));

        // These two return nothing to check; the test passes if neither throws.
        awaitTask(m_session->refreshStorage(kStorage));
        awaitTask(m_session->resetDeviceCache());
    }

    void taskIdsReachTheEngineAsUpperCaseText()
    {
        connectedDevice();
        const QUuid task = QUuid::fromString(QStringLiteral("{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}"));
        // No transfer with this id is running, and the cancel still has to reach the engine. QUuid
        // itself writes lower case in braces, so the text logged below must have been converted on
        // the way.
        awaitTask(m_session->cancelTransfer(task));
        const QList<QJsonObject> cancels = m_navigator->operations("cancel");
        QCOMPARE(cancels.size(), 1);
        QCOMPARE(cancels.front()["taskId"].toString(), QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"));
    }

    void disconnectCleansUpAfterTheSession()
    {
        connectedDevice();
        root();
        awaitTask(m_session->disconnect());
        QCOMPARE(m_navigator->operations().constLast()["op"].toString(), QStringLiteral("cleanupDevicePool"));
        // After disconnect() the session has no device, which is DeviceNotFound. A device that
        // vanishes while connected gives DeviceDisconnected instead, as in
        // unpluggedNavigatorIsDisconnected().
        const auto noDevice = failureOf<MTPError>(m_session->listFiles(kStorage, MTPConfiguration::rootDirectoryId));
        QVERIFY(noDevice && noDevice->as<MTPError::DeviceNotFound>());
    }

    // Each row is a run of its own with its own init() and cleanup(), so a fault set for one row
    // does not reach the next. "internal" is the name under which faults and error texts know the
    // top folder.
    void listingFaultsBecomeTypedErrors_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("folder");
        QTest::newRow("error object for a folder") << "listError" << "GPX";
        QTest::newRow("error object for the top folder") << "listError" << "internal";
        QTest::newRow("no answer for a folder") << "listNull" << "GPX";
    }

    void listingFaultsBecomeTypedErrors()
    {
        QFETCH(QString, fault);
        QFETCH(QString, folder);
        connectedDevice();
        // The id is looked up before the fault is set. For "internal" the root() call is skipped
        // on purpose of the case: a cached top listing would answer the request below without
        // reaching the engine, and the fault would not show.
        const quint32 parent =
            folder == "internal" ? MTPConfiguration::rootDirectoryId : findByName(root(), folder)->objectId();
        m_navigator->setFaults(QJsonObject{{fault, QJsonArray{folder}}});
        if (fault == "listNull") {
            // No answer at all is taken as a lost device, while an error object from the engine
            // becomes InvalidPath with the engine's text as its reason.
            const auto error = failureOf<MTPError>(m_session->listFiles(kStorage, parent));
            QVERIFY(error && error->as<MTPError::DeviceDisconnected>());
            return;
        }
        const auto error = failureOf<MTPFileSystemError>(m_session->listFiles(kStorage, parent));
        QVERIFY(error);
        const auto* invalid = error->as<MTPFileSystemError::InvalidPath>();
        QVERIFY(invalid);
        // The path is built from the two ids, since the session is asked by number and not by
        // name. The reason does carry the folder's name, for example: Listing "GPX" failed.
        QCOMPARE(invalid->path, QStringLiteral("storageId=%1, parentId=%2").arg(kStorage).arg(parent));
        QCOMPARE(invalid->reason, QStringLiteral("Listing \"%1\" failed").arg(folder));
    }

    void unpluggedNavigatorIsDisconnected()
    {
        connectedDevice();
        const quint32 gpx = findByName(root(), "GPX")->objectId();
        // Far more scans than this test makes, so the navigator counts as absent from here on.
        m_navigator->description()["appearsOnScan"] = 1000;
        // Changing description() alters only the object in memory until write() is called.
        m_navigator->write();
        QVERIFY(awaitTask(m_monitor->scanOnce()).empty());
        // The children of GPX were not listed before, so the request cannot be met from the cache
        // and has to meet the missing device.
        const auto error = failureOf<MTPError>(m_session->listFiles(kStorage, gpx));
        QVERIFY(error && error->as<MTPError::DeviceDisconnected>());
    }

    void transferFaultsBecomeTypedErrors()
    {
        connectedDevice();
        // The ids are collected while everything works; the faults below are set in one go and
        // concern different operations, so they do not disturb one another.
        const MTPFile gpxFolder = *findByName(root(), "GPX");
        const MTPFile ride = childrenOf("GPX").front();
        m_navigator->setFaults(QJsonObject{{"downloadFails", QJsonArray{"ride.gpx"}},
                                           {"uploadFails", QJsonArray{"bad.gpx"}},
                                           {"createFolderFails", QJsonArray{"Nope"}},
                                           {"deleteFails", QJsonArray{"ride.gpx"}},
                                           {"refreshFails", true},
                                           {"resetFails", true}});

        const QString destination = QDir(MTPConfiguration::mtpDownloadDirectory()).filePath("ride.gpx");
        // A file with other content is put in place and the download may overwrite it. When the
        // download fails, that file must survive untouched and no partial file may lie beside it.
        wl::test::writeFile(destination, "KEEP");
        const auto download = failureOf<MTPTransferError>(m_session->download(ride.objectId(), destination, true, dravon::MTPDownloadLimit::none()));
        QVERIFY(download);
        const auto* downloadFailed = download->as<MTPTransferError::DownloadFailed>();
        QVERIFY(downloadFailed);
        QCOMPARE(downloadFailed->objectId, ride.objectId());
        QCOMPARE(downloadFailed->reason, QStringLiteral("Download failed"));
        QCOMPARE(wl::test::readFile(destination), QByteArray("KEEP"));
        QCOMPARE(QDir(MTPConfiguration::mtpDownloadDirectory()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"ride.gpx"}));
        QFile::remove(destination);

        const QString source = writeHomeFile("Downloads/bad.gpx", "bad");
        const auto upload = failureOf<MTPTransferError>(m_session->upload(source, gpxFolder.objectId(), kStorage));
        QVERIFY(upload);
        const auto* uploadFailed = upload->as<MTPTransferError::UploadFailed>();
        QVERIFY(uploadFailed);
        QCOMPARE(uploadFailed->sourcePath, source);
        QCOMPARE(uploadFailed->reason, QStringLiteral("Upload failed"));
        QVERIFY(!QFile::exists(m_navigator->storagePath() + "/GPX/bad.gpx"));

        // The error type follows the operation and not the cause: a folder the engine fails to
        // create is reported as InvalidFileName, with the engine's text as reason.
        const auto create = failureOf<MTPFileSystemError>(
            m_session->createFolder(kStorage, MTPConfiguration::rootDirectoryId, QStringLiteral("Nope")));
        QVERIFY(create);
        const auto* invalidName = create->as<MTPFileSystemError::InvalidFileName>();
        QVERIFY(invalidName);
        QCOMPARE(invalidName->name, QStringLiteral("Nope"));
        QCOMPARE(invalidName->reason, QStringLiteral("Create folder failed"));

        const auto remove = failureOf<MTPFileSystemError>(m_session->deleteObject(ride.objectId()));
        QVERIFY(remove);
        // The same holds for deleting: FileNotFound is reported although the file is still there,
        // as the check further down shows.
        QVERIFY(remove->as<MTPFileSystemError::FileNotFound>());
        QCOMPARE(remove->as<MTPFileSystemError::FileNotFound>()->objectId, ride.objectId());
        QVERIFY(QFile::exists(m_navigator->storagePath() + "/GPX/ride.gpx"));

        const auto refresh = failureOf<MTPError>(m_session->refreshStorage(kStorage));
        QVERIFY(refresh && refresh->as<MTPError::DeviceBusy>());
        const auto reset = failureOf<MTPError>(m_session->resetDeviceCache());
        QVERIFY(reset && reset->as<MTPError::DeviceBusy>());
    }

    void objectsTheEngineDoesNotKnowFail()
    {
        connectedDevice();
        const QString destination = QDir(MTPConfiguration::mtpDownloadDirectory()).filePath("ghost");
        // 987654 is an id that no listing has given out. Each operation turns it into its own
        // error type, and the failed download must not leave an empty file.
        const auto download = failureOf<MTPTransferError>(m_session->download(987654, destination, false, dravon::MTPDownloadLimit::none()));
        QVERIFY(download && download->as<MTPTransferError::DownloadFailed>());
        QVERIFY(!QFile::exists(destination));
        const auto remove = failureOf<MTPFileSystemError>(m_session->deleteObject(987654));
        QVERIFY(remove && remove->as<MTPFileSystemError::FileNotFound>());
        const auto create =
            failureOf<MTPFileSystemError>(m_session->createFolder(kStorage, 987654, QStringLiteral("Orphan")));
        QVERIFY(create && create->as<MTPFileSystemError::InvalidFileName>());
        // A name that would leave its folder is no folder name.
        const auto escape = failureOf<MTPFileSystemError>(
            m_session->createFolder(kStorage, MTPConfiguration::rootDirectoryId, QStringLiteral("../outside")));
        QVERIFY(escape && escape->as<MTPFileSystemError::InvalidFileName>());
        QVERIFY(!QFileInfo::exists(m_navigator->root() + "/outside"));
        const auto listing = failureOf<MTPFileSystemError>(m_session->listFiles(kStorage, 987654));
        QVERIFY(listing && listing->as<MTPFileSystemError::InvalidPath>());
    }

    void pollingAndTransfersNeverOverlapInsideTheEngine()
    {
        connectedDevice();
        const MTPFile ride = childrenOf("GPX").front();
        // The delays stretch the calls, so that a scan and a download without mutual exclusion
        // would be likely to overlap in the log.
        m_navigator->setFaults(QJsonObject{{"delayMilliseconds", QJsonObject{{"download", 5}, {"scan", 2}}}});
        const std::shared_ptr<MTPDeviceStream> stream = awaitTask(m_monitor->deviceStream(0.0));
        const QString destination = QDir(MTPConfiguration::mtpDownloadDirectory()).filePath("ride.gpx");
        for (int i = 0; i < 10; ++i)
            awaitTask(m_session->download(ride.objectId(), destination, true, dravon::MTPDownloadLimit::none()));
        awaitTask(m_monitor->stopScanning());
        // Takes the remaining values until the stream ends. The loop tests the optional and not
        // the list, so an empty list does not stop it early.
        while (awaitTask(stream->next())) {
        }
        QFile::remove(destination);

        // Entries without an end time cannot be checked for overlap and are left out.
        QList<QJsonObject> calls;
        for (const QJsonObject& entry : m_navigator->operations()) {
            if (entry.contains("ended"))
                calls.append(entry);
        }
        // With the calls sorted by start, comparing neighbours is enough. Calls at 10-15 and 15-17
        // pass, since touching is allowed; 10-15 and 14-16 fail.
        std::sort(calls.begin(), calls.end(),
                  [](const QJsonObject& a, const QJsonObject& b) { return a["started"].toInteger() < b["started"].toInteger(); });
        QCOMPARE(m_navigator->operations("download").size(), 10);
        // connectedDevice() accounts for one scan, so more than one proves that polling really ran
        // and the overlap check has something to compare.
        QVERIFY(m_navigator->operations("scan").size() > 1);
        for (qsizetype i = 1; i < calls.size(); ++i)
            QVERIFY2(calls[i]["started"].toInteger() >= calls[i - 1]["ended"].toInteger(),
                     qPrintable(calls[i - 1]["op"].toString() + " overlapped " + calls[i]["op"].toString()));
    }

    void poolCleanupAtExitReleasesThePoolAlone()
    {
        connectedDevice();
        // Counting before and after shows that the clean-up adds exactly one entry, with no scan
        // or other call alongside it.
        const qsizetype before = m_navigator->operations().size();
        MTPPoolCleanup::cleanupDevicePool();
        const QList<QJsonObject> log = m_navigator->operations();
        QCOMPARE(log.size(), before + 1);
        QCOMPARE(log.constLast()["op"].toString(), QStringLiteral("cleanupDevicePool"));
    }

    void withoutASimulatedNavigatorTheUsbBackEndFindsNothing()
    {
        // Connects while the simulated navigator is still there, so the session holds a device
        // when the variable is removed.
        connectedDevice();
        // No navigator is attached to the machine that runs the tests.
        qunsetenv("DAZUDODA_SIMULATED_DEVICE");
        // Finding no device is a successful scan with an empty list, not a ScanFailed error.
        QVERIFY(awaitTask(m_monitor->scanOnce()).empty());
        // The top folder has not been listed yet, so this request goes to the engine.
        const auto listing = failureOf<MTPError>(m_session->listFiles(kStorage, MTPConfiguration::rootDirectoryId));
        QVERIFY(listing && listing->as<MTPError::DeviceDisconnected>());
    }

    void downloadFolderIsExportedResolved()
    {
        QTemporaryDir scratch;
        QVERIFY(QDir().mkpath(scratch.filePath("real")));
        QVERIFY(QFile::link(scratch.filePath("real"), scratch.filePath("link")));
        // Below the link, "nested/Downloads" does not exist yet; creating the monitor has to make
        // it.
        const QString requested = scratch.filePath("link/nested/Downloads");
        // Only the existing part can be made canonical, as canonicalFilePath() is empty for a
        // missing path; the rest is appended as text.
        const QString resolved = QFileInfo(scratch.filePath("real")).canonicalFilePath() + "/nested/Downloads";

        // Declared outside the lambda so that the monitor outlives the capture and can scan
        // further down.
        std::shared_ptr<MTPDeviceMonitor> monitor;
        const QByteArray made = wl::test::captureStandardOutput([&] { monitor = MTPDeviceMonitor::create(requested); });
        QVERIFY(QFileInfo(resolved).isDir());
        QCOMPARE(QFile::decodeName(std::getenv("DOWNLOAD_DIR")), resolved);
        // %1 stands in both lines of the pattern, and a single arg() fills both.
        QCOMPARE(QString::fromUtf8(made), QStringLiteral("[KalamBridge] setenv result: 0, DOWNLOAD_DIR=%1\n"
                                                         "[KalamBridge] getenv DOWNLOAD_DIR: %1\n")
                                              .arg(resolved));

        // The engine still answers through the monitor made last, and a download names both folders.
        const std::vector<MTPDevice> devices = awaitTask(monitor->scanOnce());
        QCOMPARE(devices.size(), size_t(1));
        MTPSession session(requested, nullptr);
        awaitTask(session.connect(devices.front()));
        // The id is fetched before the capture starts, so the captured text holds only what
        // download() prints.
        const quint32 notes = findByName(awaitTask(session.getRootFiles(devices.front())), "notes.txt")->objectId();
        // Named through the link on purpose of the check: the printed path and the written file
        // must both be at the resolved place.
        const QString destination = requested + "/notes.txt";
        const QByteArray downloaded =
            wl::test::captureStandardOutput([&] { awaitTask(session.download(notes, destination, false, dravon::MTPDownloadLimit::none())); });
        QCOMPARE(QString::fromUtf8(downloaded),
                 QStringLiteral("[KalamBridge] downloadFile - DOWNLOAD_DIR: %1\n"
                                "[KalamBridge] downloadFile - destinationPath: %1/notes.txt\n")
                     .arg(resolved));
        QCOMPARE(wl::test::readFile(resolved + "/notes.txt"), QByteArray("hello"));

        // A session for the usual folder sets it back.
        MTPSession usual(MTPConfiguration::mtpDownloadDirectory(), nullptr);
        // DOWNLOAD_DIR belongs to the whole process, so the monitor or session made last decides
        // it. Without this step it would go on naming the scratch folder, which is deleted when
        // the test returns.
        QCOMPARE(QFile::decodeName(std::getenv("DOWNLOAD_DIR")),
                 QFileInfo(MTPConfiguration::mtpDownloadDirectory()).canonicalFilePath());
    }
};

WL_TEST_MAIN(DravonWithEngineTest)

#include "tst_DravonWithEngine.moc"
