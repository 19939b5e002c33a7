// The waypoints page's commands: the toolbar's "all" buttons and bulk values, the format
// panel's category, the table's row edits and symbol picker, and the table model's rows.
#include "model/GPXImportSession.h"
#include "platform/Settings.h"
#include "screens/import/ImportWaypointsTableModel.h"
#include "screens/import/WaypointStepViewModel.h"
#include "screens/import/WizardWaypointsStepViewModel.h"
#include "tests/screens/import/ImportSessionBuilder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace wl;
using namespace Qt::StringLiterals;

namespace {

// Two standalone waypoints (one already on the navigator), a via and a shaping point.
GPXImportDocument document()
{
    // The order matters: tests index step().waypoints() and expect the standalone waypoints at 0
    // and 1, the via at 2 and the shaping point at 3. Add new entries at the end or adjust those
    // indexes.
    GPXImportDocument d;
    d.waypoints = { test::waypoint(1, u"Hut"_s, 47.5, 8.25), test::waypoint(2, u"Pass"_s, 46.1, 8.1) };
    d.routes = { test::route(u"Ride"_s,
        { test::routePoint(11, true, RoutingMode::fasterTime, u"Start"_s, 46.2, 8.2),
            test::routePoint(12, false, RoutingMode::fasterTime, u"Bend"_s, 46.3, 8.3) }) };
    return d;
}

// Builds the counts by hand, independent of document(), so a test can give the session an analysis
// that differs from the parsed points. Each entry of routePointCounts becomes one route: { 0, 0 }
// is two routes without points, an empty list no route.
GPXAnalysisResult analysis(qint64 waypointCount, QList<qint64> routePointCounts)
{
    GPXAnalysisResult result;
    result.sourceFileName = u"Ride.gpx"_s;
    result.waypointCount = waypointCount;
    for (const qint64 count : routePointCounts) {
        GPXRouteDescriptor route;
        route.routePointCount = count;
        result.routes.append(route);
    }
    return result;
}

// The page's row commands take ids as text and pickerWaypointID() answers in this form, without
// braces, so results can be compared directly.
QString idText(int n)
{
    return test::fixedID(n).toString(QUuid::WithoutBraces);
}

// Returns a reference into the step's own list; read the field at once instead of holding it
// across a later edit.
const GPXImportWaypoint& waypointOf(const WaypointStepViewModel& step, int n)
{
    for (const auto& w : step.waypoints()) {
        if (w.id == test::fixedID(n))
            return w;
    }
    // There is no waypoint to refer to here, so the run ends. An unknown number is a mistake in
    // the test, not a result to check.
    qFatal("no waypoint %d", n);
}

using Command = std::function<void(WizardWaypointsStepViewModel&)>;
using Check = std::function<bool(const WaypointStepViewModel&)>;

} // namespace

// Lets the data tables of rowEdits() store functions as column values. The macro specializes a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(Check)

