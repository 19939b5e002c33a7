// The engine's bookkeeping of the texts it hands out and of the transfers it may cancel.
#include "engine/StringRegistry.h"
#include "engine/TransferRegistry.h"
#include "tests/support/WarningGuard.h"

#include "tests/support/TestSupport.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

using namespace std::chrono_literals;
using wl::engine::StringRegistry;
using wl::engine::TransferRegistry;

// Exercises the two registries directly, with no device and no loaded library. Each test builds
// its own registry, so no state passes from one test to the next. The string tests follow a text
// from allocate() to release() or reclaimAbandoned(), the second of them with a clock moved by
// hand. The transfer tests follow begin(), cancel() and end() for one or more task ids.
class tst_EngineRegistries : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void strings_areCopiedAndFreedOnce()
    {
        StringRegistry registry;
        char* text = registry.allocate("[1,2]");
        QVERIFY(text);
        QCOMPARE(QByteArray(text), QByteArray("[1,2]"));
        QCOMPARE(registry.outstanding(), std::size_t(1));
        QVERIFY(registry.release(text));
        QVERIFY(!registry.release(text));
        QVERIFY(!registry.release(nullptr));
        // A block the registry never handed out: release() must refuse it and leave it allocated,
        // because the test frees it itself.
        char* foreign = static_cast<char*>(std::malloc(4));
        QVERIFY(!registry.release(foreign));
        std::free(foreign);
        QCOMPARE(registry.outstanding(), std::size_t(0));
    }

    void strings_abandonedAreReclaimedOnlyAfterTwoCleanupsAndTheGracePeriod()
    {
        // The registry's clock lambda captures this variable by reference, so adding to it ages
        // the texts without waiting.
        auto now = std::chrono::steady_clock::time_point{} + 1000s;
        StringRegistry registry([&] { return now; });
        char* old = registry.allocate("old");
        now += 2 * StringRegistry::kGracePeriod;
        // First sight: a text just received by another thread must survive, however old.
        QCOMPARE(registry.reclaimAbandoned(), std::size_t(0));
        // Allocated while the old text still exists, so the two addresses differ and release(old)
        // below can't match a reused one.
        char* fresh = registry.allocate("fresh");
        QCOMPARE(registry.reclaimAbandoned(), std::size_t(1));
        QVERIFY(!registry.release(old));
        // Seen once, but younger than the grace period.
        QCOMPARE(registry.reclaimAbandoned(), std::size_t(0));
        QCOMPARE(QByteArray(fresh), QByteArray("fresh"));
        // The fresh text is now exactly one grace period old and is expected to go, so the limit
        // is inclusive.
        now += StringRegistry::kGracePeriod;
        QCOMPARE(registry.reclaimAbandoned(), std::size_t(1));
        QCOMPARE(registry.outstanding(), std::size_t(0));
    }

    void transfers_cancelReachesTheRunningTransferOnly()
    {
        TransferRegistry registry;
        const auto a = registry.begin("A");
        const auto b = registry.begin("B");
        QVERIFY(registry.cancel("A"));
        QVERIFY(a.cancelled());
        QVERIFY(!b.cancelled());
        registry.end("A");
        registry.end("B");
        QVERIFY(!registry.begin("B").cancelled());
    }

    void transfers_cancelBeforeStartIsKeptOnce()
    {
        TransferRegistry registry;
        QVERIFY(!registry.cancel("queued"));
        QVERIFY(registry.begin("queued").cancelled());
        registry.end("queued");
        QVERIFY(!registry.begin("queued").cancelled());
    }

    void transfers_pendingCancelsAreBounded()
    {
        TransferRegistry registry;
        // Runs one time more than the limit. A limit of 3 would give task-0 to task-3, four
        // cancels, of which task-0 is dropped and the other three stay.
        for (std::size_t i = 0; i <= TransferRegistry::kPendingLimit; ++i)
            registry.cancel("task-" + std::to_string(i));
        QVERIFY(!registry.begin("task-0").cancelled()); // the oldest was dropped
        QVERIFY(registry.begin("task-1").cancelled());
        QVERIFY(registry.begin("task-" + std::to_string(TransferRegistry::kPendingLimit)).cancelled());
    }

    void transfers_withoutTaskIdCannotBeCancelled()
    {
        TransferRegistry registry;
        QVERIFY(!registry.cancel(""));
        // An empty id is no key: a cancel with it is neither kept for a later begin() nor
        // delivered to a running transfer.
        const auto control = registry.begin("");
        QVERIFY(!registry.cancel(""));
        QVERIFY(!control.cancelled());
    }
};

WL_TEST_MAIN(tst_EngineRegistries)
#include "tst_EngineRegistries.moc"
