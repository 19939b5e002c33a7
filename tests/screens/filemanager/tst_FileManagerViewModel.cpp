// The file manager model against simulated navigators: devices, storages, navigation,
// transfers and drag export. The engine library itself runs; its operation log tells which
// device calls were made.
#include "tests/screens/filemanager/FileManagerFixture.h"

#include "device/MTPTransferCleanup.h"
#include "mtp/MTPConfiguration.h"
#include "mtp/MTPErrors.h"
#include "mtp/MTPProtocolEngine.h"
#include "mtp/MTPSession.h"
#include "platform/SafePath.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/WarningGuard.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>

#include <sys/time.h>

using namespace wl;
using dravon::MTPFileSystemError;
using wl::test::awaitTask;
using wl::test::FileManagerFixture;
using wl::test::readFile;
using wl::test::runQueued;
using wl::test::writeFile;

namespace {

// A navigator whose listing reports names that no file system would hold; its files are in
// memory, and it counts deletes.
class HostileNamesEngine final : public dravon::MTPProtocolEngine {
public:
    // The position of a name decides its object id: listFiles() numbers the objects from 100, so
    // the fourth name is object 103.
    explicit HostileNamesEngine(QStringList names)
        : m_names(std::move(names))
    {
    }

    // The id, serial number, vendor and storage id are those of hostileDevice(), so the navigator
    // the model is told to connect and the one this engine reports are the same.
    std::vector<dravon::MTPEngineDevice> scan() override
    {
        dravon::MTPEngineDevice device;
        device.id = 1;
        device.name = QStringLiteral("zumo XT2");
        device.serialNumber = QStringLiteral("3400000001");
        device.storage = { { 65537, QStringLiteral("Internal Storage"), 8000000000ULL, 32000000000ULL } };
        device.vendorId = dravon::MTPDevice::garminVendorId;
        return { device };
    }
    // Gives the same files for every storage and folder asked for, each carrying the asked storage
    // and parent. The names go out untouched, which leaves it to the code under test to cope with
    // them.
    std::vector<dravon::MTPEngineFile> listFiles(quint32 storageId, quint32 parentId) override
    {
        std::vector<dravon::MTPEngineFile> files;
        for (int i = 0; i < m_names.size(); ++i)
            files.push_back({ quint32(100 + i), parentId, storageId, m_names[i], 7, false, 1700000000 });
        return files;
    }
    quint32 createFolder(quint32, quint32, const QString&) override { return 0; }
    qint32 deleteObject(quint32) override { return 0; }
    // Writes to exactly the path it is handed, so the place where a file turns up shows which
    // local name the caller chose. A file that can't be opened or is written short is thrown as a
    // failed download.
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

    // Static, so that a test can work out the expected bytes from an object id without holding an
    // engine.
    static QByteArray contentOf(quint32 objectId) { return "object " + QByteArray::number(objectId); }

private:
    QStringList m_names;
};

// The factory is called after this function has returned, so it keeps its own copy of the names.
// Session and monitor each take sole ownership of an engine, which is why two are made.
GarminDeviceService::ClientFactory hostileClients(QStringList names)
{
    return [names](const QString&, std::shared_ptr<dravon::MTPTemporaryFileManager> manager) {
        // The session takes a copy of the manager pointer here, because the return statement below
        // moves the pointer into the client.
        auto session = std::make_shared<dravon::MTPSession>(std::make_unique<HostileNamesEngine>(names), manager);
        return dravon::MTPClient(std::move(session), std::move(manager),
            dravon::MTPDeviceMonitor::create(std::make_unique<HostileNamesEngine>(names)));
    };
}

// Describes the navigator directly, so that a test can hand it to connectDevice() without a scan
// having found it first.
dravon::MTPDevice hostileDevice()
{
    dravon::MTPDevice device(QUuid::createUuid(), 1, QStringLiteral("zumo XT2"), QStringLiteral("Garmin"),
        QStringLiteral("zumo XT2"), QStringLiteral("3400000001"), std::nullopt,
        { dravon::MTPStorage(QUuid::createUuid(), 65537, 32000000000ULL, 8000000000ULL, QStringLiteral("Internal")) },
        std::nullopt, true);
    device.setVendorId(dravon::MTPDevice::garminVendorId);
    return device;
}

// Sets the access time along with the modification time, since utimes takes both. A failing
// QCOMPARE returns from this helper only: the test is marked as failed, but its caller runs on.
void setModificationTime(const QString& path, const QDateTime& time)
{
    const timeval times[2] = { { time_t(time.toSecsSinceEpoch()), 0 }, { time_t(time.toSecsSinceEpoch()), 0 } };
    QCOMPARE(::utimes(QFile::encodeName(path).constData(), times), 0);
}

// Lists hidden entries too, so a leftover whose name starts with a dot can't go unnoticed, and
// sorts by name, so that the result can be compared with a fixed list.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class FileManagerViewModelTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FileManagerFixture> f;

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // Qt Test calls init() and cleanup() around every data row as well as every test, so no row
    // sees the files, faults or selection of the row before it.
    void init() { f = std::make_unique<FileManagerFixture>(); }
    // Ends the old fixture before the next one is built. Assigning in init() alone would construct
    // the new one while the old one still exists.
    void cleanup() { f.reset(); }

    // ---- Device, storages, navigation ----

