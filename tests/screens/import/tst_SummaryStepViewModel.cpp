/*
 * Tests the model behind the import's summary: the names and folders it proposes, the counts and
 * output files it shows, and when it writes its settings to the session. Edits stay in the model
 * as typed and start a wait; when the wait ends, or commit() is called, the safe forms go to the
 * session. A debouncer that ends its wait on request comes in through Harness::factory(), so the
 * tests need no real time. Changes made elsewhere in the session start the wait too, while the
 * model's own commit must not.
 */
#include "model/GPXImportSession.h"
#include "screens/import/SummaryStepViewModel.h"
#include "tests/screens/import/ImportSessionBuilder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QSignalSpy>

#include <functional>

using namespace wl;
using namespace Qt::StringLiterals;

namespace {

// A debouncer whose wait ends only when the test says so.
class ManualDebouncer : public Debouncer {
public:
    // The action is what the model wants done after the wait; here it runs only from settle(), so
    // a test can look at the state before and after it.
    explicit ManualDebouncer(std::function<void()> action)
        : m_action(std::move(action))
    {
    }
    void restart() override
    {
        m_pending = true;
        ++restarts;
    }
    void cancel() override { m_pending = false; }
    bool isPending() const override { return m_pending; }
    // The wait ends: the action runs when a restart is outstanding.
    void settle()
    {
        if (!m_pending)
            return;
        // Cleared before the action runs, so that a restart made by the action itself stays
        // pending and can be seen afterwards; cleared later, it would be wiped out.
        m_pending = false;
        m_action();
    }

    int restarts = 0;

private:
    std::function<void()> m_action;
    bool m_pending = false;
};

// Hands the model its debouncer and keeps a way to reach it. The pointer does not own: the
// unique_ptr goes to the caller of the factory, so the pointer is good only while the debouncer
// made last is alive. The factory captures this, so a Harness has to outlive its use.
struct Harness {
    ManualDebouncer* debouncer = nullptr;
    std::chrono::milliseconds wait { 0 };

    DebouncerFactory factory()
    {
        return [this](std::chrono::milliseconds w, std::function<void()> action) {
            auto made = std::make_unique<ManualDebouncer>(std::move(action));
            debouncer = made.get();
            wait = w;
            return made;
        };
    }
};

GPXWaypointImportConfig waypointConfig(int standalone, int via, bool exportAsWaypoints, bool exportAsPOI)
{
    // Filled by position, so a change in the order of the struct's fields changes what these
    // values mean, without an error where the types still fit.
    GPXWaypointImportConfig config { true, true, true, true, false, {}, exportAsWaypoints, exportAsPOI,
        GPXWaypointImportConfig::POICategoryMode::namedCategory({}), 100 };
    // One counter runs through all groups, so each waypoint gets an id of its own: with 2
    // standalone and 1 via point, the shaping one gets 4 and the unmarked one 5.
    int id = 1;
    for (int i = 0; i < standalone; ++i)
        config.waypoints.append(test::waypoint(id++, u"W"_s));
    for (int i = 0; i < via; ++i)
        config.waypoints.append(test::waypoint(id++, u"V"_s, 0, 0, WaypointSourceType::routePointVia));
    // Never counted: shaping points are not a source, and an unmarked waypoint is not imported.
    config.waypoints.append(test::waypoint(id++, u"S"_s, 0, 0, WaypointSourceType::routePointShaping));
    GPXImportWaypoint unmarked = test::waypoint(id++, u"U"_s);
    unmarked.shouldImport = false;
    config.waypoints.append(unmarked);
    return config;
}

// Routes from the first loop keep the builder's default, GPX route on and trip file off; those
// from the second are trip files only. A route marked for import thus goes into one of the two
// counts, never both.
GPXRouteImportConfig routeConfig(int gpxRoutes, int tripRoutes)
{
    GPXRouteImportConfig config;
    for (int i = 0; i < gpxRoutes; ++i)
        config.routes.append(test::route(u"R%1"_s.arg(i)));
    for (int i = 0; i < tripRoutes; ++i) {
        GPXImportRoute trip = test::route(u"T%1"_s.arg(i));
        trip.exportAsGPXRoute = false;
        trip.exportAsTripFile = true;
        config.routes.append(trip);
    }
    GPXImportRoute skipped = test::route(u"skipped"_s);
    // This route would count twice, as route and as trip file, if the import mark were not looked
    // at.
    skipped.shouldImport = false;
    skipped.exportAsTripFile = true;
    config.routes.append(skipped);
    return config;
}

QString describe(const QList<OutputFileEntry>& files)
{
    QStringList lines;
    for (const auto& f : files)
        lines.append(f.iconName + u'|' + f.storageName + u'|' + f.directoryPath + u'|' + f.fileName);
    return lines.join(u'\n');
}

QString describe(const QList<SummaryRow>& rows)
{
    QStringList lines;
    for (const auto& r : rows)
        lines.append(r.iconName + u'|' + r.label + u'|' + QString::number(r.count));
    return lines.join(u'\n');
}

} // namespace

