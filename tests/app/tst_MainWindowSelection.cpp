/*
 * Checks the rules that decide what the main window's detail column shows, first as plain
 * functions and then through the objects that apply them. Table rows describe a window state in
 * words, stateFrom turns the words into a SelectionState, and the functions under test answer from
 * that value alone, without a window. The last two tests put a DetailColumnState on top of an
 * AppState and check that a change in either reaches the answers, the change signal and the stored
 * split ratio. The AppState works on a Settings object made anew for each run, so no row inherits
 * a value from the one before.
 */
#include "app/AppState.h"
#include "app/DetailColumnState.h"
#include "app/MainWindowSelection.h"
#include "platform/Settings.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <memory>

using namespace wl;

namespace {

// A state written as text, so that each table row reads as the window it stands for:
// "trips source trip" is the trips area with a source and a selected trip.
SelectionState stateFrom(const QString& description)
{
    // Flags no word mentions keep the defaults of SelectionState, and so does the area:
    // "library.poi" sets the library area and leaves the device area at its default.
    SelectionState state;
    // Flags may come in any order, since each word sets its own field; of two device areas the
    // later one would win. Doubled spaces do no harm because empty parts are skipped.
    for (const QString& word : description.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Area names are tried first and matched whole, so "trips" picks the area while "trip"
        // falls through to the selection flag. The dot in "library." does the same job:
        // "library.poi" names an area, and "libraryPreview" goes on to its own branch. The 8
        // passed to mid() is the length of that prefix and has to change with it.
        if (const std::optional<DeviceArea> area = fromRawValue<DeviceArea>(word))
            state.area = *area;
        else if (word.startsWith(QLatin1String("library.")))
            state.libraryArea = fromRawValue<LibraryArea>(word.mid(8));
        else if (word == QLatin1String("source"))
            state.hasActiveSource = true;
        else if (word == QLatin1String("route"))
            state.hasSelectedRoute = true;
        else if (word == QLatin1String("trip"))
            state.hasSelectedTrip = true;
        else if (word == QLatin1String("waypoint"))
            state.hasSelectedWaypoint = true;
        else if (word == QLatin1String("poiWaypoint"))
            state.hasSelectedPOIWaypoint = true;
        else if (word == QLatin1String("exploreItem"))
            state.hasSelectedExploreItem = true;
        else if (word == QLatin1String("theme"))
            state.hasSelectedThemeFile = true;
        else if (word == QLatin1String("vehicle"))
            state.hasSelectedVehicleFile = true;
        else if (word == QLatin1String("session"))
            state.hasSelectedTrackSession = true;
        else if (word == QLatin1String("exploreTrackProfile"))
            state.hasSelectedExploreTrackProfile = true;
        else if (word == QLatin1String("preview"))
            state.fileManagerHasPreview = true;
        else if (word == QLatin1String("previewItem"))
            state.fileManagerHasSelectedPreviewItem = true;
        else if (word == QLatin1String("libraryPreview"))
            state.libraryGPXHasPreview = true;
        else if (word == QLatin1String("libraryPreviewItem"))
            state.libraryGPXHasSelectedPreviewItem = true;
        else if (word == QLatin1String("libraryPOIWaypoint"))
            state.libraryPOIHasSelectedWaypoint = true;
        else if (word == QLatin1String("commitPOIEdit"))
            state.canCommitLibraryPOIEdit = true;
        else
            qFatal("unknown word in a state description: %s", qPrintable(word));
    }
    return state;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot with a partner ending in
// _data runs once per row of that table, with init and cleanup around each row.
class MainWindowSelectionTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    // Owned here and lent to each AppState as a raw pointer. The AppState objects are locals of
    // the test functions, so they are gone before cleanup destroys the settings.
    std::unique_ptr<Settings> m_settings;

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void init() { m_settings = std::make_unique<Settings>(m_folder.filePath(QStringLiteral("settings.ini"))); }
    void cleanup()
    {
        // The object goes before its file: if it were still alive, or wrote something while being
        // destroyed, the file could come back after the removal and carry a split ratio into the
        // next row.
        m_settings.reset();
        QFile::remove(m_folder.filePath(QStringLiteral("settings.ini")));
    }

    // What the detail column shows, whether it counts as a selection and whether the window
    // has its content column, for the states a rider meets.
    void detailColumnFollowsAreaSourceAndSelection_data()
    {
        // QFETCH finds a column by its name and type, so the names here must match the variables
        // fetched in the test, and each row must stream its values in this order.
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("threeColumns");
        QTest::newRow("no source") << "trips" << false << "map" << false;
        // The selection flag and the content are separate answers: a trip still counts as a
        // selection without a source, yet the column stays on the map. The next two rows show the
        // same for the file manager and themes.
        QTest::newRow("no source keeps an old trip off") << "trips trip" << true << "map" << false;
        QTest::newRow("no source: file manager is the map") << "fileManager" << true << "map" << false;
        QTest::newRow("no source: themes is the map") << "themes theme" << true << "map" << false;
        QTest::newRow("trips, nothing selected") << "trips source" << false << "mapWithPanels" << true;
        QTest::newRow("trips, a trip") << "trips source trip" << true << "detailContainer" << true;
        QTest::newRow("trip selected, waypoints shown") << "waypoints source trip" << false << "mapWithPanels" << true;
        QTest::newRow("routes, a route") << "routes source route" << true << "detailContainer" << true;
        QTest::newRow("waypoints, a waypoint") << "waypoints source waypoint" << true << "detailContainer" << true;
        QTest::newRow("poi, a waypoint") << "poi source poiWaypoint" << true << "detailContainer" << true;
        QTest::newRow("explore, an item") << "explore source exploreItem" << true << "detailContainer" << true;
        QTest::newRow("track logs never have one") << "trackLogs source trip route" << false << "mapWithPanels" << true;
        // The browser itself counts as a selection, with no item chosen. Once a preview is open,
        // as in the next two rows, that ends and the previewed item decides.
        QTest::newRow("file manager browser") << "fileManager source" << true << "fileManager" << false;
        QTest::newRow("file manager, preview, nothing selected")
            << "fileManager source preview" << false << "mapWithPanels" << true;
        QTest::newRow("file manager, preview item")
            << "fileManager source preview previewItem" << true << "detailContainer" << true;
        QTest::newRow("themes without a file") << "themes source" << false << "themeDetail" << true;
        QTest::newRow("themes with a file") << "themes source theme" << true << "themeDetail" << true;
        QTest::newRow("vehicles with a file") << "vehicles source vehicle" << true << "vehicleDetail" << true;
        QTest::newRow("library gpx without preview") << "library.gpxFiles" << false << "libraryAreaDetail" << true;
        // Library GPX needs both flags: a preview without an item, or an item without a preview,
        // stays on the area's own detail. With both set, the column changes to the library's
        // detail container.
        QTest::newRow("library gpx preview only")
            << "library.gpxFiles libraryPreview" << false << "libraryAreaDetail" << true;
        QTest::newRow("library gpx item without preview")
            << "library.gpxFiles libraryPreviewItem" << false << "libraryAreaDetail" << true;
        QTest::newRow("library gpx item")
            << "library.gpxFiles libraryPreview libraryPreviewItem" << true << "libraryDetailContainer" << true;
        QTest::newRow("library poi waypoint")
            << "library.poi libraryPOIWaypoint" << true << "libraryDetailContainer" << true;
        QTest::newRow("library poi edit to commit")
            << "library.poi commitPOIEdit" << true << "libraryDetailContainer" << true;
        // An open library area hides the device area beneath it: the selected trip no longer
        // counts, although it would fill the column if the library were closed.
        QTest::newRow("library themes beat a device trip")
            << "trips source trip library.themes" << false << "libraryAreaDetail" << true;
        // Symbols take the third column away even though trips with a source would have it. The
        // next row is the reverse: a library area keeps three columns with no source at all.
        QTest::newRow("library symbols: two columns")
            << "trips source library.symbols" << false << "libraryAreaDetail" << false;
        QTest::newRow("library vehicles without source") << "library.vehicles" << false << "libraryAreaDetail" << true;
    }
    void detailColumnFollowsAreaSourceAndSelection()
    {
        QFETCH(QString, state);
        QFETCH(bool, selection);
        QFETCH(QString, content);
        QFETCH(bool, threeColumns);
        const SelectionState s = stateFrom(state);
        QCOMPARE(currentSelection(s), selection);
        QCOMPARE(detailColumnContentName(detailColumnContent(s)), content);
        QCOMPARE(usesThreeColumns(s), threeColumns);
    }

    // The details pane: the first selection of the shown area wins; one of another area is
    // skipped; nothing gives the area's placeholder.
    void detailsPaneShowsTheShownAreasSelection_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<DetailsPaneRow>("row");
        QTest::addColumn<QString>("placeholder");
        QTest::newRow("route") << "routes source route trip" << DetailsPaneRow::route << "Select an item";
        // Both flags are set and the shown area picks between them, so a route left over from the
        // routes area doesn't hide the trip.
        QTest::newRow("route kept while trips shown")
            << "trips source route trip" << DetailsPaneRow::trip << "Select an item";
        QTest::newRow("waypoint") << "waypoints source waypoint trip" << DetailsPaneRow::waypoint << "Select an item";
        QTest::newRow("poi") << "poi source poiWaypoint" << DetailsPaneRow::poiWaypoint << "Select a POI";
        QTest::newRow("explore") << "explore source exploreItem" << DetailsPaneRow::exploreItem << "Select an item";
        QTest::newRow("preview item") << "fileManager source preview previewItem" << DetailsPaneRow::previewItem
                                      << "Select an item";
        QTest::newRow("poi, nothing") << "poi source trip" << DetailsPaneRow::placeholder << "Select a POI";
        QTest::newRow("trips, nothing") << "trips source route" << DetailsPaneRow::placeholder << "Select an item";
        QTest::newRow("track logs") << "trackLogs source trip" << DetailsPaneRow::placeholder << "Select an item";
        // A theme file counts as a selection in the detail column table above, but the details
        // pane has no row for it and falls back to the placeholder.
        QTest::newRow("themes") << "themes source theme" << DetailsPaneRow::placeholder << "Select an item";
        // The library POI area: its waypoint, else the places of the map's search.
        QTest::newRow("library poi waypoint beats the places")
            << "library.poi libraryPOIWaypoint commitPOIEdit" << DetailsPaneRow::poiWaypoint << "Select an item";
        QTest::newRow("library poi places")
            << "library.poi commitPOIEdit" << DetailsPaneRow::poiSearchResults << "Select an item";
        QTest::newRow("places belong to the library poi area")
            << "library.gpxFiles commitPOIEdit" << DetailsPaneRow::placeholder << "Select an item";
    }
    void detailsPaneShowsTheShownAreasSelection()
    {
        QFETCH(QString, state);
        QFETCH(DetailsPaneRow, row);
        QFETCH(QString, placeholder);
        const SelectionState s = stateFrom(state);
        QCOMPARE(detailsPaneRow(s), row);
        // The placeholder follows the device area alone. That is why the library POI rows expect
        // "Select an item" while the device's poi area gives "Select a POI": their state names no
        // device area.
        QCOMPARE(detailsPlaceholderText(s.area), placeholder);
    }

