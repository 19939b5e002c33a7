#include "mtp/MTPConfiguration.h"
#include "mtp/MTPErrors.h"
#include "mtp/MTPSession.h"
#include "tests/support/AwaitTask.h"
#include "tests/mtp/FakeKalam.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>

#include <atomic>

using namespace dravon;
using dravon::test::FakeKalam;


namespace {

// The default id is random, so two calls give two different devices even though the other values
// match; the cache tests need that. 65537 is the storage id that listings, uploads and refreshes
// below refer to.
MTPDevice device(quint64 freeSpace = 1000, QUuid id = QUuid::createUuid())
{
    return MTPDevice(id, 1, "zumo", "Garmin", "XT2", "SN", std::nullopt,
                     {MTPStorage(QUuid::createUuid(), 65537, 5000, freeSpace, "Internal")}, std::nullopt, true);
}

// Listings are compared by these ids because they are new each time a listing is fetched: the fake
// repeats the same record, yet a second fetch gives other ids. Equal ids therefore mean that the
// cached listing was returned.
QStringList ids(const std::vector<MTPFile>& files)
{
    QStringList result;
    for (const MTPFile& f : files)
        result.append(f.id().toString());
    return result;
}

// Runs the task and returns the wanted case of the error E it throws. The result is null when the
// task ends without an error or when E holds another case; an exception of another type passes
// through to the caller. Callers name E and Case, and T follows from the task. The two template
// arguments contain a comma, which is why calls inside QVERIFY stand in extra parentheses.
template <typename E, typename Case, typename T>
const Case* expectError(QCoro::Task<T> task)
{
    // Keeps the error alive after the handler ends, since the returned pointer points into it.
    // There is one such slot for each combination of E, Case and T, so the next failure caught by
    // the same combination overwrites it: read the fields of a result before calling again.
    static std::optional<E> kept;
    try {
        wl::test::awaitTask(std::move(task));
    } catch (const E& error) {
        kept.emplace(error);
        return kept->template as<Case>();
    }
    return nullptr;
}

} // namespace

class MTPSessionTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // The session's clock. It is not set back between tests, which does no harm as a new session
    // starts without cached listings.
    QDateTime m_now = QDateTime(QDate(2026, 5, 1), QTime(12, 0), QTimeZone::utc());
    // Declared before the session so that it is destroyed after it; the session works on this
    // fake's runtime.
    std::unique_ptr<FakeKalam> m_fake;
    std::unique_ptr<MTPSession> m_session;

    QString home(const QString& relative) const { return QDir(m_home.path()).filePath(relative); }

    // The default content is 4 bytes long. The free-space rows of uploadChecks count on that size,
    // so changing it means changing them too.
    QString writeFile(const QString& relative, const QByteArray& content = "data")
    {
        const QString path = home(relative);
        // The parent folders have to exist before the file can be written, and a test may name a
        // folder that no earlier one has made.
        QDir().mkpath(QFileInfo(path).path());
        wl::test::writeFile(path, content);
        return path;
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        // The allowed upload folders hang off the home folder.
        qputenv("HOME", m_home.path().toUtf8());
    }

    void init()
    {
        // Qt Test calls init before every test function and again before every data row, so
        // results set on the fake by one row do not reach the next.
        m_fake = std::make_unique<FakeKalam>();
        // The default answer is one file, object 10, placed in whichever storage and folder was
        // asked for. Tests that need other records replace this function.
        m_fake->listFilesAnswer = [](quint32 s, quint32 p) {
            return std::optional<QByteArray>("[" + test::fileJson(10, p, s, "a.gpx", 5, false, 1) + "]");
        };
        // The lambda reads m_now at each call, so a test can let time pass by assigning to m_now
        // after the session is built.
        m_session = std::make_unique<MTPSession>(MTPConfiguration::mtpDownloadDirectory(), nullptr, m_fake->runtime(),
                                                 [this] { return m_now; });
        // Starts the record empty, so tests can compare the whole call list or exact counts
        // without regard to what building the session did.
        m_fake->clearCalls();
    }

    void cleanup()
    {
        // The session goes first because it still holds the runtime of the fake.
        m_session.reset();
        m_fake.reset();
    }

    // Without a connect the listing is refused before the engine is asked, which the empty call
    // list shows.
    void listingNeedsADevice()
    {
        QVERIFY((expectError<MTPError, MTPError::DeviceNotFound>(m_session->listFiles(65537, 1))));
        QCOMPARE(m_fake->calls(), QStringList());
    }

    // Takes one listing and asks again at 59 and at 61 seconds. The first repeat returns the same
    // ids with the fetch count still 1; the second returns new ids and the count is 2. The exact
    // 60-second edge is not pinned here.
    void listingsAreCachedForAMinute()
    {
        wl::test::awaitTask(m_session->connect(device()));
        const QStringList first = ids(wl::test::awaitTask(m_session->listFiles(65537, 7)));
        m_now = m_now.addSecs(59);
        QCOMPARE(ids(wl::test::awaitTask(m_session->listFiles(65537, 7))), first);
        QCOMPARE(m_fake->count("Kalam_ListFiles"), 1);
        // Together with the 59 seconds above this makes 61, just past the minute.
        m_now = m_now.addSecs(2);
        QVERIFY(ids(wl::test::awaitTask(m_session->listFiles(65537, 7))) != first);
        QCOMPARE(m_fake->count("Kalam_ListFiles"), 2);
        // Another folder is its own entry.
        wl::test::awaitTask(m_session->listFiles(65537, 8));
        // count also accepts the beginning of a call with its arguments, which singles out the
        // listing of folder 8 from those of folder 7.
        QCOMPARE(m_fake->count("Kalam_ListFiles 65537 8"), 1);
    }

    // Each row runs the test below with one kind of change, since the three go through different
    // session methods that must all drop the cache.
    void changesDropTheCurrentDevicesListings_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("create folder") << "create";
        QTest::newRow("delete") << "delete";
        QTest::newRow("upload") << "upload";
    }

    // Both devices have storage 65537 and folder 7 cached when b, the connected one, is changed.
    // Only b's entry may go: listing b again costs one fetch, and going back to a adds none, so
    // the count stays at 1. This shows that entries are kept per device and survive a switch to
    // another one. The clock stands still throughout, so age cannot be what causes the fetch.
    void changesDropTheCurrentDevicesListings()
    {
        QFETCH(QString, change);
        const QString source = writeFile("Downloads/up.gpx");
        const MTPDevice a = device();
        const MTPDevice b = device();
        wl::test::awaitTask(m_session->connect(a));
        wl::test::awaitTask(m_session->listFiles(65537, 7));
        wl::test::awaitTask(m_session->connect(b));
        wl::test::awaitTask(m_session->listFiles(65537, 7));
        if (change == "create")
            QCOMPARE(wl::test::awaitTask(m_session->createFolder(65537, 7, "New")), 100u);
        else if (change == "delete")
            wl::test::awaitTask(m_session->deleteObject(10));
        else
            wl::test::awaitTask(m_session->upload(source, 7, 65537));
        // From here on only fetches made after the change are counted.
        m_fake->clearCalls();
        wl::test::awaitTask(m_session->listFiles(65537, 7));
        QCOMPARE(m_fake->count("Kalam_ListFiles"), 1); // b's listing was dropped
        wl::test::awaitTask(m_session->connect(a));
        wl::test::awaitTask(m_session->listFiles(65537, 7));
        QCOMPARE(m_fake->count("Kalam_ListFiles"), 1); // a's listing is still fresh
    }

    // A change the engine turns down must leave the cache alone. The listing is fetched once at
    // the start, and the same request after three failed changes is still answered without a
    // second fetch.
    void failedChangesKeepTheListings()
    {
        m_fake->createFolderResult = 0;
        m_fake->deleteResult = 0;
        wl::test::awaitTask(m_session->connect(device()));
        wl::test::awaitTask(m_session->listFiles(65537, 7));
        // The engine only returns a number, so the error is built by the session: it carries the
        // requested name and a fixed reason.
        const auto* invalid = expectError<MTPFileSystemError, MTPFileSystemError::InvalidFileName>(
            m_session->createFolder(65537, 7, "Trips"));
        QVERIFY(invalid);
        QCOMPARE(invalid->name, QString("Trips"));
        QCOMPARE(invalid->reason, QString("Create folder failed"));
        // All bits set counts as failure just as 0 does, so neither value may be handed on as the
        // object id of a new folder.
        m_fake->createFolderResult = 0xFFFFFFFFu;
        QVERIFY((expectError<MTPFileSystemError, MTPFileSystemError::InvalidFileName>(m_session->createFolder(1, 2, "x"))));
        const auto* missing = expectError<MTPFileSystemError, MTPFileSystemError::FileNotFound>(m_session->deleteObject(44));
        QVERIFY(missing);
        QCOMPARE(missing->objectId, 44u);
        wl::test::awaitTask(m_session->listFiles(65537, 7));
        QCOMPARE(m_fake->count("Kalam_ListFiles"), 1);
    }

    // Pins how a record turns into an MTPFile. An empty name becomes "Unknown" while the path
    // stays empty. The type is the extension in capitals, "folder" for a directory even if its
    // name has a dot, and empty without an extension. Times of 0 and -7 give no date, whereas 1
    // gives one second after the epoch in UTC.
    void engineRecordsBecomeFiles()
    {
        m_fake->listFilesAnswer = [](quint32 s, quint32 p) {
            return std::optional<QByteArray>("[" + test::fileJson(1, p, s, "", 0, false, 0) + ","
                                             + test::fileJson(2, p, s, "Route.gpx", 9, false, 1) + ","
                                             + test::fileJson(3, p, s, "Trips.d", 0, true, -7) + ","
                                             + test::fileJson(4, p, s, "README", 1, false, 1700000000) + "]");
        };
        const std::vector<MTPFile> files = wl::test::awaitTask(m_session->getRootFiles(device()));
        // The root is asked for as parent 4294967295, which is 0xFFFFFFFF, the largest 32-bit
        // number. The storage id comes from the device passed in, as nothing was connected
        // beforehand.
        QCOMPARE(m_fake->calls().first(), QString("Kalam_ListFiles 65537 4294967295"));
        QCOMPARE(files.size(), size_t(4));
        QCOMPARE(files[0].name(), QString("Unknown"));
        QCOMPARE(files[0].path(), QString(""));
        QVERIFY(!files[0].modifiedDate());
        QCOMPARE(files[1].fileType(), QString("GPX"));
        QCOMPARE(files[1].modifiedDate(), QDateTime::fromSecsSinceEpoch(1, QTimeZone::utc()));
        // "Trips.d" would have the type "D" by its name alone; the directory flag wins.
        QCOMPARE(files[2].fileType(), QString("folder"));
        QVERIFY(files[2].isDirectory());
        QVERIFY(!files[2].modifiedDate());
        QCOMPARE(files[3].fileType(), QString(""));
        QCOMPARE(files[3].objectId(), 4u);
        QCOMPARE(files[3].parentId(), 4294967295u);
        QVERIFY(!files[3].children());

        const MTPFile folder = files[2];
        // The folder's own object id, 3, becomes the parent in the request. The device is a new
        // one with another id, so a listing cached for the first device cannot answer.
        wl::test::awaitTask(m_session->getChildrenFiles(device(), folder));
        // The text of a listing belongs to the engine and has to be given back once it is read;
        // the release is the last call made.
        QCOMPARE(m_fake->calls().last(), QString("Kalam_FreeString"));
        QCOMPARE(m_fake->count("Kalam_ListFiles 65537 3"), 1);
    }

    // A device without storages has nothing to list, and the error reports storage 0 since there
    // is no id to name. The failed attempt also leaves no current device behind, so a plain
    // listing still fails with DeviceNotFound.
    void rootListingNeedsAStorage()
    {
        MTPDevice bare = device();
        bare.setStorageInfo({});
        const auto* error = expectError<MTPFileSystemError, MTPFileSystemError::StorageNotFound>(m_session->getRootFiles(bare));
        QVERIFY(error);
        QCOMPARE(error->storageId, 0u);
        QVERIFY((expectError<MTPError, MTPError::DeviceNotFound>(m_session->listFiles(65537, 1))));
    }

    void uploadChecks_data()
    {
        QTest::addColumn<QString>("file"); // relative to home; "" = missing
        QTest::addColumn<quint64>("freeSpace");
        QTest::addColumn<int>("engineResult");
        QTest::addColumn<QString>("outcome");

        // The file is both missing and in a forbidden place. The expected outcome fixes the order
        // of the checks: existence comes before the folder.
        QTest::newRow("missing, outside the allowed folders") << "Elsewhere/missing.gpx" << quint64(1000) << 1 << "uploadFailed File not found";
        QTest::newRow("a folder") << "Downloads/folder" << quint64(1000) << 1 << "uploadFailed Directories are not supported";
        // The file holds 4 bytes, so 3 free bytes are too few, while the next row shows that
        // exactly 4 are enough.
        QTest::newRow("less free space than the size") << "Downloads/a.gpx" << quint64(3) << 1 << "insufficientStorage";
        QTest::newRow("free space equal to the size") << "Downloads/a.gpx" << quint64(4) << 1 << "ok";
        QTest::newRow("outside the allowed folders") << "Elsewhere/a.gpx" << quint64(1000) << 1 << "permissionDenied";
        // "Downloads2" begins with "Downloads", so comparing paths as plain text would let it in;
        // whole folder names have to match.
        QTest::newRow("sibling whose name begins alike") << "Downloads2/a.gpx" << quint64(1000) << 1 << "permissionDenied";
        // The path itself lies in an allowed folder but its target does not, so the decision must
        // rest on the resolved path.
        QTest::newRow("link leading out of Downloads") << "Downloads/link.gpx" << quint64(1000) << 1 << "permissionDenied";
        QTest::newRow("Documents") << "Documents/sub/a.gpx" << quint64(1000) << 1 << "ok";
        // In test mode Qt puts its standard locations below .qttest in the home folder, which is
        // why the download folder is found there.
        QTest::newRow("download folder") << ".qttest/cache/WanderloomMTPTrips/a.gpx" << quint64(1000) << 1 << "ok";
        QTest::newRow("engine refuses") << "Desktop/a.gpx" << quint64(1000) << 0 << "uploadFailed Upload failed";
    }

    // Sets up the file a row names, uploads it to a device with the row's free space, and turns
    // the result or the error thrown into the outcome text of the table.
    void uploadChecks()
    {
        QFETCH(QString, file);
        QFETCH(quint64, freeSpace);
        QFETCH(int, engineResult);
        QFETCH(QString, outcome);
        m_fake->uploadResult = engineResult;
        const QString path = home(file);
        // The name decides what is created: a directory for "folder", a link to a file outside the
        // allowed folders for "link.gpx", nothing if it contains "missing", and otherwise a 4-byte
        // file.
        if (file.endsWith("folder")) {
            QDir().mkpath(path);
        } else if (file.endsWith("link.gpx")) {
            QDir().mkpath(home("Downloads"));
            QFile::link(writeFile("Elsewhere/secret.gpx"), path);
        } else if (!file.contains("missing")) {
            writeFile(file);
        }
        wl::test::awaitTask(m_session->connect(device(freeSpace)));
        try {
            wl::test::awaitTask(m_session->upload(path, 7, 65537));
            // Reached only when the upload did not throw, so a row that expects a refusal fails
            // here.
            QCOMPARE(QString("ok"), outcome);
            // Keeps the first four words of the call, which are function, storage, parent and
            // path, and leaves out what follows. Splitting at spaces works only while the path has
            // none.
            QCOMPARE(m_fake->calls().last().section(' ', 0, 3), "Kalam_UploadFile 65537 7 " + path);
        } catch (const MTPTransferError& error) {
            if (const auto* failed = error.as<MTPTransferError::UploadFailed>()) {
                QCOMPARE("uploadFailed " + failed->reason, outcome);
                QCOMPARE(failed->sourcePath, path);
            } else {
                // The only other case of this error that the rows expect. A different one gives
                // null and fails the check below it.
                const auto* space = error.as<MTPTransferError::InsufficientStorage>();
                QVERIFY(space);
                QCOMPARE(QString("insufficientStorage"), outcome);
                QCOMPARE(space->required, 4u);
                QCOMPARE(space->available, freeSpace);
            }
        } catch (const MTPFileSystemError& error) {
            QVERIFY(error.as<MTPFileSystemError::PermissionDenied>());
            QCOMPARE(QString("permissionDenied"), outcome);
        }
        // "Upload failed" is the one failure that comes from the engine's answer. The other
        // refusals must happen before the engine is called at all.
        if (outcome != "ok" && outcome != "uploadFailed Upload failed")
            QCOMPARE(m_fake->count("Kalam_UploadFile"), 0);
    }

    // Tests both sides of the limit with one file: 10737418240 bytes (10 times 1024 cubed) are
    // accepted, one more byte is refused, and the error reports both numbers.
    void uploadSizeLimit()
    {
        const QString path = writeFile("Downloads/huge.bin", "");
        QFile file(path);
        QVERIFY(file.resize(qint64(MTPConfiguration::maxFileSize))); // sparse
        wl::test::awaitTask(m_session->upload(path, 1, 2)); // no device: no free-space check
        QVERIFY(file.resize(qint64(MTPConfiguration::maxFileSize) + 1));
        const auto* tooLarge = expectError<MTPTransferError, MTPTransferError::FileTooLarge>(m_session->upload(path, 1, 2));
        QVERIFY(tooLarge);
        QCOMPARE(tooLarge->size, 10737418241ull);
        QCOMPARE(tooLarge->maxSize, 10737418240ull);
        QVERIFY(file.remove());
    }

    // The content column is what must be at the destination afterwards. A null QByteArray means
    // that no file may exist there, which is not the same as an empty file. The failing rows use 0
    // and -1, as both count as failure.
    void downloads_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<int>("engineResult");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("new file") << false << false << 1 << "ok" << QByteArray("downloaded");
        QTest::newRow("existing, no overwrite") << true << false << 1 << "exists" << QByteArray("old");
        QTest::newRow("existing, overwrite") << true << true << 1 << "ok" << QByteArray("downloaded");
        QTest::newRow("existing, overwrite, engine fails") << true << true << 0 << "failed" << QByteArray("old");
        QTest::newRow("new file, engine fails") << false << true << -1 << "failed" << QByteArray();
    }

    // Downloads through a linked folder and expects the session to work with the real one: the
    // "exists" error and the path given to the engine both name the resolved folder. An overwrite
    // that fails must leave the old content in place.
    void downloads()
    {
        QFETCH(bool, existing);
        QFETCH(bool, overwrite);
        QFETCH(int, engineResult);
        QFETCH(QString, outcome);
        QFETCH(QByteArray, content);
        m_fake->downloadResult = engineResult;
        // Rows share the home folder, so what the previous row left has to go. The link is removed
        // as well, because QFile::link fails if the name is taken.
        QDir(home("real")).removeRecursively();
        QDir().mkpath(home("real"));
        QFile::remove(home("linked"));
        QVERIFY(QFile::link(home("real"), home("linked")));
        // The folder is resolved rather than the file, since the canonical path of a file that
        // does not exist is empty.
        const QString resolved = QDir(home("real")).canonicalPath() + "/trip.trip";
        if (existing)
            wl::test::writeFile(resolved, "old");
        try {
            wl::test::awaitTask(m_session->download(42, home("linked/trip.trip"), overwrite, dravon::MTPDownloadLimit::none()));
            QCOMPARE(QString("ok"), outcome);
        } catch (const MTPTransferError& error) {
            if (const auto* exists = error.as<MTPTransferError::FileAlreadyExistsAtDestination>()) {
                QCOMPARE(QString("exists"), outcome);
                QCOMPARE(exists->path, resolved);
            } else {
                QVERIFY(error.as<MTPTransferError::DownloadFailed>());
                QCOMPARE(QString("failed"), outcome);
            }
        }
        if (content.isNull())
            QVERIFY(!QFileInfo::exists(resolved));
        else
            QCOMPARE(wl::test::readFile(resolved), content);
        // Nothing is left beside the destination.
        QCOMPARE(QDir(home("real")).entryList(QDir::Files | QDir::Hidden).size(), content.isNull() ? 0 : 1);
        // Only the start of the path is matched, because the engine may be told to write to a
        // staging place inside the real folder and not to the destination itself. Escaping keeps
        // characters such as dots in the path from acting as pattern signs.
        if (outcome != "exists")
            QVERIFY(!m_fake->calls().filter(QRegularExpression("^Kalam_DownloadFile 42 " + QRegularExpression::escape(QDir(home("real")).canonicalPath()))).isEmpty());
    }

    // A name of 255 bytes leaves no room for a staging name built by appending to it.
    void overwritingALongNamedFileStaysWithinTheNameLimit()
    {
        QDir().mkpath(home("long"));
        const QString name = "x" + QString(127, QChar(0xE9)); // 1 + 127 * 2 = 255 bytes
        // Makes sure that the name really fills the limit. The sum holds where file names are
        // stored as UTF-8, in which the accented letter takes two bytes.
        QCOMPARE(QFile::encodeName(name).size(), 255);
        const QString destination = QDir(home("long")).canonicalPath() + "/" + name;
        wl::test::writeFile(destination, "old");
        wl::test::awaitTask(m_session->download(42, destination, true, dravon::MTPDownloadLimit::none()));
        QCOMPARE(wl::test::readFile(destination), QByteArray("downloaded"));
        QCOMPARE(QDir(home("long")).entryList(QDir::Files | QDir::Hidden), QStringList { name });
    }

    void aRunningTransferIsCancelledAtOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("download") << "download";
        QTest::newRow("upload") << "upload";
    }

    // Starts a transfer that ends only once a cancel reaches the engine, then cancels it from the
    // test's thread. If cancelTransfer queued behind the transfer, the hook would run into its
    // deadline and cancelSeen would stay false.
    void aRunningTransferIsCancelledAtOnce()
    {
        QFETCH(QString, kind);
        const QString source = writeFile("Downloads/up.gpx");
        QDir(home("in")).removeRecursively();
        QDir().mkpath(home("in"));
        // The engine receives the id in capitals and without braces. The filter at the end looks
        // for that form and finds two calls, the transfer and its cancel.
        const QUuid task("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}");
        // Atomic because the hook has to run on a thread other than the one that sends the cancel
        // and reads this flag.
        std::atomic<bool> cancelSeen { false };
        // The transfer goes on until it is cancelled, as a long one would; a cancel that waits
        // behind it arrives only after this bound.
        m_fake->duringTransfer = [&] {
            const QDeadlineTimer deadline(10000);
            while (m_fake->count("Kalam_CancelTask") == 0 && !deadline.hasExpired())
                QThread::msleep(2);
            cancelSeen = m_fake->count("Kalam_CancelTask") > 0;
            // The cancelled transfer has to end as a failure, so the result is changed while the
            // transfer is still running.
            m_fake->downloadResult = 0;
            m_fake->uploadResult = 0;
        };
        QCOMPARE(m_session->runningTransferTaskId(), std::nullopt);
        // A QCoro task starts running when it is created, so the transfer is under way here
        // although nobody awaits it yet.
        QCoro::Task<> transfer = kind == "download" ? m_session->download(42, home("in/t.trip"), false, dravon::MTPDownloadLimit::none(), task)
                                                    : m_session->upload(source, 0xFFFFFFFFu, 65537, task);
        // Waits, with the event loop running, until the session reports the transfer. A cancel
        // sent earlier could be recorded before the hook looks, and the test would then prove
        // nothing.
        QTRY_COMPARE(m_session->runningTransferTaskId(), std::optional<QUuid>(task));
        wl::test::awaitTask(m_session->cancelTransfer(task));
        if (kind == "download")
            QVERIFY((expectError<MTPTransferError, MTPTransferError::DownloadFailed>(std::move(transfer))));
        else
            QVERIFY((expectError<MTPTransferError, MTPTransferError::UploadFailed>(std::move(transfer))));
        QVERIFY2(cancelSeen, "the cancel waited for the transfer to end");
        // The id must be cleared after a failed transfer too, not just after a successful one.
        QCOMPARE(m_session->runningTransferTaskId(), std::nullopt);
        // The engine ran the transfer under the caller's task id.
        QCOMPARE(m_fake->calls().filter("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").size(), 2);
    }

    // A download is held to the limit its caller names: a file listed larger is refused before
    // the engine is asked; one that grows past it while it comes is cancelled at once. Either
    // way nothing of it is left, neither at the destination nor beside it.
    void aDownloadIsHeldToItsLimit_data()
    {
        // Selects how the limit of 1000 is passed: by the listed size, by the file growing during
        // the transfer, or by its size when the engine finishes. The last two expect the same
        // message, which names the limit but not the actual size.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("message");
        QTest::newRow("listed past the limit")
            << "listed"
            << QString::fromUtf8("The trip file \u201cbig.trip\u201d is 1001 bytes; trip files over 1000 bytes are not read.");
        QTest::newRow("growing past it while it comes")
            << "grows"
            << QString::fromUtf8("The trip file \u201cbig.trip\u201d grew past 1000 bytes while it was downloaded; trip "
                                 "files over 1000 bytes are not read.");
        QTest::newRow("past it when the engine ends")
            << "ends"
            << QString::fromUtf8("The trip file \u201cbig.trip\u201d grew past 1000 bytes while it was downloaded; trip "
                                 "files over 1000 bytes are not read.");
    }
    void aDownloadIsHeldToItsLimit()
    {
        QFETCH(QString, how);
        QFETCH(QString, message);
        QDir(home("in")).removeRecursively();
        QDir().mkpath(home("in"));
        const QString destination = QDir(home("in")).canonicalPath() + "/big.trip";
        MTPDownloadLimit limit = MTPDownloadLimit::of("trip file", "trip files", 1000);
        limit.fileName = "big.trip";
        // 1001 is refused on the listed size alone. 10 passes that check, so the other rows depend
        // on what really arrives.
        limit.listedSize = how == "listed" ? 1001 : 10;
        std::atomic<bool> cancelSeen { false };
        if (how == "grows") {
            // The engine writes past the limit into the folder it was given and goes on until
            // it is cancelled, as a long transfer would.
            m_fake->duringTransfer = [&] {
                // The session stages a download in a hidden folder ending in ".download" beside
                // the destination. Hidden has to be in the filter or the folder would not be
                // found.
                const QStringList staged
                    = QDir(home("in")).entryList({ "*.download" }, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
                // Without exactly one staging folder nothing is written, so no cancel comes and
                // the test fails on cancelSeen after the deadline.
                if (staged.size() == 1)
                    wl::test::writeFile(home("in/" + staged.front() + "/.partial"), QByteArray(1001, 'x'));
                const QDeadlineTimer deadline(10000);
                while (m_fake->count("Kalam_CancelTask") == 0 && !deadline.hasExpired())
                    QThread::msleep(2);
                cancelSeen = m_fake->count("Kalam_CancelTask") > 0;
                // The engine reports failure after the cancel, yet the caller must still get
                // MTPDownloadTooLarge and not the general DownloadFailed.
                m_fake->downloadResult = 0;
            };
        } else {
            // Here the engine delivers 1001 bytes and reports success, so the size has to be
            // checked once more after it ends. In the "listed" row this content is never
            // requested.
            m_fake->downloadContent = QByteArray(1001, 'x');
        }
        try {
            wl::test::awaitTask(m_session->download(42, destination, false, limit));
            QFAIL("the download was not refused");
        } catch (const MTPDownloadTooLarge& refusal) {
            QCOMPARE(QString::fromUtf8(refusal.what()), message);
        }
        QCOMPARE(m_fake->count("Kalam_DownloadFile"), how == "listed" ? 0 : 1);
        if (how == "grows")
            QVERIFY2(cancelSeen, "the growing download was not cancelled");
        // Directories are included in this filter, so a staging folder left behind would show up
        // as well as a file.
        QCOMPARE(QDir(home("in")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // Within its limit a download is put in place, and nothing is left beside it.
    void aDownloadWithinItsLimitIsKept()
    {
        // The content is exactly as long as the limit, 1000 bytes, which shows that the limit
        // itself is still allowed.
        QDir(home("in")).removeRecursively();
        QDir().mkpath(home("in"));
        const QString destination = QDir(home("in")).canonicalPath() + "/t.trip";
        m_fake->downloadContent = QByteArray(1000, 'x');
        wl::test::awaitTask(m_session->download(
            42, destination, false, MTPDownloadLimit::of("trip file", "trip files", 1000).forName("t.trip")));
        QCOMPARE(wl::test::readFile(destination), QByteArray(1000, 'x'));
        QCOMPARE(QDir(home("in")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList { "t.trip" });
    }

    // Results of 0 and -1 both become DeviceBusy, and 1 is success. A cancel is passed on to the
    // engine even though no transfer is running, with the id in capitals.
    void deviceCommandsReadTheEngineResult()
    {
        m_fake->refreshResult = 0;
        m_fake->resetResult = -1;
        QVERIFY((expectError<MTPError, MTPError::DeviceBusy>(m_session->refreshStorage(65537))));
        QVERIFY((expectError<MTPError, MTPError::DeviceBusy>(m_session->resetDeviceCache())));
        m_fake->refreshResult = 1;
        m_fake->resetResult = 1;
        wl::test::awaitTask(m_session->refreshStorage(65537));
        wl::test::awaitTask(m_session->resetDeviceCache());
        const QUuid task("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}");
        wl::test::awaitTask(m_session->cancelTransfer(task));
        QCOMPARE(m_fake->calls().last(), QString("Kalam_CancelTask E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    }

    // Disconnecting ends with two engine calls in a fixed order, leaked strings first and the
    // device pool second. It also empties the cache: the same device, connected again with the
    // same id and no time passed, has to be listed anew, whereas merely switching devices keeps
    // its listings.
    void disconnectDropsEverythingThenCleansUp()
    {
        const MTPDevice a = device();
        wl::test::awaitTask(m_session->connect(a));
        wl::test::awaitTask(m_session->listFiles(65537, 7));
        wl::test::awaitTask(m_session->disconnect());
        const QStringList calls = m_fake->calls();
        QCOMPARE(calls.mid(calls.size() - 2), (QStringList{"Kalam_CleanupLeakedStrings", "Kalam_CleanupDevicePool"}));
        QVERIFY((expectError<MTPError, MTPError::DeviceNotFound>(m_session->listFiles(65537, 7))));
        wl::test::awaitTask(m_session->connect(a));
        // Clears the fetch made before the disconnect, so that a count of 1 can only come from the
        // listing that follows.
        m_fake->clearCalls();
        wl::test::awaitTask(m_session->listFiles(65537, 7));
        QCOMPARE(m_fake->count("Kalam_ListFiles"), 1);
    }
};

// The class is declared in a .cpp file, so the code moc generates for it has to be included here
// for the slots to be found and run.
WL_TEST_MAIN(MTPSessionTest)
#include "tst_MTPSession.moc"
