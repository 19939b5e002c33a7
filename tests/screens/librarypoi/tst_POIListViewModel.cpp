// The navigator's POI list: GPI files of a simulated zumo XT2 over MTP and of a mounted
// volume, on internal storage and the SD card, opened, parsed and shown on the map; the
// storage remembered; loads overtaken by a newer choice dropped.
#include "formats/gpi/GPIFileBuilder.h"
#include "formats/poi/POIFileService.h"
#include "platform/GuardedFileRead.h"
#include "platform/SettingsKeys.h"
#include "screens/librarypoi/POIListViewModel.h"
#include "screens/map/MapViewModel.h"
#include "tests/device/DeviceServiceFixture.h"
#include "tests/formats/gpi/GPITestEnvironment.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace wl;
using wl::test::awaitTask;

namespace {

// One simulated navigator, one temporary volume and the list model under test, built anew for a
// single test. Members are constructed in the order written and destroyed in reverse, so the model
// goes first, while the map, the settings and the device service it was given still exist. Keep
// that order when adding a member.
struct DeviceList {
    test::DeviceServiceFixture device;
    test::GPITestEnvironment symbols;
    QTemporaryDir volume;
    // Shared between the model and the tests, so a test can plant a raw value here or read back
    // what the model stored.
    std::shared_ptr<Settings> settings
        = std::make_shared<Settings>(device.home() + QStringLiteral("/list.ini"));
    MapViewModel map { settings.get() };
    // The initializer calls services(), which reads the settings and the device, so both have to
    // be declared above this member.
    POIListViewModel model { services() };

    DeviceList()
    {
        model.setMapViewModel(&map);
        device.navigator.activate();
    }

    POIListViewModel::Services services()
    {
        // The fixture owns the device service. The empty deleter lets the model hold it as a
        // shared pointer without deleting it a second time.
        return { settings,
            std::shared_ptr<GarminDeviceService>(device.service.get(), [](GarminDeviceService*) {}),
            std::make_shared<POIFileService>(), device.downloadDirectory() };
    }

    // Builds the bytes of a GPI file with one point for each name, in the order given. The
    // latitude is raised before each use, so the names Espresso and Latte land at 46.01 and 46.02,
    // both at longitude 7.5. No two points of a file share a position, which lets a test tell from
    // the map's centre which one was chosen.
    QByteArray gpi(const QStringList& names) const
    {
        QList<POIImportEntry> entries;
        double latitude = 46;
        for (const QString& name : names)
            entries.append(test::poi(name, latitude += 0.01, 7.5, QStringLiteral("Flag, Blue")));
        return symbols.builder().buildNow(QStringLiteral("POI"), entries, false);
    }

    void writeOnVolume(const QString& relative, const QByteArray& bytes) const
    {
        // The path is relative to the root of the volume. Its folders are created first, since
        // writing a file does not make them.
        const QString path = volume.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        test::writeFile(path, bytes);
    }

    QStringList fileNames() const
    {
        QStringList names;
        for (const POIFileItem& file : model.poiFiles())
            names.append(file.name);
        return names;
    }

    // Gives an empty list both when nothing is loaded and when a loaded file has no points. Tests
    // that depend on the difference ask loadedWaypoints() itself.
    QStringList waypointNames() const
    {
        QStringList names;
        for (const ParsedPOIWaypoint& waypoint : model.loadedWaypoints().value_or(QList<ParsedPOIWaypoint>()))
            names.append(waypoint.name);
        return names;
    }
};

} // namespace