    // The selected ride's panel over the map and its title in the toolbar: only in the Track
    // Logs area of a loaded source, never over a library area, never without a session; the
    // detail column there stays the map with its panels.
    void trackSessionShowsOnlyInTheTrackLogsArea_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("shows");
        QTest::newRow("track logs, session") << "trackLogs source session" << true;
        QTest::newRow("track logs, none") << "trackLogs source trip" << false;
        QTest::newRow("routes, session kept") << "routes source session" << false;
        QTest::newRow("trips, session kept") << "trips source session trip" << false;
        QTest::newRow("library over track logs") << "trackLogs source session library.symbols" << false;
        QTest::newRow("no source") << "trackLogs session" << false;
        // An Explore track with profile data: its panel in the Explore area only.
        QTest::newRow("explore, track with profile") << "explore source exploreItem exploreTrackProfile" << true;
        QTest::newRow("explore, other item") << "explore source exploreItem" << false;
        // Having profile data isn't enough: the Explore track stays selected here, but the track
        // logs area looks for a session and finds none.
        QTest::newRow("track logs, Explore track kept") << "trackLogs source exploreItem exploreTrackProfile" << false;
        QTest::newRow("library over explore") << "explore source exploreItem exploreTrackProfile library.themes"
                                              << false;
    }
    void trackSessionShowsOnlyInTheTrackLogsArea()
    {
        QFETCH(QString, state);
        QFETCH(bool, shows);
        const SelectionState s = stateFrom(state);
        QCOMPARE(showsTrackSession(s), shows);
        // The guard leaves out rows where something else fills the column: without a source it is
        // the plain map, and under a library area it is that area's detail. For the rest, even a
        // selected session must not count as a selection, or the map beneath its panel would give
        // way.
        if (s.area == DeviceArea::trackLogs && s.hasActiveSource && !s.libraryArea) {
            QVERIFY(!currentSelection(s));
            QCOMPARE(detailColumnContent(s), DetailColumnContent::mapWithPanels);
        }
    }

    // The trip details' wish for height sets the trips split ratio only when stacked.
    void tripDetailsHeightSetsTheStackedRatio_data()
    {
        QTest::addColumn<LayoutMode>("mode");
        QTest::addColumn<double>("container");
        QTest::addColumn<double>("preferred");
        QTest::addColumn<double>("ratio"); // NaN: nothing changes
        // NaN stands for "no ratio" in the expected column. It is unequal even to itself, so the
        // test has to look for it with std::isnan and not by comparison.
        const double none = std::numeric_limits<double>::quiet_NaN();
        // The ratio is the share left over by the details, held between 0.5 and 0.85. A wish of
        // 200 in 600 gives 1 - 0.333 = 0.667; 400 would give 0.333 and is raised to 0.5; 10 would
        // give 0.983 and is lowered to 0.85.
        QTest::newRow("stacked 200 of 600") << LayoutMode::stacked << 600.0 << 200.0 << 1 - 200.0 / 600.0;
        QTest::newRow("stacked, more than half") << LayoutMode::stacked << 600.0 << 400.0 << 0.5;
        QTest::newRow("stacked, tiny") << LayoutMode::stacked << 600.0 << 10.0 << 0.85;
        QTest::newRow("stacked, negative") << LayoutMode::stacked << 600.0 << -50.0 << 0.85;
        QTest::newRow("stacked, no container") << LayoutMode::stacked << 0.0 << 200.0 << none;
        QTest::newRow("stacked, container not a number")
            << LayoutMode::stacked << std::numeric_limits<double>::quiet_NaN() << 200.0 << none;
        QTest::newRow("stacked, height not a number")
            << LayoutMode::stacked << 600.0 << std::numeric_limits<double>::quiet_NaN() << none;
        QTest::newRow("side by side") << LayoutMode::sideBySide << 600.0 << 200.0 << none;
        QTest::newRow("details only") << LayoutMode::detailsOnly << 600.0 << 200.0 << none;
    }
    void tripDetailsHeightSetsTheStackedRatio()
    {
        QFETCH(LayoutMode, mode);
        QFETCH(double, container);
        QFETCH(double, preferred);
        QFETCH(double, ratio);
        // The container comes before the preferred height here, while
        // reportPreferredTripDetailsHeight below takes them the other way round. Both are doubles,
        // so the compiler won't notice a swap: 200 in 600 would turn into 600 in 200 and end at
        // 0.5.
        const std::optional<double> result = tripDetailsSplitRatio(mode, container, preferred);
        QCOMPARE(result.has_value(), !std::isnan(ratio));
        if (result)
            QVERIFY(qFuzzyCompare(*result, ratio));

        // Through the window's state object into the stored trips ratio, and nowhere else.
        AppState appState(m_settings.get());
        // The report below carries no layout mode, so the mode has to be in the AppState
        // beforehand.
        appState.setLayoutMode(mode, DeviceArea::trips);
        // 0.3 lies outside the 0.5 to 0.85 a computed ratio can take, so an untouched value can't
        // be mistaken for a new one.
        appState.setSplitRatio(0.3, DeviceArea::trips);
        DetailColumnState column;
        column.setAppState(&appState);
        column.reportPreferredTripDetailsHeight(preferred, container);
        QVERIFY(qFuzzyCompare(appState.splitRatio(DeviceArea::trips), std::isnan(ratio) ? 0.3 : ratio));
        QCOMPARE(appState.splitRatio(DeviceArea::routes), AppState::defaultSplitRatio);
    }

    // The QML-facing object reads the areas from the AppState and answers again when they or
    // a selection change.
    void theStateObjectFollowsAreasAndSelections()
    {
        AppState appState(m_settings.get());
        // Declared after the AppState it points to, and therefore destroyed before it.
        DetailColumnState column;
        column.setAppState(&appState);
        // Attached after setAppState, so signals from the hookup itself aren't counted.
        QSignalSpy answers(&column, &DetailColumnState::answersChanged);
        QCOMPARE(column.detailContentText(), QStringLiteral("map"));
        QVERIFY(!column.threeColumns());

        column.setHasActiveSource(true);
        QCOMPARE(column.detailContentText(), QStringLiteral("mapWithPanels"));
        QVERIFY(column.threeColumns());
        column.setHasSelectedTrip(true);
        QCOMPARE(column.detailContentText(), QStringLiteral("detailContainer"));
        // Holds because a fresh AppState starts in the trips area; from another area the selected
        // trip would be skipped.
        QCOMPARE(column.detailsPaneRowText(), QStringLiteral("trip"));
        QVERIFY(column.hasCurrentSelection());
        const qsizetype afterSelection = answers.size();
        // A lower bound, one signal for each of the two setters. The counts below are likewise
        // compared with an earlier reading, so an extra signal doesn't fail the test.
        QVERIFY(afterSelection >= 2);

        appState.setSelectedArea(DeviceArea::fileManager);
        QVERIFY(answers.size() > afterSelection);
        QCOMPARE(column.detailContentText(), QStringLiteral("fileManager"));
        QVERIFY(!column.threeColumns());
        column.setFileManagerHasPreview(true);
        // The trip chosen earlier is still selected, but the file manager area ignores it, so the
        // preview shows the map until one of its own items is picked.
        QCOMPARE(column.detailContentText(), QStringLiteral("mapWithPanels"));
        column.setFileManagerHasSelectedPreviewItem(true);
        QCOMPARE(column.detailsPaneRowText(), QStringLiteral("previewItem"));

        const qsizetype beforeLibrary = answers.size();
        appState.setSelectedLibraryArea(LibraryArea::symbols);
        QVERIFY(answers.size() > beforeLibrary);
        // The library area wins over the file manager, whose preview and selected item are both
        // still set.
        QCOMPARE(column.detailContentText(), QStringLiteral("libraryAreaDetail"));
        QVERIFY(!column.threeColumns());

        // The same value again announces nothing.
        const qsizetype settled = answers.size();
        column.setHasSelectedTrip(true);
        QCOMPARE(answers.size(), settled);

        // A selected session shows once the Track Logs area is the one shown.
        appState.setSelectedLibraryArea(std::nullopt);
        column.setHasSelectedTrackSession(true);
        // Closing the library brings back the file manager, which doesn't show sessions. The flag
        // is kept, and the change of area below is enough to bring the session up without setting
        // it again.
        QVERIFY(!column.showsTrackSessionNow());
        const qsizetype beforeTrackLogs = answers.size();
        appState.setSelectedArea(DeviceArea::trackLogs);
        QVERIFY(answers.size() > beforeTrackLogs);
        QVERIFY(column.showsTrackSessionNow());
    }
};

QTEST_GUILESS_MAIN(MainWindowSelectionTest)
#include "tst_MainWindowSelection.moc"
