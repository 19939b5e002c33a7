// The two providers of the navigator's Current.gpx: on a mounted volume, read afresh at every
// call; over MTP, downloaded once per connection generation through the shared cache.
#include "device/LocalGPXProvider.h"
#include "device/MTPGPXProvider.h"
#include "formats/gpx/GPXFileReadError.h"
#include "formats/gpx/GPXParserError.h"
#include "tests/device/DeviceServiceFixture.h"
#include "tests/support/CurrentGPXListingOf.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/WarningGuard.h"

using namespace wl;
using wl::test::awaitTask;
using wl::test::DeviceServiceFixture;

namespace {

// A Current.gpx in the navigator's form: a waypoint and three routes, two of them named
// alike, each route point with its road points.
QByteArray currentGPX(const QByteArray& tag = "nav")
{
    // Every route point lies at longitude 8, while the road points passed in have other
    // coordinates, so a result shows which of the two kinds was read.
    const auto routePoint = [](const QByteArray& lat, const QByteArray& road) {
        return "<rtept lat=\"" + lat + "\" lon=\"8\"><name>P</name><extensions><trp:ViaPoint/>"
            + "<gpxx:RoutePointExtension><gpxx:Subclass>AAA=</gpxx:Subclass>" + road
            + "</gpxx:RoutePointExtension></extensions></rtept>";
    };
    // The tag becomes the name of the only waypoint. Two files made with different tags differ
    // there alone, which lets a test tell which file or which download an answer came from.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx version=\"1.1\" creator=\"zumo XT2\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
           "xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\" "
           "xmlns:trp=\"http://www.garmin.com/xmlschemas/TripExtensions/v1\">\n"
           "<wpt lat=\"46.5\" lon=\"8.3\"><name>"
        + tag
        + "</name></wpt>\n"
          "<rte><name>Alps</name>"
        + routePoint("46", "<gpxx:rpt lat=\"46.1\" lon=\"8.1\"/><gpxx:rpt lat=\"46.2\" lon=\"8.2\"/>")
        + "</rte>\n<rte><name>Pass</name>" + routePoint("47", "<gpxx:rpt lat=\"47.1\" lon=\"8.1\"/>")
        + "</rte>\n<rte><name>Pass</name>" + routePoint("48", "<gpxx:rpt lat=\"48.1\" lon=\"8.1\"/>")
        + "</rte>\n</gpx>\n";
}

// A missing route and a route without points both give an empty list, so callers that must tell
// them apart check has_value() as well.
QList<GPXPoint> pointsOf(const std::optional<GPXRoute>& route)
{
    return route ? route->points : QList<GPXPoint> {};
}

} // namespace

