/*
 * Checks which clearing and showing steps run, and in what order, when a device area or a library
 * area is chosen. The tests build an AppState over a Settings file, attach it to an AreaSwitcher,
 * hook handlers to the steps and compare what these logged or counted with the expected result.
 * Step lists are compared as texts through one table of steps and names, so a failure prints
 * readable names. The data-driven tests store their starting areas before the state is attached,
 * because a change of the stored area is itself a request to switch.
 */
#include "app/AreaSwitcher.h"
#include "platform/Settings.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QTemporaryDir>

using wl::AppState;
using wl::AreaStep;
using wl::AreaSwitcher;
using wl::DeviceArea;
using wl::LibraryArea;

namespace {

// This table feeds three uses: turning step lists into text, recording the steps a switcher runs,
// and checking wl::areaStepName. A step added to the enum needs an entry here, otherwise names()
// leaves it out of its result and recordAll() installs no handler for it, so the tests would not
// notice it running.
const QList<std::pair<AreaStep, const char*>> stepNames {
    { AreaStep::clearLibraryGPXPreview, "clearLibraryGPXPreview" },
    { AreaStep::clearLibraryPOIContent, "clearLibraryPOIContent" },
    { AreaStep::clearLibraryThemeSelection, "clearLibraryThemeSelection" },
    { AreaStep::clearLibraryVehicleSelection, "clearLibraryVehicleSelection" },
    { AreaStep::closeFileManager, "closeFileManager" },
    { AreaStep::clearRouteSelection, "clearRouteSelection" },
    { AreaStep::clearSelectedTrip, "clearSelectedTrip" },
    { AreaStep::clearSelectedWaypoint, "clearSelectedWaypoint" },
    { AreaStep::clearPOIList, "clearPOIList" },
    { AreaStep::clearSelectedTheme, "clearSelectedTheme" },
    { AreaStep::clearSelectedVehicle, "clearSelectedVehicle" },
    { AreaStep::resetVehicleDetail, "resetVehicleDetail" },
    { AreaStep::deactivateExplore, "deactivateExplore" },
    { AreaStep::resetTrackLogs, "resetTrackLogs" },
    { AreaStep::resetTrackLogPosition, "resetTrackLogPosition" },
    { AreaStep::clearMap, "clearMap" },
    { AreaStep::clearMapUnlessTripSelected, "clearMapUnlessTripSelected" },
    { AreaStep::showWaypointsOnMap, "showWaypointsOnMap" },
    { AreaStep::activateExplore, "activateExplore" },
    { AreaStep::connectFileManager, "connectFileManager" },
    { AreaStep::showDevicePOIsOnMap, "showDevicePOIsOnMap" },
    { AreaStep::showLibraryPOIsOnMap, "showLibraryPOIsOnMap" },
};

// Looks each step up by a linear scan of the table and keeps the order and the repeats of the
// input. A step without an entry adds nothing, so the result can be shorter than the list passed
// in.
QStringList names(const QList<AreaStep>& steps)
{
    QStringList result;
    for (const AreaStep step : steps) {
        for (const auto& [s, name] : stepNames) {
            if (s == step)
                result << QString::fromLatin1(name);
        }
    }
    return result;
}

// The selections every switch clears, written out per area entered.
QStringList others(const QStringList& except)
{
    // The order here is part of the expectation, since the lists are compared element by element.
    // It has to match the order in which the switcher clears, not just the set of steps.
    QStringList all { QStringLiteral("clearRouteSelection"), QStringLiteral("clearSelectedTrip"),
        QStringLiteral("clearSelectedWaypoint"), QStringLiteral("clearPOIList"), QStringLiteral("clearSelectedTheme"),
        QStringLiteral("clearSelectedVehicle"), QStringLiteral("deactivateExplore"), QStringLiteral("resetTrackLogs") };
    // Removing by name leaves the rest in order: without clearRouteSelection, seven of the eight
    // names remain and the list starts with clearSelectedTrip. A misspelt exception removes
    // nothing, and the row then expects one step too many.
    for (const QString& name : except)
        all.removeAll(name);
    return all;
}

} // namespace

