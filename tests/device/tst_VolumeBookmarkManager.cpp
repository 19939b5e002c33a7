/*
 * Exercises how a bookmark for a volume folder is saved, replaced, rejected and cleared. Each test
 * builds its own Settings over one ini file in a shared temporary directory, hands it to a
 * VolumeBookmarkManager, and then checks both sides: the fields held by the manager and the entry
 * stored under "ZumoVolumeBookmark". The ini file is deleted before every test, while folders and
 * links made in the directory stay until the class is destroyed.
 */
#include "device/VolumeBookmarkError.h"
#include "device/VolumeBookmarkManager.h"
#include "platform/Settings.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace wl;

class VolumeBookmarkManagerTest : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so files left by one test are still there for the next.
    QTemporaryDir m_dir;
    QString settingsPath() const { return m_dir.filePath(QStringLiteral("settings.ini")); }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // Runs before every test function and every data row. Removing the ini file gives each one an
    // empty store, and mkpath also succeeds when the folders already exist.
    void init()
    {
        QFile::remove(settingsPath());
        QDir(m_dir.path()).mkpath(QStringLiteral("volumes/A"));
        QDir(m_dir.path()).mkpath(QStringLiteral("volumes/B"));
    }

    void savingStoresTheCanonicalPathAndKeepsTheVolume()
    {
        const QString real = m_dir.filePath(QStringLiteral("volumes/A"));
        const QString link = m_dir.filePath(QStringLiteral("link-to-A"));
        // QFile::link fails when the link name is already taken, so a leftover link has to go
        // first.
        QFile::remove(link);
        QVERIFY(QFile::link(real, link));

        Settings settings(settingsPath());
        VolumeBookmarkManager manager(settings);
        QVERIFY(!manager.hasSavedBookmark());
        manager.saveBookmark(link);

        // The two views differ on purpose: the stored bytes are the UTF-8 canonical path of
        // volumes/A, while currentURL() is the path exactly as passed in, here the link.
        const QByteArray expected = QFileInfo(real).canonicalFilePath().toUtf8();
        QCOMPARE(manager.currentBookmarkData(), std::optional<QByteArray>(expected));
        QCOMPARE(manager.currentURL(), std::optional<QString>(link));
        QVERIFY(manager.hasSavedBookmark());

        // The entry is read back through a second Settings object on the same path, so the first
        // one is synced before that object is created.
        settings.sync();
        Settings reloaded(settingsPath());
        QCOMPARE(reloaded.data(QStringLiteral("ZumoVolumeBookmark")), std::optional<QByteArray>(expected));
        // A new manager reads nothing at start, but sees the stored entry.
        VolumeBookmarkManager later(reloaded);
        QVERIFY(!later.currentURL());
        QVERIFY(later.hasSavedBookmark());
    }

    void aSecondVolumeReplacesTheFirst()
    {
        Settings settings(settingsPath());
        VolumeBookmarkManager manager(settings);
        manager.saveBookmark(m_dir.filePath(QStringLiteral("volumes/A")));
        manager.saveBookmark(m_dir.filePath(QStringLiteral("volumes/B")));
        // The expected bytes are canonical as well, because the temporary directory itself may be
        // reached through a symbolic link.
        const QByteArray b = QFileInfo(m_dir.filePath(QStringLiteral("volumes/B"))).canonicalFilePath().toUtf8();
        QCOMPARE(settings.data(QStringLiteral("ZumoVolumeBookmark")), std::optional<QByteArray>(b));
        QCOMPARE(manager.currentBookmarkData(), std::optional<QByteArray>(b));
        QCOMPARE(manager.currentURL(), std::optional<QString>(m_dir.filePath(QStringLiteral("volumes/B"))));
    }

    // Three targets that must be refused: a path that does not exist, a path that exists but is a
    // regular file, and no path at all.
    void aFailedSaveChangesNothing_data()
    {
        QTest::addColumn<QString>("relativePath");
        QTest::newRow("missing folder") << QStringLiteral("volumes/missing");
        QTest::newRow("a file, not a folder") << QStringLiteral("plain-file");
        QTest::newRow("empty path") << QString();
    }

    void aFailedSaveChangesNothing()
    {
        QFETCH(QString, relativePath);
        test::writeFile(m_dir.filePath(QStringLiteral("plain-file")), "x");
        // An empty row must stay empty: m_dir.filePath() of an empty name would give the temporary
        // directory itself, which is an existing folder and would not test the empty path.
        const QString target = relativePath.isEmpty() ? QString() : m_dir.filePath(relativePath);

        Settings settings(settingsPath());
        VolumeBookmarkManager manager(settings);
        // A successful save comes first, so that "unchanged" can be told apart from "cleared": a
        // failed save that emptied the entry or the fields would be caught below.
        manager.saveBookmark(m_dir.filePath(QStringLiteral("volumes/A")));
        const auto before = manager.currentBookmarkData();
        const auto beforeUrl = manager.currentURL();

        QVERIFY_THROWS_EXCEPTION(VolumeBookmarkError, manager.saveBookmark(target));
        QCOMPARE(settings.data(QStringLiteral("ZumoVolumeBookmark")), before);
        QCOMPARE(manager.currentBookmarkData(), before);
        QCOMPARE(manager.currentURL(), beforeUrl);
    }

    void anyStoredBytesCountAsABookmark()
    {
        Settings settings(settingsPath());
        // The length counts two control bytes, one space and the five letters of "stale", 8 in
        // all. These bytes name no folder, yet they must count, so hasSavedBookmark() is expected
        // to test for presence and not for a usable path.
        settings.setValue(QStringLiteral("ZumoVolumeBookmark"), QByteArray("\x01\x02 stale", 8));
        VolumeBookmarkManager manager(settings);
        QVERIFY(manager.hasSavedBookmark());
        // A value of another kind is no bookmark.
        settings.setValue(QStringLiteral("ZumoVolumeBookmark"), 42);
        QVERIFY(!manager.hasSavedBookmark());
    }

    void stoppingAndClearing()
    {
        Settings settings(settingsPath());
        // An unrelated key acts as a witness: it is compared after both calls of clearBookmark()
        // to show that only the bookmark entry is removed.
        settings.setValue(QStringLiteral("selectedLoadingMode"), QStringLiteral("volume"));
        VolumeBookmarkManager manager(settings);

        // Nothing stored: clearing leaves the other settings alone and empties the fields.
        manager.stopAccessing();
        manager.clearBookmark();
        QVERIFY(!manager.currentBookmarkData() && !manager.currentURL());
        QCOMPARE(
            settings.string(QStringLiteral("selectedLoadingMode")), std::optional<QString>(QStringLiteral("volume")));

        manager.saveBookmark(m_dir.filePath(QStringLiteral("volumes/A")));
        // Stopping drops the URL only; the bookmark data and the stored entry survive it. The
        // second call below shows that stopping twice changes nothing more.
        manager.stopAccessing();
        QVERIFY(!manager.currentURL());
        QVERIFY(manager.currentBookmarkData());
        QVERIFY(manager.hasSavedBookmark());
        manager.stopAccessing();
        QVERIFY(manager.currentBookmarkData());

        // The URL is already gone at this point, so clearing has to work after stopping too, and
        // it removes the data together with the stored key.
        manager.clearBookmark();
        QVERIFY(!manager.hasSavedBookmark());
        QVERIFY(!settings.contains(QStringLiteral("ZumoVolumeBookmark")));
        QVERIFY(!manager.currentBookmarkData() && !manager.currentURL());
        QCOMPARE(
            settings.string(QStringLiteral("selectedLoadingMode")), std::optional<QString>(QStringLiteral("volume")));
    }
};

WL_TEST_MAIN(VolumeBookmarkManagerTest)
#include "tst_VolumeBookmarkManager.moc"
