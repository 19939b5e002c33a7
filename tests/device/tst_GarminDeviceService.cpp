// The device file service against simulated navigators: the engine library itself runs, and
// its operation log tells which engine calls were made.
#include "tests/device/DeviceServiceFixture.h"
#include "tests/support/WarningGuard.h"

#include "mtp/MTPDeviceMonitor.h"
#include "mtp/MTPErrors.h"
#include "mtp/MTPProtocolEngine.h"
#include "mtp/MTPSession.h"
#include "platform/SafePath.h"
#include "tests/support/HostileFiles.h"

#include <QRegularExpression>
#include <QUrl>

using namespace wl;
using dravon::MTPClient;
using dravon::MTPDevice;
using wl::test::awaitTask;
using wl::test::DeviceServiceFixture;

namespace {

// Runs a task to its end and hands back a copy of the E it threw. A task that succeeds gives
// nullopt, so callers check the result before reading it. An exception of another type is not
// caught here and leaves the helper. E is named by the caller and T is deduced, which lets one
// helper serve tasks of different result types.
template <typename E, typename T> std::optional<E> failureOf(QCoro::Task<T> task)
{
    try {
        // QCoro tasks can be moved but not copied, so the task is handed on with std::move and is
        // spent afterwards.
        awaitTask(std::move(task));
    } catch (const E& error) {
        return error;
    }
    return std::nullopt;
}

// Every file below `folder`, hidden ones too, with its size.
QMap<QString, qint64> filesBelow(const QString& folder)
{
    // The map is ordered by full path, so two snapshots of a folder compare equal whatever order
    // the directory iterator delivered. Folders themselves leave no entry.
    QMap<QString, qint64> files;
    // Without QDir::Hidden, names with a leading dot would be missed on Unix, and a leftover could
    // hide there.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        files.insert(it.filePath(), it.fileInfo().size());
    }
    return files;
}

template <typename Item> QStringList namesOf(const QList<Item>& items)
{
    // The order of the items is kept. A test that compares the result directly therefore checks
    // the sorting of the listing too; one that does not care about order sorts the names first.
    QStringList names;
    for (const Item& item : items)
        names.append(item.name);
    return names;
}

// Describes a further device for SimulatedNavigator::addDevice. Its storage id, 131073, differs
// from the 65537 of the main device, and "second" is the key under which tests reach its files, as
// in storagePath("second"). A vendorId of 0 leaves the member out of the description altogether.
QJsonObject secondNavigator(const QString& serial, qint64 vendorId)
{
    QJsonObject device { { "name", "zumo XT" }, { "manufacturer", "Garmin" }, { "model", "zumo XT" },
        { "serialNumber", serial },
        { "storages", QJsonArray { wl::test::SimulatedNavigator::storage(131073, "Internal Storage", "second") } } };
    if (vendorId)
        device["vendorId"] = vendorId;
    return device;
}

// A navigator whose listings report names no file system would hold: the engine is scripted
// in memory, with one trips folder whose entries carry the given names.
class HostileNamesEngine final : public dravon::MTPProtocolEngine {
public:
    // Object ids follow from the position of a name, so two engines made with the same names agree
    // on every id. The last test but one relies on this: it gives one engine to the session and
    // another to the device monitor.
    explicit HostileNamesEngine(QStringList names)
        : m_names(std::move(names))
    {
    }

    // Reports one device with one storage. The vendor id has to be the one the service looks for,
    // or findDevice would pass the device over and no listing would start.
    std::vector<dravon::MTPEngineDevice> scan() override
    {
        dravon::MTPEngineDevice device;
        device.id = 1;
        device.name = QStringLiteral("zumo XT2");
        device.serialNumber = QStringLiteral("3400000001");
        device.storage = { { 65537, QStringLiteral("Internal Storage"), 8000000000ULL, 32000000000ULL } };
        device.vendorId = quint16(DeviceServiceFixture::kGarminVendor);
        return { device };
    }
    // The tree is three levels deep and is chosen by the parent id alone: the root holds .System
    // (id 1), that holds Trips (id 2), and any other parent yields the scripted names.
    std::vector<dravon::MTPEngineFile> listFiles(quint32 storageId, quint32 parentId) override
    {
        if (parentId == dravon::MTPConfiguration::rootDirectoryId)
            return { { 1, parentId, storageId, QStringLiteral(".System"), 0, true, 0 } };
        if (parentId == 1)
            return { { 2, parentId, storageId, QStringLiteral("Trips"), 0, true, 0 } };
        std::vector<dravon::MTPEngineFile> files;
        // Ids begin at 100, clear of the folder ids 1 and 2. The third name, at index 2, gets id
        // 102 and is listed at 8 bytes, the length of "trip 102", which is also what downloadFile
        // writes for it.
        for (int i = 0; i < m_names.size(); ++i)
            files.push_back(
                { quint32(100 + i), 2, storageId, m_names[i], quint64(contentOf(100 + i).size()), false, 0 });
        return files;
    }
    // The overrides for creating, deleting, uploading and refreshing answer with fixed values and
    // change nothing, so the scripted tree stays the same whatever is called.
    quint32 createFolder(quint32, quint32, const QString&) override { return 0; }
    qint32 deleteObject(quint32) override { return 0; }
    // The bytes depend on the object id and not on the name or path. A failed open or a short
    // write is thrown as a transfer error, so a path the file system turns down ends as a failed
    // download and not as an empty copy.
    void downloadFile(quint32 objectId, const QString& destinationPath, const QUuid&) override
    {
        QFile file(destinationPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(contentOf(objectId)) != contentOf(objectId).size())
            throw dravon::MTPTransferError(
                dravon::MTPTransferError::DownloadFailed { objectId, QStringLiteral("Download failed") });
    }
    void cancelTask(const QUuid&) override { }
    qint32 uploadFile(const QString&, quint32, quint32, const QUuid&) override { return 0; }
    qint32 refreshStorage(quint32) override { return 1; }
    qint32 resetDeviceCache() override { return 1; }
    void cleanup() override { }

    // Static, so a test can work out the expected bytes without an engine at hand; its engines are
    // owned by the session and the monitor. Since the id is part of the content, a copy mixed up
    // with another trip's shows at once.
    static QByteArray contentOf(quint32 objectId) { return "trip " + QByteArray::number(objectId); }

private:
    QStringList m_names;
};

} // namespace

// A typical test describes the simulated navigator first, with its files, folders and faults, then
// calls activate(), and after that drives the service and compares the result with the device's
// files, the operation log and the journal. The fixture holds all of this state, so tests share
// nothing through the class but the pointer to it.
class GarminDeviceServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceServiceFixture> f;

    // Runs an operation inside a session scope of the service and returns what the operation's
    // task yields. The operation is called with the MTPClient of that scope. Because the task is
    // awaited before returning, the local `device` outlives the whole scope, and so do locals the
    // caller's lambda captured by reference.
    template <typename Operation> auto inSession(Operation operation)
    {
        const MTPDevice device = f->device();
        return awaitTask(f->service->withSession(device, f->downloadDirectory(), std::move(operation)));
    }

