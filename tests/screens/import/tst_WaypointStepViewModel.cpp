/*
 * Checks how WaypointStepViewModel turns a session's waypoints and route points into one editable
 * list, and how switches, edits and duplicate marks act on it. init() gives each test fresh
 * settings; a test then fills a session and builds the model from both. The helpers make
 * documents, analyses and device lists, and reduce a waypoint list to its names or marks for
 * comparison. writeToSession() carries a model's state back, so a second model on the same session
 * shows what was kept. The last two tests run the duplicate check in the background and need the
 * event loop to receive its marks.
 */
#include "model/GPXImportSession.h"
#include "platform/Settings.h"
#include "screens/import/WaypointStepViewModel.h"
#include "tests/screens/import/ImportSessionBuilder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using namespace wl;
using namespace Qt::StringLiterals;

namespace {

// Two standalone waypoints; a route of a via, a shaping and an unnamed via point without
// symbol; a second route of one via point.
GPXImportDocument documentWithRoutes()
{
    GPXImportDocument document;
    GPXImportWaypoint hut = test::waypoint(1, u"Hut"_s, 46.0, 8.0);
    // Differs from the default distances the tests store, so a candidate that kept the file's own
    // distance would show up.
    hut.proximityAlertDistance = 5;
    document.waypoints = { hut, test::waypoint(2, u"Pass"_s, 46.1, 8.1) };
    GPXImportRoutePoint start = test::routePoint(11, true, RoutingMode::fasterTime, u"Start"_s, 46.2, 8.2);
    // Only this route point has a symbol; the unnamed via point has none and shows the fallback to
    // the default symbol.
    start.symbol = u"Flag, Green"_s;
    // Tests address the built list by index, so the order matters: Hut and Pass are 0 and 1, the
    // points of "Ride" 2 to 4, the point of "Back" 5.
    document.routes = {
        test::route(u"Ride"_s,
            { start, test::routePoint(12, false, RoutingMode::fasterTime, u"Bend"_s, 46.3, 8.3),
                test::routePoint(13, true, RoutingMode::fasterTime, std::nullopt, 46.4, 8.4) }),
        test::route(u"Back"_s, { test::routePoint(14, true, RoutingMode::fasterTime, u""_s, 46.5, 8.5) }),
    };
    return document;
}

// Makes an analysis with one route descriptor for each given count. The numbers need not agree
// with the session's document, which lets a test tell which of the two a default follows.
GPXAnalysisResult analysisOf(const QString& fileName, qint64 waypointCount, QList<qint64> routePointCounts)
{
    GPXAnalysisResult analysis;
    analysis.sourceFileName = fileName;
    analysis.waypointCount = waypointCount;
    for (const qint64 count : routePointCounts) {
        GPXRouteDescriptor descriptor;
        descriptor.routePointCount = count;
        analysis.routes.append(descriptor);
    }
    return analysis;
}

// Reads the editable name rather than name, which keeps the file's value. The list order is kept,
// so one comparison covers both names and order.
QStringList editedNames(const QList<GPXImportWaypoint>& waypoints)
{
    QStringList names;
    for (const auto& w : waypoints)
        names.append(w.editedName);
    return names;
}

// Many waypoints, some with a name the navigator holds (at their place or elsewhere, in
// other letter cases), and the navigator's list for them.
GPXImportDocument crowdedDocument(int count)
{
    GPXImportDocument document;
    document.waypoints.reserve(count);
    // Ids start at 1 but names at 0: the waypoint with id 1 is "Place 0". Each lies 0.001 degrees
    // north of the one before, so no two share a place.
    for (int i = 0; i < count; ++i)
        document.waypoints.append(test::waypoint(i + 1, u"Place %1"_s.arg(i), 46.0 + i * 0.001, 8.0));
    return document;
}

// Gives every 7th waypoint an entry at its own place, and every 11th from 3 on an entry at
// longitude 9, where no crowded waypoint lies. Index 14 falls under both rules. The check takes
// the first match by name, so the loop for the same place has to come first; swapped, index 14
// would be marked as lying elsewhere.
QList<ExistingDeviceWaypoint> navigatorFor(int count)
{
    QList<ExistingDeviceWaypoint> onDevice;
    for (int i = 0; i < count; i += 7)
        onDevice.append({ u"PLACE %1"_s.arg(i), 46.0 + i * 0.001, 8.0 });
    for (int i = 3; i < count; i += 11)
        onDevice.append({ u"place %1 "_s.arg(i), 47.0, 9.0 });
    return onDevice;
}

// Keeps the list order, so two models holding the same waypoints can be compared mark by mark.
QList<WaypointDuplicateStatus> marksOf(const QList<GPXImportWaypoint>& waypoints)
{
    QList<WaypointDuplicateStatus> marks;
    for (const auto& waypoint : waypoints)
        marks.append(waypoint.duplicateStatus);
    return marks;
}

using Edit = std::function<void(WaypointStepViewModel&)>;
using Check = std::function<bool(const GPXImportWaypoint&)>;

} // namespace