class tst_SummaryStepViewModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void defaultNames_data();
    void defaultNames();
    void restoresDestinationSettings();
    void gpxFolderPath_data();
    void gpxFolderPath();
    void summaryRowsAndOutputFiles_data();
    void summaryRowsAndOutputFiles();
    void namesAsDelivered_data();
    void namesAsDelivered();
    void directoryComponents_data();
    void directoryComponents();
    void commitsAfterEditsSettle();
    void sessionChangesCommitOnce();
};

void tst_SummaryStepViewModel::defaultNames_data()
{
    QTest::addColumn<QString>("sessionName");
    QTest::addColumn<QString>("metadataName"); // "-" for no metadata
    QTest::addColumn<QString>("sourceFile"); // empty for none
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<QString>("expectedFolder");
    QTest::addColumn<QString>("committedName");

    QTest::newRow("nothing known") << u""_s << u"-"_s << u""_s << u"GPXImport"_s << u""_s << u"GPXImport"_s;
    // The proposal is already the safe form, unlike a name the user typed: the colon and the
    // question mark of the metadata name are gone.
    QTest::newRow("metadata name made safe")
        << u""_s << u"Tour: Alps?"_s << u"/rides/route.gpx"_s << u"Tour Alps"_s << u"route"_s << u"Tour Alps"_s;
    QTest::newRow("empty metadata name falls through to the file")
        << u""_s << u""_s << u"/rides/route.gpx"_s << u"route"_s << u"route"_s << u"route"_s;
    // Nothing is left of the name once the unsafe characters go, so it counts as missing and the
    // fixed fallback steps in.
    QTest::newRow("only removed characters") << u""_s << u"<|>"_s << u""_s << u"GPXImport"_s << u""_s << u"GPXImport"_s;
    // A name the user typed earlier comes back as typed; the session holds its safe form.
    QTest::newRow("session name kept unchanged")
        << u" Day 1/2 "_s << u"Meta"_s << u"/rides/route.gpx"_s << u" Day 1/2 "_s << u"route"_s << u"Day 12"_s;
    QTest::newRow("file name with two dots")
        << u""_s << u"-"_s << u"/rides/a.b.gpx"_s << u"a.b"_s << u"a.b"_s << u"a.b"_s;
}