class AreaSwitcherTest : public QObject {
    Q_OBJECT

private:
    // One folder serves the whole test object. Test functions use different file names in it, but
    // the rows of a data-driven test reopen the same file, so those tests set both areas
    // explicitly instead of relying on defaults.
    QTemporaryDir m_folder;

    // Records every step in the order the switcher runs it.
    void recordAll(AreaSwitcher& switcher, QStringList& log)
    {
        // Setting, rather than adding, a handler leaves one recorder per step, so a step that runs
        // twice shows up twice in the log and one that runs once shows up once. The log is
        // captured by reference and must still exist whenever the switcher runs a step; the text
        // is copied into each handler.
        for (const auto& [step, name] : stepNames) {
            const QString text = QString::fromLatin1(name);
            switcher.setStepHandler(step, [&log, text] { log << text; });
        }
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void stepsOfAnArea_data()
    {
        // The areas are given as raw values. An empty library text means that no library area is
        // shown, and the expected list holds step names in running order.
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QStringList>("expected");

        // The area entered usually keeps its own selection: entering routes clears the seven other
        // selections and then the map, eight steps in all, without clearRouteSelection.
        QTest::newRow("routes") << "trips"
                                << ""
                                << "routes"
                                << others({ QStringLiteral("clearRouteSelection") }) + QStringList { "clearMap" };
        QTest::newRow("waypoints") << "trips"
                                   << ""
                                   << "waypoints"
                                   << others({ QStringLiteral("clearSelectedWaypoint") })
                + QStringList { "showWaypointsOnMap" };
        // Trips is the one area here that ends with the conditional clearing of the map in place
        // of clearMap.
        QTest::newRow("trips keeps a selected trip's route")
            << "routes"
            << ""
            << "trips"
            << others({ QStringLiteral("clearSelectedTrip") }) + QStringList { "clearMapUnlessTripSelected" };
        // Explore is not deactivated on the way in. Its activation comes after clearMap, so
        // whatever it puts on the map is not wiped by the same switch.
        QTest::newRow("explore") << "trips"
                                 << ""
                                 << "explore"
                                 << others({ QStringLiteral("deactivateExplore") })
                + QStringList { "clearMap", "activateExplore" };
        QTest::newRow("poi") << "trips"
                             << ""
                             << "poi" << others({ QStringLiteral("clearPOIList") }) + QStringList { "clearMap" };
        // No exception is passed, so all eight clearing steps are expected, clearSelectedTheme
        // among them.
        QTest::newRow("themes clears its own selection too") << "trips"
                                                             << ""
                                                             << "themes" << others({}) + QStringList { "clearMap" };
        QStringList vehicles = others({});
        // The replacement happens in place: resetVehicleDetail takes the slot of
        // clearSelectedVehicle, between clearSelectedTheme and deactivateExplore. Removing the one
        // and appending the other would give the wrong order.
        vehicles.replace(
            vehicles.indexOf(QStringLiteral("clearSelectedVehicle")), QStringLiteral("resetVehicleDetail"));
        QTest::newRow("vehicles") << "trips"
                                  << ""
                                  << "vehicles" << vehicles + QStringList { "clearMap" };
        QStringList trackLogs = others({});
        // Here too one step stands in for another at the same position, the last of the eight,
        // directly before clearMap.
        trackLogs.replace(trackLogs.indexOf(QStringLiteral("resetTrackLogs")), QStringLiteral("resetTrackLogPosition"));
        QTest::newRow("trackLogs") << "trips"
                                   << ""
                                   << "trackLogs" << trackLogs + QStringList { "clearMap" };
        // The file manager has no selection to keep, so the full list is expected, and the
        // connection is made last, once everything else has been cleared.
        QTest::newRow("fileManager") << "trips"
                                     << ""
                                     << "fileManager" << others({}) + QStringList { "clearMap", "connectFileManager" };
        // The step that leaves the previous area comes before all the clearing steps, so closing
        // the file manager is first in the list.
        QTest::newRow("leaving fileManager") << "fileManager"
                                             << ""
                                             << "routes"
                                             << QStringList { "closeFileManager" }
                + others({ QStringLiteral("clearRouteSelection") }) + QStringList { "clearMap" };
        // Entering the file manager from itself does not close it, yet it does connect again.
        // Compared with the row above, closeFileManager is missing because the area is not being
        // left.
        QTest::newRow("fileManager again")
            << "fileManager"
            << ""
            << "fileManager" << others({}) + QStringList { "clearMap", "connectFileManager" };
        // Previous and entered area are both routes, so the leading step comes from the library
        // area alone: it is left even when the device area underneath stays the same.
        QTest::newRow("leaving library GPX files") << "routes"
                                                   << "gpxFiles"
                                                   << "routes"
                                                   << QStringList { "clearLibraryGPXPreview" }
                + others({ QStringLiteral("clearRouteSelection") }) + QStringList { "clearMap" };
        QTest::newRow("leaving library POI") << "routes"
                                             << "poi"
                                             << "poi"
                                             << QStringList { "clearLibraryPOIContent" }
                + others({ QStringLiteral("clearPOIList") }) + QStringList { "clearMap" };
        QTest::newRow("leaving library themes") << "routes"
                                                << "themes"
                                                << "poi"
                                                << QStringList { "clearLibraryThemeSelection" }
                + others({ QStringLiteral("clearPOIList") }) + QStringList { "clearMap" };
        QTest::newRow("leaving library vehicles") << "routes"
                                                  << "vehicles"
                                                  << "poi"
                                                  << QStringList { "clearLibraryVehicleSelection" }
                + others({ QStringLiteral("clearPOIList") }) + QStringList { "clearMap" };
        // Symbols has no leaving step, so the list is the same as if no library area had been
        // shown.
        QTest::newRow("leaving library symbols resets nothing of it")
            << "routes"
            << "symbols"
            << "poi" << others({ QStringLiteral("clearPOIList") }) + QStringList { "clearMap" };
    }

    // The switcher runs exactly the steps of the area entered, in order, once.
    void stepsOfAnArea()
    {
        QFETCH(QString, previous);
        QFETCH(QString, library);
        QFETCH(QString, entered);
        QFETCH(QStringList, expected);

        // The empty text is mapped to no value here, before any lookup by raw value. The device
        // areas below are dereferenced without a check, so a row must name existing ones.
        const std::optional<LibraryArea> shownLibrary
            = library.isEmpty() ? std::nullopt : wl::fromRawValue<LibraryArea>(library);
        // The computed list is checked on its own first. If this passes and the log comparison
        // further down fails, the fault lies in how the switcher runs the steps and not in which
        // steps were chosen.
        QCOMPARE(names(wl::areaSelectionSteps(
                     *wl::fromRawValue<DeviceArea>(previous), shownLibrary, *wl::fromRawValue<DeviceArea>(entered))),
            expected);

        wl::Settings settings(m_folder.filePath(QStringLiteral("steps.ini")));
        AppState state(&settings);
        // Both areas are stored before the switcher knows the state. Stored afterwards, the change
        // of area could start a switch of its own and the log would hold steps of the setup.
        state.setSelectedArea(*wl::fromRawValue<DeviceArea>(previous));
        state.setSelectedLibraryArea(shownLibrary);
        AreaSwitcher switcher;
        switcher.setAppState(&state);
        QStringList log;
        recordAll(switcher, log);
        std::optional<LibraryArea> libraryDuringLeave;
        // This replaces the recorder that recordAll() installed for the step, so it has to come
        // after that call and has to write the name itself. Adding a second handler instead would
        // log the name twice.
        switcher.setStepHandler(AreaStep::clearLibraryGPXPreview, [&] {
            log << QStringLiteral("clearLibraryGPXPreview");
            libraryDuringLeave = state.selectedLibraryArea();
        });

        switcher.selectArea(entered);
        QCOMPARE(log, expected);
        QCOMPARE(state.selectedAreaText(), entered);
        // Choosing a device area also ends the library area, whichever one was shown.
        QVERIFY(!state.selectedLibraryArea().has_value());
        // The sample is taken only when the GPX preview is cleared, so it has a value to compare
        // only in the row that starts from gpxFiles.
        if (shownLibrary == LibraryArea::gpxFiles)
            QCOMPARE(libraryDuringLeave, LibraryArea::gpxFiles); // left before it is hidden
    }

    // The change of the stored area asks for the switch again while the row's request is
    // still running; that second request must not connect the file manager a second time.
    void changeOfTheStoredAreaDoesNotRepeatTheSwitch()
    {
        wl::Settings settings(m_folder.filePath(QStringLiteral("guard.ini")));
        AppState state(&settings);
        AreaSwitcher switcher;
        switcher.setAppState(&state);
        int connects = 0;
        int closes = 0;
        int clears = 0;
        // Counters are enough here, since the question is how often a step runs and not in what
        // order.
        switcher.setStepHandler(AreaStep::connectFileManager, [&] { ++connects; });
        switcher.setStepHandler(AreaStep::closeFileManager, [&] { ++closes; });
        switcher.setStepHandler(AreaStep::clearMap, [&] { ++clears; });

        // Storing the new area inside this call triggers the nested request. Without the guard,
        // both counters would stand at 2.
        switcher.selectArea(QStringLiteral("fileManager"));
        QCOMPARE(connects, 1);
        QCOMPARE(clears, 1);

        // Choosing the area already shown repeats its steps, once.
        switcher.selectArea(QStringLiteral("fileManager"));
        QCOMPARE(connects, 2);
        QCOMPARE(closes, 0);

        // A change of the stored area from elsewhere (a new source shows Routes) switches once.
        state.setSelectedArea(DeviceArea::routes);
        // Three switches have run by now: two for the file manager and one for routes, each
        // clearing the map once.
        QCOMPARE(clears, 3);
        QCOMPARE(connects, 2);
        QCOMPARE(closes, 0); // the stored area had already changed when the switch read it

        // A name that is no device area is ignored as a whole: the stored area stays and no step
        // runs, so clears remains 3.
        switcher.selectArea(QStringLiteral("nowhere"));
        QCOMPARE(state.selectedArea(), DeviceArea::routes);
        QCOMPARE(clears, 3);
    }

    // The window stores another device area on its own (a source dropped or changed) while
    // the library is shown: the library needs no navigator and stays, nothing of the device
    // area runs; the device area's steps run once the rider chooses it.
    void aStoredAreaChangeKeepsTheLibraryAreaShown()
    {
        wl::Settings settings(m_folder.filePath(QStringLiteral("stay.ini")));
        AppState state(&settings);
        AreaSwitcher switcher;
        switcher.setAppState(&state);
        // The device area is chosen first because choosing one hides the library; in the other
        // order the test would start without a library area. Recording begins after both calls, so
        // the log holds nothing of the setup.
        switcher.selectArea(QStringLiteral("poi"));
        switcher.selectLibrary(QStringLiteral("poi"));
        QStringList log;
        recordAll(switcher, log);

        state.setSelectedArea(DeviceArea::trips);
        QCOMPARE(state.selectedLibraryAreaText(), QStringLiteral("poi"));
        QCOMPARE(state.selectedArea(), DeviceArea::trips);
        // Compare this with the guard test, where the same kind of change runs a switch because no
        // library area is shown.
        QCOMPARE(log, QStringList());

        // Trips is already the stored area, so this call changes nothing there. The steps must run
        // all the same, which shows that they depend on the request and not on a change of value.
        switcher.selectArea(QStringLiteral("trips"));
        QCOMPARE(state.selectedLibraryAreaText(), QString());
        // Trips is passed as both the previous and the entered area, as the stored one had already
        // moved from poi to trips before the rider's choice.
        QCOMPARE(log, names(wl::areaSelectionSteps(DeviceArea::trips, LibraryArea::poi, DeviceArea::trips)));
    }

    // A step runs every handler added for it, in order (the routes and the waypoints both
    // take part in a switch); setting a handler replaces the others; a step without a
    // handler runs nothing and the switch goes on.
    void stepsRunEveryHandlerInOrder()
    {
        wl::Settings settings(m_folder.filePath(QStringLiteral("handlers.ini")));
        AppState state(&settings);
        AreaSwitcher switcher;
        switcher.setAppState(&state);
        QStringList log;
        switcher.addStepHandler(AreaStep::clearMap, [&log] { log << QStringLiteral("first map"); });
        switcher.addStepHandler(AreaStep::clearMap, [&log] { log << QStringLiteral("second map"); });
        switcher.addStepHandler(AreaStep::connectFileManager, [&log] { log << QStringLiteral("connect"); });
        // An empty handler is added on purpose to a step that entering the file manager does run.
        // The entries logged by later steps prove that the switch got past it.
        switcher.addStepHandler(AreaStep::clearSelectedTrip, {});

        switcher.selectArea(QStringLiteral("fileManager"));
        QCOMPARE(log, (QStringList { "first map", "second map", "connect" }));
        QCOMPARE(state.selectedArea(), DeviceArea::fileManager);

        log.clear();
        // This removes both map handlers added above. The handler for connecting stays, but
        // entering routes does not reach that step, so only one entry is logged.
        switcher.setStepHandler(AreaStep::clearMap, [&log] { log << QStringLiteral("only map"); });
        switcher.selectArea(QStringLiteral("routes"));
        QCOMPARE(log, QStringList { "only map" });
        // Ties the table to the names the program itself reports, entry by entry.
        for (const auto& [step, name] : stepNames)
            QCOMPARE(wl::areaStepName(step), QString::fromLatin1(name));
    }

    void choosingALibraryArea_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("expected");
        // The order differs from that of a device area: clearRouteSelection comes last instead of
        // first, after the device's points are shown on the map again.
        const QStringList clearing { "clearSelectedTrip", "clearSelectedWaypoint", "clearSelectedTheme",
            "clearSelectedVehicle", "showDevicePOIsOnMap", "clearRouteSelection" };
        // The library's POI area puts its own points (or none) on the map after the others'.
        const QStringList poi = clearing + QStringList { "showLibraryPOIsOnMap" };
        // With no library area to leave, the list starts directly with the clearing steps.
        QTest::newRow("none shown") << ""
                                    << "poi" << poi;
        QTest::newRow("POI to themes") << "poi"
                                       << "themes" << QStringList { "clearLibraryPOIContent" } + clearing;
        QTest::newRow("GPX files to symbols") << "gpxFiles"
                                              << "symbols" << QStringList { "clearLibraryGPXPreview" } + clearing;
        QTest::newRow("themes to vehicles") << "themes"
                                            << "vehicles" << QStringList { "clearLibraryThemeSelection" } + clearing;
        QTest::newRow("vehicles to POI") << "vehicles"
                                         << "poi" << QStringList { "clearLibraryVehicleSelection" } + poi;
        // Choosing the shown area again repeats the clearing and showing steps but does not leave
        // the area: clearLibraryPOIContent is absent, unlike in the row from POI to themes.
        QTest::newRow("the same row again") << "poi"
                                            << "poi" << poi;
        QTest::newRow("leaving symbols") << "symbols"
                                         << "gpxFiles" << clearing;
    }

    void choosingALibraryArea()
    {
        QFETCH(QString, current);
        QFETCH(QString, chosen);
        QFETCH(QStringList, expected);
        wl::Settings settings(m_folder.filePath(QStringLiteral("library.ini")));
        AppState state(&settings);
        state.setSelectedArea(DeviceArea::waypoints);
        // An empty text stands for no library area. It is stored in that row too, because all rows
        // share one settings file.
        state.setSelectedLibraryAreaText(current);
        AreaSwitcher switcher;
        switcher.setAppState(&state);
        QStringList log;
        recordAll(switcher, log);

        switcher.selectLibrary(chosen);
        QCOMPARE(log, expected);
        QCOMPARE(state.selectedLibraryAreaText(), chosen);
        // The device area underneath is left alone, so it is still there when the library is
        // closed.
        QCOMPARE(state.selectedArea(), DeviceArea::waypoints);
    }
};

// The test class with its Q_OBJECT macro is defined in this source file, so the moc output is
// included after it; without that include the meta-object code would be missing when linking.
WL_TEST_MAIN(AreaSwitcherTest)
#include "tst_AreaSwitcher.moc"