// Lets a table row carry a function: one column holds the edit to run, another the condition each
// waypoint must then meet.
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(Check)

class tst_WaypointStepViewModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Runs once, before the first call of init().
        wl::test::failOnWarnings();
    }

    // Qt Test calls this by its name before each test function and again before each row of a
    // table.
    void init();
    void buildsCandidates();
    void preparedListHoldsWhileItsSettingsDo_data();
    void preparedListHoldsWhileItsSettingsDo();
    void sourceDefaultsFromAnalysis_data();
    void sourceDefaultsFromAnalysis();
    void categoryName_data();
    void categoryName();
    void savedConfigurationRestores();
    void filteredWaypoints_data();
    void filteredWaypoints();
    void nameEditing_data();
    void nameEditing();
    void editorClosedWithoutCommit();
    void distanceEditing_data();
    void distanceEditing();
    void duplicateCheck_data();
    void duplicateCheck();
    void bulkEditsReachHiddenWaypoints_data();
    void bulkEditsReachHiddenWaypoints();
    void writeToSessionStoresEverything();
    void backgroundCheckMarksAsTheWholeCheckDoes();
    void backgroundCheckGivesWayToNewerMarks_data();
    void backgroundCheckGivesWayToNewerMarks();

private:
    // Declared before m_settings so that it is destroyed after it: members go in reverse order,
    // and the settings file lies in this folder.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<Settings> m_settings;
};

void tst_WaypointStepViewModel::init()
{
    // The old settings must go before the next line replaces the folder, which deletes the
    // directory holding their file.
    m_settings.reset();
    m_folder = std::make_unique<QTemporaryDir>();
    // The folder is new, so no value from an earlier test or row is left; a test that needs a
    // stored default sets it itself.
    m_settings = std::make_unique<Settings>(m_folder->filePath(u"settings.ini"_s));
}

void tst_WaypointStepViewModel::buildsCandidates()
{
    // Both defaults have to be stored before the model is built, because the candidates take them
    // over during construction.
    m_settings->setValue(u"import.defaultProximityAlertDistance"_s, 250);
    m_settings->setValue(u"import.defaultSymbol"_s, u"Flag, Red"_s);
    auto session = test::makeSession();
    session->setParsedDocument(documentWithRoutes());

    WaypointStepViewModel model(session, *m_settings);
    const auto& list = model.waypoints();
    // Standalone waypoints come first, then the points of each route in turn. A missing name
    // becomes "Route Point", while a name that is present but empty stays empty.
    QCOMPARE(editedNames(list), (QStringList { u"Hut"_s, u"Pass"_s, u"Start"_s, u"Bend"_s, u"Route Point"_s, u""_s }));
    // A standalone waypoint keeps the id it has in the document.
    QCOMPARE(list.at(0).id, test::fixedID(1));
    QCOMPARE(list.at(0).sourceType, WaypointSourceType::standalone);
    // Every candidate takes the stored default distance, standalone ones included.
    for (const auto& w : list)
        QCOMPARE(w.proximityAlertDistance, qint64(250));
    // The flag given to test::routePoint decides the type: true makes a via point, false a shaping
    // point.
    QCOMPARE(list.at(2).sourceType, WaypointSourceType::routePointVia);
    QCOMPARE(list.at(2).resolvedSymbol, u"Flag, Green"_s);
    QCOMPARE(list.at(3).sourceType, WaypointSourceType::routePointShaping);
    // The missing symbol stays missing; only resolvedSymbol takes the stored default, so what the
    // file said can still be told.
    QCOMPARE(list.at(4).symbol, std::nullopt);
    QCOMPARE(list.at(4).resolvedSymbol, u"Flag, Red"_s);
    QCOMPARE(list.at(4).coordinate, (Coordinate { 46.4, 8.4 }));
    // Edits find their waypoint by id, so two route points must not share one.
    QVERIFY(list.at(4).id != list.at(5).id);
    QCOMPARE(model.defaultProximityAlertDistance(), qint64(250));
    QVERIFY(model.hasViaAndShapingPoints());
    // Building writes nothing into the session.
    QVERIFY(!session->waypointConfiguration());
}

void tst_WaypointStepViewModel::preparedListHoldsWhileItsSettingsDo_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("changedTo");
    QTest::addColumn<bool>("prepared");

    // An empty key stands for no change: the test then leaves the settings alone.
    QTest::newRow("settings unchanged") << QString() << QVariant() << true;
    QTest::newRow("default symbol changed since") << u"import.defaultSymbol"_s << QVariant(u"Flag, Blue"_s) << false;
    QTest::newRow("alert distance changed since")
        << u"import.defaultProximityAlertDistance"_s << QVariant(75) << false;
}