    void connectShowsTheFirstStorageAndMovesThroughFolders()
    {
        f->device.navigator.addFolder("GPX/Rides");
        f->device.navigator.addFile("GPX/Rides/alps.gpx", "<gpx/>");
        f->device.navigator.addFile("GPX/current.gpx", "<gpx/>");
        // The last argument puts the file on the card instead of the main storage, which is why it
        // must not appear until the second storage is selected.
        f->device.navigator.addFile("readme", "x", 1700000000, "sdcard");
        f->device.navigator.activate();
        f->connect();

        FileManagerViewModel& m = *f->model;
        QCOMPARE(m.storageCount(), 2);
        QCOMPARE(m.breadcrumbNames(), QStringList { "zumo XT2" });
        QCOMPARE(m.currentParentId(), dravon::MTPConfiguration::rootDirectoryId);
        QCOMPARE(m.currentStorageId(), quint32(65537));
        QCOMPARE(f->names(), QStringList { "GPX" });
        QVERIFY(!m.isLoading());

        awaitTask(m.openFolder(*f->row("GPX")));
        QCOMPARE(m.breadcrumbNames(), (QStringList { "zumo XT2", "GPX" }));
        QCOMPARE(f->nameSet(), (QSet<QString> { "Rides", "current.gpx" }));
        // A file is not a folder to open.
        const qsizetype before = f->listings();
        awaitTask(m.openFolder(*f->row("current.gpx")));
        QCOMPARE(f->listings(), before);
        awaitTask(m.openFolder(*f->row("Rides")));
        QCOMPARE(f->names(), QStringList { "alps.gpx" });
        // The entries are the device, GPX and Rides, so the valid crumb indices are 0 to 2, and 3
        // is the first one past the end.
        QCOMPARE(m.navigationStack().size(), 3);

        // The crumb of the shown folder relists it; one past the end does nothing.
        awaitTask(m.navigateToBreadcrumb(3));
        QCOMPARE(m.navigationStack().size(), 3);
        awaitTask(m.navigateToBreadcrumb(1));
        // Going to crumb 1 cuts off what lies after it: Rides leaves the stack, and the device and
        // GPX stay.
        QCOMPARE(m.breadcrumbNames(), (QStringList { "zumo XT2", "GPX" }));
        awaitTask(m.navigateBack());
        QCOMPARE(f->names(), QStringList { "GPX" });
        // At the root, back lists nothing.
        const qsizetype atRoot = f->listings();
        awaitTask(m.navigateBack());
        QCOMPARE(f->listings(), atRoot);

        // The second storage is "SD Card" whatever it calls itself; the first is the device.
        awaitTask(m.selectStorage(1));
        QCOMPARE(m.breadcrumbNames(), QStringList { "SD Card" });
        QCOMPARE(m.currentStorageId(), FileManagerFixture::kCardStorage);
        QCOMPARE(f->names(), QStringList { "readme" });
        // The storage number at the front of the id keeps rows of different storages apart even
        // when their object numbers are equal.
        QVERIFY(f->row("readme")->id.startsWith(QString::number(FileManagerFixture::kCardStorage) + "-"));
        awaitTask(m.selectStorage(2));
        // With two storages the indices are 0 and 1. Asking for 2 is ignored, and the card stays
        // selected.
        QCOMPARE(m.storageIndex(), 1);
        awaitTask(m.selectStorage(0));
        QCOMPARE(m.breadcrumbNames(), QStringList { "zumo XT2" });
    }

    // With no accepted serial the first navigator is shown. Once a serial is set, only that
    // navigator will do: when it is absent, the two that are connected are not taken in its place.
    void onlyTheAcceptedNavigatorIsShown_data()
    {
        QTest::addColumn<qint64>("mainVendor");
        QTest::addColumn<QString>("accepted");
        QTest::addColumn<QString>("shownSerial");
        QTest::newRow("another maker's device") << qint64(0x04E8) << QString() << QString();
        QTest::newRow("first navigator") << qint64(0x091E) << QString() << QStringLiteral("3400000001");
        QTest::newRow("the accepted second navigator")
            << qint64(0x091E) << QStringLiteral("3400000002") << QStringLiteral("3400000002");
        QTest::newRow("accepted navigator absent") << qint64(0x091E) << QStringLiteral("3499999999") << QString();
    }
    void onlyTheAcceptedNavigatorIsShown()
    {
        QFETCH(qint64, mainVendor);
        QFETCH(QString, accepted);
        QFETCH(QString, shownSerial);
        f->device.navigator.description().remove("vendorId");
        f->device.navigator.description()["vendorId"] = mainVendor;
        // The second navigator has a storage folder of its own with a differently named file, so
        // the listed name alone tells which of the two was opened.
        f->device.navigator.addDevice(QJsonObject { { "name", "zumo XT" }, { "manufacturer", "Garmin" },
            { "model", "zumo XT" }, { "serialNumber", "3400000002" }, { "vendorId", 0x091E },
            { "storages",
                QJsonArray { wl::test::SimulatedNavigator::storage(196609, "Internal Storage", "second") } } });
        f->device.navigator.addFile("on-second.gpx", "x", 1700000000, "second");
        f->device.navigator.addFile("on-first.gpx", "x");
        // The second device carries the accepted vendor number and would be shown in place of the
        // other maker's, so that row takes it away and leaves nothing to accept.
        if (mainVendor != 0x091E)
            f->device.navigator.description()["additionalDevices"] = QJsonArray {};
        f->device.navigator.activate();
        f->model->setAcceptedSerial(accepted);

        awaitTask(f->model->loadDevice());
        QVERIFY(!f->model->isLoading());
        // A row without a shown serial expects no device at all. It has to end here, because the
        // checks below read the connected device.
        if (shownSerial.isEmpty()) {
            QCOMPARE(f->model->errorMessage(), std::optional<QString>(FileManagerViewModel::noDeviceMessage()));
            QVERIFY(!f->model->hasDevice());
            QVERIFY(f->model->items().empty());
            return;
        }
        QCOMPARE(f->model->mtpDevice()->serialNumber(), shownSerial);
        QCOMPARE(f->names(), QStringList { shownSerial.endsWith('2') ? "on-second.gpx" : "on-first.gpx" });
        QCOMPARE(f->model->errorMessage(), std::nullopt);
    }

    void aDeviceOfAnotherMakerIsNeverConnected()
    {
        f->device.navigator.addFile("secret.txt", "x");
        f->device.navigator.activate();
        // A description of the simulated navigator with nothing but its vendor changed, so that
        // the vendor must be the reason for the refusal. It goes straight to connectDevice(), past
        // the choice loadDevice() makes, because the rule has to hold there too.
        dravon::MTPDevice other = f->device.device();
        other.setVendorId(0x04E8);
        awaitTask(f->model->connectDevice(other));
        QVERIFY(!f->model->hasDevice());
        QVERIFY(f->model->items().empty());
        // No listing was asked for, so the device was turned away before any of its files were
        // read.
        QCOMPARE(f->listings(), 0);
        QCOMPARE(f->model->errorMessage(), std::optional<QString>(FileManagerViewModel::noDeviceMessage()));
    }

