// Navigator writes cut short at every engine call, by a fault of the engine, by the end of the
// process (a child process killed) and by an unplugged navigator (its storage folder taken
// away): after the next connect the navigator holds the old or the new file under its name and
// nothing else of the write, the journal and the backups folder are empty, the user is told
// what was put back, and a later write of the same file succeeds.
#include "device/GarminDeviceServiceError.h"
#include "device/SafeWriteCoordinator.h"
#include "device/SafeWriteError.h"
#include "platform/UuidText.h"
#include "tests/device/DeviceServiceFixture.h"
#include "tests/device/InterruptedWrite.h"
#include "tests/support/WarningGuard.h"

#include <QCryptographicHash>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QScopeGuard>

using namespace wl;
using dravon::MTPClient;
using wl::test::awaitTask;
using wl::test::DeviceServiceFixture;

namespace {

const QByteArray kOldTrip = QByteArray("OLD TRIP ") + QByteArray(91, 'o');
const QByteArray kNewTrip = QByteArray("NEW TRIP ") + QByteArray(291, 'n');
const QByteArray kOldPOI = QByteArray("OLD POI ") + QByteArray(72, 'p');
const QByteArray kNewPOI = QByteArray("NEW POI ") + QByteArray(192, 'q');
const QString kSerial = QStringLiteral("3400000001");

enum class Write { trip, poi };

QCoro::Task<bool> answerWith(bool giveUp)
{
    co_return giveUp;
}
enum class Interruption { none, kill, unplug };

QList<QByteArray> operationLines(const QString& navigatorRoot)
{
    QFile log(navigatorRoot + QStringLiteral("/operations.log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = log.readAll().split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

void addNavigatorFiles(wl::test::SimulatedNavigator& navigator)
{
    navigator.addFile(".System/Trips/Ride.trip", kOldTrip);
    navigator.addFile(".System/Trips/Other.trip", "other trip");
    navigator.addFile("POI/Alps.gpi", kOldPOI);
}

// What a write needs: the service, its download folder and the navigator's folder.
struct Writer {
    GarminDeviceService& service;
    QString downloadDirectory;
    QString navigatorRoot;
};

TripItem listedTrip(const Writer& w, const QString& name)
{
    const std::vector<dravon::MTPDevice> devices = awaitTask(w.service.scanNavigators(w.downloadDirectory));
    if (devices.empty())
        throw std::runtime_error("no navigator");
    const dravon::MTPDevice device = devices.front();
    auto list = [&](MTPClient client) { return w.service.listTripFiles(client, device, w.downloadDirectory); };
    for (const TripItem& trip : awaitTask(w.service.withSession(device, w.downloadDirectory, list)).trips) {
        if (QFileInfo(trip.fileURL.toLocalFile()).fileName() == name)
            return trip;
    }
    throw std::runtime_error("trip not listed");
}

// Prepares the write as a user would (the trip listed and edited, the POI file made), then
// calls `started` and runs the write itself. Throws what the write throws.
void runWrite(const Writer& w, Write write, const QByteArray& bytes, const std::function<void()>& started)
{
    if (write == Write::trip) {
        const TripItem trip = listedTrip(w, QStringLiteral("Ride.trip"));
        wl::test::writeFile(trip.fileURL.toLocalFile(), bytes);
        started();
        awaitTask(w.service.updateTripFile(trip.fileURL.toLocalFile(), *trip.mtpMetadata, w.downloadDirectory, kSerial));
    } else {
        const QString folder = QDir(w.downloadDirectory).filePath(QStringLiteral("outgoing"));
        QDir().mkpath(folder);
        const QString local = folder + QStringLiteral("/Alps.gpi");
        wl::test::writeFile(local, bytes);
        started();
        awaitTask(w.service.uploadPOIFile(local, POIStorageLocation::internalStorage, w.downloadDirectory, kSerial));
    }
}

Writer writerOf(DeviceServiceFixture& f)
{
    return Writer { *f.service, f.downloadDirectory(), f.navigator.root() };
}

// The child process: the same home, download folder and navigator as the test; it prints how
// many engine calls were made before its write starts, then writes.
int runChild()
{
    const QString home = qEnvironmentVariable("WL_SAFE_WRITE_HOME");
    const QString navigatorRoot = qEnvironmentVariable("WL_SAFE_WRITE_NAVIGATOR");
    Settings settings(home + QStringLiteral("/defaults.ini"));
    auto journal = std::make_shared<TransactionJournal>(settings, SettingsKeys::refinedSafeWriteTransactions);
    const QString downloadDirectory = dravon::MTPConfiguration::mtpDownloadDirectory();
    GarminDeviceService service(std::make_shared<dravon::MTPTemporaryFileManager>(downloadDirectory), journal,
        std::make_shared<MTPSessionSerializer>(), wl::test::simulatedNavigatorClients(navigatorRoot));
    service.setBackupDirectory(home + QStringLiteral("/SafeWriteBackups"));
    const Write write = qEnvironmentVariable("WL_SAFE_WRITE_CHILD") == QStringLiteral("trip") ? Write::trip : Write::poi;
    try {
        runWrite(Writer { service, downloadDirectory, navigatorRoot }, write, write == Write::trip ? kNewTrip : kNewPOI,
            [&] {
                std::printf("BASE %lld\n", qlonglong(operationLines(navigatorRoot).size()));
                std::fflush(stdout);
            });
    } catch (...) {
        return 1;
    }
    return 0;
}

// The engine calls of one uninterrupted write, by operation and name.
QStringList callsOfOneWrite(Write write)
{
    DeviceServiceFixture f;
    addNavigatorFiles(f.navigator);
    f.navigator.activate();
    qsizetype base = 0;
    runWrite(writerOf(f), write, write == Write::trip ? kNewTrip : kNewPOI,
        [&] { base = operationLines(f.navigator.root()).size(); });
    QStringList calls;
    const QList<QByteArray> lines = operationLines(f.navigator.root());
    for (qsizetype i = base; i < lines.size(); ++i) {
        const QJsonObject entry = QJsonDocument::fromJson(lines[i]).object();
        calls.append(entry["op"].toString() + QLatin1Char(' ') + entry["name"].toString());
    }
    return calls;
}

} // namespace

class SafeWriteRecoveryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceServiceFixture> f;

    // Runs the write in a child process and kills it, or takes the storage folder away, once
    // `calls` engine calls of the write have ended (the next one is then waiting on the
    // simulated device's delay).
    void interruptedChild(Write write, Interruption interruption, int calls)
    {
        f->navigator.setFaults(QJsonObject { { "delayMilliseconds",
            QJsonObject { { "scan", 25 }, { "list", 25 }, { "download", 25 }, { "upload", 25 }, { "delete", 25 },
                { "createFolder", 25 } } } });
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("WL_SAFE_WRITE_CHILD"), write == Write::trip ? "trip" : "poi");
        environment.insert(QStringLiteral("WL_SAFE_WRITE_HOME"), f->home());
        environment.insert(QStringLiteral("WL_SAFE_WRITE_NAVIGATOR"), f->navigator.root());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), QStringList {});
        QVERIFY(child.waitForStarted());

