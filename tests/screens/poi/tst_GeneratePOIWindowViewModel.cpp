// The POI generation model against GPX files with linked pictures and sounds, a simulated
// zumo XT2 over MTP, a mounted-volume folder and the library.
#include "device/GarminVolumeFileService.h"
#include "formats/audio/TTSPCMRecorder.h"
#include "formats/gpi/GPIFileBuilder.h"
#include "formats/gpi/GPIFileParser.h"
#include "formats/poi/FolderSwap.h"
#include "formats/poi/POIPackageStore.h"
#include "platform/SafePath.h"
#include "screens/poi/GeneratePOIPackageBuilder.h"
#include "screens/poi/GeneratePOIRows.h"
#include "screens/poi/GeneratePOIWindowViewModel.h"
#include "symbols/CustomSymbolStore.h"
#include "symbols/WaypointSymbolRegistry.h"
#include "tests/device/DeviceServiceFixture.h"
#include "tests/screens/poi/GeneratePOITestServices.h"
#include "tests/formats/audio/AudioTestSupport.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/HeldPool.h"
#include "tests/support/HostileFiles.h"
#include "tests/screens/poi/GatedSpeech.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <tuple>

#include <QCoro/QCoroSignal>

using namespace wl;
using wl::test::awaitTask;
using wl::test::DeviceServiceFixture;

using wl::test::SpeechGate;

namespace {

// Both arguments go in as raw XML, waypoints first and routes after them. The callers depend on
// that order: rows are checked by index, with the standalone waypoints ahead of the route points.
QString gpxWithWaypoints(const QString& waypoints, const QString& routes = {})
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n")
        + waypoints + routes + QStringLiteral("</gpx>\n");
}

// The name is not escaped, so a caller that needs an ampersand or an angle bracket in it has to
// write the entity. The extra XML in inner lands inside the wpt element, after the name. Name and
// inner are put in by one two-argument arg call, which replaces both markers in a single pass, so
// a percent sign with a digit in the name is not taken for a marker.
QString waypoint(const QString& name, double lat, double lon, const QString& inner = {})
{
    return QStringLiteral("<wpt lat=\"%1\" lon=\"%2\"><name>%3</name>%4</wpt>\n").arg(lat).arg(lon).arg(name, inner);
}

// The target is written into the attribute as it stands. A test that wants the file "Fish &
// Chips.jpg" therefore passes "Fish &amp; Chips.jpg" and expects the reader to decode it.
QString link(const QString& href)
{
    return QStringLiteral("<link href=\"%1\"><text>x</text></link>").arg(href);
}

// Makes the parent folders first, because a file cannot be created in a folder that does not
// exist. Tests rely on this for deep paths such as the images folder inside a package.
void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    wl::test::writeFile(path, bytes);
}

// Writes a real, decodable picture of 64 by 48 pixels, for tests in which the export has to read
// it. The QVERIFY returns from this helper alone: after a failed save the calling test is marked
// as failed but still runs on.
void writeJPEG(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QVERIFY(image.save(path, "JPEG"));
}

} // namespace

// Each test gets a fresh simulated navigator, temporary folder, settings and model from init, then
// drives the model as the window would: load a GPX file, edit rows or session values, await
// generate, and read the result back. Results are checked from the written bytes, by parsing the
// GPI file or loading the package, as well as from the session's messages. Tests that need another
// speech function change the services and replace the model before they load anything.
class GeneratePOIWindowViewModelTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceServiceFixture> device;
    // Holds every file a test writes itself, the settings file and the application support folder
    // included. Since it is new for each test, names such as ride/ride.gpx can be used again and
    // again without meeting an earlier test's files.
    std::unique_ptr<QTemporaryDir> work;
    // Shared rather than owned by the model, so a second model built from services() in the same
    // test works on the same settings object as the first.
    std::shared_ptr<Settings> settings;
    // Replaced in tests that bring their own speech function, because the services are handed over
    // in the constructor. Such a test must load its GPX file after the replacement, since the rows
    // belong to the model's own session.
    std::unique_ptr<GeneratePOIWindowViewModel> model;
    // Gives the tests that link a TourGuide sound a real MP3 without running the synthesizer again
    // for each of them.
    QByteArray spokenMP3; // one spoken alert, made once

    // The argument has to be a relative path, as QTemporaryDir::filePath does not accept absolute
    // ones. It only forms the name; neither the file nor its folders are created.
    QString workPath(const QString& relative) const { return work->filePath(relative); }
    // The library tests look below this folder: packages land in AppSupport/LibraryPOI, unless the
    // session names a folder further down.
    QString applicationSupport() const { return workPath(QStringLiteral("AppSupport")); }

    // Needs device and settings to be set, so it can be called from init onwards but not from a
    // data function. The default speech is the real synthesizer. Tests take the returned value,
    // overwrite its speech member with a fake and build a new model from it.
    GeneratePOIWindowViewModel::Services services() const
    {
        return test::generatePOIServices(*device, settings, applicationSupport(),
            [](QString text) { return TTSPCMRecorder::synthesizeMP3(std::move(text)); });
    }

    // A GPX file in its own folder, loaded into the model.
    QString load(const QString& relativePath, const QString& gpx)
    {
        // The path is returned for callers that want it. Calling load twice in one test with
        // different names is how a change of source is played through.
        const QString path = workPath(relativePath);
        QDir().mkpath(QFileInfo(path).path());
        wl::test::writeFile(path, gpx.toUtf8());
        // Waits until the load has ended, in success or failure, so a test can look at rows or at
        // the error message on its next line without polling.
        awaitTask(model->loadSource(QUrl::fromLocalFile(path)));
        return path;
    }

    // Returns a list of its own, so changing it leaves the session as it was. Edits go through the
    // model with a row's id, or through setEntries with the whole changed list. Call it again
    // after an edit to see the new values.
    QList<GeneratePOIEntry> rows() const { return model->session()->entries(); }

    // A file that is not on the simulated navigator comes back as the bytes "<missing>" and not as
    // an empty array. Tests compare with that text to show that nothing was written.
    QByteArray navigatorGPI(const QString& name) const
    {
        return device->deviceFile(QStringLiteral("POI/") + name);
    }

    // Parses with an empty bitmap cache scope and keeps just the waypoints. Bytes that are not a
    // GPI file do not give the expected number of points, so the size check after it also shows
    // that the format is right.
    static QList<ParsedPOIWaypoint> readGPI(const QByteArray& bytes)
    {
        return GPIFileParser::parseWaypoints(bytes, POISymbolBitmapCache::Scope {}).waypoints;
    }

