// The cache of the navigator's Current.gpx and track log: one load serves every fetch of a
// kind, a stored copy serves its connection generation while its file exists, and an
// invalidation during a load wins over that load.
#include "device/GPXFileCache.h"
#include "tests/device/DeviceServiceFixture.h"
#include "tests/support/WarningGuard.h"

#include <QPromise>

#include <QCoro/QCoroFuture>

#include <stdexcept>

using namespace wl;
using wl::test::awaitTask;
using wl::test::DeviceServiceFixture;

namespace {

// A loader whose loads can be held until the test releases them, and whose outcome the
// test chooses: a path, no file, or a failure.
class ScriptedLoader {
public:
    int calls = 0;
    std::optional<QString> result;
    bool fails = false;

    void hold()
    {
        m_gate = std::make_shared<QPromise<void>>();
        m_gate->start();
    }
    void release()
    {
        m_gate->finish();
        m_gate.reset();
    }

    GPXFileCache::Loader loader()
    {
        return [this]() -> QCoro::Task<std::optional<QString>> {
            ++calls;
            if (m_gate) {
                QFuture<void> gate = m_gate->future();
                co_await gate;
            }
            if (fails)
                throw std::runtime_error("download failed");
            // A copy: QCoro moves from an lvalue handed to co_return.
            co_return std::optional<QString>(result);
        };
    }

private:
    std::shared_ptr<QPromise<void>> m_gate;
};

using Kind = GPXFileKind;

} // namespace

class GPXFileCacheTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<GPXFileCache> m_cache;

    QString file(const QString& name, const QByteArray& bytes = "<gpx/>") const
    {
        const QString path = m_dir->filePath(name);
        wl::test::writeFile(path, bytes);
        return path;
    }

    std::optional<QString> fetch(Kind kind, quint64 generation, ScriptedLoader& loader)
    {
        return awaitTask(m_cache->fetch(kind, generation, loader.loader()));
    }

    std::optional<GPXFileCache::Entry> entry(Kind kind) { return awaitTask(m_cache->entry(kind)); }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_cache = std::make_shared<GPXFileCache>();
    }
    void cleanup()
    {
        m_cache.reset();
        m_dir.reset();
    }

    void kindsFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind"); // -1: none
        QTest::newRow("current gpx") << "currentGpx" << int(Kind::currentGpx);
        QTest::newRow("track log") << "currentTrackLog" << int(Kind::currentTrackLog);
        QTest::newRow("other capitals") << "CurrentGpx" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void kindsFromText()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        const std::optional<Kind> parsed = fromRawValue<Kind>(text);
        QCOMPARE(parsed ? int(*parsed) : -1, kind);
        if (parsed)
            QCOMPARE(rawValue(*parsed), text);
    }

    // A first fetch stores a copy for generation 7; what a second fetch does then.
    void secondFetch_data()
    {
        QTest::addColumn<quint64>("generation");
        QTest::addColumn<bool>("deleteStoredFile");
        QTest::addColumn<QString>("loads"); // "new", "none" or "fails"
        QTest::addColumn<int>("loaderCalls");
        QTest::addColumn<QString>("returned"); // "stored", "new", "none" or "error"
        QTest::addColumn<QString>("kept"); // the entry afterwards: "stored" or "new"
        QTest::addColumn<quint64>("keptGeneration");

        QTest::newRow("same generation, file there") << quint64(7) << false << "new" << 0 << "stored"
                                                     << "stored" << quint64(7);
        QTest::newRow("same generation, file deleted") << quint64(7) << true << "new" << 1 << "new"
                                                       << "new" << quint64(7);
        QTest::newRow("new generation") << quint64(8) << false << "new" << 1 << "new"
                                        << "new" << quint64(8);
        QTest::newRow("new generation, load fails") << quint64(8) << false << "fails" << 1 << "error"
                                                    << "stored" << quint64(7);
        QTest::newRow("new generation, no file") << quint64(8) << false << "none" << 1 << "none"
                                                 << "stored" << quint64(7);
        QTest::newRow("deleted, no file now") << quint64(7) << true << "none" << 1 << "none"
                                              << "stored" << quint64(7);
    }
    void secondFetch()
    {
        QFETCH(quint64, generation);
        QFETCH(bool, deleteStoredFile);
        QFETCH(QString, loads);
        QFETCH(int, loaderCalls);
        QFETCH(QString, returned);
        QFETCH(QString, kept);
        QFETCH(quint64, keptGeneration);

        const QString stored = file("stored.gpx");
        const QString fresh = file("new.gpx");
        ScriptedLoader first;
        first.result = stored;
        QCOMPARE(fetch(Kind::currentGpx, 7, first), std::optional<QString>(stored));
        if (deleteStoredFile)
            QVERIFY(QFile::remove(stored));

        ScriptedLoader second;
        second.result = loads == "new" ? std::optional<QString>(fresh) : std::nullopt;
        second.fails = loads == "fails";
        std::optional<QString> result;
        bool failed = false;
        try {
            result = fetch(Kind::currentGpx, generation, second);
        } catch (const std::runtime_error& error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("download failed"));
            failed = true;
        }
        QCOMPARE(second.calls, loaderCalls);
        QCOMPARE(failed, returned == "error");
        if (returned == "stored")
            QCOMPARE(result, std::optional<QString>(stored));
        else if (returned == "new")
            QCOMPARE(result, std::optional<QString>(fresh));
        else
            QCOMPARE(result, std::nullopt);
        const GPXFileCache::Entry expected { kept == "stored" ? stored : fresh, keptGeneration };
        QCOMPARE(entry(Kind::currentGpx), std::optional<GPXFileCache::Entry>(expected));
    }

    void aLoadWithoutFileStoresNothing()
    {
        ScriptedLoader loader;
        QCOMPARE(fetch(Kind::currentGpx, 1, loader), std::nullopt);
        QCOMPARE(entry(Kind::currentGpx), std::nullopt);
        QCOMPARE(fetch(Kind::currentGpx, 1, loader), std::nullopt);
        QCOMPARE(loader.calls, 2);
    }

    void concurrentFetchesShareOneLoad()
    {
        ScriptedLoader loader;
        loader.result = file("Current.gpx");
        loader.hold();
        QCoro::Task<std::optional<QString>> first = m_cache->fetch(Kind::currentGpx, 3, loader.loader());
        QTRY_COMPARE(loader.calls, 1);
        // Another generation still waits for the running load.
        ScriptedLoader other;
        QCoro::Task<std::optional<QString>> second = m_cache->fetch(Kind::currentGpx, 4, other.loader());
        // The cache looks things up in order and hands the answers back in that order: by the
        // time this lookup is answered, the second fetch has chosen to wait or to load.
        QCOMPARE(entry(Kind::currentGpx), std::nullopt);
        QCOMPARE(other.calls, 0);
        loader.release();
        QCOMPARE(awaitTask(std::move(first)), loader.result);
        QCOMPARE(awaitTask(std::move(second)), loader.result);
        QCOMPARE(loader.calls, 1);
        QCOMPARE(other.calls, 0);
        QCOMPARE(entry(Kind::currentGpx), std::optional<GPXFileCache::Entry>({ *loader.result, 3 }));
    }

    void aFailedLoadReachesEveryWaitingFetch()
    {
        ScriptedLoader loader;
        loader.fails = true;
        loader.hold();
        QCoro::Task<std::optional<QString>> first = m_cache->fetch(Kind::currentGpx, 3, loader.loader());
        QTRY_COMPARE(loader.calls, 1);
        QCoro::Task<std::optional<QString>> second = m_cache->fetch(Kind::currentGpx, 3, loader.loader());
        QCOMPARE(entry(Kind::currentGpx), std::nullopt); // answered after the second fetch's lookup
        QCOMPARE(loader.calls, 1);
        loader.release();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(std::move(first)));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(std::move(second)));
        QCOMPARE(loader.calls, 1);
        // The next fetch starts a new load.
        loader.fails = false;
        loader.result = file("Current.gpx");
        QCOMPARE(fetch(Kind::currentGpx, 3, loader), loader.result);
        QCOMPARE(loader.calls, 2);
    }

    void kindsLoadApart()
    {
        ScriptedLoader gpx;
        gpx.result = file("Current.gpx");
        gpx.hold();
        ScriptedLoader log;
        log.result = file("CurrentTrackLog.gpx");
        QCoro::Task<std::optional<QString>> running = m_cache->fetch(Kind::currentGpx, 1, gpx.loader());
        QTRY_COMPARE(gpx.calls, 1);
        QCOMPARE(fetch(Kind::currentTrackLog, 1, log), log.result);
        gpx.release();
        QCOMPARE(awaitTask(std::move(running)), gpx.result);
    }

    // The load that was running when its kind was invalidated fetched the file before the
    // write that caused the invalidation: its callers get it, the cache does not keep it,
    // and a fetch after the invalidation does not wait for it.
    void anInvalidationDuringALoadWins_data()
    {
        QTest::addColumn<bool>("all");
        QTest::newRow("invalidate") << false;
        QTest::newRow("invalidateAll") << true;
    }
    void anInvalidationDuringALoadWins()
    {
        QFETCH(bool, all);
        ScriptedLoader stale;
        stale.result = file("before.gpx");
        stale.hold();
        QCoro::Task<std::optional<QString>> running = m_cache->fetch(Kind::currentGpx, 5, stale.loader());
        QTRY_COMPARE(stale.calls, 1);
        awaitTask(all ? m_cache->invalidateAll() : m_cache->invalidate(Kind::currentGpx));

        ScriptedLoader fresh;
        fresh.result = file("after.gpx");
        fresh.hold();
        QCoro::Task<std::optional<QString>> later = m_cache->fetch(Kind::currentGpx, 5, fresh.loader());
        QTRY_COMPARE(fresh.calls, 1);

        stale.release();
        QCOMPARE(awaitTask(std::move(running)), stale.result);
        QCOMPARE(entry(Kind::currentGpx), std::nullopt);
        fresh.release();
        QCOMPARE(awaitTask(std::move(later)), fresh.result);
        QCOMPARE(entry(Kind::currentGpx), std::optional<GPXFileCache::Entry>({ *fresh.result, 5 }));

        // The stored copy now serves the generation without loading.
        ScriptedLoader unused;
        QCOMPARE(fetch(Kind::currentGpx, 5, unused), fresh.result);
        QCOMPARE(unused.calls, 0);
    }

    void invalidationDropsStoredCopies()
    {
        ScriptedLoader gpx;
        gpx.result = file("Current.gpx");
        ScriptedLoader log;
        log.result = file("CurrentTrackLog.gpx");
        fetch(Kind::currentGpx, 1, gpx);
        fetch(Kind::currentTrackLog, 1, log);

        awaitTask(m_cache->invalidate(Kind::currentGpx));
        QCOMPARE(entry(Kind::currentGpx), std::nullopt);
        QVERIFY(entry(Kind::currentTrackLog));

        fetch(Kind::currentGpx, 1, gpx);
        QCOMPARE(gpx.calls, 2);
        awaitTask(m_cache->invalidateAll());
        QCOMPARE(entry(Kind::currentGpx), std::nullopt);
        QCOMPARE(entry(Kind::currentTrackLog), std::nullopt);
    }

    // The device file service drops the cached Current.gpx once it has replaced it on the
    // navigator, and only then.
    void replacingCurrentGPXOnTheNavigatorInvalidates()
    {
        DeviceServiceFixture f;
        f.navigator.addFile("GPX/Current.gpx", "old");
        f.navigator.activate();
        GPXFileCache::invalidateOnCurrentGPXChange(*f.service, m_cache);
        ScriptedLoader gpx;
        gpx.result = file("Current.gpx");
        ScriptedLoader log;
        log.result = file("CurrentTrackLog.gpx");
        fetch(Kind::currentGpx, 1, gpx);
        fetch(Kind::currentTrackLog, 1, log);

        awaitTask(f.service->uploadGPXFile(
            f.stage("Other.gpx", "x"), StorageTarget::internalStorage, std::nullopt, f.downloadDirectory()));
        QVERIFY(entry(Kind::currentGpx));
        awaitTask(f.service->uploadGPXFile(
            f.stage("Current.gpx", "new"), StorageTarget::internalStorage, std::nullopt, f.downloadDirectory()));
        QCOMPARE(entry(Kind::currentGpx), std::nullopt);
        QVERIFY(entry(Kind::currentTrackLog));

        // A cache that has gone is not kept alive by the service, nor reached.
        m_cache.reset();
        awaitTask(f.service->uploadGPXFile(
            f.stage("Current.gpx", "newer"), StorageTarget::internalStorage, std::nullopt, f.downloadDirectory()));
        QCOMPARE(f.deviceFile("GPX/Current.gpx"), QByteArray("newer"));
    }
};

WL_TEST_MAIN(GPXFileCacheTest)
#include "tst_GPXFileCache.moc"