void tst_SummaryStepViewModel::defaultNames()
{
    QFETCH(QString, sessionName);
    QFETCH(QString, metadataName);
    QFETCH(QString, sourceFile);
    QFETCH(QString, expectedName);
    QFETCH(QString, expectedFolder);
    QFETCH(QString, committedName);

    auto session = test::makeSession();
    // An empty column leaves the session's name unset, which is not the same as setting an empty
    // one.
    if (!sessionName.isEmpty())
        session->setImportName(sessionName);
    GPXImportDocument document;
    // Metadata with an empty name and no metadata at all are two cases; "-" keeps them apart.
    if (metadataName != u"-"_s)
        document.metadata = GPXImportMetadata { metadataName, {}, {}, {}, {} };
    session->setParsedDocument(document);
    if (!sourceFile.isEmpty())
        session->setSourceFileURL(QUrl::fromLocalFile(sourceFile));

    Harness harness;
    SummaryStepViewModel model(session, harness.factory());
    QCOMPARE(model.importName(), expectedName);
    QCOMPARE(model.customFolderName(), expectedFolder);
    // Construction commits once, at once.
    QCOMPARE(session->importName(), std::optional<QString>(committedName));
    QVERIFY(session->destinationSettings());
    QCOMPARE(session->destinationSettings()->folderMode, GPXDestinationSettings::FolderMode::standard());
    QCOMPARE(session->destinationSettings()->storageTarget, StorageTarget::internalStorage);
    // The wait the model asked its factory for; the harness only notes it, as the manual debouncer
    // has no timer.
    QCOMPARE(harness.wait, std::chrono::milliseconds(100));
    QVERIFY(!model.isCommitPending());
}

void tst_SummaryStepViewModel::restoresDestinationSettings()
{
    auto session = test::makeSession();
    session->setSourceFileURL(QUrl::fromLocalFile(u"/rides/route.gpx"_s));
    session->setDestinationSettings(GPXDestinationSettings { StorageTarget::sdCard,
        GPXDestinationSettings::FolderMode::custom(u"Alps"_s), GPXDestinationSettings::FileSplitting::perContentType });
    Harness harness;
    {
        // No SD card now: the stored SD card target comes back as internal storage.
        SummaryStepViewModel model(session, harness.factory());
        QCOMPARE(model.storageTarget(), StorageTarget::internalStorage);
        QCOMPARE(model.customFolderName(), u"Alps"_s);
        QVERIFY(model.useCustomFolder());
        QVERIFY(model.splitPerContentType());
    }
    session->setIsSDCardAvailable(true);
    // Stored again, since the first model committed when it was built and so replaced the SD card
    // target by internal storage.
    session->setDestinationSettings(GPXDestinationSettings { StorageTarget::sdCard,
        GPXDestinationSettings::FolderMode::standard(), GPXDestinationSettings::FileSplitting::singleFile });
    SummaryStepViewModel model(session, harness.factory());
    QCOMPARE(model.storageTarget(), StorageTarget::sdCard);
    // The standard mode carries no folder name, so the proposal falls back to the source file's
    // name.
    QCOMPARE(model.customFolderName(), u"route"_s);
    QVERIFY(!model.useCustomFolder());
}

void tst_SummaryStepViewModel::gpxFolderPath_data()
{
    QTest::addColumn<bool>("customAllowed");
    QTest::addColumn<bool>("custom");
    QTest::addColumn<bool>("sdCard");
    QTest::addColumn<QString>("folderName");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("committedFolder"); // empty: the standard folder

    QTest::newRow("internal, standard") << true << false << false << u"x"_s << u"GPX"_s << u""_s;
    QTest::newRow("SD card, standard") << true << false << true << u"x"_s << u"Garmin/GPX"_s << u""_s;
    QTest::newRow("custom on the SD card has no prefix") << true << true << true << u"Alps"_s << u"Alps"_s << u"Alps"_s;
    // The dots and the slash at the front, the colon and the outer blanks go: " ../Alps: 1 "
    // becomes "Alps 1". Taken as a path, the typed text would have led out of the folder.
    QTest::newRow("custom name made safe") << true << true << false << u" ../Alps: 1 "_s << u"Alps 1"_s << u"Alps 1"_s;
    QTest::newRow("custom name of nothing safe")
        << true << true << false << u"<|>"_s << u"GPXImport"_s << u"GPXImport"_s;
    // The choice is overruled for display only: the path shown is the standard one, while the
    // commit still hands over the custom folder "Alps".
    QTest::newRow("custom not allowed shows standard")
        << false << true << true << u"Alps"_s << u"Garmin/GPX"_s << u"Alps"_s;
}

