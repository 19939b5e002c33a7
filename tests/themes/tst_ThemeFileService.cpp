/*
 * Fills temporary folders with files and subfolders, lists them through the theme file service and
 * checks what comes back. The listing is a task, so each call is awaited before its items are
 * read. Names are compared as an ordered list, which covers the filter and the sorting at once;
 * location, URL and id are checked per item. A path that is not a folder must end in an exception.
 */
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"
#include "themes/ThemeFileService.h"
#include "themes/ThemeFileServiceError.h"

#include <QDir>
#include <QTemporaryDir>

using namespace wl;

namespace {

// Keeps the order of the items, so comparing the result also checks the sorting.
QStringList namesOf(const QList<ThemeFileItem>& items)
{
    QStringList names;
    for (const ThemeFileItem& item : items)
        names.append(item.name);
    return names;
}

} // namespace

class TestThemeFileService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // Entries ending in "/" are made as folders.
    void listing_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("expected");
        // Compared as text, 10 would come before 2; by value the order is 1, 2, 10. The lower-case
        // first name does not change its place.
        QTest::newRow("numbers by value, case ignored") << QStringList { "Theme 2.kmtf", "Theme 10.kmtf",
            "theme 1.kmtf" } << QStringList { "theme 1", "Theme 2", "Theme 10" };
        // A name needs something before the dot: "kmtf" has no extension and ".kmtf" has no base
        // name, so neither is listed. In old.kmtf.bak the last extension is bak.
        QTest::newRow("extension in any case, nothing else") << QStringList { "Night.KMTF", "day.Kmtf", "notes.txt",
            "old.kmtf.bak", "kmtf", ".kmtf" } << QStringList { "day", "Night" };
        // The name starting with a dot is listed too, and so is a folder that bears the extension.
        // The plain folder is not.
        QTest::newRow("hidden twin and folders") << QStringList { "Alps.kmtf", "._Alps.kmtf", "Folder.kmtf/",
            "Folder/" } << QStringList { "._Alps", "Alps", "Folder" };
        // Only the last extension is cut off, so a.b.kmtf keeps its inner dot and becomes a.b.
        QTest::newRow("dots in names") << QStringList { "a.b.kmtf", "a.kmtf" } << QStringList { "a", "a.b" };
        // Needs a file system that tells letter case apart. Elsewhere the second write would land
        // in the first file and only one item would be listed.
        QTest::newRow("same name, other extension case")
            << QStringList { "Same.kmtf", "Same.KMTF" } << QStringList { "Same", "Same" };
        QTest::newRow("empty") << QStringList {} << QStringList {};
    }

    void listing()
    {
        QFETCH(QStringList, entries);
        // Each row gets its own folder, which is deleted with its contents when the object goes
        // out of scope.
        QTemporaryDir dir;
        for (const QString& entry : entries) {
            if (entry.endsWith(QLatin1Char('/')))
                QVERIFY(QDir(dir.path()).mkdir(entry.chopped(1)));
            else
                test::writeFile(dir.filePath(entry), entry.toUtf8());
        }
        ThemeFileService service;
        const auto items
            = test::awaitTask(service.listThemeFiles(QUrl::fromLocalFile(dir.path()), ThemeStorageLocation::sdCard));
        QTEST(namesOf(items), "expected");
        for (const ThemeFileItem& item : items) {
            QCOMPARE(item.storageLocation, ThemeStorageLocation::sdCard);
            QVERIFY(!item.mtpMetadata);
            // Must come before the lines below, which read through the optional; a failed check
            // returns from the function.
            QVERIFY(item.fileURL);
            // A folder was entered with a trailing slash that its URL's file name lacks, so both
            // forms are tried.
            QVERIFY(entries.contains(item.fileURL->fileName()) || entries.contains(item.fileURL->fileName() + '/'));
            QVERIFY(item.fileURL->fileName().startsWith(item.name + '.'));
        }
    }

    void freshIdsAtEachListing()
    {
        QTemporaryDir dir;
        test::writeFile(dir.filePath("Alps.kmtf"), "<T/>");
        ThemeFileService service;
        const QUrl url = QUrl::fromLocalFile(dir.path());
        const auto first = test::awaitTask(service.listThemeFiles(url, ThemeStorageLocation::internalStorage));
        const auto second = test::awaitTask(service.listThemeFiles(url, ThemeStorageLocation::internalStorage));
        // Guards the index 0 used below.
        QCOMPARE(first.size(), 1);
        QCOMPARE(first[0].fileURL, std::optional<QUrl>(QUrl::fromLocalFile(dir.filePath("Alps.kmtf"))));
        QCOMPARE(first[0].storageLocation, ThemeStorageLocation::internalStorage);
        QCOMPARE(second[0].name, first[0].name);
        QVERIFY(!first[0].id.isNull());
        // An id holds for one listing only: the same unchanged file gets another one next time, so
        // ids cannot match items across listings.
        QVERIFY(first[0].id != second[0].id);
    }

    void notAFolder_data()
    {
        QTest::addColumn<QString>("relativePath");
        QTest::newRow("missing") << "nowhere";
        QTest::newRow("a file") << "file.kmtf";
    }

    void notAFolder()
    {
        QFETCH(QString, relativePath);
        QTemporaryDir dir;
        // Written for both rows. "file.kmtf" then exists but is a file, while "nowhere" stays
        // missing; both must give the same kind of error.
        test::writeFile(dir.filePath("file.kmtf"), "x");
        const QString path = dir.filePath(relativePath);
        ThemeFileService service;
        try {
            test::awaitTask(service.listThemeFiles(QUrl::fromLocalFile(path), ThemeStorageLocation::internalStorage));
            QFAIL("listed something that is not a folder");
        } catch (const ThemeFileServiceError& error) {
            QCOMPARE(error.kind(), ThemeFileServiceError::Kind::directoryNotFound);
            // The message ends in the plain local path, not in the URL that was passed in.
            QCOMPARE(error.errorDescription(), QStringLiteral("Theme directory not found: ") + path);
        }
    }
};

WL_TEST_MAIN(TestThemeFileService)
#include "tst_ThemeFileService.moc"
