#include "app/InstanceHandOver.h"
#include "app/InstanceLock.h"
#include "app/WanderloomApp.h"
#include "device/MTPSessionSerializer.h"
#include "formats/gpx/CurrentGPXListing.h"
#include "formats/gpx/TrackLogParserDelegate.h"
#include "formats/poi/POIPackageStore.h"
#include "platform/ApplicationEnd.h"
#include "platform/CancellationToken.h"
#include "platform/ConcurrentTask.h"
#include "platform/GuiThreadResult.h"
#include "platform/SerialExecutor.h"
#include "platform/WorkPool.h"
#include "platform/XmlEventReader.h"
#include "screens/map/MapContent.h"
#include "symbols/POISymbolBitmapCache.h"
#include "tests/app/AppProcess.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QFuture>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QThreadPool>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <signal.h>
#include <cstring>
#include <functional>
#include <optional>

using wl::InstanceLock;
using wl::MTPSessionSerializer;
using wl::WanderloomApp;

namespace {

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The folders of one run: its data folder with a package being saved in its library, and the
// download folder below `cache` with an import's working folder.
struct RunFolders {
    QString support;
    QString downloads;
    QString staging;
    QString wizard;

    RunFolders(const QString& dataFolder, const QString& cache)
        : support(dataFolder)
        , downloads(cache + QStringLiteral("/WanderloomMTPTrips"))
        , staging(dataFolder + QStringLiteral("/LibraryPOI/.Alps.wlpoi.save-0123456789abcdef0123456789abcdef"))
        , wizard(downloads + QStringLiteral("/WizardImport-E621E1F8-C36C-495A-93FC-0C247A3E6E5F"))
    {
    }
    bool make() const { return QDir().mkpath(staging) && QDir().mkpath(wizard); }
};

// Starts the program and waits for it to end by itself; one that runs on is killed and
// answers false.
bool startedAndEnded(QProcess& app, const QString& executable, const QProcessEnvironment& environment)
{
    app.setProcessEnvironment(environment);
    app.start(executable, {});
    if (!app.waitForStarted(10000))
        return false;
    if (app.waitForFinished(60000))
        return true;
    app.kill();
    app.waitForFinished();
    return false;
}

// A document that never ends: a gpx start tag, then waypoints for as long as it is read,
// until it is given up (it then ends, cut short).
class EndlessDocument : public QIODevice {
public:
    std::atomic_bool givenUp { false };
    QSemaphore read;

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 room) override
    {
        if (givenUp)
            return 0;
        static const QByteArray head = "<gpx version=\"1.1\">";
        static const QByteArray waypoint = "<wpt lat=\"46.5\" lon=\"8.25\"/>";
        qint64 filled = 0;
        if (!m_started && room >= head.size()) {
            std::memcpy(data, head.constData(), size_t(head.size()));
            filled = head.size();
        }
        while (filled + waypoint.size() <= room) {
            std::memcpy(data + filled, waypoint.constData(), size_t(waypoint.size()));
            filled += waypoint.size();
        }
        std::memset(data + filled, ' ', size_t(room - filled));
        if (!m_started) {
            m_started = true;
            read.release();
        }
        return room;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    bool m_started = false;
};

struct Ignoring : wl::XmlEventHandler {
    void characters(QStringView) override { }
    void endElement(QStringView) override { }
};

// A read of an endless document on `pool` or on a service's executor, as the app's endable
// reads run there: once it stops, it puts what it took into the POI picture cache, as a GPI
// read does with the pictures it found. Gone, it gives the document up and waits for the
// read to end.
// A navigator's Current.gpx of many waypoints, larger than a piece the XML reader takes at
// a time.
constexpr int manyWaypoints = 20000;
QByteArray largeCurrentGPX()
{
    QByteArray gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"zumo\" "
                     "xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
    for (int i = 0; i < manyWaypoints; ++i)
        gpx += "  <wpt lat=\"46." + QByteArray::number(i) + "\" lon=\"8.25\"><name>Stop " + QByteArray::number(i)
            + "</name><sym>Flag, Blue</sym></wpt>\n";
    return gpx + "</gpx>\n";
}

class EndlessRead {
public:
    EndlessRead(QThreadPool* pool, const wl::POISymbolBitmapCache::Scope& scope)
        : EndlessRead([pool](const std::function<void()>& job) { pool->start(job); }, scope)
    {
    }
    EndlessRead(wl::SerialExecutor& executor, const wl::POISymbolBitmapCache::Scope& scope)
        : EndlessRead([this, &executor](const std::function<void()>& job) { m_onExecutor.emplace(executor.run(job)); },
            scope)
    {
    }
    EndlessRead(const std::function<void(const std::function<void()>&)>& start,
        const wl::POISymbolBitmapCache::Scope& scope)
    {
        m_document.open(QIODevice::ReadOnly);
        start([this, scope] {
            {
                const wl::EndableRead endable;
                Ignoring handler;
                try {
                    wl::XmlEventReader::read(m_document, handler, 64);
                } catch (const wl::CancelledError&) {
                    m_stopped = true;
                } catch (...) {
                }
                wl::POISymbolBitmapCache::storeAudio(1, QByteArray("ID3\x04", 4), scope);
            }
            m_ended.release();
        });
    }
    ~EndlessRead()
    {
        m_document.givenUp = true;
        m_ended.acquire();
    }
    EndlessRead(const EndlessRead&) = delete;
    EndlessRead& operator=(const EndlessRead&) = delete;

