#include "platform/HeapWarmup.h"

#include <QThreadPool>
#include <QtTest/QtTest>

#include <malloc.h>

class HeapWarmupTest : public QObject {
    Q_OBJECT

private slots:
    // The memory written ahead stays with the heap, free for what the thread allocates next,
    // rather than going back to the system once freed; a second call takes nothing more.
    void warmedMemoryStaysWithTheHeapOnce()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("The address sanitizer's allocator stands in for the C library's.");
#else
        constexpr std::size_t size = 8 * 1024 * 1024;
        // The blocks are 96 KiB; one of them stays taken.
        constexpr std::size_t keptBack = 2 * 96 * 1024;
        const struct mallinfo2 before = mallinfo2();
        wl::warmHeapOnce(size);
        QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
        const struct mallinfo2 after = mallinfo2();
        QVERIFY2(after.fordblks >= before.fordblks + size - keptBack,
            qPrintable(QStringLiteral("%1 bytes free before, %2 after").arg(before.fordblks).arg(after.fordblks)));
        QVERIFY(after.arena >= before.arena + size - keptBack);

        wl::warmHeapOnce(size);
        QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
        QCOMPARE(mallinfo2().arena, after.arena);
#endif
    }
};

QTEST_GUILESS_MAIN(HeapWarmupTest)
#include "tst_HeapWarmup.moc"