// A list made ahead (beside the file's read) is the page's list only while the settings
// still say what it was made with; else the page builds its own under the settings of now.
void tst_WaypointStepViewModel::preparedListHoldsWhileItsSettingsDo()
{
    QFETCH(QString, key);
    QFETCH(QVariant, changedTo);
    QFETCH(bool, prepared);
    m_settings->setValue(u"import.defaultProximityAlertDistance"_s, 250);
    m_settings->setValue(u"import.defaultSymbol"_s, u"Flag, Red"_s);
    auto session = test::makeSession();
    session->setParsedDocument(documentWithRoutes());
    // Both functions are static, so the list is made without a model, under the settings as they
    // stand before the change below.
    const StartingWaypoints made
        = WaypointStepViewModel::startingList(*session->parsedDocument(), WaypointStepViewModel::startingSettings(*m_settings));
    QCOMPARE(editedNames(made.waypoints),
        (QStringList { u"Hut"_s, u"Pass"_s, u"Start"_s, u"Bend"_s, u"Route Point"_s, u""_s }));
    QCOMPARE(made.waypoints.at(4).resolvedSymbol, u"Flag, Red"_s);
    if (!key.isEmpty())
        m_settings->setValue(key, changedTo);

    // The change of settings has to fall between making the list and this line, or the list made
    // ahead could never be out of date.
    WaypointStepViewModel model(session, *m_settings, made);
    const auto& list = model.waypoints();
    // The names come from the document and are equal in every row, so they cannot tell which list
    // is shown; the id compared next does.
    QCOMPARE(editedNames(list), editedNames(made.waypoints));
    // Route points get new ids whenever a list is built: the same ids tell the list made ahead.
    QCOMPARE(list.at(4).id == made.waypoints.at(4).id, prepared);
    // Compared with the settings as they are now: "Flag, Blue" in the row that changed the symbol,
    // "Flag, Red" in the others.
    QCOMPARE(list.at(4).resolvedSymbol, m_settings->string(u"import.defaultSymbol"_s).value_or(QString()));
    // The distance follows the same rule: 75 in the row that changed it, otherwise 250.
    for (const auto& w : list)
        QCOMPARE(w.proximityAlertDistance, m_settings->integer(u"import.defaultProximityAlertDistance"_s).value_or(0));
}

void tst_WaypointStepViewModel::sourceDefaultsFromAnalysis_data()
{
    QTest::addColumn<bool>("withAnalysis");
    QTest::addColumn<qint64>("waypointCount");
    QTest::addColumn<QList<qint64>>("routePointCounts");
    QTest::addColumn<bool>("standalone");
    QTest::addColumn<bool>("routePoints");

    // Standalone waypoints take precedence: route points stay off although the route has 3 of
    // them.
    QTest::newRow("waypoints and routes") << true << qint64(2) << QList<qint64> { 3 } << true << false;
    // One route with a point is enough. The counts 0 and 1 switch route points on.
    QTest::newRow("routes only") << true << qint64(0) << QList<qint64> { 0, 1 } << false << true;
    // A route without points offers nothing to import, so both sources stay off.
    QTest::newRow("routes without points") << true << qint64(0) << QList<qint64> { 0 } << false << false;
    QTest::newRow("neither") << true << qint64(0) << QList<qint64> {} << false << false;
    // Without an analysis the model starts as if the file had standalone waypoints; the two counts
    // in this row are not used.
    QTest::newRow("no analysis") << false << qint64(0) << QList<qint64> {} << true << false;
}

void tst_WaypointStepViewModel::sourceDefaultsFromAnalysis()
{
    QFETCH(bool, withAnalysis);
    QFETCH(qint64, waypointCount);
    QFETCH(QList<qint64>, routePointCounts);
    QFETCH(bool, standalone);
    QFETCH(bool, routePoints);

    auto session = test::makeSession();
    session->setParsedDocument(documentWithRoutes());
    // The document is the same in every row and holds both kinds of point, so the defaults can
    // only follow the analysis. In "routes only" standalone waypoints are off although Hut and
    // Pass are there.
    if (withAnalysis)
        session->setAnalysisResult(analysisOf(u"Ride.gpx"_s, waypointCount, routePointCounts));
    WaypointStepViewModel model(session, *m_settings);
    QCOMPARE(model.includeStandaloneWaypoints(), standalone);
    QCOMPARE(model.includeRoutePoints(), routePoints);
    // From here on the defaults are the same in every row, whatever the analysis counted; only the
    // category below depends on it.
    QCOMPARE(model.includeViaPoints(), true);
    QCOMPARE(model.includeShapingPoints(), false);
    QCOMPARE(model.isEnabled(), true);
    QCOMPARE(model.exportAsWaypoints(), true);
    QCOMPARE(model.exportAsPOI(), false);
    // The category is named after the analysed file, so "Ride.gpx" gives "Ride"; without an
    // analysis there is no file name to take it from.
    QCOMPARE(model.poiCategoryMode(),
        GPXWaypointImportConfig::POICategoryMode::namedCategory(withAnalysis ? u"Ride"_s : QString()));
}

void tst_WaypointStepViewModel::categoryName_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("expected");

    QTest::newRow("lower case") << u"Ride.gpx"_s << u"Ride"_s;
    QTest::newRow("upper case") << u"Ride.GPX"_s << u"Ride"_s;
    // Only the forms all in lower or all in upper case are removed, so this is not a comparison
    // that ignores case.
    QTest::newRow("mixed case stays") << u"Ride.Gpx"_s << u"Ride.Gpx"_s;
    // The ending is also removed in the middle of the name: "a.gpx.b.gpx" loses both and leaves
    // "a.b".
    QTest::newRow("every occurrence") << u"a.gpx.b.gpx"_s << u"a.b"_s;
}

