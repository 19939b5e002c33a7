/*
 * Runs the bookmark store against real folders in a temporary directory and checks its answers,
 * its printed messages and what reaches the settings file. A test stores or plants entries through
 * one Settings object, then looks at the result through the store and, in most cases, through a
 * second Settings on the same path. The directory lasts for the whole run while the settings file
 * is removed before each test, so folders can carry over from one test to the next but bookmarks
 * cannot.
 */
#include "formats/poi/GPXAssetBookmarkStore.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace wl;

class TestGPXAssetBookmarkStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString settingsPath() const { return m_dir.filePath(QStringLiteral("settings.ini")); }
    // Creating a folder that already exists also succeeds, so several tests can ask for the same
    // name. The path comes back without a trailing slash, the form the stored keys are compared
    // with.
    QString folder(const QString& name) const
    {
        QDir(m_dir.path()).mkpath(name);
        return m_dir.filePath(name);
    }
    // Opens the file anew on every call, so a check sees what was written out and not what the
    // store under test holds in memory.
    QVariantMap stored() const
    {
        return Settings(settingsPath()).value(SettingsKeys::generatePOIAssetBookmarks).toMap();
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // Runs before every data row too. Removing a file that isn't there just returns false, which
    // is ignored.
    void init() { QFile::remove(settingsPath()); }

    void linkedFolderFindsBookmarkOfRealPath()
    {
        const QString real = folder(QStringLiteral("assets"));
        const QString link = m_dir.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(real, link));
        Settings settings(settingsPath());
        GPXAssetBookmarkStore store(settings);
        store.storeBookmark(QUrl::fromLocalFile(real));
        // The link, the dot and the trailing slash all drop out of the key, so one folder has one
        // key however it is reached.
        QCOMPARE(GPXAssetBookmarkStore::folderKey(QUrl::fromLocalFile(link + QStringLiteral("/./"))), real);

        // A second store on the same file, while the first still exists: the bookmark must already
        // have been written by now.
        Settings reloaded(settingsPath());
        GPXAssetBookmarkStore later(reloaded);
        QCOMPARE(later.resolveAccess(QUrl::fromLocalFile(link)), std::optional<QUrl>(QUrl::fromLocalFile(real)));
        QVERIFY(!later.resolveAccess(QUrl::fromLocalFile(folder(QStringLiteral("other")))));
        // Removes the link itself, not the folder it points to.
        QFile::remove(link);
    }

    // A folder that is gone, or is no folder any more, fails to resolve: it is dropped and
    // the rider asked again.
    void vanishedFolderIsDropped_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("line");
        QTest::newRow("deleted") << QStringLiteral("delete")
                                 << QStringLiteral("Failed to resolve bookmark for %1: The folder %1 does not exist. "
                                                   "\u2014 clearing.");
        QTest::newRow("a file in its place")
            << QStringLiteral("file")
            << QStringLiteral("Failed to resolve bookmark for %1: The item at %1 is not a folder. \u2014 clearing.");
    }
    void vanishedFolderIsDropped()
    {
        QFETCH(QString, change);
        QFETCH(QString, line);
        const QString path = folder(QStringLiteral("gone"));
        Settings settings(settingsPath());
        GPXAssetBookmarkStore store(settings);
        // Has to come before the folder is removed, since storing throws for a path that is not a
        // folder.
        store.storeBookmark(QUrl::fromLocalFile(path));
        QVERIFY(stored().contains(path));
        QVERIFY(QDir(path).removeRecursively());
        if (change == QLatin1String("file"))
            test::writeFile(path, "x");

        std::optional<QUrl> result;
        const QByteArray output
            = test::captureStandardOutput([&] { result = store.resolveAccess(QUrl::fromLocalFile(path)); });
        QVERIFY(!result);
        // One arg() call fills every %1 in the line, so the path appears in both places.
        QCOMPARE(QString::fromUtf8(output), QStringLiteral("[GPXAssetBookmarkStore] ") + line.arg(path) + u'\n');
        QVERIFY(store.bookmarks().isEmpty());
        QVERIFY(!stored().contains(path));
        // A file left here would keep folder() from creating the same path for a later row. In the
        // "deleted" row there is nothing to remove.
        QFile::remove(path);
    }

    void unreadableBookmarkIsDropped()
    {
        const QString path = folder(QStringLiteral("assets"));
        {
            Settings settings(settingsPath());
            // Two kinds of bad entry: bytes that are not an absolute path, and a value that is not
            // bytes at all.
            settings.setValue(SettingsKeys::generatePOIAssetBookmarks,
                QVariantMap {
                    { path, QByteArray("relative/path") }, { QStringLiteral("/text"), QStringLiteral("not data") } });
        }
        Settings settings(settingsPath());
        GPXAssetBookmarkStore store(settings);
        // The text value is already left out on loading, while the relative path is listed until
        // it is resolved.
        QCOMPARE(store.bookmarks().keys(), QStringList { path });
        std::optional<QUrl> result;
        const QByteArray output
            = test::captureStandardOutput([&] { result = store.resolveAccess(QUrl::fromLocalFile(path)); });
        QVERIFY(!result);
        QCOMPARE(QString::fromUtf8(output),
            QStringLiteral("[GPXAssetBookmarkStore] Failed to resolve bookmark for ") + path
                + QStringLiteral(": The bookmark data is not a folder path. \u2014 clearing.\n"));
        QVERIFY(!stored().contains(path));
    }

    void grantingTwiceKeepsOneEntry()
    {
        const QString path = folder(QStringLiteral("assets"));
        Settings settings(settingsPath());
        GPXAssetBookmarkStore store(settings);
        store.storeBookmark(QUrl::fromLocalFile(path));
        store.storeBookmark(QUrl::fromLocalFile(path + QStringLiteral("/.")));
        // The map has the plain path as key and the same path in UTF-8 as value; the "/." spelling
        // added no second entry.
        QCOMPARE(stored(), (QVariantMap { { path, path.toUtf8() } }));
    }

    void removingAnUnknownKeyWritesNothing()
    {
        Settings settings(settingsPath());
        GPXAssetBookmarkStore store(settings);
        store.storeBookmark(QUrl::fromLocalFile(folder(QStringLiteral("assets"))));
        // Attached after storing, so that write is not counted. The count runs on: 0 after the
        // unknown key, then 1 after the real one.
        QSignalSpy changes(&settings, &Settings::changed);
        store.removeBookmark(QStringLiteral("/not/stored"));
        QCOMPARE(changes.size(), 0);
        store.removeBookmark(folder(QStringLiteral("assets")));
        QCOMPARE(changes.size(), 1);
        QVERIFY(stored().isEmpty());
    }

    void cannotRememberWhatIsNotAFolder()
    {
        Settings settings(settingsPath());
        GPXAssetBookmarkStore store(settings);
        const QString missing = m_dir.filePath(QStringLiteral("missing"));
        QVERIFY_THROWS_EXCEPTION(GPXAssetBookmarkError, store.storeBookmark(QUrl::fromLocalFile(missing)));
        QVERIFY_THROWS_EXCEPTION(
            GPXAssetBookmarkError, store.storeBookmark(QUrl(QStringLiteral("https://example.com/x"))));
        QVERIFY(store.bookmarks().isEmpty());
        // The key must be absent altogether; an empty map written by a failed attempt would fail
        // here.
        QVERIFY(!settings.contains(SettingsKeys::generatePOIAssetBookmarks));
    }
};

WL_TEST_MAIN(TestGPXAssetBookmarkStore)
#include "tst_GPXAssetBookmarkStore.moc"
