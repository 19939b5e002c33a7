/*
 * Checks that an object held by makeThreadBoundShared is destroyed on the thread that made it,
 * whichever thread drops the last reference: at once on its own thread, through the event loop
 * otherwise.
 */
#include "platform/ThreadBoundShared.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QPointer>
#include <QtConcurrent>

using namespace wl;

namespace {
// Reports the thread its destructor runs on through a pointer to a variable of the test, which can
// still be read once the object is gone.
class Probe : public QObject {
public:
    explicit Probe(QThread** destroyedOn)
        : m_destroyedOn(destroyedOn)
    {
    }
    ~Probe() override { *m_destroyedOn = QThread::currentThread(); }

private:
    QThread** m_destroyedOn;
};
} // namespace

class ThreadBoundSharedTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void lastReleaseOnOwnThreadDeletesAtOnce()
    {
        QThread* destroyedOn = nullptr;
        auto probe = makeThreadBoundShared<Probe>(&destroyedOn);
        probe.reset();
        // No event loop has run since the reset, so the deletion was immediate.
        QCOMPARE(destroyedOn, QThread::currentThread());
    }

    void lastReleaseElsewhereDeletesOnOwnThread()
    {
        QThread* destroyedOn = nullptr;
        auto probe = makeThreadBoundShared<Probe>(&destroyedOn);
        QPointer<QObject> watch(probe.get());
        // The reference is moved into the job, which leaves the worker holding the last one.
        QtConcurrent::run([held = std::move(probe)]() mutable { held.reset(); }).waitForFinished();
        QVERIFY(watch); // not yet torn down: the deletion waits for this thread's event loop
        // QTRY_VERIFY processes events while it waits, which lets the pending deletion happen.
        QTRY_VERIFY(!watch);
        QCOMPARE(destroyedOn, QThread::currentThread());
    }
};

WL_TEST_MAIN(ThreadBoundSharedTest)
#include "tst_ThreadBoundShared.moc"