void tst_WaypointStepViewModel::categoryName()
{
    QFETCH(QString, fileName);
    QFETCH(QString, expected);
    QCOMPARE(WaypointStepViewModel::categoryName(fileName), expected);
}

void tst_WaypointStepViewModel::savedConfigurationRestores()
{
    auto session = test::makeSession();
    session->setParsedDocument(documentWithRoutes());
    session->setAnalysisResult(analysisOf(u"Ride.gpx"_s, 2, { 3 }));
    // The configuration below is filled by position, in the order the checks read it, with the
    // list between the shaping switch and the export switches. Each switch is the opposite of what
    // this analysis would give, so a value that was not restored would fail.
    const auto perSymbol = GPXWaypointImportConfig::POICategoryMode::perSymbolType();
    // An empty saved list: the freshly built list, every other field from the configuration.
    session->setWaypointConfiguration(
        GPXWaypointImportConfig { false, false, true, false, true, {}, false, true, perSymbol, 42 });
    {
        WaypointStepViewModel model(session, *m_settings);
        // Two waypoints and four route points: the list was built from the document, since the
        // saved one is empty.
        QCOMPARE(model.waypoints().size(), 6);
        QCOMPARE(model.isEnabled(), false);
        QCOMPARE(model.includeStandaloneWaypoints(), false);
        QCOMPARE(model.includeRoutePoints(), true);
        QCOMPARE(model.includeViaPoints(), false);
        QCOMPARE(model.includeShapingPoints(), true);
        QCOMPARE(model.exportAsWaypoints(), false);
        QCOMPARE(model.exportAsPOI(), true);
        QCOMPARE(model.poiCategoryMode(), perSymbol);
        // The saved distance wins over the default from the settings, which hold none here.
        QCOMPARE(model.defaultProximityAlertDistance(), qint64(42));
    }
    // Edits survive leaving the page and coming back.
    {
        WaypointStepViewModel model(session, *m_settings);
        model.setShouldImport(model.waypoints().at(1).id, false);
        model.beginNameEdit(model.waypoints().at(0));
        model.setEditingNameBuffer(u"Hütte"_s);
        model.commitNameEdit();
        // The edits live in this model only; without this call they would be lost at the end of
        // the block.
        model.writeToSession();
    }
    // The saved list now has waypoints, so it is taken as stored. Built anew, it would show "Hut"
    // again with every mark on.
    WaypointStepViewModel again(session, *m_settings);
    QCOMPARE(again.waypoints().at(0).editedName, u"Hütte"_s);
    // An edit changes editedName alone; the name read from the file stays.
    QCOMPARE(again.waypoints().at(0).name, u"Hut"_s);
    QCOMPARE(again.waypoints().at(1).shouldImport, false);
}

void tst_WaypointStepViewModel::filteredWaypoints_data()
{
    QTest::addColumn<bool>("standalone");
    QTest::addColumn<bool>("routePoints");
    QTest::addColumn<bool>("via");
    QTest::addColumn<bool>("shaping");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("standalone only") << true << false << true << true << QStringList { u"Hut"_s, u"Pass"_s };
    // The via and shaping switches only narrow the route points, so with route points off they
    // have no effect even when on.
    QTest::newRow("route points off hide via and shaping") << false << false << true << true << QStringList {};
    QTest::newRow("via points") << false << true << true << false
                                << QStringList { u"Start"_s, u"Route Point"_s, u""_s };
    QTest::newRow("shaping points") << false << true << false << true << QStringList { u"Bend"_s };
    // With every switch on, the filter returns the whole list in its own order.
    QTest::newRow("everything") << true << true << true << true
                                << QStringList { u"Hut"_s, u"Pass"_s, u"Start"_s, u"Bend"_s, u"Route Point"_s, u""_s };
}

void tst_WaypointStepViewModel::filteredWaypoints()
{
    QFETCH(bool, standalone);
    QFETCH(bool, routePoints);
    QFETCH(bool, via);
    QFETCH(bool, shaping);
    QFETCH(QStringList, expected);

    auto session = test::makeSession();
    session->setParsedDocument(documentWithRoutes());
    WaypointStepViewModel model(session, *m_settings);
    model.setImportForAll(false); // the import marks play no part in what is shown
    // All four switches are set in every row, so the model's defaults have no influence on the
    // result.
    model.setIncludeStandaloneWaypoints(standalone);
    model.setIncludeRoutePoints(routePoints);
    model.setIncludeViaPoints(via);
    model.setIncludeShapingPoints(shaping);
    QCOMPARE(editedNames(model.filteredWaypoints()), expected);
}

