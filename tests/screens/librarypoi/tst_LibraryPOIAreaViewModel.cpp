// The library POI area: listing, folders and packages, opening GPI files and packages onto
// the map, package waypoint editing, file options with TourGuide audio, and sending to a
// simulated zumo XT2 and to a mounted volume.
#include "LibraryPOITestLibrary.h"

#include "formats/audio/TTSPCMRecorder.h"
#include "formats/poi/POIPackageAssetPaths.h"
#include "model/LibraryPOIStoreError.h"
#include "model/POIPackageStoreError.h"
#include "platform/GuardedFileRead.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "platform/WorkPool.h"
#include "screens/common/NameDialogViewModel.h"
#include "screens/librarypoi/POIPackageWorkingCopy.h"
#include "screens/map/LibraryPOIMapSearchViewModel.h"
#include "tests/screens/library/LibraryFolderNameRows.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/WarningGuard.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QThreadPool>

using namespace wl;
using wl::test::awaitTask;
using Library = wl::test::LibraryPOITestLibrary;

namespace {

// The prefix of an id tells the kind: "d/" a folder, "g/" a GPI file, "p/" a package. The ids keep
// the order of the model, so comparing the list checks the sorting as well as the contents.
QStringList itemIds(const LibraryPOIAreaViewModel& model)
{
    QStringList ids;
    for (const LibraryPOIItem& item : model.allItems())
        ids.append(item.id());
    return ids;
}

// Runs the task to its end and returns the error's text, or a marker when it succeeded. The marker
// keeps success apart from an error with an empty text. Exceptions of another type are not caught
// here and reach the test.
QString failureOf(QCoro::Task<> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const LibraryPOIStoreError& error) {
        return error.errorDescription();
    }
    return QStringLiteral("<no error>");
}

QList<ParsedPOIWaypoint> readGPI(const QByteArray& bytes)
{
    // The bytes may come from the navigator or a volume, so no file URL goes with them; an empty
    // one is passed in its place.
    return GPIFileParser::parseWaypoints(bytes, { POISymbolBitmapCache::Category::session, QUrl() }).waypoints;
}

// Lets every job of the pool finish and its result arrive.
void settle()
{
    // The order matters: the jobs must end before their results can be waiting in the event queue.
    // Several rounds follow because handling one event can post the next, as when a task resumes
    // and starts another step.
    wl::workPool()->waitForDone();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

QStringList namesOf(const QList<ParsedPOIWaypoint>& waypoints)
{
    QStringList names;
    for (const ParsedPOIWaypoint& waypoint : waypoints)
        names.append(waypoint.name);
    return names;
}

} // namespace

class TestLibraryPOIAreaViewModel : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;