void tst_SummaryStepViewModel::gpxFolderPath()
{
    QFETCH(bool, customAllowed);
    QFETCH(bool, custom);
    QFETCH(bool, sdCard);
    QFETCH(QString, folderName);
    QFETCH(QString, expected);
    QFETCH(QString, committedFolder);

    auto session = test::makeSession();
    GPXImportDeviceCapabilities capabilities;
    capabilities.canUseCustomFolder = customAllowed;
    session->setDeviceCapabilities(capabilities);
    Harness harness;
    SummaryStepViewModel model(session, harness.factory());
    model.setCustomFolderName(folderName);
    model.setUseCustomFolder(custom);
    model.setUseSDCard(sdCard);
    // Shown at once, before any commit.
    QCOMPARE(model.gpxFolderPath(), expected);
    // Nothing settles the debouncer in this test, so without this call the session would still
    // hold the settings from construction.
    model.commit();
    QCOMPARE(session->destinationSettings()->folderMode,
        committedFolder.isEmpty() ? GPXDestinationSettings::FolderMode::standard()
                                  : GPXDestinationSettings::FolderMode::custom(committedFolder));
}

void tst_SummaryStepViewModel::summaryRowsAndOutputFiles_data()
{
    QTest::addColumn<bool>("toLibrary");
    QTest::addColumn<bool>("sdCard");
    QTest::addColumn<bool>("split");
    QTest::addColumn<bool>("systemFolder");
    QTest::addColumn<QStringList>("gpxTarget"); // library folders, empty for none
    QTest::addColumn<int>("standalone");
    QTest::addColumn<int>("via");
    QTest::addColumn<bool>("asWaypoints");
    QTest::addColumn<bool>("asPOI");
    QTest::addColumn<int>("gpxRoutes");
    QTest::addColumn<int>("tripRoutes");
    QTest::addColumn<int>("tracks");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("files");
    QTest::addColumn<bool>("needsGPXFolder");
    QTest::addColumn<bool>("needsPOIFolder");

    const QString routeIcon = u"point.topright.arrow.triangle.backward.to.point.bottomleft.scurvepath.fill"_s;
    // Trip files are named by the navigator's clock (seconds since its epoch), one more for
    // each trip route after the first.
    const QString trip0 = u"1135000000.trip"_s;
    const QString trip1 = u"1135000001.trip"_s;

    // 2 standalone and 1 via point make 3 waypoints, which go into both the GPX file and the POI
    // file. The POI row counts files, so it says 1 and names the waypoints in its label. The
    // waypoint and trip labels turn plural above 1.
    QTest::newRow("navigator, one file, everything")
        << false << false << false << true << QStringList {} << 2 << 1 << true << true << 1 << 2 << 1
        << u"mappin.and.ellipse|Waypoints|3\n"_s + routeIcon
            + u"|Route|1\nsuitcase.fill|Trip files|2\nshoeprints.fill|Track|1\nmappin.circle.fill|POI file (3 Waypoints)|1"_s
        << u"doc.text|Internal Storage|GPX|Ride.gpx\nmappin.circle|Internal Storage|POI|Ride.gpi\n"
           u"suitcase|Internal Storage|.System / Trips|"_s
            + trip0 + u"\nsuitcase|Internal Storage|.System / Trips|"_s + trip1
        << false << false;
    // Split gives one GPX file for each kind of content that is there; no route is chosen, so no
    // "-route" file is listed.
    QTest::newRow("SD card, split, waypoints and a track")
        << false << true << true << false << QStringList {} << 1 << 0 << true << false << 0 << 0 << 1
        << u"mappin.and.ellipse|Waypoint|1\nshoeprints.fill|Track|1"_s
        << u"doc.text|SD Card|Garmin/GPX|Ride-waypoints.gpx\ndoc.text|SD Card|Garmin/GPX|Ride-track.gpx"_s << false
        << false;
    // Split adds no suffix to the POI file, and with waypoints going to the POI file alone there
    // is no GPX file at all.
    QTest::newRow("SD card POI only") << false << true << true << false << QStringList {} << 1 << 0 << false << true
                                      << 0 << 0 << 0 << u"mappin.circle.fill|POI file (1 Waypoint)|1"_s
                                      << u"mappin.circle|SD Card|Garmin / POI|Ride.gpi"_s << false << false;
    // Trip files go to the system folder, so without it they vanish from the counts as well as
    // from the files.
    QTest::newRow("trip routes without system folder")
        << false << false << false << false << QStringList {} << 0 << 0 << true << false << 0 << 2 << 0 << u""_s
        << u""_s << false << false;
    // The two target folders are appended to the library's path. The system folder is available
    // and still no trip file is listed, since the destination rules it out.
    QTest::newRow("library with folders, trips never")
        << true << false << true << true << QStringList { u"Tours"_s, u"Alps"_s } << 1 << 0 << true << true << 1 << 1
        << 0
        << u"mappin.and.ellipse|Waypoint|1\n"_s + routeIcon + u"|Route|1\nmappin.circle.fill|POI file (1 Waypoint)|1"_s
        << u"doc.text|Library|GPX Files / Tours / Alps|Ride-waypoints.gpx\n"
           u"doc.text|Library|GPX Files / Tours / Alps|Ride-route.gpx\nmappin.circle|Library|POI|Ride.gpi"_s
        << true << true;
    // POI export is on but has nothing to export: no row, no file and no POI folder to ask for.
    // The track alone still needs the library's GPX folder.
    QTest::newRow("library, POI export without a selected waypoint")
        << true << false << false << false << QStringList {} << 0 << 0 << true << true << 0 << 0 << 1
        << u"shoeprints.fill|Track|1"_s << u"doc.text|Library|GPX Files|Ride.gpx"_s << true << false;
    QTest::newRow("nothing selected") << true << false << false << false << QStringList {} << 0 << 0 << true << false
                                      << 0 << 0 << 0 << u""_s << u""_s << false << false;
}

