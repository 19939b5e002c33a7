// The GPX library's queue of file analyses: results of the files it is given, the reason
// for a file that cannot be read or analysed, and nothing at all, unread, for the work of
// a round that was left before it started.
#include "formats/gpx/GPXFileLimits.h"
#include "platform/GuardedFileRead.h"
#include "screens/library/LibraryGPXAnalysisQueue.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"

#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>

using namespace wl;
using wl::test::awaitTask;

namespace {

const QByteArray routeAndTrack = "<gpx><rte><rtept lat=\"1\" lon=\"2\"/></rte>"
                                 "<trk><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk></gpx>";

const std::optional<GPXContentTypes> routeAndTrackTypes = GPXContentTypes { false, true, true };

// A pool of one thread, held by a job until release().
struct HeldOwnPool {
    QThreadPool pool;
    QSemaphore held;
    HeldOwnPool()
    {
        pool.setMaxThreadCount(1);
        pool.start([this] { held.acquire(); });
    }
    void release() { held.release(); }
    ~HeldOwnPool()
    {
        release();
        pool.waitForDone();
    }
};

} // namespace

class TestLibraryGPXAnalysisQueue : public QObject {
    Q_OBJECT

private slots:
    // What a file holds, or why it cannot be read or analysed, with the stamp it had.
    void analysesAFileOrSaysWhyNot_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QString>("reason"); // start of it; empty: analysed
        QTest::newRow("GPX") << QByteArray("gpx") << QString();
        QTest::newRow("not well-formed") << QByteArray("broken") << QStringLiteral("Failed to parse GPX file: ");
        QTest::newRow("FIFO") << QByteArray("fifo") << wl::notRegularFileReason;
        QTest::newRow("above the size limit") << QByteArray("huge") << wl::fileTooLargeReason(wl::maxGPXFileSize);
    }
    void analysesAFileOrSaysWhyNot()
    {
        QFETCH(QByteArray, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file.gpx"));
        std::unique_ptr<wl::test::FifoWatch> watch;
        if (kind == "gpx") {
            wl::test::writeFile(path, routeAndTrack);
        } else if (kind == "broken") {
            wl::test::writeFile(path, "<gpx><rte>");
        } else if (kind == "fifo") {
            QVERIFY(wl::test::makeFifo(path));
            watch = std::make_unique<wl::test::FifoWatch>(path);
        } else {
            QFile huge(path);
            QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(wl::maxGPXFileSize + 1)); // sparse
        }
        LibraryGPXAnalysisQueue queue;
        const LibraryGPXAnalysis analysis = awaitTask(queue.analyse(path, QStringLiteral("file.gpx")));
        QVERIFY(!analysis.wasDropped());
        if (reason.isEmpty()) {
            QCOMPARE(analysis.contentTypes, routeAndTrackTypes);
            QCOMPARE(analysis.failure, std::nullopt);
        } else {
            QCOMPARE(analysis.contentTypes, std::nullopt);
            QVERIFY2(analysis.failure && analysis.failure->startsWith(reason),
                qPrintable(analysis.failure.value_or(QStringLiteral("(none)"))));
            QCOMPARE(analysis.failedStamp, LibraryGPXFileStamp::of(path));
            QVERIFY(analysis.failedStamp.has_value());
        }
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }

    // The rider moved on before the work started: every analysis of the round left behind
    // ends at once, unread, and says nothing; the next round's work is done.
    void theWorkOfARoundLeftBehindIsDroppedUnstarted()
    {
        QTemporaryDir dir;
        const QString ride = dir.filePath(QStringLiteral("ride.gpx"));
        wl::test::writeFile(ride, routeAndTrack);
        HeldOwnPool held;
        LibraryGPXAnalysisQueue queue(&held.pool);
        std::vector<QCoro::Task<LibraryGPXAnalysis>> left;
        for (int i = 0; i < 50; ++i)
            left.push_back(queue.analyse(ride, QStringLiteral("ride.gpx")));
        const quint64 round = queue.moveOn();
        QCOMPARE(queue.round(), round);
        QCoro::Task<LibraryGPXAnalysis> wanted = queue.analyse(ride, QStringLiteral("ride.gpx"));
        held.release();
        for (auto& task : left)
            QVERIFY(awaitTask(std::move(task)).wasDropped());
        QCOMPARE(awaitTask(std::move(wanted)).contentTypes, routeAndTrackTypes);
        QCOMPARE(queue.droppedCount(), quint64(50));
    }

    // A queue that is gone drops what it left queued.
    void aGoneQueueDropsItsWork()
    {
        QTemporaryDir dir;
        const QString ride = dir.filePath(QStringLiteral("ride.gpx"));
        wl::test::writeFile(ride, routeAndTrack);
        HeldOwnPool held;
        auto queue = std::make_unique<LibraryGPXAnalysisQueue>(&held.pool);
        QCoro::Task<LibraryGPXAnalysis> orphan = queue->analyse(ride, QStringLiteral("ride.gpx"));
        queue.reset();
        held.release();
        QVERIFY(awaitTask(std::move(orphan)).wasDropped());
    }
};

WL_TEST_MAIN(TestLibraryGPXAnalysisQueue)
#include "tst_LibraryGPXAnalysisQueue.moc"