private slots:
    // Qt Test calls this once, before the first test function, so the guard is in place for the
    // whole run.
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // Qt Test calls init() and cleanup() around each test function and around each of its data
    // rows. A row therefore starts with a fresh navigator, journal and operation log and cannot
    // see what an earlier row left.
    void init() { f = std::make_unique<DeviceServiceFixture>(); }
    void cleanup() { f.reset(); }

    // Each kind of navigator file is held to its limit over MTP: one listed larger is refused
    // before a byte of it comes, one that grows past it while it comes is stopped and what came
    // is removed. The refusal names the file, its kind and the limit.
    void downloadsPastTheirKindsLimitAreRefused_data()
    {
        // `listedSmaller` chooses between the two refusals: false means the listed size already
        // passes the limit, true means the listing looks harmless and the bytes that arrive pass
        // it. `message` is the whole text expected, not a part of it.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("listedSmaller");
        QTest::addColumn<QString>("message");
        // Megabytes are binary here: 64 MB is 67,108,864 bytes, and the 600 MB rows are
        // 629,145,600 bytes long.
        constexpr qint64 mb = qint64(1) << 20;
        // The four-argument arg() fills the numbered places in one pass, so their order in the
        // text is free; the second template has %4 before %3. With the trip row's arguments this
        // one reads: The trip file “big.trip” is 600 MB; trip files over 64 MB are not read. The
        // 600 is fixed in the text, so the rows using it must have that size.
        const QString refused = QString::fromUtf8("The %1 \u201c%2\u201d is 600 MB; %3 over %4 MB are not read.");
        const QString grew
            = QString::fromUtf8("The %1 \u201c%2\u201d grew past %4 MB while it was downloaded; %3 over %4 MB are not read.");
        // 600 MB lies above even the widest limit in the table, the 512 MB of POI files and
        // navigator databases, so one size serves all five kinds.
        QTest::newRow("trip listed at 600 MB") << "trip" << ".System/Trips/big.trip" << 600 * mb << false
                                               << refused.arg("trip file", "big.trip", "trip files", "64");
        QTest::newRow("theme listed at 600 MB") << "theme" << "Themes/Map/Big.kmtf" << 600 * mb << false
                                                << refused.arg("theme", "Big.kmtf", "themes", "16");
        QTest::newRow("POI file listed at 600 MB") << "poi" << "POI/Big.gpi" << 600 * mb << false
                                                   << refused.arg("POI file", "Big.gpi", "POI files", "512");
        QTest::newRow("vehicle listed at 600 MB") << "vehicle" << "Vehicle/Big.srf" << 600 * mb << false
                                                  << refused.arg("vehicle file", "Big.srf", "vehicle files", "64");
        QTest::newRow("settings database listed at 600 MB")
            << "settings" << ".System/SQLite/settings.db" << 600 * mb << false
            << refused.arg("navigator database", "settings.db", "navigator databases", "512");
        // Listed at a few bytes, these hold a megabyte more than the limit when they are fetched.
        QTest::newRow("trip growing past 64 MB") << "trip" << ".System/Trips/big.trip" << 65 * mb << true
                                                 << grew.arg("trip file", "big.trip", "trip files", "64");
        QTest::newRow("theme growing past 16 MB") << "theme" << "Themes/Map/Big.kmtf" << 17 * mb << true
                                                  << grew.arg("theme", "Big.kmtf", "themes", "16");
        QTest::newRow("vehicle growing past 64 MB") << "vehicle" << "Vehicle/Big.srf" << 65 * mb << true
                                                    << grew.arg("vehicle file", "Big.srf", "vehicle files", "64");
    }
    void downloadsPastTheirKindsLimitAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, path);
        QFETCH(qint64, size);
        QFETCH(bool, listedSmaller);
        QFETCH(QString, message);
        const QString name = QFileInfo(path).fileName();
        // The file is entered empty and then brought to its size on disk through the path addFile
        // returns, so no buffer of hundreds of megabytes is built for it.
        wl::test::makeSparseFile(f->navigator.addFile(path, {}), size);
        // A failed Qt Test check returns from the function it stands in and no further. Without
        // this look at the test's state, a failure inside the helper would let the test run on
        // with a file of the wrong size.
        if (QTest::currentTestFailed())
            return;
        // The navigator then lists the file at 1000 bytes while it holds, for the trip row, 65 MB
        // or 68,157,440 bytes. The check of the listed size passes, and the limit has to be kept
        // while the bytes come in.
        if (listedSmaller)
            f->navigator.setFaults(QJsonObject { { "listedSizes", QJsonObject { { name, 1000 } } } });
        f->navigator.activate();
        const MTPDevice device = f->device();
        QDir().mkpath(f->downloadDirectory());
        // Taken before anything is listed or fetched and compared again at the end, so a partial
        // copy left behind shows as an extra entry.
        const QMap<QString, qint64> before = filesBelow(f->downloadDirectory());
        f->clearOperations();

        QString refusal;
        // Keeps the text of whatever the task throws. If nothing is thrown, `refusal` stays empty
        // and the comparison with `message` fails. The parameter is generic because the downloads
        // differ in result type: the settings database comes as an optional path.
        auto refusalOf = [&refusal](auto task) {
            try {
                awaitTask(std::move(task));
            } catch (const std::exception& error) {
                refusal = QString::fromUtf8(error.what());
            }
        };
        // Trips take another way than the other kinds: listing them already downloads them, so the
        // refusal does not come out as an exception but as a logged line and an entry in `unread`.
        if (kind == "trip") {
            TripListing listing;
            const QByteArray output = wl::test::captureStandardOutput([&] {
                listing = inSession([&](MTPClient client) {
                    return f->service->listTripFiles(client, device, f->downloadDirectory());
                });
            });
            QVERIFY(listing.trips.isEmpty());
            const QString line = QStringLiteral("[GarminDeviceService] Failed to process %1: ").arg(name);
            const qsizetype at = QString::fromUtf8(output).indexOf(line);
            QVERIFY2(at >= 0, output.constData());
            // Cuts the rest of the line after the prefix: mid() skips up to the end of "Failed to
            // process big.trip: ", and section(…, 0, 0) keeps what stands before the next line
            // break.
            QCOMPARE(QString::fromUtf8(output).mid(at + line.size()).section(QLatin1Char('\n'), 0, 0), message);
            // The listing hands the refusal on, for the rider, with the rows it read.
            QCOMPARE(listing.unread.size(), 1);
            // Stored in the common variable so that the comparison below covers trips as well. The
            // log line and the entry for the rider must therefore carry the same text.
            refusal = listing.unread.constFirst();
        } else if (kind == "theme") {
            const QList<ThemeFileItem> items = inSession([&](MTPClient client) {
                return f->service->listThemeFiles(client, device, ThemeStorageLocation::internalStorage);
            });
            // The count is checked before items[0] is read, since a failed QCOMPARE returns from
            // the test.
            QCOMPARE(items.size(), 1);
            // This runs after the listing's scope has ended. The metadata from the listing is all
            // that the download is given to find the file again.
            refusalOf(f->service->downloadThemeFile(*items[0].mtpMetadata, name, f->downloadDirectory()));
        } else if (kind == "poi") {
            const QList<POIFileItem> items = inSession([&](MTPClient client) {
                return f->service->listPOIFiles(client, device, POIStorageLocation::internalStorage);
            });
            QCOMPARE(items.size(), 1);
            refusalOf(f->service->downloadPOIFile(*items[0].mtpMetadata, name, f->downloadDirectory()));
        } else if (kind == "vehicle") {
            const QList<VehicleFileItem> items = inSession(
                [&](MTPClient client) { return f->service->listVehicleFiles(client.session(), device); });
            QCOMPARE(items.size(), 1);
            refusalOf(f->service->downloadVehicleFile(*items[0].mtpMetadata, name, f->downloadDirectory()));
        } else {
            // No listing comes first here: the service is given the device alone and finds the
            // database on it by itself.
            refusalOf(f->service->downloadSettingsDatabase(device, f->downloadDirectory()));
        }
        QCOMPARE(refusal, message);
        const QList<QJsonObject> downloads = f->navigator.operations("download");
        // The engine is asked for a file listed within the limit only.
        QCOMPARE(downloads.size(), listedSmaller ? 1 : 0);
        QCOMPARE(filesBelow(f->downloadDirectory()), before);
        // filesBelow counts files alone, so an empty staging folder would slip past the comparison
        // above. This search takes folders and hidden entries too.
        QDirIterator staged(f->downloadDirectory(), { "*.download" }, QDir::AllEntries | QDir::Hidden,
            QDirIterator::Subdirectories);
        QVERIFY2(!staged.hasNext(), qPrintable(staged.hasNext() ? staged.next() : QString()));
    }

    void detectDeviceFindsFoldersWithoutRegardToCase_data()
    {
        // `preview` is what the log line shows after "Root preview: ". In it a folder carries a
        // trailing slash and a file does not, which is how the rows with the same names as folders
        // and as files differ.
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("system");
        QTest::addColumn<bool>("vehicle");
        QTest::addColumn<QString>("preview");
        QTest::newRow("dotted and plain")
            << QStringList { ".System", "Vehicle" } << QStringList {} << true << true << ".System/, Vehicle/";
        // The leading dot of the system folder is optional and case is ignored, while the preview
        // shows the names as the device gives them.
        QTest::newRow("upper case, no dot")
            << QStringList { "SYSTEM", "VEHICLE" } << QStringList {} << true << true << "SYSTEM/, VEHICLE/";
        QTest::newRow("files do not count")
            << QStringList {} << QStringList { ".system", "Vehicle" } << false << false << ".system, Vehicle";
        QTest::newRow("empty root") << QStringList {} << QStringList {} << false << false << "<none>";
        // The preview stops after ten entries, a0 to a9. "system" is the eleventh and is still
        // found, so detection has to go through the whole root and not through the shortened
        // preview.
        QTest::newRow("eleven entries") << QStringList { "a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9",
            "system" } << QStringList {} << true
                                        << false << "a0/, a1/, a2/, a3/, a4/, a5/, a6/, a7/, a8/, a9/";
    }
    void detectDeviceFindsFoldersWithoutRegardToCase()
    {
        QFETCH(QStringList, folders);
        QFETCH(QStringList, files);
        QFETCH(bool, system);
        QFETCH(bool, vehicle);
        QFETCH(QString, preview);
        for (const QString& folder : folders)
            f->navigator.addFolder(folder);
        for (const QString& file : files)
            f->navigator.addFile(file, "x");
        f->navigator.activate();
        std::optional<MTPDeviceDetectionResult> result;
        const QByteArray output = wl::test::captureStandardOutput(
            [&] { result = awaitTask(f->service->detectDevice(f->downloadDirectory())); });
        QVERIFY(result);
        QCOMPARE(result->deviceName, QStringLiteral("zumo XT2"));
        QCOMPARE(result->device.serialNumber(), QStringLiteral("3400000001"));
        QCOMPARE(result->systemFolderFound, system);
        QCOMPARE(result->vehicleFolderFound, vehicle);
        QStringList expected { "[GarminDeviceService] Detected device: zumo XT2 (3400000001)",
            "[GarminDeviceService] Root preview: " + preview };
        // A missing system folder adds a line of its own; a missing vehicle folder does not. The
        // "eleven entries" row shows the latter, with no vehicle folder and just the first two
        // lines expected.
        if (!system)
            expected.append("[GarminDeviceService] .system folder not found in root");
        // The complete list of the service's lines is compared, so an additional line fails the
        // test as much as a missing one.
        QCOMPARE(DeviceServiceFixture::serviceLines(output), expected);
    }

    // The device with the other vendor id is the main one and the navigator comes after it, so
    // code that simply took the first device of the scan would fail here.
    void onlyNavigatorsWithTheMakersVendorIdAreUsed()
    {
        // The main device is no navigator; the scan also reports a navigator after it.
        f->navigator.description().remove("vendorId");
        // The member is taken out and set anew for the reason given in
        // noNavigatorGivesNothingOrDeviceNotFound.
        f->navigator.description()["vendorId"] = 0x04E8;
        // Both devices have a POI folder. The refusal below can therefore not be put down to a
        // missing folder, and a write to either device would have had a place to land.
        f->navigator.addFolder("POI");
        f->navigator.addDevice(secondNavigator("3400000002", DeviceServiceFixture::kGarminVendor));
        // addFolder works on the main device's storage, so the folder on the second one is made
        // directly on disk.
        QDir().mkpath(f->navigator.storagePath("second") + "/POI");
        f->navigator.activate();

        const std::optional<MTPDevice> found = awaitTask(f->service->findDevice(f->downloadDirectory()));
        QVERIFY(found);
        QCOMPARE(found->serialNumber(), QStringLiteral("3400000002"));

        // A write asked for the other device's serial finds no navigator and touches nothing.
        const QString local = f->stage("Alerts.gpi", "GPI");
        const auto error = failureOf<GarminDeviceServiceError>(f->service->uploadPOIFile(
            local, POIStorageLocation::internalStorage, f->downloadDirectory(), QStringLiteral("3400000001")));
        QVERIFY(error);
        QCOMPARE(error->description(), QStringLiteral("No Garmin device found"));
        // The log shows no upload, no deletion and not even a listing: the serial is settled
        // before the service looks into any folder.
        QVERIFY(f->navigator.operations("upload").isEmpty());
        QVERIFY(f->navigator.operations("delete").isEmpty());
        QVERIFY(f->navigator.operations("list").isEmpty());
    }

    void noNavigatorGivesNothingOrDeviceNotFound()
    {
        // The only device reports another maker's vendor id. The member is removed and added
        // again: replacing it in place did not reach device.json in the optimised build.
        f->navigator.description().remove("vendorId");
        f->navigator.description()["vendorId"] = 0x04E8;
        // The same absence is told in three ways, all checked below: findDevice and fetchGPXFile
        // return nothing and log a line each, with different wording, while an upload throws
        // deviceNotFound, because a write that did not happen must not pass for a success.
        f->navigator.activate();
        QByteArray output = wl::test::captureStandardOutput(
            [&] { QVERIFY(!awaitTask(f->service->findDevice(f->downloadDirectory()))); });
        QCOMPARE(
            DeviceServiceFixture::serviceLines(output), QStringList { "[GarminDeviceService] No MTP devices found" });
        output = wl::test::captureStandardOutput(
            [&] { QVERIFY(!awaitTask(f->service->fetchGPXFile(f->downloadDirectory()))); });
        QCOMPARE(DeviceServiceFixture::serviceLines(output),
            QStringList { "[GarminDeviceService] No device found for GPX fetch" });
        const auto error = failureOf<GarminDeviceServiceError>(
            f->service->uploadTripFile(f->stage("a.trip", "t"), f->downloadDirectory()));
        QVERIFY(error);
        QCOMPARE(error->kind(), GarminDeviceServiceError::Kind::deviceNotFound);
    }

    // Both devices carry the vendor id the service looks for and both have a POI folder, so the
    // serial alone decides where the file goes. Were the serial ignored, the file would be missing
    // on the second storage or appear on the first.
    void writesGoToTheDeviceOfTheGivenSerial()
    {
        f->navigator.addFolder("POI");
        f->navigator.addDevice(secondNavigator("3400000002", DeviceServiceFixture::kGarminVendor));
        QDir().mkpath(f->navigator.storagePath("second") + "/POI");
        f->navigator.activate();
        awaitTask(f->service->uploadPOIFile(f->stage("Alerts.gpi", "GPI-2"), POIStorageLocation::internalStorage,
            f->downloadDirectory(), QStringLiteral("3400000002")));
        QCOMPARE(f->deviceFile("POI/Alerts.gpi", "second"), QByteArray("GPI-2"));
        // The folder of the main device must be quite empty, which also rules out a temporary file
        // left there by the write.
        QCOMPARE(f->deviceFolder("POI"), QStringList());
    }

    void tripListingDownloadsEachTripIntoItsOwnCopy()
    {
        // Of the seven entries five count as trips. notes.txt falls out by its extension and
        // old.trip because it is a folder. Ride.trip and RIDE.trip differ in case alone, so this
        // set-up needs a file system that tells case apart, and one that allows a backslash in a
        // name.
        f->navigator.addFile(".System/Trips/a.TRIP", "trip-a");
        f->navigator.addFile(".System/Trips/Ride.trip", "trip-ride");
        f->navigator.addFile(".System/Trips/RIDE.trip", "trip-RIDE");
        f->navigator.addFile(".System/Trips/back\\slash.trip", "trip-backslash");
        f->navigator.addFile(".System/Trips/broken.trip", "trip-broken");
        f->navigator.addFile(".System/Trips/notes.txt", "text");
        f->navigator.addFolder(".System/Trips/old.trip");
        f->navigator.setFaults(QJsonObject { { "downloadFails", QJsonArray { "broken.trip" } } });
        f->navigator.activate();

        auto list = [this](MTPClient client) {
            return f->service->listTripFiles(client, f->device(), f->downloadDirectory());
        };
        TripListing listing;
        const QByteArray output = wl::test::captureStandardOutput([&] { listing = inSession(list); });
        const QList<TripItem>& trips = listing.trips;
        QStringList names = namesOf(trips);
        // The order of the trips is not what this test is about. After sorting by character code
        // capitals come first: "RIDE.trip", "Ride.trip", "a.TRIP", "back\\slash.trip".
        names.sort();
        QCOMPARE(names, QStringList({ "RIDE.trip", "Ride.trip", "a.TRIP", "back\\slash.trip" }));
        // The trip whose copy failed is named with why, for the rider; nothing else is.
        QCOMPARE(listing.unread.size(), 1);
        QVERIFY2(listing.unread.constFirst().startsWith(
                     QString::fromUtf8("The trip file \u201cbroken.trip\u201d could not be read: ")),
            qPrintable(listing.unread.constFirst()));
        // A set of paths, so two trips sharing one local copy would count once. The size of 4 at
        // the end means that names which look alike still got separate files.
        QSet<QString> copies;
        for (const TripItem& trip : trips) {
            const QString path = trip.fileURL.toLocalFile();
            QVERIFY2(wl::isInside(f->downloadDirectory(), path), qPrintable(path));
            copies.insert(path);
            QVERIFY(trip.mtpMetadata);
            QCOMPARE(trip.mtpMetadata->storageId, quint32(65537));
            // Every copy holds its own trip's bytes, whatever the other names look like.
            const QString deviceName = trip.name;
            QCOMPARE(wl::test::readFile(path), f->deviceFile(".System/Trips/" + deviceName));
        }
        QCOMPARE(copies.size(), 4);
        QVERIFY(output.contains("[GarminDeviceService] Failed to process broken.trip: "));
        // The number is that of the trips seen on the device, broken.trip included, and not that
        // of the four copies that succeeded.
        QVERIFY(output.contains("[GarminDeviceService] Trips found: 5"));
    }

    void tripListingWithoutTripsFolderIsEmpty_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("line");
        QTest::newRow("no system folder") << "GPX"
                                          << "[GarminDeviceService] .system folder not found in root";
        QTest::newRow("no trips folder") << ".System/SQLite"
                                         << "[GarminDeviceService] .system/Trips folder not found";
    }
    void tripListingWithoutTripsFolderIsEmpty()
    {
        QFETCH(QString, folder);
        QFETCH(QString, line);
        f->navigator.addFolder(folder);
        f->navigator.activate();
        auto list = [this](MTPClient client) {
            return f->service->listTripFiles(client, f->device(), f->downloadDirectory());
        };
        TripListing listing;
        const QByteArray output = wl::test::captureStandardOutput([&] { listing = inSession(list); });
        // A missing folder is an empty result for a listing, with nothing in `unread`. For an
        // upload the same state is an error, as missingFoldersEmptyListingsAndFailUploads checks.
        QVERIFY(listing.trips.isEmpty());
        QVERIFY(listing.unread.isEmpty());
        // Finding the device may log lines of its own, so just the last line is compared; it tells
        // at which folder the walk ended.
        QCOMPARE(DeviceServiceFixture::serviceLines(output).last(), line);
    }

    void currentGPXIsFetchedWhateverItsCase()
    {
        // Two decoys surround the wanted file: a folder with the same name but for case, and
        // CurrentTrackLog.gpx, which merely begins the same way. The fetch has to skip folders and
        // match the whole name without regard to case.
        f->navigator.addFolder("gpx/Current.gpx");
        f->navigator.addFile("gpx/current.GPX", "<gpx>now</gpx>");
        f->navigator.addFile("gpx/CurrentTrackLog.gpx", "<gpx>log</gpx>");
        f->navigator.activate();
        const std::optional<QString> first = awaitTask(f->service->fetchGPXFile(f->downloadDirectory()));
        QVERIFY(first);
        // The local copy is named Current.gpx although the device's file is current.GPX, so
        // readers of the copy need not care how the navigator spells it.
        QCOMPARE(QFileInfo(*first).fileName(), QStringLiteral("Current.gpx"));
        QCOMPARE(wl::test::readFile(*first), QByteArray("<gpx>now</gpx>"));
        // The device's file changes between two fetches. The second fetch must bring the new
        // bytes; handing out the copy of the first would give "now" again.
        f->navigator.addFile("gpx/current.GPX", "<gpx>later</gpx>");
        QCOMPARE(wl::test::readFile(*awaitTask(f->service->fetchGPXFile(f->downloadDirectory()))),
            QByteArray("<gpx>later</gpx>"));
    }

    void poiThemeAndVehicleListings()
    {
        f->navigator.addFile("poi/Route 10.gpi", "0123456789");
        f->navigator.addFile("poi/Route 9.gpi", "9");
        f->navigator.addFile("poi/Alerts.GPI", "");
        f->navigator.addFile("poi/readme.txt", "r");
        f->navigator.addFolder("poi/Old.gpi");
        f->navigator.addFile("Themes/map/Night.KMTF", "n");
        f->navigator.addFile("Themes/Day.kmtf", "d");
        f->navigator.addFile("VEHICLE/Bike 10.srf", "1");
        f->navigator.addFile("VEHICLE/alpha.srf", "2");
        f->navigator.addFile("VEHICLE/Bike 9.srf", "3");
        f->navigator.addFile("VEHICLE/Beta.srf", "4");
        f->navigator.addFolder("VEHICLE/Old.srf");
        f->navigator.addFile("Garmin/POI/Card.gpi", "c");
        f->navigator.activate();
        const MTPDevice device = f->device();

        auto pois = [&](MTPClient client) {
            return f->service->listPOIFiles(client, device, POIStorageLocation::internalStorage);
        };
        const QList<POIFileItem> poiItems = inSession(pois);
        // The names come without extension, ignoring its case, and sorted with numbers read as
        // numbers: Route 9 stands before Route 10, where plain text order would turn them round.
        // The text file and the folder Old.gpi are left out; the empty file Alerts.GPI stays in.
        QCOMPARE(namesOf(poiItems), QStringList({ "Alerts", "Route 9", "Route 10" }));
        // Index 2 is Route 10, whose content "0123456789" is ten bytes long.
        QCOMPARE(poiItems[2].fileSize, std::optional<qint64>(10));
        QCOMPARE(poiItems[2].storageLocation, POIStorageLocation::internalStorage);

        // An SD card target on a device with one storage walks Garmin/POI on that storage.
        auto card
            = [&](MTPClient client) { return f->service->listPOIFiles(client, device, POIStorageLocation::sdCard); };
        const QList<POIFileItem> cardItems = inSession(card);
        QCOMPARE(namesOf(cardItems), QStringList({ "Card" }));
        // The item reports the location that was asked for, even though this device has a single
        // storage.
        QCOMPARE(cardItems[0].storageLocation, POIStorageLocation::sdCard);

        auto themes = [&](MTPClient client) {
            return f->service->listThemeFiles(client, device, ThemeStorageLocation::internalStorage);
        };
        // Day.kmtf lies directly in Themes and is not listed; just the content of Themes/Map
        // counts.
        QCOMPARE(namesOf(inSession(themes)), QStringList({ "Night" }));

        auto vehicles = [&](MTPClient client) { return f->service->listVehicleFiles(client.session(), device); };
        // Case plays no part in the order: alpha comes before Beta, though a capital B has the
        // lower character code.
        QCOMPARE(namesOf(inSession(vehicles)), QStringList({ "alpha", "Beta", "Bike 9", "Bike 10" }));
    }

    void missingFoldersEmptyListingsAndFailUploads_data()
    {
        // `folder` is the one folder put on the navigator, chosen so that the walk ends one step
        // short of its goal. `reason` is the last part of the error text and names the step that
        // was missing.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("reason");
        QTest::newRow("POI internal") << "poi"
                                      << "GPX"
                                      << "POI folder not found (internal)";
        // A POI folder in the root does not help an SD card upload, whose path is Garmin/POI. The
        // same folder would do for the internal target.
        QTest::newRow("POI SD, no Garmin") << "poiSD"
                                           << "POI"
                                           << "Garmin folder not found (SD)";
        QTest::newRow("POI SD, no POI") << "poiSD"
                                        << "Garmin/GPX"
                                        << "POI folder not found under Garmin (SD)";
        QTest::newRow("theme, no Map") << "theme"
                                       << "Themes"
                                       << "Themes/Map folder not found (internal)";
        // "vehicles" begins with the wanted name and still does not count: folder names must match
        // whole.
        QTest::newRow("vehicle") << "vehicle"
                                 << "vehicles"
                                 << "Vehicle folder not found";
        QTest::newRow("trip, no system") << "trip"
                                         << "GPX"
                                         << ".System folder not found";
        QTest::newRow("trip, no Trips") << "trip"
                                        << ".System/SQLite"
                                        << "Trips folder not found";
        // The Garmin folder is a precondition and is not created. A missing GPX folder inside it
        // is, as the row "SD, Garmin without GPX" of gpxUploadFindsOrCreatesItsFolder shows.
        QTest::newRow("GPX SD, no Garmin") << "gpxSD"
                                           << "POI"
                                           << "Garmin folder not found (SD)";
    }
    void missingFoldersEmptyListingsAndFailUploads()
    {
        QFETCH(QString, kind);
        QFETCH(QString, folder);
        QFETCH(QString, reason);
        f->navigator.addFolder(folder);
        f->navigator.activate();
        const QString local = f->stage("Thing.dat", "bytes");
        const QString dir = f->downloadDirectory();
        std::optional<GarminDeviceServiceError> error;
        if (kind == "poi")
            error = failureOf<GarminDeviceServiceError>(
                f->service->uploadPOIFile(local, POIStorageLocation::internalStorage, dir));
        else if (kind == "poiSD")
            error = failureOf<GarminDeviceServiceError>(
                f->service->uploadPOIFile(local, POIStorageLocation::sdCard, dir));
        else if (kind == "theme")
            error = failureOf<GarminDeviceServiceError>(
                f->service->uploadThemeFile(local, ThemeStorageLocation::internalStorage, dir, std::nullopt));
        else if (kind == "vehicle")
            error = failureOf<GarminDeviceServiceError>(f->service->uploadVehicleFile(local, dir));
        else if (kind == "trip")
            error = failureOf<GarminDeviceServiceError>(f->service->uploadTripFile(local, dir));
        else
            error = failureOf<GarminDeviceServiceError>(
                f->service->uploadGPXFile(local, StorageTarget::sdCard, std::nullopt, dir));
        QVERIFY(error);
        // A vehicle icon's and a POI file's failure names what was sent; the others keep the
        // trip wording.
        const QString lead = kind == "vehicle"     ? "Failed to upload vehicle file to device: "
            : kind == "poi" || kind == "poiSD" ? "Failed to upload POI file to device: "
                                               : "Failed to upload trip to device: ";
        QCOMPARE(error->description(), lead + reason);
        // The failure comes before anything is changed: no file has gone up and no folder was made
        // to stand in for the missing one.
        QVERIFY(f->navigator.operations("upload").isEmpty());
        QVERIFY(f->navigator.operations("createFolder").isEmpty());
    }

    // A navigator that reports no storage: the vehicle icon's failure says so, naming the
    // vehicle file, and nothing is sent.
    void vehicleUploadWithoutStorage()
    {
        // The description has to be changed before activate(), as with the files and faults of the
        // other tests.
        f->navigator.description()["storages"] = QJsonArray {};
        f->navigator.activate();
        const std::optional<GarminDeviceServiceError> error = failureOf<GarminDeviceServiceError>(
            f->service->uploadVehicleFile(f->stage("Sport.srf", "bytes"), f->downloadDirectory()));
        QVERIFY(error);
        QCOMPARE(error->description(), QStringLiteral("Failed to upload vehicle file to device: No storage on device"));
        QVERIFY(f->navigator.operations("upload").isEmpty());
    }

    void uploadReplacesSameNamedFilesWithoutRegardToCase()
    {
        // Two old files match the new name once case is ignored, and both have to go. Other.gpi
        // and the folder Alerts.gpi.d, which merely begins with the new name, must stay.
        f->navigator.addFile("POI/ALERTS.GPI", "old-1");
        f->navigator.addFile("POI/alerts.gpi", "old-2");
        f->navigator.addFile("POI/Other.gpi", "other");
        f->navigator.addFolder("POI/Alerts.gpi.d");
        f->navigator.activate();
        awaitTask(f->service->uploadPOIFile(
            f->stage("Alerts.gpi", "new"), POIStorageLocation::internalStorage, f->downloadDirectory()));
        QCOMPARE(f->deviceFolder("POI"), QStringList({ "Alerts.gpi", "Alerts.gpi.d", "Other.gpi" }));
        QCOMPARE(f->deviceFile("POI/Alerts.gpi"), QByteArray("new"));
        QStringList deleted = f->operationNames("delete");
        // A canary of the new bytes goes up and away before the first old file is touched.
        QVERIFY(!deleted.isEmpty());
        // Taking the first deletion out of the list leaves the old files alone for the comparison
        // further down.
        const QString canary = deleted.takeFirst();
        // The canary's name is the target's name, eight hexadecimal digits and ".tmp", such as
        // Alerts.gpi.0f3a91bc.tmp. The digits vary from write to write, hence a pattern.
        QVERIFY2(QRegularExpression(QStringLiteral("^Alerts\\.gpi\\.[0-9a-f]{8}\\.tmp$")).match(canary).hasMatch(),
            qPrintable(canary));
        QCOMPARE(f->operationNames("upload"), QStringList({ canary, "Alerts.gpi" }));
        // Which of the two old files goes first is left open, so the names are sorted before they
        // are compared.
        deleted.sort();
        QCOMPARE(deleted, QStringList({ "ALERTS.GPI", "alerts.gpi" }));
        // A finished write leaves no journal entry. One left behind would be taken for an
        // interrupted write and settled at a later write of the same file.
        QVERIFY(f->journal->load().empty());
        // Nothing of the replaced files is left on this computer.
        QCOMPARE(QDir(f->backupDirectory()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // A window that owns the settings its service's journal was made with may go while a write
    // of it still settles an earlier interrupted write of the same file: the write ends, and the
    // journal, rid of the settled entry, is in the store on disk.
    void aWriteOutlivesTheSettingsItsJournalWasMadeWith()
    {
        f->navigator.addFile("POI/Alerts.gpi", "old");
        f->navigator.activate();
        // The entry names the same serial, storage, folder and file as the write below, so that
        // write takes it for an earlier attempt at its own file and has to settle it. The id is
        // arbitrary.
        SafeWriteTransaction earlier;
        earlier.id = QUuid(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
        earlier.deviceId = QStringLiteral("3400000001");
        earlier.filename = QStringLiteral("Alerts.gpi");
        earlier.storageId = test::SimulatedNavigator::kStorage;
        earlier.folderPath = QStringList { QStringLiteral("POI") };
        earlier.timestamp = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        f->journal->upsert(earlier);
        // Every listing takes a while, so the write is suspended on the navigator when the
        // settings go, and settles the earlier write afterwards.
        f->navigator.setFaults(QJsonObject { { "delayMilliseconds", QJsonObject { { "list", 100 } } } });

        // A QCoro task starts running at the call and not when it is awaited. By the next line the
        // write is under way and waiting on a delayed listing.
        QCoro::Task<> write = f->service->uploadPOIFile(
            f->stage("Alerts.gpi", "new"), POIStorageLocation::internalStorage, f->downloadDirectory());
        // This must stand between the start of the write and its awaiting. Put after the await, it
        // would no longer show that the journal gets along without the settings object.
        f->settings.reset();
        awaitTask(std::move(write));

        QCOMPARE(f->deviceFile("POI/Alerts.gpi"), QByteArray("new"));
        QVERIFY(f->journal->load().empty());
        // A new Settings object on the same file reads what was really stored, not what the
        // journal holds in memory.
        const Settings stored(f->home() + QStringLiteral("/defaults.ini"));
        // "[]" is an empty list that was written out. A journal that had not been saved would show
        // the earlier entry here, or no value at all.
        QCOMPARE(stored.data(SettingsKeys::refinedSafeWriteTransactions), std::optional<QByteArray>("[]"));
    }

    void aFailedUploadKeepsTheOldFile_data()
    {
        // In four of the rows the device spells the name differently from the local file. The old
        // file must keep its own spelling after the failure, which a deletion followed by an
        // upload under the local name would lose.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("devicePath");
        QTest::addColumn<QString>("localName");
        QTest::newRow("POI") << "poi"
                             << "POI/ALERTS.GPI"
                             << "Alerts.gpi";
        QTest::newRow("theme") << "theme"
                               << "Themes/Map/NIGHT.kmtf"
                               << "Night.kmtf";
        QTest::newRow("vehicle") << "vehicle"
                                 << "Vehicle/SPORT.srf"
                                 << "Sport.srf";
        QTest::newRow("new trip") << "trip"
                                  << ".System/Trips/TOUR.trip"
                                  << "tour.trip";
        QTest::newRow("GPX") << "gpx"
                             << "GPX/Route.gpx"
                             << "Route.gpx";
    }
    void aFailedUploadKeepsTheOldFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, devicePath);
        QFETCH(QString, localName);
        const QByteArray old = "old bytes of the file";
        f->navigator.addFile(devicePath, old);
        // The new file does not fit; the old one, smaller, does.
        QJsonObject storage = f->navigator.description()["storages"].toArray()[0].toObject();
        // With 100 bytes free the new file of 1000 bytes cannot fit, while the old one, 21 bytes
        // long, could be put back.
        storage["freeSpace"] = 100;
        // toArray() and toObject() give copies, so the changed storage has to be written back into
        // the description before activate().
        f->navigator.description()["storages"] = QJsonArray { storage };
        f->navigator.activate();
        const QString local = f->stage(localName, QByteArray(1000, 'n'));
        const QString dir = f->downloadDirectory();
        std::optional<dravon::MTPTransferError> error;
        if (kind == "poi")
            error = failureOf<dravon::MTPTransferError>(
                f->service->uploadPOIFile(local, POIStorageLocation::internalStorage, dir));
        else if (kind == "theme")
            error = failureOf<dravon::MTPTransferError>(
                f->service->uploadThemeFile(local, ThemeStorageLocation::internalStorage, dir, std::nullopt));
        else if (kind == "vehicle")
            error = failureOf<dravon::MTPTransferError>(f->service->uploadVehicleFile(local, dir));
        else if (kind == "trip")
            error = failureOf<dravon::MTPTransferError>(f->service->uploadTripFile(local, dir));
        else
            error = failureOf<dravon::MTPTransferError>(
                f->service->uploadGPXFile(local, StorageTarget::internalStorage, std::nullopt, dir));
        QVERIFY(error);
        // The navigator's own error comes through with its type, not wrapped in a
        // GarminDeviceServiceError, so a caller can tell a full device from other failures.
        QVERIFY(error->as<dravon::MTPTransferError::InsufficientStorage>());
        QCOMPARE(f->deviceFile(devicePath), old);
        // The folder must hold the old file and nothing else, so a leftover canary would fail here
        // too.
        QCOMPARE(f->deviceFolder(QFileInfo(devicePath).path()), QStringList { QFileInfo(devicePath).fileName() });
        QCOMPARE(QDir(f->backupDirectory()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        // The canary is refused before the old file is touched: it is never deleted and put back.
        QVERIFY2(!f->operationNames("delete").contains(QFileInfo(devicePath).fileName()),
            qPrintable(f->operationNames("delete").join(u',')));
        QVERIFY(f->journal->load().empty());
    }

    // The canary goes up under a name of the write's own; the navigator's refusal of it is told
    // as a refusal of the file being written.
    void aRefusedCanaryNamesTheFileBeingWritten()
    {
        f->navigator.addFile("POI/Alerts.gpi", "old");
        // The pattern matches the canary's name, such as Alerts.gpi.0f3a91bc.tmp, but not
        // Alerts.gpi itself. The write thus fails at its very first upload, with the old file
        // untouched.
        f->navigator.setFaults(QJsonObject { { "uploadFails", QJsonArray { "Alerts.gpi.*.tmp" } } });
        f->navigator.activate();
        // Kept as an exception_ptr because deviceErrorText takes one and works out the text
        // itself; the test need not know which type was thrown.
        std::exception_ptr failure;
        try {
            awaitTask(f->service->uploadPOIFile(
                f->stage("Alerts.gpi", "new"), POIStorageLocation::internalStorage, f->downloadDirectory()));
        } catch (...) {
            failure = std::current_exception();
        }
        QVERIFY(failure);
        QCOMPARE(deviceErrorText(failure),
            QStringLiteral("The navigator refused the file Alerts.gpi. Try again; if it is refused again, connect the "
                           "navigator again first."));
        QCOMPARE(f->deviceFile("POI/Alerts.gpi"), QByteArray("old"));
    }

    // The navigator pulled while the new file goes up: the upload and the restore both fail only
    // because it is gone. The rider reads where the old file's backup stays and the pull once,
    // as what it is, never as a refusal of the file.
    void aPullDuringTheWriteIsToldOnceWithTheKeptBackup()
    {
        f->navigator.addFile("POI/Alerts.gpi", "old points");
        // The name is matched exactly, so the canary gets through and the pull comes at the upload
        // of the real file. By then the old file has been backed up, which is what this test
        // needs.
        f->navigator.setFaults(QJsonObject { { "pullOnUpload", QJsonArray { "Alerts.gpi" } } });
        f->navigator.activate();
        std::exception_ptr failure;
        try {
            awaitTask(f->service->uploadPOIFile(
                f->stage("Alerts.gpi", "new points"), POIStorageLocation::internalStorage, f->downloadDirectory()));
        } catch (...) {
            failure = std::current_exception();
        }
        QVERIFY(failure);
        // The cause must still be recognisable, although the text below speaks of a failed
        // restore: callers can treat this failure as a lost connection.
        QVERIFY(isDisconnection(failure));
        const QStringList kept = QDir(f->backupDirectory()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // There is one folder for this one write. The check also guards the front() below, which
        // must not be called on an empty list.
        QCOMPARE(kept.size(), 1);
        const QString backup = QDir(f->backupDirectory()).filePath(kept.front());
        QCOMPARE(wl::test::readFile(backup + "/Alerts.gpi"), QByteArray("old points"));
        QCOMPARE(deviceErrorText(failure),
            "CRITICAL FAILURE: Update failed and restore failed. Original file backup saved at: " + backup
                + ". Error: The navigator was disconnected during the write. Connect it again to have the old file "
                  "put back, then save again.");
    }

    void aRestoreThatFailsNamesTheKeptBackup()
    {
        f->navigator.addFile("GPX/Route.gpx", "old route");
        // The fault strikes the final name and not the canary's. The upload of the new file and
        // the restore of the old one both use Route.gpx, so both are refused and the backup is
        // what remains.
        f->navigator.setFaults(QJsonObject { { "uploadFails", QJsonArray { "Route.gpx" } } });
        f->navigator.activate();
        const auto error = failureOf<GarminDeviceServiceError>(f->service->uploadGPXFile(
            f->stage("Route.gpx", "new route"), StorageTarget::internalStorage, std::nullopt, f->downloadDirectory()));
        QVERIFY(error);
        QCOMPARE(error->kind(), GarminDeviceServiceError::Kind::restoreFailed);
        // For restoreFailed, detail() is the path of the kept backup folder, the same path that
        // the message shows to the rider.
        const QString kept = error->detail();
        QVERIFY(error->description().startsWith(
            "CRITICAL FAILURE: Update failed and restore failed. Original file backup saved at: " + kept
            + ". Error: "));
        // The old file's backup, and beside it the new bytes that settling compares what a
        // navigator holds with.
        QStringList files = QDir(kept).entryList(QDir::Files, QDir::Name);
        QCOMPARE(files.size(), 2);
        // Sorting by name puts the backup first, since a name comes before the same name with
        // ".new" added. The size check above makes both indexes valid.
        QVERIFY2(files[1] == files[0] + ".new", qPrintable(files.join(u',')));
        QCOMPARE(wl::test::readFile(kept + "/" + files[0]), QByteArray("old route"));
        QCOMPARE(wl::test::readFile(kept + "/" + files[1]), QByteArray("new route"));
    }

    void gpxUploadFindsOrCreatesItsFolder_data()
    {
        // `existing` and `customName` are null where a row does not use them, and the target
        // travels as an int and is turned back into a StorageTarget in the test. `creates` is the
        // number of folders the upload may make.
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("customName");
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("expectedFolder");
        QTest::addColumn<int>("creates");
        QTest::newRow("no GPX folder") << QString() << QString() << int(StorageTarget::internalStorage) << "GPX" << 1;
        // An existing folder is used under its own spelling, and no second one named GPX is made
        // beside it.
        QTest::newRow("gpx in lower case") << "gpx" << QString() << int(StorageTarget::internalStorage) << "gpx" << 0;
        QTest::newRow("SD, Garmin without GPX")
            << "garmin" << QString() << int(StorageTarget::sdCard) << "garmin/GPX" << 1;
        // Spaces at the ends go, and so do the colon and the slash: "  My:Rides/2024 " becomes
        // MyRides2024. The folder is made in the root, not under Garmin, although the target is
        // the SD card.
        QTest::newRow("custom name cleaned")
            << QString() << "  My:Rides/2024 " << int(StorageTarget::sdCard) << "MyRides2024" << 1;
        // Cleaning leaves nothing of this name, so the fixed name GPXImport takes its place.
        QTest::newRow("custom name of separators")
            << QString() << "/\\:*" << int(StorageTarget::internalStorage) << "GPXImport" << 1;
    }
    void gpxUploadFindsOrCreatesItsFolder()
    {
        QFETCH(QString, existing);
        QFETCH(QString, customName);
        QFETCH(int, target);
        QFETCH(QString, expectedFolder);
        QFETCH(int, creates);
        if (!existing.isEmpty())
            f->navigator.addFolder(existing);
        f->navigator.addFile("Gpx", "a file named like the folder is no folder");
        f->navigator.activate();
        std::optional<QString> custom;
        // A null string stands for no custom name, which is a different case from a name that
        // cleans down to nothing.
        if (!customName.isNull())
            custom = customName;
        awaitTask(f->service->uploadGPXFile(
            f->stage("Ride.gpx", "<gpx/>"), StorageTarget(target), custom, f->downloadDirectory()));
        QCOMPARE(f->deviceFile(expectedFolder + "/Ride.gpx"), QByteArray("<gpx/>"));
        // Counting the calls tells a folder that was found from one that was made; the file's
        // place alone would not show the difference.
        QCOMPARE(f->navigator.operations("createFolder").size(), creates);
    }

    void currentGPXUploadTellsTheCache()
    {
        f->navigator.addFile("GPX/Current.gpx", "old");
        f->navigator.activate();
        int told = 0;
        // The callback counts into a local variable by reference, so uploads that could fire it
        // have to end within this function, as the awaited ones below do.
        f->service->setCurrentGPXChanged([&] { ++told; });
        awaitTask(f->service->uploadGPXFile(
            f->stage("Other.gpx", "x"), StorageTarget::internalStorage, std::nullopt, f->downloadDirectory()));
        QCOMPARE(told, 0);
        awaitTask(f->service->uploadGPXFile(
            f->stage("Current.gpx", "new"), StorageTarget::internalStorage, std::nullopt, f->downloadDirectory()));
        // One upload gives one call, although the write sends a canary as well as the file itself.
        QCOMPARE(told, 1);
        QCOMPARE(f->deviceFile("GPX/Current.gpx"), QByteArray("new"));
    }

    void themeReplacementChecksTheObjectIdFirst()
    {
        f->navigator.addFile("Themes/Map/Night.kmtf", "night");
        f->navigator.addFile("Themes/Map/Day.kmtf", "day");
        f->navigator.activate();
        const MTPDevice device = f->device();
        auto themes = [&](MTPClient client) {
            return f->service->listThemeFiles(client, device, ThemeStorageLocation::internalStorage);
        };
        const QList<ThemeFileItem> items = inSession(themes);
        QCOMPARE(namesOf(items), QStringList({ "Day", "Night" }));
        // The listing is sorted, so index 0 is Day and index 1 is Night; the comparison above
        // makes sure of it before the ids are taken.
        const quint32 dayId = items[0].mtpMetadata->objectId;
        const quint32 nightId = items[1].mtpMetadata->objectId;

        // Saving "Night" with the id of "Day": the id no longer names that theme, nothing is deleted.
        f->clearOperations();
        const auto error
            = failureOf<GarminDeviceServiceError>(f->service->uploadThemeFile(f->stage("Night.kmtf", "edited"),
                ThemeStorageLocation::internalStorage, f->downloadDirectory(), dayId, device.serialNumber()));
        QVERIFY(error);
        // An id is accepted together with the name it belongs to. Checking this before the
        // deletion matters, because deleting by the id alone would have removed Day while Night
        // was being saved.
        QCOMPARE(error->kind(), GarminDeviceServiceError::Kind::fileNotFound);
        QVERIFY(f->navigator.operations("delete").isEmpty());
        QCOMPARE(f->deviceFile("Themes/Map/Day.kmtf"), QByteArray("day"));

        // The refused attempt changed nothing on the device, so the id taken from the first
        // listing is still good and the same upload succeeds with it.
        awaitTask(f->service->uploadThemeFile(f->stage("Night.kmtf", "edited"), ThemeStorageLocation::internalStorage,
            f->downloadDirectory(), nightId, device.serialNumber()));
        QCOMPARE(f->deviceFile("Themes/Map/Night.kmtf"), QByteArray("edited"));
        QCOMPARE(f->deviceFile("Themes/Map/Day.kmtf"), QByteArray("day"));
    }

    void downloadsKeepLookAlikeNamesApart()
    {
        // Both names come down to the same safe local name, "a_b.gpi".
        f->navigator.addFile("POI/a\\b.gpi", "backslash");
        f->navigator.addFile("POI/a_b.gpi", "underscore");
        f->navigator.addFile("Vehicle/Sport.srf", "srf");
        f->navigator.addFile(".System/SQLite/settings.db", "db");
        f->navigator.activate();
        const MTPDevice device = f->device();
        auto pois = [&](MTPClient client) {
            return f->service->listPOIFiles(client, device, POIStorageLocation::internalStorage);
        };
        const QList<POIFileItem> items = inSession(pois);
        QCOMPARE(items.size(), 2);
        QSet<QString> paths;
        for (const POIFileItem& item : items) {
            // Listed names carry no extension, so it is added again to ask for the file under its
            // device name.
            const QString path = awaitTask(
                f->service->downloadPOIFile(*item.mtpMetadata, item.name + ".gpi", f->downloadDirectory()));
            QVERIFY(wl::isInside(f->downloadDirectory(), path));
            QCOMPARE(wl::test::readFile(path), f->deviceFile("POI/" + item.name + ".gpi"));
            paths.insert(path);
        }
        // Two different paths for one safe name: the second download must not overwrite the first
        // or be answered with its copy.
        QCOMPARE(paths.size(), 2);
        // A name that would leave the folder becomes one safe component inside it.
        const QString hostile = awaitTask(
            f->service->downloadPOIFile(*items[0].mtpMetadata, "../../escape.gpi", f->downloadDirectory()));
        QVERIFY(wl::isInside(f->downloadDirectory(), hostile));
        QCOMPARE(QFileInfo(hostile).fileName(), QStringLiteral(".._.._escape.gpi"));
        // ".." has no separator that could be replaced, and it would still mean the parent folder.
        // It is refused with an exception instead of being changed.
        QVERIFY_THROWS_EXCEPTION(dravon::MTPFileSystemError,
            awaitTask(f->service->downloadPOIFile(*items[0].mtpMetadata, "..", f->downloadDirectory())));

        const std::optional<QString> settings
            = awaitTask(f->service->downloadSettingsDatabase(device, f->downloadDirectory()));
        QVERIFY(settings);
        // The local name is fixed and does not follow the device's settings.db.
        QCOMPARE(QFileInfo(*settings).fileName(), QStringLiteral("Settings_vehicle.db"));
        QCOMPARE(wl::test::readFile(*settings), QByteArray("db"));
        QVERIFY(wl::isInside(f->downloadDirectory(), *settings));
        // A second copy fetched while the first is still in use is a file of its own:
        // the reader of one removing it leaves the other whole.
        const std::optional<QString> again
            = awaitTask(f->service->downloadSettingsDatabase(device, f->downloadDirectory()));
        QVERIFY(again);
        QCOMPARE(QFileInfo(*again).fileName(), QStringLiteral("Settings_vehicle.db"));
        // The file name is the same both times, so the two copies must lie in different folders.
        QVERIFY(*again != *settings);
        QVERIFY(QFile::remove(*settings));
        QCOMPARE(wl::test::readFile(*again), QByteArray("db"));
    }

    void hostileNamesFromTheDeviceStayInsideTheDownloadFolder()
    {
        // The names cover a way up, a separator, the parent folder, a zero character and 305
        // characters, more than the 255 that common file systems allow. "a/b.trip" and "a_b.trip"
        // would end as the same name once the slash is replaced, so they also test that copies are
        // kept apart.
        const QStringList names { "../x.trip", "a/b.trip", "..", QStringLiteral("nul") + QChar(0) + ".trip",
            QString(300, 'L') + ".trip", "a_b.trip", "ok.trip" };
        GarminDeviceService service(std::make_shared<dravon::MTPTemporaryFileManager>(f->downloadDirectory()),
            f->journal, std::make_shared<MTPSessionSerializer>(),
            [names](const QString&, std::shared_ptr<dravon::MTPTemporaryFileManager> manager) {
                return MTPClient(
                    std::make_shared<dravon::MTPSession>(std::make_unique<HostileNamesEngine>(names), manager), manager,
                    dravon::MTPDeviceMonitor::create(std::make_unique<HostileNamesEngine>(names)));
            });
        // The optional is read without a check: scan() of the scripted engine reports a device the
        // service accepts.
        const MTPDevice device = *awaitTask(service.findDevice(f->downloadDirectory()));
        auto list = [&](MTPClient client) { return service.listTripFiles(client, device, f->downloadDirectory()); };
        QList<TripItem> trips;
        const QByteArray output = wl::test::captureStandardOutput(
            [&] { trips = awaitTask(service.withSession(device, f->downloadDirectory(), list)).trips; });
        // ".." is no trip; the name too long for any file system is left out with a line;
        // every other trip gets its own copy inside the download folder.
        QStringList listed = namesOf(trips);
        // The names are compared unsorted, as the engine lists them, and unchanged: the list shows
        // the device's own spelling while the local file has the safe one.
        QCOMPARE(listed,
            QStringList(
                { "../x.trip", "a/b.trip", QStringLiteral("nul") + QChar(0) + ".trip", "a_b.trip", "ok.trip" }));
        QSet<QString> paths;
        for (const TripItem& trip : trips) {
            const QString path = trip.fileURL.toLocalFile();
            QVERIFY2(wl::isInside(f->downloadDirectory(), path), qPrintable(path));
            QVERIFY(!QFileInfo(path).fileName().contains('/'));
            // The id ties a copy to its trip. "a/b.trip" at index 1 must hold "trip 101" and
            // "a_b.trip" at index 5 "trip 105", so a mix-up of the two shows.
            QCOMPARE(wl::test::readFile(path), HostileNamesEngine::contentOf(trip.mtpMetadata->objectId));
            paths.insert(path);
        }
        QCOMPARE(paths.size(), trips.size());
        // The single failure is the overlong name. ".." has no trip extension and is passed over
        // without a line.
        QCOMPARE(output.count("[GarminDeviceService] Failed to process "), 1);

        // Nothing was written anywhere above the download folder.
        QVERIFY(!QFileInfo::exists(QFileInfo(f->downloadDirectory()).path() + "/x.trip"));
    }

    void anOperationThatThrowsDisconnectsAndTheNextScopeRuns()
    {
        f->navigator.addFolder("POI");
        f->navigator.activate();
        // This lambda has no co_await or co_return, so it is an ordinary function that throws at
        // the call, before any task exists. The scope has to cope with that as well as with a task
        // that fails later.
        auto failing = [](MTPClient) -> QCoro::Task<int> { throw std::runtime_error("inside the scope"); };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, inSession(failing));
        // The second scope asks the engine for something real, since a scope that merely opened
        // would not show that the connection works again after the failure.
        auto listing = [&](MTPClient client) -> QCoro::Task<int> {
            const auto entries = co_await client.session()->listFiles(65537, dravon::MTPConfiguration::rootDirectoryId);
            co_return int(entries.size());
        };
        // One entry, the POI folder made at the start: the new session reaches the same device.
        QCOMPARE(inSession(listing), 1);
    }
};

// The class with Q_OBJECT is declared in this source file, so the generated moc code has to be
// included here, after the class, for the test to link.
WL_TEST_MAIN(GarminDeviceServiceTest)
#include "tst_GarminDeviceService.moc"