void tst_SummaryStepViewModel::summaryRowsAndOutputFiles()
{
    QFETCH(bool, toLibrary);
    QFETCH(bool, sdCard);
    QFETCH(bool, split);
    QFETCH(bool, systemFolder);
    QFETCH(QStringList, gpxTarget);
    QFETCH(int, standalone);
    QFETCH(int, via);
    QFETCH(bool, asWaypoints);
    QFETCH(bool, asPOI);
    QFETCH(int, gpxRoutes);
    QFETCH(int, tripRoutes);
    QFETCH(int, tracks);
    QFETCH(QString, rows);
    QFETCH(QString, files);
    QFETCH(bool, needsGPXFolder);
    QFETCH(bool, needsPOIFolder);

    auto session = test::makeSession();
    session->setImportName(u"Ride"_s);
    session->setImportDestination(toLibrary ? ImportDestination::library : ImportDestination::device);
    session->setIsSystemFolderAvailable(systemFolder);
    // Trips are made for a navigator known by its identity.
    session->setDeviceIdentity(GarminDeviceIdentity { u"3400000001"_s, u"zūmo XT2"_s, {}, GarminDeviceType::zumoXT2, {} });
    // An empty column leaves the target folder unset, which the library rows show as plain "GPX
    // Files".
    if (!gpxTarget.isEmpty())
        session->setLibraryGPXTargetFolder(gpxTarget);
    session->setWaypointConfiguration(waypointConfig(standalone, via, asWaypoints, asPOI));
    session->setRouteConfiguration(routeConfig(gpxRoutes, tripRoutes));
    GPXTrackImportConfig trackConfig;
    for (int i = 0; i < tracks; ++i)
        trackConfig.tracks.append(test::track(u"T"_s));
    GPXImportTrack unmarked = test::track(u"off"_s);
    unmarked.shouldImport = false;
    trackConfig.tracks.append(unmarked);
    session->setTrackConfiguration(trackConfig);

    Harness harness;
    SummaryStepViewModel model(session, harness.factory());
    // A fixed clock makes the trip file names predictable; it has to be set before outputFiles()
    // is asked.
    model.setDeviceClock([] { return quint32(1135000000); });
    model.setUseSDCard(sdCard);
    model.setSplitPerContentType(split);
    QCOMPARE(describe(model.summaryRows()), rows);
    QCOMPARE(describe(model.outputFiles()), files);
    // The note has to be there exactly when a trip file is listed.
    QCOMPARE(model.outputFilesNote().isEmpty(), !files.contains(u".trip"_s));
    QCOMPARE(model.needsLibraryGPXFolder(), needsGPXFolder);
    QCOMPARE(model.needsLibraryPOIFolder(), needsPOIFolder);
    QCOMPARE(model.selectedWaypointCount(), standalone + via);
}

