#include "platform/GuardedFileRead.h"
#include "tests/support/WarningGuard.h"

#include "platform/ApplicationEnd.h"
#include "platform/CancellationToken.h"
#include "platform/GuardedImageRead.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/SparsePicture.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>

#include <atomic>
#include <limits>
#include <thread>

#include <fcntl.h>
#include <stdio.h>

using namespace wl;
using namespace wl::test;

class tst_GuardedFileRead : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void refusesEveryEntryThatIsNoRegularFile_data() { addHostileEntryRows(); }
    void refusesEveryEntryThatIsNoRegularFile()
    {
        QFETCH(HostileEntry, entry);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("x.gpx"));
        WL_MAKE_HOSTILE_ENTRY(entry, path);
        const std::unique_ptr<FifoWatch> watch = watchHostileEntry(entry, path);

        try {
            readRegularFile(path, 1024);
            QFAIL("read");
        } catch (const GuardedReadError& error) {
            QCOMPARE(error.path(), path);
            QCOMPARE(error.reason(), hostileEntryReason(entry));
            QCOMPARE(QString::fromUtf8(error.what()),
                QStringLiteral("The file \u201cx.gpx\u201d couldn\u2019t be read: ") + hostileEntryReason(entry));
        }
        QFile file;
        QCOMPARE(openRegularFile(file, path), std::optional<QString>(hostileEntryReason(entry)));
        QVERIFY(!file.isOpen());
        GuardedFileStream stream(1024);
        QCOMPARE(stream.openFile(path), std::optional<QString>(hostileEntryReason(entry)));
        QVERIFY(!stream.isOpen());

        const QString copy = folder.filePath(QStringLiteral("copy.db"));
        QVERIFY_THROWS_EXCEPTION(GuardedReadError, copyRegularFile(path, copy, 1024));
        QVERIFY2(!QFileInfo::exists(copy), "a copy was left behind");

        // The look without an open, the digest and the picture give the same reason.
        QCOMPARE(regularFileRefusal(path, 1024), std::optional<QString>(hostileEntryReason(entry)));
        QString error;
        QCOMPARE(tryHashRegularFile(path, QCryptographicHash::Sha256, 1024, error), std::nullopt);
        QCOMPARE(error, hostileEntryReason(entry));
        error.clear();
        QVERIFY(!tryReadImageFile(path, 1024, error));
        QCOMPARE(error, hostileEntryReason(entry));
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }

    // The look without an open, the digest and the picture keep the limit as the read does.
    void lookDigestAndPictureKeepTheLimit_data() { addSizeRows(qint64(3) << 20); }
    void lookDigestAndPictureKeepTheLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, fits);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("p.gpx"));
        makeSparsePicture(path, size);
        const qint64 limit = qint64(3) << 20;
        const std::optional<QString> refused = fits ? std::nullopt : std::optional<QString>(fileTooLargeReason(limit));
        QCOMPARE(regularFileRefusal(path, limit), refused);
        QString error;
        const std::optional<QByteArray> digest = tryHashRegularFile(path, QCryptographicHash::Sha256, limit, error);
        QCOMPARE(digest.has_value(), fits);
        if (fits)
            QCOMPARE(*digest, QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256));
        else
            QCOMPARE(error, fileTooLargeReason(limit));
        // Told from the bytes, whatever the name says.
        const std::optional<QImage> read = tryReadImageFile(path, limit);
        QCOMPARE(read.has_value(), fits);
        if (fits)
            QCOMPARE(read->size(), QSize(2, 2));
    }

    void bytesThatAreNoPictureSaySo()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("p.png"));
        writeFile(path, "not a picture");
        QString error;
        QVERIFY(!tryReadImageFile(path, 1024, error));
        QCOMPARE(error, notAPictureReason);
        QCOMPARE(regularFileRefusal(folder.filePath(QStringLiteral("none.png")), 1024),
            std::optional<QString>(qt_error_string(ENOENT)));
    }

    void readsUpToTheLimitAndRefusesMore()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("ten.gpx"));
        writeFile(path, "0123456789");
        QCOMPARE(readRegularFile(path, 10), QByteArray("0123456789"));
        QString error;
        QCOMPARE(tryReadRegularFile(path, 9, error), std::nullopt);
        QCOMPARE(error, fileTooLargeReason(9));

        // A sparse file past the limit is refused by its size, never read.
        QFile huge(folder.filePath(QStringLiteral("huge.gpx")));
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(8) << 30));
        huge.close();
        QVERIFY_THROWS_EXCEPTION(GuardedReadError, readRegularFile(huge.fileName(), qint64(1) << 30));
    }

    // Reading and copying alike: a file at the limit is taken whole, a larger one is refused
    // by its size, before a byte of it is read or a copy is left behind.
    void readAndCopyRefuseFilesPastTheLimit_data() { addSizeRows(qint64(3) << 20); }
    void readAndCopyRefuseFilesPastTheLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, fits);
        const qint64 maxSize = qint64(3) << 20;
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Explore.db"));
        makeSparseFile(path, size, "SQLite format 3");
        const QString copy = folder.filePath(QStringLiteral("copy.db"));
        QString error;
        const std::optional<QByteArray> bytes = tryReadRegularFile(path, maxSize, error);
        if (fits) {
            QVERIFY2(bytes, qPrintable(error));
            QCOMPARE(bytes->size(), size);
            copyRegularFile(path, copy, maxSize);
            QCOMPARE(readFile(copy), *bytes);
            return;
        }
        QCOMPARE(bytes, std::nullopt);
        QCOMPARE(error, fileTooLargeReason(maxSize));
        try {
            copyRegularFile(path, copy, maxSize);
            QFAIL("copied");
        } catch (const GuardedReadError& refusal) {
            QCOMPARE(refusal.reason(), fileTooLargeReason(maxSize));
        }
        QVERIFY2(!QFileInfo::exists(copy), "a copy was left behind");
    }

    // No limit is too large to be reckoned with, up to the largest a qint64 holds.
    void takesAnyLimitUpToTheLargest()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Current.gpx"));
        writeFile(path, "<gpx/>");
        const qint64 largest = std::numeric_limits<qint64>::max();
        QCOMPARE(readRegularFile(path, largest), QByteArray("<gpx/>"));
        const QString copy = folder.filePath(QStringLiteral("copy.gpx"));
        copyRegularFile(path, copy, largest);
        QCOMPARE(readFile(copy), QByteArray("<gpx/>"));
    }

    // A file that keeps growing while it is read is refused once it is larger than the
    // limit: the reader neither follows it up to the limit nor keeps more than it was handed.
    // Here the file grows by three megabytes after each piece read, far faster than it is read.
    void growingFileIsRefusedAsSoonAsItPassesTheLimit()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Current.gpx"));
        makeSparseFile(path, qint64(1) << 20, "<gpx>");
        const qint64 maxSize = qint64(64) << 20;
        QFile writer(path);
        QVERIFY(writer.open(QIODevice::ReadWrite));
        qint64 handed = 0;
        const std::optional<QString> refusal
            = readRegularFileInPieces(path, maxSize, [&](const QByteArray& piece, qint64 fileSize) {
                  handed += piece.size();
                  QVERIFY(fileSize <= maxSize);
                  QVERIFY(writer.resize(writer.size() + (qint64(3) << 20)));
              });
        QCOMPARE(refusal, std::optional<QString>(fileTooLargeReason(maxSize)));
        QVERIFY2(writer.size() > maxSize, "refused before the file passed the limit");
        QVERIFY2(handed <= maxSize / 2, qPrintable(QString::number(handed)));

        // Read whole once it no longer grows, as long as it stays within the limit.
        QVERIFY(writer.resize(maxSize));
        QString error;
        const std::optional<QByteArray> bytes = tryReadRegularFile(path, maxSize, error);
        QVERIFY2(bytes, qPrintable(error));
        QCOMPARE(bytes->size(), maxSize);
        QVERIFY(bytes->startsWith("<gpx>"));
    }

    // Read as a stream, a file that keeps growing fails a read as soon as it passes the
    // limit; one that stays within it is read to its end.
    void aStreamStopsAGrowingFileAtTheLimit()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("CurrentTrackLog.gpx"));
        makeSparseFile(path, qint64(1) << 20, "<gpx>");
        const qint64 maxSize = qint64(16) << 20;
        QFile writer(path);
        QVERIFY(writer.open(QIODevice::ReadWrite));
        GuardedFileStream stream(maxSize);
        QCOMPARE(stream.openFile(path), std::nullopt);
        QByteArray piece(qint64(1) << 20, Qt::Uninitialized);
        qint64 read = 0;
        qint64 got = 0;
        while ((got = stream.read(piece.data(), piece.size())) > 0) {
            read += got;
            QVERIFY(writer.resize(writer.size() + (qint64(3) << 20)));
        }
        QCOMPARE(got, qint64(-1));
        QCOMPARE(stream.refusal(), std::optional<QString>(fileTooLargeReason(maxSize)));
        QCOMPARE(stream.errorString(), fileTooLargeReason(maxSize));
        QVERIFY2(read <= maxSize, qPrintable(QString::number(read)));

        QVERIFY(writer.resize(maxSize));
        GuardedFileStream whole(maxSize);
        QCOMPARE(whole.openFile(path), std::nullopt);
        QCOMPARE(whole.readAll().size(), maxSize);
        QCOMPARE(whole.refusal(), std::nullopt);
    }

    // Grown by a byte past its limit after its size was asked: the extra byte is noticed.
    void aByteAddedAfterTheLastPieceIsNoticed()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("ten.gpx"));
        writeFile(path, "0123456789");
        QFile writer(path);
        QVERIFY(writer.open(QIODevice::Append));
        QByteArray handed;
        const std::optional<QString> refusal
            = readRegularFileInPieces(path, 10, [&](const QByteArray& piece, qint64) {
                  handed += piece;
                  if (handed.size() == 10) {
                      writer.write("!");
                      writer.flush();
                  }
              });
        QCOMPARE(refusal, std::optional<QString>(fileTooLargeReason(10)));
        QCOMPARE(handed, QByteArray("0123456789"));
    }

    void followsALinkToARegularFile()
    {
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("target.gpx"));
        writeFile(target, "<gpx/>");
        const QString link = folder.filePath(QStringLiteral("link.gpx"));
        QVERIFY(QFile::link(target, link));
        QCOMPARE(readRegularFile(link, 100), QByteArray("<gpx/>"));
        QFile file;
        QCOMPARE(openRegularFile(file, link), std::nullopt);
        QCOMPARE(file.readAll(), QByteArray("<gpx/>"));
    }

    // Given the folder the file was chosen from, a link is followed only to a file inside
    // it; the path as written decides nothing. Without a folder, a link to a regular file is
    // followed wherever it leads.
    void linksAreFollowedOnlyInsideTheChosenFolder_data()
    {
        QTest::addColumn<QString>("linkTarget");
        QTest::addColumn<QString>("readPath");
        QTest::addColumn<bool>("withFolder");
        QTest::addColumn<bool>("followed");
        // Paths below "chosen" are the chosen folder's; "outside" lies beside it.
        QTest::newRow("link to a file inside") << "chosen/sub/real.gpx" << "chosen/x.gpx" << true << true;
        QTest::newRow("relative link inside") << "sub/real.gpx" << "chosen/x.gpx" << true << true;
        QTest::newRow("no link") << QString() << "chosen/sub/real.gpx" << true << true;
        QTest::newRow("link to a file outside") << "outside/secret.gpx" << "chosen/x.gpx" << true << false;
        QTest::newRow("relative link climbing out") << "../outside/secret.gpx" << "chosen/x.gpx" << true << false;
        QTest::newRow("link to /etc/passwd") << "/etc/passwd" << "chosen/x.gpx" << true << false;
        QTest::newRow("link to /dev/zero") << "/dev/zero" << "chosen/x.gpx" << true << false;
        QTest::newRow("folder link leading out") << "outside" << "chosen/x.gpx/secret.gpx" << true << false;
        QTest::newRow("no folder given") << "outside/secret.gpx" << "chosen/x.gpx" << false << true;
    }

    void linksAreFollowedOnlyInsideTheChosenFolder()
    {
        QFETCH(QString, linkTarget);
        QFETCH(QString, readPath);
        QFETCH(bool, withFolder);
        QFETCH(bool, followed);
        QTemporaryDir scratch;
        const QDir top(scratch.path());
        QVERIFY(top.mkpath(QStringLiteral("chosen/sub")));
        QVERIFY(top.mkpath(QStringLiteral("outside")));
        writeFile(top.filePath(QStringLiteral("chosen/sub/real.gpx")), "<gpx/>");
        writeFile(top.filePath(QStringLiteral("outside/secret.gpx")), "<gpx/>");
        if (!linkTarget.isEmpty()) {
            const QString target = linkTarget.startsWith(u'/') || linkTarget.startsWith(QStringLiteral("../"))
                    || linkTarget.startsWith(QStringLiteral("sub/"))
                ? linkTarget
                : top.filePath(linkTarget);
            QVERIFY(QFile::link(target, top.filePath(QStringLiteral("chosen/x.gpx"))));
        }
        // The chosen folder reached through a link of its own is still the same folder.
        const QString chosen = top.filePath(QStringLiteral("chosen-link"));
        QVERIFY(QFile::link(top.filePath(QStringLiteral("chosen")), chosen));
        const GuardedPath file(top.filePath(readPath), withFolder ? chosen : QString());
        const std::optional<QString> refusal
            = followed ? std::nullopt : std::optional<QString>(linkLeadsOutReason(chosen));
        if (refusal)
            QCOMPARE(*refusal, QStringLiteral("It is a link to a place outside \u201cchosen-link\u201d."));

        QString error;
        const std::optional<QByteArray> bytes = tryReadRegularFile(file, 1 << 20, error);
        QCOMPARE(bytes.has_value(), followed);
        if (!followed)
            QCOMPARE(error, *refusal);
        QCOMPARE(regularFileRefusal(file, 1 << 20), refusal);
        QFile opened;
        QCOMPARE(openRegularFile(opened, file), refusal);
        QCOMPARE(opened.isOpen(), followed);
        GuardedFileStream stream(1 << 20);
        QCOMPARE(stream.openFile(file), refusal);
        const QString copy = top.filePath(QStringLiteral("copy.gpx"));
        try {
            copyRegularFile(file, copy, 1 << 20);
            QVERIFY(followed);
        } catch (const GuardedReadError& failure) {
            QCOMPARE(std::optional<QString>(failure.reason()), refusal);
        }
        QCOMPARE(QFileInfo::exists(copy), followed);
        error.clear();
        QCOMPARE(tryHashRegularFile(file, QCryptographicHash::Sha256, 1 << 20, error).has_value(), followed);
        QCOMPARE(error.isEmpty(), followed);
        error.clear();
        QVERIFY(!tryReadImageFile(file, 1 << 20, error));
        QCOMPARE(error, followed ? notAPictureReason : *refusal);
    }

    // A folder on the way to the file swapped for a link leading out of the chosen folder
    // between the look at the links and the open is caught on the opened file: the file it
    // leads to is never read. A thread swaps the folder and the link back and forth, as fast
    // as it can, while the file is read again and again; each read gives the file inside or
    // the refusal, never the outside one.
    void aFolderSwappedForALinkLeadingOutIsNotFollowed()
    {
        QTemporaryDir scratch;
        const QDir top(scratch.path());
        QVERIFY(top.mkpath(QStringLiteral("chosen/sub")));
        QVERIFY(top.mkpath(QStringLiteral("outside")));
        writeFile(top.filePath(QStringLiteral("chosen/sub/ride.gpx")), "inside");
        writeFile(top.filePath(QStringLiteral("outside/ride.gpx")), "outside");
        QVERIFY(QFile::link(top.filePath(QStringLiteral("outside")), top.filePath(QStringLiteral("chosen/swap"))));
        const QByteArray folder = QFile::encodeName(top.filePath(QStringLiteral("chosen/sub")));
        const QByteArray link = QFile::encodeName(top.filePath(QStringLiteral("chosen/swap")));
        std::atomic_bool done { false };
        std::atomic_int swaps { 0 };
        std::thread swapper([&] {
            while (!done.load()) {
                if (::renameat2(AT_FDCWD, folder.constData(), AT_FDCWD, link.constData(), RENAME_EXCHANGE) == 0)
                    ++swaps;
            }
        });
        const GuardedPath file(
            top.filePath(QStringLiteral("chosen/sub/ride.gpx")), top.filePath(QStringLiteral("chosen")));
        int inside = 0;
        int refused = 0;
        int outside = 0;
        for (int attempt = 0; attempt < 4000; ++attempt) {
            QString error;
            const std::optional<QByteArray> bytes = tryReadRegularFile(file, 1 << 20, error);
            if (!bytes)
                ++refused;
            else if (*bytes == "inside")
                ++inside;
            else
                ++outside;
        }
        done = true;
        swapper.join();
        QVERIFY2(swaps.load() > 0, "the folder was never swapped");
        QVERIFY2(outside == 0,
            qPrintable(QStringLiteral("the file outside was read %1 times in 4000 (%2 inside, %3 refused)")
                           .arg(outside)
                           .arg(inside)
                           .arg(refused)));
    }

    void namesTheMissingFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("gone.gpx"));
        try {
            readRegularFile(path, 100);
            QFAIL("read");
        } catch (const GuardedReadError& error) {
            QCOMPARE(error.reason(), qt_error_string(ENOENT));
            QVERIFY2(QString::fromUtf8(error.what()).contains(QStringLiteral("gone.gpx")), error.what());
        }
    }

    void copiesARegularFileIntoANewOneOnly()
    {
        QTemporaryDir folder;
        const QString source = folder.filePath(QStringLiteral("Explore.db"));
        QByteArray bytes(3 << 20, '\0');
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7);
        writeFile(source, bytes);
        const QString copy = folder.filePath(QStringLiteral("copy.db"));
        copyRegularFile(source, copy, bytes.size());
        QCOMPARE(readFile(copy), bytes);

        // An existing destination is never written over.
        writeFile(copy, "keep");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, copyRegularFile(source, copy, bytes.size()));
        QCOMPARE(readFile(copy), QByteArray("keep"));
    }

    // With a limit, up to it is copied; past it nothing is kept, and a sparse file is
    // refused by its size before a byte is copied.
    void copiesUpToTheLimitOnly()
    {
        QTemporaryDir folder;
        const QString source = folder.filePath(QStringLiteral("ten.gpx"));
        writeFile(source, "0123456789");
        copyRegularFile(source, folder.filePath(QStringLiteral("at.gpx")), 10);
        QCOMPARE(readFile(folder.filePath(QStringLiteral("at.gpx"))), QByteArray("0123456789"));
        try {
            copyRegularFile(source, folder.filePath(QStringLiteral("past.gpx")), 9);
            QFAIL("copied");
        } catch (const GuardedReadError& error) {
            QCOMPARE(error.reason(), fileTooLargeReason(9));
        }
        QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("past.gpx"))));

        QFile huge(folder.filePath(QStringLiteral("huge.gpx")));
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(8) << 30));
        huge.close();
        QVERIFY_THROWS_EXCEPTION(
            GuardedReadError, copyRegularFile(huge.fileName(), folder.filePath(QStringLiteral("h.gpx")), qint64(1) << 30));
        QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("h.gpx"))));
    }

    // Last of all, since the end of the app holds for the rest of the process: a copy that no
    // one waits for stops once the app ends, and leaves no part of the copy behind; the same
    // copy outside such a read is written whole.
    void aCopyNoOneWaitsForStopsAtTheEndAndLeavesNothing()
    {
        QTemporaryDir folder;
        const QString source = folder.filePath(QStringLiteral("big.kmtf"));
        makeSparseFile(source, qint64(3) << 20, "<?xml");
        endReads();
        {
            const EndableRead endable;
            QVERIFY_THROWS_EXCEPTION(CancelledError,
                copyRegularFile(source, folder.filePath(QStringLiteral("stopped.kmtf")), qint64(16) << 20));
        }
        QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("stopped.kmtf"))));
        copyRegularFile(source, folder.filePath(QStringLiteral("whole.kmtf")), qint64(16) << 20);
        QCOMPARE(QFileInfo(folder.filePath(QStringLiteral("whole.kmtf"))).size(), qint64(3) << 20);
    }
};

WL_TEST_MAIN(tst_GuardedFileRead)
#include "tst_GuardedFileRead.moc"
