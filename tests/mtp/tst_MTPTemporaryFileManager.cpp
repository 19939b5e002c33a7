/*
 * Checks how MTPTemporaryFileManager hands out paths below a base folder, tracks them and removes
 * them again. A path comes either with a folder of its own or flat in the base folder, and the
 * tests compare the manager's counts with what is really on disk. The root folder is shared by the
 * tests, so a base folder may still hold leftovers of an earlier one; the counts cover only what
 * the manager at hand has created.
 */
#include "mtp/MTPTemporaryFileManager.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace dravon;


class MTPTemporaryFileManagerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    // Collects what managers from make() report. It is not emptied between tests, so a test that
    // counts lines must clear it first.
    QStringList m_log;

    // Every manager made here uses the same base folder but starts with nothing tracked.
    std::unique_ptr<MTPTemporaryFileManager> make()
    {
        return std::make_unique<MTPTemporaryFileManager>(m_root.path() + "/base",
                                                         [this](const QString& line) { m_log.append(line); });
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // The same name asked for twice gives two paths, each in its own folder directly below the
    // base. Cleaning up b takes its folder along, and cleaning up a leaves its folder in place, so
    // the counts go from 2 files and 2 folders to 0 and 1.
    void filesGetFoldersOfTheirOwnAndGoWithThem()
    {
        auto manager = make();
        const QString a = wl::test::awaitTask(manager->createTemporaryFile("trip.trip"));
        const QString b = wl::test::awaitTask(manager->createTemporaryFile("trip.trip"));
        QVERIFY(a != b);
        QCOMPARE(QFileInfo(a).fileName(), QString("trip.trip"));
        QVERIFY(QFileInfo(QFileInfo(a).path()).isDir());
        QCOMPARE(QFileInfo(QFileInfo(a).path()).path(), manager->temporaryDirectory());
        QCOMPARE(wl::test::awaitTask(manager->activeFileCount()), 2);
        QCOMPARE(wl::test::awaitTask(manager->activeDirectoryCount()), 2);
        QVERIFY(wl::test::awaitTask(manager->isTracking(QFileInfo(a).path())));

        // Never written: the empty folder still goes.
        wl::test::awaitTask(manager->cleanup(b));
        QVERIFY(!QFileInfo::exists(QFileInfo(b).path()));
        // A folder that still holds something stays tracked.
        wl::test::writeFile(a, "x");
        // The manager does not know this second file. It must neither be deleted nor be lost with
        // the folder.
        wl::test::writeFile(QFileInfo(a).path() + "/other", "y");
        wl::test::awaitTask(manager->cleanup(a));
        QVERIFY(!QFileInfo::exists(a));
        QVERIFY(QFileInfo::exists(QFileInfo(a).path()));
        QCOMPARE(wl::test::awaitTask(manager->activeFileCount()), 0);
        QCOMPARE(wl::test::awaitTask(manager->activeDirectoryCount()), 1);
    }

    // A flat file's parent is the base folder itself. Removing the parent as is done for other
    // files would take away the base, so it is not counted as a tracked folder.
    void flatFilesNeverTakeTheBaseFolder()
    {
        auto manager = make();
        const QString flat = wl::test::awaitTask(manager->createTemporaryFileFlat("Current.gpx"));
        QCOMPARE(flat, manager->temporaryDirectory() + "/Current.gpx");
        wl::test::writeFile(flat, "x");
        wl::test::awaitTask(manager->cleanup(flat));
        QVERIFY(!QFileInfo::exists(flat));
        QVERIFY(QFileInfo(manager->temporaryDirectory()).isDir());
        QCOMPARE(wl::test::awaitTask(manager->activeDirectoryCount()), 0);
    }

    void namesStayInsideTheBaseFolder()
    {
        auto manager = make();
        // Only the last part of the name is kept, so the file lands in the base folder in spite of
        // the leading "..".
        const QString file = wl::test::awaitTask(manager->createTemporaryFileFlat("../../escape.gpx"));
        QCOMPARE(QFileInfo(file).path(), manager->temporaryDirectory());
        // Nothing usable is left of this name, so the call fails, and it must not leave a tracked
        // folder behind.
        QVERIFY_THROWS_EXCEPTION(std::exception, wl::test::awaitTask(manager->createTemporaryFile("..")));
        QCOMPARE(wl::test::awaitTask(manager->activeDirectoryCount()), 0);
    }

    void directoryCleanupMatchesWholeComponents()
    {
        // "dirA" is a text prefix of "dirAB/keep.gpx" but not its folder.
        MTPTemporaryFileManager manager(m_root.path() + "/dirAB", [](const QString&) {});
        const QString keep = wl::test::awaitTask(manager.createTemporaryFileFlat("keep.gpx"));
        wl::test::writeFile(keep, "k");
        const QString neighbour = m_root.path() + "/dirA";
        // The comma expression creates the folder first and then yields the path, so the write
        // finds its parent. The manager did not create this folder, yet cleanupDirectory removes
        // it.
        wl::test::writeFile((QDir().mkpath(neighbour), neighbour + "/x"), "x");
        wl::test::awaitTask(manager.cleanupDirectory(neighbour));
        QVERIFY(!QFileInfo::exists(neighbour));
        QVERIFY(wl::test::awaitTask(manager.isTracking(keep)));
        QCOMPARE(wl::test::readFile(keep), QByteArray("k"));
    }

    // Removing a folder also ends the tracking of files below it, here n.gpx, while the flat file
    // beside that folder stays tracked.
    void directoryCleanupForgetsFilesBelowIt()
    {
        MTPTemporaryFileManager manager(m_root.path() + "/flat", [](const QString&) {});
        const QString a = wl::test::awaitTask(manager.createTemporaryFileFlat("a"));
        const QString nested = wl::test::awaitTask(manager.createTemporaryFile("n.gpx"));
        wl::test::awaitTask(manager.cleanupDirectory(QFileInfo(nested).path()));
        QVERIFY(!wl::test::awaitTask(manager.isTracking(nested)));
        QVERIFY(wl::test::awaitTask(manager.isTracking(a)));
    }

    // One of the tracked paths cannot be removed. cleanupAll still removes the others, logs the
    // failure instead of throwing, and forgets the blocked path too.
    void cleanupAllForgetsEverythingEvenOnFailure()
    {
        auto manager = make();
        const QString a = wl::test::awaitTask(manager->createTemporaryFile("a.gpx"));
        wl::test::writeFile(a, "x");
        const QString folder = wl::test::awaitTask(manager->createTemporaryDirectory());
        // Something that cannot be removed as a file: a folder with content at a tracked file's place.
        const QString blocked = wl::test::awaitTask(manager->createTemporaryFileFlat("blocked"));
        QDir().mkpath(blocked + "/inner");
        // Drops earlier lines so that the single one expected below must come from cleanupAll.
        m_log.clear();
        wl::test::awaitTask(manager->cleanupAll());
        QCOMPARE(wl::test::awaitTask(manager->activeFileCount()), 0);
        QCOMPARE(wl::test::awaitTask(manager->activeDirectoryCount()), 0);
        QVERIFY(!QFileInfo::exists(a));
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(m_log.size(), 1);
        // Only the fixed text and the path are compared; the reason after the colon is left open.
        QVERIFY(m_log[0].startsWith("[MTPTemporaryFileManager] Failed to cleanup file " + blocked + ": "));
        QVERIFY(!wl::test::awaitTask(manager->isTracking(a)));
    }
};

// As the class is declared in a .cpp file, moc's code for it has to be included here.
WL_TEST_MAIN(MTPTemporaryFileManagerTest)
#include "tst_MTPTemporaryFileManager.moc"