void tst_WaypointStepViewModel::nameEditing_data()
{
    // Turned into an id by test::fixedID; 99 belongs to no waypoint in the list.
    QTest::addColumn<int>("editedID");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");
    // Written as numbers: 1 means the navigator holds the name at the same place, 2 that it holds
    // it elsewhere.
    QTest::addColumn<int>("expectedStatus"); // of waypoint 1 after the commit's duplicate check

    // The navigator holds "hut " at the first waypoint's position and "" far away.
    // Cleaned as the import reads names back: blanks at the ends and characters XML cannot
    // carry go; blanks inside stay.
    QTest::newRow("cleaned like the import")
        << 2 << u" \tCol\u0001 du Pas \n"_s << QStringList { u"Hut"_s, u"Col du Pas"_s, u"Start"_s } << 1;
    // The second waypoint is renamed here, so the first still matches "hut " at its own place and
    // keeps status 1.
    QTest::newRow("only blanks become empty")
        << 2 << u"   "_s << QStringList { u"Hut"_s, u""_s, u"Start"_s } << 1;
    // The empty name is looked up like any other: it matches the navigator's unnamed entry at 10,
    // 10, hence status 2.
    QTest::newRow("empty name stored and checked") << 1 << u""_s << QStringList { u""_s, u"Pass"_s, u"Start"_s } << 2;
    // The commit finds no waypoint to change, yet the first one is expected to be marked even so.
    QTest::newRow("waypoint gone from the list")
        << 99 << u"X"_s << QStringList { u"Hut"_s, u"Pass"_s, u"Start"_s } << 1;
}

void tst_WaypointStepViewModel::nameEditing()
{
    QFETCH(int, editedID);
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    QFETCH(int, expectedStatus);

    auto session = test::makeSession();
    GPXImportDocument document;
    document.waypoints = { test::waypoint(1, u"Hut"_s, 46.0, 8.0), test::waypoint(2, u"Pass"_s, 46.1, 8.1),
        test::waypoint(3, u"Start"_s, 46.2, 8.2) };
    session->setParsedDocument(document);
    session->setExistingDeviceWaypoints({ { u"hut "_s, 46.0, 8.0 }, { u""_s, 10.0, 10.0 } });
    WaypointStepViewModel model(session, *m_settings);

    // The waypoint passed in is not the list's own. Its name "Old" only fills the buffer, while
    // the commit finds its target by id.
    model.beginNameEdit(test::waypoint(editedID, u"Old"_s));
    QCOMPARE(model.editingNameID(), std::optional<QUuid>(test::fixedID(editedID)));
    QCOMPARE(model.editingNameBuffer(), u"Old"_s);
    model.setEditingNameBuffer(typed);
    model.commitNameEdit();

    QCOMPARE(editedNames(model.waypoints()), expected);
    // Holds in every row, also where editedName of this waypoint was emptied.
    QCOMPARE(model.waypoints().at(0).name, u"Hut"_s);
    // The commit closes the editor and empties its buffer even when the id was not in the list.
    QCOMPARE(model.editingNameID(), std::nullopt);
    QCOMPARE(model.editingNameBuffer(), QString());
    QCOMPARE(int(model.waypoints().at(0).duplicateStatus), expectedStatus);
}

void tst_WaypointStepViewModel::editorClosedWithoutCommit()
{
    auto session = test::makeSession();
    GPXImportDocument document;
    document.waypoints = { test::waypoint(1, u"Hut"_s), test::waypoint(2, u"Pass"_s) };
    session->setParsedDocument(document);
    WaypointStepViewModel model(session, *m_settings);

    // Cancel: the id is cleared without a commit; a later commit stores nothing.
    model.beginNameEdit(model.waypoints().at(0));
    model.setEditingNameBuffer(u"Changed"_s);
    model.setEditingNameID(std::nullopt);
    model.commitNameEdit();
    model.beginDistanceEdit(model.waypoints().at(1));
    model.setEditingDistanceBuffer(u"7"_s);
    model.setEditingDistanceID(std::nullopt);
    model.commitDistanceEdit();
    QCOMPARE(editedNames(model.waypoints()), (QStringList { u"Hut"_s, u"Pass"_s }));
    // 100 is the distance a candidate gets when the settings store no default.
    QCOMPARE(model.waypoints().at(1).proximityAlertDistance, qint64(100));

    // The two editors are independent; the next begin replaces the buffer.
    model.beginNameEdit(model.waypoints().at(1));
    // Both editors are open from here on, each with its own id and buffer, and on different
    // waypoints.
    model.beginDistanceEdit(model.waypoints().at(0));
    QCOMPARE(model.editingNameBuffer(), u"Pass"_s);
    QCOMPARE(model.editingDistanceBuffer(), u"100"_s);
    model.setEditingNameBuffer(u"Col"_s);
    model.setEditingDistanceBuffer(u"30"_s);
    model.commitDistanceEdit();
    // Committing the distance must leave the name editor open, or the name typed above would be
    // lost.
    QCOMPARE(model.editingNameID(), std::optional<QUuid>(test::fixedID(2)));
    model.commitNameEdit();
    QCOMPARE(editedNames(model.waypoints()), (QStringList { u"Hut"_s, u"Col"_s }));
    QCOMPARE(model.waypoints().at(0).proximityAlertDistance, qint64(30));
}

