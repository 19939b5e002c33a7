// A file read on the window's thread is told with a critical message (which fails the test
// that made it), whichever guarded read opens it; a read anywhere else is not: on a thread
// that was never marked (a test calling a reader on its own main thread), on the work pool
// while the window's thread is marked, once the mark is gone, or while a listed reason
// allows it.
#include "platform/WindowThread.h"
#include "tests/support/SparsePicture.h"
#include "tests/support/WarningGuard.h"

#include "platform/GuardedFileRead.h"
#include "platform/GuardedImageRead.h"
#include "platform/WorkPool.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <memory>

using namespace wl;

namespace {

// A read through one of the guarded reads; true when it read the file whole.
using Read = std::function<bool(const QString& path, const QByteArray& bytes, const QString& folder)>;

QMap<QString, Read> reads()
{
    return {
        { QStringLiteral("whole"),
            [](const QString& path, const QByteArray& bytes, const QString&) {
                return readRegularFile(path, 1024) == bytes;
            } },
        { QStringLiteral("whole or the reason"),
            [](const QString& path, const QByteArray& bytes, const QString&) {
                QString error;
                return tryReadRegularFile(path, 1024, error) == bytes;
            } },
        { QStringLiteral("stream"),
            [](const QString& path, const QByteArray& bytes, const QString&) {
                GuardedFileStream stream(1024);
                return !stream.openFile(path) && stream.readAll() == bytes;
            } },
        { QStringLiteral("pieces"),
            [](const QString& path, const QByteArray& bytes, const QString&) {
                QByteArray read;
                return !readRegularFileInPieces(path, 1024, [&](const QByteArray& piece, qint64) { read += piece; })
                    && read == bytes;
            } },
        { QStringLiteral("digest"),
            [](const QString& path, const QByteArray& bytes, const QString&) {
                QString error;
                return tryHashRegularFile(path, QCryptographicHash::Sha256, 1024, error)
                    == QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
            } },
        { QStringLiteral("copy"),
            [](const QString& path, const QByteArray& bytes, const QString& folder) {
                const QString copy = folder + QStringLiteral("/copy.png");
                copyRegularFile(path, copy, 1024);
                return test::readFile(copy) == bytes;
            } },
        { QStringLiteral("picture"),
            [](const QString& path, const QByteArray&, const QString&) {
                const std::optional<QImage> image = tryReadImageFile(path, 1024);
                return image && image->size() == QSize(4, 4);
            } },
    };
}

} // namespace

class tst_WindowThread : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { wl::test::failOnWarnings(); }

    void aReadOnTheWindowThreadIsTold_data()
    {
        QTest::addColumn<QString>("read");
        for (const QString& read : reads().keys())
            QTest::newRow(qPrintable(read)) << read;
    }
    void aReadOnTheWindowThreadIsTold()
    {
        QFETCH(QString, read);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("flag.png"));
        const QByteArray bytes = test::pngBytes(4);
        test::writeFile(path, bytes);

        const WindowThreadMark windowThread;
        QVERIFY(onWindowThread());
        const test::ExpectedMessage told(QtCriticalMsg,
            QRegularExpression(QStringLiteral("^The file \u201c%1\u201d was read on the window's thread, where the "
                                              "window waits for the disk")
                                   .arg(QRegularExpression::escape(path))));
        // Told, not refused: the read itself goes on.
        QVERIFY(reads().value(read)(path, bytes, folder.path()));
        QVERIFY(told.seen());
    }

    void aReadElsewhereIsNotTold_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("where");
        for (const QString& read : reads().keys()) {
            for (const char* where : { "a thread never marked", "the work pool", "after the mark", "an allowance" })
                QTest::addRow("%s on %s", qPrintable(read), where) << read << QString::fromLatin1(where);
        }
    }
    void aReadElsewhereIsNotTold()
    {
        QFETCH(QString, read);
        QFETCH(QString, where);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("flag.png"));
        const QByteArray bytes = test::pngBytes(4);
        test::writeFile(path, bytes);
        const Read reading = reads().value(read);

        // This test's main thread has a QGuiApplication, as the tests of readers have, and is
        // not the window's thread unless marked.
        QVERIFY(qobject_cast<QGuiApplication*>(QCoreApplication::instance()));
        if (where == QLatin1String("a thread never marked")) {
            QVERIFY(!onWindowThread());
            QVERIFY(reading(path, bytes, folder.path()));
        } else if (where == QLatin1String("the work pool")) {
            const WindowThreadMark windowThread;
            auto onPool = [&] { return std::pair { onWindowThread(), reading(path, bytes, folder.path()) }; };
            // Waited for without result(), which may run a job not yet begun on this thread.
            const QFuture<std::pair<bool, bool>> job = QtConcurrent::run(workPool(), onPool);
            QTRY_VERIFY(job.isFinished());
            QVERIFY(!job.result().first);
            QVERIFY(job.result().second);
        } else if (where == QLatin1String("an allowance")) {
            const WindowThreadMark windowThread;
            const WindowThreadReadAllowed allowed(WindowThreadRead::customSymbolNames);
            QVERIFY(reading(path, bytes, folder.path()));
        } else {
            {
                const WindowThreadMark windowThread;
            }
            QVERIFY(!onWindowThread());
            QVERIFY(reading(path, bytes, folder.path()));
        }
    }

    // An allowance holds while it lives, on its own thread only.
    void anAllowanceEndsWithItsScope()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("index.json"));
        test::writeFile(path, "{}");
        const WindowThreadMark windowThread;
        {
            const WindowThreadReadAllowed allowed(WindowThreadRead::customSymbolNames);
            {
                const WindowThreadReadAllowed inner(WindowThreadRead::customSymbolNames);
            }
            QCOMPARE(readRegularFile(path, 16), QByteArray("{}"));
        }
        const test::ExpectedMessage told(
            QtCriticalMsg, QRegularExpression(QStringLiteral("index\\.json” was read on the window's thread")));
        QCOMPARE(readRegularFile(path, 16), QByteArray("{}"));
        QVERIFY(told.seen());
    }

    // A mark made inside another leaves the thread marked when it goes.
    void marksNest()
    {
        QVERIFY(!onWindowThread());
        {
            const WindowThreadMark outer;
            {
                const WindowThreadMark inner;
            }
            QVERIFY(onWindowThread());
        }
        QVERIFY(!onWindowThread());
    }
};

WL_TEST_GUI_MAIN(tst_WindowThread)
#include "tst_WindowThread.moc"