class tst_WizardWaypointsStepViewModel : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    // Declared before the page, as is the session: members are destroyed in reverse order, so the
    // page and its step go before the settings the step was built on.
    std::unique_ptr<Settings> m_settings;
    // Shared with the step, which lets a test change the analysis under a living page or read back
    // what the page stored.
    std::shared_ptr<GPXImportSession> m_session;
    std::unique_ptr<WizardWaypointsStepViewModel> m_page;

    // Looks the step up on each call, because init() and setStep() replace it; a reference kept
    // from before would dangle.
    WaypointStepViewModel& step() { return *m_page->step(); }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void init()
    {
        // Runs before every test and every data row. The old page goes first, since its step was
        // built on the settings and folder replaced next.
        m_page.reset();
        m_folder = std::make_unique<QTemporaryDir>();
        // A settings file in a new folder, so the step's defaults, such as the distance of 100, do
        // not depend on an earlier test or on the user's own settings.
        m_settings = std::make_unique<Settings>(m_folder->filePath(u"settings.ini"_s));
        m_session = test::makeSession();
        // The session is filled before the step is constructed from it; a document set later needs
        // a new step, as in subPointChoices().
        m_session->setParsedDocument(document());
        m_session->setAnalysisResult(analysis(2, { 2 }));
        // Same coordinates as waypoint 1 but a name that differs in case; the duplicate tests
        // expect the "same position" result from it.
        m_session->setExistingDeviceWaypoints({ { u"hut"_s, 47.5, 8.25 } });
        m_page = std::make_unique<WizardWaypointsStepViewModel>();
        m_page->setStep(std::make_unique<WaypointStepViewModel>(m_session, *m_settings), m_folder->filePath(u"c"_s));
    }

    void contentFollowsTheAnalysis_data()
    {
        // Standalone needs a waypoint count above zero, route points need at least one point in
        // some route, and content needs either of the two.
        QTest::addColumn<qint64>("waypointCount");
        QTest::addColumn<QList<qint64>>("routePoints");
        QTest::addColumn<bool>("content");
        QTest::addColumn<bool>("standalone");
        QTest::addColumn<bool>("routePointsAvailable");

        QTest::newRow("waypoints and route points") << qint64(2) << QList<qint64> { 2 } << true << true << true;
        QTest::newRow("waypoints only") << qint64(2) << QList<qint64> {} << true << true << false;
        // Two routes are present but their points add up to none, so the presence of a route is
        // not enough.
        QTest::newRow("routes without points") << qint64(0) << QList<qint64> { 0, 0 } << false << false << false;
        QTest::newRow("one route point is enough") << qint64(0) << QList<qint64> { 0, 1 } << true << false << true;
    }

    void contentFollowsTheAnalysis()
    {
        QFETCH(qint64, waypointCount);
        QFETCH(QList<qint64>, routePoints);
        QFETCH(bool, content);
        QFETCH(bool, standalone);
        QFETCH(bool, routePointsAvailable);
        // The page already exists and gets no new step here, so its answers must come from the
        // session's current analysis, not from values taken at construction.
        m_session->setAnalysisResult(analysis(waypointCount, routePoints));
        QCOMPARE(m_page->showsContent(), content);
        QCOMPARE(m_page->standaloneAvailable(), standalone);
        QCOMPARE(m_page->routePointsAvailable(), routePointsAvailable);
    }

    void withoutAnalysisThePageIsEmpty()
    {
        m_session->setAnalysisResult(std::nullopt);
        QVERIFY(!m_page->showsContent());
    }

    // Via and shaping choices only while route points are included and both kinds exist.
    void subPointChoices()
    {
        // The fixture has a via and a shaping point, yet the choices start disabled because route
        // points are not included by default.
        QSignalSpy changed(m_page.get(), &WizardWaypointsStepViewModel::subPointsEnabledChanged);
        QVERIFY(!m_page->subPointsEnabled());
        step().setIncludeRoutePoints(true);
        QVERIFY(m_page->subPointsEnabled());
        QVERIFY(!changed.isEmpty());
        GPXImportDocument viaOnly = document();
        // Takes out the shaping point "Bend" and leaves the via "Start", so just one kind remains.
        viaOnly.routes[0].points.removeLast();
        m_session->setParsedDocument(viaOnly);
        // A new step picks up the changed document. It starts with route points excluded again, so
        // the next line has to include them; otherwise the final check would pass for the wrong
        // reason.
        m_page->setStep(std::make_unique<WaypointStepViewModel>(m_session, *m_settings));
        m_page->step()->setIncludeRoutePoints(true);
        QVERIFY(!m_page->subPointsEnabled());
    }

    // The labels look at the shown waypoints; the buttons change every waypoint.
    void allButtons()
    {
        // Both shown waypoints start marked for import and without alerts, hence "Deselect" for
        // one button and "Select" for the other.
        QCOMPARE(m_page->importAllLabel(), u"Deselect all"_s);
        QCOMPARE(m_page->alertsAllLabel(), u"Select all alerts"_s);
        QSignalSpy labels(m_page.get(), &WizardWaypointsStepViewModel::labelsChanged);

        // One of the two shown waypoints is now unmarked, and that is enough to turn the label to
        // "Select all".
        m_page->setShouldImport(idText(2), false);
        QCOMPARE(m_page->importAllLabel(), u"Select all"_s);
        // A hidden route point without its mark does not count.
        step().setShouldImport(test::fixedID(2), true);
        // Index 3 is the shaping point, hidden because route points are not included. Its id is
        // passed with braces here, so the page has to accept both spellings.
        m_page->setShouldImport(step().waypoints().at(3).id.toString(), false);
        QCOMPARE(m_page->importAllLabel(), u"Deselect all"_s);

        // The label decides the direction: it reads "Deselect all", so this call clears every mark
        // and the next one, under "Select all", sets them, including the shaping point's that was
        // cleared by hand.
        m_page->toggleImportForAll();
        for (const auto& w : step().waypoints())
            QVERIFY(!w.shouldImport); // hidden ones too
        QCOMPARE(m_page->importAllLabel(), u"Select all"_s);
        m_page->toggleImportForAll();
        for (const auto& w : step().waypoints())
            QVERIFY(w.shouldImport);

        m_page->toggleAlertsForAll();
        for (const auto& w : step().waypoints())
            QVERIFY(w.proximityAlertEnabled);
        QCOMPARE(m_page->alertsAllLabel(), u"Deselect all alerts"_s);

        // Thousands of announcements, one label refresh on the next turn of the event loop.
        labels.clear();
        // No event loop has run since the spy was made, so the refresh is still pending and this
        // one turn delivers it. The labels compared above were already right before the signal, as
        // the getters do not wait for it.
        QCoreApplication::processEvents();
        QCOMPARE(labels.size(), 1);
    }

    void noShownWaypointsReadDeselect()
    {
        // With no row shown there is no unmarked waypoint to find, so "all marked" holds for the
        // empty set and both labels read "Deselect".
        step().setIncludeStandaloneWaypoints(false);
        QCOMPARE(m_page->importAllLabel(), u"Deselect all"_s);
        QCOMPARE(m_page->alertsAllLabel(), u"Deselect all alerts"_s);
        // Following that label, the toggle clears the marks of all four waypoints although none of
        // them is shown.
        m_page->toggleImportForAll();
        for (const auto& w : step().waypoints())
            QVERIFY(!w.shouldImport);
    }

    // A new bulk value reaches every waypoint at once; the same value again changes nothing.
    void bulkSymbols()
    {
        // Gives waypoint 1 a symbol of its own. "Waypoint" is already the bulk value, so setting
        // it again must not overwrite this one.
        step().setResolvedSymbol(test::fixedID(1), u"Flag, Red"_s);
        m_page->setBulkSymbol(u"Waypoint"_s);
        QCOMPARE(waypointOf(step(), 1).resolvedSymbol, u"Flag, Red"_s);

        // A different value does overwrite, including the symbol set by hand on waypoint 1.
        m_page->setBulkSymbol(u"Restaurant"_s);
        for (const auto& w : step().waypoints())
            QCOMPARE(w.resolvedSymbol, u"Restaurant"_s);

        const QString custom = u"Custom:00000000-0000-4000-8000-000000000777"_s;
        m_page->setBulkPoiSymbol(custom);
        for (const auto& w : step().waypoints())
            QCOMPARE(w.poiSymbol, std::optional<QString>(custom));
        m_page->clearPOISymbolForAll();
        for (const auto& w : step().waypoints())
            QCOMPARE(w.poiSymbol, std::nullopt);
        // Clearing empties the waypoints' POI symbols but leaves the bulk value itself as it was.
        QCOMPARE(m_page->bulkPoiSymbol(), custom);
    }

    void bulkDistance_data()
    {
        // The last column is the distance all waypoints end with: the typed number when it is
        // applied, the untouched default of 100 when it is refused.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<qint64>("expected");

        QTest::newRow("whole number") << u"250"_s << true << qint64(250);
        QTest::newRow("plus sign") << u"+250"_s << true << qint64(250);
        QTest::newRow("one") << u"1"_s << true << qint64(1);
        // Too large is not refused but cut: 99999 becomes 65535, the largest unsigned 16-bit
        // value, and still counts as applied.
        QTest::newRow("past what a POI file holds") << u"99999"_s << true << qint64(65535);
        // Zero and below are refused, so 1 is the smallest distance that can be typed here.
        QTest::newRow("zero") << u"0"_s << false << qint64(100);
        QTest::newRow("negative") << u"-5"_s << false << qint64(100);
        QTest::newRow("decimal") << u"12.5"_s << false << qint64(100);
        // The text is not trimmed; a blank or a unit makes the whole entry invalid instead of
        // being skipped.
        QTest::newRow("leading blank") << u" 250"_s << false << qint64(100);
        QTest::newRow("unit") << u"250m"_s << false << qint64(100);
        QTest::newRow("empty") << u""_s << false << qint64(100);
    }

    void bulkDistance()
    {
        QFETCH(QString, typed);
        QFETCH(bool, applied);
        QFETCH(qint64, expected);

        // Leaves an old entry in the field, so that the 100 below can come from
        // prepareBulkDistance() and not from an untouched field.
        m_page->setBulkDistanceText(u"7"_s);
        m_page->prepareBulkDistance();
        QCOMPARE(m_page->bulkDistanceText(), u"100"_s); // the step's default, each time
        m_page->setBulkDistanceText(typed);
        QCOMPARE(m_page->applyBulkDistance(), applied);
        for (const auto& w : step().waypoints())
            QCOMPARE(w.proximityAlertDistance, expected);
        // A bulk distance changes the waypoints, not the default, so preparing the field again
        // offers 100 and not the last applied number.
        QCOMPARE(step().defaultProximityAlertDistance(), qint64(100));
    }

    // The name typed for the named category survives a switch to per-symbol and back.
    void categoryMode()
    {
        // Has to come first: it is what fills in the mode and the suggested name compared below.
        m_page->formatPanelShown();
        QCOMPARE(m_page->categoryModeIndex(), 1);
        QCOMPARE(m_page->namedCategoryText(), u"Ride"_s);

        // The trailing blank is deliberate; the text reaches the step as typed, without trimming.
        m_page->setNamedCategoryText(u"Alps "_s);
        QCOMPARE(step().poiCategoryMode(), GPXWaypointImportConfig::POICategoryMode::namedCategory(u"Alps "_s));
        // Index 0 is per symbol, 1 the named category. The per-symbol mode carries no name, so the
        // page must keep "Alps " itself to restore it below.
        m_page->setCategoryModeIndex(0);
        QCOMPARE(step().poiCategoryMode(), GPXWaypointImportConfig::POICategoryMode::perSymbolType());
        QCOMPARE(m_page->categoryModeIndex(), 0);
        m_page->setCategoryModeIndex(1);
        QCOMPARE(step().poiCategoryMode(), GPXWaypointImportConfig::POICategoryMode::namedCategory(u"Alps "_s));
    }

    void rowEdits_data()
    {
        // A command acts on the page and its check reads the step, so a row tests that the edit
        // passed through. init() runs before each row, so edits do not add up.
        QTest::addColumn<Command>("command");
        QTest::addColumn<Check>("check");

        QTest::newRow("import mark") << Command([](auto& p) { p.setShouldImport(idText(2), false); })
                                     << Check([](const auto& s) { return !waypointOf(s, 2).shouldImport; });
        QTest::newRow("alert") << Command([](auto& p) { p.setAlertEnabled(idText(2), true); })
                               << Check([](const auto& s) { return waypointOf(s, 2).proximityAlertEnabled; });
        // The buffer holds blanks around the name and a control character, U+0007; the commit
        // drops them, stores "Col" and ends the edit.
        QTest::newRow("rename, cleaned") << Command([](auto& p) {
            p.beginNameEdit(idText(2));
            p.step()->setEditingNameBuffer(u"  Col\u0007 "_s);
            p.commitNameEdit();
        }) << Check([](const auto& s) { return waypointOf(s, 2).editedName == u"Col" && !s.editingNameID(); });
        QTest::newRow("rename cancelled") << Command([](auto& p) {
            p.beginNameEdit(idText(2));
            p.step()->setEditingNameBuffer(u"Col"_s);
            p.cancelNameEdit();
        }) << Check([](const auto& s) {
            return waypointOf(s, 2).editedName == u"Pass" && !s.editingNameID() && s.editingNameBuffer().isEmpty();
        });
        // Same upper bound as the bulk field: 70000 is stored as 65535.
        QTest::newRow("distance clamped") << Command([](auto& p) {
            p.beginDistanceEdit(idText(2));
            p.step()->setEditingDistanceBuffer(u"70000"_s);
            p.commitDistanceEdit();
        }) << Check([](const auto& s) { return waypointOf(s, 2).proximityAlertDistance == 65535; });
        // A refused number keeps the old 100, yet the commit still closes the edit; the row does
        // not stay in editing mode.
        QTest::newRow("distance refused") << Command([](auto& p) {
            p.beginDistanceEdit(idText(2));
            p.step()->setEditingDistanceBuffer(u"-3"_s);
            p.commitDistanceEdit();
        }) << Check([](const auto& s) {
            return waypointOf(s, 2).proximityAlertDistance == 100 && !s.editingDistanceID();
        });
        QTest::newRow("distance cancelled") << Command([](auto& p) {
            p.beginDistanceEdit(idText(2));
            p.step()->setEditingDistanceBuffer(u"30"_s);
            p.cancelDistanceEdit();
        }) << Check([](const auto& s) {
            return waypointOf(s, 2).proximityAlertDistance == 100 && s.editingDistanceBuffer().isEmpty();
        });
        // Sets a POI symbol first, since the waypoint starts without one and clearing would
        // otherwise prove nothing.
        QTest::newRow("POI symbol cleared") << Command([](auto& p) {
            p.step()->setPOISymbol(test::fixedID(2), u"Custom:x"_s);
            p.clearPOISymbol(idText(2));
        }) << Check([](const auto& s) { return !waypointOf(s, 2).poiSymbol; });
        // Two cases: a well-formed id that no waypoint has, and text that is no UUID. Every mark
        // starts set, so a single cleared one would show that a wrong row was hit.
        QTest::newRow("unknown id changes nothing") << Command([](auto& p) {
            p.setShouldImport(idText(99), false);
            p.setShouldImport(u"not an id"_s, false);
        }) << Check([](const auto& s) {
            return std::all_of(s.waypoints().begin(), s.waypoints().end(), [](const auto& w) { return w.shouldImport; });
        });
    }

    void rowEdits()
    {
        QFETCH(Command, command);
        QFETCH(Check, check);
        command(*m_page);
        QVERIFY(check(step()));
    }

    // The table's picker: opened on a row, each pick goes into that row at once.
    void rowSymbolPicker()
    {
        // The flag picks the target: false edits the row's own symbol, true its POI symbol. The
        // picker starts at the row's current value.
        m_page->openSymbolPicker(idText(2), false);
        QCOMPARE(m_page->pickerWaypointID(), idText(2));
        QCOMPARE(m_page->pickerSymbol(), u"Waypoint"_s);
        m_page->setPickerSymbol(u"Flag, Blue"_s);
        m_page->setPickerSymbol(u"Restaurant"_s);
        QCOMPARE(waypointOf(step(), 2).resolvedSymbol, u"Restaurant"_s);
        // The second pick replaced the first without reopening, and the neighbouring row stayed as
        // it was.
        QCOMPARE(waypointOf(step(), 1).resolvedSymbol, u"Waypoint"_s);
        m_page->closeSymbolPicker();
        QCOMPARE(m_page->pickerWaypointID(), QString());
        QCOMPARE(waypointOf(step(), 2).resolvedSymbol, u"Restaurant"_s);

        // The POI picker of a row without a POI symbol starts at the row's own symbol;
        // closed without a pick, the row keeps no POI symbol.
        m_page->openSymbolPicker(idText(1), true);
        QVERIFY(m_page->pickerIsPoiSymbol());
        QCOMPARE(m_page->pickerSymbol(), u"Waypoint"_s);
        m_page->closeSymbolPicker();
        QCOMPARE(waypointOf(step(), 1).poiSymbol, std::nullopt);
        m_page->openSymbolPicker(idText(1), true);
        m_page->setPickerSymbol(u"Custom:00000000-0000-4000-8000-000000000777"_s);
        QCOMPARE(waypointOf(step(), 1).poiSymbol, std::optional(u"Custom:00000000-0000-4000-8000-000000000777"_s));
        // A pick in POI mode goes to poiSymbol alone; the symbol it started from is not changed.
        QCOMPARE(waypointOf(step(), 1).resolvedSymbol, u"Waypoint"_s);

        // Closed: later values reach no waypoint.
        m_page->closeSymbolPicker();
        // With the picker closed there is no target row, so the value must not fall through to the
        // last one edited.
        m_page->setPickerSymbol(u"Flag, Red"_s);
        QCOMPARE(waypointOf(step(), 1).poiSymbol, std::optional(u"Custom:00000000-0000-4000-8000-000000000777"_s));
    }

    // Shown: the duplicate marks follow on the next turn; gone: the choices reach the session.
    void pageShownAndHidden()
    {
        m_page->pageShown();
        // Must be read before the event loop runs: pageShown() returns before the check has marked
        // anything. QTRY_COMPARE then runs the loop until the mark appears.
        QCOMPARE(waypointOf(step(), 1).duplicateStatus, WaypointDuplicateStatus::none);
        QTRY_COMPARE(waypointOf(step(), 1).duplicateStatus, WaypointDuplicateStatus::existsSamePosition);

        step().setExportAsPOI(true);
        // Edits stay in the step until the page is left; the session has no configuration up to
        // then.
        QVERIFY(!m_session->waypointConfiguration());
        m_page->pageHidden();
        QVERIFY(m_session->waypointConfiguration());
        QVERIFY(m_session->waypointConfiguration()->exportAsPOI);
        // Four, though just the two standalone waypoints are shown: the excluded route points are
        // handed over as well.
        QCOMPARE(m_session->waypointConfiguration()->waypoints.size(), 4);
    }

    // Rows follow the source choices; every cell of a row answers the row's roles.
    void tableRows()
    {
        ImportWaypointsTableModel* table = m_page->table();
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->columnCount(), 4);
        step().setIncludeRoutePoints(true);
        // Both choices are set to get all four rows: two standalone waypoints, the via and the
        // shaping point.
        step().setIncludeShapingPoints(true);
        QCOMPARE(table->rowCount(), 4);
        step().setIncludeStandaloneWaypoints(false);
        QCOMPARE(table->rowCount(), 2);
        // With the standalone waypoints hidden, row 0 is list index 2, so a row number must not be
        // used as an index into the step's list.
        QCOMPARE(table->waypointID(0), step().waypoints().at(2).id);
        step().setIncludeStandaloneWaypoints(true);

        // The POI layout goes from 4 to 7 columns. That has to arrive as one model reset, which
        // also invalidates indexes taken earlier, so hut is fetched afterwards.
        QSignalSpy reset(table, &QAbstractItemModel::modelReset);
        step().setExportAsPOI(true);
        QCOMPARE(table->columnCount(), 7);
        QCOMPARE(reset.size(), 1);
        QCOMPARE(table->columnTitle(6), u"Distance (m)"_s);

        const QModelIndex hut = table->index(0, 3);
        QCOMPARE(table->data(hut, ImportWaypointsTableModel::PositionRole).toString(), u"47.500000, 8.250000"_s);
        QCOMPARE(table->data(hut, ImportWaypointsTableModel::NameRole).toString(), u"Hut"_s);
        // Moves the distance away from the default first, so the 65535 read below comes from the
        // edit of 123456, cut to the limit.
        step().setProximityDistanceForAll(0);
        step().beginDistanceEditByID(test::fixedID(1));
        step().setEditingDistanceBuffer(u"123456"_s);
        step().commitDistanceEdit();
        QCOMPARE(table->data(hut, ImportWaypointsTableModel::DistanceRole).toLongLong(), qint64(65535));
        // Called directly, the check marks duplicates before it returns; no turn of the event loop
        // is needed, unlike with pageShown().
        step().checkDuplicates();
        QCOMPARE(table->data(hut, ImportWaypointsTableModel::DuplicateMessageRole).toString(),
            u"Waypoint already exists on device with the same coordinates."_s);
        QCOMPARE(table->rowOf(test::fixedID(2)), 1);
    }

    // A click selects its row alone, Ctrl adds or takes out one, Shift a run from the last
    // row clicked; the selection holds waypoints, so it outlives a switch of layout and of the
    // rows shown.
    void tableSelection()
    {
        ImportWaypointsTableModel* table = m_page->table();
        step().setIncludeRoutePoints(true);
        step().setIncludeShapingPoints(true);
        QCOMPARE(table->rowCount(), 4);
        // The selected rows as the role shows them; -1 where the role and isSelected disagree.
        const auto selected = [&] {
            // Reads the selection both ways for every row, so a mismatch shows up as -1 in the
            // compared list instead of passing unseen.
            QList<int> rows;
            for (int r = 0; r < table->rowCount(); ++r) {
                const bool shown = table->data(table->index(r, 1), ImportWaypointsTableModel::SelectedRole).toBool();
                if (shown != table->isSelected(r))
                    rows.append(-1);
                else if (shown)
                    rows.append(r);
            }
            return rows;
        };
        QSignalSpy redrawn(table, &QAbstractItemModel::dataChanged);
        table->selectRow(1, Qt::NoModifier);
        QCOMPARE(selected(), QList<int>({ 1 }));
        QCOMPARE(redrawn.size(), 1);
        table->selectRow(3, Qt::ControlModifier);
        QCOMPARE(selected(), QList<int>({ 1, 3 }));
        // Ctrl on a selected row takes it out, but still makes it the start of the next run: Shift
        // on row 3 then selects 1 to 3.
        table->selectRow(1, Qt::ControlModifier);
        QCOMPARE(selected(), QList<int>({ 3 }));
        // The last row clicked (with or without Ctrl) is where a Shift run starts.
        table->selectRow(3, Qt::ShiftModifier);
        QCOMPARE(selected(), QList<int>({ 1, 2, 3 }));
        QCOMPARE(table->selectedCount(), 3);
        table->selectRow(2, Qt::NoModifier);
        QCOMPARE(selected(), QList<int>({ 2 }));
        // A row past the end is ignored; it does not clear the selection as a click on another row
        // would.
        table->selectRow(99, Qt::NoModifier);
        QCOMPARE(selected(), QList<int>({ 2 }));

        // Remembers the id, not the row, because the switches below reset or shorten the table.
        // Row 2 is the via, which disappears with the route points.
        const QUuid chosen = table->waypointID(2);
        step().setExportAsPOI(true);
        QCOMPARE(table->columnCount(), 7);
        QVERIFY(table->isSelected(table->rowOf(chosen)));
        step().setIncludeRoutePoints(false);
        step().setIncludeRoutePoints(true);
        QVERIFY(table->isSelected(table->rowOf(chosen)));
        // Hiding and showing the row again neither dropped the waypoint from the selection nor
        // added it twice.
        QCOMPARE(table->selectedCount(), 1);
    }

    void symbolLabels_data()
    {
        // The label is shown for any reference, while an icon is expected just where a picture can
        // be found, here the catalogue name.
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("icon");

        QTest::newRow("catalogue name") << u"Flag, Blue"_s << u"Flag, Blue"_s << true;
        QTest::newRow("unknown name") << u"Nowhere"_s << u"Nowhere"_s << false;
        QTest::newRow("package file") << u"Package:symbol-001.bmp"_s << u"Package:symbol-001.bmp"_s << false;
        // A custom reference gets a general label, since its id would mean nothing to the user;
        // catalogue and package references are shown as they are.
        QTest::newRow("custom, no UUID") << u"Custom:abc"_s << u"Custom Symbol"_s << false;
        // The id is a well-formed UUID this time, but no picture is stored for it in the test's
        // new folder, so the icon stays empty.
        QTest::newRow("custom, picture missing")
            << u"Custom:00000000-0000-4000-8000-000000000777"_s << u"Custom Symbol"_s << false;
    }

    void symbolLabels()
    {
        QFETCH(QString, reference);
        QFETCH(QString, label);
        QFETCH(bool, icon);
        step().setResolvedSymbol(test::fixedID(1), reference);
        const QModelIndex cell = m_page->table()->index(0, 3);
        QCOMPARE(m_page->table()->data(cell, ImportWaypointsTableModel::SymbolLabelRole).toString(), label);
        // An empty URL is how the role says there is no icon.
        QCOMPARE(!m_page->table()->data(cell, ImportWaypointsTableModel::SymbolIconRole).toUrl().isEmpty(), icon);
    }

    // Thousands of per-waypoint announcements of a bulk edit reach the view as one refresh.
    void bulkEditRefreshesTheTableOnce()
    {
        QList<GPXImportWaypoint> many;
        for (int i = 0; i < 2000; ++i)
            many.append(test::waypoint(1000 + i, u"P%1"_s.arg(i)));
        step().setWaypoints(many);
        QCOMPARE(m_page->table()->rowCount(), 2000);
        // Delivers whatever setWaypoints() left pending, so that the spy made next counts the bulk
        // edit alone.
        QCoreApplication::processEvents();
        QSignalSpy changed(m_page->table(), &QAbstractItemModel::dataChanged);
        m_page->setBulkSymbol(u"Restaurant"_s);
        // The 2000 changes have been made but nothing is announced within the same turn; the next
        // turn brings a single dataChanged.
        QCOMPARE(changed.size(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(changed.size(), 1);
        // Checks the last row, 1999, to show that the edit reached the end of the list.
        QCOMPARE(m_page->table()->data(m_page->table()->index(1999, 3), ImportWaypointsTableModel::SymbolLabelRole),
            QVariant(u"Restaurant"_s));
    }
};

// Creates the application object whose event loop processEvents() and QTRY_COMPARE rely on. The
// .moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_WizardWaypointsStepViewModel)
#include "tst_WizardWaypointsStepViewModel.moc"