void tst_WaypointStepViewModel::distanceEditing_data()
{
    QTest::addColumn<int>("editedID");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("zero") << 1 << u"0"_s << qint64(0);
    QTest::newRow("plus sign") << 1 << u"+7"_s << qint64(7);
    QTest::newRow("minus zero") << 1 << u"-0"_s << qint64(0);
    // A POI file holds 16 bits of metres: larger distances are held to its largest.
    QTest::newRow("largest a POI file holds") << 1 << u"65535"_s << qint64(65535);
    // Held to the limit instead of refused; the rows that expect 55 are those where the input is
    // refused and the old distance stays.
    QTest::newRow("one past what a POI file holds") << 1 << u"65536"_s << qint64(65535);
    QTest::newRow("largest 64-bit") << 1 << u"9223372036854775807"_s << qint64(65535);
    // One more than a 64-bit number can hold no longer reads as a number, so it is refused, not
    // held to 65535 like the row before.
    QTest::newRow("past 64 bits") << 1 << u"9223372036854775808"_s << qint64(55);
    // Reads as a number but lies below zero, so it is refused; "-0" above is zero and passes.
    QTest::newRow("negative") << 1 << u"-1"_s << qint64(55);
    QTest::newRow("decimal") << 1 << u"1.5"_s << qint64(55);
    QTest::newRow("letters") << 1 << u"abc"_s << qint64(55);
    QTest::newRow("trailing letters") << 1 << u"12a"_s << qint64(55);
    // Blanks are not trimmed here, unlike in the name editor.
    QTest::newRow("leading blank") << 1 << u" 12"_s << qint64(55);
    QTest::newRow("sign alone") << 1 << u"-"_s << qint64(55);
    QTest::newRow("empty") << 1 << u""_s << qint64(55);
    // Only the digits 0 to 9 count. QChar::isDigit would accept these as well, so a check built on
    // it would let them through.
    QTest::newRow("Arabic-Indic digits") << 1 << u"\u0661\u0662"_s << qint64(55);
    // The input is valid, but no waypoint has the id, so the distance of the one in the list stays
    // at 55.
    QTest::newRow("waypoint gone from the list") << 99 << u"12"_s << qint64(55);
}

void tst_WaypointStepViewModel::distanceEditing()
{
    QFETCH(int, editedID);
    QFETCH(QString, typed);
    QFETCH(qint64, expected);

    auto session = test::makeSession();
    GPXImportDocument document;
    document.waypoints = { test::waypoint(1, u"Hut"_s) };
    session->setParsedDocument(document);
    // Becomes the waypoint's starting distance, so 55 in the table means that nothing was changed.
    m_settings->setValue(u"import.defaultProximityAlertDistance"_s, 55);
    WaypointStepViewModel model(session, *m_settings);

    // A copy: the new id and distance below do not touch the model's list.
    GPXImportWaypoint target = model.waypoints().at(0);
    target.id = test::fixedID(editedID);
    // A value the editor would refuse when typed still appears in the buffer as it is.
    target.proximityAlertDistance = -5;
    model.beginDistanceEdit(target);
    QCOMPARE(model.editingDistanceBuffer(), u"-5"_s);
    model.setEditingDistanceBuffer(typed);
    model.commitDistanceEdit();

    QCOMPARE(model.waypoints().at(0).proximityAlertDistance, expected);
    // Setting a distance does not switch the alert on; that is a separate mark.
    QCOMPARE(model.waypoints().at(0).proximityAlertEnabled, false);
    // The editor closes after refused input too, instead of staying open for a correction.
    QCOMPARE(model.editingDistanceID(), std::nullopt);
    QCOMPARE(model.editingDistanceBuffer(), QString());
}

void tst_WaypointStepViewModel::duplicateCheck_data()
{
    QTest::addColumn<QString>("deviceName");
    QTest::addColumn<double>("deviceLat");
    QTest::addColumn<double>("deviceLon");
    QTest::addColumn<int>("expected");

    // A later entry of the same name lies elsewhere: only the first match counts.
    QTest::newRow("case and trailing blank, same place") << u"Grimsel Hospiz "_s << 46.00005 << 8.00005 << 1;
    QTest::newRow("same name 0.0002 degrees away") << u"grimsel hospiz"_s << 46.0002 << 8.0 << 2;
    // An offset of 0.00005 degrees in both directions counts as the same place and 0.00015 in one
    // direction does not, so the limit lies between them.
    QTest::newRow("same name 0.00015 degrees away in longitude") << u"GRIMSEL HOSPIZ"_s << 46.0 << 8.00015 << 2;
    // "Furka" lies exactly at the waypoint, but a place without the name is no match. The second
    // entry has the name and lies at 47, 9, hence 2.
    QTest::newRow("other name, the later entry decides") << u"Furka"_s << 46.0 << 8.0 << 2;
}

