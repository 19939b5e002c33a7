#include "mtp/MTPTemporaryFileManager.h"
#include "tests/mtp/AwaitTask.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace dravon;
using dravon::test::wait;

class MTPTemporaryFileManagerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QStringList m_log;

    std::unique_ptr<MTPTemporaryFileManager> make()
    {
        return std::make_unique<MTPTemporaryFileManager>(m_root.path() + "/base",
                                                         [this](const QString& line) { m_log.append(line); });
    }

private slots:
    void filesGetFoldersOfTheirOwnAndGoWithThem()
    {
        auto manager = make();
        const QString a = wait(manager->createTemporaryFile("trip.trip"));
        const QString b = wait(manager->createTemporaryFile("trip.trip"));
        QVERIFY(a != b);
        QCOMPARE(QFileInfo(a).fileName(), QString("trip.trip"));
        QVERIFY(QFileInfo(QFileInfo(a).path()).isDir());
        QCOMPARE(QFileInfo(QFileInfo(a).path()).path(), manager->temporaryDirectory());
        QCOMPARE(wait(manager->activeFileCount()), 2);
        QCOMPARE(wait(manager->activeDirectoryCount()), 2);
        QVERIFY(wait(manager->isTracking(QFileInfo(a).path())));

        // Never written: the empty folder still goes.
        wait(manager->cleanup(b));
        QVERIFY(!QFileInfo::exists(QFileInfo(b).path()));
        // A folder that still holds something stays tracked.
        wl::test::writeFile(a, "x");
        wl::test::writeFile(QFileInfo(a).path() + "/other", "y");
        wait(manager->cleanup(a));
        QVERIFY(!QFileInfo::exists(a));
        QVERIFY(QFileInfo::exists(QFileInfo(a).path()));
        QCOMPARE(wait(manager->activeFileCount()), 0);
        QCOMPARE(wait(manager->activeDirectoryCount()), 1);
    }

    void flatFilesNeverTakeTheBaseFolder()
    {
        auto manager = make();
        const QString flat = wait(manager->createTemporaryFileFlat("Current.gpx"));
        QCOMPARE(flat, manager->temporaryDirectory() + "/Current.gpx");
        wl::test::writeFile(flat, "x");
        wait(manager->cleanup(flat));
        QVERIFY(!QFileInfo::exists(flat));
        QVERIFY(QFileInfo(manager->temporaryDirectory()).isDir());
        QCOMPARE(wait(manager->activeDirectoryCount()), 0);
    }

    void namesStayInsideTheBaseFolder()
    {
        auto manager = make();
        const QString file = wait(manager->createTemporaryFileFlat("../../escape.gpx"));
        QCOMPARE(QFileInfo(file).path(), manager->temporaryDirectory());
        QVERIFY_THROWS_EXCEPTION(std::exception, wait(manager->createTemporaryFile("..")));
        QCOMPARE(wait(manager->activeDirectoryCount()), 0);
    }

    void directoryCleanupMatchesWholeComponents()
    {
        // "dirA" is a text prefix of "dirAB/keep.gpx" but not its folder.
        MTPTemporaryFileManager manager(m_root.path() + "/dirAB", [](const QString&) {});
        const QString keep = wait(manager.createTemporaryFileFlat("keep.gpx"));
        wl::test::writeFile(keep, "k");
        const QString neighbour = m_root.path() + "/dirA";
        wl::test::writeFile((QDir().mkpath(neighbour), neighbour + "/x"), "x");
        wait(manager.cleanupDirectory(neighbour));
        QVERIFY(!QFileInfo::exists(neighbour));
        QVERIFY(wait(manager.isTracking(keep)));
        QCOMPARE(wl::test::readFile(keep), QByteArray("k"));
    }

    void directoryCleanupForgetsFilesBelowIt()
    {
        MTPTemporaryFileManager manager(m_root.path() + "/flat", [](const QString&) {});
        const QString a = wait(manager.createTemporaryFileFlat("a"));
        const QString nested = wait(manager.createTemporaryFile("n.gpx"));
        wait(manager.cleanupDirectory(QFileInfo(nested).path()));
        QVERIFY(!wait(manager.isTracking(nested)));
        QVERIFY(wait(manager.isTracking(a)));
    }

    void cleanupAllForgetsEverythingEvenOnFailure()
    {
        auto manager = make();
        const QString a = wait(manager->createTemporaryFile("a.gpx"));
        wl::test::writeFile(a, "x");
        const QString folder = wait(manager->createTemporaryDirectory());
        // Something that cannot be removed as a file: a folder with content at a tracked file's place.
        const QString blocked = wait(manager->createTemporaryFileFlat("blocked"));
        QDir().mkpath(blocked + "/inner");
        m_log.clear();
        wait(manager->cleanupAll());
        QCOMPARE(wait(manager->activeFileCount()), 0);
        QCOMPARE(wait(manager->activeDirectoryCount()), 0);
        QVERIFY(!QFileInfo::exists(a));
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(m_log.size(), 1);
        QVERIFY(m_log[0].startsWith("[MTPTemporaryFileManager] Failed to cleanup file " + blocked + ": "));
        QVERIFY(!wait(manager->isTracking(a)));
    }
};

WL_TEST_MAIN(MTPTemporaryFileManagerTest)
#include "tst_MTPTemporaryFileManager.moc"