    // Waits until the read has begun; false when it does not begin within a minute.
    bool begun() { return m_document.read.tryAcquire(1, 60000); }
    bool hasEnded() const { return m_ended.available() > 0; }
    bool wasStopped() const { return m_stopped; }

private:
    EndlessDocument m_document;
    std::atomic_bool m_stopped { false };
    QSemaphore m_ended;
    std::optional<QCoro::Task<>> m_onExecutor;
};

} // namespace

class WanderloomAppTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // What earlier runs left in the download folder goes at launch; hidden entries, the
    // rider's own folders and everything a link points to outside stay.
    void launchEmptiesTheDownloadFolderOfEarlierRuns()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("cache/WanderloomMTPTrips"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/6F9619FF-8B86-D011-B42D-00C04FC964FF")));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/object-65537-40")));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/Kept folder")));
        wl::test::writeFile(folder + QStringLiteral("/Alps.trip"), "trip");
        wl::test::writeFile(folder + QStringLiteral("/Current.gpx"), "gpx");
        wl::test::writeFile(folder + QStringLiteral("/6F9619FF-8B86-D011-B42D-00C04FC964FF/Alps.trip"), "trip");
        wl::test::writeFile(folder + QStringLiteral("/object-65537-40/Alps.trip"), "trip");
        wl::test::writeFile(folder + QStringLiteral("/.keep"), "hidden");
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("outside"))));
        wl::test::writeFile(dir.filePath(QStringLiteral("outside/Mine.trip")), "mine");
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside")), folder + QStringLiteral("/linked")));
        // The file manager's working folders of an earlier run go; look-alikes stay.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/download_6F9619FF-8B86-D011-B42D-00C04FC964FF")));
        wl::test::writeFile(folder + QStringLiteral("/download_6F9619FF-8B86-D011-B42D-00C04FC964FF/Ride.gpx"), "gpx");
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/upload_E621E1F8-C36C-495A-93FC-0C247A3E6E5F")));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/DragExports/E621E1F8-C36C-495A-93FC-0C247A3E6E5F")));
        wl::test::writeFile(
            folder + QStringLiteral("/DragExports/E621E1F8-C36C-495A-93FC-0C247A3E6E5F/Ride.gpx"), "gpx");
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/download_notes")));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/upload_E621E1F8")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside")),
            folder + QStringLiteral("/upload_0F9619FF-8B86-D011-B42D-00C04FC964FF")));

        MTPSessionSerializer serializer;
        const InstanceLock lock({ folder });
        QString published;
        const QByteArray output = wl::test::captureStandardOutput(
            [&] { published = WanderloomApp::prepareDownloadFolder(folder, serializer, lock); });
        QCOMPARE(published, QFileInfo(folder).canonicalFilePath());
        QCOMPARE(qEnvironmentVariable("DOWNLOAD_DIR"), published);
        QCOMPARE(output, "[WanderloomApp] DOWNLOAD_DIR set at launch: " + published.toUtf8() + "\n");
        QCOMPARE(entries(folder),
            (QStringList { ".keep", InstanceLock::fileName, "Kept folder", "download_notes", "upload_E621E1F8" }));
        QCOMPARE(entries(dir.filePath(QStringLiteral("outside"))), QStringList { "Mine.trip" });
    }

    // Files of MTP work that is under way in this run are in use: none of them goes.
    void launchKeepsFilesInUse()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("WanderloomMTPTrips"));
        QVERIFY(QDir().mkpath(folder));
        wl::test::writeFile(folder + QStringLiteral("/Downloading.trip"), "trip");
        MTPSessionSerializer serializer;
        const InstanceLock lock({ folder });
        auto transfer = [&]() -> QCoro::Task<> {
            auto work = [&]() -> QCoro::Task<> {
                wl::test::captureStandardOutput(
                    [&] { WanderloomApp::prepareDownloadFolder(folder, serializer, lock); });
                co_return;
            };
            co_await serializer.run(std::move(work));
        };
        wl::test::awaitTask(transfer());
        QCOMPARE(entries(folder), (QStringList { InstanceLock::fileName, "Downloading.trip" }));
    }

    // The hidden folders in which packages were being saved, edited, converted or generated
    // when a run was ended go at launch, at any depth of the library; packages, the rider's
    // items of look-alike names and what links point to stay.
    void launchRemovesPackageStagingOfEarlierRuns()
    {
        QTemporaryDir dir;
        const QString library = dir.filePath(QStringLiteral("Wanderloom/LibraryPOI"));
        const QString hex = QStringLiteral("0123456789abcdef0123456789abcdef");
        const QStringList staging { ".Alps.wlpoi.save-" + hex, ".Alps.wlpoi.edit-" + hex, ".Alps.wlpoi.convert-" + hex,
            ".Alps.wlpoi.generate-" + hex, "..Alps.wlpoi.generate-" + hex + ".save-" + hex };
        const QStringList kept { "Alps.wlpoi", ".Alps.wlpoi.old-" + hex, ".Alps.wlpoi.save-" + hex.toUpper(),
            ".Alps.wlpoi.save-" + hex.left(31), ".Alps.wlpoi.tmp", "Alps.wlpoi.save-" + hex, ".Alps.save-" + hex,
            ".Alps.wlpoi.save-" + hex + "x" };
        for (const QString& name : staging + kept) {
            const QString path = library + u'/' + name;
            QVERIFY(QDir().mkpath(path + QStringLiteral("/audio")));
            wl::test::writeFile(path + QStringLiteral("/waypoints.gpx"), "gpx");
        }
        // Deeper: a staging folder below a library folder.
        QVERIFY(QDir().mkpath(library + QStringLiteral("/Trips/.Dolomites.wlpoi.edit-") + hex + QStringLiteral("/audio")));
        QVERIFY(QDir().mkpath(library + QStringLiteral("/Trips/Dolomites.wlpoi")));
        // A package holds nothing of the kind; a staging name inside one is its own content.
        QVERIFY(QDir().mkpath(library + QStringLiteral("/Alps.wlpoi/.X.wlpoi.save-") + hex));
        // A link to a folder outside is neither followed nor removed, even under a staging name.
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("outside/.Mine.wlpoi.save-") + hex)));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside")), library + QStringLiteral("/linked")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside")), library + QStringLiteral("/.Linked.wlpoi.save-") + hex));
        // A file of that name is not a staging folder.
        wl::test::writeFile(library + QStringLiteral("/.Note.wlpoi.save-") + hex, "note");

        const InstanceLock lock({ dir.filePath(QStringLiteral("Wanderloom")) });
        WanderloomApp::removeLibraryLeftovers(dir.filePath(QStringLiteral("Wanderloom")), lock);

        QStringList expected = kept;
        expected << ".Linked.wlpoi.save-" + hex << ".Note.wlpoi.save-" + hex << "Trips" << "linked";
        expected.sort();
        QCOMPARE(entries(library), expected);
        QCOMPARE(entries(library + QStringLiteral("/Trips")), QStringList { "Dolomites.wlpoi" });
        QCOMPARE(entries(library + QStringLiteral("/Alps.wlpoi")),
            (QStringList { ".X.wlpoi.save-" + hex, "audio", "waypoints.gpx" }));
        QCOMPARE(entries(dir.filePath(QStringLiteral("outside"))), QStringList { ".Mine.wlpoi.save-" + hex });
        // No library yet: nothing to do, nothing made.
        const InstanceLock elsewhere({ dir.filePath(QStringLiteral("Elsewhere")) });
        WanderloomApp::removeLibraryLeftovers(dir.filePath(QStringLiteral("Elsewhere")), elsewhere);
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("Elsewhere/LibraryPOI"))));
    }

    // Two runs on the same folders: the second one neither starts nor cleans up, since what
    // earlier runs left there may be the working folders of the first; the lock goes with the
    // run that holds it.
    void aSecondRunOfTheSameFoldersLeavesThemAlone()
    {
        QTemporaryDir dir;
        const RunFolders folders(dir.filePath(QStringLiteral("Wanderloom")), dir.filePath(QStringLiteral("cache")));
        QVERIFY(folders.make());
        const QString& support = folders.support;
        const QString& downloads = folders.downloads;
        const QString& staging = folders.staging;
        const QString& wizard = folders.wizard;
        wl::test::writeFile(downloads + QStringLiteral("/Alps.trip"), "trip");

        std::optional<InstanceLock> first(std::in_place, QStringList { support, downloads });
        QVERIFY(first->isClaimed());
        const InstanceLock second({ support, downloads });
        QCOMPARE(second.outcome(), InstanceLock::Outcome::heldByAnotherRun);
        QCOMPARE(second.failedFolder(), support);
        auto start = WanderloomApp::Start::go;
        const QByteArray output = wl::test::captureStandardOutput([&] { start = WanderloomApp::mayStart(second); });
        QCOMPARE(start, WanderloomApp::Start::refused);
        QCOMPARE(output,
            "[WanderloomApp] Wanderloom is already running with the folder " + support.toUtf8()
                + ". Use the window that is open, or quit it before starting Wanderloom again.\n");
        MTPSessionSerializer serializer;
        wl::test::captureStandardOutput([&] {
            WanderloomApp::removeLibraryLeftovers(support, second);
            WanderloomApp::prepareDownloadFolder(downloads, serializer, second);
        });
        QVERIFY(QFileInfo(staging).isDir());
        QVERIFY(QFileInfo(wizard).isDir());
        QVERIFY(QFileInfo::exists(downloads + QStringLiteral("/Alps.trip")));
        // A lock of other folders does not let a run clean these up either.
        const InstanceLock other({ dir.filePath(QStringLiteral("Other")) });
        QVERIFY(other.isClaimed());
        wl::test::captureStandardOutput([&] {
            WanderloomApp::removeLibraryLeftovers(support, other);
            WanderloomApp::prepareDownloadFolder(downloads, serializer, other);
        });
        QVERIFY(QFileInfo(staging).isDir());
        QVERIFY(QFileInfo(wizard).isDir());

        // The first run ends: the next one holds the folders and cleans them up.
        first.reset();
        const InstanceLock next({ support, downloads });
        QVERIFY(next.isClaimed());
        QCOMPARE(WanderloomApp::mayStart(next), WanderloomApp::Start::go);
        wl::test::captureStandardOutput([&] {
            WanderloomApp::removeLibraryLeftovers(support, next);
            WanderloomApp::prepareDownloadFolder(downloads, serializer, next);
        });
        QVERIFY(!QFileInfo::exists(staging));
        QVERIFY(!QFileInfo::exists(wizard));
        QVERIFY(!QFileInfo::exists(downloads + QStringLiteral("/Alps.trip")));
    }

    // The program itself, started while another run holds its folders: it says so and ends
    // at once, leaving the working folders of the run that holds them where they are.
    void aSecondStartOfTheProgramEndsAndCleansNothing()
    {
        const QString executable = qEnvironmentVariable("WANDERLOOM_EXECUTABLE");
        QVERIFY(!executable.isEmpty());
        QTemporaryDir home;
        const RunFolders folders(
            home.filePath(QStringLiteral("data/Wanderloom")), home.filePath(QStringLiteral("cache")));
        QVERIFY(folders.make());
        const QString& support = folders.support;
        const InstanceLock running({ support, folders.downloads });
        QVERIFY(running.isClaimed());

        QProcessEnvironment environment
            = wl::test::appEnvironment(home.filePath(QStringLiteral("data")), home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess app;
        QVERIFY2(startedAndEnded(app, executable, environment), "the second start ran on");
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 1);
        const QByteArray message = "Wanderloom is already running with the folder " + support.toUtf8()
            + ". Use the window that is open, or quit it before starting Wanderloom again.\n";
        QCOMPARE(app.readAllStandardOutput(), "[WanderloomApp] " + message);
        const QByteArray errors = app.readAllStandardError();
        QVERIFY2(errors.startsWith(message), errors.constData());
        QVERIFY(QFileInfo(folders.staging).isDir());
        QVERIFY(QFileInfo(folders.wizard).isDir());
    }

    // A start on the folders of a run with its window open asks that run to bring its window
    // to the front and ends; a run that does not answer (none listens, or it never answers,
    // or the ask is not ours) leaves the start refused with the words that say what to do.
    void aSecondStartHandsOverToTheOpenWindow_data()
    {
        QTest::addColumn<QString>("listener");
        QTest::addColumn<bool>("handedOver");
        QTest::newRow("the open run's window") << QStringLiteral("window") << true;
        QTest::newRow("a socket left by a run that ended") << QStringLiteral("stale") << false;
        QTest::newRow("a run that never answers") << QStringLiteral("silent") << false;
    }
    void aSecondStartHandsOverToTheOpenWindow()
    {
        QFETCH(QString, listener);
        QFETCH(bool, handedOver);
        QTemporaryDir dir;
        const QString support = dir.filePath(QStringLiteral("Wanderloom"));
        const InstanceLock first({ support });
        QVERIFY(first.isClaimed());
        const QString socketPath = QDir(support).filePath(wl::InstanceHandOver::socketName);

        QWindow window;
        std::optional<wl::InstanceHandOver> handOver;
        QLocalServer silent;
        QSignalSpy shown(&window, &QWindow::visibleChanged);
        std::optional<QSignalSpy> told;
        if (listener == u"window") {
            wl::test::captureStandardOutput([&] { handOver.emplace(support, &window); });
            QVERIFY(handOver->isListening());
            told.emplace(&*handOver, &wl::InstanceHandOver::windowShown);
        } else if (listener == u"stale") {
            wl::test::writeFile(socketPath, "");
        } else {
            QVERIFY(silent.listen(socketPath));
        }

        const InstanceLock second({ support });
        QCOMPARE(second.outcome(), InstanceLock::Outcome::heldByAnotherRun);
        // The ask waits for the answer of this thread's event loop.
        QFuture<WanderloomApp::Start> start;
        const QByteArray output = wl::test::captureStandardOutput([&] {
            start = QtConcurrent::run([&second] { return WanderloomApp::mayStart(second); });
            QTRY_VERIFY_WITH_TIMEOUT(start.isFinished(), 30000);
        });
        QCOMPARE(start.result(), handedOver ? WanderloomApp::Start::handedOver : WanderloomApp::Start::refused);
        const QByteArray prefix = "[WanderloomApp] Wanderloom is already running with the folder " + support.toUtf8();
        if (handedOver) {
            QCOMPARE(told->count(), 1);
            QCOMPARE(shown.count(), 1);
            QVERIFY(window.isVisible());
            QVERIFY(output.contains(prefix + ": its window was brought to the front.\n"));
            QVERIFY(output.contains("[InstanceHandOver] The window was brought to the front for another start\n"));
        } else {
            QVERIFY(!window.isVisible());
            QCOMPARE(output,
                prefix + ". Use the window that is open, or quit it before starting Wanderloom again.\n");
        }
    }

    // The open run answers only its own ask: other bytes on its socket show no window.
    void theOpenWindowAnswersOnlyItsOwnAsk()
    {
        QTemporaryDir dir;
        const InstanceLock first({ dir.path() });
        QWindow window;
        std::optional<wl::InstanceHandOver> handOver;
        wl::test::captureStandardOutput([&] { handOver.emplace(dir.path(), &window); });
        QSignalSpy told(&*handOver, &wl::InstanceHandOver::windowShown);
        QLocalSocket socket;
        socket.connectToServer(QDir(dir.path()).filePath(wl::InstanceHandOver::socketName));
        QVERIFY(socket.waitForConnected(10000));
        socket.write("open /etc/passwd\n");
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QLocalSocket::UnconnectedState, 30000);
        QCOMPARE(told.count(), 0);
        QVERIFY(!window.isVisible());
        // The run's socket goes with it.
        handOver.reset();
        QVERIFY(!QFileInfo::exists(QDir(dir.path()).filePath(wl::InstanceHandOver::socketName)));
    }

    // The program itself, started while another start of it has its window open: the second
    // brings the first's window to the front and ends without an error.
    void aSecondStartOfTheProgramBringsTheFirstsWindowToTheFront()
    {
        const QString executable = qEnvironmentVariable("WANDERLOOM_EXECUTABLE");
        QVERIFY(!executable.isEmpty());
        QTemporaryDir home;
        QProcessEnvironment environment
            = wl::test::appEnvironment(home.filePath(QStringLiteral("data")), home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess first;
        first.setProcessEnvironment(environment);
        first.start(executable, {});
        QVERIFY(first.waitForStarted(10000));
        QByteArray firstOutput;
        const auto readUntil = [&](const QByteArray& line) {
            QDeadlineTimer deadline(std::chrono::minutes(2));
            while (!firstOutput.contains(line) && first.state() == QProcess::Running && !deadline.hasExpired()) {
                first.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)));
                firstOutput += first.readAllStandardOutput();
            }
            return firstOutput.contains(line);
        };
        QVERIFY2(readUntil("[WanderloomApp] Main window ready\n"), firstOutput.constData());

        QProcess second;
        QVERIFY2(startedAndEnded(second, executable, environment), "the second start ran on");
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        const QString support = home.filePath(QStringLiteral("data/Wanderloom"));
        QCOMPARE(QString::fromUtf8(second.readAllStandardError()),
            QStringLiteral("Wanderloom is already running with the folder %1: its window was brought to the front.\n")
                .arg(support));
        QVERIFY2(readUntil("[InstanceHandOver] The window was brought to the front for another start\n"),
            firstOutput.constData());

        ::kill(pid_t(first.processId()), SIGTERM);
        QVERIFY(first.waitForFinished(60000));
        QCOMPARE(first.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(QDir(support).filePath(wl::InstanceHandOver::socketName)));
    }

    void launchCreatesAMissingFolder()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("a/b/WanderloomMTPTrips"));
        MTPSessionSerializer serializer;
        const InstanceLock lock({ folder });
        wl::test::captureStandardOutput([&] { WanderloomApp::prepareDownloadFolder(folder, serializer, lock); });
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(entries(folder), QStringList { InstanceLock::fileName });
    }

    // Termination first stops the reads that are still running, on the work pool and on the
    // app's own pools, and waits for them to end; only then is the cache of POI pictures
    // emptied, so that nothing a read took is left in it. (Runs before the next test: from
    // here on, endable reads of this process stop at once.)
    void terminationStopsTheReadsBeforeItCleansUp()
    {
        const wl::POISymbolBitmapCache::Scope scope { wl::POISymbolBitmapCache::Category::session,
            QUrl(QStringLiteral("file:///tmp/Cafes.gpi")) };
        static QThreadPool ownPool;
        wl::drainAtEnd(&ownPool);
        wl::SerialExecutor servicesExecutor(QStringLiteral("Service"));
        EndlessRead onTheWorkPool(wl::workPool(), scope);
        EndlessRead onItsOwnPool(&ownPool, scope);
        EndlessRead onAServicesExecutor(servicesExecutor, scope);
        QVERIFY(onTheWorkPool.begun());
        QVERIFY(onItsOwnPool.begun());
        QVERIFY(onAServicesExecutor.begun());
        const QString root = wl::POISymbolBitmapCache::rootDirectory();

        const QByteArray output = wl::test::captureStandardOutput([] { WanderloomApp::terminate(); });
        QVERIFY2(onTheWorkPool.hasEnded(), "a read on the work pool runs on after termination");
        QVERIFY2(onItsOwnPool.hasEnded(), "a read on an own pool runs on after termination");
        QVERIFY2(onAServicesExecutor.hasEnded(), "a read on a service's executor runs on after termination");
        QVERIFY(onTheWorkPool.wasStopped());
        QVERIFY(onItsOwnPool.wasStopped());
        QVERIFY(onAServicesExecutor.wasStopped());
        QCOMPARE(output,
            "[WanderloomApp] MTP device pool cleaned up at termination\n"
            "[WanderloomApp] POI symbol bitmap cache cleaned up at termination\n");
        QVERIFY(QFileInfo(root).isDir());
        QCOMPARE(entries(root), QStringList());
    }

    // Termination empties the cache of POI pictures and sounds and says so after the pool.
    void terminationCleansUpWithItsLines()
    {
        const wl::POISymbolBitmapCache::Scope scope { wl::POISymbolBitmapCache::Category::session,
            QUrl(QStringLiteral("file:///tmp/Cafes.gpi")) };
        QVERIFY(wl::POISymbolBitmapCache::storeAudio(0, QByteArray("ID3\x04", 4), scope));
        const QString root = wl::POISymbolBitmapCache::rootDirectory();
        QVERIFY(!entries(root).isEmpty());
        const QByteArray output = wl::test::captureStandardOutput([] { WanderloomApp::terminate(); });
        QCOMPARE(output,
            "[WanderloomApp] MTP device pool cleaned up at termination\n"
            "[WanderloomApp] POI symbol bitmap cache cleaned up at termination\n");
        QVERIFY(QFileInfo(root).isDir());
        QVERIFY(entries(root).isEmpty());
    }

    // The reads of the services that only show what they read stop once the app has ended
    // (its windows are gone), instead of reading their files whole.
    void readsOfServicesStopOnceTheAppHasEnded_data()
    {
        QTest::addColumn<QString>("read");
        QTest::newRow("POI package") << QStringLiteral("package");
        QTest::newRow("track log") << QStringLiteral("track log");
        QTest::newRow("Current.gpx waypoints") << QStringLiteral("current gpx");
        QTest::newRow("map markers of a large POI file") << QStringLiteral("markers");
    }
    void readsOfServicesStopOnceTheAppHasEnded()
    {
        QFETCH(QString, read);
        QTemporaryDir dir;
        const QByteArray gpx = "<?xml version=\"1.0\"?><gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
                               "<wpt lat=\"46.5\" lon=\"8.25\"><name>Pass</name></wpt>"
                               "<trk><name>Ride</name><trkseg><trkpt lat=\"46.5\" lon=\"8.25\"/>"
                               "<trkpt lat=\"46.6\" lon=\"8.3\"/></trkseg></trk></gpx>";
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("Alps.wlpoi"))));
        wl::test::writeFile(dir.filePath(QStringLiteral("Alps.wlpoi/waypoints.gpx")), gpx);
        wl::test::writeFile(dir.filePath(QStringLiteral("Log.gpx")), gpx);
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("Volume/GPX"))));
        wl::test::writeFile(dir.filePath(QStringLiteral("Volume/GPX/Current.gpx")), largeCurrentGPX());
        wl::POIPackageStore store;
        const auto readOnce = [&]() -> qsizetype {
            if (read == QLatin1String("markers")) {
                QList<wl::POIAnnotation> pois;
                for (int i = 0; i < 1000; ++i)
                    pois.append({ QUuid::createUuid(), QStringLiteral("Cafe %1").arg(i), { 46.5, 8.25 + i * 1e-4 },
                        QStringLiteral("cup.and.saucer"), std::nullopt });
                const wl::EndableRead endable;
                return qsizetype(wl::MapContent::poiMarkers(pois).size());
            }
            if (read == QLatin1String("current gpx"))
                return wl::test::awaitTask(wl::CurrentGPXListing::readFileInBackground(wl::GuardedPath(
                                               dir.filePath(QStringLiteral("Volume/GPX/Current.gpx")))))
                    .waypoints.size();
            if (read == QLatin1String("package"))
                return wl::test::awaitTask(store.load(QUrl::fromLocalFile(dir.filePath(QStringLiteral("Alps.wlpoi")))))
                    .waypoints.size();
            return wl::test::awaitTask(wl::TrackLogParserDelegate::readFile(dir.filePath(QStringLiteral("Log.gpx"))))
                .size();
        };
        wl::endReads();
        QVERIFY_THROWS_EXCEPTION(wl::CancelledError, readOnce());
    }

    // Every kind of job the app puts on the work pool ends with the app: one begun after the
    // end stops at once, one underway stops at its next checkpoint, and the end of the app
    // does not wait for it. The job here runs until the end stops it.
    void everyKindOfPoolJobStopsAtTheEnd_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("awaited job") << QStringLiteral("awaited");
        QTest::newRow("job started before it is awaited") << QStringLiteral("started");
        QTest::newRow("job handing its result to the GUI thread") << QStringLiteral("to the GUI thread");
        QTest::newRow("job a watcher takes (the map's markers)") << QStringLiteral("watched");
    }
    void everyKindOfPoolJobStopsAtTheEnd()
    {
        QFETCH(QString, kind);
        // The app has ended (here, or already in an earlier test: the end is for good).
        wl::endReads();
        // Only a job that the end leaves running gives up, once the test has failed.
        auto givenUp = std::make_shared<std::atomic_bool>(false);
        auto ranToItsEnd = std::make_shared<std::atomic_bool>(false);
        const auto untilStopped = [givenUp, ranToItsEnd] {
            while (!givenUp->load())
                wl::stopIfApplicationEnds();
            ranToItsEnd->store(true);
            return 1;
        };
        QObject guard;
        std::optional<QCoro::Task<int>> awaited;
        std::optional<wl::StartedJob<int>> started;
        QFuture<std::optional<int>> watched;
        bool handedOver = false;
        if (kind == QLatin1String("awaited"))
            awaited.emplace(wl::runConcurrently(untilStopped));
        else if (kind == QLatin1String("started"))
            started.emplace(wl::startConcurrently(untilStopped));
        else if (kind == QLatin1String("to the GUI thread"))
            wl::runThenOnGuiThread(&guard, untilStopped, [&handedOver](int) { handedOver = true; });
        else
            watched = wl::runWatchedJob(untilStopped);

        // The end waits for the pools; on a thread of its own, so that a job it waits for in
        // vain fails the test instead of holding it.
        QFuture<void> end = QtConcurrent::run([] { wl::endBackgroundWork(); });
        const auto release = qScopeGuard([&] {
            givenUp->store(true);
            end.waitForFinished();
        });
        QTRY_VERIFY2_WITH_TIMEOUT(end.isFinished(), "the end of the app waits for a job that runs on", 10000);
        QVERIFY(!ranToItsEnd->load());
        if (awaited)
            QVERIFY_THROWS_EXCEPTION(wl::CancelledError, wl::test::awaitTask(std::move(*awaited)));
        if (started)
            QVERIFY_THROWS_EXCEPTION(wl::CancelledError, wl::test::awaitTask(started->result()));
        if (watched.isValid())
            QVERIFY(!watched.takeResult());
        QCoreApplication::processEvents();
        QVERIFY(!handedOver);
    }
};

WL_TEST_GUI_MAIN(WanderloomAppTest)
#include "tst_WanderloomApp.moc"