// Qt Test runs the private slots as tests, after initTestCase, and takes the rows of a test from
// the slot of the same name ending in _data. Each test builds its own DeviceList, so no settings,
// files or open selection carry over.
class TestPOIListViewModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }


    void theStorageIsRememberedInTheUserDefaults()
    {
        DeviceList t;
        QCOMPARE(t.model.storageLocation(), POIStorageLocation::internalStorage);
        // A stored text that names no storage is read as internal storage, the same as no stored
        // value at all.
        t.settings->setValue(SettingsKeys::poiStorageLocation, QStringLiteral("somewhere"));
        QCOMPARE(t.model.storageLocation(), POIStorageLocation::internalStorage);
        QSignalSpy changed(&t.model, &POIListViewModel::storageLocationChanged);
        t.model.setStorageLocation(POIStorageLocation::sdCard);
        // The choice is kept as text, so renaming "sdCard" would lose the choice already stored in
        // users' settings.
        QCOMPARE(t.settings->string(SettingsKeys::poiStorageLocation), std::optional<QString>(QStringLiteral("sdCard")));
        QCOMPARE(t.model.storageLocationText(), QStringLiteral("sdCard"));
        QCOMPARE(changed.count(), 1);
    }

    void listsAndOpensTheFilesOfAMountedVolume_data()
    {
        QTest::addColumn<QString>("storage");
        QTest::addColumn<QString>("folder");
        QTest::newRow("internal") << QStringLiteral("internal") << QStringLiteral("POI");
        // The lower-case folder has to be found on a case-sensitive file system too.
        QTest::newRow("sd card, folders in another case") << QStringLiteral("sdCard") << QStringLiteral("garmin/poi");
    }

    void listsAndOpensTheFilesOfAMountedVolume()
    {
        QFETCH(QString, storage);
        QFETCH(QString, folder);
        DeviceList t;
        t.writeOnVolume(folder + QStringLiteral("/Cafes.gpi"), t.gpi({ "Espresso", "Latte" }));
        // Not GPI data at all, yet it is listed below, because the listing goes by the file name
        // and does not depend on the contents.
        t.writeOnVolume(folder + QStringLiteral("/10.gpi"), "no points in here");
        t.writeOnVolume(folder + QStringLiteral("/9.GPI"), t.gpi({ "Nine" }));
        t.writeOnVolume(folder + QStringLiteral("/notes.txt"), "x");
        t.model.setStorageLocationText(storage);
        t.model.configure(TripSource::volume(QUrl::fromLocalFile(t.volume.path())));
        awaitTask(t.model.loadFiles());
        QVERIFY(!t.model.errorMessage());
        // Names come without their extension, .GPI counts as well as .gpi, and notes.txt is left
        // out. Numbers sort by value: 9 stands before 10, where a plain text sort would put 10
        // first. The positions used below rest on this order: 1 is the file without points, 2 is
        // Cafes.
        QCOMPARE(t.fileNames(), (QStringList { "9", "10", "Cafes" }));

        const QByteArray output = test::captureStandardOutput([&] { awaitTask(t.model.selectFile(t.model.poiFiles().at(2))); });
        QCOMPARE(t.waypointNames(), (QStringList { "Espresso", "Latte" }));
        QCOMPARE(t.map.poiAnnotations()->size(), 2);
        QVERIFY(output.contains("[GPI] loadPOIContent: parseWaypoints returned 2 waypoints"));
        t.model.selectWaypoint(t.model.loadedWaypoints()->at(1));
        // The expected latitude comes from the parsed waypoint and not from the 46.02 put in, so
        // rounding in the file format cannot upset the comparison.
        QCOMPARE(t.map.lastKnownRegion()->centre.latitude, t.model.loadedWaypoints()->at(1).coordinate.latitude);
        // Showing all the points again gives up the single one selected before.
        t.model.showWaypointsOnMap();
        QVERIFY(!t.model.selectedWaypoint());

        // A file without readable points is an empty list, not a failure.
        awaitTask(t.model.selectFile(t.model.poiFiles().at(1)));
        // QVERIFY leaves the test when it fails, so the next line never dereferences an empty
        // optional.
        QVERIFY(t.model.loadedWaypoints().has_value());
        QVERIFY(t.model.loadedWaypoints()->isEmpty());
    }

    // A navigator's file read short of its points says how many were read and why the
    // others were not, until a file read whole is opened; a scrambled one says why it shows
    // nothing.
    void aFileReadShortSaysSo()
    {
        DeviceList t;
        const QByteArray whole = t.gpi({ "Espresso", "Latte" });
        t.writeOnVolume(QStringLiteral("POI/Cafes.gpi"), whole);
        // Ends the file just before the first occurrence of the second name. The notice expected
        // below counts 0 points, so the cut costs Espresso too, not only Latte.
        t.writeOnVolume(QStringLiteral("POI/Cut.gpi"), whole.left(whole.indexOf("Latte")));
        QByteArray scrambled = whole;
        // This one byte is the only difference from Cafes.gpi, so the notice about scrambling can
        // come from nothing else.
        scrambled[21] = char(5);
        t.writeOnVolume(QStringLiteral("POI/Scrambled.gpi"), scrambled);
        t.model.configure(TripSource::volume(QUrl::fromLocalFile(t.volume.path())));
        awaitTask(t.model.loadFiles());
        QCOMPARE(t.fileNames(), (QStringList { "Cafes", "Cut", "Scrambled" }));

        test::captureStandardOutput([&] { awaitTask(t.model.selectFile(t.model.poiFiles().at(1))); });
        QVERIFY2(t.model.readNotice().startsWith(QStringLiteral("Not every point of this file could be read: 0 points "
                                                                "of the file could be read. The file is cut short")),
            qPrintable(t.model.readNotice()));
        test::captureStandardOutput([&] { awaitTask(t.model.selectFile(t.model.poiFiles().at(2))); });
        QVERIFY2(t.model.readNotice().startsWith(QStringLiteral("This POI file is scrambled")),
            qPrintable(t.model.readNotice()));
        // The whole file is opened last on purpose: its empty notice shows that the one left by
        // the scrambled file was cleared.
        test::captureStandardOutput([&] { awaitTask(t.model.selectFile(t.model.poiFiles().at(0))); });
        QCOMPARE(t.waypointNames(), (QStringList { "Espresso", "Latte" }));
        QCOMPARE(t.model.readNotice(), QString());
    }

    // An entry of the POI folder that is no file, or a link leading off the volume, is listed
    // as every entry is, but opening it says why it shows nothing; a FIFO is never opened.
    void poiFilesThatCannotBeReadSayWhy_data()
    {
        test::addHostileEntryRows();
        // The value -1 marks a case that the test below sets up itself, apart from the shared
        // rows.
        QTest::newRow("link leading off the volume") << test::HostileEntry(-1);
    }
    void poiFilesThatCannotBeReadSayWhy()
    {
        QFETCH(test::HostileEntry, entry);
        DeviceList t;
        const QString path = t.volume.filePath(QStringLiteral("POI/x.gpi"));
        QVERIFY(QDir().mkpath(t.volume.filePath(QStringLiteral("POI"))));
        // Declared outside the branch because the folder is deleted with this object; the link's
        // target has to exist until the test ends.
        QTemporaryDir elsewhere;
        QString reason;
        if (entry == test::HostileEntry(-1)) {
            // The target is a good file with one point, so only the place the link leads to can be
            // the reason for refusing it.
            test::writeFile(elsewhere.filePath(QStringLiteral("x.gpi")), t.gpi({ "Away" }));
            QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("x.gpi")), path));
            reason = linkLeadsOutReason(t.volume.path());
        } else {
            WL_MAKE_HOSTILE_ENTRY(entry, path);
            // The link to the zero device also leads off the volume, so it is refused for that
            // reason, like the link made above.
            reason = entry == test::HostileEntry::linkToDevZero ? linkLeadsOutReason(t.volume.path())
                                                                : test::hostileEntryReason(entry);
        }
        // The watch starts before the listing, so an opening by loadFiles() would count as well as
        // one by selectFile(). It can be null, which the last check allows for.
        const std::unique_ptr<test::FifoWatch> watch = test::watchHostileEntry(entry, path);
        t.model.configure(TripSource::volume(QUrl::fromLocalFile(t.volume.path())));
        awaitTask(t.model.loadFiles());
        QVERIFY(!t.model.errorMessage());
        QCOMPARE(t.fileNames(), QStringList { "x" });
        test::captureStandardOutput([&] { awaitTask(t.model.selectFile(t.model.poiFiles().at(0))); });
        // A failed read leaves no list at all, unlike a readable file without points, which gives
        // an empty one.
        QVERIFY(!t.model.loadedWaypoints());
        QCOMPARE(t.model.errorMessageText(), QStringLiteral("The file \u201cx.gpi\u201d couldn\u2019t be read: ") + reason);
        // The waypoint list, where the rider looks, names the reason too.
        QCOMPARE(t.model.loadFailure(), t.model.errorMessageText());
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }

    void aVolumeWithoutThePOIFolderSaysSo()
    {
        DeviceList t;
        t.model.configure(TripSource::volume(QUrl::fromLocalFile(t.volume.path())));
        awaitTask(t.model.loadFiles());
        QCOMPARE(t.model.errorMessageText(), QStringLiteral("POI directory not found: ") + t.volume.filePath(QStringLiteral("POI")));
        QVERIFY(t.model.poiFiles().isEmpty());
        // Loading has to end on the failing path too.
        QVERIFY(!t.model.isLoading());
    }

    void listsAndOpensTheFilesOfTheNavigatorOverMTP()
    {
        DeviceList t;
        t.device.navigator.addFile(QStringLiteral("POI/Cafes.gpi"), t.gpi({ "Espresso", "Latte", "Mocha" }));
        t.device.navigator.addFile(QStringLiteral("POI/readme.txt"), "x");
        t.model.configure(TripSource::mtp(QStringLiteral("zumo XT2")));
        awaitTask(t.model.loadFiles());
        QVERIFY2(!t.model.errorMessage(), qPrintable(t.model.errorMessageText()));
        QCOMPARE(t.fileNames(), (QStringList { "Cafes" }));
        QVERIFY(t.model.poiFiles().at(0).mtpMetadata.has_value());
        awaitTask(t.model.selectFile(t.model.poiFiles().at(0)));
        QCOMPARE(t.waypointNames(), (QStringList { "Espresso", "Latte", "Mocha" }));
        QCOMPARE(t.map.poiAnnotations()->size(), 3);

        // The SD card of a navigator with one storage has no Garmin/POI folder: empty, no error.
        t.model.setStorageLocation(POIStorageLocation::sdCard);
        awaitTask(t.model.loadFiles());
        // The Cafes entry of the earlier listing must be gone as well.
        QVERIFY(t.model.poiFiles().isEmpty());
        QVERIFY(!t.model.errorMessage());
    }

    // The list empties the map's POI markers it put there itself; a list with nothing open
    // (a source dropped a second time) leaves the markers of the library's package alone.
    void clearingTakesAwayOnlyTheListsOwnMarkers()
    {
        DeviceList t;
        t.device.navigator.addFile(QStringLiteral("POI/Cafes.gpi"), t.gpi({ "Espresso", "Latte" }));
        t.model.configure(TripSource::mtp(QStringLiteral("zumo XT2")));
        awaitTask(t.model.loadFiles());
        awaitTask(t.model.selectFile(t.model.poiFiles().at(0)));
        QCOMPARE(t.map.poiAnnotations()->size(), 2);
        t.model.configure(std::nullopt);
        QVERIFY(!t.map.poiAnnotations());

        // Put on the map directly and not through the model, as another part of the program would
        // do it.
        const POIAnnotation hut { QUuid::createUuid(), QStringLiteral("Hut"), { 46.5, 8.25 }, QStringLiteral("mappin"),
            std::nullopt };
        t.map.showPOIs({ hut });
        t.model.configure(std::nullopt);
        t.model.clearSelection();
        QVERIFY(t.map.poiAnnotations());
        QCOMPARE(t.map.poiAnnotations()->size(), 1);
    }

    void withoutANavigatorTheListSaysNoDeviceFound()
    {
        DeviceList t;
        t.device.navigator.description()[QStringLiteral("vendorId")] = 1234;
        // The constructor has already activated the navigator with its usual description, so it is
        // activated again after the change.
        t.device.navigator.activate();
        t.model.configure(TripSource::mtp(QStringLiteral("zumo XT2")));
        awaitTask(t.model.loadFiles());
        QCOMPARE(t.model.errorMessageText(), QStringLiteral("No device found"));
        QVERIFY(t.model.poiFiles().isEmpty());
    }

    void otherSourcesListNothing()
    {
        DeviceList t;
        // The same kind of folder as in the volume tests, but as a directory source: here the lack
        // of a POI folder is no error.
        t.model.configure(TripSource::directory(QUrl::fromLocalFile(t.volume.path())));
        awaitTask(t.model.loadFiles());
        QVERIFY(t.model.poiFiles().isEmpty());
        QVERIFY(!t.model.errorMessage());
        QVERIFY(!t.model.isLoading());
    }

    void aLoadOvertakenByANewerChoiceIsDropped()
    {
        DeviceList t;
        t.device.navigator.addFile(QStringLiteral("POI/Slow.gpi"), t.gpi({ "Slow" }));
        // Holds each download back by 400 milliseconds, so the file is still on its way when the
        // selection is cleared.
        t.device.navigator.setFaults(QJsonObject { { "delayMilliseconds", QJsonObject { { "download", 400 } } } });
        t.model.configure(TripSource::mtp(QStringLiteral("zumo XT2")));
        awaitTask(t.model.loadFiles());
        QCOMPARE(t.fileNames(), (QStringList { "Slow" }));
        QSignalSpy loaded(&t.model, &POIListViewModel::contentLoaded);
        // A QCoro task starts running at once and returns at its first suspension, so the loading
        // state can be checked on the next line. The task is kept and awaited later.
        QCoro::Task<> selecting = t.model.selectFile(t.model.poiFiles().at(0));
        QVERIFY(t.model.isLoadingContent());
        t.model.clearSelection();
        // Waiting for the overtaken load to finish gives a late result the chance to arrive;
        // without it the checks below could pass too early. The task cannot be copied, so it is
        // moved.
        awaitTask(std::move(selecting));
        QCOMPARE(loaded.count(), 0);
        QVERIFY(!t.model.loadedWaypoints());
        QVERIFY(!t.model.selectedFile());

        // A source that goes empties the list; a listing still running for it is dropped.
        QCoro::Task<> listing = t.model.loadFiles();
        t.model.configure(std::nullopt);
        awaitTask(std::move(listing));
        QVERIFY(t.model.poiFiles().isEmpty());
        QVERIFY(!t.model.isLoading());
    }
};

// The moc file is included after this because the class with Q_OBJECT is declared in a source file
// and not in a header.
WL_TEST_GUI_MAIN(TestPOIListViewModel)
#include "tst_POIListViewModel.moc"
