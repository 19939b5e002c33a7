#include "platform/ConcurrentTask.h"
#include "platform/GuiThreadResult.h"
#include "platform/WorkPool.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

class CustomError : public std::runtime_error {
public:
    explicit CustomError(int code) : std::runtime_error("custom"), code(code) {}
    int code;
};

// Runs `hold` when the last owner lets go of it.
struct HeldUntilFreed {
    std::function<void()> hold;
    ~HeldUntilFreed() { hold(); }
};

} // namespace

class ConcurrentTaskTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void resultComesFromAnotherThread()
    {
        QThread* caller = QThread::currentThread();
        auto worker = wl::test::awaitTask(wl::runConcurrently([] { return QThread::currentThread(); }));
        QVERIFY(worker != caller);
    }

    void exceptionKeepsItsType()
    {
        try {
            wl::test::awaitTask(wl::runConcurrently([]() -> int { throw CustomError(7); }));
            QFAIL("no exception reached the caller");
        } catch (const CustomError& error) {
            QCOMPARE(error.code, 7);
        }
        try {
            wl::test::awaitTask(wl::runConcurrently([] { throw CustomError(9); }));
            QFAIL("no exception reached the caller");
        } catch (const CustomError& error) {
            QCOMPARE(error.code, 9);
        }
    }

    // Qt paints a large area in parallel on its global thread pool and waits for that pool on
    // the painting thread. The application's work runs on a pool of its own: with every one
    // of its workers busy (each way work is handed to it taking its turn), painting goes on.
    void paintingIsNotHeldUpByTheApplicationsWork()
    {
        QThreadPool* work = wl::workPool();
        const int workers = work->maxThreadCount();
        QSemaphore running;
        QSemaphore release;
        std::atomic<int> onQtsPool = 0;
        // However the test ends, the held work is let go and has ended before what it uses goes.
        struct LetGo {
            QSemaphore& release;
            int workers;
            QThreadPool* work;
            ~LetGo()
            {
                release.release(workers);
                work->waitForDone();
            }
        } letGo { release, workers, work };
        const auto hold = [&] {
            if (QThreadPool::globalInstance()->contains(QThread::currentThread()))
                ++onQtsPool;
            running.release();
            release.acquire();
        };
        std::vector<wl::StartedJob<int>> started;
        QObject guard;
        for (int i = 0; i < workers; ++i) {
            switch (i % 3) {
            case 0:
                started.push_back(wl::startConcurrently([&, i] {
                    hold();
                    return i;
                }));
                break;
            case 1:
                wl::runThenOnGuiThread(
                    &guard,
                    [&] {
                        hold();
                        return 0;
                    },
                    [](int) {});
                break;
            default:
                wl::freeOnPool(std::make_shared<HeldUntilFreed>(std::function<void()>(hold)));
            }
        }
        QVERIFY(running.tryAcquire(workers, 30000));

        QSemaphore painted;
        std::thread painter([&painted] {
            QImage image(1200, 1200, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(200, 0, 0, 128));
            painter.drawEllipse(QRectF(10, 10, 1180, 1180));
            painter.end();
            painted.release();
        });
        const bool paintedMeanwhile = painted.tryAcquire(1, 30000);
        release.release(workers);
        letGo.workers = 0;
        painter.join();
        work->waitForDone();
        QVERIFY2(paintedMeanwhile, "painting waited for the application's work");
        QCOMPARE(onQtsPool.load(), 0);
    }
};

WL_TEST_MAIN(ConcurrentTaskTest)
#include "tst_ConcurrentTask.moc"
