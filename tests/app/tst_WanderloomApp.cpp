#include "app/WanderloomApp.h"
#include "device/MTPSessionSerializer.h"
#include "symbols/POISymbolBitmapCache.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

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

        WanderloomApp::removeLibraryLeftovers(dir.filePath(QStringLiteral("Wanderloom")));

        QStringList expected = kept;
        expected << ".Linked.wlpoi.save-" + hex << ".Note.wlpoi.save-" + hex << "Trips" << "linked";
        expected.sort();
        QCOMPARE(entries(library), expected);
        QCOMPARE(entries(library + QStringLiteral("/Trips")), QStringList { "Dolomites.wlpoi" });
        QCOMPARE(entries(library + QStringLiteral("/Alps.wlpoi")),
            (QStringList { ".X.wlpoi.save-" + hex, "audio", "waypoints.gpx" }));
        QCOMPARE(entries(dir.filePath(QStringLiteral("outside"))), QStringList { ".Mine.wlpoi.save-" + hex });
        // No library yet: nothing to do, nothing made.
        WanderloomApp::removeLibraryLeftovers(dir.filePath(QStringLiteral("Elsewhere")));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("Elsewhere"))));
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
