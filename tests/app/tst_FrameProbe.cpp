// The frame probe's clock of the launch: it counts from the start of the process, as the
// kernel recorded it, not from when the probe or the application object was made.
#include "app/FrameProbe.h"
#include "tests/support/WarningGuard.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

class TestFrameProbe : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // This process began before this test did, a child begun now began after it; the kernel
    // keeps the start in ticks of (at most) 10 ms, so a process may seem up to a tick older.
    void timeSinceStartIsTheProcesssOwn()
    {
        constexpr qint64 tickNs = 10'000'000;
        QElapsedTimer sinceTest;
        sinceTest.start();
        const std::optional<qint64> self = wl::nsSinceProcessStart();
        QVERIFY(self);
        QVERIFY(*self >= sinceTest.nsecsElapsed());

        QElapsedTimer sinceChild;
        sinceChild.start();
        QProcess child;
        // Waits on its standard input, so that it lives until it is let go.
        child.start(QStringLiteral("cat"), {});
        QVERIFY(child.waitForStarted());
        const std::optional<qint64> childAge = wl::nsSinceProcessStart(child.processId());
        const qint64 upperBound = sinceChild.nsecsElapsed();
        const std::optional<qint64> selfNow = wl::nsSinceProcessStart();
        child.closeWriteChannel();
        QVERIFY(child.waitForFinished());
        QVERIFY(childAge);
        QVERIFY(*childAge >= 0);
        QVERIFY2(*childAge <= upperBound + tickNs,
            qPrintable(QStringLiteral("child %1 ns, started %2 ns ago").arg(*childAge).arg(upperBound)));
        QVERIFY(selfNow && *selfNow + tickNs >= *childAge);
        QVERIFY(*selfNow >= *self);
    }

    // A process that is gone (or never was) has no start to read.
    void noStartForAProcessThatIsGone()
    {
        QProcess child;
        child.start(QStringLiteral("true"), {});
        QVERIFY(child.waitForStarted());
        const qint64 pid = child.processId();
        QVERIFY(child.waitForFinished());
        QCOMPARE(wl::nsSinceProcessStart(pid), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestFrameProbe)
#include "tst_FrameProbe.moc"
