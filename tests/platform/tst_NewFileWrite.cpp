/*
 * Checks that a new file is written only where its name is free, and that a failed write gives a
 * reason and leaves no partial file. The result is an optional error, where no value means
 * success. Each case works in its own temporary folders, so what one row puts under the name can't
 * affect the next.
 */
#include "platform/NewFileWrite.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>



using namespace wl;
using namespace wl::test;

class TestNewFileWrite : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void writesOnlyUnderANameNobodyHasTaken_data()
    {
        QTest::addColumn<QString>("taken");
        QTest::newRow("a free name") << QString();
        QTest::newRow("an existing file") << QStringLiteral("file");
        QTest::newRow("a link to a file elsewhere") << QStringLiteral("link");
        QTest::newRow("a dangling link") << QStringLiteral("dangling");
        QTest::newRow("a folder") << QStringLiteral("folder");
    }

    void writesOnlyUnderANameNobodyHasTaken()
    {
        QFETCH(QString, taken);
        QTemporaryDir folder;
        QTemporaryDir elsewhere;
        const QString path = folder.filePath(QStringLiteral("Ride.trip"));
        const QString outside = elsewhere.filePath(QStringLiteral("outside"));
        // Serves as the target of the link row; its bytes would change if the write followed the
        // link.
        writeFile(outside, "someone else's bytes");
        if (taken == u"file")
            writeFile(path, "earlier bytes");
        else if (taken == u"link")
            QVERIFY(QFile::link(outside, path));
        else if (taken == u"dangling")
            QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("nothing")), path));
        else if (taken == u"folder")
            QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("Ride.trip")));

        // By now the name is free or taken by exactly one kind of item, so a refusal can only come
        // from that item.
        const std::optional<QString> error = writeNewFile(path, "new bytes");

        QCOMPARE(readFile(outside), QByteArray("someone else's bytes"));
        // Opening a dangling link with plain create flags would make its target, so the target
        // must still be missing afterwards.
        QVERIFY(!QFileInfo::exists(elsewhere.filePath(QStringLiteral("nothing"))));
        if (taken.isEmpty()) {
            QVERIFY2(!error, qPrintable(error.value_or(QString())));
            QCOMPARE(readFile(path), QByteArray("new bytes"));
            return;
        }
        QVERIFY(error.has_value());
        QVERIFY(!error->isEmpty());
        if (taken == u"file")
            QCOMPARE(readFile(path), QByteArray("earlier bytes"));
        // A folder must still be a folder, neither replaced nor removed by the failed write.
        if (taken == u"folder")
            QVERIFY(QFileInfo(path).isDir());
    }

    void aFileCutShortIsRemovedWithTheReason()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Ride.trip"));
        // A file size limit stops the write short without failing the open.
        std::optional<QString> error;
        {
            // 100 bytes against a limit of 16 means the file is created first and the write fails
            // later, which is the path that has to clean up. The inner scope keeps the limit to
            // this one call.
            const FileSizeLimit limit(16);
            error = writeNewFile(path, QByteArray(100, 'n'));
        }
        QVERIFY(error.has_value());
        QVERIFY(!error->isEmpty());
        QVERIFY(!QFileInfo::exists(path));
    }

    void aMissingFolderSaysWhy()
    {
        QTemporaryDir folder;
        const std::optional<QString> error = writeNewFile(folder.filePath(QStringLiteral("gone/Ride.trip")), "x");
        QVERIFY(error.has_value());
        // This is the system's own text for a missing path, so the comparison is tied to English
        // messages.
        QCOMPARE(*error, QStringLiteral("No such file or directory"));
    }
};

WL_TEST_MAIN(TestNewFileWrite)
#include "tst_NewFileWrite.moc"