// The volume tests work on a temporary folder, the MTP tests on a simulated navigator; the same
// questions are put to both providers.
class GPXDataProvidersTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_volume;

    // Creates missing parent folders and returns the absolute path, so a test can later replace
    // the file under the same name.
    QString addVolumeFile(const QString& relative, const QByteArray& bytes)
    {
        const QString path = m_volume->filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        wl::test::writeFile(path, bytes);
        return path;
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // Runs before each data row, so no spelling of Current.gpx from one row can be found by the
    // next.
    void init() { m_volume = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_volume.reset(); }

    void volumeFileSpellings_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("found"); // relative path, empty for none
        QTest::newRow("GPX/Current.gpx") << QStringList { "GPX/Current.gpx" } << "GPX/Current.gpx";
        QTest::newRow("gpx/current.gpx only") << QStringList { "gpx/current.gpx" } << "gpx/current.gpx";
        // The preferred spelling is written last, so neither the order of creation nor that of the
        // row's list decides. Both files can exist side by side only on a case-sensitive file
        // system.
        QTest::newRow("both: the first wins")
            << QStringList { "gpx/current.gpx", "GPX/Current.gpx" } << "GPX/Current.gpx";
        QTest::newRow("neither") << QStringList {} << "";
        // Just the two spellings GPX/Current.gpx and gpx/current.gpx are tried; this is no general
        // search that ignores case.
        QTest::newRow("another spelling") << QStringList { "GPX/current.gpx", "Gpx/Current.GPX" } << "";
        QTest::newRow("a folder of that name") << QStringList { "GPX/Current.gpx/inside" } << "";
    }
    void volumeFileSpellings()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, found);
        // Each file carries its own relative path as its tag, so the content read later reveals
        // which of several files was chosen.
        for (const QString& relative : files)
            addVolumeFile(relative, currentGPX(relative.toUtf8()));
        const LocalGPXProvider provider(m_volume->path());
        const std::optional<QString> url = provider.currentGPXURL();
        // An absent file is no error: the URL, the data, the route and the listing are all
        // std::nullopt, and nothing is thrown.
        QCOMPARE(url, found.isEmpty() ? std::nullopt : std::optional<QString>(m_volume->filePath(found)));
        const std::optional<QByteArray> data = awaitTask(provider.currentGPXData());
        QCOMPARE(data, found.isEmpty() ? std::nullopt : std::optional<QByteArray>(currentGPX(found.toUtf8())));
        const std::optional<GPXRoute> route = awaitTask(provider.route(QStringLiteral("Alps")));
        QCOMPARE(route.has_value(), !found.isEmpty());
        const std::optional<CurrentGPXListing> listing = awaitTask(provider.currentGPXListing());
        QCOMPARE(listing.has_value(), !found.isEmpty());
        if (listing) {
            QCOMPARE(listing->waypoints.size(), 1);
            QCOMPARE(listing->waypoints.first().name, found);
            // The listing keeps the order of the file and both routes named Pass, although route()
            // can return only the first of them.
            QCOMPARE(listing->routeNames, QStringList({ "Alps", "Pass", "Pass" }));
        }
    }

    // The expected points are the road points alone. For Alps the route point at 46, 8 is left out
    // and 46.1, 8.1 and 46.2, 8.2 remain.
    void routesByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<GPXPoint>>("points");
        QTest::newRow("exact") << "Alps" << QList<GPXPoint> { { 46.1, 8.1 }, { 46.2, 8.2 } };
        QTest::newRow("other capitals") << "alps" << QList<GPXPoint> {};
        QTest::newRow("two of that name: the first") << "Pass" << QList<GPXPoint> { { 47.1, 8.1 } };
        QTest::newRow("no such route") << "Coast" << QList<GPXPoint> {};
    }
    void routesByName()
    {
        QFETCH(QString, name);
        QFETCH(QList<GPXPoint>, points);
        addVolumeFile("GPX/Current.gpx", currentGPX());
        const std::optional<GPXRoute> route = awaitTask(LocalGPXProvider(m_volume->path()).route(name));
        // An empty list in the points column stands for "no route expected", which works because
        // every route in the file has at least one road point.
        QCOMPARE(route.has_value(), !points.isEmpty());
        if (route)
            QCOMPARE(route->name, name);
        QCOMPARE(pointsOf(route), points);
    }

    void volumeFailures()
    {
        // The rte element is never closed. The name asked for comes before the fault, and still
        // the whole file must be rejected with a parser error.
        const QString path = addVolumeFile("GPX/Current.gpx", "<gpx><rte><name>Alps</name></gpx>");
        const LocalGPXProvider provider(m_volume->path());
        QVERIFY_THROWS_EXCEPTION(GPXParserError, awaitTask(provider.route(QStringLiteral("Alps"))));
        // A file that cannot be read as one: read errors reach the caller.
        QVERIFY(QFile::remove(path));
        // The old file has to be removed first, since QFile::link does not replace an existing
        // name. The link leads out of the volume, to a path that exists on Linux.
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));
        QVERIFY_THROWS_EXCEPTION(GPXFileReadError, awaitTask(provider.currentGPXData()));
    }

    // A Current.gpx that is no regular file of the volume is never opened: what is no file
    // at all is not found, and a file that cannot be read is refused with the reason (a link
    // leading out of the volume is not followed, not even to a GPX file).
    void volumeFilesThatAreNoFileAreNotRead_data()
    {
        wl::test::addHostileEntryRows(wl::test::HostileRows::insideAFolder);
    }
    void volumeFilesThatAreNoFileAreNotRead()
    {
        QFETCH(wl::test::HostileEntry, entry);
        QVERIFY(QDir(m_volume->path()).mkdir(QStringLiteral("GPX")));
        const QString path = m_volume->filePath(QStringLiteral("GPX/Current.gpx"));
        WL_MAKE_HOSTILE_ENTRY(entry, path, currentGPX());
        const std::unique_ptr<wl::test::FifoWatch> watch = wl::test::watchHostileEntry(entry, path);
        const LocalGPXProvider provider(m_volume->path());
        // These two kinds still count as an existing Current.gpx, so the URL is given and reading
        // is refused. For the other kinds there is no URL, and the reads return nothing without an
        // error.
        const bool found
            = entry == wl::test::HostileEntry::unreadable || entry == wl::test::HostileEntry::linkLeadingOut;
        QCOMPARE(provider.currentGPXURL().has_value(), found);
        const QString reason = wl::test::hostileEntryReason(entry, m_volume->path());
        // Each read finds nothing, or is refused with the reason.
        const auto noneOrRefused = [&](const char* read, auto&& answer) {
            // When the file counts as found, answer() has to throw; if it returns, even with
            // nothing, the second check fails. A failed check leaves the lambda only, so the
            // remaining reads are still tried.
            try {
                QVERIFY2(!answer().has_value(), read);
                QVERIFY2(!found, read);
            } catch (const GPXFileReadError& error) {
                QVERIFY2(found, read);
                QCOMPARE(error.reason(), reason);
            }
        };
        noneOrRefused("data", [&] { return awaitTask(provider.currentGPXData()); });
        noneOrRefused("route", [&] { return awaitTask(provider.route(QStringLiteral("Alps"))); });
        noneOrRefused("listing", [&] { return awaitTask(provider.currentGPXListing()); });
        // The watch is null for entries that have no FIFO to observe. The check comes last so that
        // it covers all three reads.
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }

    // Over MTP: one download per connection generation, shared by both operations and by
    // requests made at the same time; a new generation downloads again.
    void mtpDownloadsOncePerGeneration()
    {
        DeviceServiceFixture f;
        f.navigator.addFile("GPX/Current.gpx", currentGPX("first"));
        f.navigator.activate();
        auto cache = std::make_shared<GPXFileCache>();
        quint64 generation = 1;
        // The generation is captured by reference, so the later assignment of 2 is seen by the
        // provider without building a new one.
        const auto generationNow = [&generation]() -> QCoro::Task<quint64> { co_return generation; };
        const MTPGPXProvider provider(*f.service, f.downloadDirectory(), generationNow, cache);
        const auto downloads = [&] { return f.navigator.operations(QStringLiteral("download")).size(); };

        // QCoro tasks start running when they are called. All three requests are therefore under
        // way before the first is awaited, and they must share one download instead of starting
        // three.
        QCoro::Task<std::optional<QByteArray>> first = provider.currentGPXData();
        QCoro::Task<std::optional<GPXRoute>> second = provider.route(QStringLiteral("Pass"));
        QCoro::Task<std::optional<CurrentGPXListing>> third = provider.currentGPXListing();
        QCOMPARE(awaitTask(std::move(first)), std::optional<QByteArray>(currentGPX("first")));
        QCOMPARE(pointsOf(awaitTask(std::move(second))), (QList<GPXPoint> { { 47.1, 8.1 } }));
        QCOMPARE(awaitTask(std::move(third)), wl::test::listingOf(currentGPX("first")));
        QCOMPARE(downloads(), 1);

        // The file is replaced behind the service's back, directly on the navigator. With the
        // generation unchanged the provider still answers with "first", and the count stays at 1.
        f.navigator.addFile("GPX/Current.gpx", currentGPX("second"));
        QCOMPARE(awaitTask(provider.currentGPXData()), std::optional<QByteArray>(currentGPX("first")));
        QCOMPARE(downloads(), 1);

        // Changing the number is enough to make the cached copy stale; neither the cache nor the
        // provider is told in any other way.
        generation = 2;
        QCOMPARE(awaitTask(provider.currentGPXData()), std::optional<QByteArray>(currentGPX("second")));
        QCOMPARE(downloads(), 2);
    }

    // Replacing the file through the device file service drops the copy: the next request
    // of the same connection reads the new file.
    void mtpReadsAgainAfterTheNavigatorFileWasReplaced()
    {
        DeviceServiceFixture f;
        f.navigator.addFile("GPX/Current.gpx", currentGPX("before"));
        f.navigator.activate();
        auto cache = std::make_shared<GPXFileCache>();
        // Has to be set up before the upload, as it links the service's changes to this cache.
        // Without it the last comparison would still get the "before" file.
        GPXFileCache::invalidateOnCurrentGPXChange(*f.service, cache);
        // The generation stays at 9 throughout, so a new download cannot be explained by a new
        // connection.
        const auto generationNow = []() -> QCoro::Task<quint64> { co_return quint64(9); };
        const MTPGPXProvider provider(*f.service, f.downloadDirectory(), generationNow, cache);
        // Fills the cache with the old file. Without this first read the test would pass even if
        // nothing were ever dropped.
        QCOMPARE(awaitTask(provider.currentGPXData()), std::optional<QByteArray>(currentGPX("before")));

        awaitTask(f.service->uploadGPXFile(f.stage("Current.gpx", currentGPX("after")), StorageTarget::internalStorage,
            std::nullopt, f.downloadDirectory()));
        QCOMPARE(awaitTask(provider.currentGPXData()), std::optional<QByteArray>(currentGPX("after")));
    }

    void mtpWithoutTheFile_data()
    {
        QTest::addColumn<QString>("file"); // on the navigator, empty for none
        QTest::addColumn<QString>("line");
        QTest::newRow("no GPX folder") << ""
                                       << "[GarminDeviceService] GPX folder not found";
        QTest::newRow("no Current.gpx") << "GPX/Other.gpx"
                                        << "[GarminDeviceService] Current.gpx not found";
    }
    void mtpWithoutTheFile()
    {
        QFETCH(QString, file);
        QFETCH(QString, line);
        DeviceServiceFixture f;
        if (!file.isEmpty())
            f.navigator.addFile(file, currentGPX());
        // The navigator always has some folder, so the row without a file tests a missing GPX
        // folder and not an empty storage.
        f.navigator.addFolder("Trips");
        f.navigator.activate();
        auto cache = std::make_shared<GPXFileCache>();
        const auto generationNow = []() -> QCoro::Task<quint64> { co_return quint64(1); };
        const MTPGPXProvider provider(*f.service, f.downloadDirectory(), generationNow, cache);
        // Both variables start with a value, so the std::nullopt expected below must have come
        // from the provider.
        std::optional<QByteArray> data { "unset" };
        std::optional<GPXRoute> route { GPXRoute {} };
        const QByteArray output = wl::test::captureStandardOutput([&] {
            data = awaitTask(provider.currentGPXData());
            route = awaitTask(provider.route(QStringLiteral("Alps")));
        });
        QCOMPARE(data, std::nullopt);
        QCOMPARE(route.has_value(), false);
        // The line appears twice, once for each request: that the file is missing is not
        // remembered, and every call looks again.
        QCOMPARE(DeviceServiceFixture::serviceLines(output), QStringList({ line, line }));
        // Nothing may be stored for a file that was not found, or a later request could be
        // answered from an entry without content.
        QCOMPARE(awaitTask(cache->entry(GPXFileKind::currentGpx)), std::nullopt);
    }
};

WL_TEST_MAIN(GPXDataProvidersTest)
#include "tst_GPXDataProviders.moc"
