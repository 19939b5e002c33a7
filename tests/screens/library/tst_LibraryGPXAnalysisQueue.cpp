// The GPX library's queue of file analyses: results of the files it is given, the reason
// for a file that cannot be read or analysed, and nothing at all, unread, for the work of
// a round that was left before it started.
#include "formats/gpx/GPXFileLimits.h"
#include "platform/GuardedFileRead.h"
#include "screens/library/LibraryGPXAnalysisQueue.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>

#include <sys/inotify.h>
#include <unistd.h>

using namespace wl;

namespace {

const QByteArray routeAndTrack = "<gpx><rte><rtept lat=\"1\" lon=\"2\"/></rte>"
                                 "<trk><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk></gpx>";

const std::optional<GPXContentTypes> routeAndTrackTypes = GPXContentTypes { false, true, true };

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

using Delivered = QList<std::pair<QString, LibraryGPXAnalysis>>;

LibraryGPXAnalysisQueue::Delivery collectInto(Delivered& delivered)
{
    return [&delivered](const QString& path, const LibraryGPXAnalysis& analysis) {
        delivered.append({ path, analysis });
    };
}

// The names of the files of a folder that were opened while it lived (inotify).
class OpenWatch {
public:
    explicit OpenWatch(const QString& folder)
        : m_descriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_descriptor >= 0)
            inotify_add_watch(m_descriptor, QFile::encodeName(folder).constData(), IN_OPEN);
    }
    ~OpenWatch()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool isWatching() const { return m_descriptor >= 0; }
    QStringList opened() const
    {
        QStringList names;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t length = ::read(m_descriptor, buffer, sizeof buffer);
            if (length <= 0)
                return names;
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0)
                    names.append(QFile::decodeName(event->name));
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int m_descriptor;
};

} // namespace