    // A folder that cannot be listed shows its error instead of the rows of the folder before
    // it, and counts as not listed until a listing succeeds; a listing overtaken by a
    // disconnect never reaches the screen.
    void aFailedListingShowsItsErrorInPlaceOfTheRowsAndAStaleOneIsDropped()
    {
        f->device.navigator.addFolder("Broken");
        f->device.navigator.addFile("a.gpx", "x");
        f->device.navigator.setFaults(QJsonObject { { "listError", QJsonArray { "Broken" } } });
        f->device.navigator.activate();
        f->connect();
        // Kept to compare with after coming back, when the root must show the same rows again.
        const QStringList rows = f->names();
        QVERIFY(f->model->isFolderListed());
        QVERIFY(!f->model->hasFolderError());
        // The selection belongs to the rows of the root and has to go with them, even though the
        // folder opened next can't be listed.
        f->select({ "a.gpx" });
        awaitTask(f->model->openFolder(*f->row("Broken")));
        // The crumbs move on in spite of the failure, so the rider stands in the broken folder and
        // can go back from it.
        QCOMPARE(f->model->breadcrumbNames(), (QStringList { "zumo XT2", "Broken" }));
        QVERIFY(f->model->items().empty());
        QVERIFY(f->model->selectedItemIds().isEmpty());
        QVERIFY(f->model->hasFolderError());
        QCOMPARE(f->model->folderError(), f->model->errorMessage());
        QVERIFY(!f->model->isFolderListed());
        // A listing that fails is a folder error and not a command error. The two are kept apart
        // because they end differently: the next successful listing removes the first, while the
        // second waits for the rider or another command.
        QVERIFY(!f->model->hasCommandError());
        QVERIFY(!f->model->isLoading());
        // Nothing dropped on a folder nobody has seen is uploaded.
        QVERIFY(!f->model->dropUrls({ QUrl::fromLocalFile(f->home() + "/Downloads/x.gpx") }));

        // A listing overtaken by a disconnect never reaches the screen.
        f->device.navigator.setFaults(QJsonObject { { "delayMilliseconds", QJsonObject { { "list", 300 } } } });
        awaitTask(f->model->navigateBack());
        QCOMPARE(f->model->errorMessage().has_value(), true); // left until an operation clears it
        QVERIFY(!f->model->hasFolderError());
        QVERIFY(f->model->isFolderListed());
        QCOMPARE(f->names(), rows);
        // A QCoro task starts running when it is called, so the slowed listing is already under
        // way when the disconnect below is asked for.
        QCoro::Task<> listing = f->model->loadCurrentFolder();
        awaitTask(f->model->disconnectDevice());
        // Awaiting the overtaken listing as well gives its late result the chance to do harm. Only
        // after that do the checks below prove that it was dropped.
        awaitTask(std::move(listing));
        QVERIFY(f->model->items().empty());
        QVERIFY(f->model->navigationStack().isEmpty());
        QVERIFY(!f->model->hasDevice());
        QVERIFY(!f->model->isLoading());
        QVERIFY(!f->model->isFolderListed());
        QCOMPARE(f->model->errorMessage(), std::nullopt);
    }

    // A failed file command keeps its message through the relisting that follows it and
    // through browsing, until the user dismisses it or starts another command.
    void aCommandsFailureStaysUntilDismissedOrAnotherCommandStarts()
    {
        f->device.navigator.addFolder("Rides");
        // The pattern matches every GPX file, so each upload in this test fails while creating a
        // folder still works.
        f->device.navigator.setFaults(QJsonObject { { "uploadFails", QJsonArray { "*.gpx" } } });
        f->device.navigator.activate();
        f->connect();
        const QString file = f->home() + "/Downloads/fails.gpx";
        QDir().mkpath(QFileInfo(file).path());
        writeFile(file, "x");

        // Makes a failure to start from and checks that the folder was listed again after it
        // without wiping the message. Only the start of the text is compared, as the reason after
        // it comes from the device.
        const auto failedUpload = [&] {
            awaitTask(f->model->upload({ file }));
            QVERIFY(f->model->commandError().value_or(QString()).startsWith("Upload failed for fails.gpx: "));
            QVERIFY(f->model->isFolderListed());
        };
        failedUpload();
        awaitTask(f->model->openFolder(*f->row("Rides")));
        awaitTask(f->model->navigateBack());
        QVERIFY(f->model->hasCommandError());
        f->model->dismissCommandError();
        QVERIFY(!f->model->hasCommandError());

        // Leaving the area and coming back keeps it too.
        failedUpload();
        // The whole message is kept, so that the checks after leaving and coming back compare the
        // exact text and not merely that there is one.
        const std::optional<QString> failure = f->model->commandError();
        awaitTask(f->model->disconnectDevice());
        // A disconnect clears the message of a failed listing but not that of a command, whose
        // outcome the rider may not have read yet.
        QCOMPARE(f->model->commandError(), failure);
        f->connect();
        QCOMPARE(f->model->commandError(), failure);
        QVERIFY(f->model->isFolderListed());
        f->model->dismissCommandError();

        failedUpload();
        // The new command succeeds and so has no message of its own. That none is left shows that
        // starting it removed the upload's.
        awaitTask(f->model->createFolder(QStringLiteral("Tours")));
        QVERIFY(!f->model->hasCommandError());
        QVERIFY(f->row("Tours"));
    }

    // ---- Transfers ----

    void createFolderSendsTheNameUnchangedButNotABlankOne()
    {
        f->device.navigator.setFaults(QJsonObject { { "createFolderFails", QJsonArray { "Refused" } } });
        f->device.navigator.activate();
        f->connect();
        // Only blanks: the model sends nothing to the navigator.
        awaitTask(f->model->createFolder(QStringLiteral(" \t ")));
        QVERIFY(f->device.navigator.operations("createFolder").isEmpty());
        // The model doesn't trim. The screen turns " Tours " into "Tours" before it gets here,
        // while a name handed to the model itself reaches the navigator with its blanks.
        awaitTask(f->model->createFolder(QStringLiteral(" Rides ")));
        QCOMPARE(f->device.deviceFolder(""), QStringList { " Rides " });
        QCOMPARE(f->names(), QStringList { " Rides " });
        QVERIFY(!f->model->isOperationInProgress());
        // This refusal comes from the device and not from the name rule: the call is made and
        // fails. The message is set, the rows stay, and the operation flag must be off again, or
        // the model would look busy for good.
        awaitTask(f->model->createFolder(QStringLiteral("Refused")));
        QVERIFY(f->model->errorMessage().has_value());
        QCOMPARE(f->names(), QStringList { " Rides " });
        QVERIFY(!f->model->isOperationInProgress());
    }

    // A new folder on the navigator is named by the rule of every name made there: a name
    // it would hide or show otherwise is refused, and nothing is sent.
    void createFolderRefusesNamesTheNavigatorWouldChange_data()
    {
        // Each row names a fragment of the reason, so the wording around it may change without
        // breaking the test.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("leading dot") << ".Rides" << "begin with a dot";
        QTest::newRow("dot dot") << ".." << "cannot be used";
        QTest::newRow("tab") << "Rides\t2024" << "control characters";
        QTest::newRow("line break") << "Rides\n2024" << "control characters";
        QTest::newRow("right-to-left override") << QStringLiteral("Rides\u202E4202") << "invisible formatting";
        QTest::newRow("zero-width space") << QStringLiteral("Ri\u200Bdes") << "invisible formatting";
        // 0xD83C is the first half of a surrogate pair. Followed by a plain letter it forms no
        // character, so the name has no valid UTF-8 form.
        QTest::newRow("lone surrogate") << QStringLiteral("Ri") + QChar(0xD83C) + QStringLiteral("des") << "broken characters";
        // One "x" is one byte in UTF-8, so 241 of them make a name of 241 bytes.
        QTest::newRow("241 bytes") << QString(241, u'x') << "too long";
    }

