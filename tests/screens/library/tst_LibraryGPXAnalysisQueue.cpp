// The GPX library's queue of file analyses: results of the files it is given, nothing for
// a file that cannot be read, and nothing at all, unread, for the work of a round that was
// left before it started.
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
    void analysesAFileOrSaysNothing()
    {
        QTemporaryDir dir;
        const QString ride = dir.filePath(QStringLiteral("ride.gpx"));
        wl::test::writeFile(ride, routeAndTrack);
        const QString broken = dir.filePath(QStringLiteral("broken.gpx"));
        wl::test::writeFile(broken, "<gpx><rte>");
        const QString fifo = dir.filePath(QStringLiteral("pipe.gpx"));
        QVERIFY(wl::test::makeFifo(fifo));
        wl::test::FifoWatch watch(fifo);
        LibraryGPXAnalysisQueue queue;
        QCOMPARE(awaitTask(queue.analyse(ride, QStringLiteral("ride.gpx"))),
            std::optional<GPXContentTypes>(GPXContentTypes { false, true, true }));
        QCOMPARE(awaitTask(queue.analyse(broken, QStringLiteral("broken.gpx"))), std::nullopt);
        QCOMPARE(awaitTask(queue.analyse(fifo, QStringLiteral("pipe.gpx"))), std::nullopt);
        QVERIFY2(!watch.wasOpened(), "the FIFO was opened");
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
        std::vector<QCoro::Task<std::optional<GPXContentTypes>>> left;
        for (int i = 0; i < 50; ++i)
            left.push_back(queue.analyse(ride, QStringLiteral("ride.gpx")));
        const quint64 round = queue.moveOn();
        QCOMPARE(queue.round(), round);
        QCoro::Task<std::optional<GPXContentTypes>> wanted = queue.analyse(ride, QStringLiteral("ride.gpx"));
        held.release();
        for (auto& task : left)
            QCOMPARE(awaitTask(std::move(task)), std::nullopt);
        QCOMPARE(awaitTask(std::move(wanted)), std::optional<GPXContentTypes>(GPXContentTypes { false, true, true }));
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
        QCoro::Task<std::optional<GPXContentTypes>> orphan = queue->analyse(ride, QStringLiteral("ride.gpx"));
        queue.reset();
        held.release();
        QCOMPARE(awaitTask(std::move(orphan)), std::nullopt);
    }
};

WL_TEST_MAIN(TestLibraryGPXAnalysisQueue)
#include "tst_LibraryGPXAnalysisQueue.moc"
