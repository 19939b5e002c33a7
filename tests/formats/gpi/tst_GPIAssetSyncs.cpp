// How often one GPI read syncs to disk while it writes the photos, sounds and symbols of
// its points. Every sync of the process is counted where it enters the C library: this
// executable defines fsync and fdatasync itself, so the reader's calls (and Qt's, should
// a file ever be written through QSaveFile) come here first and are passed on.

#include "GPIBytes.h"
#include "tests/support/WarningGuard.h"

#include "formats/gpi/GPIFileParser.h"
#include "symbols/POISymbolBitmapCache.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <atomic>

#include <dlfcn.h>
#include <sys/stat.h>

using namespace wl;
using namespace wl::test;
using namespace wl::test::gpi;

namespace {

std::atomic<int> folderSyncs { 0 };
std::atomic<int> fileSyncs { 0 };

void count(int fd)
{
    struct stat status { };
    if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode))
        ++folderSyncs;
    else
        ++fileSyncs;
}

template <typename Function> Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" __attribute__((visibility("default"))) int fsync(int fd)
{
    count(fd);
    static const auto real = next<int (*)(int)>("fsync");
    return real(fd);
}

extern "C" __attribute__((visibility("default"))) int fdatasync(int fd)
{
    count(fd);
    static const auto real = next<int (*)(int)>("fdatasync");
    return real(fd);
}

class GPIAssetSyncsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    POISymbolBitmapCache::Scope m_scope;

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        qputenv("HOME", m_home.path().toUtf8());
        qunsetenv("GPIParserLog");
        m_scope = { POISymbolBitmapCache::Category::session,
            QUrl::fromLocalFile(m_home.filePath(QStringLiteral("t.gpi"))) };
    }

    void cleanup() { POISymbolBitmapCache::cleanupAtTermination(); }

    // Every point with a photo of its own, a sound of twenty and one symbol: the folder is
    // synced once for the whole read and no file on its own, however many files there are.
    void oneReadSyncsTheFolderOnce_data()
    {
        QTest::addColumn<int>("points");
        QTest::newRow("300 points") << 300;
        QTest::newRow("3000 points") << 3000;
    }

    void oneReadSyncsTheFolderOnce()
    {
        QFETCH(int, points);
        constexpr int soundCount = 20;
        QByteArray sounds;
        for (int s = 1; s <= soundCount; ++s)
            sounds += media(quint8(s), QByteArray("ID3") + QByteArray(500, char('a' + s)));
        QByteArray records;
        for (int i = 0; i < points; ++i) {
            const QByteArray photo = QByteArray("\xFF\xD8") + QByteArray::number(i);
            records += waypoint(1, 1, "P",
                bitmapRef(7) + alert(10, quint8(1 + i % soundCount))
                    + record(13, u8(0) + u32(quint32(photo.size())) + photo));
        }
        const QByteArray bytes = file(group(records, record(5, bitmapBody(7)) + sounds));

        folderSyncs = 0;
        fileSyncs = 0;
        const GPIFileParser::Result result = GPIFileParser::parseWaypoints(bytes, m_scope);
        const int folder = folderSyncs;
        const int files = fileSyncs;

        QCOMPARE(result.waypoints.size(), points);
        QVERIFY(result.waypoints.last().audioURL() && result.waypoints.last().symbolImageURL());
        QCOMPARE(result.waypoints.last().images().size(), 1);
        QCOMPARE(QDir(POISymbolBitmapCache::scopeDirectory(m_scope)).entryList(QDir::Files | QDir::Hidden).size(),
            2 * points + 1);
        QCOMPARE(folder, 1);
        QCOMPARE(files, 0);
    }
};

WL_TEST_MAIN(GPIAssetSyncsTest)
#include "tst_GPIAssetSyncs.moc"
