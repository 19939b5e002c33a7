/*
 * Checks that KalamEngine hands bridge answers on as they come: scan and file lists are copied
 * field by field, plain result numbers are returned without judgement, and bridge exceptions
 * travel on to the caller. A test scripts a FakeKalam, builds the engine over a real KalamBridge
 * running on the fake's runtime, and compares the returned records or the fake's call log. The
 * fake is declared before the engine, so it is destroyed after it.
 */
#include "mtp/KalamEngine.h"
#include "mtp/MTPErrors.h"
#include "tests/mtp/FakeKalam.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QTemporaryDir>

using namespace dravon;
using dravon::test::FakeKalam;

class KalamEngineTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;

    // The engine takes ownership of the bridge, while the fake stays with the calling test, which
    // goes on reading its log.
    std::unique_ptr<KalamEngine> makeEngine(FakeKalam& fake)
    {
        return std::make_unique<KalamEngine>(std::make_unique<KalamBridge>(m_root.path() + "/dl", fake.runtime()));
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void scanCopiesDevicesInTheEngineOrder()
    {
        FakeKalam fake;
        // Ids run 7 then 3, so sorting by id would fail below. storageJson takes free space before
        // capacity: 250 and 1000 come back as freeSpace and maxCapacity.
        fake.scanText = "[" + test::deviceJson(7, "zumo XT2", "[" + test::storageJson(65537, 250, 1000, "Internal") + ","
                                                              + test::storageJson(131073, 5, 9, "SD") + "]")
            + "," + test::deviceJson(3, "second") + "]";
        auto engine = makeEngine(fake);
        const std::vector<MTPEngineDevice> devices = engine->scan();
        QCOMPARE(devices.size(), size_t(2));
        const MTPEngineDevice& d = devices[0];
        QCOMPARE(d.id, 7);
        QCOMPARE(d.name, QString("zumo XT2"));
        QCOMPARE(d.manufacturer, QString("Garmin"));
        QCOMPARE(d.model, QString("zumo XT2"));
        QCOMPARE(d.serialNumber, QString("SN7"));
        QCOMPARE(d.mtpVersion, QString("1.0"));
        QCOMPARE(d.deviceVersion, QString("2.3"));
        QCOMPARE(d.vendorExtension, QString("microsoft.com: 1.0"));
        QCOMPARE(d.storage.size(), size_t(2));
        QCOMPARE(d.storage[0].id, 65537u);
        QCOMPARE(d.storage[0].description, QString("Internal"));
        QCOMPARE(d.storage[0].freeSpace, 250u);
        QCOMPARE(d.storage[0].maxCapacity, 1000u);
        QCOMPARE(d.storage[1].id, 131073u);
        QCOMPARE(devices[1].id, 3);
        QVERIFY(devices[1].storage.empty());
    }

    void listFilesCopiesEntriesUnchanged()
    {
        FakeKalam fake;
        // The answer echoes the requested storage and parent, so the checks on parentId and
        // storageId also show that the two arguments arrived unswapped. Id 9 before 8, and a file
        // before a folder, catch any sorting.
        fake.listFilesAnswer = [](quint32 s, quint32 p) {
            return std::optional<QByteArray>("[" + test::fileJson(9, p, s, "b.gpx", 10, false, -3) + ","
                                             + test::fileJson(8, p, s, "A", 0, true, 1) + "]");
        };
        auto engine = makeEngine(fake);
        const std::vector<MTPEngineFile> files = engine->listFiles(65537, 4294967295u);
        QCOMPARE(files.size(), size_t(2));
        QCOMPARE(files[0].id, 9u);
        QCOMPARE(files[0].parentId, 4294967295u);
        QCOMPARE(files[0].storageId, 65537u);
        QCOMPARE(files[0].name, QString("b.gpx"));
        QCOMPARE(files[0].size, 10u);
        QCOMPARE(files[0].isFolder, false);
        QCOMPARE(files[0].modTime, -3);
        QCOMPARE(files[1].name, QString("A"));
        QCOMPARE(files[1].isFolder, true);
    }

    void rawResultsAndArgumentsPassThrough()
    {
        FakeKalam fake;
        // 0xFFFFFFFF, an upload result of 0 and the negative codes must reach the caller as
        // numbers; at this level none of them may become an exception.
        fake.createFolderResult = 0xFFFFFFFFu;
        fake.deleteResult = -4;
        fake.uploadResult = 0;
        fake.refreshResult = 2;
        fake.resetResult = -1;
        auto engine = makeEngine(fake);
        // Drops whatever building the bridge recorded, so the exact list below can start with the
        // folder call.
        fake.clearCalls();
        const QUuid task("{0a1b2c3d-0000-4000-8000-00000000abcd}");
        QCOMPARE(engine->createFolder(65537, 12, QString::fromUtf8("Ü Trips")), 0xFFFFFFFFu);
        QCOMPARE(engine->deleteObject(77), -4);
        QCOMPARE(engine->uploadFile("/home/r/a.gpx", 12, 65537, task), 0);
        QCOMPARE(engine->refreshStorage(65537), 2);
        QCOMPARE(engine->resetDeviceCache(), -1);
        engine->cancelTask(task);
        engine->cleanup();
        // uploadFile receives path, parent, storage and task, but the log has storage 65537,
        // parent 12, then the path. Upload and cancel write the task id alike, in upper case
        // without braces. The single cleanup() makes the last two calls, strings before pool.
        const QStringList expected = {QString::fromUtf8("Kalam_CreateFolder 65537 12 Ü Trips"),
                                      "Kalam_DeleteObject 77",
                                      "Kalam_UploadFile 65537 12 /home/r/a.gpx 0A1B2C3D-0000-4000-8000-00000000ABCD",
                                      "Kalam_RefreshStorage 65537",
                                      "Kalam_ResetDeviceCache",
                                      "Kalam_CancelTask 0A1B2C3D-0000-4000-8000-00000000ABCD",
                                      "Kalam_CleanupLeakedStrings",
                                      "Kalam_CleanupDevicePool"};
        QCOMPARE(fake.calls(), expected);
    }

    void bridgeErrorsPassThroughUnchanged()
    {
        FakeKalam fake;
        // An empty optional stands for a listing without an answer. The download result 0 throws,
        // unlike the upload result 0 above, which is returned.
        fake.listFilesAnswer = [](quint32, quint32) { return std::optional<QByteArray>(); };
        fake.downloadResult = 0;
        auto engine = makeEngine(fake);
        QVERIFY_THROWS_EXCEPTION(MTPError, engine->listFiles(1, 2));
        QVERIFY_THROWS_EXCEPTION(MTPTransferError, engine->downloadFile(1, m_root.path() + "/x", QUuid::createUuid()));
    }
};

WL_TEST_MAIN(KalamEngineTest)
#include "tst_KalamEngine.moc"