void tst_WaypointStepViewModel::duplicateCheck()
{
    QFETCH(QString, deviceName);
    QFETCH(double, deviceLat);
    QFETCH(double, deviceLon);
    QFETCH(int, expected);

    auto session = test::makeSession();
    GPXImportDocument document;
    document.waypoints = { test::waypoint(1, u"grimsel hospiz"_s, 46.0, 8.0) };
    session->setParsedDocument(document);
    // The session's list is used without an argument; only the first name match counts.
    session->setExistingDeviceWaypoints({ { deviceName, deviceLat, deviceLon }, { u"Grimsel Hospiz"_s, 47.0, 9.0 } });
    WaypointStepViewModel model(session, *m_settings);
    model.checkDuplicates();
    QCOMPARE(int(model.waypoints().at(0).duplicateStatus), expected);

    // A given list replaces the session's.
    model.checkDuplicates(QList<ExistingDeviceWaypoint> {});
    QCOMPARE(model.waypoints().at(0).duplicateStatus, WaypointDuplicateStatus::none);
}

void tst_WaypointStepViewModel::bulkEditsReachHiddenWaypoints_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<Check>("changed");

    QTest::newRow("import mark") << Edit([](auto& m) { m.setImportForAll(false); })
                                 << Check([](const auto& w) { return !w.shouldImport; });
    QTest::newRow("proximity alert") << Edit([](auto& m) { m.setProximityAlertForAll(true); })
                                     << Check([](const auto& w) { return w.proximityAlertEnabled; });
    QTest::newRow("symbol") << Edit([](auto& m) { m.setSymbolForAll(u"Custom:ABC"_s); })
                            << Check([](const auto& w) { return w.resolvedSymbol == u"Custom:ABC"_s; });
    QTest::newRow("distance") << Edit([](auto& m) { m.setProximityDistanceForAll(321); })
                              << Check([](const auto& w) { return w.proximityAlertDistance == 321; });
    QTest::newRow("POI symbol") << Edit([](auto& m) { m.setPOISymbolForAll(u"Package:a.bmp"_s); })
                                << Check([](const auto& w) { return w.poiSymbol == u"Package:a.bmp"_s; });
    // Sets a symbol first and then clears it, because poiSymbol may be missing from the start and
    // a clear without effect would pass unnoticed.
    QTest::newRow("POI symbol cleared") << Edit([](auto& m) {
        m.setPOISymbolForAll(u"X"_s);
        m.setPOISymbolForAll(std::nullopt);
    }) << Check([](const auto& w) { return !w.poiSymbol.has_value(); });
}

void tst_WaypointStepViewModel::bulkEditsReachHiddenWaypoints()
{
    QFETCH(Edit, edit);
    QFETCH(Check, changed);

    auto session = test::makeSession();
    session->setParsedDocument(documentWithRoutes());
    WaypointStepViewModel model(session, *m_settings);
    QCOMPARE(model.filteredWaypoints().size(), 2); // route points are hidden
    // Attached after construction, so only signals caused by the edit are counted.
    QSignalSpy changes(&model, &WaypointStepViewModel::waypointsChanged);
    edit(model);
    // Goes through waypoints(), not filteredWaypoints(), so the four hidden route points are
    // checked as well.
    for (const auto& w : model.waypoints())
        QVERIFY2(changed(w), qPrintable(w.editedName));
    // At least one signal for each of the 6 waypoints; it is a lower bound because the row that
    // clears the symbol edits the list twice.
    QVERIFY(changes.size() >= model.waypoints().size());
}

void tst_WaypointStepViewModel::writeToSessionStoresEverything()
{
    auto session = test::makeSession();
    session->setParsedDocument(documentWithRoutes());
    WaypointStepViewModel model(session, *m_settings);
    // Route points are off by default without an analysis, so this hides the whole list, and
    // whatever is saved below was hidden.
    model.setIncludeStandaloneWaypoints(false);
    model.setExportAsPOI(true);
    model.setPoiCategoryMode(GPXWaypointImportConfig::POICategoryMode::namedCategory(u"Passes"_s));
    // Left open on purpose: the text in the buffer must not find its way into the saved list.
    model.beginNameEdit(model.waypoints().at(0));
    model.setEditingNameBuffer(u"never committed"_s);
    model.writeToSession();

    const auto& saved = session->waypointConfiguration();
    QVERIFY(saved);
    QCOMPARE(saved->includeStandaloneWaypoints, false);
    QCOMPARE(saved->exportAsPOI, true);
    QCOMPARE(saved->poiCategoryMode, GPXWaypointImportConfig::POICategoryMode::namedCategory(u"Passes"_s));
    // Hidden waypoints are stored with the toggles; an open edit is not.
    QCOMPARE(editedNames(saved->waypoints), editedNames(model.waypoints()));
    QCOMPARE(saved->waypoints.at(0).editedName, u"Hut"_s);
    // The default distance is saved with the list; 100 applies because the settings store none.
    QCOMPARE(saved->defaultProximityAlertDistance, qint64(100));
}