// The summary shows the names the import generates and delivers: a navigator's own
// Current.gpx is never the name of an import's file there.
void tst_SummaryStepViewModel::namesAsDelivered_data()
{
    QTest::addColumn<QString>("importName");
    QTest::addColumn<bool>("toLibrary");
    QTest::addColumn<QString>("files");
    // Only the GPX file gets the suffix; the POI file keeps the import's name.
    QTest::newRow("navigator, named Current") << u"Current"_s << false
                                              << u"doc.text|Internal Storage|GPX|Current-import.gpx\n"
                                                 u"mappin.circle|Internal Storage|POI|Current.gpi"_s;
    // The match ignores case, and the new name is written "Current-import" whatever the user
    // typed, while the POI file keeps the user's letters.
    QTest::newRow("navigator, any letter case") << u"cURRENT"_s << false
                                                << u"doc.text|Internal Storage|GPX|Current-import.gpx\n"
                                                   u"mappin.circle|Internal Storage|POI|cURRENT.gpi"_s;
    QTest::newRow("library keeps the name") << u"Current"_s << true
                                            << u"doc.text|Library|GPX Files|Current.gpx\n"
                                               u"mappin.circle|Library|POI|Current.gpi"_s;
}

void tst_SummaryStepViewModel::namesAsDelivered()
{
    QFETCH(QString, importName);
    QFETCH(bool, toLibrary);
    QFETCH(QString, files);
    auto session = test::makeSession();
    session->setImportName(importName);
    session->setImportDestination(toLibrary ? ImportDestination::library : ImportDestination::device);
    session->setWaypointConfiguration(waypointConfig(1, 0, true, true));
    // The configuration is not empty: it holds the one route that is not marked for import, which
    // must add no file.
    session->setRouteConfiguration(routeConfig(0, 0));
    Harness harness;
    SummaryStepViewModel model(session, harness.factory());
    QCOMPARE(describe(model.outputFiles()), files);
}

void tst_SummaryStepViewModel::directoryComponents_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("plain") << u"Garmin/GPX"_s << QStringList { u"Garmin"_s, u"GPX"_s };
    QTest::newRow("with blanks") << u"Garmin / POI"_s << QStringList { u"Garmin"_s, u"POI"_s };
    QTest::newRow("library") << u"GPX Files / Alps"_s << QStringList { u"GPX Files"_s, u"Alps"_s };
    // Pieces are trimmed of blanks and tabs and dropped when nothing is left: the four slashes
    // here leave just "A" and "B".
    QTest::newRow("empty pieces and tabs") << u"/\tA\t//B /"_s << QStringList { u"A"_s, u"B"_s };
    QTest::newRow("newline stays") << u"A\n/B"_s << QStringList { u"A\n"_s, u"B"_s };
}

