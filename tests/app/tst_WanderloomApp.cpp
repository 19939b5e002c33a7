#include "app/WanderloomApp.h"
#include "device/MTPSessionSerializer.h"
#include "symbols/POISymbolBitmapCache.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using wl::MTPSessionSerializer;
using wl::WanderloomApp;

namespace {

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class WanderloomAppTest : public QObject {
    Q_OBJECT

private slots:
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
        QString published;
        const QByteArray output = wl::test::captureStandardOutput(
            [&] { published = WanderloomApp::prepareDownloadFolder(folder, serializer); });
        QCOMPARE(published, QFileInfo(folder).canonicalFilePath());
        QCOMPARE(qEnvironmentVariable("DOWNLOAD_DIR"), published);
        QCOMPARE(output, "[WanderloomApp] DOWNLOAD_DIR set at launch: " + published.toUtf8() + "\n");
        QCOMPARE(entries(folder), (QStringList { ".keep", "Kept folder", "download_notes", "upload_E621E1F8" }));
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
        auto transfer = [&]() -> QCoro::Task<> {
            auto work = [&]() -> QCoro::Task<> {
                wl::test::captureStandardOutput([&] { WanderloomApp::prepareDownloadFolder(folder, serializer); });
                co_return;
            };
            co_await serializer.run(std::move(work));
        };
        wl::test::awaitTask(transfer());
        QCOMPARE(entries(folder), QStringList { "Downloading.trip" });
    }

    void launchCreatesAMissingFolder()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("a/b/WanderloomMTPTrips"));
        MTPSessionSerializer serializer;
        wl::test::captureStandardOutput([&] { WanderloomApp::prepareDownloadFolder(folder, serializer); });
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(entries(folder).isEmpty());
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
};

WL_TEST_MAIN(WanderloomAppTest)
#include "tst_WanderloomApp.moc"