// Marks made on a worker thread are those of the whole check, and land together, later.
void tst_WaypointStepViewModel::backgroundCheckMarksAsTheWholeCheckDoes()
{
    constexpr int count = 30000;
    auto session = test::makeSession();
    session->setParsedDocument(crowdedDocument(count));
    session->setExistingDeviceWaypoints(navigatorFor(count));
    WaypointStepViewModel whole(session, *m_settings);
    // This check has finished when the call returns, so its marks serve as the reference for the
    // background run.
    whole.checkDuplicates();
    const QList<WaypointDuplicateStatus> expected = marksOf(whole.waypoints());
    // Counts the indexes 0, 7, 14 and so on, rounded up: 30006 / 7 gives 4286. Indexes that also
    // have an entry elsewhere belong here, since the entry at the same place comes first.
    QCOMPARE(expected.count(WaypointDuplicateStatus::existsSamePosition), (count + 6) / 7);
    // Every 11th index from 3 on gives 2727 entries, of which 390 share an index with the rule for
    // the same place; 2337 remain, well over the bound.
    QVERIFY(expected.count(WaypointDuplicateStatus::existsDifferentPosition) > 1000);

    WaypointStepViewModel background(session, *m_settings);
    QSignalSpy changes(&background, &WaypointStepViewModel::waypointsChanged);
    QSignalSpy marked(&background, &WaypointStepViewModel::duplicatesMarkedChanged);
    background.startDuplicateCheck();
    // The event loop has not run since the start, so the check still counts as running and no mark
    // may have landed, however fast the worker is.
    QVERIFY(background.isCheckingDuplicates());
    QVERIFY(!background.duplicatesMarked());
    QCOMPARE(marksOf(background.waypoints()).count(WaypointDuplicateStatus::none), count);
    // QTRY_VERIFY keeps processing events while it waits, which is what lets the marks reach the
    // model.
    QTRY_VERIFY(!background.isCheckingDuplicates());
    QVERIFY(background.duplicatesMarked());
    QCOMPARE(marksOf(background.waypoints()), expected);
    // One signal for the whole list, not one for each waypoint as with the bulk edits.
    QCOMPARE(changes.size(), 1);
    QCOMPARE(marked.size(), 1);
}

void tst_WaypointStepViewModel::backgroundCheckGivesWayToNewerMarks_data()
{
    QTest::addColumn<Edit>("edit");

    // The first waypoint (held by the navigator at its place) is renamed to a name the
    // navigator holds elsewhere: the check of the new name marks it so, and what the running
    // check found for the old name never lands.
    QTest::newRow("a name committed") << Edit([](WaypointStepViewModel& m) {
        // Id 1 is "Place 0", which starts at latitude 46. The navigator holds "PLACE 7" at 46.007,
        // so the new name is found at another place.
        m.beginNameEditByID(test::fixedID(1));
        m.setEditingNameBuffer(u"Place 7"_s);
        m.commitNameEdit();
    });
    // A new list, in the other order and with other names: its own marks, by its own order.
    QTest::newRow("a new list") << Edit([](WaypointStepViewModel& m) {
        // A copy in reverse order, so marks assigned by the old index would land on the wrong
        // waypoints.
        QList<GPXImportWaypoint> reversed(m.waypoints().crbegin(), m.waypoints().crend());
        // Every second waypoint gets the name that belongs to its new index. The first one, at
        // latitude 75.999, becomes "Place 0", which the navigator holds at 46.
        for (qsizetype i = 0; i < reversed.size(); i += 2)
            reversed[i].editedName = u"Place %1"_s.arg(i);
        m.setWaypoints(reversed);
    });
}

void tst_WaypointStepViewModel::backgroundCheckGivesWayToNewerMarks()
{
    QFETCH(Edit, edit);
    constexpr int count = 30000;
    auto session = test::makeSession();
    session->setParsedDocument(crowdedDocument(count));
    session->setExistingDeviceWaypoints(navigatorFor(count));
    WaypointStepViewModel model(session, *m_settings);
    model.startDuplicateCheck();
    // The check of the list as it was may have got under way.
    QCoreApplication::processEvents();
    // The edit may meet a check that is still running or one that has just delivered; the result
    // must be the same.
    edit(model);
    QTRY_VERIFY(!model.isCheckingDuplicates());
    // Every check started has ended on the pool and handed its marks over: none lands later.
    test::drainSharedPool();
    // The test starts no check after the edit, so the model has to bring the marks up to date by
    // itself.
    QVERIFY(model.duplicatesMarked());

    // The marks are those a whole check of the list as it is now gives.
    WaypointStepViewModel now(session, *m_settings);
    // Takes over the edited list, whose names and order no longer match the document this model
    // was built from.
    now.setWaypoints(model.waypoints());
    now.checkDuplicates();
    QCOMPARE(marksOf(model.waypoints()), marksOf(now.waypoints()));
    // Two lists without a single mark would also compare equal, so at least one waypoint must be
    // marked.
    QVERIFY(marksOf(model.waypoints()).count(WaypointDuplicateStatus::none) < count);
}

// As the test class is declared in this .cpp file, its moc code has to be included below, where
// the class is already known.
WL_TEST_MAIN(tst_WaypointStepViewModel)
#include "tst_WaypointStepViewModel.moc"
