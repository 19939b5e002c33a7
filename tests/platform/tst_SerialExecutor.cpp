/*
 * Checks that jobs given to one executor run one after another on a single worker thread, and that
 * the result or exception of a job reaches whoever awaits its task. Each test hands lambdas to
 * run() and unwraps the returned tasks with the await helper. The last test adds a cancellation
 * token, whose copies share one state, so a job can see a cancel made through the original.
 */
#include "platform/CancellationToken.h"
#include "platform/SerialExecutor.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QCoro/QCoroTask>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>
#include <stdexcept>

using namespace wl;

namespace {

// A type of the test's own, so catching it proves that the exception crosses threads with its type
// kept.
struct ServiceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Takes the task as an rvalue because QCoro tasks can be moved but not copied. T may be void,
// which the test of failing jobs uses.
template <typename T>
T await(QCoro::Task<T>&& task)
{
    return wl::test::awaitTask(std::move(task));
}

} // namespace

class SerialExecutorTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void runsJobsOneAtATimeInOrder()
    {
        SerialExecutor executor(QStringLiteral("test"));
        std::atomic_int running = 0;
        std::atomic_int maxRunning = 0;
        QList<int> order;
        std::vector<QCoro::Task<int>> tasks;
        for (int i = 0; i < 8; ++i) {
            // The index is captured by value since the loop changes it. All eight jobs are
            // submitted before the first await, which gives them the chance to overlap if the
            // executor allowed it.
            tasks.push_back(executor.run([&, i] {
                const int now = ++running;
                maxRunning = std::max(maxRunning.load(), now);
                // The pause keeps a job running long enough for another to meet it; two at once
                // would raise maxRunning to 2.
                QThread::msleep(2);
                order.append(i); // safe: jobs never overlap
                --running;
                // The factor ties each task to its own job: job 3 must deliver 30.
                return i * 10;
            }));
        }
        for (int i = 0; i < 8; ++i)
            QCOMPARE(await(std::move(tasks[i])), i * 10);
        QCOMPARE(maxRunning.load(), 1);
        QCOMPARE(order, QList<int>({0, 1, 2, 3, 4, 5, 6, 7}));
    }

    void runsOffTheCallersThread()
    {
        SerialExecutor executor(QStringLiteral("test"));
        QThread* caller = QThread::currentThread();
        QThread* worker = await(executor.run([] { return QThread::currentThread(); }));
        QVERIFY(worker != caller);
        // One worker for consecutive jobs.
        QCOMPARE(await(executor.run([] { return QThread::currentThread(); })), worker);
    }

    void rethrowsTheJobsOwnException()
    {
        SerialExecutor executor(QStringLiteral("test"));
        bool caught = false;
        try {
            // The return type is spelled out because a lambda that only throws would be deduced as
            // void. The second job below leaves it out to cover that case.
            await(executor.run([]() -> int { throw ServiceError("disk full"); }));
        } catch (const ServiceError& e) {
            caught = QByteArray(e.what()) == "disk full";
        }
        QVERIFY(caught);

        bool caughtVoid = false;
        try {
            await(executor.run([] { throw ServiceError("void job"); }));
        } catch (const ServiceError&) {
            caughtVoid = true;
        }
        QVERIFY(caughtVoid);
        // The executor keeps working after a failed job.
        QCOMPARE(await(executor.run([] { return 7; })), 7);
    }

    void cancellationIsSharedAndDistinct()
    {
        CancellationToken token;
        // Copied before the cancel, so the later checks show that the state is shared and not a
        // snapshot.
        const CancellationToken copy = token;
        QVERIFY(!copy.isCancelled());
        copy.throwIfCancelled();
        token.cancel();
        QVERIFY(copy.isCancelled());
        QVERIFY_THROWS_EXCEPTION(CancelledError, copy.throwIfCancelled());

        SerialExecutor executor(QStringLiteral("test"));
        bool cancelled = false;
        try {
            // The token is cancelled before the job is submitted, so the job throws at its first
            // statement and the 1 is not returned.
            await(executor.run([copy] {
                copy.throwIfCancelled();
                return 1;
            }));
        } catch (const CancelledError&) {
            cancelled = true;
        }
        QVERIFY(cancelled);
    }
};

WL_TEST_MAIN(SerialExecutorTest)
#include "tst_SerialExecutor.moc"