void tst_SummaryStepViewModel::directoryComponents()
{
    QFETCH(QString, path);
    QFETCH(QStringList, expected);
    // Only the path, the fourth field, is filled in. The outer parentheses protect the commas in
    // the braces from the macro.
    QCOMPARE((OutputFileEntry { {}, {}, {}, path, {} }.directoryComponents()), expected);
}

void tst_SummaryStepViewModel::commitsAfterEditsSettle()
{
    auto session = test::makeSession();
    Harness harness;
    SummaryStepViewModel model(session, harness.factory());
    // Created after the model, so the commit made at construction is not counted.
    QSignalSpy sessionNames(session.get(), &GPXImportSession::importNameChanged);

    // Ten edits: nothing reaches the session until the wait is over, then one commit.
    for (int i = 0; i < 10; ++i)
        model.setImportName(u"Ride %1/x"_s.arg(i));
    model.setUseCustomFolder(true);
    model.setCustomFolderName(u"My:Rides"_s);
    QVERIFY(model.isCommitPending());
    QCOMPARE(sessionNames.size(), 0);
    QCOMPARE(session->importName(), std::optional<QString>(u"GPXImport"_s));

    harness.debouncer->settle();
    QCOMPARE(sessionNames.size(), 1);
    // Of the ten names only the last, "Ride 9/x", arrives, with its slash removed; the model
    // itself goes on showing it as typed.
    QCOMPARE(session->importName(), std::optional<QString>(u"Ride 9x"_s));
    QCOMPARE(model.importName(), u"Ride 9/x"_s);
    QCOMPARE(session->destinationSettings()->folderMode, GPXDestinationSettings::FolderMode::custom(u"MyRides"_s));
    // The commit's own session changes do not start another wait.
    QVERIFY(!model.isCommitPending());

    // Leaving the step commits at once what the wait would have committed.
    model.setUseSDCard(true);
    QVERIFY(model.isCommitPending());
    model.commit();
    QCOMPARE(session->destinationSettings()->storageTarget, StorageTarget::sdCard);
    // commit() ends the outstanding wait too, so the same settings are not written a second time.
    QVERIFY(!model.isCommitPending());
}

void tst_SummaryStepViewModel::sessionChangesCommitOnce()
{
    auto session = test::makeSession();
    session->setSourceFileURL(QUrl::fromLocalFile(u"/rides/route.gpx"_s));
    Harness harness;
    SummaryStepViewModel model(session, harness.factory());
    QSignalSpy announcements(&model, &SummaryStepViewModel::changed);
    // Construction may already have counted restarts, so the test compares with this number and
    // not with 0.
    const int restartsBefore = harness.debouncer->restarts;

    // A change made elsewhere is announced, refreshes the derived values and commits once.
    QCOMPARE(model.outputFiles().size(), 0);
    // Two changes to the session: each is announced and restarts the wait, which makes 2
    // announcements and 2 restarts below but a single commit.
    session->setRouteConfiguration(routeConfig(1, 0));
    session->setImportDestination(ImportDestination::library);
    QCOMPARE(announcements.size(), 2);
    QCOMPARE(describe(model.outputFiles()), u"doc.text|Library|GPX Files|route.gpx"_s);
    QVERIFY(model.isCommitPending());
    QSignalSpy settings(session.get(), &GPXImportSession::destinationSettingsChanged);
    harness.debouncer->settle();
    QCOMPARE(settings.size(), 1);
    // No more than the two restarts from above: the commit's own change of the session is not
    // taken for a change made elsewhere.
    QCOMPARE(harness.debouncer->restarts, restartsBefore + 2);
    QVERIFY(!model.isCommitPending());
    QCOMPARE(announcements.size(), 2);
}

// The .moc include has to follow the class, which is declared with Q_OBJECT in this source file.
WL_TEST_MAIN(tst_SummaryStepViewModel)
#include "tst_SummaryStepViewModel.moc"