    void createFolderRefusesNamesTheNavigatorWouldChange()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        f->device.navigator.activate();
        f->connect();
        awaitTask(f->model->createFolder(name));
        // The log of the navigator is empty, so the name was refused before any call was made and
        // not by the device.
        QVERIFY(f->device.navigator.operations("createFolder").isEmpty());
        QVERIFY(f->model->hasCommandError());
        const QString error = f->model->commandError().value_or(QString());
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY(!f->model->isOperationInProgress());
    }

    void downloadSelectedBringsEveryFileAndNamesTheFailedOne()
    {
        f->device.navigator.addFile("a.gpx", "first");
        f->device.navigator.addFile("b.gpx", "second");
        f->device.navigator.addFile("c.gpx", "third");
        // A folder whose name ends like a file's, so that only its being a folder can keep it out
        // of the download.
        f->device.navigator.addFile("Folder.gpx/inner", "x");
        f->device.navigator.setFaults(QJsonObject { { "downloadFails", QJsonArray { "b.gpx" } } });
        f->device.navigator.activate();
        f->connect();
        QTemporaryDir destination;
        // A file of the same name is already there and is replaced, unlike the folder made below.
        writeFile(destination.filePath("a.gpx"), "old contents");
        // A local folder with a row's name is never replaced by a download.
        QDir(destination.path()).mkpath("c.gpx/kept");

        // Folders alone: nothing happens.
        f->select({ "Folder.gpx" });
        awaitTask(f->model->downloadSelected(destination.path()));
        QVERIFY(f->device.navigator.operations("download").isEmpty());
        // A command that finds nothing to do must leave the operation flag off as well.
        QVERIFY(!f->model->isOperationInProgress());

        // The four rows take different ways: a.gpx replaces the old file, b.gpx fails on the
        // device, c.gpx is blocked by the local folder, and Folder.gpx is passed over.
        f->select({ "a.gpx", "b.gpx", "c.gpx", "Folder.gpx" });
        awaitTask(f->model->downloadSelected(destination.path()));
        QCOMPARE(readFile(destination.filePath("a.gpx")), QByteArray("first"));
        QVERIFY(!QFile::exists(destination.filePath("b.gpx")));
        QVERIFY(QFileInfo(destination.filePath("c.gpx/kept")).isDir());
        // Two files failed, and the message holds the later one: c.gpx took the place of b.gpx.
        // That b.gpx has a message of its own shows further down, where it is downloaded alone.
        QVERIFY(f->model->errorMessage()->startsWith("Download failed for c.gpx: "));
        // Nothing else may be left in the destination, such as a part of b.gpx under another name;
        // hidden entries would be listed here too.
        QCOMPARE(entries(destination.path()), (QStringList { "a.gpx", "c.gpx" }));
        QVERIFY(f->model->selectedItemIds().isEmpty());
        QVERIFY(!f->model->isOperationInProgress());

        f->select({ "b.gpx" });
        awaitTask(f->model->downloadSelected(destination.path()));
        QVERIFY(f->model->errorMessage()->startsWith("Download failed for b.gpx: "));
    }

    void hostileNamesBecomeOneSafeComponent()
    {
        // The fixture owns the service through its own pointer, so this shared pointer gets a
        // deleter that does nothing. The default one would delete the service a second time.
        f->model->setDeviceAccess(
            std::shared_ptr<GarminDeviceService>(f->device.service.get(), [](GarminDeviceService*) {}),
            hostileClients({ "..", "../escape.gpx", "a\\b.gpx", "ok.gpx" }));
        awaitTask(f->model->connectDevice(hostileDevice()));
        // The table shows the names just as the device reports them. They are changed only where a
        // local file is made from them.
        QCOMPARE(f->names(), (QStringList { "..", "../escape.gpx", "a\\b.gpx", "ok.gpx" }));
        QTemporaryDir parent;
        // The destination lies one level down, so a file that followed "../" out of it would land
        // in the parent, where the check of its entries finds it.
        const QString destination = parent.filePath("inbox");
        QDir().mkpath(destination);
        f->select(f->names());
        awaitTask(f->model->downloadSelected(destination));
        QCOMPARE(entries(parent.path()), QStringList { "inbox" });
        // Slash and backslash each become an underscore, so "../escape.gpx" turns into
        // ".._escape.gpx" and "a\b.gpx" into "a_b.gpx". The name ".." is refused, which leaves
        // three files for four rows.
        QCOMPARE(entries(destination), (QStringList { ".._escape.gpx", "a_b.gpx", "ok.gpx" }));
        // ok.gpx is the fourth name, so its object id is 100 + 3 = 103.
        QCOMPARE(readFile(destination + "/ok.gpx"), HostileNamesEngine::contentOf(103));
        QCOMPARE(f->model->errorMessage(),
            std::optional<QString>("Download failed for ..: The name cannot be used for a local file."));

        // A drag export keeps the name inside its own export folder, too.
        f->model->prepareDragExport(*f->row("../escape.gpx"));
        // The export runs in the background and prepareDragExport() returns no task to await, so
        // the end is seen by its id leaving the active set.
        QTRY_VERIFY(f->model->activeExportTasks().isEmpty());
        const QString exported = f->model->dragExportPath(f->row("../escape.gpx")->id).value_or(QString());
        QCOMPARE(QFileInfo(exported).fileName(), QStringLiteral(".._escape.gpx"));
        QVERIFY(isInside(FileManagerViewModel::dragExportsFolder(), exported));
        f->model->prepareDragExport(*f->row(".."));
        QTRY_VERIFY(f->model->activeExportTasks().isEmpty());
        // The refused name ends its export without a path, so there is nothing that could be
        // dragged out.
        QVERIFY(!f->model->dragExportPath(f->row("..")->id));
    }

    // The question before a delete counts the rows and names them, so that the rider sees
    // which file goes.
    void deleteQuestionNamesTheSelectedRows_data()
    {
        // At most five rows are named and the others counted: of seven, a.gpx to e.gpx appear and
        // 7 - 5 = 2 are left as "2 more". A folder is marked as one, because its name alone
        // wouldn't tell.
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("question");
        const QString lead = QStringLiteral("Are you sure you want to delete %1 item(s)? This cannot be undone.");
        QTest::newRow("one file") << QStringList { "b.gpx" } << lead.arg(1) + "\n\nTo be deleted: b.gpx.";
        QTest::newRow("a folder and a file")
            << QStringList { "Rides", "a.gpx" } << lead.arg(2) + "\n\nTo be deleted: the folder Rides, a.gpx.";
        QTest::newRow("more than are named")
            << QStringList { "a.gpx", "b.gpx", "c.gpx", "d.gpx", "e.gpx", "f.gpx", "g.gpx" }
            << lead.arg(7) + "\n\nTo be deleted: a.gpx, b.gpx, c.gpx, d.gpx, e.gpx, 2 more.";
    }
    void deleteQuestionNamesTheSelectedRows()
    {
        QFETCH(QStringList, selected);
        QFETCH(QString, question);
        f->device.navigator.addFolder("Rides");
        for (const QString name : { "a.gpx", "b.gpx", "c.gpx", "d.gpx", "e.gpx", "f.gpx", "g.gpx" })
            f->device.navigator.addFile(name, "x");
        f->device.navigator.activate();
        f->connect();
        // The selection is a set and has no order of its own, so the fixed order of the names in
        // the question can't come from it.
        QSet<QString> ids;
        for (const QString& name : selected) {
            // A missing row would give a null pointer, so the test stops here with the name before
            // the next line reads its id.
            QVERIFY2(f->row(name), qPrintable(name));
            ids.insert(f->row(name)->id);
        }
        f->model->setSelectedItemIds(ids);
        QCOMPARE(f->model->deleteQuestion(), question);
    }

    // An upload ends with a word of where its files went, as a download does.
    void uploadTellsWhereItsFilesWent()
    {
        f->device.navigator.addFolder("Rides");
        f->device.navigator.setFaults(QJsonObject { { "uploadFails", QJsonArray { "fails.gpx" } } });
        f->device.navigator.activate();
        f->connect();
        QStringList files;
        for (const QString name : { "one.gpx", "two.gpx", "fails.gpx" }) {
            files.append(f->home() + "/Downloads/" + name);
            QDir().mkpath(QFileInfo(files.last()).path());
            writeFile(files.last(), "x");
        }
        awaitTask(f->model->upload({ files[0] }));
        // At the root of the main storage the notice names only the device. Inside a folder it
        // names the folder as well, as the second upload below shows.
        QCOMPARE(f->model->commandNotice(), QStringLiteral("Uploaded one.gpx to zumo XT2."));
        awaitTask(f->model->openFolder(*f->row("Rides")));
        // Only the files that arrived are counted; the failure says its own.
        awaitTask(f->model->upload(files));
        // Three files were sent and fails.gpx was refused, so 3 - 1 = 2 are counted. Notice and
        // error stand side by side: neither replaces the other.
        QCOMPARE(f->model->commandNotice(), QStringLiteral("Uploaded 2 files to Rides on zumo XT2."));
        QVERIFY(f->model->commandError().value_or(QString()).startsWith("Upload failed for fails.gpx: "));
    }

    void uploadSendsAllowedFilesItselfAndStagesOthers()
    {
        // Only the file outside the allowed folders fails, which lets the test see that a staged
        // copy is removed after a failure too.
        f->device.navigator.setFaults(QJsonObject { { "uploadFails", QJsonArray { "fails.gpx" } } });
        f->device.navigator.activate();
        f->connect();
        const QString allowed = f->home() + "/Downloads/route.gpx";
        const QString sibling = f->home() + "/Downloads2/sibling.gpx";
        const QString outside = f->home() + "/elsewhere/fails.gpx";
        for (const QString& path : { allowed, sibling, outside })
            QDir().mkpath(QFileInfo(path).path());
        writeFile(allowed, "allowed");
        writeFile(sibling, "sibling");
        writeFile(outside, "outside");
        QVERIFY(FileManagerViewModel::isAllowedUploadLocation(allowed));
        QVERIFY(!FileManagerViewModel::isAllowedUploadLocation(sibling));

        awaitTask(f->model->upload({ allowed, sibling, outside }));
        const QList<QJsonObject> uploads = f->device.navigator.operations("upload");
        // The refused upload is in the log as well, because the device was asked; so all three
        // sources can be checked, in the order the files were given.
        QCOMPARE(uploads.size(), 3);
        QCOMPARE(uploads[0]["source"].toString(), allowed);
        // A sibling whose name merely starts like an allowed folder is outside it: it goes as a copy.
        QVERIFY(uploads[1]["source"].toString().contains("/upload_"));
        QVERIFY(uploads[2]["source"].toString().contains("/upload_"));
        QCOMPARE(f->device.deviceFile("route.gpx"), QByteArray("allowed"));
        // The copy was sent from a staging folder, yet the file arrives under its own name.
        QCOMPARE(f->device.deviceFile("sibling.gpx"), QByteArray("sibling"));
        QCOMPARE(f->model->errorMessage(),
            std::optional<QString>(
                "Upload failed for fails.gpx: The navigator refused the file fails.gpx. Try again; if it is refused again, connect the navigator again first."));
        // Staging folders are gone, also after the failed upload.
        for (const QString& entry : entries(f->device.downloadDirectory()))
            QVERIFY2(!entry.startsWith("upload_"), qPrintable(entry));
        // The list was refreshed after the batch. The refused file is missing from it, and the
        // failure didn't keep the others out.
        QCOMPARE(f->nameSet(), (QSet<QString> { "route.gpx", "sibling.gpx" }));
        QVERIFY(!f->model->isOperationInProgress());
    }

    // A chosen entry that is no regular file is named for what it is, never opened, and
    // nothing reaches the navigator.
    void uploadOfAnEntryThatIsNoRegularFileSaysWhy_data() { wl::test::addHostileEntryRows(); }
    void uploadOfAnEntryThatIsNoRegularFileSaysWhy()
    {
        QFETCH(wl::test::HostileEntry, entry);
        if (entry == wl::test::HostileEntry::folder)
            QSKIP("A folder has a reason of its own, \"Directories are not supported\".");
        f->device.navigator.activate();
        f->connect();
        const QString hostile = f->home() + "/elsewhere/x.gpx";
        QDir().mkpath(QFileInfo(hostile).path());
        WL_MAKE_HOSTILE_ENTRY(entry, hostile);
        // There is a watch only where the entry calls for one. It has to be in place before the
        // upload starts, or an early opening would be missed.
        const std::unique_ptr<wl::test::FifoWatch> watch = wl::test::watchHostileEntry(entry, hostile);
        awaitTask(f->model->upload({ hostile }));
        // An unreadable file is still a regular one, so it gets a reason of its own; the other
        // kinds here are told apart by their type.
        QCOMPARE(f->model->errorMessage(),
            std::optional<QString>("Upload failed for x.gpx: The file x.gpx could not be sent to the navigator: "
                + QString(entry == wl::test::HostileEntry::unreadable ? "it cannot be read" : "it is not a regular file")
                + ". Choose another file."));
        QVERIFY(f->device.navigator.operations("upload").isEmpty());
        // Opening a FIFO to read normally blocks until someone opens it to write, so an upload
        // that tried it could hang. The type has to be found out without opening.
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }

    void uploadErrorMessages_data()
    {
        // The row carries a number instead of the exception, and the test below builds the
        // exception that belongs to it: 0 to 2 are file system errors, 3 is a transfer error.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("storage full") << 0 << "Upload failed for r.gpx: Not enough free space on device.";
        QTest::newRow("permission") << 1 << "Upload failed for r.gpx: Access to the selected file path was denied.";
        QTest::newRow("folder") << 2 << "Upload failed for r.gpx: Target folder was not found.";
        QTest::newRow("other")
            << 3
            << "Upload failed for r.gpx: The navigator refused the file r.gpx. Try again; if it is refused again, connect the navigator again first.";
    }
    void uploadErrorMessages()
    {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        // An exception_ptr carries errors of unrelated types through one parameter, and
        // make_exception_ptr fills it without a throw and catch in the test.
        std::exception_ptr error;
        if (kind == 0)
            error = std::make_exception_ptr(MTPFileSystemError(MTPFileSystemError::StorageFull { 10, 5 }));
        else if (kind == 1)
            error = std::make_exception_ptr(MTPFileSystemError(MTPFileSystemError::PermissionDenied {}));
        else if (kind == 2)
            error = std::make_exception_ptr(MTPFileSystemError(MTPFileSystemError::FolderNotFound { 7 }));
        else
            error = std::make_exception_ptr(dravon::MTPTransferError(dravon::MTPTransferError::UploadFailed {
                QStringLiteral("/x/r.gpx"), QStringLiteral("Upload failed") }));
        // The name in the message is the one passed here. The folder "/x" and the text "Upload
        // failed" inside the transfer error don't show, nor do the numbers 10 and 5 of the full
        // storage.
        QCOMPARE(FileManagerViewModel::uploadErrorMessage(error, QStringLiteral("r.gpx")), expected);
    }

    void deleteSelectedRemovesExactlyTheSelectedObjects()
    {
        f->device.navigator.addFile("a.gpx", "a");
        f->device.navigator.addFile("b.gpx", "b");
        f->device.navigator.addFile("c.gpx", "c");
        f->device.navigator.addFile("d.gpx", "d");
        f->device.navigator.addFolder("Old");
        f->device.navigator.addFile("locked.gpx", "l");
        f->device.navigator.setFaults(QJsonObject { { "deleteFails", QJsonArray { "locked.gpx" } } });
        f->device.navigator.activate();
        f->connect();

        // Nothing selected: no delete, but the folder is listed again.
        QSignalSpy relisted(f->model.get(), &FileManagerViewModel::itemsChanged);
        awaitTask(f->model->deleteSelected());
        QVERIFY(f->device.navigator.operations("delete").isEmpty());
        // The spy was set up after connecting, so the one signal it counts belongs to the listing
        // of this empty delete.
        QCOMPARE(relisted.size(), 1);

        // After the listing, d.gpx became a folder on the device (same path, so the same id):
        // that id no longer names the listed file, and the folder is not deleted.
        f->select({ "a.gpx", "Old", "d.gpx" });
        // The model isn't told of the change on the device. Its row for d.gpx still describes the
        // file, and the delete has to notice the difference by itself.
        QFile::remove(f->device.navigator.storagePath() + "/d.gpx");
        f->device.navigator.addFolder("d.gpx");
        awaitTask(f->model->deleteSelected());
        // a.gpx and Old are gone. The d.gpx still here is the new folder, which the rider never
        // selected.
        QCOMPARE(f->device.deviceFolder(""), (QStringList { "b.gpx", "c.gpx", "d.gpx", "locked.gpx" }));
        const QStringList deleted = f->device.operationNames("delete");
        // Compared as sets, because the order in which the selected objects are deleted is no part
        // of the rule.
        QCOMPARE(QSet<QString>(deleted.begin(), deleted.end()), (QSet<QString> { "a.gpx", "Old" }));
        QCOMPARE(f->model->errorMessage(),
            std::optional<QString>("Delete failed for d.gpx: The object is no longer the one that was listed."));
        QVERIFY(f->model->selectedItemIds().isEmpty());
        QVERIFY(!f->model->isOperationInProgress());

        // A failing delete names its object; the rest of the batch goes on.
        f->select({ "locked.gpx", "b.gpx" });
        awaitTask(f->model->deleteSelected());
        QVERIFY(f->model->errorMessage()->startsWith("Delete failed for locked.gpx: "));
        // b.gpx is gone although locked.gpx in the same batch could not be deleted.
        QCOMPARE(f->device.deviceFolder(""), (QStringList { "c.gpx", "d.gpx", "locked.gpx" }));
    }

    // A navigator disconnected while a transfer runs, and another one connected at once:
    // the transfer ends after the step on its way, so nothing is sent to, fetched from or
    // deleted on the navigator now shown, and the message names what was left out. The
    // navigator now shown keeps its own state.
    void aTransferStopsWhenItsNavigatorIsDisconnected_data()
    {
        QTest::addColumn<QString>("command");
        // The engine call that is under way when the navigator goes (it is slowed down).
        QTest::addColumn<QString>("underWay");
        // What is left out depends on the call under way. An upload or download is already at
        // a.gpx and finishes it, leaving b.gpx and c.gpx; a deletion is still at its check and has
        // removed nothing, so all three are left.
        QTest::addColumn<QStringList>("leftOut");
        QTest::newRow("upload") << QStringLiteral("upload") << QStringLiteral("upload")
                                << QStringList { "b.gpx", "c.gpx" };
        QTest::newRow("download") << QStringLiteral("download") << QStringLiteral("download")
                                  << QStringList { "b.gpx", "c.gpx" };
        // A deletion first lists the folder afresh to check the ids.
        QTest::newRow("delete") << QStringLiteral("delete") << QStringLiteral("list")
                                << QStringList { "a.gpx", "b.gpx", "c.gpx" };
    }
    void aTransferStopsWhenItsNavigatorIsDisconnected()
    {
        QFETCH(QString, command);
        QFETCH(QString, underWay);
        QFETCH(QStringList, leftOut);
        const QStringList names { "a.gpx", "b.gpx", "c.gpx" };
        // The second navigator holds the same names with other contents, so a step that went to
        // the wrong device would show in its files, even if the names still looked right.
        f->device.addSecondNavigator();
        const QString second = QString::fromLatin1(wl::test::DeviceServiceFixture::kSecondFolder);
        for (const QString& name : names) {
            // Uploads go to a navigator that does not hold these names yet.
            if (command != "upload")
                f->device.navigator.addFile(name, "first " + name.toUtf8());
            f->device.navigator.addFile(name, "second " + name.toUtf8(), 1700000000, second);
        }
        f->device.navigator.activate();
        const QString secondSerial = QString::fromLatin1(wl::test::DeviceServiceFixture::kSecondSerial);
        const dravon::MTPDevice secondNavigator = f->device.device(secondSerial);
        f->connect();
        // The delay is set after connecting, so the first listing isn't slowed. 600 milliseconds
        // leave time to ask for the disconnect while the call is still running.
        f->device.navigator.setFaults(QJsonObject { { "delayMilliseconds", QJsonObject { { underWay, 600 } } } });
        QTemporaryDir destination;
        QStringList uploads;
        for (const QString& name : names) {
            uploads.append(f->home() + "/Downloads/outgoing/" + name);
            QDir().mkpath(QFileInfo(uploads.last()).path());
            writeFile(uploads.last(), "local " + name.toUtf8());
        }
        f->select(names);

        // Only the chosen command is called, and it starts at once. Nothing is awaited yet, so the
        // disconnect and the new connect below are asked for while it is running.
        QCoro::Task<> transfer = command == "upload" ? f->model->upload(uploads)
            : command == "download"                  ? f->model->downloadSelected(destination.path())
                                                     : f->model->deleteSelected();
        // The transfer's first engine call is queued on its session already: the
        // disconnect's comes after it.
        QCoro::Task<> gone = f->model->disconnectDevice();
        // Asked for without waiting for the disconnect, as when the rider changes navigators at
        // once; so the three tasks overlap.
        QCoro::Task<> back = f->model->connectDevice(secondNavigator);
        // All three are awaited before anything is checked, so a late step of the old transfer
        // would have done its damage by then and be found.
        awaitTask(std::move(transfer));
        awaitTask(std::move(gone));
        awaitTask(std::move(back));

        // For an upload or download this is 3 - 2 = 1 call, the one under way; for a deletion 3 -
        // 3 = 0.
        QCOMPARE(f->device.navigator.operations(command).size(), 3 - leftOut.size());
        // The words are built from the command: "upload" gives "Upload" and "uploaded", while
        // "delete" gives "Delete" and "deleted", as it needs only a "d".
        QCOMPARE(f->model->commandError(),
            std::optional<QString>(FileManagerViewModel::sessionLostMessage(
                command.left(1).toUpper() + command.mid(1), command + (command == "delete" ? "d" : "ed"), leftOut)));
        // The second navigator has neither lost nor gained a file, and the loop below makes sure
        // that none was overwritten.
        QCOMPARE(f->device.deviceFolder("", second), names);
        for (const QString& name : names)
            QCOMPARE(f->device.deviceFile(name, second), "second " + name.toUtf8());
        if (command == "upload") {
            // The step under way was allowed to end on the navigator it began with, so a.gpx is
            // there in full.
            QCOMPARE(f->device.deviceFolder(""), QStringList { "a.gpx" });
            QCOMPARE(f->device.deviceFile("a.gpx"), QByteArray("local a.gpx"));
        } else if (command == "download") {
            QCOMPARE(entries(destination.path()), QStringList { "a.gpx" });
            QCOMPARE(readFile(destination.filePath("a.gpx")), QByteArray("first a.gpx"));
            QCOMPARE(f->device.deviceFolder(""), names);
        } else {
            QCOMPARE(f->device.deviceFolder(""), names);
        }

        // The navigator now shown is listed and free for the next command.
        QCOMPARE(f->model->mtpDevice()->serialNumber(), secondSerial);
        QCOMPARE(f->names(), names);
        QVERIFY(f->model->isFolderListed());
        // The old transfer ended after the new navigator was connected; its end must not leave
        // that one marked as busy.
        QVERIFY(!f->model->isOperationInProgress());
    }

    // A connect that a newer connect or a disconnect overtook before its session was ready
    // closes that session: only the session of the shown navigator stays with the device.
    void anOvertakenConnectClosesItsSession()
    {
        f->device.navigator.addFile("a.gpx", "a");
        f->device.navigator.activate();
        const dravon::MTPDevice device = f->device.device();
        // Holding the sessions here keeps them alive after the model has let go of them, so the
        // test can still ask whether they are connected.
        std::vector<std::shared_ptr<dravon::MTPSession>> sessions;
        // Runs once, from inside the factory. It is emptied before it is called, because the
        // action may connect again and so enter the factory a second time; otherwise that would
        // repeat without end.
        std::function<void()> whileBuilding;
        const GarminDeviceService::ClientFactory clients
            = wl::test::simulatedNavigatorClients(f->device.navigator.root());
        // The factory refers to local variables of this test, so the model must not be made to
        // connect again after the test has returned.
        f->model->setDeviceAccess(
            std::shared_ptr<GarminDeviceService>(f->device.service.get(), [](GarminDeviceService*) {}),
            [&](const QString& folder, std::shared_ptr<dravon::MTPTemporaryFileManager> files) {
                dravon::MTPClient client = clients(folder, std::move(files));
                // Noted before the action runs, so the overtaken session comes first in the list
                // and the one that overtook it second.
                sessions.push_back(client.session());
                // What the user does while this session is being made ready.
                if (std::function<void()> action = std::exchange(whileBuilding, {}))
                    action();
                return client;
            });
        // A session counts as connected as long as it has a current device, and closing it takes
        // that away.
        const auto connected = [](const std::shared_ptr<dravon::MTPSession>& session) {
            return awaitTask(session->currentDevice()).has_value();
        };

        // The task is born inside the factory, but has to outlive that call to be awaited here;
        // the optional gives it a place until then.
        std::optional<QCoro::Task<>> newer;
        whileBuilding = [&] { newer.emplace(f->model->connectDevice(device)); };
        awaitTask(f->model->connectDevice(device));
        awaitTask(std::move(*newer));
        QCOMPARE(sessions.size(), size_t(2));
        // The overtaken connect closed its own session, while the newer one, whose session is next
        // in the list, stayed open and listed the files.
        QVERIFY(!connected(sessions[0]));
        QVERIFY(connected(sessions[1]));
        QCOMPARE(f->names(), QStringList { "a.gpx" });

        std::optional<QCoro::Task<>> leaving;
        whileBuilding = [&] { leaving.emplace(f->model->disconnectDevice()); };
        awaitTask(f->model->connectDevice(device));
        awaitTask(std::move(*leaving));
        // The disconnect makes no session, so only one was added: index 2, which belongs to the
        // connect that was overtaken.
        QCOMPARE(sessions.size(), size_t(3));
        QVERIFY(!connected(sessions[2]));
        QVERIFY(!f->model->hasDevice());
    }

    // ---- Drag export and drops ----

    // The file manager's session runs outside the serializer, so it claims what it stages in
    // the download folder while a transfer or preview runs: a trips reload's clean-up in that
    // time leaves it alone, and the transfer still ends well. The claims go with the work.
    void stagedFilesAreClaimedWhileTheirTransferRuns()
    {
        // A valid GPX document, because the preview parses what it fetches; plain bytes would do
        // for the download alone.
        const QByteArray gpx = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" "
                               "xmlns=\"http://www.topografix.com/GPX/1/1\"><wpt lat=\"46.5\" lon=\"9.5\">"
                               "<name>Pass</name></wpt></gpx>\n";
        f->device.navigator.addFile("ride.gpx", gpx);
        // Keeps each download running long enough for the claim to be seen and the clean-up to run
        // in the middle of it.
        f->device.navigator.setFaults(QJsonObject { { "delayMilliseconds", QJsonObject { { "download", 300 } } } });
        f->device.navigator.activate();
        f->connect();
        const QString downloads = dravon::MTPConfiguration::mtpDownloadDirectory();
        const auto reloadCleansUp = [&] {
            // A new serializer has no work running on it, so it gives the clean-up no reason to
            // hold back. Only the claim can protect the staged files.
            const MTPSessionSerializer idle;
            MTPTransferCleanup::removeLeftoverFiles(downloads, idle);
        };
        QVERIFY(!MTPTransferCleanup::isClaimed(downloads));

        QCoro::Task<> preview = f->model->previewGPX(*f->row("ride.gpx"));
        QVERIFY(f->model->isLoadingPreview());
        // The claim is there as soon as the call returns, before anything is awaited, so no
        // clean-up can slip in between the start and the claim.
        QVERIFY(MTPTransferCleanup::isClaimed(downloads));
        reloadCleansUp();
        // The preview still has to succeed after the clean-up, which it couldn't if its staged
        // file had been removed.
        awaitTask(std::move(preview));
        QVERIFY2(f->model->hasPreview(), qPrintable(f->model->errorMessage().value_or(QString())));
        // The claim must end with the work, or later clean-ups would leave the folder alone
        // although nobody needs it.
        QVERIFY(!MTPTransferCleanup::isClaimed(downloads));

        QTemporaryDir destination;
        f->select({ "ride.gpx" });
        QCoro::Task<> download = f->model->downloadSelected(destination.path());
        QVERIFY(MTPTransferCleanup::isClaimed(downloads));
        reloadCleansUp();
        awaitTask(std::move(download));
        QCOMPARE(readFile(destination.filePath("ride.gpx")), gpx);
        QVERIFY(!MTPTransferCleanup::isClaimed(downloads));
    }

    void dragExportFetchesAFileOnlyOnceAndOnlyWhenAsked()
    {
        f->device.navigator.addFile("ride.gpx", "ride bytes");
        f->device.navigator.addFolder("Folder");
        // The download takes a while, so that the export is still running when the calls
        // below return: a download that finished at once would end the export inside the
        // call, and the running state would never be seen.
        f->device.navigator.setFaults(QJsonObject { { "delayMilliseconds", QJsonObject { { "download", 400 } } } });
        f->device.navigator.activate();
        f->connect();
        // A copy and not a reference to the row, because the upload further down lists the folder
        // again and replaces the rows.
        const FileManagerItem ride = *f->row("ride.gpx");
        // Selecting rows downloads nothing: a download asked for then would reach the
        // navigator before the export's below, which counts one.
        f->select({ "ride.gpx", "Folder" });
        // Lets queued work run first, so that a download wrongly started by the selection would be
        // in the log when it is checked.
        runQueued();
        QVERIFY(f->device.navigator.operations("download").isEmpty());

        f->model->prepareDragExport(*f->row("Folder"));
        // A folder can't be exported, and the request for it is dropped without a task.
        QVERIFY(f->model->activeExportTasks().isEmpty());
        f->model->prepareDragExport(ride);
        f->model->prepareDragExport(ride);
        // Asked for twice while running, yet there is one task: the second request finds the id
        // already active.
        QCOMPARE(f->model->activeExportTasks(), QSet<QString> { ride.id });
        // There is no URL to drag until the file is complete, so a half-written export can't be
        // handed out.
        QCOMPARE(f->model->dragFileUrl(ride.id), QUrl());
        QTRY_VERIFY(f->model->dragExportPath(ride.id).has_value());
        // The third request comes after the export has finished and is met by the kept path, so
        // the count below stays at one download.
        f->model->prepareDragExport(ride);
        QCOMPARE(f->device.navigator.operations("download").size(), 1);
        const QString exported = *f->model->dragExportPath(ride.id);
        QCOMPARE(readFile(exported), QByteArray("ride bytes"));
        // The suggested name leaves off the suffix: "ride.gpx" becomes "ride".
        QCOMPARE(f->model->dragSuggestedName(ride.id), QStringLiteral("ride"));
        QCOMPARE(f->model->dragFileUrl(ride.id), QUrl::fromLocalFile(exported));

        // Dropping the export back is refused; with a Desktop file only that one is uploaded.
        QVERIFY(FileManagerViewModel::isOwnDragExport(exported));
        // Refused because a file dragged out of the table and dropped on it again would be
        // uploaded to the navigator it came from.
        QVERIFY(!f->model->dropUrls({ QUrl::fromLocalFile(exported) }));
        const QString desktop = f->home() + "/Desktop/new.gpx";
        QDir().mkpath(f->home() + "/Desktop");
        writeFile(desktop, "new");
        QVERIFY(f->model->dropUrls({ QUrl::fromLocalFile(exported), QUrl::fromLocalFile(desktop) }));
        // dropUrls() returns before the upload is done. Waiting for the row as well as the flag
        // makes sure that the listing after the upload has arrived.
        QTRY_VERIFY(!f->model->isOperationInProgress() && f->row("new.gpx"));
        QCOMPARE(f->device.operationNames("upload"), QStringList { "new.gpx" });
        // The listing after the upload forgot the export.
        QVERIFY(f->model->dragExportCache().isEmpty());
    }

    void staleDragExportsArePruned()
    {
        QTemporaryDir folder;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The two ages lie on either side of the limit: 25 hours is old enough to be removed, 23
        // hours is not.
        for (const auto& [name, hoursAgo] : { std::pair { "old", 25 }, std::pair { "recent", 23 } }) {
            QDir(folder.path()).mkpath(name);
            writeFile(folder.filePath(QString(name) + "/f.gpx"), "x");
            // Set last, because writing f.gpx into the folder changes the folder's own
            // modification time, and that is the time the pruning goes by.
            setModificationTime(folder.filePath(name), now.addSecs(-hoursAgo * 3600));
        }
        writeFile(folder.filePath("plain"), "x");
        // Older than both folders, but a plain file: only folders are pruned, so it stays.
        setModificationTime(folder.filePath("plain"), now.addSecs(-48 * 3600));
        // The current time is passed in, so the ages are exact and don't depend on how long the
        // test has been running.
        FileManagerViewModel::removeStaleDragExports(folder.path(), now);
        QCOMPARE(entries(folder.path()), (QStringList { "plain", "recent" }));
    }
};

QTEST_MAIN(FileManagerViewModelTest)
#include "tst_FileManagerViewModel.moc"