        qsizetype base = -1;
        QByteArray output;
        QDeadlineTimer deadline(60000);
        while (base < 0 && !deadline.hasExpired()) {
            child.waitForReadyRead(50);
            output += child.readAllStandardOutput();
            const qsizetype at = output.indexOf("BASE ");
            if (at >= 0 && output.indexOf('\n', at) > at)
                base = output.mid(at + 5, output.indexOf('\n', at) - at - 5).toLongLong();
            QVERIFY2(child.state() == QProcess::Running || base >= 0, output.right(2000).constData());
        }
        QVERIFY(base >= 0);
        while (child.state() == QProcess::Running && operationLines(f->navigator.root()).size() < base + calls)
            QThread::msleep(2);
        const QString storage = f->navigator.storagePath();
        if (child.state() == QProcess::Running) {
            if (interruption == Interruption::kill)
                child.kill();
            else
                QVERIFY(QDir().rename(storage, storage + QStringLiteral(".unplugged")));
        }
        QVERIFY(child.waitForFinished(60000));
        if (QFileInfo::exists(storage + QStringLiteral(".unplugged")))
            QVERIFY(QDir().rename(storage + QStringLiteral(".unplugged"), storage));
        f->navigator.setFaults({});
    }

    // Where the backup of the one write in the journal is kept once its old file is given up.
    QString keptBackupOfTheWrite(const QString& name) const
    {
        return f->backupDirectory() + QStringLiteral("/Kept/") + uuidText(f->journal->load().at(0).id)
            + QLatin1Char('/') + name;
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void init()
    {
        f = std::make_unique<DeviceServiceFixture>();
        addNavigatorFiles(f->navigator);
        f->navigator.activate();
    }
    void cleanup() { f.reset(); }

    void interruptedWriteIsSettledAtTheNextConnect_data()
    {
        QTest::addColumn<int>("write");
        QTest::addColumn<int>("interruption");
        QTest::addColumn<int>("calls"); // engine calls of the write that end before the interruption
        QTest::addColumn<QJsonObject>("faults");
        QTest::addColumn<bool>("putBack"); // the next connect must put the old file back

        const auto fault = [](const char* name, Write write, QJsonObject faults, bool putBack) {
            QTest::newRow(name) << int(write) << int(Interruption::none) << 0 << faults << putBack;
        };
        const auto names = [](std::initializer_list<const char*> list) {
            QJsonArray array;
            for (const char* name : list)
                array.append(QString::fromLatin1(name));
            return array;
        };
        fault("trip: canary upload fails", Write::trip, { { "uploadFails", names({ "Ride.trip.*.tmp" }) } }, false);
        // The canary is on the device and cannot be found again in this session.
        fault("trip: listing after the canary fails", Write::trip, { { "listError", names({ "Trips" }) } }, false);
        fault("trip: backup download fails", Write::trip, { { "downloadFails", names({ "Ride.trip" }) } }, false);
        fault("trip: delete fails", Write::trip, { { "deleteFails", names({ "Ride.trip" }) } }, false);
        // Neither the new trip nor the old one can be uploaded: the old one comes back at the next connect.
        fault("trip: final upload and restore fail", Write::trip, { { "uploadFails", names({ "Ride.trip" }) } }, true);
        // The write succeeds; the canary stays until the next connect.
        fault("trip: canary delete fails", Write::trip, { { "deleteFails", names({ "Ride.trip.*.tmp" }) } }, false);
        fault("poi: backup download fails", Write::poi, { { "downloadFails", names({ "Alps.gpi" }) } }, false);
        fault("poi: delete fails", Write::poi, { { "deleteFails", names({ "Alps.gpi" }) } }, false);
        fault("poi: upload and restore fail", Write::poi, { { "uploadFails", names({ "Alps.gpi" }) } }, true);

        for (const Write write : { Write::trip, Write::poi }) {
            const QStringList calls = callsOfOneWrite(write);
            for (qsizetype i = 0; i < calls.size(); ++i) {
                for (const Interruption interruption : { Interruption::kill, Interruption::unplug }) {
                    const QString name = QStringLiteral("%1: %2 during call %3 (%4)")
                                             .arg(write == Write::trip ? "trip" : "poi",
                                                 interruption == Interruption::kill ? "kill" : "unplug")
                                             .arg(i + 1)
                                             .arg(calls[i]);
                    QTest::newRow(qPrintable(name))
                        << int(write) << int(interruption) << int(i) << QJsonObject {} << false;
                }
            }
        }
    }
    void interruptedWriteIsSettledAtTheNextConnect()
    {
        QFETCH(int, write);
        QFETCH(int, interruption);
        QFETCH(int, calls);
        QFETCH(QJsonObject, faults);
        QFETCH(bool, putBack);
        const Write kind = Write(write);
        const QString path = kind == Write::trip ? QStringLiteral(".System/Trips/Ride.trip") : QStringLiteral("POI/Alps.gpi");
        const QString folder = QFileInfo(path).path();
        const QStringList folderEntries = kind == Write::trip ? QStringList { "Other.trip", "Ride.trip" }
                                                              : QStringList { "Alps.gpi" };
        const QByteArray oldBytes = kind == Write::trip ? kOldTrip : kOldPOI;
        const QByteArray newBytes = kind == Write::trip ? kNewTrip : kNewPOI;

        if (Interruption(interruption) == Interruption::none) {
            try {
                runWrite(writerOf(*f), kind, newBytes, [&] { f->navigator.setFaults(faults); });
            } catch (const SafeWriteError& e) {
                // A failed step of the safe write says what failed, never Dravon's bare error number:
                // a code only follows the words that say what went wrong.
                QVERIFY2(!e.description().contains(QLatin1String("couldn't be completed")), e.what());
                QVERIFY2(!e.description().contains(QRegularExpression(QStringLiteral(": \\(MTP"))), e.what());
            } catch (const std::exception&) {
            }
            f->navigator.setFaults({});
            if (putBack)
                QCOMPARE(f->deviceFile(path), QByteArray("<missing>"));
        } else {
            interruptedChild(kind, Interruption(interruption), calls);
            if (QTest::currentTestFailed())
                return;
        }

        // The next connect.
        const std::optional<MTPDeviceDetectionResult> connected = awaitTask(f->service->detectDevice(f->downloadDirectory()));
        QVERIFY(connected);
        const QByteArray onDevice = f->deviceFile(path);
        QVERIFY2(onDevice == oldBytes || onDevice == newBytes, onDevice.left(40).constData());
        QCOMPARE(f->deviceFolder(folder), folderEntries);
        QCOMPARE(f->journal->load().size(), 0);
        QCOMPARE(DeviceServiceFixture::filesBelow(f->backupDirectory()), QStringList());
        if (putBack) {
            QCOMPARE(onDevice, oldBytes);
            QVERIFY(connected->settlementMessage);
        }
        if (connected->settlementMessage)
            QVERIFY2(connected->settlementMessage->contains(QFileInfo(path).fileName()),
                qPrintable(*connected->settlementMessage));

        // A later write of the same file succeeds and leaves nothing behind.
        const QByteArray later = QByteArray("LATER ") + newBytes;
        runWrite(writerOf(*f), kind, later, [] { });
        QCOMPARE(f->deviceFile(path), later);
        QCOMPARE(f->deviceFolder(folder), folderEntries);
        QCOMPARE(f->journal->load().size(), 0);
        QCOMPARE(DeviceServiceFixture::filesBelow(f->backupDirectory()), QStringList());
    }

    // A write that failed together with its restore leaves its entry; the file a later write
    // puts under the name is the new file, whatever its size, and is never taken for an upload
    // of the failed write cut short.
    void aLaterFileUnderTheNameIsKept_data()
    {
        QTest::addColumn<int>("write");
        QTest::addColumn<QString>("later");
        for (const Write write : { Write::poi, Write::trip }) {
            const char* kind = write == Write::trip ? "trip" : "poi";
            QTest::addRow("%s: written again", kind) << int(write) << QStringLiteral("written again");
            QTest::addRow("%s: written again after a connect that could not settle", kind)
                << int(write) << QStringLiteral("after a failed connect");
            QTest::addRow("%s: put there by another program", kind) << int(write) << QStringLiteral("by another program");
        }
    }
    void aLaterFileUnderTheNameIsKept()
    {
        QFETCH(int, write);
        QFETCH(QString, later);
        const Write kind = Write(write);
        const QString path = kind == Write::trip ? QStringLiteral(".System/Trips/Ride.trip") : QStringLiteral("POI/Alps.gpi");
        const QString name = QFileInfo(path).fileName();
        const QJsonObject failUploads { { "uploadFails", QJsonArray { name } } };

        QVERIFY_THROWS_EXCEPTION(std::exception,
            runWrite(writerOf(*f), kind, kind == Write::trip ? kNewTrip : kNewPOI,
                [&] { f->navigator.setFaults(failUploads); }));
        QCOMPARE(f->deviceFile(path), QByteArray("<missing>"));
        QCOMPARE(f->journal->load().size(), 1);
        if (later == QStringLiteral("after a failed connect")) {
            const std::optional<MTPDeviceDetectionResult> failed
                = awaitTask(f->service->detectDevice(f->downloadDirectory()));
            QVERIFY(failed);
            QCOMPARE(f->journal->load().size(), 1);
        }
        f->navigator.setFaults({});

        const QString kept = keptBackupOfTheWrite(name);
        // Another size than the failed write's new file.
        const QByteArray newer = QByteArray("NEWER ") + QByteArray(500, 'z');
        if (later == QStringLiteral("by another program")) {
            f->navigator.addFile(path, newer);
        } else if (kind == Write::poi) {
            runWrite(writerOf(*f), kind, newer, [] { });
        } else {
            awaitTask(f->service->uploadTripFile(f->stage(name, newer), f->downloadDirectory(), kSerial));
        }
        QCOMPARE(f->deviceFile(path), newer);

        const std::optional<MTPDeviceDetectionResult> connected = awaitTask(f->service->detectDevice(f->downloadDirectory()));
        QVERIFY(connected);
        QCOMPARE(f->deviceFile(path), newer);
        QCOMPARE(f->journal->load().size(), 0);
        if (later == QStringLiteral("by another program")) {
            // Written by something else: the old file's backup is kept on this computer, and
            // the rider is told where.
            QVERIFY2(connected->settlementMessage && connected->settlementMessage->contains(kept),
                qPrintable(connected->settlementMessage.value_or(QString())));
            QCOMPARE(wl::test::readFile(kept), kind == Write::trip ? kOldTrip : kOldPOI);
            QCOMPARE(DeviceServiceFixture::filesBelow(f->backupDirectory()).size(), 1);
        } else {
            QVERIFY2(!connected->settlementMessage, qPrintable(connected->settlementMessage.value_or(QString())));
            QCOMPARE(DeviceServiceFixture::filesBelow(f->backupDirectory()), QStringList());
        }
        const QStringList folderEntries = kind == Write::trip ? QStringList { "Other.trip", "Ride.trip" }
                                                              : QStringList { "Alps.gpi" };
        QCOMPARE(f->deviceFolder(QFileInfo(path).path()), folderEntries);
    }

    // The navigator is pulled while the write uploads `name` (the upload's hidden file has
    // appeared in `folder`): the write fails and, with the navigator gone, cannot even look at
    // what its upload left under the name.
    void unplugDuringUploadOf(Write kind, const QString& folder, const QString& name, const QByteArray& bytes)
    {
        const QJsonObject slow { { "delayMilliseconds", QJsonObject { { "upload", 1500 } } } };
        f->navigator.setFaults(slow);
        const QString storageFolder = f->navigator.storagePath() + QLatin1Char('/') + folder;
        QFileSystemWatcher watcher({ storageFolder });
        const QRegularExpression underWay(
            QStringLiteral("^\\.") + QRegularExpression::escape(name) + QStringLiteral("\\.partial-"));
        bool pulled = false;
        QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, [&] {
            const QStringList entries = QDir(storageFolder).entryList(QDir::Files | QDir::Hidden);
            if (pulled || entries.filter(underWay).isEmpty())
                return;
            pulled = true;
            QJsonObject faults = slow;
            faults["unplugged"] = true;
            f->navigator.setFaults(faults);
        });
        QVERIFY_THROWS_EXCEPTION(std::exception, runWrite(writerOf(*f), kind, bytes, [] {}));
        QVERIFY(pulled);
        f->navigator.setFaults({});
    }

    void setFreeSpace(qint64 bytes)
    {
        QJsonObject storage = f->navigator.description()["storages"].toArray()[0].toObject();
        storage["freeSpace"] = bytes;
        f->navigator.description()["storages"] = QJsonArray { storage };
        f->navigator.write();
    }

    // A write that lost the navigator during its upload could not see what the upload left;
    // a complete file another writer then puts under the name (another size, the old file's
    // size, another letter case) is neither the write's new file nor its old one: the next
    // connect keeps it, puts no backup back beside it, keeps the old file's backup on this
    // computer, says where, and clears the write.
    void aFilePutThereAfterAnUnplugIsKept_data()
    {
        QTest::addColumn<int>("write");
        QTest::addColumn<QString>("spelling");
        QTest::addColumn<int>("size"); // 0: the old file's size
        for (const Write write : { Write::poi, Write::trip }) {
            const char* kind = write == Write::trip ? "trip" : "poi";
            const QString name = write == Write::trip ? QStringLiteral("Ride.trip") : QStringLiteral("Alps.gpi");
            QTest::addRow("%s: another size", kind) << int(write) << name << 506;
            QTest::addRow("%s: a smaller size", kind) << int(write) << name << 40;
            QTest::addRow("%s: the old file's size", kind) << int(write) << name << 0;
            QTest::addRow("%s: another letter case", kind) << int(write) << name.toUpper() << 506;
        }
    }
    void aFilePutThereAfterAnUnplugIsKept()
    {
        QFETCH(int, write);
        QFETCH(QString, spelling);
        QFETCH(int, size);
        const Write kind = Write(write);
        const QString folder = kind == Write::trip ? QStringLiteral(".System/Trips") : QStringLiteral("POI");
        const QString name = kind == Write::trip ? QStringLiteral("Ride.trip") : QStringLiteral("Alps.gpi");
        const QByteArray oldBytes = kind == Write::trip ? kOldTrip : kOldPOI;

        unplugDuringUploadOf(kind, folder, name, kind == Write::trip ? kNewTrip : kNewPOI);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(f->deviceFile(folder + QLatin1Char('/') + name), QByteArray("<missing>"));
        QCOMPARE(f->journal->load().size(), 1);

        const QString kept = keptBackupOfTheWrite(name);
        // Another program (or the file manager's plain upload) writes the file.
        const QByteArray newer = QByteArray("NEWER ") + QByteArray((size ? size : oldBytes.size()) - 6, 'z');
        f->navigator.addFile(folder + QLatin1Char('/') + spelling, newer);

        const std::optional<MTPDeviceDetectionResult> connected
            = awaitTask(f->service->detectDevice(f->downloadDirectory()));
        QVERIFY(connected);
        QCOMPARE(f->deviceFile(folder + QLatin1Char('/') + spelling), newer);
        QStringList expected { spelling };
        if (kind == Write::trip)
            expected.prepend(QStringLiteral("Other.trip"));
        QCOMPARE(f->deviceFolder(folder), expected);
        QVERIFY2(connected->settlementMessage && connected->settlementMessage->contains(kept),
            qPrintable(connected->settlementMessage.value_or(QString())));
        QCOMPARE(f->journal->load().size(), 0);
        QCOMPARE(wl::test::readFile(kept), oldBytes);
        QCOMPARE(DeviceServiceFixture::filesBelow(f->backupDirectory()).size(), 1);
    }

    // The old file's own upload back (after a new file that did not fit) is cut short by the
    // pulled navigator, and the navigator then lists an object of the old file's size whose
    // bytes did not all arrive: the next connect uploads the old file again.
    void aRestoreCutShortIsDoneAgain_data()
    {
        QTest::addColumn<int>("write");
        QTest::newRow("poi") << int(Write::poi);
        QTest::newRow("trip") << int(Write::trip);
    }
    void aRestoreCutShortIsDoneAgain()
    {
        QFETCH(int, write);
        const Write kind = Write(write);
        const QString folder = kind == Write::trip ? QStringLiteral(".System/Trips") : QStringLiteral("POI");
        const QString name = kind == Write::trip ? QStringLiteral("Ride.trip") : QStringLiteral("Alps.gpi");
        const QByteArray oldBytes = kind == Write::trip ? kOldTrip : kOldPOI;

        // Larger than the free space; its canary is the small one, which fits.
        setFreeSpace(600000);
        unplugDuringUploadOf(kind, folder, name, QByteArray("NEW ") + QByteArray(1048577, 'n'));
        if (QTest::currentTestFailed())
            return;
        setFreeSpace(8000000000);
        const QList<SafeWriteTransaction> journal = f->journal->load();
        QCOMPARE(journal.size(), 1);
        QVERIFY(journal[0].restoreStarted);
        QVERIFY(!journal[0].nameReleased);

        QByteArray truncated = oldBytes.left(10);
        truncated.append(QByteArray(oldBytes.size() - truncated.size(), '\0'));
        f->navigator.addFile(folder + QLatin1Char('/') + name, truncated);

        const std::optional<MTPDeviceDetectionResult> connected
            = awaitTask(f->service->detectDevice(f->downloadDirectory()));
        QVERIFY(connected);
        QCOMPARE(f->deviceFile(folder + QLatin1Char('/') + name), oldBytes);
        QVERIFY(connected->settlementMessage);
        QVERIFY2(connected->settlementMessage->contains(name), qPrintable(*connected->settlementMessage));
        QCOMPARE(f->journal->load().size(), 0);
        QCOMPARE(DeviceServiceFixture::filesBelow(f->backupDirectory()), QStringList());
    }

    // An earlier write of POI/Alps.gpi deleted the old file and cannot put it back: its backup
    // is larger than the navigator's free space. The new file fits.
    SafeWriteTransaction blockingEntry()
    {
        QFile::remove(f->navigator.storagePath() + QStringLiteral("/POI/Alps.gpi"));
        const SafeWriteTransaction entry = wl::test::recordInterruptedWrite(*f->journal, kSerial,
            { QStringLiteral("POI") }, QStringLiteral("Alps.gpi"), f->backupDirectory(), kOldPOI + QByteArray(5000, 'p'));
        setFreeSpace(3000);
        return entry;
    }

    // While an earlier write of the name holds a backup it cannot put back, a new write of the
    // name is refused with what to do, unless the rider gives the old file up: then its backup
    // is kept on this computer (where the question said), the earlier write is forgotten, and
    // the new write goes.
    void aWriteBlockedByAnEarlierOneGoesOnceItsOldFileIsGivenUp_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("nobody asked") << QStringLiteral("none");
        QTest::newRow("kept") << QStringLiteral("keep");
        QTest::newRow("given up") << QStringLiteral("give up");
    }
    void aWriteBlockedByAnEarlierOneGoesOnceItsOldFileIsGivenUp()
    {
        QFETCH(QString, answer);
        const SafeWriteTransaction entry = blockingEntry();
        QCOMPARE(f->deviceFile(QStringLiteral("POI/Alps.gpi")), QByteArray("<missing>"));
        const QString backup = *entry.localBackupPath;
        const QByteArray backupBytes = wl::test::readFile(backup);
        const QString kept
            = f->backupDirectory() + QStringLiteral("/Kept/") + uuidText(entry.id) + QStringLiteral("/Alps.gpi");

        QList<EarlierWriteBlocked> asked;
        if (answer != QStringLiteral("none")) {
            const bool giveUp = answer == QStringLiteral("give up");
            SafeWriteSettler::setEarlierWriteQuestion([&asked, giveUp](EarlierWriteBlocked blocked) {
                asked.append(blocked);
                return answerWith(giveUp);
            });
        }
        const auto forget = qScopeGuard([] { SafeWriteSettler::setEarlierWriteQuestion({}); });

        std::optional<QString> refusal;
        try {
            runWrite(writerOf(*f), Write::poi, kNewPOI, [] {});
        } catch (const EarlierWriteBlocked& e) {
            refusal = QString::fromStdString(e.what());
        }
        if (answer != QStringLiteral("none")) {
            QCOMPARE(asked.size(), 1);
            QCOMPARE(asked[0].fileName(), QStringLiteral("Alps.gpi"));
            QCOMPARE(asked[0].entryId(), entry.id);
            QCOMPARE(asked[0].backupPath(), backup);
            QCOMPARE(asked[0].keptBackupPath(), kept);
            // One plain clause: no code, no brackets, nothing of what to do.
            QVERIFY2(asked[0].reason().startsWith(QStringLiteral("the navigator is full: "))
                    && !asked[0].reason().contains(QLatin1Char('(')) && !asked[0].reason().contains(QLatin1Char('.')),
                qPrintable(asked[0].reason()));
            QVERIFY(!asked[0].reconnectingMayHelp());
        }

        if (answer != QStringLiteral("give up")) {
            QVERIFY(refusal);
            // What happened, where the backup is, and what the rider can do.
            QVERIFY2(refusal->startsWith(QStringLiteral("Alps.gpi was not written: an earlier write of it was "
                                                        "interrupted and its old file could not be put back because "
                                                        "the navigator is full: ")),
                qPrintable(*refusal));
            QVERIFY2(!refusal->contains(QLatin1Char('(')), qPrintable(*refusal));
            QVERIFY2(
                refusal->contains(QStringLiteral("The old file's backup stays at ") + backup), qPrintable(*refusal));
            // Connecting again would not make room on a full navigator.
            QVERIFY2(!refusal->contains(QStringLiteral("connect the navigator again")), qPrintable(*refusal));
            QVERIFY2(refusal->contains(QStringLiteral("write it again and give the old file up when asked")),
                qPrintable(*refusal));
            QCOMPARE(f->deviceFile(QStringLiteral("POI/Alps.gpi")), QByteArray("<missing>"));
            QCOMPARE(f->journal->load().size(), 1);
            QCOMPARE(wl::test::readFile(backup), backupBytes);
            return;
        }
        QVERIFY2(!refusal, qPrintable(refusal.value_or(QString())));
        QCOMPARE(f->deviceFile(QStringLiteral("POI/Alps.gpi")), kNewPOI);
        QCOMPARE(f->deviceFolder(QStringLiteral("POI")), QStringList { QStringLiteral("Alps.gpi") });
        QCOMPARE(f->journal->load().size(), 0);
        QVERIFY(!QFileInfo::exists(QFileInfo(backup).path()));
        QCOMPARE(wl::test::readFile(kept), backupBytes);

        // The kept backup outlives the next connect, and nothing of the old write returns.
        const std::optional<MTPDeviceDetectionResult> connected
            = awaitTask(f->service->detectDevice(f->downloadDirectory()));
        QVERIFY(connected);
        QVERIFY(!connected->settlementMessage);
        QCOMPARE(wl::test::readFile(kept), backupBytes);
        QCOMPARE(f->deviceFile(QStringLiteral("POI/Alps.gpi")), kNewPOI);
    }

    // A write whose upload is cut by a pulled navigator, settled at the next connect by what
    // stands under the name: the write's own upload cut short (listed at its declared size, at
    // the bytes that arrived, or not at all), the restore at a connect cut the same way, or a
    // file another writer put there since (of another size, the backup's size, the new file's
    // size). Nothing is lost: the old file is back on the navigator, or the other writer's file
    // stays there and the old file's backup is kept on this computer, where the message says.
    void whatStandsUnderTheNameDecidesTheSettling_data()
    {
        QTest::addColumn<int>("write");
        QTest::addColumn<QString>("listed"); // how the navigator lists a cut upload
        QTest::addColumn<QString>("then"); // what happens before the last connect
        for (const Write write : { Write::poi, Write::trip }) {
            for (const char* listed : { "declared", "arrived", "none" }) {
                for (const char* then : { "nothing", "another file of another size", "another file of the backup's size",
                         "another file of the new size", "restore cut", "restore cut, another file of the backup's size" })
                    QTest::addRow("%s: listed %s, %s", write == Write::trip ? "trip" : "poi", listed, then)
                        << int(write) << QString::fromLatin1(listed) << QString::fromLatin1(then);
            }
        }
    }
    void whatStandsUnderTheNameDecidesTheSettling()
    {
        QFETCH(int, write);
        QFETCH(QString, listed);
        QFETCH(QString, then);
        const Write kind = Write(write);
        const QString path = kind == Write::trip ? QStringLiteral(".System/Trips/Ride.trip") : QStringLiteral("POI/Alps.gpi");
        const QString name = QFileInfo(path).fileName();
        const QByteArray oldBytes = QByteArray("OLD ") + QByteArray(996, 'o');
        const QByteArray newBytes = QByteArray("NEW ") + QByteArray(1996, 'n');
        f->navigator.addFile(path, oldBytes);
        const auto cutAt = [&](qint64 arrives) {
            return QJsonObject { { "pullOnUpload", QJsonArray { name } }, { "pulledUploadArrives", arrives },
                { "pulledUploadListed", listed } };
        };
        QVERIFY_THROWS_EXCEPTION(
            std::exception, runWrite(writerOf(*f), kind, newBytes, [&] { f->navigator.setFaults(cutAt(1200)); }));
        f->navigator.setFaults({});
        QCOMPARE(f->journal->load().size(), 1);
        const QString kept = keptBackupOfTheWrite(name);

        if (then.startsWith(QStringLiteral("restore cut"))) {
            f->navigator.setFaults(cutAt(600));
            QVERIFY(awaitTask(f->service->detectDevice(f->downloadDirectory())));
            f->navigator.setFaults({});
            QCOMPARE(f->journal->load().size(), 1);
        }
        std::optional<QByteArray> another;
        if (then.contains(QStringLiteral("another file"))) {
            const qsizetype size = then.endsWith(QStringLiteral("another size")) ? 1500
                : then.endsWith(QStringLiteral("new size"))                     ? newBytes.size()
                                                                                : oldBytes.size();
            another = QByteArray("ANOTHER ") + QByteArray(size - 8, 'a');
            f->navigator.addFile(path, *another);
        }

        const std::optional<MTPDeviceDetectionResult> connected
            = awaitTask(f->service->detectDevice(f->downloadDirectory()));
        QVERIFY(connected);
        const QString message = connected->settlementMessage.value_or(QString());
        QCOMPARE(f->journal->load().size(), 0);
        const QStringList folderEntries = kind == Write::trip ? QStringList { "Other.trip", "Ride.trip" }
                                                              : QStringList { "Alps.gpi" };
        QCOMPARE(f->deviceFolder(QFileInfo(path).path()), folderEntries);
        if (!another) {
            QCOMPARE(f->deviceFile(path), oldBytes);
            QVERIFY2(message.contains(name), qPrintable(message));
            QCOMPARE(DeviceServiceFixture::filesBelow(f->backupDirectory()), QStringList());
        } else {
            QCOMPARE(f->deviceFile(path), *another);
            QCOMPARE(wl::test::readFile(kept), oldBytes);
            QVERIFY2(message.contains(kept), qPrintable(message));
            QCOMPARE(DeviceServiceFixture::filesBelow(f->backupDirectory()).size(), 1);
        }
    }

    // The navigator is pulled as the new file goes out, so the old file cannot be put back:
    // the write says that the navigator was disconnected and, beside it, that the old file
    // could not be put back and where its backup stays.
    void aWriteThatLostTheNavigatorSaysWhereTheBackupStays_data()
    {
        QTest::addColumn<int>("write");
        QTest::newRow("poi") << int(Write::poi);
        QTest::newRow("trip") << int(Write::trip);
    }
    void aWriteThatLostTheNavigatorSaysWhereTheBackupStays()
    {
        QFETCH(int, write);
        const Write kind = Write(write);
        const QString name = kind == Write::trip ? QStringLiteral("Ride.trip") : QStringLiteral("Alps.gpi");
        std::exception_ptr error;
        try {
            runWrite(writerOf(*f), kind, kind == Write::trip ? kNewTrip : kNewPOI, [&] {
                f->navigator.setFaults(QJsonObject { { "pullOnUpload", QJsonArray { name } } });
            });
        } catch (...) {
            error = std::current_exception();
        }
        QVERIFY(error);
        const QList<SafeWriteTransaction> journal = f->journal->load();
        QCOMPARE(journal.size(), 1);
        const QString backup = journal[0].localBackupPath.value_or(QString());
        QVERIFY(QFileInfo(backup).isFile());
        const QString text = errorDescription(error);
        QVERIFY(isDisconnection(error));
        // The pull is told once, as the cause, and never as a refusal of the file.
        QVERIFY2(text.count(QStringLiteral("The navigator was disconnected")) == 1, qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("refused")), qPrintable(text));
        QVERIFY2(text.contains(QFileInfo(backup).path()), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("restore failed")) || text.contains(QStringLiteral("Restore Error")),
            qPrintable(text));
    }

    // Settling a plain upload removes only the canary the write recorded: files of the rider
    // that carry the names other writes give their canaries stay.
    void filesNamedLikeCanariesStay()
    {
        f->navigator.addFile("POI/Alps.gpi.tmp", "the rider's");
        f->navigator.addFile("POI/canary_tiny.dat", "the rider's too");
        QVERIFY_THROWS_EXCEPTION(std::exception,
            runWrite(writerOf(*f), Write::poi, kNewPOI,
                [&] { f->navigator.setFaults(QJsonObject { { "uploadFails", QJsonArray { "Alps.gpi" } } }); }));
        f->navigator.setFaults({});
        const std::optional<MTPDeviceDetectionResult> connected = awaitTask(f->service->detectDevice(f->downloadDirectory()));
        QVERIFY(connected);
        QCOMPARE(f->deviceFile("POI/Alps.gpi"), kOldPOI);
        QCOMPARE(f->deviceFile("POI/Alps.gpi.tmp"), QByteArray("the rider's"));
        QCOMPARE(f->deviceFile("POI/canary_tiny.dat"), QByteArray("the rider's too"));
        QCOMPARE(f->deviceFolder("POI"), (QStringList { "Alps.gpi", "Alps.gpi.tmp", "canary_tiny.dat" }));
        QCOMPARE(f->journal->load().size(), 0);
    }

    // The journal names the only copy of an old file (the write was cut after the old file
    // went) and then cannot be read: garbage, a value cut short on disk, or a stage that another
    // version writes. A later write of another file leaves an entry of its own, and the next
    // connect settles it. The backup no readable entry names is never deleted: it is kept on
    // this computer, and that connect tells the rider where and that the journal was set aside,
    // once.
    void aBackupOfAJournalThatCannotBeReadIsKept_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("garbage, another write settled later") << QStringLiteral("garbage");
        QTest::newRow("cut, another write settled later") << QStringLiteral("cut");
        QTest::newRow("unknown stage, another write settled later") << QStringLiteral("unknown stage");
    }
    void aBackupOfAJournalThatCannotBeReadIsKept()
    {
        QFETCH(QString, damage);
        QVERIFY_THROWS_EXCEPTION(std::exception, runWrite(writerOf(*f), Write::poi, kNewPOI, [&] {
            f->navigator.setFaults(QJsonObject { { "pullOnUpload", QJsonArray { "Alps.gpi" } } });
        }));
        f->navigator.setFaults({});
        QCOMPARE(f->deviceFile(QStringLiteral("POI/Alps.gpi")), QByteArray("<missing>"));
        const QList<SafeWriteTransaction> cut = f->journal->load();
        QCOMPARE(cut.size(), 1);
        QCOMPARE(wl::test::readFile(*cut[0].localBackupPath), kOldPOI);
        const QString kept = keptBackupOfTheWrite(QStringLiteral("Alps.gpi"));

        const QString key = SettingsKeys::refinedSafeWriteTransactions;
        if (damage == QStringLiteral("garbage")) {
            f->settings->setValue(key, QByteArray("\x01\x02 not a journal"));
        } else if (damage == QStringLiteral("unknown stage")) {
            QByteArray text = TransactionJournal::encode(cut);
            QVERIFY(text.contains("\"stage\":\"originalDeleted\""));
            text.replace("\"stage\":\"originalDeleted\"", "\"stage\":\"uploadVerified\"");
            f->settings->setValue(key, text);
        } else {
            // The settings file ends in the middle of the journal's value.
            f->settings->sync();
            const QString file = f->home() + QStringLiteral("/defaults.ini");
            const QByteArray whole = wl::test::readFile(file);
            const qsizetype line = whole.indexOf(key.toUtf8() + '=');
            QVERIFY(line >= 0);
            const qsizetype end = whole.indexOf('\n', line) < 0 ? whole.size() : whole.indexOf('\n', line);
            wl::test::writeFile(file, whole.left(line + (end - line) / 2));
        }
        f->settings->sync();

        // A write of another file is cut as well and left for the next connect.
        QVERIFY_THROWS_EXCEPTION(std::exception, runWrite(writerOf(*f), Write::trip, kNewTrip, [&] {
            f->navigator.setFaults(QJsonObject { { "uploadFails", QJsonArray { "Ride.trip" } } });
        }));
        f->navigator.setFaults({});
        QCOMPARE(f->journal->load().size(), 1);

        const std::optional<MTPDeviceDetectionResult> connected
            = awaitTask(f->service->detectDevice(f->downloadDirectory()));
        QVERIFY(connected);
        QCOMPARE(f->deviceFile(QStringLiteral(".System/Trips/Ride.trip")), kOldTrip);
        QCOMPARE(f->journal->load().size(), 0);
        QVERIFY2(QFileInfo::exists(kept), qPrintable(kept));
        QCOMPARE(wl::test::readFile(kept), kOldPOI);
        const QString message = connected->settlementMessage.value_or(QString());
        QVERIFY2(message.contains(kept), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("could not be read")), qPrintable(message));
        QVERIFY2(message.contains(key + QStringLiteral(".unreadable-")), qPrintable(message));

        // Told once; the backup stays.
        const std::optional<MTPDeviceDetectionResult> again
            = awaitTask(f->service->detectDevice(f->downloadDirectory()));
        QVERIFY(again);
        QVERIFY2(!again->settlementMessage, qPrintable(again->settlementMessage.value_or(QString())));
        QCOMPARE(wl::test::readFile(kept), kOldPOI);
    }

    // A write that ended before its journal heard that the old file was deleted (the delete
    // failed on the way back, or the process ended during it) is settled by what stands under
    // the name, as at every later stage: the old file is cleaned up after, an empty name gets
    // the old file back, and a file another writer put there stays while the old file's
    // backup is kept on this computer and the rider told where, at a connect or by the write
    // of the name that settles it.
    void aWriteCutBeforeItsDeleteWasRecordedLooksBeforeItsBackupGoes_data()
    {
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("underTheName"); // "old file", "nothing", "another file"
        QTest::addColumn<QString>("settledBy"); // "connect", "write"
        for (const SafeWriteTransaction::Stage stage :
            { SafeWriteTransaction::Stage::localBackupCreated, SafeWriteTransaction::Stage::deviceBackupCreated }) {
            const QString stageName = SafeWriteTransaction::stageName(stage);
            for (const char* under : { "old file", "nothing", "another file" }) {
                for (const char* by : { "connect", "write" })
                    QTest::addRow("%s, %s under the name, settled by a %s", qPrintable(stageName), under, by)
                        << int(stage) << QString::fromLatin1(under) << QString::fromLatin1(by);
            }
        }
    }
    void aWriteCutBeforeItsDeleteWasRecordedLooksBeforeItsBackupGoes()
    {
        QFETCH(int, stage);
        QFETCH(QString, underTheName);
        QFETCH(QString, settledBy);
        SafeWriteTransaction entry = wl::test::recordInterruptedWrite(*f->journal, kSerial, { QStringLiteral("POI") },
            QStringLiteral("Alps.gpi"), f->backupDirectory(), kOldPOI, quint64(kNewPOI.size()));
        entry.stage = SafeWriteTransaction::Stage(stage);
        entry.newFileDigest
            = QString::fromLatin1(QCryptographicHash::hash(kNewPOI, QCryptographicHash::Sha256).toHex());
        f->journal->upsert(entry);
        const QString kept
            = f->backupDirectory() + QStringLiteral("/Kept/") + uuidText(entry.id) + QStringLiteral("/Alps.gpi");
        const QByteArray another = QByteArray("ANOTHER ") + QByteArray(kOldPOI.size() - 8, 'a');
        if (underTheName != QStringLiteral("old file"))
            QFile::remove(f->navigator.storagePath() + QStringLiteral("/POI/Alps.gpi"));
        if (underTheName == QStringLiteral("another file"))
            f->navigator.addFile("POI/Alps.gpi", another);

        QString told;
        if (settledBy == QStringLiteral("write")) {
            SafeWriteSettler::setEarlierWriteNotice([&told](QString text) { told += text; });
            const auto forget = qScopeGuard([] { SafeWriteSettler::setEarlierWriteNotice({}); });
            runWrite(writerOf(*f), Write::poi, kNewPOI, [] {});
            QCOMPARE(f->deviceFile(QStringLiteral("POI/Alps.gpi")), kNewPOI);
        } else {
            const std::optional<MTPDeviceDetectionResult> connected
                = awaitTask(f->service->detectDevice(f->downloadDirectory()));
            QVERIFY(connected);
            told = connected->settlementMessage.value_or(QString());
            QCOMPARE(f->deviceFile(QStringLiteral("POI/Alps.gpi")),
                underTheName == QStringLiteral("another file") ? another : kOldPOI);
        }
        QCOMPARE(f->deviceFolder(QStringLiteral("POI")), QStringList { QStringLiteral("Alps.gpi") });
        QCOMPARE(f->journal->load().size(), 0);
        if (underTheName == QStringLiteral("another file")) {
            QVERIFY2(QFileInfo::exists(kept), qPrintable(kept));
            QCOMPARE(wl::test::readFile(kept), kOldPOI);
            QVERIFY2(told.contains(kept), qPrintable(told));
            QCOMPARE(DeviceServiceFixture::filesBelow(f->backupDirectory()), QStringList { kept });
        } else {
            QCOMPARE(DeviceServiceFixture::filesBelow(f->backupDirectory()), QStringList());
            if (underTheName == QStringLiteral("nothing"))
                QVERIFY2(told.contains(QStringLiteral("Put back from its backup: Alps.gpi")), qPrintable(told));
            else
                QVERIFY2(told.isEmpty(), qPrintable(told));
        }
    }

    // A write the connect cannot finish (its folder is not on the navigator) is told as still
    // unfinished, with where the old file's backup stays meanwhile.
    void aWriteLeftUnfinishedIsToldWithItsBackup()
    {
        const SafeWriteTransaction entry = wl::test::recordInterruptedWrite(*f->journal, kSerial,
            { QStringLiteral("Elsewhere") }, QStringLiteral("Alps.gpi"), f->backupDirectory(), kOldPOI);
        const std::optional<MTPDeviceDetectionResult> connected
            = awaitTask(f->service->detectDevice(f->downloadDirectory()));
        QVERIFY(connected);
        const QString message = connected->settlementMessage.value_or(QString());
        QVERIFY2(message.contains(QStringLiteral("A write of Alps.gpi to the navigator is still unfinished")),
            qPrintable(message));
        QVERIFY2(message.contains(*entry.localBackupPath), qPrintable(message));
        QCOMPARE(f->journal->load(), QList<SafeWriteTransaction> { entry });
        QCOMPARE(wl::test::readFile(*entry.localBackupPath), kOldPOI);
    }

    void unsettledEntriesOfAnotherNavigatorStay()
    {
        SafeWriteTransaction other;
        other.id = QUuid::createUuid();
        other.deviceId = QStringLiteral("9999");
        other.filename = QStringLiteral("Ride.trip");
        other.stage = SafeWriteTransaction::Stage::originalDeleted;
        other.folderPath = QStringList { ".System", "Trips" };
        other.timestamp = QDateTime::currentDateTimeUtc();
        f->journal->upsert(other);
        const std::optional<MTPDeviceDetectionResult> connected = awaitTask(f->service->detectDevice(f->downloadDirectory()));
        QVERIFY(connected);
        QVERIFY(!connected->settlementMessage);
        QCOMPARE(f->journal->load(), QList<SafeWriteTransaction> { other });
        QCOMPARE(f->deviceFile(".System/Trips/Ride.trip"), kOldTrip);
    }
};

int main(int argc, char** argv)
{
    wl::test::prepareEnvironment();
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("WL_SAFE_WRITE_CHILD"))
        return runChild();
    SafeWriteRecoveryTest tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_SafeWriteRecovery.moc"