class TestLibraryGPXAnalysisQueue : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // What a file holds, or why it cannot be read or analysed, with the stamp it had.
    void analysesAFileOrSaysWhyNot_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QString>("reason"); // start of it; empty: analysed
        QTest::newRow("GPX") << QByteArray("gpx") << QString();
        QTest::newRow("not well-formed") << QByteArray("broken") << QStringLiteral("Failed to parse GPX file: ");
        QTest::newRow("FIFO") << QByteArray("fifo") << wl::notRegularFileReason;
        QTest::newRow("above the size limit") << QByteArray("huge") << wl::fileTooLargeReason(wl::maxGPXFileSize);
        QTest::newRow("link leading out of the library")
            << QByteArray("outside") << wl::linkLeadsOutReason(QStringLiteral("/library"));
    }
    void analysesAFileOrSaysWhyNot()
    {
        QFETCH(QByteArray, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString library = dir.filePath(QStringLiteral("library"));
        QVERIFY(QDir().mkpath(library));
        const QString path = library + QStringLiteral("/file.gpx");
        std::unique_ptr<wl::test::FifoWatch> watch;
        if (kind == "outside") {
            WL_MAKE_HOSTILE_ENTRY(wl::test::HostileEntry::linkLeadingOut, path, routeAndTrack);
        } else if (kind == "gpx") {
            wl::test::writeFile(path, routeAndTrack);
        } else if (kind == "broken") {
            wl::test::writeFile(path, "<gpx><rte>");
        } else if (kind == "fifo") {
            QVERIFY(wl::test::makeFifo(path));
            watch = std::make_unique<wl::test::FifoWatch>(path);
        } else {
            QFile huge(path);
            QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(wl::maxGPXFileSize + 1)); // sparse
        }
        LibraryGPXAnalysisQueue queue;
        Delivered delivered;
        queue.analyseAll({ { path, QStringLiteral("file.gpx"), library } }, collectInto(delivered));
        QTRY_COMPARE(delivered.size(), 1);
        QCOMPARE(delivered.first().first, path);
        const LibraryGPXAnalysis& analysis = delivered.first().second;
        QVERIFY(!analysis.wasDropped());
        if (reason.isEmpty()) {
            QCOMPARE(analysis.contentTypes, routeAndTrackTypes);
            QCOMPARE(analysis.failure, std::nullopt);
        } else {
            QCOMPARE(analysis.contentTypes, std::nullopt);
            QVERIFY2(analysis.failure && analysis.failure->startsWith(reason),
                qPrintable(analysis.failure.value_or(QStringLiteral("(none)"))));
            QCOMPARE(analysis.failedStamp, LibraryGPXFileStamp::of(path));
            QVERIFY(analysis.failedStamp.has_value());
        }
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }

    // A file is streamed through the analysis, not read whole first: one as large as the limit
    // that is damaged at its start is told as damaged with next to nothing of it read.
    void aLargeFileDamagedAtItsStartIsToldWithoutReadingTheRest()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("large.gpx"));
        wl::test::makeSparseFile(path, wl::maxGPXFileSize, "<gpx><rte></trk>");
        if (QTest::currentTestFailed())
            return;
        // The bytes this process has read so far (all threads).
        const auto bytesRead = [] {
            const QByteArray io = wl::test::readFile(QStringLiteral("/proc/self/io"));
            for (const QByteArray& line : io.split('\n')) {
                if (line.startsWith("rchar:"))
                    return line.mid(6).trimmed().toLongLong();
            }
            return qint64(-1);
        };
        const qint64 before = bytesRead();
        QVERIFY(before >= 0);
        LibraryGPXAnalysisQueue queue;
        Delivered delivered;
        queue.analyseAll({ { path, QStringLiteral("large.gpx") } }, collectInto(delivered));
        QTRY_COMPARE(delivered.size(), 1);
        const LibraryGPXAnalysis& analysis = delivered.first().second;
        QVERIFY2(analysis.failure && analysis.failure->startsWith(QStringLiteral("Failed to parse GPX file: ")),
            qPrintable(analysis.failure.value_or(QStringLiteral("(none)"))));
        const qint64 read = bytesRead() - before;
        QVERIFY2(read < (qint64(16) << 20), qPrintable(QStringLiteral("%1 bytes read").arg(read)));
    }

    // A folder's files handed over in one go, on workers that take them one at a time: each
    // file's end arrives once, with what that file holds.
    void everyFileOfABatchIsDeliveredOnce()
    {
        QTemporaryDir dir;
        QList<LibraryGPXAnalysisFile> files;
        for (int i = 0; i < 40; ++i) {
            const QString name = QStringLiteral("ride-%1.gpx").arg(i);
            wl::test::writeFile(dir.filePath(name), i % 5 == 0 ? QByteArray("<gpx><rte>") : routeAndTrack);
            files.append({ dir.filePath(name), name });
        }
        QThreadPool pool;
        pool.setMaxThreadCount(3);
        LibraryGPXAnalysisQueue queue(&pool);
        Delivered delivered;
        queue.analyseAll(files, collectInto(delivered));
        QTRY_COMPARE(delivered.size(), files.size());
        pool.waitForDone();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(delivered.size(), files.size());
        QHash<QString, LibraryGPXAnalysis> byPath;
        for (const auto& [path, analysis] : std::as_const(delivered))
            byPath.insert(path, analysis);
        QCOMPARE(byPath.size(), files.size());
        for (int i = 0; i < files.size(); ++i) {
            const LibraryGPXAnalysis analysis = byPath.value(files.at(i).path);
            if (i % 5 == 0) {
                QVERIFY2(analysis.failure && analysis.failure->startsWith(QStringLiteral("Failed to parse GPX file: ")),
                    qPrintable(files.at(i).name));
            } else {
                QCOMPARE(analysis.contentTypes, routeAndTrackTypes);
            }
        }
        QCOMPARE(queue.droppedCount(), quint64(0));
    }

    // The rider moved on before the work started: every analysis of the round left behind
    // ends at once, unread, and says nothing; the next round's work is done.
    void theWorkOfARoundLeftBehindIsDroppedUnstarted()
    {
        QTemporaryDir dir;
        const QString ride = dir.filePath(QStringLiteral("ride.gpx"));
        wl::test::writeFile(ride, routeAndTrack);
        const QString left = dir.filePath(QStringLiteral("left.gpx"));
        wl::test::writeFile(left, routeAndTrack);
        const OpenWatch opens(dir.path());
        QVERIFY(opens.isWatching());
        HeldOwnPool held;
        LibraryGPXAnalysisQueue queue(&held.pool);
        Delivered delivered;
        queue.analyseAll(QList<LibraryGPXAnalysisFile>(50, { left, QStringLiteral("left.gpx") }), collectInto(delivered));
        const quint64 round = queue.moveOn();
        QCOMPARE(queue.round(), round);
        queue.analyseAll({ { ride, QStringLiteral("ride.gpx") } }, collectInto(delivered));
        held.release();
        QTRY_COMPARE(delivered.size(), 1);
        held.pool.waitForDone();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(delivered.size(), 1);
        QCOMPARE(delivered.first().first, ride);
        QCOMPARE(delivered.first().second.contentTypes, routeAndTrackTypes);
        QCOMPARE(queue.droppedCount(), quint64(50));
        QVERIFY2(!opens.opened().contains(QStringLiteral("left.gpx")), "a file of the round left behind was read");
    }

    // A queue that is gone drops what it left queued, unread.
    void aGoneQueueDropsItsWork()
    {
        QTemporaryDir dir;
        const QString ride = dir.filePath(QStringLiteral("ride.gpx"));
        wl::test::writeFile(ride, routeAndTrack);
        const OpenWatch opens(dir.path());
        QVERIFY(opens.isWatching());
        HeldOwnPool held;
        Delivered delivered;
        auto queue = std::make_unique<LibraryGPXAnalysisQueue>(&held.pool);
        queue->analyseAll(QList<LibraryGPXAnalysisFile>(5, { ride, QStringLiteral("ride.gpx") }), collectInto(delivered));
        queue.reset();
        held.release();
        held.pool.waitForDone();
        QCoreApplication::sendPostedEvents();
        QVERIFY(delivered.isEmpty());
        QCOMPARE(opens.opened(), QStringList());
    }
};

WL_TEST_MAIN(TestLibraryGPXAnalysisQueue)
#include "tst_LibraryGPXAnalysisQueue.moc"
