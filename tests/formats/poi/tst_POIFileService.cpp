/*
 * Checks what the listing of a folder on disk returns: which entries count as GPI files, their
 * order, the fields of each item and the error for a path that is no folder. Each test fills a
 * temporary folder of its own, waits for the service's task and compares the items. Nothing is
 * shared between the tests, so they can run alone or in any order.
 */
#include "formats/poi/POIFileService.h"
#include "formats/poi/POIFileServiceError.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QTemporaryDir>

using namespace wl;

namespace {

// Keeps the order of the items, so comparing the names checks the sorting as well as the choice of
// entries.
QStringList namesOf(const QList<POIFileItem>& items)
{
    QStringList names;
    for (const POIFileItem& item : items)
        names.append(item.name);
    return names;
}

} // namespace

class TestPOIFileService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // Entries ending in "/" are made as folders.
    void order_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("expected");
        // Compared as plain text, "Trip 10" would come before "Trip 2".
        QTest::newRow("numbers by value") << QStringList { "Trip 10.gpi", "Trip 9.gpi", "Trip 2.gpi" }
                                          << QStringList { "Trip 2", "Trip 9", "Trip 10" };
        // By character code the capital C would sort before the small a and b. The extension is
        // matched without regard to case too, as "alps2.GPI" shows.
        QTest::newRow("case ignored") << QStringList { "b.gpi", "Alps.gpi", "alps2.GPI", "Cafe.gpi" }
                                      << QStringList { "Alps", "alps2", "b", "Cafe" };
        // The bare name "gpi" has no dot and so no extension, and "backup.gpi.bak" ends in another
        // one.
        QTest::newRow("only gpi kept") << QStringList { "notes.txt", "backup.gpi.bak", "Upper.GPI", "lower.gpi", "gpi" }
                                       << QStringList { "lower", "Upper" };
        // A folder is listed if its name ends in .gpi, and a hidden file is not passed over. The
        // plain folder is dropped.
        QTest::newRow("hidden and folders")
            << QStringList { ".secret.gpi", "Folder.gpi/", "Folder/" } << QStringList { ".secret", "Folder" };
        // Only the last extension is cut off. Cutting at the first dot would show both files as
        // "a".
        QTest::newRow("dots in names") << QStringList { "a.b.gpi", "a.gpi" } << QStringList { "a", "a.b" };
        QTest::newRow("empty") << QStringList {} << QStringList {};
    }

    void order()
    {
        QFETCH(QStringList, entries);
        QTemporaryDir dir;
        for (const QString& entry : entries) {
            if (entry.endsWith(QLatin1Char('/')))
                QVERIFY(QDir(dir.path()).mkdir(entry.chopped(1)));
            else
                test::writeFile(dir.filePath(entry), entry.toUtf8());
        }
        POIFileService service;
        const auto items
            = test::awaitTask(service.listGPIFiles(QUrl::fromLocalFile(dir.path()), POIStorageLocation::sdCard));
        // QTEST compares with the "expected" column of the current row.
        QTEST(namesOf(items), "expected");
        for (const POIFileItem& item : items)
            QCOMPARE(item.storageLocation, POIStorageLocation::sdCard);
    }

    void itemFields()
    {
        QTemporaryDir dir;
        test::writeFile(dir.filePath("Alps.gpi"), "12345");
        QVERIFY(QDir(dir.path()).mkdir("Folder.gpi"));
        POIFileService service;
        const QUrl url = QUrl::fromLocalFile(dir.path());
        const auto first = test::awaitTask(service.listGPIFiles(url, POIStorageLocation::internalStorage));
        QCOMPARE(first.size(), 2);
        QCOMPARE(first[0].name, QStringLiteral("Alps"));
        QCOMPARE(first[0].fileURL, QUrl::fromLocalFile(dir.filePath("Alps.gpi")));
        // The five bytes written above. The folder further down has no size at all, rather than 0.
        QCOMPARE(first[0].fileSize, std::optional<qint64>(5));
        QVERIFY(!first[0].mtpMetadata);
        QCOMPARE(first[0].storageLocation, POIStorageLocation::internalStorage);
        QCOMPARE(first[1].name, QStringLiteral("Folder"));
        QVERIFY(!first[1].fileSize);

        const auto second = test::awaitTask(service.listGPIFiles(url, POIStorageLocation::internalStorage));
        QVERIFY(!first[0].id.isNull());
        // Every listing gives its items new ids, so an id cannot be used to find the same file
        // again in a later listing.
        QVERIFY(first[0].id != second[0].id);
    }

    void notAFolder_data()
    {
        // A missing path and a path that names a file must end in the same error.
        QTest::addColumn<QString>("relativePath");
        QTest::newRow("missing") << "nowhere";
        QTest::newRow("a file") << "file.gpi";
    }

    void notAFolder()
    {
        QFETCH(QString, relativePath);
        QTemporaryDir dir;
        test::writeFile(dir.filePath("file.gpi"), "x");
        const QString path = dir.filePath(relativePath);
        POIFileService service;
        try {
            // Waiting for the task must throw. If it returns, the next line fails the test.
            test::awaitTask(service.listGPIFiles(QUrl::fromLocalFile(path), POIStorageLocation::internalStorage));
            QFAIL("listed something that is not a folder");
        } catch (const POIFileServiceError& error) {
            QCOMPARE(error.kind(), POIFileServiceError::Kind::directoryNotFound);
            QCOMPARE(error.errorDescription(), QStringLiteral("POI directory not found: ") + path);
        }
    }
};

WL_TEST_MAIN(TestPOIFileService)
#include "tst_POIFileService.moc"