private slots:
    // From here on a warning in the log fails the test that caused it, so a test that expects one
    // has to announce it, as partialExportSaysWhatIsMissing does. The sound is read while the
    // TemporaryAudioFile object still exists, because the file on disk is tied to that object. The
    // lower bound of 1000 bytes catches a file with little more than a header before other tests
    // build on it.
    void initTestCase()
    {
        wl::test::failOnWarnings();
        const TemporaryAudioFile mp3 = awaitTask(TTSPCMRecorder::synthesizeMP3(QStringLiteral("Fuel stop")));
        spokenMP3 = wl::test::readFile(mp3.path());
        QVERIFY(spokenMP3.size() > 1000);
    }

    // The order matters. services() dereferences device, the settings file lies inside work, and
    // the model takes both through services(), so the model has to come last.
    void init()
    {
        device = std::make_unique<DeviceServiceFixture>();
        // A zumo XT2 as it comes: its internal storage has a POI folder.
        device->navigator.addFolder(QStringLiteral("POI"));
        // Comes after the folder is added: the navigator is set up first and then activated. A
        // test that changes the navigator's storages later calls activate again for the same
        // reason.
        device->navigator.activate();
        work = std::make_unique<QTemporaryDir>();
        settings = std::make_shared<Settings>(workPath(QStringLiteral("defaults.ini")));
        model = std::make_unique<GeneratePOIWindowViewModel>(services());
    }

    // Takes things down in the reverse order of init. The model goes first because its services
    // were made from the device and the settings, and the settings go before the temporary folder
    // that holds their file.
    void cleanup()
    {
        model.reset();
        settings.reset();
        work.reset();
        device.reset();
    }

    // ---- Loading ----

    void loadBuildsRowsWithResolvedSymbolsNamesAndDefaultFilter()
    {
        // Five route points in two routes. In route A the first has a name and the other three
        // have none; route B has one without a name. Together with the four standalone waypoints
        // that makes nine rows, with the route points at indexes 4 to 8.
        const QString routes = QStringLiteral(
            "<rte><name>A</name><rtept lat=\"1\" lon=\"1\"><name>Start</name></rtept>"
            "<rtept lat=\"1\" lon=\"2\"/><rtept lat=\"1\" lon=\"3\"/><rtept lat=\"1\" lon=\"4\"/></rte>"
            "<rte><name>B</name><rtept lat=\"2\" lon=\"1\"/></rte>\n");
        load(QStringLiteral("ride/Alps Tour.gpx"),
            gpxWithWaypoints(waypoint(QStringLiteral("NoSym"), 47, 11)
                    + waypoint(QStringLiteral("Spaced"), 47, 11, QStringLiteral("<sym>  Anchor\t</sym>"))
                    + waypoint(QStringLiteral("Lower"), 47, 11, QStringLiteral("<sym>anchor</sym>"))
                    + waypoint(QStringLiteral("Custom"), 47, 11, QStringLiteral("<sym>Custom:not-a-uuid</sym>")),
                routes));

        const QList<GeneratePOIEntry> all = rows();
        QCOMPARE(all.size(), 9);
        // The four symbol cases in order. No symbol gives the default flag. "  Anchor" with a tab
        // after it is trimmed and then known. "anchor" is unknown because case counts, so it falls
        // back to the flag. A name that starts with "Custom:" is kept as written, even when no
        // UUID follows.
        QCOMPARE(all[0].symbol, QStringLiteral("Flag, Blue"));
        QCOMPARE(all[1].symbol, QStringLiteral("Anchor"));
        QCOMPARE(all[2].symbol, QStringLiteral("Flag, Blue"));
        QCOMPARE(all[3].symbol, QStringLiteral("Custom:not-a-uuid"));
        // Unnamed route points are numbered by their place in their own route, and named ones
        // count too. Index 5 is the second point of route A, so it becomes "Point 2" although it
        // is the first without a name. Index 8 starts route B, so the numbering begins again at
        // "Point 1".
        QCOMPARE(all[5].name, QStringLiteral("Point 2"));
        QCOMPARE(all[7].name, QStringLiteral("Point 4"));
        QCOMPARE(all[8].name, QStringLiteral("Point 1"));
        QCOMPARE(all[8].kind, POIPointKind::routePoint);
        // Defaults for every row, hidden route points included: selected for export, a distance of
        // 500 metres filled in, and the alert itself switched off.
        for (const GeneratePOIEntry& row : all) {
            QVERIFY(row.isIncluded);
            QCOMPARE(row.proximityAlertDistanceMeters, 500);
            QVERIFY(!row.proximityAlertEnabled);
        }
        // The default filter shows standalone waypoints and hides route points, so 4 of the 9 rows
        // are visible. The hidden rows are still in the session; many edits below depend on that
        // difference. The category starts as the file's name without its extension.
        GeneratePOISession* session = model->session();
        QVERIFY(session->includeStandaloneWaypoints());
        QVERIFY(!session->includeRoutePoints());
        QCOMPARE(session->visibleEntries().size(), 4);
        QCOMPARE(session->categoryName(), QStringLiteral("Alps Tour"));
        QVERIFY(!session->isLoadingFile());
        QVERIFY(!session->errorMessage());
    }

    // A symbol name of the file that the navigator does not know becomes "Flag, Blue", and
    // the window says which names did; a point without a symbol of its own is no news.
    void unknownSymbolsAreNamedWithWhatTheyBecame_data()
    {
        // The points column holds finished XML, so a row can mix waypoints and a route. An empty
        // notice means that the window has nothing to report.
        QTest::addColumn<QString>("points");
        QTest::addColumn<QString>("notice");
        const auto sym = [](const QString& name) { return QStringLiteral("<sym>%1</sym>").arg(name); };
        const QString route = QStringLiteral("<rte><name>R</name><rtept lat=\"1\" lon=\"1\">%1</rtept></rte>\n");
        // Four ways to give no notice: no symbol element at all, a known name, a symbol of blanks
        // that counts as absent, and a "Custom:" name. The route point has no symbol either,
        // because its marker is filled with an empty string.
        QTest::newRow("known, absent and blank") << waypoint("NoSym", 47, 11) + waypoint("Anchor", 47, 11, sym("Anchor"))
                + waypoint("Blank", 47, 11, sym("  ")) + waypoint("Custom", 47, 11, sym("Custom:x")) + route.arg(QString())
                                                 << "";
        QTest::newRow("one name, case counts") << waypoint("Lower", 47, 11, sym("anchor"))
                                               << "Symbol \"anchor\" became \"Flag, Blue\": the navigator does not know it.";
        // " Zeltplatz " and "Zeltplatz" are the same name once trimmed, so it is listed once.
        // "Tent" comes from a route point, which the default filter hides, yet it is reported too:
        // the notice covers the whole file and not just the visible rows.
        QTest::newRow("each name once, route points too")
            << waypoint("A", 47, 11, sym(" Zeltplatz ")) + waypoint("B", 47, 11, sym("Zeltplatz"))
                + route.arg(sym("Tent"))
            << "Symbols \"Zeltplatz\", \"Tent\" became \"Flag, Blue\": the navigator does not know them.";
        // Up to three names are spelled out and the rest are counted. Here there are five unknown
        // names, so One, Two and Three are quoted and 5 - 3 = 2 are given as "2 more".
        QTest::newRow("many names") << waypoint("1", 47, 11, sym("One")) + waypoint("2", 47, 11, sym("Two"))
                + waypoint("3", 47, 11, sym("Three")) + waypoint("4", 47, 11, sym("Four"))
                + waypoint("5", 47, 11, sym("Five"))
                                    << "Symbols \"One\", \"Two\", \"Three\" and 2 more became \"Flag, Blue\": the "
                                       "navigator does not know them.";
    }

    // The check that there are rows keeps the empty-notice case honest, because a load that failed
    // would leave the notice empty as well. Clearing the source has to take the notice away with
    // the rows it spoke of.
    void unknownSymbolsAreNamedWithWhatTheyBecame()
    {
        QFETCH(QString, points);
        QFETCH(QString, notice);
        load(QStringLiteral("ride/Symbols.gpx"), gpxWithWaypoints(points));
        QVERIFY(!rows().isEmpty());
        QCOMPARE(model->unknownSymbolsNotice(), notice);
        model->clearSource();
        QCOMPARE(model->unknownSymbolsNotice(), QString());
    }

    // Three loads in a row on one model: XML cut off in the middle, a file that does not exist,
    // and a good file. The second shows that the message is replaced by one naming the new file,
    // the third that a success clears the error and that earlier failures do not block later
    // loads.
    void loadFailureLeavesNoSourceAndTheReason()
    {
        load(QStringLiteral("broken.gpx"), QStringLiteral("<gpx><wpt lat=\"1\""));
        GeneratePOISession* session = model->session();
        QVERIFY(session->errorMessage());
        QVERIFY(!session->sourceFileURL());
        QVERIFY(rows().isEmpty());
        QVERIFY(!session->isLoadingFile());

        awaitTask(model->loadSource(QUrl::fromLocalFile(workPath(QStringLiteral("missing.gpx")))));
        QVERIFY2(session->errorMessage()->contains(QStringLiteral("missing.gpx")), qPrintable(*session->errorMessage()));

        load(QStringLiteral("good.gpx"), gpxWithWaypoints(waypoint(QStringLiteral("A"), 1, 1)));
        QVERIFY(!session->errorMessage());
        QCOMPARE(rows().size(), 1);
    }

    // The rows come from the shared list of hostile entries, so an entry added there is tried here
    // as well.
    void hostileSourcesAreRefused_data() { test::addHostileEntryRows(); }
    // Puts something other than a regular file under an ordinary GPX name and expects the load to
    // end with an error. A blocking open of a FIFO without a writer would hang, so the entry has
    // to be recognised before it is opened.
    void hostileSourcesAreRefused()
    {
        QFETCH(test::HostileEntry, entry);
        const QString path = workPath(QStringLiteral("x.gpx"));
        WL_MAKE_HOSTILE_ENTRY(entry, path);
        // Set up before the load starts, so that an opening during it is noticed. It may be null
        // for an entry that is no FIFO, which is why the last check tests the pointer first.
        const std::unique_ptr<test::FifoWatch> watch = test::watchHostileEntry(entry, path);
        awaitTask(model->loadSource(QUrl::fromLocalFile(path)));
        GeneratePOISession* session = model->session();
        // The whole message is compared: the file's name in curly quotes and then the reason for
        // this kind of entry. The reason comes from the same helper family as the entry, so the
        // two stay in step.
        QCOMPARE(session->errorMessage(),
            std::optional<QString>(QStringLiteral("The file \u201cx.gpx\u201d couldn\u2019t be read: ")
                + test::hostileEntryReason(entry)));
        QVERIFY(!session->sourceFileURL());
        QVERIFY(!session->isLoadingFile());
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }

    // The size is known from the file's metadata, so the refusal needs none of its content.
    void oversizedSourceIsRefusedUnread()
    {
        const QString path = workPath(QStringLiteral("huge.gpx"));
        QFile huge(path);
        // 4 << 30 is 4,294,967,296 bytes, or 4 GiB. The cast comes before the shift because the
        // result does not fit into a 32-bit int. Resizing an empty file sets the length without
        // storing that many bytes on a file system with sparse files.
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(4) << 30)); // sparse, nothing is written
        huge.close();
        awaitTask(model->loadSource(QUrl::fromLocalFile(path)));
        const std::optional<QString> error = model->session()->errorMessage();
        QVERIFY(error);
        QVERIFY2(error->contains(QStringLiteral("huge.gpx")) && error->contains(QStringLiteral("too large")),
            qPrintable(*error));
    }

    // The file type is chosen before the load here, so the load itself has to switch the alerts
    // on. It does so for the waypoint, which the default filter shows, and leaves the hidden route
    // point as it was.
    void tourGuideLoadTurnsOnAlertsOfVisibleRowsOnly()
    {
        model->setFileType(POIFileType::tourGuide);
        load(QStringLiteral("mixed.gpx"),
            gpxWithWaypoints(waypoint(QStringLiteral("W"), 1, 1),
                QStringLiteral("<rte><rtept lat=\"1\" lon=\"2\"><name>R</name></rtept></rte>")));
        QVERIFY(rows()[0].proximityAlertEnabled);
        QVERIFY(!rows()[1].proximityAlertEnabled);
    }

    // A later load wins: the rows of an earlier file never land after it.
    void secondLoadSupersedesTheFirst()
    {
        const QString first = workPath(QStringLiteral("first.gpx"));
        wl::test::writeFile(first, gpxWithWaypoints(waypoint(QStringLiteral("Old"), 1, 1)).toUtf8());
        const QString second = workPath(QStringLiteral("second.gpx"));
        wl::test::writeFile(second, gpxWithWaypoints(waypoint(QStringLiteral("New"), 1, 1)).toUtf8());
        // Both loads are under way before either is awaited, because a QCoro task starts running
        // when it is called. The second is then awaited first and the first last, so whatever the
        // older load still does happens after the newer one has finished. Rows and source must
        // both still be those of second.gpx.
        QCoro::Task<> a = model->loadSource(QUrl::fromLocalFile(first));
        QCoro::Task<> b = model->loadSource(QUrl::fromLocalFile(second));
        awaitTask(std::move(b));
        awaitTask(std::move(a));
        QCOMPARE(rows().size(), 1);
        QCOMPARE(rows()[0].name, QStringLiteral("New"));
        QCOMPARE(model->session()->sourceFileURL(), QUrl::fromLocalFile(second));
    }

    // ---- Linked files ----

    void linkedAssetsOfOnePoint_data()
    {
        // An empty expected path stands for "no such asset". The base folder is /f in every row
        // and no file is created there, so the results come from the text of the links alone and
        // say nothing about whether a file exists.
        QTest::addColumn<QString>("links");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("audio");
        // A sound counts when TourGuide is part of its path. The next rows show that the case of
        // the extension and of the marker does not matter, and that the marker may also begin the
        // file name, as in tourguide_A.WAV.
        QTest::newRow("relative jpg and tour guide mp3")
            << link("a.jpg") + link("TourGuide/a.mp3") << "/f/a.jpg" << "/f/TourGuide/a.mp3";
        QTest::newRow("upper-case extensions") << link("A.JPEG") + link("tourguide_A.WAV") << "/f/A.JPEG"
                                               << "/f/tourguide_A.WAV";
        // A PNG is not taken as the picture, and an MP3 without the TourGuide marker is not taken
        // as the sound, so a point with just these two gets neither.
        QTest::newRow("png and plain mp3 ignored") << link("a.png") + link("music/a.mp3") << "" << "";
        // A web address is passed over and does not use up the picture's place, so the local b.jpg
        // behind it is still found. Between two local pictures the first one stands.
        QTest::newRow("web address then file") << link("https://example.com/a.jpg") + link("b.jpg") << "/f/b.jpg"
                                               << "";
        QTest::newRow("first image wins") << link("one.jpg") + link("two.jpg") << "/f/one.jpg" << "";
        QTest::newRow("subfolder") << link("img/sub/c.jpg") << "/f/img/sub/c.jpg" << "";
        // A file URL is taken as an absolute path, whatever the base folder is. Whether such a
        // place may be read is decided later, when the model loads the file;
        // linksOutsideTheFolderAreRefused covers that.
        QTest::newRow("file url") << link("file:///elsewhere/d.jpg") << "/elsewhere/d.jpg" << "";
        QTest::newRow("escaped target") << link("Fish &amp; Chips.jpg") << "/f/Fish & Chips.jpg"
                                        << "";
        QTest::newRow("a link inside another field is not the point's")
            << QStringLiteral("<x:doc xmlns:x=\"urn:x\"><link href=\"x.jpg\"/></x:doc>") + link("y.jpg") << "/f/y.jpg"
            << "";
    }

    void linkedAssetsOfOnePoint()
    {
        QFETCH(QString, links);
        QFETCH(QString, image);
        QFETCH(QString, audio);
        // Calls the link reader directly, without a model or a GPX file, so the folder rules play
        // no part here.
        const GeneratePOIRows::LinkedAssets assets = GeneratePOIRows::linkedAssets(links, QStringLiteral("/f"));
        // cleanPath evens out spellings such as doubled separators before the comparison, and a
        // missing URL becomes the empty string used in the data rows.
        QCOMPARE(assets.imageURL ? QDir::cleanPath(assets.imageURL->toLocalFile()) : QString(), image);
        QCOMPARE(assets.audioURL ? QDir::cleanPath(assets.audioURL->toLocalFile()) : QString(), audio);
    }

    // A GPX file reaches only files in its own folder (or a granted one): a ".." step, an
    // absolute file URL or a symbolic link out of the folder is refused by name.
    void linksOutsideTheFolderAreRefused_data()
    {
        // A data function runs before init, when there is no temporary folder yet, so the absolute
        // address cannot be written here. The marker %OUTSIDE% stands in its place and the test
        // body fills it in.
        QTest::addColumn<QString>("href");
        QTest::newRow("dot-dot step") << "../secret/outside.jpg";
        QTest::newRow("absolute file url") << "file://%OUTSIDE%";
        QTest::newRow("symbolic link out") << "escape/outside.jpg";
    }

    // Loads one point whose link leads out of the folder and one whose link stays inside. The
    // first must lose its picture, be reported once and get the picture back after a grant, while
    // the second is not affected at all.
    void linksOutsideTheFolderAreRefused()
    {
        QFETCH(QString, href);
        const QString outside = workPath(QStringLiteral("secret/outside.jpg"));
        writeJPEG(outside);
        writeJPEG(workPath(QStringLiteral("ride/inside.jpg")));
        QDir().mkpath(workPath(QStringLiteral("ride")));
        // Makes ride/escape a symbolic link to the secret folder. The path ride/escape/outside.jpg
        // then looks as if it lay below ride, so comparing path texts would let it pass; the link
        // has to be resolved to see where it ends.
        QVERIFY(QFile::link(workPath(QStringLiteral("secret")), workPath(QStringLiteral("ride/escape"))));
        href.replace(QStringLiteral("%OUTSIDE%"), outside);

        load(QStringLiteral("ride/ride.gpx"),
            gpxWithWaypoints(waypoint(QStringLiteral("Hut"), 1, 1, link(href))
                + waypoint(QStringLiteral("Lake"), 1, 1, link("inside.jpg"))));
        QVERIFY(!rows()[0].imageURL);
        QCOMPARE(rows()[1].imageURL, QUrl::fromLocalFile(workPath(QStringLiteral("ride/inside.jpg"))));
        // One message for the one refused link, none for inside.jpg. It quotes the target as the
        // GPX file writes it, so the user can find it there, and the same text shows up in the
        // session's error message.
        QCOMPARE(model->refusedAssetMessages().size(), 1);
        QVERIFY(model->refusedAssetMessages()[0].contains(href));
        QVERIFY(model->session()->errorMessage()->contains(href));
        // The same question is asked again after the grant. The pair shows that the answer comes
        // from the granted folders and not from the file, which is there and readable both times.
        QVERIFY(!model->mayRead(QUrl::fromLocalFile(outside)));

        // The user grants the folder: the refused link is taken now.
        model->grantAssetFolderAccess(QUrl::fromLocalFile(workPath(QStringLiteral("secret"))));
        // The row has its picture without another load: granting a folder goes through the refused
        // links again and drops the messages that no longer hold.
        QVERIFY(rows()[0].imageURL);
        QVERIFY(model->refusedAssetMessages().isEmpty());
        QVERIFY(model->mayRead(QUrl::fromLocalFile(outside)));
    }

    // Follows the request for a folder from its first appearance through the chooser to a second
    // model that no longer needs to ask. None of the linked pictures exists on disk.
    void accessRequestAndRememberedGrant()
    {
        QString links;
        for (const QString& name : QStringList { "a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg" })
            links += waypoint(name, 1, 1, link(name));
        // A sixth point that links a.jpg a second time. The expected list names at most four files
        // and names none twice: e.jpg falls outside the four, and a.jpg appears once.
        links += waypoint(QStringLiteral("again"), 1, 1, link("a.jpg"));
        load(QStringLiteral("pics/pics.gpx"), gpxWithWaypoints(links));
        const std::optional<AssetAccessRequest> request = model->session()->assetAccessRequest();
        QVERIFY(request);
        QCOMPARE(request->referencedBasenames, (QStringList { "a.jpg", "b.jpg", "c.jpg", "d.jpg" }));
        // The folder of the GPX file is suggested, since the links are relative to it.
        QCOMPARE(request->suggestedDirectory, QUrl::fromLocalFile(workPath(QStringLiteral("pics"))));

        // The folder chooser answers with the suggested folder.
        struct Chooser : FileChooser {
            // Set by the test before the model asks. The request it was asked with is kept beside
            // it, for checking afterwards.
            QUrl answer;
            FileChooserRequest asked;
            // Answers at once, inside the call. The grant is therefore complete when
            // chooseAssetFolder returns, and the test needs no event loop to wait for it.
            void choose(const FileChooserRequest& request, Completion done) override
            {
                asked = request;
                done(answer);
            }
        };
        // The test keeps its own shared pointer after handing the chooser to the model, because it
        // reads the recorded request from it later.
        auto chooser = std::make_shared<Chooser>();
        chooser->answer = request->suggestedDirectory;
        model->setFileChooser(chooser);
        model->chooseAssetFolder();
        QCOMPARE(chooser->asked.kind, FileChooserRequest::Kind::openFolder);
        QVERIFY(!model->session()->assetAccessRequest());
        QVERIFY(model->activeAssetScopeURL());

        // The grant is remembered: a later load from that folder asks nothing.
        auto again = std::make_unique<GeneratePOIWindowViewModel>(services());
        // Written and loaded by hand, because load() would put the file into the first model
        // instead of the new one.
        wl::test::writeFile(workPath(QStringLiteral("pics/second.gpx")), gpxWithWaypoints(links).toUtf8());
        awaitTask(again->loadSource(QUrl::fromLocalFile(workPath(QStringLiteral("pics/second.gpx")))));
        QVERIFY(!again->session()->assetAccessRequest());
        QVERIFY(again->activeAssetScopeURL());

        // A file that links nothing never asks.
        load(QStringLiteral("plain/plain.gpx"), gpxWithWaypoints(waypoint(QStringLiteral("x"), 1, 1)));
        // No grant covers the plain folder, so the missing request is due to the file having no
        // links and not to a remembered permission.
        QVERIFY(!model->session()->assetAccessRequest());
    }

    // ---- Edits ----

    void alertDistanceIsClampedWhereEntered_data()
    {
        // The allowed range is 1 to 9999 metres, and a value outside it moves to the nearer end.
        // The column is 64 bits wide so that a number too big for the file's 16-bit field can be
        // entered.
        QTest::addColumn<qint64>("entered");
        QTest::addColumn<qint64>("stored");
        QTest::newRow("zero") << qint64(0) << qint64(1);
        QTest::newRow("negative") << qint64(-20) << qint64(1);
        QTest::newRow("largest") << qint64(9999) << qint64(9999);
        QTest::newRow("too large") << qint64(10000) << qint64(9999);
        // The clamp has to come before any narrowing. Cut to 16 bits, 70000 would become 70000 -
        // 65536 = 4464, a distance that looks valid and that nobody entered.
        QTest::newRow("past 16 bits") << qint64(70000) << qint64(9999);
    }

    // The same limits have to hold on both ways in. Row 0 takes the value through the edit of a
    // single row, and row 1 is touched only by the edit of all visible rows, so each check stands
    // for one path.
    void alertDistanceIsClampedWhereEntered()
    {
        QFETCH(qint64, entered);
        QFETCH(qint64, stored);
        load(QStringLiteral("one.gpx"),
            gpxWithWaypoints(waypoint(QStringLiteral("A"), 1, 1) + waypoint(QStringLiteral("B"), 1, 1)));
        model->setEntryProximityAlert(rows()[0].id, true, entered);
        QCOMPARE(rows()[0].proximityAlertDistanceMeters, stored);
        model->applyAlertDistanceToVisible(entered);
        QCOMPARE(rows()[1].proximityAlertDistanceMeters, stored);
    }

    // Three visible waypoints and two hidden route points go through every bulk edit. The first
    // three rows must show all of them and the last two must still have the values they were
    // loaded with.
    void bulkEditsTouchVisibleRowsOnly()
    {
        load(QStringLiteral("mixed.gpx"),
            gpxWithWaypoints(waypoint(QStringLiteral("W1"), 1, 1) + waypoint(QStringLiteral("W2"), 1, 1)
                    + waypoint(QStringLiteral("W3"), 1, 1),
                QStringLiteral("<rte><rtept lat=\"1\" lon=\"2\"/><rtept lat=\"1\" lon=\"3\"/></rte>")));
        model->applyAlertDistanceToVisible(50);
        model->deselectAllVisible();
        model->applySymbolToVisible(QStringLiteral("Anchor"));
        // Switching to tour guide turns on the alerts of the visible rows, and switching back to
        // standard does not turn them off again. The loop below therefore finds them enabled
        // although the type is standard in the end.
        model->setFileType(POIFileType::tourGuide);
        model->setFileType(POIFileType::standard);
        const QList<GeneratePOIEntry> all = rows();
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(all[i].proximityAlertDistanceMeters, 50);
            QVERIFY(!all[i].isIncluded);
            QCOMPARE(all[i].symbol, QStringLiteral("Anchor"));
            QVERIFY(all[i].proximityAlertEnabled);
        }
        for (int i = 3; i < 5; ++i) {
            QCOMPARE(all[i].proximityAlertDistanceMeters, 500);
            QVERIFY(all[i].isIncluded);
            QVERIFY(!all[i].proximityAlertEnabled);
        }
        // Showing the route points brings all five rows into view. Two of them are selected for
        // export: the route points, which the deselection passed over while they were hidden.
        model->session()->setIncludeRoutePoints(true);
        QCOMPARE(model->session()->visibleEntries().size(), 5);
        QCOMPARE(model->session()->includedEntries().size(), 2);
    }

    // ---- Spoken alerts ----

    void spokenAlertsForThreeRowsAreDecodableMP3()
    {
        // The names test what reaches the synthesizer: plain words, an accented letter, and a name
        // full of shell characters. The last must arrive as mere text to be spoken; the comparison
        // of the sound with the name would notice if a part were cut off or replaced.
        load(QStringLiteral("three.gpx"),
            gpxWithWaypoints(waypoint(QStringLiteral("Fuel stop"), 1, 1) + waypoint(QStringLiteral("Café Alpenrose"), 1, 2)
                + waypoint(QStringLiteral("Pass; rm -rf ~ $(reboot)"), 1, 3)));
        QStringList progress;
        // Notes each progress text in turn. The progress is optional and may be unset when the
        // signal comes, so the value is tested before it is read.
        connect(model->session(), &GeneratePOISession::generationProgressChanged, this, [&] {
            if (model->session()->generationProgress())
                progress.append(*model->session()->generationProgress());
        });
        awaitTask(model->generateTTSAudio());
        QCOMPARE(progress, (QStringList { "Generating audio 1/3…", "Generating audio 2/3…", "Generating audio 3/3…" }));
        QVERIFY(!model->session()->isGenerating());
        QVERIFY2(!model->session()->errorMessage(), qPrintable(model->session()->errorMessage().value_or(QString())));
        // Each row must have its own sound. The file is checked in two steps: that it is MP3 with
        // a duration above zero, and that what is heard matches the row's name.
        for (const GeneratePOIEntry& row : rows()) {
            QVERIFY(row.audioURL);
            const wl::test::ProbedAudio probed = wl::test::probeAudio(row.audioURL->toLocalFile());
            QCOMPARE(probed.codecName, QStringLiteral("mp3"));
            QVERIFY(probed.duration > 0);
            // The sound is the name as the synthesizer says it, not noise.
            const std::optional<QString> mismatch
                = wl::test::spokenAlertMismatch(wl::test::readFile(row.audioURL->toLocalFile()), row.name);
            QVERIFY2(!mismatch, qPrintable(row.name + QStringLiteral(": ") + mismatch.value_or(QString())));
        }
        // The model keeps track of the three temporary sounds and deletes them when asked. The
        // path of one is read before the clean-up, so that its absence on disk can be checked and
        // not just the emptied list.
        QCOMPARE(model->tempFilesToCleanUp().size(), 3);
        const QString first = rows()[0].audioURL->toLocalFile();
        model->cleanupTempFiles();
        QVERIFY(!QFile::exists(first));
        QVERIFY(model->tempFilesToCleanUp().isEmpty());
    }

    // A rendering that ends after its run was cancelled, or after another file was loaded,
    // lands nowhere and leaves no file behind.
    void lateSpeechLandsNowhere_data()
    {
        QTest::addColumn<bool>("reload");
        QTest::newRow("cancelled") << false;
        QTest::newRow("another file loaded") << true;
    }

    // Holds a rendering at the gate, ends its run in one of two ways, and only then lets the
    // rendering finish. The model must drop the late result instead of attaching it to a row,
    // which after a reload would belong to another file.
    void lateSpeechLandsNowhere()
    {
        QFETCH(bool, reload);
        SpeechGate gate;
        QStringList made;
        auto s = services();
        // Creates the file before it waits, so there really is something to leave behind. The
        // lambda refers to gate and made on the test's stack; that holds because the test awaits
        // the run before it returns.
        s.speech = [&gate, &made](QString) -> QCoro::Task<TemporaryAudioFile> {
            TemporaryAudioFile file = TemporaryAudioFile::create(QStringLiteral("test-speech"), QStringLiteral(".mp3"));
            made.append(file.path());
            wl::test::writeFile(file.path(), QByteArray("ID3"));
            co_await gate.opened();
            co_return file;
        };
        model = std::make_unique<GeneratePOIWindowViewModel>(s);
        const QString gpx = gpxWithWaypoints(waypoint(QStringLiteral("A"), 1, 1) + waypoint(QStringLiteral("B"), 1, 1));
        load(QStringLiteral("a.gpx"), gpx);
        // Not awaited yet: the call runs until the first rendering waits at the gate, then returns
        // with the run still open. The session must already be marked as busy at that point.
        QCoro::Task<> run = model->generateTTSAudio();
        QVERIFY(model->session()->isGenerating());
        if (reload)
            load(QStringLiteral("b.gpx"), gpx);
        else
            model->cancelAudioGeneration();
        // Checked while the gate is still closed. The busy state has to end as soon as the run is
        // cancelled or replaced, without waiting for the synthesizer.
        QVERIFY(!model->session()->isGenerating());
        QVERIFY(!model->isAudioGenerationRunning());
        // The order is what the test is about: the run was given up first, and its rendering
        // returns afterwards.
        gate.open();
        awaitTask(std::move(run));
        for (const GeneratePOIEntry& row : rows())
            QVERIFY(!row.audioURL);
        // Exactly one file was begun, so the run did not go on to point B after the late result.
        // That file is gone from disk too, and the model's list of temporary files does not
        // mention it.
        QCOMPARE(made.size(), 1);
        QVERIFY(!QFile::exists(made[0]));
        QVERIFY(model->tempFilesToCleanUp().isEmpty());
    }

    // The run for the rows stops at the first failure. A has its sound, B throws and C is not
    // tried, which makes two calls. An export with spoken names behaves differently: there a
    // silent name costs one point its sound and the rest go on, as silentNameCostsOnlyItsOwnSound
    // shows.
    void speechFailureNamesTheRowAndKeepsEarlierSounds()
    {
        auto s = services();
        int calls = 0;
        s.speech = [&calls](QString text) -> QCoro::Task<TemporaryAudioFile> {
            ++calls;
            // Fails for one chosen name, so that there is a success before the failure and a row
            // still waiting after it.
            if (text == QStringLiteral("B"))
                throw TTSPCMRecorder::RenderError::noAudioDelivered();
            TemporaryAudioFile file = TemporaryAudioFile::create(QStringLiteral("test-speech"), QStringLiteral(".mp3"));
            wl::test::writeFile(file.path(), QByteArray("ID3"));
            co_return file;
        };
        model = std::make_unique<GeneratePOIWindowViewModel>(s);
        load(QStringLiteral("abc.gpx"),
            gpxWithWaypoints(waypoint(QStringLiteral("A"), 1, 1) + waypoint(QStringLiteral("B"), 1, 1)
                + waypoint(QStringLiteral("C"), 1, 1)));
        awaitTask(model->generateTTSAudio());
        QCOMPARE(calls, 2);
        QVERIFY(rows()[0].audioURL);
        QVERIFY(!rows()[1].audioURL);
        QVERIFY(!rows()[2].audioURL);
        QVERIFY(model->session()->errorMessage()->startsWith(QStringLiteral("TTS failed for \"B\": ")));
    }

    // ---- Export ----

    void exportOverMTPToSimulatedNavigator()
    {
        // The picture and the sound are in place before the GPX file is loaded, at the relative
        // paths that the first point links.
        writeJPEG(workPath(QStringLiteral("ride/hut.jpg")));
        put(workPath(QStringLiteral("ride/TourGuide/hut.mp3")), spokenMP3);
        load(QStringLiteral("ride/ride.gpx"),
            gpxWithWaypoints(waypoint(QStringLiteral("Hut"), 47.25, 11.5,
                                 link("hut.jpg") + link("TourGuide/hut.mp3") + QStringLiteral("<sym>Anchor</sym>"))
                + waypoint(QStringLiteral("Pass"), 47.5, 11.75)));
        model->setFileType(POIFileType::tourGuide);
        // Gives the second point a distance other than the default of 500, so that the value read
        // back from the file can only come from this edit.
        model->setEntryProximityAlert(rows()[1].id, true, 250);
        int completed = 0;
        // Counts the calls, because the window's callback has to come once for one finished export
        // and not merely at least once.
        model->setOnGenerateComplete([&completed] { ++completed; });
        awaitTask(model->generate());
        GeneratePOISession* session = model->session();
        QVERIFY2(!session->errorMessage(), qPrintable(session->errorMessage().value_or(QString())));
        QVERIFY(session->shouldClose());
        QCOMPARE(completed, 1);

        // The file takes its name from the category, which is still the name of the GPX file
        // because nothing else was entered.
        const QByteArray written = navigatorGPI(QStringLiteral("ride.gpi"));
        QVERIFY(written != "<missing>");
        const QList<ParsedPOIWaypoint> points = readGPI(written);
        QCOMPARE(points.size(), 2);
        QCOMPARE(points[0].name, QStringLiteral("Hut"));
        QVERIFY(points[0].audioURL());
        QCOMPARE(points[0].images().size(), 1);
        QCOMPARE(points[1].proximityDistanceMeters, std::optional<quint16>(250));
        // Nothing staged is left in the download folder.
        QVERIFY(!QFile::exists(QDir(device->downloadDirectory()).filePath(QStringLiteral("ride.gpi"))));

        // A second opinion from a reader that shares no code with the parser above. It is
        // optional: without gpsbabel on the search path the block is skipped and the test still
        // passes.
        if (!QStandardPaths::findExecutable(QStringLiteral("gpsbabel")).isEmpty()) {
            const QString copy = workPath(QStringLiteral("readback.gpi"));
            wl::test::writeFile(copy, written);
            QProcess babel;
            babel.start(QStringLiteral("gpsbabel"),
                { QStringLiteral("-i"), QStringLiteral("garmin_gpi"), QStringLiteral("-f"), copy, QStringLiteral("-o"),
                    QStringLiteral("gpx"), QStringLiteral("-F"), QStringLiteral("-") });
            // Up to 30 seconds for the external program. The exit code is read after it has ended,
            // and "-F -" sends the converted GPX to standard output, where the two names are
            // looked for.
            QVERIFY(babel.waitForFinished(30000));
            QCOMPARE(babel.exitCode(), 0);
            const QString out = QString::fromUtf8(babel.readAllStandardOutput());
            QVERIFY2(out.contains(QStringLiteral("Hut")) && out.contains(QStringLiteral("Pass")), qPrintable(out));
        }
    }

    // "Auto-generate from name": every point of the written file speaks its own name, on the
    // navigator (over MTP, or a mounted volume whose storage has no POI folder yet) and in a
    // package of the library. Equal names share one sound.
    void exportWithSpokenNamesCarriesThem_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("navigator over MTP") << "mtp";
        QTest::newRow("mounted volume") << "volume";
        QTest::newRow("library package") << "library";
    }

    // One body for three targets. The branches at the top choose where the export goes, the ones
    // further down read the sounds back from there, and the comparisons at the end are the same
    // for all.
    void exportWithSpokenNamesCarriesThem()
    {
        QFETCH(QString, target);
        // The first and the third name are equal on purpose, and the one between them differs.
        // Equal names must end up with equal bytes and different names with different ones.
        const QStringList names { QStringLiteral("Fuel stop"), QStringLiteral("Hairpin bend"), QStringLiteral("Fuel stop") };
        QString points;
        // Moves each point by 0.01 degrees of latitude, to 47, 47.01 and 47.02, so the two points
        // called "Fuel stop" are still different places.
        for (int i = 0; i < names.size(); ++i)
            points += waypoint(names[i], 47 + i * 0.01, 11);
        load(QStringLiteral("ride/ride.gpx"), gpxWithWaypoints(points));
        GeneratePOISession* session = model->session();
        const QString volume = workPath(QStringLiteral("VOLUME"));
        // Without either branch the export goes to the simulated navigator over MTP. The volume is
        // created empty, so the export has to make its POI folder itself.
        if (target == u"volume") {
            QDir().mkpath(volume);
            session->setVolumeURL(QUrl::fromLocalFile(volume));
        } else if (target == u"library") {
            session->setTarget(GeneratePOITarget::library);
        }
        model->setFileType(POIFileType::tourGuide);
        session->setAutoGenerateTTS(true);
        awaitTask(model->generate());
        QVERIFY2(!session->errorMessage(), qPrintable(session->errorMessage().value_or(QString())));
        QVERIFY(session->shouldClose());

        QList<QByteArray> sounds;
        if (target == u"library") {
            // Loads the package through the store and resolves each sound's relative path against
            // it. Whether a point has a sound at all is checked first, because the optional is
            // dereferenced on the next line.
            const POIPackage package = awaitTask(POIPackageStore::shared().load(*session->lastGeneratedLibraryURL()));
            QCOMPARE(package.waypoints.size(), names.size());
            for (const POIPackageWaypoint& point : package.waypoints) {
                QVERIFY2(point.audioRelativePath, qPrintable(point.name));
                sounds.append(wl::test::readFile(package.assetURL(*point.audioRelativePath)->toLocalFile()));
            }
        } else {
            // Both device targets deliver a GPI file and differ merely in where it lies. From here
            // on they are read alike.
            const QByteArray gpi = target == u"mtp" ? navigatorGPI(QStringLiteral("ride.gpi"))
                                                    : wl::test::readFile(volume + QStringLiteral("/POI/ride.gpi"));
            const GPIFileParser::Result parsed = GPIFileParser::parseWaypoints(gpi, POISymbolBitmapCache::Scope {});
            QCOMPARE(parsed.waypoints.size(), names.size());
            for (const ParsedPOIWaypoint& point : parsed.waypoints) {
                QVERIFY2(point.audioURL(), qPrintable(point.name));
                sounds.append(wl::test::readFile(point.audioURL()->toLocalFile()));
            }
        }
        // Compares indexes 0 and 2, the equal names, byte for byte. The check against index 1 is
        // needed as well, since one sound used for every point would pass the first comparison.
        QCOMPARE(sounds[0], sounds[2]);
        QVERIFY(sounds[0] != sounds[1]);
        for (int i = 0; i < names.size(); ++i) {
            const std::optional<QString> mismatch = wl::test::spokenAlertMismatch(sounds[i], names[i]);
            QVERIFY2(!mismatch, qPrintable(names[i] + QStringLiteral(": ") + mismatch.value_or(QString())));
        }
        // The sounds made for the export are gone with it.
        QVERIFY(model->tempFilesToCleanUp().isEmpty());
    }

    // A name the synthesiser speaks as silence costs that point its sound only: the other
    // points go out with theirs, and the export says which point went out silent.
    void silentNameCostsOnlyItsOwnSound_data()
    {
        // Three targets with four names each make twelve rows: an empty name, a blank, three dots
        // and a star. The first two show nothing on screen, so they are described by the row,
        // counted from 1; the dots and the star are quoted as they are.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("silent");
        // How the line names the point: a name that shows nothing gives the point's row.
        QTest::addColumn<QString>("subject");
        const QString unnamed = QStringLiteral("Unnamed point in row 2");
        for (const char* target : { "mtp", "volume", "library" }) {
            for (const auto& [tag, name, subject] :
                std::initializer_list<std::tuple<const char*, QString, QString>> { { "empty", "", unnamed },
                    { "blank", " ", unnamed }, { "dots", "...", "..." },
                    { "star", QStringLiteral("\u2605"), QStringLiteral("\u2605") } })
                QTest::addRow("%s, %s", target, tag) << QString::fromLatin1(target) << name << subject;
        }
    }

    // Exports two points of which the second cannot be spoken. The export must succeed, name that
    // point in its warning and still carry the sound of the first.
    void silentNameCostsOnlyItsOwnSound()
    {
        QFETCH(QString, target);
        QFETCH(QString, silent);
        QFETCH(QString, subject);
        load(QStringLiteral("ride/ride.gpx"),
            gpxWithWaypoints(waypoint(QStringLiteral("Fuel stop"), 47, 11) + waypoint(QStringLiteral("Quiet"), 47.01, 11)));
        // The name is set through the model after the load, so that no default name given by the
        // loader can take the place of an empty one.
        model->setEntryName(rows()[1].id, silent);
        GeneratePOISession* session = model->session();
        const QString volume = workPath(QStringLiteral("VOLUME"));
        if (target == u"volume") {
            QDir().mkpath(volume);
            session->setVolumeURL(QUrl::fromLocalFile(volume));
        } else if (target == u"library") {
            session->setTarget(GeneratePOITarget::library);
        }
        model->setFileType(POIFileType::tourGuide);
        session->setAutoGenerateTTS(true);
        awaitTask(model->generate());

        QVERIFY2(!session->errorMessage(), qPrintable(session->errorMessage().value_or(QString())));
        const QString message = model->exportWarning().value_or(QString());
        // The message has a headline and one line for each thing left out. section with 0, 0 takes
        // the headline alone, whose beginning differs with the target, so its end is what gets
        // compared.
        QVERIFY2(message.section(u'\n', 0, 0).endsWith(QStringLiteral("It holds all 2 points, but not everything went in:")),
            qPrintable(message));
        // Everything after the first line break is compared in full, so a second complaint about
        // the same export would fail here. The text gives the point, the kind of asset, some
        // advice and then the synthesizer's own reason.
        QCOMPARE(message.section(u'\n', 1),
            subject
                + QStringLiteral(": audio (no spoken alert could be made from the point's name. Give it a name of "
                                 "words the voice can say, or choose a sound for it yourself. Detail: TTS produced "
                                 "no audio — the utterance may be empty or unsupported by the selected voice.)"));
        // The run is over, but the window is not told to close, because closing would take the
        // warning away before the rider has read it.
        QVERIFY(!session->shouldClose());
        QVERIFY(!session->isGenerating());

        // Maps each point's name to its sound, with an empty optional for a point that has none.
        // That keeps "no sound" apart from a sound file with no bytes in it.
        QHash<QString, std::optional<QByteArray>> sounds;
        if (target == u"library") {
            const POIPackage package = awaitTask(POIPackageStore::shared().load(*session->lastGeneratedLibraryURL()));
            QCOMPARE(package.waypoints.size(), 2);
            for (const POIPackageWaypoint& point : package.waypoints)
                sounds.insert(point.name, point.audioRelativePath
                        ? std::optional(wl::test::readFile(package.assetURL(*point.audioRelativePath)->toLocalFile()))
                        : std::nullopt);
        } else {
            const QByteArray gpi = target == u"mtp" ? navigatorGPI(QStringLiteral("ride.gpi"))
                                                    : wl::test::readFile(volume + QStringLiteral("/POI/ride.gpi"));
            const QList<ParsedPOIWaypoint> points = readGPI(gpi);
            QCOMPARE(points.size(), 2);
            for (const ParsedPOIWaypoint& point : points)
                sounds.insert(point.name, point.audioURL() ? std::optional(wl::test::readFile(point.audioURL()->toLocalFile()))
                                                           : std::nullopt);
        }
        // The silent point is the other one, whatever the file made of its name.
        QCOMPARE(sounds.size(), 2);
        // take removes the entry it returns, so the one left in the map is the silent point. The
        // size check before it makes sure that there is exactly one left.
        const std::optional<QByteArray> fuel = sounds.take(QStringLiteral("Fuel stop"));
        QVERIFY(fuel);
        QVERIFY(!sounds.begin().value());
        const std::optional<QString> mismatch = wl::test::spokenAlertMismatch(*fuel, QStringLiteral("Fuel stop"));
        QVERIFY2(!mismatch, qPrintable(mismatch.value_or(QString())));
        QVERIFY(model->tempFilesToCleanUp().isEmpty());
    }

    // A file that could not hold one sound per name is refused before a single name is spoken.
    void tooManyDistinctSpokenNamesAreRefusedFirst()
    {
        // Counts the calls of the speech function. The test wants it to stay at zero, which shows
        // that the limit is checked ahead of the slow work and not after it.
        int spoken = 0;
        auto s = services();
        s.speech = [&spoken](QString) -> QCoro::Task<TemporaryAudioFile> {
            ++spoken;
            TemporaryAudioFile file = TemporaryAudioFile::create(QStringLiteral("test-speech"), QStringLiteral(".mp3"));
            wl::test::writeFile(file.path(), QByteArray("ID3"));
            co_return file;
        };
        model = std::make_unique<GeneratePOIWindowViewModel>(s);
        QString points;
        // "Stop 0" to "Stop 255" are 256 different names, one more than the 255 sounds a file can
        // hold. They have to be different, since equal names would share a sound and stay below
        // the limit.
        for (int i = 0; i < 256; ++i)
            points += waypoint(QStringLiteral("Stop %1").arg(i), 47, 11);
        load(QStringLiteral("many.gpx"), gpxWithWaypoints(points));
        model->setFileType(POIFileType::tourGuide);
        model->session()->setAutoGenerateTTS(true);
        awaitTask(model->generate());
        QCOMPARE(spoken, 0);
        QCOMPARE(model->session()->errorMessage(),
            QStringLiteral("The points carry 256 different spoken alerts; a POI file holds at most 255."));
        QVERIFY(!model->session()->isGenerating());
        // The refusal also comes before any writing: the navigator has no file of that name
        // afterwards.
        QCOMPARE(navigatorGPI(QStringLiteral("many.gpi")), QByteArray("<missing>"));
    }

    // Replacing a file on the navigator must not cost the rider the old one when the new one
    // cannot be stored. Here the transfer fails for lack of room, and both the old file and the
    // local staging folder are checked afterwards.
    void uploadFailureLeavesTheOldFileByteForByte()
    {
        // The text is 25 bytes long, so the storage set up below has 25 + 100 = 125 bytes free,
        // too few for a GPI file with one point.
        const QByteArray old = "old GPI bytes, kept whole";
        device->navigator.addFile(QStringLiteral("POI/ride.gpi"), old);
        // The navigator has room for the old file but not for the new one beside it: the
        // navigator refuses the new file before the old one is touched.
        device->navigator.description()[QStringLiteral("storages")] = QJsonArray { wl::test::SimulatedNavigator::storage(
            wl::test::SimulatedNavigator::kStorage, QStringLiteral("Internal Storage"), QStringLiteral("internal"),
            32000000000ULL, quint64(old.size() + 100)) };
        // Activated again now that the old file and the small storage are in place, in the same
        // order as in init.
        device->navigator.activate();
        load(QStringLiteral("ride.gpx"), gpxWithWaypoints(waypoint(QStringLiteral("A"), 1, 1)));
        awaitTask(model->generate());
        QVERIFY(model->session()->errorMessage());
        QVERIFY(!model->session()->shouldClose());
        QVERIFY(!model->session()->isGenerating());
        // Equal bytes alone would not show that the old file was left in place, because it could
        // have been deleted and put back. The list of delete operations rules that out.
        QCOMPARE(navigatorGPI(QStringLiteral("ride.gpi")), old);
        QVERIFY(!device->operationNames(QStringLiteral("delete")).contains(QStringLiteral("ride.gpi")));
        // The copy staged for the upload is cleared away after a failure too, and not just after a
        // success.
        QVERIFY(!QFile::exists(QDir(device->downloadDirectory()).filePath(QStringLiteral("ride.gpi"))));
    }

    void exportOntoMountedVolume_data()
    {
        // The folder depends on the storage: POI on the internal one, Garmin/POI on the SD card.
        // Each is tried with the folder there and without it, so the SD card case has to create
        // two levels.
        QTest::addColumn<POIStorageLocation>("storage");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("folderThere");
        QTest::newRow("internal") << POIStorageLocation::internalStorage << "POI" << true;
        QTest::newRow("sd card") << POIStorageLocation::sdCard << "Garmin/POI" << true;
        QTest::newRow("internal without its POI folder") << POIStorageLocation::internalStorage << "POI" << false;
        QTest::newRow("sd card without its folders") << POIStorageLocation::sdCard << "Garmin/POI" << false;
    }

    // Writes onto a plain folder that stands in for a mounted navigator. Where the POI folder
    // exists, it already holds an Alps.gpi that has to be replaced.
    void exportOntoMountedVolume()
    {
        QFETCH(POIStorageLocation, storage);
        QFETCH(QString, folder);
        QFETCH(bool, folderThere);
        const QString volume = workPath(QStringLiteral("VOLUME"));
        QDir().mkpath(volume);
        if (folderThere) {
            QDir().mkpath(volume + u'/' + folder);
            wl::test::writeFile(volume + u'/' + folder + QStringLiteral("/Alps.gpi"), "old");
        }
        load(QStringLiteral("ride.gpx"), gpxWithWaypoints(waypoint(QStringLiteral("A"), 1, 1)));
        model->session()->setVolumeURL(QUrl::fromLocalFile(volume));
        model->session()->setStorage(storage);
        // The category differs from the name of the GPX file here, so the result has to be called
        // Alps.gpi and not ride.gpi.
        model->session()->setCategoryName(QStringLiteral("Alps"));
        awaitTask(model->generate());
        QVERIFY2(!model->session()->errorMessage(), qPrintable(model->session()->errorMessage().value_or(QString())));
        // Hidden files are listed as well, so a temporary file left beside the result would be
        // found. The next check parses the file, which the old content "old" could not pass.
        QCOMPARE(QDir(volume + u'/' + folder).entryList(QDir::Files | QDir::Hidden), QStringList { "Alps.gpi" });
        QCOMPARE(readGPI(wl::test::readFile(volume + u'/' + folder + QStringLiteral("/Alps.gpi"))).size(), 1);
    }

    // Deselecting the one visible row leaves nothing to write. The export has to end with a
    // message and without the busy state, and must not put an empty file on the navigator.
    void nothingSelectedWritesNothing()
    {
        load(QStringLiteral("ride.gpx"), gpxWithWaypoints(waypoint(QStringLiteral("A"), 1, 1)));
        model->deselectAllVisible();
        awaitTask(model->generate());
        QCOMPARE(model->session()->errorMessage(), QStringLiteral("No entries selected for export."));
        QVERIFY(!model->session()->isGenerating());
        QCOMPARE(navigatorGPI(QStringLiteral("ride.gpi")), QByteArray("<missing>"));
    }

    // A point whose picture is gone, or whose sound is a WAV the file cannot carry: the file
    // is written, but the export says what is missing and does not close as if all went well.
    void partialExportSaysWhatIsMissing_data()
    {
        // The links belong to the point "Gone". The removed column names a file that is deleted
        // after the load; it is empty where the file stays and is itself the trouble. Expected is
        // a part of the warning, from the point's name onwards.
        QTest::addColumn<QString>("links");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("picture gone") << link("gone.jpg") << "gone.jpg" << "Gone: image";
        QTest::newRow("wav sound") << link("TourGuide/gone.wav") << "" << "Gone: audio (\"gone.wav\" is a WAV sound";
        QTest::newRow("picture that does not decode")
            << link("broken.jpg") << "" << "Gone: image (\"broken.jpg\" could not be read as a picture)";
        // A library package's picture goes by the package's own number for it: the point is named.
        QTest::newRow("package picture that does not decode")
            << link("Cafes.wlpoi/images/6f3a0c52-93c4-4d8e-a1b2-0c5d7e9f1a2b.jpg") << ""
            << "Gone: image (its picture could not be read as a picture)";
    }

    // Creates the files of all the rows each time and lets the row's links choose which of them
    // counts. The second point, "Fine", has no assets, so the export has something complete to
    // write beside the incomplete point.
    void partialExportSaysWhatIsMissing()
    {
        QFETCH(QString, links);
        QFETCH(QString, removed);
        QFETCH(QString, expected);
        writeJPEG(workPath(QStringLiteral("ride/gone.jpg")));
        // Starts with the bytes of a JPEG header and goes on as plain text, so it looks like a
        // picture by its beginning but cannot be decoded. The space after \xE0 ends the hex
        // escape, which would otherwise take in any hex digits that follow.
        put(workPath(QStringLiteral("ride/broken.jpg")), QByteArray("\xFF\xD8\xFF\xE0 not a picture after all"));
        put(workPath(QStringLiteral("ride/Cafes.wlpoi/images/6f3a0c52-93c4-4d8e-a1b2-0c5d7e9f1a2b.jpg")),
            QByteArray("\xFF\xD8\xFF\xE0 not a picture after all"));
        put(workPath(QStringLiteral("ride/TourGuide/gone.wav")), "RIFF");
        load(QStringLiteral("ride/ride.gpx"),
            gpxWithWaypoints(waypoint(QStringLiteral("Gone"), 1, 1, links) + waypoint(QStringLiteral("Fine"), 1, 1)));
        model->setFileType(POIFileType::tourGuide);
        // Deleted after the load on purpose. The link was good when the row was made, so the loss
        // can come to light only when the export reads the file.
        if (!removed.isEmpty())
            QFile::remove(workPath(QStringLiteral("ride/") + removed));
        // The picture decoder notes the broken picture it was given, besides our message.
        std::optional<test::ExpectedMessage> decoderNote;
        // Without this announcement the decoder's warning would fail the test, because
        // initTestCase turns warnings into failures. It is set just for the rows that link a
        // broken picture; the others must stay quiet. The reset after generate ends the allowance
        // before the checks begin.
        if (links.contains(QStringLiteral("broken.jpg")) || links.contains(QStringLiteral("images/")))
            decoderNote.emplace(QtWarningMsg, QRegularExpression(QStringLiteral("^JPEG datastream contains no image")));
        awaitTask(model->generate());
        decoderNote.reset();
        QVERIFY2(!model->session()->errorMessage(), qPrintable(model->session()->errorMessage().value_or(QString())));
        const QString message = model->exportWarning().value_or(QString());
        // First where the file went, then what it lacks.
        QVERIFY2(message.startsWith(QStringLiteral("\"ride.gpi\" was saved on the navigator in POI (Internal Storage). "
                                                   "It holds all 2 points, but not everything went in:\n")),
            qPrintable(message));
        QVERIFY2(message.contains(expected), qPrintable(message));
        QVERIFY(!model->session()->shouldClose());
        // Both points are in the file: a missing picture or sound does not take its point along.
        QCOMPARE(readGPI(navigatorGPI(QStringLiteral("ride.gpi"))).size(), 2);
    }

    // A sound the package cannot carry as it is: the line says which point lost which file,
    // what the rider can do about it, and then the encoder's own words.
    void aStereoSoundSaysHowToMendIt()
    {
        QVERIFY(QDir().mkpath(workPath(QStringLiteral("ride"))));
        // Two channels at 44100 Hz for 0.2 seconds. The second channel is what the encoder objects
        // to, as its message about two channels shows.
        test::writeSine(workPath(QStringLiteral("ride/stereo.wav")), 44100, 2, 0.2);
        load(QStringLiteral("ride/ride.gpx"),
            gpxWithWaypoints(waypoint(QStringLiteral("Pass"), 47, 11) + waypoint(QStringLiteral("Hut"), 47.5, 11)));
        model->setFileType(POIFileType::tourGuide);
        // Chosen through the model, as the rider would do it, and not linked from the GPX file.
        model->setEntryAudio(rows()[0].id, QUrl::fromLocalFile(workPath(QStringLiteral("ride/stereo.wav"))));
        GeneratePOISession* session = model->session();
        session->setTarget(GeneratePOITarget::library);
        awaitTask(model->generate());
        QVERIFY2(!session->errorMessage(), qPrintable(session->errorMessage().value_or(QString())));
        const QString message = model->exportWarning().value_or(QString());
        QVERIFY2(message.section(u'\n', 0, 0).endsWith(QStringLiteral("It holds all 2 points, but not everything went in:")),
            qPrintable(message));
        // Compared in full, so the order is fixed as well: the point, the file, the advice and the
        // encoder's own message with the complete path.
        QCOMPARE(message.section(u'\n', 1),
            QStringLiteral("Pass: audio (\"stereo.wav\" was left out: sounds must be mono. Export it as mono from a "
                           "sound editor and choose it again. Detail: Failed to encode asset at ")
                + workPath(QStringLiteral("ride/stereo.wav"))
                + QStringLiteral(": MP3Encoder requires mono PCM input (got 2 channels).)"));
        // The package is there and holds both points, although one of them lost its sound.
        const POIPackage package = awaitTask(POIPackageStore::shared().load(*session->lastGeneratedLibraryURL()));
        QCOMPARE(package.waypoints.size(), 2);
    }

    // Rows the rider edited and then generated into a file that lacks something: the file
    // holds the rows as they stand, so closing has no edit to drop. An edit after it has.
    void aPartialExportLeavesNoEditToDiscard()
    {
        // The picture exists while the file is loaded and is deleted before the export. That makes
        // the export partial without touching the rows.
        writeJPEG(workPath(QStringLiteral("ride/gone.jpg")));
        load(QStringLiteral("ride/ride.gpx"),
            gpxWithWaypoints(
                waypoint(QStringLiteral("Gone"), 1, 1, link("gone.jpg")) + waypoint(QStringLiteral("Fine"), 1, 1)));
        model->setFileType(POIFileType::tourGuide);
        QFile::remove(workPath(QStringLiteral("ride/gone.jpg")));
        // A local copy that hides the member function rows() in this test. The changed name
        // reaches the session with setEntries, and from then on the model reports edited rows.
        QList<GeneratePOIEntry> rows = model->session()->entries();
        rows[1].name = QStringLiteral("Fine and renamed");
        model->session()->setEntries(rows);
        QVERIFY(model->hasEditedRows());
        awaitTask(model->generate());
        QVERIFY(model->exportWarning());
        QVERIFY(!model->session()->shouldClose());
        // The export ended with a warning and the window stays open, yet the rows count as
        // unedited, because the written file has the new name in it. What counts is whether the
        // rows are in a file and not whether every asset got there.
        QVERIFY(!model->hasEditedRows());
        rows = model->session()->entries();
        rows[1].name = QStringLiteral("Fine once more");
        model->session()->setEntries(rows);
        // The export sets a new starting point for the comparison and does not switch it off: the
        // next change is reported as an edit again.
        QVERIFY(model->hasEditedRows());
    }

    // A picture or sound that names no regular file is never opened, for every target; the
    // file still goes out, and the message names the point and the file. A picture that the
    // GPX file links (rather than one the rider chose) is named too: on load where it is a
    // link leading out of the GPX file's folder, and again when the file goes out.
    void hostileLinkedFilesAreNamedUnopened_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("asset");
        QTest::addColumn<test::HostileEntry>("entry");
        QTest::addColumn<bool>("linked");
        // For each target there are two assets times three kinds of entry, plus two pictures
        // linked from the GPX file. That makes 8 rows for each target and 24 in all.
        for (const char* target : { "mtp", "volume", "library" }) {
            for (const char* asset : { "picture", "sound" }) {
                for (const auto& [name, kind] : std::initializer_list<std::pair<const char*, test::HostileEntry>> {
                         { "FIFO", test::HostileEntry::fifo }, { "link to /dev/zero", test::HostileEntry::linkToDevZero },
                         { "folder", test::HostileEntry::folder } })
                    QTest::addRow("%s, %s, %s", target, asset, name)
                        << QString::fromLatin1(target) << QString::fromLatin1(asset) << kind << false;
            }
            for (const auto& [name, kind] : std::initializer_list<std::pair<const char*, test::HostileEntry>> {
                     { "FIFO", test::HostileEntry::fifo }, { "link to /dev/zero", test::HostileEntry::linkToDevZero } })
                QTest::addRow("%s, picture linked from the GPX file, %s", target, name)
                    << QString::fromLatin1(target) << QStringLiteral("picture") << kind << true;
        }
    }

    // Takes a point with a picture or sound that is no regular file through load and export. The
    // checks follow its way: what the load refuses, what the row keeps, what the warning says, and
    // that both points are written.
    void hostileLinkedFilesAreNamedUnopened()
    {
        QFETCH(QString, target);
        QFETCH(QString, asset);
        QFETCH(test::HostileEntry, entry);
        QFETCH(bool, linked);
        // The hostile entry has the name of an ordinary asset. The linked rows use the picture's
        // name, so the link to hut.jpg in the GPX file leads to it.
        const QString hostile = workPath(asset == u"picture" ? QStringLiteral("ride/hut.jpg") : QStringLiteral("ride/hut.mp3"));
        QVERIFY(QDir().mkpath(workPath(QStringLiteral("ride"))));
        WL_MAKE_HOSTILE_ENTRY(entry, hostile);
        // In place before the load, so that it covers the load as well as the export. A linked
        // FIFO could be opened in either.
        const std::unique_ptr<test::FifoWatch> watch = test::watchHostileEntry(entry, hostile);
        load(QStringLiteral("ride/ride.gpx"),
            gpxWithWaypoints(
                waypoint(QStringLiteral("Hut"), 47, 11, linked ? link(QStringLiteral("hut.jpg")) : QString())
                + waypoint(QStringLiteral("Pass"), 47.5, 11)));
        const QUuid hut = rows()[0].id;
        // A link to /dev/zero leads out of the GPX file's folder: it is said on load, and the
        // row is left without it.
        const bool leadsOut = linked && entry == test::HostileEntry::linkToDevZero;
        QCOMPARE(model->refusedAssetMessages(),
            leadsOut
                ? QStringList { QStringLiteral("The linked file \"hut.jpg\" of \"Hut\" lies outside the GPX file's "
                                               "folder and the folders you granted; it was not read.") }
                : QStringList {});
        // A linked FIFO lies inside the GPX file's folder, so the load keeps its address in the
        // row, and its kind is found out at the export. The link to /dev/zero is resolved on load,
        // found to lead outside and dropped. Rows without a link have no picture yet.
        QCOMPARE(
            rows()[0].imageURL, linked && !leadsOut ? std::optional<QUrl>(QUrl::fromLocalFile(hostile)) : std::nullopt);
        model->setFileType(POIFileType::tourGuide);
        // In the rows without a link the entry is set as if the rider had picked it. A linked
        // entry must not be set again, because then the link itself would no longer be what is
        // tested.
        if (!linked && asset == u"picture")
            model->setEntryImage(hut, QUrl::fromLocalFile(hostile));
        else if (!linked)
            model->setEntryAudio(hut, QUrl::fromLocalFile(hostile));
        GeneratePOISession* session = model->session();
        const QString volume = workPath(QStringLiteral("VOLUME"));
        if (target == u"volume") {
            QDir().mkpath(volume);
            session->setVolumeURL(QUrl::fromLocalFile(volume));
        } else if (target == u"library") {
            session->setTarget(GeneratePOITarget::library);
        }
        awaitTask(model->generate());
        QVERIFY2(!session->errorMessage(), qPrintable(session->errorMessage().value_or(QString())));
        const QString message = model->exportWarning().value_or(QString());
        // The headline and the start of the first complaint are matched as one text, line break
        // included, so the point "Hut" has to come directly after the headline.
        QVERIFY2(message.contains(QStringLiteral("It holds all 2 points, but not everything went in:\nHut: ")
                     + (asset == u"picture" ? QStringLiteral("image (") : QStringLiteral("audio ("))),
            qPrintable(message));
        // Two different reasons: a link that leads out of the folder is reported for its place,
        // everything else for the kind of entry it is. The first holds even though the row lost
        // its picture on load, so the export still knows of the refused link.
        QVERIFY2(
            message.contains(leadsOut ? QStringLiteral("image (\"hut.jpg\" lies outside the folders that may be read)")
                                      : test::hostileEntryReason(entry)),
            qPrintable(message));
        if (target == u"library") {
            const POIPackage package = awaitTask(POIPackageStore::shared().load(*session->lastGeneratedLibraryURL()));
            QCOMPARE(package.waypoints.size(), 2);
        } else {
            const QByteArray gpi = target == u"mtp" ? navigatorGPI(QStringLiteral("ride.gpi"))
                                                    : wl::test::readFile(volume + QStringLiteral("/POI/ride.gpi"));
            QCOMPARE(readGPI(gpi).size(), 2);
        }
        // Comes last, after the load, the export and the reading back, so that no step before it
        // can have opened the FIFO unnoticed.
        if (watch)
            QVERIFY(!watch->wasOpened());
    }

    // A package written whole closes the window and says where it went.
    void packageExportSaysWhereItWent_data()
    {
        // The folder below the library as a list of names. The message joins them with a slash and
        // leaves the folder out when the list is empty.
        QTest::addColumn<QStringList>("below");
        QTest::addColumn<QString>("expected");
        QTest::newRow("library root") << QStringList {} << "\"Alps.wlpoi\" was saved in the library's POI folder.";
        QTest::newRow("library folder") << QStringList { "Trips", "2026" }
                                        << "\"Alps.wlpoi\" was saved in the library's POI folder \"Trips/2026\".";
    }

    void packageExportSaysWhereItWent()
    {
        QFETCH(QStringList, below);
        QFETCH(QString, expected);
        load(QStringLiteral("ride.gpx"), gpxWithWaypoints(waypoint(QStringLiteral("A"), 1, 1)));
        GeneratePOISession* session = model->session();
        session->setTarget(GeneratePOITarget::library);
        // With an empty list the target folder is left unset, which is the ordinary case of a
        // package in the library's root.
        if (!below.isEmpty())
            session->setLibraryTargetFolder(below);
        session->setCategoryName(QStringLiteral("Alps"));
        awaitTask(model->generate());
        QVERIFY2(!session->errorMessage(), qPrintable(session->errorMessage().value_or(QString())));
        QVERIFY(session->shouldClose());
        QCOMPARE(model->completionMessage(), expected);
    }

    // A package named after a long category is built and saved beside its own name.
    void longCategoriesGoIntoTheLibrary_data()
    {
        // The first row, 168 letters, is kept as it is. The second is cut from 300 to 234 letters,
        // which makes 234 + 6 = 240 bytes together with ".wlpoi".
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("168 bytes") << QString(168, u'c') << QString(168, u'c') + QStringLiteral(".wlpoi");
        QTest::newRow("the longest name") << QString(300, u'c') << QString(234, u'c') + QStringLiteral(".wlpoi");
        // The limit counts UTF-8 bytes and not characters. This character takes four bytes, so 58
        // of them make 232 and a 59th would make 236, beyond the 234 that are allowed. The cut
        // falls between whole characters, and two bytes stay unused.
        QTest::newRow("emoji") << QStringLiteral("\U0001F3CD").repeated(70)
                               << QStringLiteral("\U0001F3CD").repeated(58) + QStringLiteral(".wlpoi");
    }

    // Generates into the library and then looks at the folder itself, because a name that is too
    // long would fail at the file system and not in the model.
    void longCategoriesGoIntoTheLibrary()
    {
        QFETCH(QString, category);
        QFETCH(QString, fileName);
        load(QStringLiteral("ride.gpx"), gpxWithWaypoints(waypoint(QStringLiteral("A"), 1, 1)));
        GeneratePOISession* session = model->session();
        session->setTarget(GeneratePOITarget::library);
        session->setCategoryName(category);
        awaitTask(model->generate());
        QVERIFY2(!session->errorMessage(), qPrintable(session->errorMessage().value_or(QString())));
        const QString library = applicationSupport() + QStringLiteral("/LibraryPOI");
        // The expected list has a single entry and hidden names are included, so a staging folder
        // left behind would fail the comparison.
        QCOMPARE(QDir(library).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList { fileName });
        POIPackageStore store;
        const POIPackage package = awaitTask(store.load(QUrl::fromLocalFile(library + u'/' + fileName)));
        QCOMPARE(package.waypoints.size(), 1);
    }

    void fileNamesAndCategoryNames_data()
    {
        // Each row gives the entered category and two results: the name for the file, which is
        // made fit for a file system, and the category as shown on the device, which is changed
        // far less.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("categoryName");
        // The blanks at both ends are dropped from both names. The colon becomes an underscore in
        // the file name and stays in the category.
        QTest::newRow("colon and blanks") << int(POICategoryMode::named) << "  Alps: North  " << "Alps_ North"
                                          << "Alps: North";
        // With a blank category the file is called "POI", while the category falls back to the
        // name of the source, "Tour".
        QTest::newRow("blank category") << int(POICategoryMode::named) << "   " << "POI" << "Tour";
        // In this mode the file is named after the source, because the entered category does not
        // describe the whole file. The category text itself is handed on unchanged.
        QTest::newRow("per symbol") << int(POICategoryMode::perSymbolType) << "Ignored" << "Tour" << "Ignored";
        // Two dots would mean the parent folder as a file name, so nothing usable remains and the
        // file is called "POI". As a category the text is harmless and stays.
        QTest::newRow("dots only") << int(POICategoryMode::named) << ".." << "POI" << "..";
        QTest::newRow("tab") << int(POICategoryMode::named) << "Alps\tNorth" << "Alps_North" << "Alps\tNorth";
        QTest::newRow("line break inside") << int(POICategoryMode::named) << "Alps\nNorth" << "Alps_North"
                                           << "Alps\nNorth";
        QTest::newRow("control character") << int(POICategoryMode::named) << QStringLiteral("A\u0001B") << "A_B"
                                            << QStringLiteral("A\u0001B");
        QTest::newRow("line separator") << int(POICategoryMode::named) << QStringLiteral("A\u2028B") << "A_B"
                                        << QStringLiteral("A\u2028B");
        // The package would be hidden, and never listed.
        QTest::newRow("leading dot") << int(POICategoryMode::named) << ".Fuel" << "Fuel" << ".Fuel";
        // This character and the zero-width space below are removed without an underscore in their
        // place. They have no visible width of their own, so the name reads the same letter for
        // letter without them.
        QTest::newRow("right-to-left override") << int(POICategoryMode::named) << QStringLiteral("Fuel\u202Eipg")
                                                << "Fuelipg" << QStringLiteral("Fuel\u202Eipg");
        QTest::newRow("zero-width space") << int(POICategoryMode::named) << QStringLiteral("Fu\u200Bel") << "Fuel"
                                          << QStringLiteral("Fu\u200Bel");
        QTest::newRow("emoji") << int(POICategoryMode::named) << QStringLiteral("\u26FD Fuel")
                               << QStringLiteral("\u26FD Fuel") << QStringLiteral("\u26FD Fuel");
        // Room is left for ".wlpoi" within what a file name may hold.
        QTest::newRow("300 characters") << int(POICategoryMode::named) << QString(300, u'c') << QString(234, u'c')
                                        << QString(300, u'c');
    }

    // The last check puts the finished name through safeComponent, which must hand it back
    // unchanged: the base name is already in its final form and does not become something else
    // when it is used as part of a path.
    void fileNamesAndCategoryNames()
    {
        QFETCH(int, mode);
        QFETCH(QString, category);
        QFETCH(QString, fileName);
        QFETCH(QString, categoryName);
        load(QStringLiteral("Tour.gpx"), gpxWithWaypoints(waypoint(QStringLiteral("A"), 1, 1)));
        model->session()->setCategoryMode(POICategoryMode(mode));
        model->session()->setCategoryName(category);
        QCOMPARE(model->exportBaseName(), fileName);
        QCOMPARE(model->resolvedCategoryName(), categoryName);
        QCOMPARE(safeComponent(model->exportBaseName()), std::optional<QString>(fileName));
    }

    // A new source names the category and the file as in a fresh window, after a clear or
    // straight away; a name the rider typed stays.
    void aNewSourceGivesItsOwnNames()
    {
        // Three files one after another, the second after a clear and the third directly on top of
        // the second. Each time the category has to follow the new file, so a name that came from
        // a file does not count as typed in.
        load(QStringLiteral("alps-stops.gpx"), gpxWithWaypoints(waypoint(QStringLiteral("A"), 1, 1)));
        QCOMPARE(model->session()->categoryName(), QStringLiteral("alps-stops"));
        model->clearSource();
        load(QStringLiteral("many-2500.gpx"), gpxWithWaypoints(waypoint(QStringLiteral("B"), 1, 1)));
        QCOMPARE(model->session()->categoryName(), QStringLiteral("many-2500"));
        QCOMPARE(model->exportBaseName(), QStringLiteral("many-2500"));
        load(QStringLiteral("lakes.gpx"), gpxWithWaypoints(waypoint(QStringLiteral("C"), 1, 1)));
        QCOMPARE(model->session()->categoryName(), QStringLiteral("lakes"));

        // A name set through the session counts as the rider's own. It outlasts both the clear and
        // the next load, where a name taken from a file would have been replaced.
        model->session()->setCategoryName(QStringLiteral("My Stops"));
        model->clearSource();
        load(QStringLiteral("passes.gpx"), gpxWithWaypoints(waypoint(QStringLiteral("D"), 1, 1)));
        QCOMPARE(model->session()->categoryName(), QStringLiteral("My Stops"));
    }

    // A run whose window was closed while it wrote, and opened again for another run, leaves
    // the new run's busy state and shows nothing of its own there.
    void lateRunLeavesTheReopenedWindowAlone()
    {
        // Two runs overlap on one model. The first is a library export without speech; the second
        // goes to the device with spoken names and is held at the gate, so it is certain to be
        // still running when the first one ends.
        SpeechGate gate;
        QStringList made;
        auto s = services();
        s.speech = [&gate, &made](QString) { return wl::test::gatedSpeech(&gate, &made); };
        model = std::make_unique<GeneratePOIWindowViewModel>(s);
        load(QStringLiteral("first.gpx"), gpxWithWaypoints(waypoint(QStringLiteral("A"), 1, 1)));
        model->session()->setTarget(GeneratePOITarget::library);
        // Started but not awaited, so the package is still being written when the window is closed
        // and opened again below.
        QCoro::Task<> first = model->generate();
        QVERIFY(model->session()->isGenerating());

        model->cancelGeneration();
        // Opens the window anew for the device while the first run is unfinished. From here on the
        // session belongs to the next run.
        model->prepareForWindow(GeneratePOITarget::device, true, false, std::nullopt, std::nullopt, std::nullopt, {});
        load(QStringLiteral("second.gpx"), gpxWithWaypoints(waypoint(QStringLiteral("B"), 1, 1)));
        model->setFileType(POIFileType::tourGuide);
        model->session()->setAutoGenerateTTS(true);
        QCoro::Task<> second = model->generate();
        QVERIFY(model->session()->isGenerating());

        awaitTask(std::move(first));
        // Cancelling did not stop the package from being written: it is complete in the library.
        // What the first run must not do is report itself in the reopened window, so the next
        // checks look for the second run's busy state and progress, and for no library address and
        // no error.
        QVERIFY(QFileInfo(applicationSupport() + QStringLiteral("/LibraryPOI/first.wlpoi")).isDir());
        QVERIFY(model->session()->isGenerating());
        QCOMPARE(model->session()->generationProgress(), std::optional<QString>(QStringLiteral("Generating audio 1/1…")));
        QVERIFY(!model->session()->lastGeneratedLibraryURL());
        QVERIFY(!model->session()->errorMessage());

        gate.open();
        awaitTask(std::move(second));
        QVERIFY(!model->session()->isGenerating());
        // Still empty after the second run as well, since that one went to the device and not to
        // the library.
        QVERIFY(!model->session()->lastGeneratedLibraryURL());
    }

    // Folder names of the library target stay below the library.
    void libraryFolderNamesStayInsideTheLibrary()
    {
        // A folder name of ".." would lead from LibraryPOI up to AppSupport. The export has to
        // fail with a message, and the last check looks in AppSupport itself, where the package
        // would have landed.
        load(QStringLiteral("ride.gpx"), gpxWithWaypoints(waypoint(QStringLiteral("A"), 1, 1)));
        model->session()->setTarget(GeneratePOITarget::library);
        model->session()->setLibraryTargetFolder(QStringList { QStringLiteral("..") });
        awaitTask(model->generate());
        QVERIFY(model->session()->errorMessage());
        QVERIFY(!model->session()->shouldClose());
        QVERIFY(QDir(applicationSupport()).entryList(QStringList { QStringLiteral("*.wlpoi") }).isEmpty());
    }

    void pickedFileIsLoadedAndOpeningStartsAfresh()
    {
        struct Chooser : FileChooser {
            QUrl answer;
            FileChooserRequest asked;
            void choose(const FileChooserRequest& request, Completion done) override
            {
                asked = request;
                done(answer);
            }
        };
        auto chooser = std::make_shared<Chooser>();
        chooser->answer = QUrl::fromLocalFile(workPath(QStringLiteral("picked.gpx")));
        wl::test::writeFile(workPath(QStringLiteral("picked.gpx")), gpxWithWaypoints(waypoint("P", 1, 1)).toUtf8());
        model->setFileChooser(chooser);
        // Returns no task to await, and the load it starts can end later. The next line therefore
        // runs the event loop until the row appears.
        model->pickSourceFile();
        QTRY_COMPARE(rows().size(), 1);
        QCOMPARE(chooser->asked.title, QStringLiteral("Select a GPX file to generate a POI file from"));

        int completed = 0;
        // Preparing the window drops the rows and the source of the earlier visit and takes over
        // the new target and library folder, so nothing from the picked file is carried along.
        model->prepareForWindow(GeneratePOITarget::library, false, false, std::nullopt, std::nullopt,
            QStringList { QStringLiteral("Trips") }, [&completed] { ++completed; });
        QVERIFY(rows().isEmpty());
        QVERIFY(!model->session()->sourceFileURL());
        QCOMPARE(model->session()->target(), GeneratePOITarget::library);
        QCOMPARE(model->session()->libraryTargetFolder(), QStringList { QStringLiteral("Trips") });
    }

    // Checks the naming and the content of a library package together. A package is already there
    // under a name that differs in case alone, and two exports follow one another.
    void packageInTheLibraryUnderAFreeName()
    {
        writeJPEG(workPath(QStringLiteral("ride/hut.jpg")));
        put(workPath(QStringLiteral("ride/TourGuide/hut.mp3")), spokenMP3);
        load(QStringLiteral("ride/ride.gpx"),
            gpxWithWaypoints(waypoint(QStringLiteral("Hut"), 47.25, 11.5, link("hut.jpg") + link("TourGuide/hut.mp3"))
                + waypoint(QStringLiteral("Pass"), 47.5, 11.75)));
        GeneratePOISession* session = model->session();
        session->setTarget(GeneratePOITarget::library);
        session->setCategoryName(QStringLiteral("Alps"));
        model->setFileType(POIFileType::tourGuide);
        const QString library = applicationSupport() + QStringLiteral("/LibraryPOI");
        // A package of the name in other letters is there already.
        QDir().mkpath(library + QStringLiteral("/alps.wlpoi"));
        // Serves as a mark: if the export wrote into the existing package, this text would be
        // gone.
        wl::test::writeFile(library + QStringLiteral("/alps.wlpoi/waypoints.gpx"), "keep");

        awaitTask(model->generate());
        QVERIFY2(!session->errorMessage(), qPrintable(session->errorMessage().value_or(QString())));
        // "Alps" counts as taken although the existing folder is written "alps", as both would be
        // the same name on a file system that ignores case. The first free number is 2.
        QCOMPARE(session->lastGeneratedLibraryURL(), QUrl::fromLocalFile(library + QStringLiteral("/Alps 2.wlpoi")));
        QCOMPARE(wl::test::readFile(library + QStringLiteral("/alps.wlpoi/waypoints.gpx")), QByteArray("keep"));

        const POIPackage package = awaitTask(POIPackageStore::shared().load(*session->lastGeneratedLibraryURL()));
        QCOMPARE(package.waypoints.size(), 2);
        // The settings of the export have to be found in the package again, along with the two
        // linked files of the first point. Its distance of 500 metres is the default, written
        // because the tour guide type switched the alert on.
        QCOMPARE(package.fileType, POIPackageFileType::tourGuide);
        QCOMPARE(package.categoryMode, POIPackageCategoryMode::named(QStringLiteral("Alps")));
        QVERIFY(package.waypoints[0].imageRelativePath);
        QVERIFY(package.waypoints[0].audioRelativePath);
        QCOMPARE(package.waypoints[0].proximityDistanceMeters, std::optional<qint64>(500));

        // Again: the next free name, the earlier package untouched.
        session->setShouldClose(false);
        // The same rows once more, without another load. With "Alps 2" now taken as well, the
        // package becomes "Alps 3", and the earlier one still loads with its two points.
        awaitTask(model->generate());
        QCOMPARE(session->lastGeneratedLibraryURL(), QUrl::fromLocalFile(library + QStringLiteral("/Alps 3.wlpoi")));
        QCOMPARE(awaitTask(POIPackageStore::shared().load(QUrl::fromLocalFile(library + QStringLiteral("/Alps 2.wlpoi"))))
                     .waypoints.size(),
            2);
    }

    // The package is built whole under a hidden staging name and appears in the library at
    // once, complete: while the build runs the library lists no package, and what a run
    // ended at that point leaves is a staging folder that the launch clean-up removes.
    void packageAppearsOnlyWhenWhole()
    {
        // Each sound is read on the shared pool, where the build is held.
        QList<GeneratePOIEntry> rows;
        // The builder takes the sounds separately from the rows, looked up by the row's id. Each
        // new entry brings an id of its own, so it can be used as the key straight away.
        QHash<QUuid, QUrl> audio;
        for (const QString& name : QStringList { "one", "two", "three" }) {
            GeneratePOIEntry row;
            row.name = name;
            row.symbol = QStringLiteral("Flag, Blue");
            const QString sound = workPath(QStringLiteral("s/%1.wav").arg(name));
            QDir().mkpath(QFileInfo(sound).path());
            // One channel at 22050 Hz for 0.3 seconds. It has to be mono, since the encoder
            // refuses stereo and the build would then report failures.
            wl::test::writeSine(sound, 22050, 1, 0.3);
            audio.insert(row.id, QUrl::fromLocalFile(sound));
            rows.append(row);
        }
        POIPackageStore store;
        const QString library = workPath(QStringLiteral("lib"));
        QDir().mkpath(library);
        // Includes hidden entries on purpose, because the staging folder is hidden and would not
        // show up otherwise.
        auto listed = [&library] {
            return QDir(library).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        };
        QStringList progress;
        // Stays empty until the build has returned, so it also tells whether the build came to its
        // end.
        std::optional<GeneratePOIPackageBuilder::Output> output;
        // Keeps the shared pool busy so that the build stops at its first sound. It is in an
        // optional so that it can be let go at a chosen moment, before the end of the scope.
        std::optional<test::HeldPool> held;
        held.emplace();
        // The coroutine uses the variables around it by reference, and it reaches them through
        // this lambda object. The lambda therefore has a name and lives on; called as a temporary,
        // it would be gone while the coroutine still needed it.
        auto run = [&]() -> QCoro::Task<> {
            output = co_await GeneratePOIPackageBuilder::build(rows, POIFileType::tourGuide, POICategoryMode::named,
                QStringLiteral("P"), audio, QUrl::fromLocalFile(library + QStringLiteral("/P.wlpoi")),
                [&progress](const QString& text) { progress.append(text); }, &store);
        };
        QCoro::Task<> building = run();
        // Tells the guard below whether the build has already been awaited, because a task that
        // was moved from cannot be awaited a second time.
        bool settled = false;
        // Whatever a check below finds, the build ends before the locals it writes go.
        const auto settle = qScopeGuard([&] {
            // The pool has to be released first. The build is waiting for it, so awaiting the
            // build with the pool still held would not come to an end.
            held.reset();
            if (settled)
                return;
            // The guard runs while the function is being left, where an exception that got out
            // would end the program. The failed check is already on record, so an error of the
            // build adds nothing here.
            try {
                awaitTask(std::move(building));
            } catch (...) {
            }
        });
        // Runs the event loop until the build reports the first sound. By then the points are
        // written and the build is stuck at the held pool, a state that does not change while the
        // test looks at it.
        QTRY_VERIFY(progress.contains(QStringLiteral("Attaching audio 1/3…")));

        // Midway: one hidden staging folder, with the points written in it.
        const QStringList midway = listed();
        QCOMPARE(midway.size(), 1);
        QVERIFY2(FolderSwap::isPackageStagingName(midway.first()), qPrintable(midway.first()));
        const QString staging = library + u'/' + midway.first();
        // Counts the opening tags, with the space after the name, so closing tags are not counted.
        // All three points are in the file before the first sound is attached.
        QCOMPARE(wl::test::readFile(staging + QStringLiteral("/waypoints.gpx")).count("<wpt "), 3);
        // The run ended here: what it left, as a copy, goes at the next launch.
        const QString killed = workPath(QStringLiteral("killed"));
        std::error_code ec;
        // The overload with an error code reports a failure there and does not throw, so it ends
        // up in the check below. The paths go through encodeName to get the file system's own
        // encoding.
        std::filesystem::copy(QFile::encodeName(library).toStdString(), QFile::encodeName(killed).toStdString(),
            std::filesystem::copy_options::recursive, ec);
        QVERIFY(!ec);
        // Makes sure that the copy has the same staging folder in it before the clean-up runs. An
        // empty copy would let the check after it pass without anything having been removed.
        QCOMPARE(QDir(killed).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), midway);
        FolderSwap::removeLeftoverPackageStaging(killed);
        QCOMPARE(QDir(killed).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

        // Lets the build go on. The flag is set before the await and not after it, so the guard
        // keeps away from the moved task even if the await throws.
        held.reset();
        settled = true;
        awaitTask(std::move(building));
        QVERIFY(output);
        QCOMPARE(output->failures, QStringList());
        QCOMPARE(output->url, QUrl::fromLocalFile(library + QStringLiteral("/P.wlpoi")));
        // The staging folder is gone and the package is the only entry, hidden ones included, so
        // it took the folder's place and was not put beside it.
        QCOMPARE(listed(), QStringList { "P.wlpoi" });
        const POIPackage package = awaitTask(store.load(output->url));
        QCOMPARE(package.waypoints.size(), 3);
        for (const POIPackageWaypoint& point : package.waypoints) {
            QVERIFY2(point.audioRelativePath, qPrintable(point.name));
            // The sources were WAV files. This shows that the package holds them as MP3 and not
            // merely under another name.
            QVERIFY(POIPackageStore::isCompatibleMP3(*package.assetURL(*point.audioRelativePath)));
        }
    }

    // A picture or a library symbol that cannot be put in costs only that file: the counts
    // go on, the point stays, and the failure names the point. A library symbol used twice
    // is embedded once, for both points.
    void packageBuildGoesOnPastFailedFiles()
    {
        // The pictures for "one" and "three" exist, the one for "two" does not. With the symbols
        // it is the other way round: "two" and "three" share one that is in the store, while "one"
        // names a symbol that is not there. So two different points each lose one thing.
        writeJPEG(workPath(QStringLiteral("p/one.jpg")));
        writeJPEG(workPath(QStringLiteral("p/three.jpg")));
        const QString customFolder = workPath(QStringLiteral("custom"));
        const QUuid shared = QUuid::createUuid();
        // Puts the bitmap where the store looks for it by its id. The package store below gets the
        // same folder in its options; without that it could not find the symbol.
        put(CustomSymbolStore::bmpURL(customFolder, shared).toLocalFile(), QByteArray("BM symbol bitmap"));
        const QUuid missing = QUuid::createUuid();
        QList<GeneratePOIEntry> rows;
        for (const QString& name : QStringList { "one", "two", "three" }) {
            GeneratePOIEntry row;
            row.name = name;
            row.symbol = QStringLiteral("Custom:") + shared.toString(QUuid::WithoutBraces);
            row.imageURL = QUrl::fromLocalFile(workPath(QStringLiteral("p/%1.jpg").arg(name)));
            rows.append(row);
        }
        // Replaces the symbol set in the loop by an id for which no bitmap was written.
        rows[0].symbol = QStringLiteral("Custom:") + missing.toString(QUuid::WithoutBraces);
        // An alert that is switched on with a distance of 0. The package leaves the distance out
        // in that case, as the check on the first point further down shows.
        rows[0].proximityAlertEnabled = true;
        rows[0].proximityAlertDistanceMeters = 0;
        QStringList progress;
        POIPackageStore store(POIPackageStore::Options { customFolder });
        const QString library = workPath(QStringLiteral("lib"));
        QDir().mkpath(library);
        const GeneratePOIPackageBuilder::Output output = awaitTask(GeneratePOIPackageBuilder::build(rows,
            POIFileType::standard, POICategoryMode::perSymbolType, QStringLiteral("x"), {},
            QUrl::fromLocalFile(library + QStringLiteral("/P.wlpoi")),
            [&progress](const QString& text) { progress.append(text); }, &store));
        // The order shows how the build works: row by row, first the picture and then the symbol.
        // A failed picture keeps its number, so the count still runs to 3/3. There are two symbol
        // lines for three rows: the first attempt fails, the second embeds the shared symbol, and
        // the third row uses it again without a new step.
        QCOMPARE(progress,
            (QStringList { "Writing package…", "Attaching image 1/3…", "Embedding library symbol…",
                "Attaching image 2/3…", "Embedding library symbol…", "Attaching image 3/3…", "Finalising package…" }));
        QCOMPARE(output.pointCount, 3);
        // One failure for each thing lost, in the order of the rows, and each begins with the
        // point's name and the kind of file.
        QCOMPARE(output.failures.size(), 2);
        QVERIFY(output.failures[0].startsWith(QStringLiteral("one: symbol")));
        QVERIFY(output.failures[1].startsWith(QStringLiteral("two: image")));
        const POIPackage package = awaitTask(store.load(output.url));
        QCOMPARE(package.waypoints.size(), 3);
        QVERIFY(package.waypoints[0].imageRelativePath);
        QVERIFY(!package.waypoints[1].imageRelativePath);
        QVERIFY(!package.waypoints[0].proximityDistanceMeters);
        // The point keeps the reference to the library symbol by its id, although the bitmap could
        // not be embedded. The other two points refer to one and the same file inside the package.
        QCOMPARE(package.waypoints[0].symbol.customSymbolId(), std::optional<QUuid>(missing));
        QVERIFY(package.waypoints[1].symbol.packageFileName());
        QCOMPARE(package.waypoints[2].symbol, package.waypoints[1].symbol);
        QCOMPARE(package.categoryMode, POIPackageCategoryMode::perSymbolType());

        // No rows: no package.
        bool refused = false;
        // An empty list of rows is an error and throws, unlike a file that cannot be put in. The
        // text of the exception is checked too, so another failure would not count as the refusal
        // that is wanted.
        try {
            awaitTask(GeneratePOIPackageBuilder::build({}, POIFileType::standard, POICategoryMode::named, {}, {},
                QUrl::fromLocalFile(library + QStringLiteral("/Empty.wlpoi")), {}, &store));
        } catch (const std::exception& error) {
            refused = QString::fromUtf8(error.what()).contains(QStringLiteral("zero entries"));
        }
        QVERIFY(refused);
        // Nothing may be left at the target either: an empty package would be listed in the
        // library without a single point.
        QVERIFY(!QFileInfo::exists(library + QStringLiteral("/Empty.wlpoi")));
    }

    void packageSymbolReferences_data()
    {
        // How a row's symbol text is written in a package. Names are trimmed, a valid id is
        // rewritten in capital letters, and a reference to a file in the package is kept as it is.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("standard") << " Anchor " << "Anchor";
        QTest::newRow("custom") << "Custom:6f9619ff-8b86-d011-b42d-00cf4fc964ff"
                                << "Custom:6F9619FF-8B86-D011-B42D-00CF4FC964FF";
        // Without a valid id there is nothing to refer to, so the default flag takes its place.
        // Loading a GPX file is more lenient and keeps such a text in the row, so this is where it
        // gets replaced.
        QTest::newRow("malformed custom") << "Custom:nope" << "Flag, Blue";
        QTest::newRow("package") << "Package:symbol-001.bmp" << "Package:symbol-001.bmp";
    }

    // Encodes the reference again to compare it as text, which covers the reading and the writing
    // of the notation in one step.
    void packageSymbolReferences()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(GeneratePOIPackageBuilder::symbolReference(text).encoded(), encoded);
    }
};

// The moc output is included after this line because the test class, with its Q_OBJECT, is defined
// in this source file and not in a header. Without the include the class's meta-object code would
// be missing at link time.
WL_TEST_GUI_MAIN(GeneratePOIWindowViewModelTest)
#include "tst_GeneratePOIWindowViewModel.moc"
