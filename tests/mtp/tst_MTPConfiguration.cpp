/*
 * Checks the supporting pieces of MTP transfers: fixed settings, the file list cache, the device
 * pool cleanup, and the text and JSON forms of transfer types and states. The cache tests pass in
 * a clock that reads a local variable, so moving that variable ages entries without waiting. Cache
 * calls are asynchronous and go through awaitTask, which finishes one before the next starts. The
 * JSON tests feed both valid and damaged text and expect a decode error for the latter.
 */
#include "mtp/KalamBridge.h"
#include "mtp/MTPConfiguration.h"
#include "mtp/MTPFileCache.h"
#include "mtp/MTPPoolCleanup.h"
#include "mtp/MTPTransfer.h"
#include "platform/StrictJson.h"
#include "tests/support/AwaitTask.h"
#include "tests/mtp/FakeKalam.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QStandardPaths>
#include <QTimeZone>

using namespace dravon;
using dravon::test::FakeKalam;


class MTPConfigurationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void settings()
    {
        // 4294967295 is the largest 32-bit unsigned value, so the id must stay unsigned. The size
        // limit is 10 * 1024^3 bytes, 10 GiB.
        QCOMPARE(MTPConfiguration::rootDirectoryId, 4294967295u);
        QCOMPARE(MTPConfiguration::maxFileSize, 10737418240ull);
        const QString downloads = MTPConfiguration::mtpDownloadDirectory();
        QCOMPARE(downloads, MTPConfiguration::mtpDownloadDirectory());
        QCOMPARE(downloads, QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
                                .filePath("WanderloomMTPTrips"));
        const QStringList allowed = MTPConfiguration::allowedUploadDirectories();
        // The comparison includes the order: the three home folders come first and the MTP
        // download folder last.
        QCOMPARE(allowed, (QStringList{QDir::home().filePath("Downloads"), QDir::home().filePath("Desktop"),
                                       QDir::home().filePath("Documents"), downloads}));
    }

    void cacheKeys()
    {
        const QUuid device("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}");
        QCOMPARE(MTPFileCache::cacheKey(device, 65537, 4294967295u),
                 QString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F-65537-4294967295"));
        // Parent 0 and parent 4294967295 must not share a key, or a listing of one would be served
        // for the other.
        QVERIFY(MTPFileCache::cacheKey(device, 65537, 0) != MTPFileCache::cacheKey(device, 65537, 4294967295u));
    }

    void cacheEntriesGoStaleAndStayGone()
    {
        QDateTime now = QDateTime::currentDateTimeUtc();
        // The lambda captures now by reference, so each assignment below takes effect at the
        // cache's next look at the clock.
        MTPFileCache cache([&] { return now; });
        const QUuid a = QUuid::createUuid();
        const QUuid b = QUuid::createUuid();
        // Both entries use storage 1 and parent 2, so the device id alone keeps them apart.
        wl::test::awaitTask(cache.set({}, a, 1, 2));
        wl::test::awaitTask(cache.set({}, b, 1, 2));
        now = now.addSecs(-30); // a clock set back counts as fresh
        QVERIFY(wl::test::awaitTask(cache.get(a, 1, 2)).has_value());
        // The clock stood at -30 s; adding 91 s puts it 61 s after storing, just past the 60 s
        // limit.
        now = now.addSecs(30 + 61);
        QVERIFY(!wl::test::awaitTask(cache.get(a, 1, 2)));
        // Back at age 0 the entry would count as fresh again if it were still held, so the miss
        // shows that the stale read removed it.
        now = now.addSecs(-61);
        QVERIFY(!wl::test::awaitTask(cache.get(a, 1, 2))); // the stale entry was dropped
        // b has the same age as a, but was not read while stale, so it is still there.
        // Invalidating an unrelated device must also leave it alone.
        QVERIFY(wl::test::awaitTask(cache.get(b, 1, 2)).has_value());
        wl::test::awaitTask(cache.invalidate(QUuid::createUuid()));
        QVERIFY(wl::test::awaitTask(cache.get(b, 1, 2)).has_value());
        wl::test::awaitTask(cache.invalidateAll());
        QVERIFY(!wl::test::awaitTask(cache.get(b, 1, 2)));
    }

    void cacheFreshnessEndsAtSixtySeconds_data()
    {
        QTest::addColumn<qint64>("ageMilliseconds");
        QTest::addColumn<bool>("fresh");
        QTest::newRow("59.999 s") << qint64(59999) << true;
        // The limit is inclusive, and one millisecond more ends it. Ages must be compared in
        // milliseconds: 60001 ms cut to whole seconds would be 60 and pass as fresh.
        QTest::newRow("60.000 s") << qint64(60000) << true;
        QTest::newRow("60.001 s") << qint64(60001) << false;
    }

    void cacheFreshnessEndsAtSixtySeconds()
    {
        QFETCH(qint64, ageMilliseconds);
        QFETCH(bool, fresh);
        const QDateTime stored(QDate(2026, 5, 1), QTime(12, 0), QTimeZone::utc());
        QDateTime now = stored;
        MTPFileCache cache([&] { return now; });
        const QUuid device("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}");
        wl::test::awaitTask(cache.set({}, device, 65537, 4294967295u));
        now = stored.addMSecs(ageMilliseconds);
        QCOMPARE(wl::test::awaitTask(cache.get(device, 65537, 4294967295u)).has_value(), fresh);
    }

    void poolCleanupOnlyAfterTheEngineWasInitialised()
    {
        FakeKalam fake;
        // With no bridge built yet, cleanup must do nothing at all: no library load, no log line,
        // no engine call.
        MTPPoolCleanup::cleanupDevicePool(fake.runtime());
        QCOMPARE(fake.loadCount(), 0);
        QVERIFY(fake.logLines().isEmpty());
        QVERIFY(fake.calls().isEmpty());

        { KalamBridge bridge(MTPConfiguration::mtpDownloadDirectory(), fake.runtime()); }
        // The bridge has already been destroyed at the end of its block, so the cleanup below
        // depends on a record of the initialisation that outlives it. Clearing both lists leaves
        // just what the cleanup itself produces.
        fake.clearCalls();
        fake.clearLog();
        MTPPoolCleanup::cleanupDevicePool(fake.runtime());
        QCOMPARE(fake.calls(), QStringList{"Kalam_CleanupDevicePool"});
        QCOMPARE(fake.logLines().size(), 2);
        QVERIFY(fake.logLines()[0].startsWith("[KalamBridge] setenv result: 0, DOWNLOAD_DIR="));
    }

    void transferType()
    {
        // Matching is exact and case-sensitive. An unknown text gives an empty optional here,
        // while the JSON decoder below throws for it.
        QCOMPARE(transferTypeFromRawValue(u"upload"), std::optional(MTPTransferType::upload));
        QVERIFY(!transferTypeFromRawValue(u"Upload"));
        QCOMPARE(json::write(toJson(MTPTransferType::upload)), QByteArray("\"upload\""));
        QCOMPARE(transferTypeFromJson(json::parse("\"download\"")), MTPTransferType::download);
        QVERIFY_THROWS_EXCEPTION(wl::JsonDecodeError, transferTypeFromJson(json::parse("\"Upload\"")));
        QVERIFY_THROWS_EXCEPTION(wl::JsonDecodeError, transferTypeFromJson(json::parse("1")));
    }

    void transferStatusJson_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("decoded"); // the case's JSON after a round trip, or "error"
        QTest::newRow("pending") << QByteArray("{\"pending\":{}}") << "{\"pending\":{}}";
        QTest::newRow("failed") << QByteArray("{\"failed\":{\"_0\":\"No space\"}}") << "{\"failed\":{\"_0\":\"No space\"}}";
        // Unrecognised keys do not count: with "x" ignored, one known case remains and the text
        // decodes. Content inside a case that carries no value is dropped as well, so both rows
        // write back as a bare paused.
        QTest::newRow("paused with another key") << QByteArray("{\"paused\":{},\"x\":1}") << "{\"paused\":{}}";
        QTest::newRow("paused with content") << QByteArray("{\"paused\":{\"a\":1}}") << "{\"paused\":{}}";
        QTest::newRow("no case") << QByteArray("{}") << "error";
        // Two recognised cases are ambiguous and none is meaningless, so exactly one must be
        // present. Its value must be an object even when the case carries nothing.
        QTest::newRow("two cases") << QByteArray("{\"pending\":{},\"paused\":{}}") << "error";
        QTest::newRow("failed without _0") << QByteArray("{\"failed\":{}}") << "error";
        QTest::newRow("failed _0 not a text") << QByteArray("{\"failed\":{\"_0\":3}}") << "error";
        QTest::newRow("case value not an object") << QByteArray("{\"completed\":true}") << "error";
        QTest::newRow("not an object") << QByteArray("\"pending\"") << "error";
    }

    void transferStatusJson()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, decoded);
        if (decoded == "error") {
            try {
                MTPTransferStatus::fromJson(json::parse(text));
                QFAIL("decoded");
            } catch (const wl::JsonDecodeError& error) {
                // Of the error rows, this condition picks the empty object and the one with both
                // pending and paused, which fail on the number of keys. The other rows are checked
                // for the exception type alone.
                if (text == "{}" || text.contains("paused"))
                    QCOMPARE(error.message(), QString("Invalid number of keys found, expected one."));
            }
            return;
        }
        QCOMPARE(QString::fromUtf8(json::write(MTPTransferStatus::fromJson(json::parse(text)).toJson())), decoded);
    }

    void transferStatusCases()
    {
        QVERIFY(MTPTransferStatus::pending().isActive());
        QVERIFY(MTPTransferStatus::transferring().isActive());
        // Paused is neither active nor finished, so isActive() being false does not mean that a
        // transfer has ended.
        QVERIFY(!MTPTransferStatus::paused().isActive());
        QVERIFY(!MTPTransferStatus::completed().isActive());
        QVERIFY(!MTPTransferStatus::failed("x").isActive());
        QVERIFY(!MTPTransferStatus::cancelled().isActive());
        QVERIFY(MTPTransferStatus::failed("a") == MTPTransferStatus::failed("a"));
        QVERIFY(!(MTPTransferStatus::failed("a") == MTPTransferStatus::failed("b")));
        // Equality compares the case as well as the message, so a failure with an empty message
        // still differs from a completed transfer.
        QVERIFY(!(MTPTransferStatus::failed("") == MTPTransferStatus::completed()));
        QCOMPARE(json::write(MTPTransferStatus::cancelled().toJson()), QByteArray("{\"cancelled\":{}}"));
    }
};

WL_TEST_MAIN(MTPConfigurationTest)
#include "tst_MTPConfiguration.moc"
