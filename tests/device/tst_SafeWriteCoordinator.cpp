// The safe replacement of a trip on a simulated navigator, with a failure scripted at every
// step: afterwards the navigator holds the complete old trip or the complete new trip under
// its name, nothing of the write is left on it, and the journal entry and the local backup
// are kept exactly while something is still to be done.
#include "device/SafeWriteError.h"
#include "tests/device/DeviceServiceFixture.h"
#include "tests/support/WarningGuard.h"

#include <QDirIterator>
#include <QRegularExpression>

using namespace wl;
using dravon::MTPClient;
using wl::test::awaitTask;
using wl::test::DeviceServiceFixture;
using Stage = SafeWriteTransaction::Stage;

namespace {

// Exactly 100 bytes: the 9 of the prefix and 91 fillers. The size matters in the free-space rows,
// where these bytes must still fit when a new trip of 1048577 bytes does not.
const QByteArray kOld = QByteArray("OLD TRIP ") + QByteArray(91, 'o');

} // namespace

// Each test function, and each row of a data-driven one, runs against its own simulated navigator,
// journal and backups folder, because init() builds a new fixture and cleanup() destroys it. A
// test may therefore leave faults set, entries in the journal or files on the navigator without
// affecting the next one.
class SafeWriteCoordinatorTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceServiceFixture> f;

    // Lists the trips as the trips screen does and hands back the local copy of `name`.
    TripItem listedTrip(const QString& name)
    {
        const dravon::MTPDevice device = f->device();
        // Captures by reference are fine here: awaitTask returns only when the task is done, so
        // `device` outlives each use of the lambda.
        auto list = [&](MTPClient client) { return f->service->listTripFiles(client, device, f->downloadDirectory()); };
        for (const TripItem& trip : awaitTask(f->service->withSession(device, f->downloadDirectory(), list)).trips) {
            if (QFileInfo(trip.fileURL.toLocalFile()).fileName() == name)
                return trip;
        }
        // Ends the whole test program instead of failing one test. The helper returns a value, so
        // the QVERIFY macros, which return without one, cannot be used in it, and qFatal does not
        // come back to need a return statement.
        qFatal("trip not listed");
    }

    // Changes the space the simulated navigator reports by rewriting its description. Call it
    // after listing the trip, so that the limit applies to the write alone.
    void setFreeSpace(qint64 bytes)
    {
        // The JSON accessors hand out copies, so the storage object is taken out, changed and put
        // back. The array is rebuilt from the first storage alone; a second one in the description
        // would be dropped here.
        QJsonObject storage = f->navigator.description()["storages"].toArray()[0].toObject();
        storage["freeSpace"] = bytes;
        f->navigator.description()["storages"] = QJsonArray { storage };
        // The change so far is in memory; the description has to be written out after the edit for
        // the simulated device to go by it.
        f->navigator.write();
    }

    // The navigator's GPX/CURRENT.GPX, holding the old bytes, as the trips screen would find it.
    MTPTripMetadata currentGPXOnNavigator()
    {
        // Added before the session opens, because the lookup below relies on it: the GPX folder
        // must exist to be found, and CURRENT.GPX must be the sole entry for entries.front() to be
        // the right object.
        f->navigator.addFile("GPX/CURRENT.GPX", kOld);
        const dravon::MTPDevice device = f->device();
        auto find = [&](MTPClient client) -> QCoro::Task<MTPTripMetadata> {
            const auto root = co_await client.session()->listFiles(65537, dravon::MTPConfiguration::rootDirectoryId);
            const auto gpx = GarminDeviceService::findChild(root, GarminDeviceService::gpxFolderNames);
            const auto entries = co_await client.session()->listFiles(65537, gpx->objectId());
            // The order is object id, storage id, parent folder id. The write identifies its
            // target by these ids, so a mix-up here would point it at a different object.
            co_return MTPTripMetadata { entries.front().objectId(), 65537, gpx->objectId() };
        };
        return awaitTask(f->service->withSession(device, f->downloadDirectory(), find));
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void init()
    {
        // The two trips are in place before activate(). Other.trip is the bystander: the tests
        // check that a write of Ride.trip leaves its bytes alone.
        f = std::make_unique<DeviceServiceFixture>();
        f->navigator.addFile(".System/Trips/Ride.trip", kOld);
        f->navigator.addFile(".System/Trips/Other.trip", "other trip");
        f->navigator.activate();
    }
    void cleanup() { f.reset(); }

    // One row for each step that can fail, in the order the write reaches them: canary, local
    // backup, delete of the old trip, final upload, restore. Only the last row expects a journal
    // entry and a kept backup, since it is the one that ends with neither trip on the navigator.
    void everyFailingStepLeavesOldOrNewTrip_data()
    {
        QTest::addColumn<QJsonObject>("faults");
        QTest::addColumn<qint64>("freeSpace"); // 0: unchanged
        QTest::addColumn<int>("newSize");
        QTest::addColumn<int>("error"); // -1: none
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("newOnDevice");
        QTest::addColumn<int>("stage"); // the stage of the entry left in the journal; -1: none
        QTest::addColumn<bool>("backupKept");

        const int none = -1;
        QTest::newRow("every step succeeds")
            << QJsonObject {} << qint64(0) << 300 << none << QString() << true << none << false;
        // Same outcome as the row above; the delays make the write really wait at its uploads,
        // downloads and deletes instead of finishing them at once.
        QTest::newRow("slow device") << QJsonObject { { "delayMilliseconds",
            QJsonObject { { "upload", 60 }, { "download", 60 }, { "delete", 30 } } } }
                                     << qint64(0) << 300 << none << QString() << true << none << false;
        // Every write that ends with the old trip in place and its leftovers removed leaves no
        // entry: a retry after a failure does not add one.
        QTest::newRow("canary upload fails")
            << QJsonObject { { "uploadFails", QJsonArray { "Ride.trip.*.tmp" } } } << qint64(0) << 300
            << int(SafeWriteError::Kind::canaryFailed)
            << "Pre-flight check failed: The test file for Ride.trip could not be written to the navigator: "
               "The navigator refused the file Ride.trip. "
            << false << none << false;
        // 1048577 is 1024 * 1024 + 1. At this size the test file goes out under a canary_* name,
        // where the 300-byte row above needs the pattern Ride.trip.*.tmp to hit it. The message
        // names Ride.trip in both cases.
        QTest::newRow("canary of a large trip refused")
            << QJsonObject { { "uploadFails", QJsonArray { "canary_*" } } } << qint64(0) << 1048577
            << int(SafeWriteError::Kind::canaryFailed)
            << "Pre-flight check failed: The test file for Ride.trip could not be written to the navigator: "
               "The navigator refused the file Ride.trip. "
            << false << none << false;
        // 5 bytes are too few even for the small canary. A full navigator cannot be written as 0
        // here, because 0 in this column leaves the free space unchanged.
        QTest::newRow("canary of a large trip does not fit")
            << QJsonObject {} << qint64(5) << 1048577 << int(SafeWriteError::Kind::canaryFailed)
            << "Pre-flight check failed: The test file for Ride.trip could not be written to the navigator: "
               "The navigator is full"
            << false << none << false;
        // The listing downloads Ride.trip too, but it runs before the faults are set, so this one
        // hits the backup download of the write.
        QTest::newRow("backup download fails")
            << QJsonObject { { "downloadFails", QJsonArray { "Ride.trip" } } } << qint64(0) << 300
            << int(SafeWriteError::Kind::backupFailed) << "Safety backup failed: Local backup failed: " << false
            << none << false;
        // The pattern has no wildcard, so it matches the old trip and not the canary, whose delete
        // still works. The old trip was never removed, which is why neither an entry nor a backup
        // has to stay.
        QTest::newRow("delete of the old trip fails")
            << QJsonObject { { "deleteFails", QJsonArray { "Ride.trip" } } } << qint64(0) << 300
            << int(SafeWriteError::Kind::criticalSwapFailed) << "Critical update failed: Delete failed: " << false
            << none << false;
        // The new trip does not fit on the device, the small canary and the old trip do.
        QTest::newRow("final upload fails, old trip restored")
            << QJsonObject {} << qint64(600000) << 1048577 << int(SafeWriteError::Kind::criticalSwapFailed)
            << "Critical update failed: Upload failed, but original was restored." << false << none << false;
        // The new trip and the restored old one are both uploaded as Ride.trip, so one pattern
        // refuses both, while the canary passes under its other name. The entry stops at
        // originalDeleted, and the local backup is then the remaining copy of the old trip.
        QTest::newRow("final upload and restore fail")
            << QJsonObject { { "uploadFails", QJsonArray { "Ride.trip" } } } << qint64(0) << 300
            << int(SafeWriteError::Kind::restorationFailed) << "FATAL: Update and Restore both failed: Backup at "
            << false << int(Stage::originalDeleted) << true;
    }
    void everyFailingStepLeavesOldOrNewTrip()
    {
        QFETCH(QJsonObject, faults);
        QFETCH(qint64, freeSpace);
        QFETCH(int, newSize);
        QFETCH(int, error);
        QFETCH(QString, description);
        QFETCH(bool, newOnDevice);
        QFETCH(int, stage);
        QFETCH(bool, backupKept);

        // Listed before any fault is set: the listing makes the local copy that is edited below
        // and yields the object id the write replaces.
        const TripItem trip = listedTrip("Ride.trip");
        const QString local = trip.fileURL.toLocalFile();
        // The prefix is 9 bytes, so the result is newSize long: for 300, 9 + 291. A newSize below
        // 9 would not work.
        const QByteArray newBytes = QByteArray("NEW TRIP ") + QByteArray(newSize - 9, 'n');
        wl::test::writeFile(local, newBytes);
        f->navigator.setFaults(faults);
        if (freeSpace)
            setFreeSpace(freeSpace);

        std::optional<SafeWriteError> failure;
        std::optional<quint32> newId;
        try {
            newId = awaitTask(f->service->updateTripFile(
                local, *trip.mtpMetadata, f->downloadDirectory(), QStringLiteral("3400000001")));
        } catch (const SafeWriteError& e) {
            // Only the coordinator's own error is recorded. Another exception type is not caught,
            // so it cannot pass for the expected failure of a row.
            failure = e;
        }

        if (error < 0) {
            QVERIFY(newId);
            QVERIFY(!failure);
        } else {
            QVERIFY(failure);
            QCOMPARE(int(failure->kind()), error);
            // Compared by its start, because the rest can vary between runs, such as the path of
            // the backup after "Backup at ".
            QVERIFY2(failure->description().startsWith(description), qPrintable(failure->description()));
            // Dravon's bare "(MTPTransferError error 3.)" never stands for the reason: a code
            // only follows the words that say what went wrong.
            QVERIFY2(!failure->description().contains("couldn't be completed"), qPrintable(failure->description()));
            QVERIFY2(!failure->description().contains(QRegularExpression(": \\(MTP")), qPrintable(failure->description()));
            // The rider knows the file by its own name, never by the names the write uploads under.
            QVERIFY2(!failure->description().contains(QRegularExpression("\\.tmp|canary_|\\.bak")),
                qPrintable(failure->description()));
        }
        // Old or new, complete, under its own name; the canary and the device backup are gone
        // except where the write ended too early to know them.
        QCOMPARE(f->deviceFile(".System/Trips/Ride.trip"),
            newOnDevice ? newBytes : (backupKept ? QByteArray("<missing>") : kOld));
        QCOMPARE(f->deviceFile(".System/Trips/Other.trip"), QByteArray("other trip"));
        // No canary is left, not even by a write that could not put the old trip back.
        QCOMPARE(f->deviceFolder(".System/Trips"),
            backupKept ? QStringList({ "Other.trip" }) : QStringList({ "Other.trip", "Ride.trip" }));

        const QList<SafeWriteTransaction> journal = f->journal->load();
        if (stage < 0) {
            QVERIFY(journal.isEmpty());
        } else {
            QCOMPARE(journal.size(), 1);
            QCOMPARE(int(journal[0].stage), stage);
            QCOMPARE(journal[0].filename, QStringLiteral("Ride.trip"));
            QCOMPARE(journal[0].deviceId, QStringLiteral("3400000001"));
            // The entry must still carry the id of the deleted object, as it was listed before the
            // write.
            QCOMPARE(journal[0].originalObjectId, trip.mtpMetadata->objectId);
        }

        const QStringList backups = DeviceServiceFixture::filesBelow(f->backupDirectory());
        if (backupKept) {
            // The backup, and beside it the copy of the new bytes that tells the write's own
            // upload cut short from another file at the next connect.
            QCOMPARE(backups.size(), 2);
            const QString backup = journal[0].localBackupPath.value_or(QString());
            QVERIFY2(backups.contains(backup), qPrintable(backups.join(u',')));
            QCOMPARE(wl::test::readFile(backup), kOld);
            QCOMPARE(wl::test::readFile(backup + QStringLiteral(".new")), newBytes);
            // `failure` is set here: the row that keeps a backup also expects an error, and that
            // was verified above. The rider has to be able to find the backup from the message
            // alone.
            QVERIFY(failure->description().contains(backup));
        } else {
            QCOMPARE(backups, QStringList());
        }
        // Lists the navigator again to prove that the returned id belongs to the final Ride.trip,
        // and not to the canary or the replaced object.
        if (newId) {
            const dravon::MTPDevice device = f->device();
            auto list
                = [&](MTPClient client) { return f->service->listTripFiles(client, device, f->downloadDirectory()); };
            bool found = false;
            for (const TripItem& t : awaitTask(f->service->withSession(device, f->downloadDirectory(), list)).trips)
                found = found
                    || (t.mtpMetadata->objectId == *newId
                        && QFileInfo(t.fileURL.toLocalFile()).fileName() == "Ride.trip");
            QVERIFY(found);
        }
    }

    // The ids and the local file disagree: the name says Ride.trip, the id points at Other.trip.
    // The write must stop at the backup step, before the delete that would remove the wrong trip.
    void idThatNamesAnotherFileIsNeverDeleted()
    {
        const TripItem ride = listedTrip("Ride.trip");
        const TripItem other = listedTrip("Other.trip");
        wl::test::writeFile(ride.fileURL.toLocalFile(), "NEW");
        // Drops the operations of the two listings, so that the deletes counted below are those of
        // this write.
        f->clearOperations();
        // The local copy of Ride.trip with the object id of Other.trip.
        const auto error = [&]() -> std::optional<SafeWriteError> {
            try {
                awaitTask(f->service->updateTripFile(ride.fileURL.toLocalFile(), *other.mtpMetadata,
                    f->downloadDirectory(), QStringLiteral("3400000001")));
            } catch (const SafeWriteError& e) {
                return e;
            }
            return std::nullopt;
        }();
        QVERIFY(error);
        QCOMPARE(error->kind(), SafeWriteError::Kind::backupFailed);
        QCOMPARE(f->deviceFile(".System/Trips/Ride.trip"), kOld);
        QCOMPARE(f->deviceFile(".System/Trips/Other.trip"), QByteArray("other trip"));
        // Only the canary, named for this write alone.
        const QStringList deletes = f->operationNames("delete");
        QCOMPARE(deletes.size(), 1);
        QVERIFY2(QRegularExpression("^Ride\\.trip\\.[0-9a-f]{8}\\.tmp$").match(deletes[0]).hasMatch(),
            qPrintable(deletes[0]));
        QCOMPARE(f->deviceFolder(".System/Trips"), QStringList({ "Other.trip", "Ride.trip" }));
    }

    // The write names a device id that is not the connected navigator's. It must be refused before
    // an upload, a delete or a journal entry.
    void writeGoesOnlyToTheListedDevice()
    {
        const TripItem ride = listedTrip("Ride.trip");
        wl::test::writeFile(ride.fileURL.toLocalFile(), "NEW");
        f->clearOperations();
        QVERIFY_THROWS_EXCEPTION(GarminDeviceServiceError,
            awaitTask(f->service->updateTripFile(
                ride.fileURL.toLocalFile(), *ride.mtpMetadata, f->downloadDirectory(), QStringLiteral("9999"))));
        QVERIFY(f->navigator.operations("upload").isEmpty());
        QVERIFY(f->navigator.operations("delete").isEmpty());
        QVERIFY(f->journal->load().isEmpty());
    }

    void missingLocalFileDoesNoDeviceWork()
    {
        const TripItem ride = listedTrip("Ride.trip");
        QFile::remove(ride.fileURL.toLocalFile());
        f->clearOperations();
        try {
            awaitTask(f->service->updateTripFile(
                ride.fileURL.toLocalFile(), *ride.mtpMetadata, f->downloadDirectory(), QStringLiteral("3400000001")));
            QFAIL("the write of a missing file succeeded");
        } catch (const GarminDeviceServiceError& e) {
            QCOMPARE(e.description(), "File not found: " + ride.fileURL.toLocalFile());
        }
        // Called without a name, operations() covers the whole log, so this also rules out a mere
        // scan or listing.
        QVERIFY(f->navigator.operations().isEmpty());
    }

    void twoWritesQueuedBackToBack()
    {
        f->navigator.setFaults(
            QJsonObject { { "delayMilliseconds", QJsonObject { { "upload", 40 }, { "list", 5 } } } });
        const TripItem ride = listedTrip("Ride.trip");
        const TripItem other = listedTrip("Other.trip");
        wl::test::writeFile(ride.fileURL.toLocalFile(), "NEW RIDE");
        wl::test::writeFile(other.fileURL.toLocalFile(), "NEW OTHER");
        // Kept in a named variable because a coroutine lambda reaches its captures through the
        // lambda object, which must live until the task ends.
        auto both = [&]() -> QCoro::Task<int> {
            // A QCoro task starts running when it is called, not when it is awaited. The second
            // write is therefore requested while the first is still waiting on the 40 ms upload
            // delay.
            QCoro::Task<quint32> a = f->service->updateTripFile(
                ride.fileURL.toLocalFile(), *ride.mtpMetadata, f->downloadDirectory(), QStringLiteral("3400000001"));
            QCoro::Task<quint32> b = f->service->updateTripFile(
                other.fileURL.toLocalFile(), *other.mtpMetadata, f->downloadDirectory(), QStringLiteral("3400000001"));
            const quint32 x = co_await std::move(a);
            const quint32 y = co_await std::move(b);
            // 2 means that the writes returned different object ids; 1 would mean that both
            // reported the same object.
            co_return x != y ? 2 : 1;
        };
        QCOMPARE(awaitTask(both()), 2);
        QCOMPARE(f->deviceFile(".System/Trips/Ride.trip"), QByteArray("NEW RIDE"));
        QCOMPARE(f->deviceFile(".System/Trips/Other.trip"), QByteArray("NEW OTHER"));
        QCOMPARE(f->deviceFolder(".System/Trips"), QStringList({ "Other.trip", "Ride.trip" }));
        QVERIFY(f->journal->load().isEmpty());
        QCOMPARE(DeviceServiceFixture::filesBelow(f->backupDirectory()), QStringList());
    }

    // After success the folder shows no trace of the device backup, so its existence is proved
    // from the upload log and the printed line. The change callback must fire once for the whole
    // write, not once per upload.
    void criticalFileGetsADeviceBackupThatIsRemovedAfterwards()
    {
        const MTPTripMetadata metadata = currentGPXOnNavigator();
        int told = 0;
        f->service->setCurrentGPXChanged([&] { ++told; });
        const QString local = f->stage("CURRENT.GPX", "<gpx>new</gpx>");
        QByteArray output = wl::test::captureStandardOutput([&] {
            awaitTask(
                f->service->updateTripFile(local, metadata, f->downloadDirectory(), QStringLiteral("3400000001")));
        });
        QCOMPARE(told, 1);
        QCOMPARE(f->deviceFolder("GPX"), QStringList { "CURRENT.GPX" });
        QCOMPARE(f->deviceFile("GPX/CURRENT.GPX"), QByteArray("<gpx>new</gpx>"));
        QStringList uploads = f->operationNames("upload");
        QCOMPARE(uploads.filter(QRegularExpression("^CURRENT\\.GPX\\.[0-9a-f]{8}\\.bak$")).size(), 1);
        QVERIFY(output.contains("[SafeWrite] Device backup created (id: "));
    }

    // The copy of a critical file kept beside it is uploaded under a name of the write's own;
    // its refusal names the file being written.
    void refusedDeviceBackupNamesTheWrittenFile()
    {
        const MTPTripMetadata metadata = currentGPXOnNavigator();
        const QString local = f->stage("CURRENT.GPX", "<gpx>new</gpx>");
        // Matches the .bak copy alone; the canary and the final upload have other names. The write
        // thus fails after the pre-flight check and before the old file is deleted, which the last
        // check confirms.
        f->navigator.setFaults(QJsonObject { { "uploadFails", QJsonArray { "CURRENT.GPX.*.bak" } } });
        std::optional<SafeWriteError> failure;
        try {
            awaitTask(
                f->service->updateTripFile(local, metadata, f->downloadDirectory(), QStringLiteral("3400000001")));
        } catch (const SafeWriteError& e) {
            failure = e;
        }
        QVERIFY(failure);
        QCOMPARE(failure->description(),
            QStringLiteral("Safety backup failed: Device backup failed for critical file: The navigator refused the "
                           "file CURRENT.GPX. Try again; if it is refused again, connect the navigator again first."));
        QCOMPARE(f->deviceFile("GPX/CURRENT.GPX"), kOld);
    }
};

WL_TEST_MAIN(SafeWriteCoordinatorTest)
#include "tst_SafeWriteCoordinator.moc"