private slots:
    // The map's place search reads its geocoder from the user's settings: a closed port on
    // the loopback interface here, so that no query of the tests leaves the machine.
    void initTestCase()
    {
        // From here on a warning logged by a test counts as a failure.
        wl::test::failOnWarnings();
        QVERIFY(m_config.isValid());
        // Set before a Settings object is made with its default location, so the line below writes
        // beneath the temporary folder and not into the configuration of whoever runs the tests.
        // The folder is a member because it has to last for the whole run.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        Settings().setValue(SettingsKeys::mapGeocoderEndpoint, QStringLiteral("http://127.0.0.1:9/search"));
    }

    // No parse may still run when the process ends.
    void cleanup() { settle(); }


    // ---- Listing and folders ----

    void listsFoldersFilesAndPackagesInLibraryOrder()
    {
        Library t;
        // The suffix decides what a directory is: "a.wlpoi" and "Z.WLPOI" are packages whatever
        // their case, "y.gpi" is an ordinary folder, and "Archive.BAK" is not listed.
        for (const char* folder : { "Beta", "alpha", "Archive.BAK", "y.gpi", "Z.WLPOI", "a.wlpoi" })
            QDir().mkpath(t.path(QString::fromUtf8(folder)));
        // Of these files three may show. A backup, a hidden file, a text file and "x.wlpoi", which
        // is a plain file where a package is a directory, must stay out of the list.
        for (const char* file : { "10.gpi", "9.gpi", "trip.GPI", "old.gpi.bak", ".x.gpi", "x.wlpoi", "notes.txt" })
            test::writeFile(t.path(QString::fromUtf8(file)), "x");
        t.reload();
        QCOMPARE(t.model->listedFolders(), (QStringList { "alpha", "Beta", "y.gpi" }));
        // Folders come first, then GPI files and packages in one mixed run. Case is ignored and
        // digits compare as numbers, so 9.gpi stands before 10.gpi, and trip.GPI between a.wlpoi
        // and Z.WLPOI.
        QCOMPARE(itemIds(*t.model),
            (QStringList { "d/alpha", "d/Beta", "d/y.gpi", "g/9.gpi", "g/10.gpi", "p/a.wlpoi", "g/trip.GPI",
                "p/Z.WLPOI" }));
        QVERIFY(!t.model->errorMessage());
    }

    // The prompt trims the name, the area joins it safely or refuses it.
    void newFolderRefusesWhatTheSafeJoinRefuses_data() { test::addFolderNameRows(); }

    void newFolderRefusesWhatTheSafeJoinRefuses()
    {
        QFETCH(QString, typed);
        QFETCH(QString, created);
        QFETCH(QString, error);
        Library t;
        t.reload();
        // Hidden entries are included here and in the comparison at the end, so a refused name
        // that still left a dot folder behind would show up.
        const QStringList before = QDir(t.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        const QString failure = failureOf(t.model->createFolder(NameDialogViewModel::trimmedName(typed)));
        // An empty error column means that the name must be accepted. Otherwise the failure text
        // has to contain the column's words, not equal them.
        QVERIFY2(error.isEmpty() ? failure == QStringLiteral("<no error>") : failure.contains(error), qPrintable(failure));
        // A name that escaped the join could be taken as a path relative to the process, so the
        // working directory is checked as well as the library.
        QVERIFY(!test::madeInWorkingDirectory(typed));
        QStringList expected = before;
        if (!created.isEmpty())
            expected.append(created);
        QCOMPARE(QDir(t.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), expected);
    }

    void foldersWithUnusableNamesAreNotEntered()
    {
        Library t;
        // The folder is made directly on disk, because the area's own createFolder() is not what
        // is tested here. Listing shows the folder as it is; the name is judged when it is opened,
        // and the refusal leaves the path at the library's root.
        QVERIFY(QDir(t.root()).mkdir(t.root() + QStringLiteral("/:x")));
        t.reload();
        QCOMPARE(t.model->listedFolders(), QStringList { ":x" });
        awaitTask(t.model->openFolder(QStringLiteral(":x")));
        QVERIFY(t.model->currentPath().isEmpty());
        QVERIFY2(t.model->errorMessageText().startsWith(QStringLiteral("The folder \":x\" cannot be opened")),
            qPrintable(t.model->errorMessageText()));
    }

    void createsEntersLeavesAndDeletesFolders()
    {
        Library t;
        t.writeGPI(QStringLiteral("Alps.gpi"), Library::points(1));
        t.reload();
        // A blank folder name is passed over without an error and without a folder. A blank
        // package name, by contrast, is answered with a message.
        awaitTask(t.model->createFolder(QStringLiteral("   ")));
        QVERIFY(t.model->listedFolders().isEmpty());
        QCOMPARE(failureOf(t.model->createFolder(QStringLiteral("Alps.gpi"))),
            QStringLiteral("An item named \"Alps.gpi\" already exists in this folder."));
        // The comparison is exact, and the name keeps its blanks.
        awaitTask(t.model->createFolder(QStringLiteral("alps.gpi")));
        awaitTask(t.model->createFolder(QStringLiteral(" Trips ")));
        // The blank at the front sorts before the letters, so " Trips " comes first.
        QCOMPARE(t.model->listedFolders(), (QStringList { " Trips ", "alps.gpi" }));
        // A name that would lead out of the folder is refused.
        QVERIFY(failureOf(t.model->createFolder(QStringLiteral("../outside"))) != QStringLiteral("<no error>"));
        // The library's root is a folder inside the temporary directory, and this is the place to
        // which "../outside" would have led.
        QVERIFY(!QFileInfo::exists(t.library.filePath(QStringLiteral("outside"))));

        awaitTask(t.model->openFolder(QStringLiteral(" Trips ")));
        QCOMPARE(t.model->currentPath(), (QStringList { " Trips " }));
        awaitTask(t.model->createFolder(QStringLiteral("Inner")));
        awaitTask(t.model->openFolder(QStringLiteral("Inner")));
        QCOMPARE(t.model->breadcrumb(), (QStringList { "POI", " Trips ", "Inner" }));
        // The path is two folders deep, so depth 7 names no level of it. The request is ignored
        // and the path stays as it was, while depth 0 below goes back to the library's root.
        awaitTask(t.model->navigateToDepth(7));
        QCOMPARE(t.model->currentPath().size(), 2);
        awaitTask(t.model->navigateToDepth(0));
        QVERIFY(t.model->currentPath().isEmpty());

        // The id carries the folder's exact name with both blanks. A trimmed id would match
        // nothing in the list.
        t.model->setSelectedItemIds({ QStringLiteral("d/ Trips ") });
        QVERIFY(t.model->folderHasEntries(QStringLiteral(" Trips ")));
        // The folder still holds "Inner", so the delete has to remove a tree and not just an empty
        // directory.
        awaitTask(t.model->deleteSelected(LibraryPOIItem::folder(QStringLiteral(" Trips "))));
        QCOMPARE(t.model->listedFolders(), (QStringList { "alps.gpi" }));
        QVERIFY(!QFileInfo::exists(t.path(QStringLiteral(" Trips "))));
    }

    void createsAnEmptyPackageAndOpensIt()
    {
        Library t;
        t.reload();
        // Blanks alone are refused here with a message, and the name is trimmed before use: "
        // Cafes " on the next call becomes Cafes.wlpoi, unlike a folder name, which keeps its
        // blanks.
        QCOMPARE(failureOf(t.model->createPackage(QStringLiteral("  "))),
            QStringLiteral("Enter a name for the new POI package."));
        awaitTask(t.model->createPackage(QStringLiteral(" Cafes ")));
        // The new package is selected and then loaded, and that load may still be running when the
        // create task ends, hence the polling.
        QTRY_VERIFY(t.model->loadedPackage().has_value());
        QCOMPARE(itemIds(*t.model), (QStringList { "p/Cafes.wlpoi" }));
        QCOMPARE(t.model->selectedItemIdList(), (QStringList { "p/Cafes.wlpoi" }));
        QCOMPARE(t.model->loadedFileKind(), LibraryPOIFileKind::package);
        QVERIFY(t.model->isShowingWaypointList());
        QVERIFY(t.model->loadedWaypoints().isEmpty());
        // Even a package without points has its GPX file on disk, which is what lets it be opened
        // again.
        QVERIFY(QFileInfo::exists(t.path(QStringLiteral("Cafes.wlpoi/waypoints.gpx"))));
        // The suffix is added before the names are compared, so "Cafes" collides with the existing
        // Cafes.wlpoi.
        QCOMPARE(failureOf(t.model->createPackage(QStringLiteral("Cafes"))),
            QStringLiteral("An item named \"Cafes.wlpoi\" already exists in this folder."));
        // A suffix already typed is accepted in either case and kept as written, so the result is
        // Bars.WLPOI and not Bars.WLPOI.wlpoi.
        awaitTask(t.model->createPackage(QStringLiteral("Bars.WLPOI")));
        QVERIFY(QFileInfo(t.path(QStringLiteral("Bars.WLPOI"))).isDir());

        // Deleting the loaded package clears what was shown, on the map too.
        t.model->setSelectedItemIds({ QStringLiteral("p/Bars.WLPOI") });
        // Waits for the load begun by the selection to finish, so that the delete acts on a
        // package that is really the loaded one.
        QTRY_COMPARE(t.model->isLoadingContent(), false);
        awaitTask(t.model->deleteSelected(LibraryPOIItem::packageFile(QStringLiteral("Bars.WLPOI"))));
        QVERIFY(!t.model->loadedFileKind());
        // The map may hold no annotations at all or an empty list. Both count as cleared, hence
        // value_or.
        QVERIFY(t.map.poiAnnotations().value_or(QList<POIAnnotation>()).isEmpty());
        QCOMPARE(itemIds(*t.model), (QStringList { "p/Cafes.wlpoi" }));
    }

    // ---- Opening ----

    void opensAGPIFileOntoTheMapAndFocusesAWaypoint()
    {
        Library t;
        t.writeGPI(QStringLiteral("Alps.gpi"), Library::points(3, QStringLiteral("Pass")));
        t.reload();
        // Selecting one file is enough to open it. The read runs in the background, so the loading
        // flag is already up on the next line while the waypoints arrive later.
        t.model->setSelectedItemIds({ QStringLiteral("g/Alps.gpi") });
        QVERIFY(t.model->isLoadingContent());
        QTRY_VERIFY(!t.model->isLoadingContent());
        QCOMPARE(t.waypointNames(), (QStringList { "Pass 1", "Pass 2", "Pass 3" }));
        QCOMPARE(t.model->waypointModel()->rowCount(), 3);
        QCOMPARE(t.map.poiAnnotations()->size(), 3);
        QCOMPARE(t.map.poiAnnotations()->at(1).name, QStringLiteral("Pass 2"));

        const ParsedPOIWaypoint second = t.model->loadedWaypoints().at(1);
        // Selecting a waypoint also moves the map: its centre becomes the point, the span closes
        // to 0.01 degrees and the camera is animated.
        t.model->selectWaypoint(second);
        QCOMPARE(t.model->selectedWaypoint()->name, QStringLiteral("Pass 2"));
        QVERIFY(t.map.lastKnownRegion().has_value());
        QCOMPARE(t.map.lastKnownRegion()->centre.latitude, second.coordinate.latitude);
        QCOMPARE(t.map.lastKnownRegion()->latitudeSpan, 0.01);
        QVERIFY(t.map.cameraPosition().animated);

        // A file that is not a GPI file opens as an empty list, without a message.
        test::writeFile(t.path(QStringLiteral("Broken.gpi")), "not a gpi file");
        t.openGPI(QStringLiteral("Broken.gpi"));
        QVERIFY(t.model->loadedWaypoints().isEmpty());
        // The file still counts as opened, with its kind known, although no point came out of it.
        QCOMPARE(t.model->loadedFileKind(), LibraryPOIFileKind::gpi);
        QVERIFY(!t.model->errorMessage());
    }

    // A file whose texts come in several languages opens with all its points. One that
    // cannot be read whole never leaves the map thin or empty without a word: the list says
    // how many points were read and why the others were not, until another file is opened.
    void anOpenedGPIFileTellsWhatCouldNotBeRead()
    {
        Library t;
        QVERIFY(QFile::copy(
            test::fixturePath(QStringLiteral("gpi/multi-language~hand.gpi")), t.path(QStringLiteral("Metro.gpi"))));
        const QByteArray whole
            = test::readFile(t.writeGPI(QStringLiteral("Alps.gpi"), Library::points(3, QStringLiteral("Pass"))));
        // Cut inside the second point: the group that holds every point runs past the end.
        test::writeFile(t.path(QStringLiteral("Cut.gpi")), whole.left(whole.indexOf("Pass 2")));
        // This copy differs from the whole file in one byte, at offset 21. That alone makes the
        // reader call it scrambled instead of cut short or damaged.
        QByteArray scrambled = whole;
        scrambled[21] = char(3);
        test::writeFile(t.path(QStringLiteral("Scrambled.gpi")), scrambled);

        t.openGPI(QStringLiteral("Metro.gpi"));
        QStringList names = t.waypointNames();
        // Sorted because the order of the points is not what is tested. Latin letters come before
        // Cyrillic ones in this comparison.
        names.sort();
        QCOMPARE(names, (QStringList { "Gostiny", "Невский" }));
        QCOMPARE(t.map.poiAnnotations()->size(), 2);
        QCOMPARE(t.model->readNotice(), QString());

        // Made after the first file was opened, so what it counts comes from the files opened from
        // here on.
        QSignalSpy told(t.model.get(), &LibraryPOIAreaViewModel::readNoticeChanged);
        awaitTask(t.model->openGPIFile(QStringLiteral("Cut.gpi")));
        // The first point's bytes are complete in the cut file, yet it is lost as well: the group
        // around the points runs past the end, so the notice speaks of 0 points read.
        QVERIFY(t.model->loadedWaypoints().isEmpty());
        const QString notice = t.model->readNotice();
        QVERIFY2(notice.startsWith(QStringLiteral("Not every point of this file could be read: 0 points of the file "
                                                  "could be read. The file is cut short or damaged at byte ")),
            qPrintable(notice));
        QVERIFY(told.count() >= 1);

        awaitTask(t.model->openGPIFile(QStringLiteral("Scrambled.gpi")));
        QVERIFY2(t.model->readNotice().startsWith(QStringLiteral("This POI file is scrambled")),
            qPrintable(t.model->readNotice()));

        // A file that reads whole must take the notice of the previous one away.
        awaitTask(t.model->openGPIFile(QStringLiteral("Alps.gpi")));
        QCOMPARE(t.model->loadedWaypoints().size(), 3);
        QCOMPARE(t.model->readNotice(), QString());
    }

    void anOvertakenOpenNeverReplacesWhatIsShown()
    {
        Library t;
        // Twenty thousand points take long enough to parse that the second selection below arrives
        // while the first file is still being read.
        t.writeGPI(QStringLiteral("Big.gpi"), Library::points(20000));
        t.writePackage(QStringLiteral("Cafes.wlpoi"), { Library::waypoint(QStringLiteral("Espresso"), 45, 8) });
        t.reload();
        // Counts finished loads. Two selections follow each other, but the overtaken one must not
        // report, so the count has to stop at 1 even after the pool has run dry.
        QSignalSpy loaded(t.model.get(), &LibraryPOIAreaViewModel::contentLoaded);
        t.model->setSelectedItemIds({ QStringLiteral("g/Big.gpi") });
        t.model->setSelectedItemIds({ QStringLiteral("p/Cafes.wlpoi") });
        QTRY_COMPARE(loaded.count(), 1);
        // Let the parse of the large file finish: its result must be dropped.
        settle();
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(t.waypointNames(), (QStringList { "Espresso" }));
        // The map is checked apart from the list, since a late result could reach one of them
        // without the other.
        QCOMPARE(t.map.poiAnnotations()->size(), 1);

        // The same for a folder change while a file is read.
        t.model->setSelectedItemIds({ QStringLiteral("g/Big.gpi") });
        QDir().mkpath(t.path(QStringLiteral("Sub")));
        // Lists the new folder, so that it can be entered while the large file may still be
        // parsed.
        awaitTask(t.model->reload());
        awaitTask(t.model->openFolder(QStringLiteral("Sub")));
        settle();
        // The package shown earlier is gone as well: changing the folder clears what is shown, and
        // the late parse must not fill it again.
        QVERIFY(t.model->loadedWaypoints().isEmpty());
        QVERIFY(!t.model->loadedFileKind());
    }

    void packageWaypointsBecomeListRecordsAndDrafts()
    {
        Library t;
        POIPackageWaypoint zero = Library::waypoint(QStringLiteral("Zero"), 45, 8);
        zero.proximityDistanceMeters = 0;
        // An optional that holds an empty text is not the same as one without a value. In the list
        // both have to read as no description.
        zero.description = QString();
        POIPackageWaypoint embedded = Library::waypoint(QStringLiteral("Embedded"), 45.1, 8.1);
        embedded.symbol = POIPackageSymbolReference::packageEmbedded(QStringLiteral("symbol-003.bmp"));
        embedded.description = QStringLiteral("<b>Good</b>");
        POIPackageWaypoint blank = Library::waypoint(QStringLiteral("Blank"), 45.2, 8.2);
        // A symbol name of nothing but blanks counts as no symbol, which is checked further down
        // on the third waypoint.
        blank.symbol = POIPackageSymbolReference::garminStandard(QStringLiteral("   "));
        blank.imageRelativePath = QStringLiteral("../../outside.jpg");
        t.writePackage(QStringLiteral("Mixed.wlpoi"), { zero, embedded, blank });
        t.openPackage(QStringLiteral("Mixed.wlpoi"));
        QCOMPARE(t.waypointNames(), (QStringList { "Zero", "Embedded", "Blank" }));

        // The picture that climbs out of the package by its path has no file to show.
        QVERIFY(t.model->loadedWaypoints().at(2).images().isEmpty());

        const QList<ParsedPOIWaypoint>& shown = t.model->loadedWaypoints();
        // A distance of 0 is an alert in the list (the package file keeps no 0, so the
        // record is converted as the package holds it in memory).
        POIPackage inMemory = *t.model->loadedPackage();
        inMemory.waypoints[0].proximityDistanceMeters = 0;
        // The conversion needs both places a symbol can come from: the registry of symbols and the
        // folder of the user's own ones.
        const LibraryPOIWaypoints::SymbolSources sources { t.symbols.symbols().get(), t.symbols.customDirectory() };
        QVERIFY(LibraryPOIWaypoints::parsedPOIWaypoint(inMemory.waypoints.at(0), inMemory, sources).hasProximityAlert);
        QVERIFY(!shown.at(0).hasProximityAlert);
        QVERIFY(!shown.at(0).poiDescription());
        // The list drops the file suffix of an embedded symbol, giving "Package:symbol-003", while
        // the edit draft keeps it as "Package:symbol-003.bmp". The two texts are therefore not
        // interchangeable.
        QCOMPARE(shown.at(1).symbolName(), std::optional<QString>(QStringLiteral("Package:symbol-003")));
        QCOMPARE(shown.at(1).symbolImageURL()->toLocalFile(), t.path(QStringLiteral("Mixed.wlpoi/symbols/symbol-003.bmp")));
        QCOMPARE(shown.at(1).poiDescription()->text, QStringLiteral("<b>Good</b>"));
        QVERIFY(!shown.at(2).symbolName());
        // A path that leads out of the package gives no picture.
        QVERIFY(shown.at(2).images().isEmpty());
        // Without a usable symbol the map falls back to the one registered for an empty name.
        QCOMPARE(t.map.poiAnnotations()->at(2).sfSymbol, WaypointSymbolRegistry::sfSymbolName(QString()));

        // This waypoint comes from the copy in memory whose distance is 0. The draft shows its
        // alert as switched off and keeps the 0.
        t.model->beginEditWaypoint(inMemory.waypoints.at(0));
        QVERIFY(t.model->isEditingPackageWaypoint());
        QVERIFY(!t.model->editingPackageWaypointDraft()->proximityAlertEnabled);
        QCOMPARE(t.model->editingPackageWaypointDraft()->proximityAlertDistanceMeters, qint64(0));
        t.model->resetWaypointFocus();
        t.model->beginEditWaypoint(t.model->loadedPackage()->waypoints.at(1));
        // A waypoint without a distance gets 500 metres in the draft as a starting value, which
        // matters once the alert is switched on.
        QCOMPARE(t.model->editingPackageWaypointDraft()->proximityAlertDistanceMeters, qint64(500));
        QCOMPARE(t.model->editingPackageWaypointDraft()->symbol, QStringLiteral("Package:symbol-003.bmp"));
    }

    void placesANewPackageWaypointOnTheMap()
    {
        Library t;
        t.writeGPI(QStringLiteral("Alps.gpi"), Library::points(1));
        t.writePackage(QStringLiteral("Cafes.wlpoi"), { Library::waypoint(QStringLiteral("Espresso"), 45, 8) });
        t.openGPI(QStringLiteral("Alps.gpi"));
        // A GPI file is open, and it cannot be edited in place, so the request begins no draft.
        t.model->addWaypointAt();
        QVERIFY(!t.model->isEditingPackageWaypoint());

        t.openPackage(QStringLiteral("Cafes.wlpoi"));
        // Without a remembered region the draft starts at 0, 0.
        t.map.setLastKnownRegion(std::nullopt);
        t.model->addWaypointAt();
        QVERIFY(t.model->isNewPackageWaypointDraft());
        // A copy, not a reference: the name and id before the drag are compared with the draft
        // after it.
        const GeneratePOIEntry draft = *t.model->editingPackageWaypointDraft();
        QCOMPARE(draft.name, QStringLiteral("New Waypoint"));
        QCOMPARE(draft.coordinate, (Coordinate { 0, 0 }));
        QCOMPARE(t.map.editingMode(), MapEditingMode::newPackageWaypoint);
        // The unsaved point is the selected one already, under the draft's own id, so the map and
        // the list can show it before it exists in the package.
        QCOMPARE(t.model->selectedWaypoint()->id, draft.id);

        // Dragging the pin moves the draft only.
        t.map.updateEditingCoordinate({ 46.5, 9.25 });
        // The new position travels from the map back into the draft through the binding made in
        // the fixture. Id and name must come through unchanged, or the save would treat it as
        // another point.
        QCOMPARE(t.model->editingPackageWaypointDraft()->coordinate, (Coordinate { 46.5, 9.25 }));
        QCOMPARE(t.model->editingPackageWaypointDraft()->id, draft.id);
        QCOMPARE(t.model->editingPackageWaypointDraft()->name, draft.name);

        t.model->setDraftValue(QStringLiteral("name"), QStringLiteral("Gelato"));
        awaitTask(t.model->saveWaypointEdit());
        QVERIFY(!t.model->errorMessage());
        QCOMPARE(t.map.editingMode(), MapEditingMode::none);
        // Read again from disk, so this proves the save and not just the state of the model.
        const POIPackage saved = t.readPackage(QStringLiteral("Cafes.wlpoi"));
        QCOMPARE(saved.waypoints.size(), 2);
        QCOMPARE(saved.waypoints.at(1).name, QStringLiteral("Gelato"));
        QCOMPARE(saved.waypoints.at(1).coordinate, (Coordinate { 46.5, 9.25 }));
        QCOMPARE(t.waypointNames(), (QStringList { "Espresso", "Gelato" }));
        QCOMPARE(t.model->selectedWaypoint()->name, QStringLiteral("Gelato"));
        QVERIFY(t.model->isShowingWaypointList());
        // The edit worked in a hidden copy next to the package, which has to be gone once the save
        // is over.
        QVERIFY(t.leftovers().isEmpty());
    }

    // The places of the map's search are offered as new waypoints only while an open
    // package's list is shown and nothing of it is edited; the query counts when it holds
    // more than spaces and tabs.
    void theMapSearchOffersPlacesWhileAPackageListIsIdle()
    {
        Library t;
        t.writeGPI(QStringLiteral("Alps.gpi"), Library::points(1));
        t.writePackage(QStringLiteral("Cafes.wlpoi"), { Library::waypoint(QStringLiteral("Espresso"), 45, 8) });
        LibraryPOIMapSearchViewModel* search = t.model->mapSearchVM();
        QSignalSpy changes(t.model.get(), &LibraryPOIAreaViewModel::searchStateChanged);
        // The query is set before a file is open and stays set. The refusal for the GPI file below
        // is therefore due to the file and not to an empty query.
        search->setQuery(QStringLiteral("Post"));
        QVERIFY(!changes.isEmpty());

        t.openGPI(QStringLiteral("Alps.gpi"));
        QVERIFY(!t.model->isEditActive());
        QVERIFY(!t.model->showsSearchResults());

        t.openPackage(QStringLiteral("Cafes.wlpoi"));
        t.model->setShowingWaypointList(true);
        // A package whose list is shown can be edited, but is not busy until an edit has begun.
        // Results need the first state without the second.
        QVERIFY(t.model->isEditActive());
        QVERIFY(!t.model->isPackageBusy());
        QVERIFY(t.model->showsSearchResults());
        for (const char* blank : { "", " ", " \t \t" }) {
            search->setQuery(QString::fromLatin1(blank));
            QVERIFY2(!t.model->showsSearchResults(), blank);
        }
        // A line break is neither a space nor a tab, so it counts as text. A general whitespace
        // trim would give another answer here.
        search->setQuery(QStringLiteral("\n"));
        QVERIFY(t.model->showsSearchResults());
        search->setQuery(QStringLiteral(" Post "));
        QVERIFY(t.model->showsSearchResults());

        // A place no longer among the results adds nothing.
        t.model->addSearchResult(QUuid::createUuid().toString());
        // A random id stands for a result that has gone since it was shown. It is looked up, not
        // found, and no draft begins.
        QVERIFY(!t.model->isEditingPackageWaypoint());

        // Forgets the signals so far, so the next check proves that beginning an edit announces
        // the change by itself. Without the signal the results would stay on screen.
        changes.clear();
        t.model->beginEditWaypoint(t.model->loadedPackage()->waypoints.constFirst());
        QVERIFY(!changes.isEmpty());
        QVERIFY(t.model->isPackageBusy());
        QVERIFY(!t.model->showsSearchResults());
        // Giving up the edit is enough to bring the results back, as the query was not touched.
        t.model->resetWaypointFocus();
        QVERIFY(t.model->showsSearchResults());

        awaitTask(t.model->beginEditPackageFile());
        // The form for the file's options makes the package busy just as a waypoint's draft does,
        // and leaving it goes through the same reset.
        QVERIFY(t.model->isEditingPackageFile());
        QVERIFY(t.model->isPackageBusy());
        QVERIFY(!t.model->showsSearchResults());
        t.model->resetWaypointFocus();
        QVERIFY(!t.model->isEditingPackageFile());

        // Hiding the list ends the offer although the package stays loaded and the query still
        // stands.
        t.model->setShowingWaypointList(false);
        QVERIFY(!t.model->isEditActive());
        QVERIFY(!t.model->showsSearchResults());
    }

    // ---- Waypoint editing ----

    void editsAWaypointWithImageAndAudioAndReadsThePackageBack()
    {
        Library t;
        POIPackageWaypoint espresso = Library::waypoint(QStringLiteral("Espresso"), 45, 8);
        espresso.proximityDistanceMeters = 300;
        t.writePackage(QStringLiteral("Cafes.wlpoi"), { espresso });
        t.openPackage(QStringLiteral("Cafes.wlpoi"));
        // An edit begins from the package's record and not from the converted list entry, so the
        // draft starts with all that the package holds.
        t.model->beginEditWaypoint(t.model->loadedPackage()->waypoints.at(0));
        t.model->setDraftValue(QStringLiteral("name"), QStringLiteral("Espresso Bar"));
        t.model->setDraftValue(QStringLiteral("imageURL"), t.picture(QStringLiteral("bar.png"), Qt::red));
        t.model->setDraftValue(QStringLiteral("audioURL"), t.sound(QStringLiteral("bar.wav")));
        t.model->setDraftValue(QStringLiteral("comment"), QStringLiteral("Best in town"));
        // Editing never moves an existing waypoint.
        t.model->setDraftValue(QStringLiteral("proximityAlertEnabled"), true);
        // Switched on with a distance of 0: the package has no way to keep that, so the saved
        // point has no distance at all, and its earlier 300 metres are gone too.
        t.model->setDraftValue(QStringLiteral("proximityAlertDistanceMeters"), 0);
        awaitTask(t.model->saveWaypointEdit());
        QVERIFY2(!t.model->errorMessage(), qPrintable(t.model->errorMessageText()));
        QVERIFY(!t.model->isEditingPackageWaypoint());
        QVERIFY(!t.model->isSavingPackage());

        const POIPackage saved = t.readPackage(QStringLiteral("Cafes.wlpoi"));
        const POIPackageWaypoint& point = saved.waypoints.at(0);
        // The id has to survive the save, since the names of a point's picture and sound files are
        // made from it.
        QCOMPARE(point.id, espresso.id);
        QCOMPARE(point.name, QStringLiteral("Espresso Bar"));
        QCOMPARE(point.coordinate, espresso.coordinate);
        QCOMPARE(point.comment, std::optional<QString>(QStringLiteral("Best in town")));
        QVERIFY(!point.proximityDistanceMeters);
        QVERIFY(point.imageRelativePath && point.audioRelativePath);
        // Loading the picture shows that the stored path leads to a file that decodes, not just
        // that a path was written.
        QVERIFY(QImage(saved.assetURL(*point.imageRelativePath)->toLocalFile()).width() > 0);
        // The sound was chosen as WAV and has been encoded on its way in: the package holds MP3.
        QCOMPARE(test::probeAudio(saved.assetURL(*point.audioRelativePath)->toLocalFile()).codecName, QStringLiteral("mp3"));
        QCOMPARE(t.model->selectedWaypoint()->name, QStringLiteral("Espresso Bar"));
        QCOMPARE(t.model->selectedWaypoint()->images().size(), 1);
        QVERIFY(t.leftovers().isEmpty());

        // Removing the picture in the draft takes the file out of the package.
        t.model->beginEditWaypoint(t.model->loadedPackage()->waypoints.at(0));
        // An invalid variant stands for "no picture". It clears the field, where leaving it alone
        // would keep the old picture.
        t.model->setDraftValue(QStringLiteral("imageURL"), QVariant());
        awaitTask(t.model->saveWaypointEdit());
        QVERIFY(!t.readPackage(QStringLiteral("Cafes.wlpoi")).waypoints.at(0).imageRelativePath);
        // The reference and the file have to go together, or the package would keep growing with
        // pictures that no point names.
        QVERIFY(QDir(t.path(QStringLiteral("Cafes.wlpoi/images"))).entryList(QDir::Files).isEmpty());
    }

    // A sound the package cannot carry: the alert leads with what the rider can do about the
    // file, the encoder's own words after it, and the edit stays for another try.
    void aStereoSoundSaysHowToMendIt()
    {
        Library t;
        t.writePackage(QStringLiteral("Cafes.wlpoi"), { Library::waypoint(QStringLiteral("Espresso"), 45, 8) });
        t.openPackage(QStringLiteral("Cafes.wlpoi"));
        t.model->beginEditWaypoint(t.model->loadedPackage()->waypoints.at(0));
        const QString stereo = t.files.filePath(QStringLiteral("stereo.wav"));
        // Two channels, where the package's encoder takes one. The rest of the file is ordinary.
        test::writeSine(stereo, 22050, 2, 0.2);
        t.model->setDraftValue(QStringLiteral("audioURL"), QUrl::fromLocalFile(stereo));
        awaitTask(t.model->saveWaypointEdit());
        QCOMPARE(t.model->errorMessageText(),
            QStringLiteral("Failed to update audio: \"stereo.wav\" was left out: sounds must be mono. Export it as "
                           "mono from a sound editor and choose it again. Detail: Failed to encode asset at ")
                + stereo + QStringLiteral(": MP3Encoder requires mono PCM input (got 2 channels)."));
        // The draft stays open with its values, so the rider can choose another file and save
        // again without typing anything twice.
        QVERIFY(t.model->isEditingPackageWaypoint());
        QVERIFY(!t.readPackage(QStringLiteral("Cafes.wlpoi")).waypoints.at(0).audioRelativePath);
        QVERIFY(t.leftovers().isEmpty());
    }

    void aFailedSaveLeavesThePackageAsItWas()
    {
        Library t;
        t.writePackage(QStringLiteral("Cafes.wlpoi"), { Library::waypoint(QStringLiteral("Espresso"), 45, 8) });
        t.openPackage(QStringLiteral("Cafes.wlpoi"));
        t.model->beginEditWaypoint(t.model->loadedPackage()->waypoints.at(0));
        t.model->setDraftValue(QStringLiteral("imageURL"), t.picture(QStringLiteral("red.png"), Qt::red));
        // A first save puts the red picture in. The failing save later has a file to overwrite,
        // which is what makes the comparison of bytes below worth something.
        awaitTask(t.model->saveWaypointEdit());
        const QString gpx = t.path(QStringLiteral("Cafes.wlpoi/waypoints.gpx"));
        const POIPackageWaypoint before = t.readPackage(QStringLiteral("Cafes.wlpoi")).waypoints.at(0);
        // The stored path is relative to the package, so it is joined to the package's folder
        // before the bytes are read.
        const QString image = t.path(QStringLiteral("Cafes.wlpoi/") + *before.imageRelativePath);
        const QByteArray gpxBefore = test::readFile(gpx);
        const QByteArray imageBefore = test::readFile(image);

        // The new picture has the old one's file name; the custom symbol has no bitmap, so
        // the save fails after the picture was encoded.
        t.model->beginEditWaypoint(t.model->loadedPackage()->waypoints.at(0));
        t.model->setDraftValue(QStringLiteral("name"), QStringLiteral("Renamed"));
        t.model->setDraftValue(QStringLiteral("imageURL"), t.picture(QStringLiteral("blue.png"), Qt::blue));
        // The text has the form of a custom symbol, but the symbol environment holds no bitmap
        // under this id, and so embedding it fails.
        t.model->setDraftValue(QStringLiteral("symbol"), QStringLiteral("Custom:C0FFEE00-0000-4000-8000-0000000000FF"));
        awaitTask(t.model->saveWaypointEdit());
        QVERIFY2(t.model->errorMessageText().startsWith(QStringLiteral("Failed to embed library symbol: ")),
            qPrintable(t.model->errorMessageText()));
        QVERIFY(t.model->isEditingPackageWaypoint());
        QCOMPARE(t.model->editingPackageWaypointDraft()->name, QStringLiteral("Renamed"));
        QVERIFY(!t.model->isSavingPackage());
        // Both files are compared byte for byte. The new picture was encoded into the working
        // copy, so the package itself must show no trace of the attempt.
        QCOMPARE(test::readFile(gpx), gpxBefore);
        QCOMPARE(test::readFile(image), imageBefore);
        QVERIFY(t.leftovers().isEmpty());

        // With a symbol that exists the same edit saves.
        t.model->setDraftValue(QStringLiteral("symbol"), test::customSymbolA);
        // The draft still holds the new name and the blue picture from the failed try. Just the
        // symbol was replaced before this save.
        awaitTask(t.model->saveWaypointEdit());
        QVERIFY(!t.model->isEditingPackageWaypoint());
        const POIPackageWaypoint after = t.readPackage(QStringLiteral("Cafes.wlpoi")).waypoints.at(0);
        QCOMPARE(after.name, QStringLiteral("Renamed"));
        // Saving turns the reference to a custom symbol into an embedded one, with the bitmap
        // copied into the package. The package can then be used without the symbol folder it came
        // from.
        QCOMPARE(after.symbol.kind(), POIPackageSymbolReference::Kind::packageEmbedded);
        QVERIFY(QFileInfo::exists(t.path(QStringLiteral("Cafes.wlpoi/symbols/") + *after.symbol.packageFileName())));
        // The path is the same as before while the contents differ, so the blue picture has taken
        // the place of the red one.
        QVERIFY(test::readFile(image) != imageBefore);
    }

    void deletingAWaypointKeepsAPictureAnotherOneUses()
    {
        Library t;
        t.writePackage(QStringLiteral("Cafes.wlpoi"),
            { Library::waypoint(QStringLiteral("One"), 45, 8), Library::waypoint(QStringLiteral("Two"), 45.1, 8.1) });
        t.openPackage(QStringLiteral("Cafes.wlpoi"));
        t.model->beginEditWaypoint(t.model->loadedPackage()->waypoints.at(0));
        t.model->setDraftValue(QStringLiteral("imageURL"), t.picture(QStringLiteral("shared.png"), Qt::green));
        awaitTask(t.model->saveWaypointEdit());
        // The second waypoint takes the first one's picture file from inside the package.
        POIPackage package = t.readPackage(QStringLiteral("Cafes.wlpoi"));
        package.waypoints[1].imageRelativePath = package.waypoints[0].imageRelativePath;
        // Saved through the store and not through the model, which therefore has to open the
        // package again before it knows about the shared picture.
        awaitTask(t.store.save(package, package.url));
        t.openPackage(QStringLiteral("Cafes.wlpoi"));

        // Removes the first of two points that name the same file. A delete that removed the
        // point's picture without looking at the others would leave the second one pointing at
        // nothing.
        awaitTask(t.model->deleteWaypoint(package.waypoints.at(0).id));
        QVERIFY(!t.model->errorMessage());
        QCOMPARE(t.waypointNames(), (QStringList { "Two" }));
        // The deleted point was also the selected one after its save, so the selection must be
        // empty now.
        QVERIFY(!t.model->selectedWaypoint());
        const POIPackage saved = t.readPackage(QStringLiteral("Cafes.wlpoi"));
        QCOMPARE(saved.waypoints.size(), 1);
        QVERIFY(QFileInfo::exists(saved.assetURL(*saved.waypoints.at(0).imageRelativePath)->toLocalFile()));
    }

    void cancellingANewDraftForgetsItAndItsSpeech()
    {
        Library t;
        t.writePackage(QStringLiteral("Cafes.wlpoi"), { Library::waypoint(QStringLiteral("One"), 45, 8) });
        t.openPackage(QStringLiteral("Cafes.wlpoi"));
        const QString temporary = t.files.filePath(QStringLiteral("rendered.mp3"));
        test::writeFile(temporary, "sound");
        // Registering the file hands its removal to the model. Audio rendered for a draft is given
        // up together with the draft.
        t.model->addTemporaryFile(QUrl::fromLocalFile(temporary));
        t.model->addWaypointAt();
        // Leaving the draft undoes it in four places: the selection, the draft, the map's editing
        // mode and the temporary sound. The package on disk was not written in between.
        t.model->resetWaypointFocus();
        QVERIFY(!t.model->selectedWaypoint());
        QVERIFY(!t.model->isEditingPackageWaypoint());
        QCOMPARE(t.map.editingMode(), MapEditingMode::none);
        QVERIFY(!QFileInfo::exists(temporary));
        QCOMPARE(t.readPackage(QStringLiteral("Cafes.wlpoi")).waypoints.size(), 1);
    }

    // An edit belongs to the file it was begun in: opening another file ends it (its rendered
    // audio goes, its waypoint leaves the overlay), so a later Save writes into no package.
    void openingAnotherFileEndsTheEdit_data()
    {
        // The rows cross the two kinds of draft with the two kinds of file, because a new point
        // and an existing one are shown on the map in different ways and each file kind has its
        // own open call.
        QTest::addColumn<bool>("newWaypoint");
        QTest::addColumn<QString>("opened");
        QTest::newRow("new waypoint, package") << true << QStringLiteral("p/Lakes.wlpoi");
        QTest::newRow("new waypoint, GPI file") << true << QStringLiteral("g/Rivers.gpi");
        QTest::newRow("existing waypoint, package") << false << QStringLiteral("p/Lakes.wlpoi");
        QTest::newRow("existing waypoint, GPI file") << false << QStringLiteral("g/Rivers.gpi");
    }
    void openingAnotherFileEndsTheEdit()
    {
        QFETCH(bool, newWaypoint);
        QFETCH(QString, opened);
        Library t;
        t.writePackage(QStringLiteral("Alps.wlpoi"), { Library::waypoint(QStringLiteral("Pass"), 46, 8) });
        t.writePackage(QStringLiteral("Lakes.wlpoi"), { Library::waypoint(QStringLiteral("Shore"), 45, 9) });
        t.writeGPI(QStringLiteral("Rivers.gpi"), Library::points(1, QStringLiteral("Ford")));
        t.openPackage(QStringLiteral("Alps.wlpoi"));
        if (newWaypoint) {
            t.model->addWaypointAt();
        } else {
            // An existing point is selected first, as it would be from the list, so the checks
            // below can show that the selection is dropped along with the draft.
            t.model->selectWaypoint(t.model->loadedWaypoints().at(0));
            t.model->beginEditWaypoint(t.model->loadedPackage()->waypoints.at(0));
        }
        t.model->setDraftValue(QStringLiteral("name"), QStringLiteral("Draft"));
        const QString rendered = t.files.filePath(QStringLiteral("rendered.mp3"));
        test::writeFile(rendered, "sound");
        // Stands for speech rendered during the edit. It belongs to the draft and must vanish when
        // the draft does, although no one cancelled it.
        t.model->addTemporaryFile(QUrl::fromLocalFile(rendered));
        QVERIFY(t.model->isEditingPackageWaypoint());

        // Cuts the two characters of the prefix: "p/Lakes.wlpoi" becomes "Lakes.wlpoi". The first
        // letter then chooses the open call.
        const QString name = opened.mid(2);
        awaitTask(opened.startsWith(u'p') ? t.model->openPackage(name) : t.model->openGPIFile(name));
        QVERIFY(!t.model->isEditingPackageWaypoint());
        QVERIFY(!t.model->isNewPackageWaypointDraft());
        QVERIFY(!t.model->editingPackageWaypointDraft());
        QVERIFY(!t.model->selectedWaypoint());
        QCOMPARE(t.map.editingMode(), MapEditingMode::none);
        QVERIFY(!QFileInfo::exists(rendered));

        // There is no draft any more, so this save has nothing to write. Reading both packages
        // from disk shows that neither the old nor the new one received the name "Draft".
        awaitTask(t.model->saveWaypointEdit());
        const auto pointsOf = [&t](const QString& package) {
            QStringList names;
            for (const POIPackageWaypoint& waypoint : t.readPackage(package).waypoints)
                names.append(waypoint.name);
            return names;
        };
        QCOMPARE(pointsOf(QStringLiteral("Lakes.wlpoi")), QStringList { "Shore" });
        QCOMPARE(pointsOf(QStringLiteral("Alps.wlpoi")), QStringList { "Pass" });
    }

    // A package deleted while its edit was being saved stays deleted: the saved copy does not
    // take its place, and nothing of the edit stays behind.
    void aPackageDeletedWhileSavedStaysGone()
    {
        Library t;
        t.writePackage(QStringLiteral("Cafes.wlpoi"), { Library::waypoint(QStringLiteral("Espresso"), 45, 8) });
        const QUrl url = QUrl::fromLocalFile(t.path(QStringLiteral("Cafes.wlpoi")));
        // The working copy is used directly, without the model, so that the package can be removed
        // at one exact moment: after the copy was saved and before it is put in place.
        std::shared_ptr<POIPackageWorkingCopy> copy = awaitTask(POIPackageWorkingCopy::make(url));
        POIPackage package = t.readPackage(QStringLiteral("Cafes.wlpoi"));
        package.url = copy->url();
        package.waypoints[0].name = QStringLiteral("Changed");
        // Writes into the copy. The package under its own name is still the old one until commit()
        // exchanges them.
        awaitTask(t.store.save(package, copy->url()));
        QVERIFY(QDir(t.path(QStringLiteral("Cafes.wlpoi"))).removeRecursively());
        // The commit notices that its target has gone and throws. Moving the copy there instead
        // would bring a deleted package back.
        QVERIFY_THROWS_EXCEPTION(POIPackageStoreError, copy->commit());
        QVERIFY(!QFileInfo::exists(t.path(QStringLiteral("Cafes.wlpoi"))));
        // Letting go of the last reference removes the hidden folder, so an edit that was not
        // committed cleans up after itself without a separate call.
        copy.reset();
        QVERIFY(t.leftovers().isEmpty());
        QVERIFY(QDir(t.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }

    // ---- File options and TourGuide audio ----

    // The synthesizer's speech reaches the package as spoken: through the waypoint editor's
    // "Generate audio from the waypoint name (TTS)" and through the file's spoken names.
    void spokenNamesReachThePackageAsSpoken()
    {
        Library t;
        auto services = t.services();
        // Replaces the fixture's tone with real synthesized speech, since this test listens to the
        // words and a sine wave would carry none.
        services.speech = [](QString text) { return TTSPCMRecorder::synthesizeMP3(std::move(text)); };
        // The services are read when the model is made, so the changed speech function needs a new
        // model. This one is not bound to the map, which the test does not look at.
        t.model = std::make_unique<LibraryPOIAreaViewModel>(services, t.root());
        t.writePackage(QStringLiteral("Tour.wlpoi"),
            { Library::waypoint(QStringLiteral("Castle gate"), 45, 8), Library::waypoint(QStringLiteral("Old bridge"), 45.1, 8.1) });
        t.openPackage(QStringLiteral("Tour.wlpoi"));

        t.model->beginEditWaypoint(t.model->loadedPackage()->waypoints.at(0));
        // Yields the URL of a rendered file. It reaches the package when the draft that names it
        // is saved.
        const QUrl rendered = awaitTask(t.model->renderSpeech(QStringLiteral("Castle gate")));
        t.model->setDraftValue(QStringLiteral("audioURL"), rendered);
        awaitTask(t.model->saveWaypointEdit());
        QVERIFY2(!t.model->errorMessage(), qPrintable(t.model->errorMessageText()));

        awaitTask(t.model->beginEditPackageFile());
        t.model->setFileOption(QStringLiteral("fileType"), QStringLiteral("TourGuide"));
        // The first point already has its sound from the editor, so this pass is left with the
        // second one. The loop below thus checks one point from each way in.
        t.model->setFileOption(QStringLiteral("autoGenerateTTS"), true);
        awaitTask(t.model->applyFileOptions());
        QVERIFY2(!t.model->errorMessage(), qPrintable(t.model->errorMessageText()));

        const POIPackage saved = t.readPackage(QStringLiteral("Tour.wlpoi"));
        for (const POIPackageWaypoint& point : saved.waypoints) {
            QVERIFY2(point.audioRelativePath, qPrintable(point.name));
            const QByteArray mp3 = test::readFile(t.path(QStringLiteral("Tour.wlpoi/") + *point.audioRelativePath));
            // Compares the audio with the name it should speak. No value means that they agree;
            // otherwise the text says what differs.
            const std::optional<QString> mismatch = test::spokenAlertMismatch(mp3, point.name);
            QVERIFY2(!mismatch, qPrintable(point.name + QStringLiteral(": ") + mismatch.value_or(QString())));
        }
    }

    void fileOptionsSetTypeCategoryAndSpokenAudio()
    {
        Library t;
        t.writePackage(QStringLiteral("Tour.wlpoi"),
            { Library::waypoint(QStringLiteral("Castle"), 45, 8), Library::waypoint(QStringLiteral("mute"), 45.1, 8.1),
                Library::waypoint(QStringLiteral("Bridge"), 45.2, 8.2) });
        t.openPackage(QStringLiteral("Tour.wlpoi"));
        // Bridge already speaks: it keeps its sound.
        t.model->beginEditWaypoint(t.model->loadedPackage()->waypoints.at(2));
        // At 0.8 seconds this sound is longer than the 0.3 seconds of the fixture's speech, so the
        // two cannot be taken for each other.
        t.model->setDraftValue(QStringLiteral("audioURL"), t.sound(QStringLiteral("bridge.wav"), 0.8));
        awaitTask(t.model->saveWaypointEdit());
        // Path and bytes are both kept, to prove later that the existing sound was neither renamed
        // nor encoded a second time.
        const QString bridgeAudio = *t.readPackage(QStringLiteral("Tour.wlpoi")).waypoints.at(2).audioRelativePath;
        const QByteArray bridgeBytes = test::readFile(t.path(QStringLiteral("Tour.wlpoi/") + bridgeAudio));

        awaitTask(t.model->beginEditPackageFile());
        QVERIFY(t.model->isEditingPackageFile());
        QCOMPARE(t.model->editingPackageFileOptions().audioMode, POIPackageEditAudioMode::perWaypoint);
        t.model->setFileOption(QStringLiteral("fileType"), QStringLiteral("TourGuide"));
        // The blanks around the name are there on purpose: the saved category has to be "Sights".
        t.model->setFileOption(QStringLiteral("categoryName"), QStringLiteral("  Sights  "));
        t.model->setFileOption(QStringLiteral("autoGenerateTTS"), true);
        QStringList progress;
        // The signal can come several times with the same text, so each text is noted once, in
        // order of its first appearance.
        connect(t.model.get(), &LibraryPOIAreaViewModel::savingChanged, [&] {
            if (t.model->savingPackageProgress() && !progress.contains(*t.model->savingPackageProgress()))
                progress.append(*t.model->savingPackageProgress());
        });
        // The failure for "mute" is written to standard output, so the output is captured and
        // checked below instead of running into the test log.
        const QByteArray output = test::captureStandardOutput([&] { awaitTask(t.model->applyFileOptions()); });
        QVERIFY2(!t.model->errorMessage(), qPrintable(t.model->errorMessageText()));
        // Bridge is missing from the list because it has a sound. The progress counts the same
        // way: two of the three points need speech, hence 1/2 and 2/2.
        QCOMPARE(*t.spoken, (QStringList { "Castle", "mute" }));
        QCOMPARE(progress, (QStringList { "Generating audio 1/2…", "Generating audio 2/2…", "Saving package…" }));
        QVERIFY(output.contains("[LibraryPOIAreaViewModel] TTS / attachAudio failed for 'mute': "));
        // The point that got no spoken alert is told over the list, by the option and its name.
        QCOMPARE(t.model->fileOptionsNotice(),
            QStringLiteral("Auto-generate from name: 1 point got no spoken alert and was saved without one. Give it "
                           "a sound in its own editor, or save again to try once more.\nmute: audio (no audio "
                           "delivered)"));
        QVERIFY(!t.model->isEditingPackageFile());
        // A finished save puts the form back to its defaults, so the next time it opens it has to
        // be filled from the package and not from old input.
        QCOMPARE(t.model->editingPackageFileOptions(), POIPackageFileEditOptions::defaultOptions());
        QVERIFY(t.model->isShowingWaypointList());

        POIPackage saved = t.readPackage(QStringLiteral("Tour.wlpoi"));
        QCOMPARE(saved.fileType, POIPackageFileType::tourGuide);
        QCOMPARE(saved.categoryMode, POIPackageCategoryMode::named(QStringLiteral("Sights")));
        QVERIFY(saved.waypoints.at(0).audioRelativePath);
        // One point's failed speech does not stop the save. The type, the category and the other
        // sounds are in the file.
        QVERIFY(!saved.waypoints.at(1).audioRelativePath);
        QCOMPARE(*saved.waypoints.at(2).audioRelativePath, bridgeAudio);
        QCOMPARE(test::readFile(t.path(QStringLiteral("Tour.wlpoi/") + bridgeAudio)), bridgeBytes);
        QVERIFY(t.model->temporaryFiles().isEmpty());

        // Back to a plain POI file with one category per symbol: every sound goes.
        awaitTask(t.model->beginEditPackageFile());
        // Opening the form again takes the notice away, as it spoke about the previous save.
        QCOMPARE(t.model->fileOptionsNotice(), QString());
        QCOMPARE(t.model->editingPackageFileOptions().fileType, POIPackageFileType::tourGuide);
        QCOMPARE(t.model->editingPackageFileOptions().categoryName, QStringLiteral("Sights"));
        t.model->setFileOption(QStringLiteral("fileType"), QStringLiteral("POI"));
        t.model->setFileOption(QStringLiteral("categoryMode"), QStringLiteral("perSymbolType"));
        awaitTask(t.model->applyFileOptions());
        saved = t.readPackage(QStringLiteral("Tour.wlpoi"));
        QCOMPARE(saved.fileType, POIPackageFileType::poi);
        QCOMPARE(saved.categoryMode, POIPackageCategoryMode::perSymbolType());
        for (const POIPackageWaypoint& waypoint : saved.waypoints)
            QVERIFY(!waypoint.audioRelativePath);
        // The folder itself has to go, not just the files in it and the points' references to
        // them.
        QVERIFY(!QFileInfo::exists(t.path(QStringLiteral("Tour.wlpoi/audio"))));
    }

    void oneSharedSoundOpensTheFormPerFile()
    {
        Library t;
        t.writePackage(QStringLiteral("Tour.wlpoi"),
            { Library::waypoint(QStringLiteral("A"), 45, 8), Library::waypoint(QStringLiteral("B"), 45.1, 8.1) },
            POIPackageFileType::tourGuide);
        t.openPackage(QStringLiteral("Tour.wlpoi"));
        awaitTask(t.model->beginEditPackageFile());
        t.model->setFileOption(QStringLiteral("fileType"), QStringLiteral("TourGuide"));
        t.model->setFileOption(QStringLiteral("audioMode"), QStringLiteral("perFile"));
        // One chosen file serves the whole package. It lies outside the package, in the folder of
        // loose files, and has to be brought in by the save.
        t.model->setFileOption(QStringLiteral("sharedAudioURL"), t.sound(QStringLiteral("shared.wav")));
        awaitTask(t.model->applyFileOptions());
        QVERIFY2(!t.model->errorMessage(), qPrintable(t.model->errorMessageText()));
        const POIPackage saved = t.readPackage(QStringLiteral("Tour.wlpoi"));
        QVERIFY(saved.waypoints.at(0).audioRelativePath && saved.waypoints.at(1).audioRelativePath);

        awaitTask(t.model->beginEditPackageFile());
        // The form is filled from the saved package. It comes back in the per-file mode, and its
        // shared sound is the file inside the package, not the one that was first chosen.
        QCOMPARE(t.model->editingPackageFileOptions().audioMode, POIPackageEditAudioMode::perFile);
        QCOMPARE(t.model->editingPackageFileOptions().sharedAudioURL->toLocalFile(),
            saved.assetURL(*saved.waypoints.at(0).audioRelativePath)->toLocalFile());
        t.model->resetWaypointFocus();
        QVERIFY(!t.model->isEditingPackageFile());
    }

    // One sound for every point that the package cannot take: the package is saved without
    // it, and the list says so once, under the option, with what to do and the encoder's words.
    // Closed, the words go; nothing else is left behind.
    void aSharedSoundThatDoesNotGoInIsTold()
    {
        Library t;
        t.writePackage(QStringLiteral("Tour.wlpoi"),
            { Library::waypoint(QStringLiteral("A"), 45, 8), Library::waypoint(QStringLiteral("B"), 45.1, 8.1) },
            POIPackageFileType::tourGuide);
        t.openPackage(QStringLiteral("Tour.wlpoi"));
        const QString stereo = t.files.filePath(QStringLiteral("stereo.wav"));
        // Valid audio, but with two channels, which the encoder does not take. The same file
        // therefore fails for every point alike.
        test::writeSine(stereo, 44100, 2, 0.4);
        awaitTask(t.model->beginEditPackageFile());
        t.model->setFileOption(QStringLiteral("fileType"), QStringLiteral("TourGuide"));
        t.model->setFileOption(QStringLiteral("audioMode"), QStringLiteral("perFile"));
        t.model->setFileOption(QStringLiteral("sharedAudioURL"), QUrl::fromLocalFile(stereo));
        // Made after the form was filled in, so the count of 1 below is about the save alone.
        QSignalSpy told(t.model.get(), &LibraryPOIAreaViewModel::fileOptionsNoticeChanged);
        test::captureStandardOutput([&] { awaitTask(t.model->applyFileOptions()); });
        QVERIFY2(!t.model->errorMessage(), qPrintable(t.model->errorMessageText()));
        // Both points failed for the same reason. The notice gives the number of points and then
        // the reason once, not once per point.
        QCOMPARE(t.model->fileOptionsNotice(),
            QStringLiteral("MP3 per file: 2 of 2 points did not get the sound, and were saved without it. Choose "
                           "another MP3 file and save again.\n\"stereo.wav\" was left out: sounds must be mono. "
                           "Export it as mono from a sound editor and choose it again. Detail: Failed to encode "
                           "asset at ")
                + stereo + QStringLiteral(": MP3Encoder requires mono PCM input (got 2 channels)."));
        QCOMPARE(told.count(), 1);
        QVERIFY(t.model->isShowingWaypointList());
        QVERIFY(!t.model->isEditingPackageFile());
        const POIPackage saved = t.readPackage(QStringLiteral("Tour.wlpoi"));
        // The file type was saved although the sound was not, so a failed sound does not undo the
        // other options.
        QCOMPARE(saved.fileType, POIPackageFileType::tourGuide);
        for (const POIPackageWaypoint& point : saved.waypoints)
            QVERIFY2(!point.audioRelativePath, qPrintable(point.name));

        // Closing the notice is enough to empty it; the package does not have to be opened again.
        t.model->dismissFileOptionsNotice();
        QCOMPARE(t.model->fileOptionsNotice(), QString());
        QVERIFY(t.model->temporaryFiles().isEmpty());
    }

    // ---- Sending ----

    void sendsAPackageAndAGPIFileToTheNavigatorOverMTP()
    {
        Library t;
        t.device.navigator.addFolder(QStringLiteral("POI"));
        // A file of the same name is already on the navigator, so the send has to replace it and
        // not add a second one beside it.
        t.device.navigator.addFile(QStringLiteral("POI/Cafes.gpi"), "the navigator's old file");
        t.writePackage(QStringLiteral("Cafes.wlpoi"),
            { Library::waypoint(QStringLiteral("Espresso"), 45, 8), Library::waypoint(QStringLiteral("Latte"), 45.5, 8.5) });
        const QString gpi = t.writeGPI(QStringLiteral("Alps.gpi"), Library::points(2, QStringLiteral("Pass")));
        t.reload();

        t.model->setSelectedItemIds({ QStringLiteral("p/Cafes.wlpoi") });
        // No volume is given, so the file goes over MTP to the simulated navigator. Tests that
        // pass a folder URL here take the other way, through the file system.
        awaitTask(t.model->sendSelectedItemToDevice(POIStorageLocation::internalStorage, std::nullopt));
        QCOMPARE(t.model->sendResult(), QStringLiteral("POI file saved to device."));
        QCOMPARE(t.model->sentFileName(), QStringLiteral("Cafes.gpi"));
        // The package was turned into a GPI file for the send. Reading the file back from the
        // device shows the points themselves and not just a file of the right name.
        QCOMPARE(namesOf(readGPI(t.device.deviceFile(QStringLiteral("POI/Cafes.gpi")))),
            (QStringList { "Espresso", "Latte" }));

        t.model->setSelectedItemIds({ QStringLiteral("g/Alps.gpi") });
        awaitTask(t.model->sendSelectedItemToDevice(POIStorageLocation::internalStorage, std::nullopt));
        QVERIFY(t.model->lastSendSucceeded());
        // A GPI file of the library is passed on byte for byte. It is not parsed and written anew,
        // which could lose what the writer does not know.
        QCOMPARE(t.device.deviceFile(QStringLiteral("POI/Alps.gpi")), test::readFile(gpi));
        // Nothing stays behind in the download folder.
        QVERIFY(QDir(t.device.downloadDirectory()).entryList({ QStringLiteral("poi-send-*") }, QDir::Dirs).isEmpty());
    }

    // Several rows selected: nothing is sent, and the outcome says so instead of repeating
    // the previous send's.
    void aSendOfSeveralRowsIsRefusedWithItsOwnResult()
    {
        Library t;
        t.device.navigator.addFolder(QStringLiteral("POI"));
        t.writePackage(QStringLiteral("Cafes.wlpoi"), { Library::waypoint(QStringLiteral("Espresso"), 45, 8) });
        t.writeGPI(QStringLiteral("Alps.gpi"), Library::points(2, QStringLiteral("Pass")));
        t.reload();
        t.model->setSelectedItemIds({ QStringLiteral("p/Cafes.wlpoi") });
        // This first send succeeds on purpose. It leaves behind a good result that the refused
        // send has to replace.
        QCOMPARE(awaitTask(t.model->sendSelectedItemToDevice(POIStorageLocation::internalStorage, std::nullopt)),
            QStringLiteral("POI file saved to device."));
        // The number of uploads so far is the baseline. After the refusal it must be the same,
        // which proves that nothing was tried and then taken back.
        const qsizetype uploads = t.device.operationNames(QStringLiteral("upload")).size();

        // Two rows, both of which could be sent alone. Which of them is meant cannot be told, so
        // neither goes.
        t.model->setSelectedItemIds({ QStringLiteral("p/Cafes.wlpoi"), QStringLiteral("g/Alps.gpi") });
        const QString outcome
            = awaitTask(t.model->sendSelectedItemToDevice(POIStorageLocation::internalStorage, std::nullopt));
        QVERIFY2(outcome.startsWith(QStringLiteral("Save failed: ")), qPrintable(outcome));
        QCOMPARE(t.model->sendResult(), outcome);
        QVERIFY(!t.model->lastSendSucceeded());
        QCOMPARE(t.device.operationNames(QStringLiteral("upload")).size(), uploads);
        // Looks into the navigator's own storage, so the check does not rest on what the model
        // says about the send.
        QVERIFY(!QFileInfo::exists(t.device.navigator.storagePath() + QStringLiteral("/POI/Alps.gpi")));
    }

    void aSendFailingHalfWayLeavesTheOldFile()
    {
        Library t;
        t.device.navigator.addFolder(QStringLiteral("POI"));
        t.device.navigator.addFile(QStringLiteral("POI/Alps.gpi"), "the navigator's old file");
        // Forty points make the new file larger than the space that the storage description below
        // leaves for it.
        t.writeGPI(QStringLiteral("Alps.gpi"), Library::points(40));
        t.reload();
        // The storage is full for the new, larger file: the navigator refuses it before the
        // old file is touched.
        t.device.navigator.description()[QStringLiteral("storages")] = QJsonArray { test::SimulatedNavigator::storage(
            test::SimulatedNavigator::kStorage, QStringLiteral("Internal Storage"), QStringLiteral("internal"),
            32000000000ULL, 200) };
        // The description was changed after the fixture had activated the navigator, so it is
        // activated again with the new storage.
        t.device.navigator.activate();
        t.model->setSelectedItemIds({ QStringLiteral("g/Alps.gpi") });
        awaitTask(t.model->sendSelectedItemToDevice(POIStorageLocation::internalStorage, std::nullopt));
        QVERIFY2(t.model->sendResult().startsWith(QStringLiteral("Save failed: ")), qPrintable(t.model->sendResult()));
        QVERIFY(!t.model->lastSendSucceeded());
        // The name is kept for a failed send too, so that the message can say which file it is
        // about.
        QCOMPARE(t.model->sentFileName(), QStringLiteral("Alps.gpi"));
        QCOMPARE(t.device.deviceFile(QStringLiteral("POI/Alps.gpi")), QByteArray("the navigator's old file"));
        // One entry under the old name: no partly written file stays on the navigator beside it.
        QCOMPARE(t.device.deviceFolder(QStringLiteral("POI")), (QStringList { "Alps.gpi" }));
        // The old file must not be deleted to make room, since the new one may then fail and leave
        // the rider with neither.
        QVERIFY(!t.device.operationNames(QStringLiteral("delete")).contains(QStringLiteral("Alps.gpi")));
        QVERIFY(!t.model->isSending());
    }

    void sendsToAMountedVolumeMakingThePOIFolder_data()
    {
        QTest::addColumn<bool>("sdCard");
        QTest::addColumn<QString>("folder");
        // The folder depends on the storage: POI at the top of the internal one, Garmin/POI on a
        // card.
        QTest::newRow("internal") << false << QStringLiteral("POI");
        QTest::newRow("sd card") << true << QStringLiteral("Garmin/POI");
    }

    void sendsToAMountedVolumeMakingThePOIFolder()
    {
        QFETCH(bool, sdCard);
        QFETCH(QString, folder);
        Library t;
        t.writePackage(QStringLiteral("Cafes.wlpoi"), { Library::waypoint(QStringLiteral("Espresso"), 45, 8) });
        t.openPackage(QStringLiteral("Cafes.wlpoi"));
        const QUrl volume = QUrl::fromLocalFile(t.volume.path());
        const POIStorageLocation storage = sdCard ? POIStorageLocation::sdCard : POIStorageLocation::internalStorage;
        // The volume is an empty temporary directory, so the send has to make the folder, with its
        // parent on the card, before it can write.
        awaitTask(t.model->sendSelectionToDevice(QStringLiteral("Cafes.wlpoi"), storage, volume));
        const QString written = t.volume.filePath(folder + QStringLiteral("/Cafes.gpi"));
        QCOMPARE(namesOf(readGPI(test::readFile(written))), (QStringList { "Espresso" }));

        // A second send replaces the file; the model's state is untouched.
        t.model->setErrorMessageText(QStringLiteral("kept"));
        // The bytes are no GPI file and are written all the same: this call copies what it is
        // given and does not look inside. The message set before must survive, as the call leaves
        // the model's state alone.
        awaitTask(t.model->uploadGPI("new bytes", QStringLiteral("Cafes.gpi"), storage, volume));
        QCOMPARE(test::readFile(written), QByteArray("new bytes"));
        QCOMPARE(t.model->errorMessageText(), QStringLiteral("kept"));
        // Hidden files are listed too, so a temporary file left by the replacement would be found.
        QCOMPARE(QDir(QFileInfo(written).path()).entryList(QDir::Files | QDir::Hidden), (QStringList { "Cafes.gpi" }));
        // A name that would leave the POI folder is refused.
        bool refused = false;
        try {
            awaitTask(t.model->uploadGPI("x", QStringLiteral("../escape.gpi"), storage, volume));
        } catch (const std::exception&) {
            refused = true;
        }
        QVERIFY(refused);
        QVERIFY(!QFileInfo::exists(t.volume.filePath(QStringLiteral("escape.gpi"))));
    }

    // A library GPI file larger than any the GPI reader takes is refused by its size, unread,
    // and the send says so; nothing is written.
    void aGPIFilePastTheLimitIsNotSent_data() { test::addSizeRows(GPIFileParser::maximumFileSize); }
    void aGPIFilePastTheLimitIsNotSent()
    {
        QFETCH(qint64, size);
        Library t;
        // A sparse file reports the wanted size without filling the disk, which makes a test with
        // files past the limit cheap.
        test::makeSparseFile(t.path(QStringLiteral("Huge.gpi")), size, "GRMREC00");
        t.reload();
        t.model->setSelectedItemIds({ QStringLiteral("g/Huge.gpi") });
        awaitTask(t.model->sendSelectedItemToDevice(
            POIStorageLocation::internalStorage, QUrl::fromLocalFile(t.volume.path())));
        QCOMPARE(t.model->sendResult(),
            QStringLiteral("Save failed: The file \u201cHuge.gpi\u201d couldn\u2019t be read: ")
                + fileTooLargeReason(GPIFileParser::maximumFileSize));
        QVERIFY(!t.model->lastSendSucceeded());
        // Not even the POI folder was made, so the size was checked before the volume was touched.
        QVERIFY(QDir(t.volume.path()).isEmpty());
    }

    // A listed GPI file of the library swapped for what is no regular file of the library is
    // not sent, and the send says why: a link leading out of the library is not followed, not
    // even to a GPI file (its name no longer joins to a path inside the folder shown). Nothing
    // is written.
    void aGPIFileThatIsNoFileOfTheLibraryIsNotSent_data()
    {
        test::addHostileEntryRows(test::HostileRows::insideAFolder);
    }
    void aGPIFileThatIsNoFileOfTheLibraryIsNotSent()
    {
        QFETCH(test::HostileEntry, entry);
        Library t;
        const QString file = t.path(QStringLiteral("Hut.gpi"));
        test::makeSparseFile(file, 64, "GRMREC00");
        // A failed check inside the helper returns from the helper alone. The test has to ask for
        // it and stop by itself, here and in the other tests that use such helpers.
        if (QTest::currentTestFailed())
            return;
        // The file is listed while it is still regular. It is swapped after the selection, so the
        // model goes into the send with a row that no longer matches the disk.
        t.reload();
        t.model->setSelectedItemIds({ QStringLiteral("g/Hut.gpi") });
        QVERIFY(QFile::remove(file));
        WL_MAKE_HOSTILE_ENTRY(entry, file, QByteArray("GRMREC00") + QByteArray(56, '\0'));
        // The watch has to start before the send, or an opening of the FIFO would be missed.
        const std::unique_ptr<test::FifoWatch> watch = test::watchHostileEntry(entry, file);
        awaitTask(t.model->sendSelectedItemToDevice(
            POIStorageLocation::internalStorage, QUrl::fromLocalFile(t.volume.path())));
        // The two kinds of link that lead out are stopped when the name is joined to the folder,
        // before a read. The other entries get as far as the read and are refused there with their
        // own reason.
        const bool leadsOut = entry == test::HostileEntry::linkToDevZero || entry == test::HostileEntry::linkLeadingOut;
        QCOMPARE(t.model->sendResult(),
            leadsOut ? QStringLiteral("Save failed: \"Hut.gpi\" is no longer in this folder.")
                     : QStringLiteral("Save failed: The file \u201cHut.gpi\u201d couldn\u2019t be read: ")
                    + test::hostileEntryReason(entry));
        QVERIFY(QDir(t.volume.path()).isEmpty());
        // Opening a FIFO that has no writer can block for good. The refusal must therefore come
        // from looking at the entry, not from trying to read it. Without a FIFO there is no watch
        // and the check passes.
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }

    // A picture or sound of the package that the build of its GPI file cannot read or put in
    // (a FIFO, a file past its limit, a picture that does not decode, an empty sound) is
    // named with why: the file still goes, its point without it.
    void aPictureOrSoundTheBuildCannotReadIsNamedWhenSent_data()
    {
        QTest::addColumn<bool>("picture");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("picture that is a FIFO") << true << "fifo" << test::hostileEntryReason(test::HostileEntry::fifo);
        QTest::newRow("sound that is a FIFO") << false << "fifo" << test::hostileEntryReason(test::HostileEntry::fifo);
        // The limit for pictures is 256 shifted by 20 bits, 268435456 bytes. The file made for
        // this row is one byte larger, the smallest size that has to be refused.
        QTest::newRow("picture past its limit") << true << "large" << fileTooLargeReason(qint64(256) << 20);
        QTest::newRow("sound past its limit") << false << "large" << QStringLiteral("The file is larger than 16 MB.");
        QTest::newRow("picture that does not decode")
            << true << "garbage" << QStringLiteral("It is not a picture that can be read.");
        QTest::newRow("sound that is empty") << false << "empty" << QStringLiteral("The file is empty.");
    }
    void aPictureOrSoundTheBuildCannotReadIsNamedWhenSent()
    {
        QFETCH(bool, picture);
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        Library t;
        POIPackageWaypoint hut = Library::waypoint(QStringLiteral("Hut"), 46.5, 8.25);
        // The id is set first because the asset's path is made from it. Both the reference in the
        // package and the file on disk use that path.
        hut.id = QUuid::createUuid();
        const QString relative
            = picture ? POIPackageAssetPaths::imagePath(hut.id) : POIPackageAssetPaths::audioPath(hut.id);
        if (picture)
            hut.imageRelativePath = relative;
        else
            hut.audioRelativePath = relative;
        // The package is saved while the file it names does not exist yet. The bad entry is put
        // there afterwards, so it is the build for sending that meets it and not the save.
        t.writePackage(QStringLiteral("Alps.wlpoi"), { hut, Library::waypoint(QStringLiteral("Pass"), 46.6, 8.3) });
        const QString file = t.path(QStringLiteral("Alps.wlpoi/") + relative);
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        std::unique_ptr<test::FifoWatch> watch;
        if (kind == u"fifo") {
            WL_MAKE_HOSTILE_ENTRY(test::HostileEntry::fifo, file);
            watch = test::watchHostileEntry(test::HostileEntry::fifo, file);
        } else if (kind == u"large") {
            // One byte past the limit in either case, behind the first bytes of a JPEG or an MP3
            // file, so that the size is what gets the file refused.
            test::makeSparseFile(file,
                picture ? (qint64(256) << 20) + 1 : POIPackageGPIBuilder::maximumAudioFileSize + 1,
                picture ? QByteArray("\xFF\xD8\xFF") : QByteArray("ID3"));
        } else {
            // Two kinds are left for this branch: "empty" writes no bytes at all, and "garbage"
            // writes text that no picture decoder takes.
            test::writeFile(file, kind == u"empty" ? QByteArray() : QByteArray("not a picture"));
        }
        if (QTest::currentTestFailed())
            return;
        t.reload();
        t.model->setSelectedItemIds({ QStringLiteral("p/Alps.wlpoi") });
        const QString outcome = awaitTask(t.model->sendSelectedItemToDevice(
            POIStorageLocation::internalStorage, QUrl::fromLocalFile(t.volume.path())));
        // The first line reports the success, the second the loss. It names the kind of asset, its
        // path in the package, the point and the reason, so the rider can find the file.
        QCOMPARE(outcome,
            QStringLiteral("POI file saved to device. Points whose picture or sound could not be read go without it:\n")
                + QStringLiteral("The %1 \u201c%2\u201d of \u201cHut\u201d couldn\u2019t be read: %3")
                      .arg(picture ? QStringLiteral("picture") : QStringLiteral("sound"), relative, reason));
        QVERIFY(t.model->lastSendSucceeded());
        // Both points arrive, also the one that lost its picture or sound.
        QCOMPARE(namesOf(readGPI(test::readFile(t.volume.filePath(QStringLiteral("POI/Alps.gpi"))))),
            (QStringList { "Hut", "Pass" }));
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }

    void anUnreadablePackageFailsBeforeAnythingIsWritten()
    {
        Library t;
        // A directory with the suffix of a package but nothing in it. It is listed as a package,
        // and the missing GPX file shows when it is read.
        QDir().mkpath(t.path(QStringLiteral("Empty.wlpoi")));
        t.reload();
        t.model->setSelectedItemIds({ QStringLiteral("p/Empty.wlpoi") });
        // Selecting the row starts a load, which fails first and with its own message. Waiting for
        // it keeps that message apart from the result of the send, which reads the package again.
        QTRY_VERIFY(t.model->errorMessageText().startsWith(QStringLiteral("Failed to load POI package: ")));
        awaitTask(t.model->sendSelectedItemToDevice(
            POIStorageLocation::internalStorage, QUrl::fromLocalFile(t.volume.path())));
        QVERIFY2(t.model->sendResult().startsWith(QStringLiteral("Save failed: Invalid POI package: ")),
            qPrintable(t.model->sendResult()));
        QVERIFY(QDir(t.volume.path()).isEmpty());
    }

    // A package's picture or sound that is a link leading out of the package (to a file, to
    // a device) is kept as the package names it, so that the POI detail refuses it with the
    // reason instead of showing nothing and saying nothing.
    void aPackageAssetLinkedOutOfThePackageIsKeptToBeRefused()
    {
        // The conversion needs no library area, so this test works with two plain folders: one for
        // the package and one outside it for a link to lead to.
        QTemporaryDir folder;
        QTemporaryDir outside;
        const QString package = folder.filePath(QStringLiteral("Links.wlpoi"));
        QVERIFY(QDir().mkpath(package + QStringLiteral("/images")));
        QVERIFY(QDir().mkpath(package + QStringLiteral("/audio")));
        test::writeFile(outside.filePath(QStringLiteral("away.jpg")), "jpeg");
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("away.jpg")), package + QStringLiteral("/images/a.jpg")));
        // This device delivers bytes without end, so a conversion that tried to read the sound
        // would not come back.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), package + QStringLiteral("/audio/a.mp3")));
        POIPackage links;
        // The relative paths of the points are joined to this URL, so it has to be set although
        // the package was never saved.
        links.url = QUrl::fromLocalFile(package);
        POIPackageWaypoint point = Library::waypoint(QStringLiteral("Linked"), 45.0, 8.0);
        point.imageRelativePath = QStringLiteral("images/a.jpg");
        point.audioRelativePath = QStringLiteral("audio/a.mp3");
        const ParsedPOIWaypoint parsed = LibraryPOIWaypoints::parsedPOIWaypoint(point, links, {});
        // The URL names the link inside the package and not the file it leads to. Whoever opens it
        // later can then see that it is a link and refuse it with a reason.
        QCOMPARE(parsed.images(), QList<QUrl> { QUrl::fromLocalFile(package + QStringLiteral("/images/a.jpg")) });
        QCOMPARE(parsed.audioURL(), std::optional<QUrl>(QUrl::fromLocalFile(package + QStringLiteral("/audio/a.mp3"))));
    }
};

// The test class stands in a source file and not in a header, so the moc output is included at the
// end of that file.
WL_TEST_GUI_MAIN(TestLibraryPOIAreaViewModel)
#include "tst_LibraryPOIAreaViewModel.moc"
