// The routes and tracks pages of the GPX import wizard's second step, reached from the
// running main window with a simulated navigator attached: a file with two routes, a bulk
// edit through its menu and sheet, the import formats of one route with the warning when
// neither is chosen, and the track's counts.
#include "app/GPXImportLauncher.h"
#include "app/MainWindowLoader.h"
#include "app/WindowManager.h"
#include "formats/trip/ReferenceTripManager.h"
#include "model/GPXImportSession.h"
#include "screens/common/DialogFileChooser.h"
#include "screens/import/GPXImportWizardViewModel.h"
#include "screens/import/RouteStepViewModel.h"
#include "screens/import/TrackStepViewModel.h"
#include "screens/trips/TripListViewModel.h"
#include "tests/app/ImportWizardDriver.h"
#include "tests/engine/SimulatedNavigator.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

using namespace wl;
using namespace Qt::StringLiterals;
using wl::test::click;
using wl::test::findItem;
using wl::test::findShownItem;

namespace {

QString textOf(QQuickWindow* window, const QString& name, const char* property = "text")
{
    QQuickItem* item = findShownItem(window, name);
    return item ? item->property(property).toString() : u"<none: %1>"_s.arg(name);
}

bool shown(QQuickWindow* window, const QString& name)
{
    return findShownItem(window, name) != nullptr;
}

bool checked(QQuickWindow* window, const QString& name)
{
    QQuickItem* item = findShownItem(window, name);
    return item && item->property("checked").toBool();
}

// A bulk edit sheet of the route tab's toolbar, by name.
bool sheetOpen(QQuickWindow* window, const QString& name)
{
    QQuickItem* toolbar = findShownItem(window, u"routeBulkEditToolbar"_s);
    QObject* sheet = toolbar ? toolbar->findChild<QObject*>(name) : nullptr;
    return sheet && sheet->property("opened").toBool();
}

QList<RoutingMode> viaModes(const GPXImportRoute& route)
{
    QList<RoutingMode> modes;
    for (const auto& point : route.points)
        if (point.isViaPoint)
            modes.append(point.routingMode);
    return modes;
}

} // namespace

class GPXImportRoutesScreenTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QQmlApplicationEngine* m_engine = nullptr;
    QQuickWindow* m_window = nullptr;

    // A zūmo XT2 with its trips folder and device data (routing per segment and trip files),
    // attached, and the main window open; an empty window where either failed.
    test::ImportMainWindow openOverXT2(test::SimulatedNavigator& navigator)
    {
        navigator.addFile("Garmin/GarminDevice.xml",
            test::readFile(test::fixturePath(u"device/zumo-xt2~hand.xml"_s)));
        navigator.addFolder(u".System/Trips"_s);
        navigator.activate();
        const std::optional<QString> folder = ReferenceTripManager::shared().deviceDirectory(u"3400000001"_s);
        if (!folder || !QDir().mkpath(*folder))
            return {};
        test::writeFile(*folder + u"/device_data.json"_s, "{}");
        m_engine = new QQmlApplicationEngine(this);
        const test::ImportMainWindow main = test::openImportMainWindow(*m_engine);
        m_window = main.window;
        return main;
    }

    // The wizard, opened from the sidebar once the XT2's files are listed; null where a step failed.
    QQuickWindow* openWizardOverXT2(test::SimulatedNavigator& navigator, test::ImportMainWindow& main)
    {
        main = openOverXT2(navigator);
        if (!main || !test::loadOverMTP(m_window, main.trips))
            return nullptr;
        return test::openWizardFromSidebar(main);
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        wl::test::useWindowHome(m_home);
    }

    void cleanup()
    {
        delete m_engine;
        m_engine = nullptr;
        m_window = nullptr;
    }

    void aLongRouteFillsThePageWithItsTable_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<QSize>("size");
        // The window made taller once the table is shown, rather than before.
        QTest::addColumn<bool>("grown");
        // Into the library, the route has none of the navigator's sections below its table.
        QTest::addColumn<QString>("destination");
        QTest::newRow("12 points, the wizard's own size") << 12 << QSize(1060, 680) << false << u"device"_s;
        QTest::newRow("12 points, a taller window") << 12 << QSize(1060, 960) << false << u"device"_s;
        QTest::newRow("1000 points, the wizard's own size") << 1000 << QSize(1060, 680) << false << u"device"_s;
        QTest::newRow("1000 points, a taller window") << 1000 << QSize(1060, 960) << false << u"device"_s;
        QTest::newRow("1000 points, the window made taller") << 1000 << QSize(1060, 960) << true << u"device"_s;
        QTest::newRow("12 points into the library, the wizard's own size")
            << 12 << QSize(1060, 680) << false << u"library"_s;
        QTest::newRow("1000 points into the library, a taller window")
            << 1000 << QSize(1060, 960) << false << u"library"_s;
    }

    // A route on the routes page: its table takes the room the page leaves it, down to the
    // sections below it, at every window size, and scrolls through the points that do not fit.
    void aLongRouteFillsThePageWithItsTable()
    {
        QFETCH(int, points);
        QFETCH(QSize, size);
        QFETCH(bool, grown);
        QFETCH(QString, destination);
        test::SimulatedNavigator navigator;
        test::ImportMainWindow main;
        QQuickWindow* wizard = openWizardOverXT2(navigator, main);
        QVERIFY(wizard);
        if (!grown)
            wizard->resize(size);
        click(wizard, findShownItem(wizard, u"destination_"_s + destination));
        QTRY_COMPARE(main.launcher->wizard()->destination(), destination);

        QByteArray gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" "
                         "xmlns:trp=\"http://www.garmin.com/xmlschemas/TripExtensions/v1\" creator=\"hand\" "
                         "version=\"1.1\">\n  <rte>\n    <name>Long Day</name>\n";
        for (int i = 0; i < points; ++i)
            gpx += u"    <rtept lat=\"%1\" lon=\"%2\"><name>Point %3</name></rtept>\n"_s.arg(46.5 + i * 0.0001)
                       .arg(8.0 + i * 0.0001)
                       .arg(i + 1)
                       .toUtf8();
        gpx += "  </rte>\n</gpx>\n";
        const QString file = m_home.filePath(u"Long Day.gpx"_s);
        test::writeFile(file, gpx);
        QVERIFY(test::chooseWizardFile(wizard, file));
        click(wizard, findShownItem(wizard, u"wizardNextButton"_s));
        QTRY_VERIFY(shown(wizard, u"wizardDataAndPreparationStepView"_s));
        click(wizard, findShownItem(wizard, u"dataSubStep_Routes"_s));
        QTRY_VERIFY(shown(wizard, u"routePointTableView"_s));
        QTRY_COMPARE(textOf(wizard, u"routePointRole_0"_s), u"Start"_s);
        if (grown)
            wizard->resize(size);
        QVERIFY(QQuickTest::qWaitForPolish(wizard));
        QCOMPARE(wizard->size(), size);
        test::saveScreenshot(wizard,
            u"import-wizard-routes-%1-points-%2%3-%4"_s.arg(points)
                .arg(size.height())
                .arg(grown ? u"-grown"_s : QString(), destination));

        // The table has all the room the sections around it leave, and no other part of the
        // page took any of it.
        QQuickItem* table = findShownItem(wizard, u"routePointTableView"_s);
        QVERIFY(table);
        QCOMPARE(test::roomLeftBesideTable(table, findShownItem(wizard, u"wizardDataAndPreparationStepView"_s)),
            QString());
        QTRY_COMPARE(test::roomLeftBelowRows(table), QString());
        // The points that do not fit scroll, and nothing but the sections below the table lies
        // between its end and the page's.
        QCOMPARE(table->property("contentHeight").toDouble() > table->height(), points * 30 > table->height());
        const QRectF tab = wl::test::sceneRect(findShownItem(wizard, u"routeTabContentView"_s));
        double lowest = wl::test::sceneRect(table).bottom();
        QList<QQuickItem*> pending { findShownItem(wizard, u"routeTabContentView"_s) };
        while (!pending.isEmpty()) {
            QQuickItem* item = pending.takeFirst();
            if (!wl::test::isShown(item) || item->height() <= 0)
                continue;
            if (item->childItems().isEmpty() && !item->inherits("QQuickRectangle"))
                lowest = std::max(lowest, wl::test::sceneRect(item).bottom());
            pending += item->childItems();
        }
        QVERIFY2(tab.bottom() - lowest < 24, qPrintable(u"%1 empty below"_s.arg(tab.bottom() - lowest)));
        QVERIFY2(table->height() >= 8 * 30, qPrintable(u"table %1 high"_s.arg(table->height())));
        wizard->close();
        QTRY_VERIFY(!wizard->isVisible());
    }

    // Tab goes from control to control of the routes page, and wherever it lands the rider
    // sees it: the route tabs draw a focus frame of their own.
    void tabShowsWhereTheFocusIs()
    {
        test::SimulatedNavigator navigator;
        test::ImportMainWindow main;
        QQuickWindow* wizard = openWizardOverXT2(navigator, main);
        QVERIFY(wizard);
        const QString file = m_home.filePath(u"Two Days.gpx"_s);
        test::writeFile(file,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" "
            "creator=\"hand\" version=\"1.1\">\n"
            "  <rte><name>Day One</name><rtept lat=\"46.5\" lon=\"8\"><name>A</name></rtept>"
            "<rtept lat=\"46.6\" lon=\"8.1\"><name>B</name></rtept></rte>\n"
            "  <rte><name>Day Two</name><rtept lat=\"46.7\" lon=\"8.2\"><name>C</name></rtept>"
            "<rtept lat=\"46.8\" lon=\"8.3\"><name>D</name></rtept></rte>\n"
            "</gpx>\n");
        QVERIFY(test::chooseWizardFile(wizard, file));
        click(wizard, findShownItem(wizard, u"wizardNextButton"_s));
        QTRY_VERIFY(shown(wizard, u"wizardDataAndPreparationStepView"_s));
        click(wizard, findShownItem(wizard, u"dataSubStep_Routes"_s));
        QTRY_VERIFY(shown(wizard, u"routePointTableView"_s));
        QVERIFY(QQuickTest::qWaitForPolish(wizard));

        QSet<QString> tabsReached;
        for (int press = 0; press < 40 && tabsReached.size() < 2; ++press) {
            QTest::keyClick(wizard, Qt::Key_Tab);
            QQuickItem* focused = wizard->activeFocusItem();
            QVERIFY(focused);
            const QString name = focused->objectName();
            if (!name.startsWith(u"importTab_"_s))
                continue;
            tabsReached.insert(name);
            QVERIFY2(focused->property("visualFocus").toBool(), qPrintable(name));
            QTRY_VERIFY2(shown(wizard, u"importTabFocusFrame_"_s + name.mid(10)), qPrintable(name));
            test::saveScreenshot(wizard, u"import-wizard-routes-tab-focus"_s);
            // Space chooses the tab that has the focus.
            QTest::keyClick(wizard, Qt::Key_Space);
            QTRY_COMPARE(findShownItem(wizard, u"routeTabBar"_s)->property("selectedIndex").toInt(), name.mid(10).toInt());
        }
        QCOMPARE(tabsReached, (QSet<QString> { u"importTab_0"_s, u"importTab_1"_s }));
        wizard->close();
        QTRY_VERIFY(!wizard->isVisible());
    }

    void editsRoutesAndShowsTracks()
    {
        test::SimulatedNavigator navigator;
        const test::ImportMainWindow main = openOverXT2(navigator);
        QVERIFY(main);
        TripListViewModel* trips = main.trips;
        GPXImportLauncher* launcher = main.launcher;
        QVERIFY(test::loadOverMTP(m_window, trips));
        QVERIFY(trips->isSystemFolderAvailable());

        QQuickWindow* wizard = test::openWizardFromSidebar(main);
        QVERIFY(wizard);
        GPXImportWizardViewModel* model = launcher->wizard();
        click(wizard, findShownItem(wizard, u"destination_device"_s));
        QTRY_COMPARE(model->destination(), u"device"_s);

        // The file: two routes named alike, one track following the first.
        const QString file = m_home.filePath(u"Alps Ride.gpx"_s);
        test::writeFile(file, test::readFile(test::fixturePath(u"gpx/alps-ride~hand.gpx"_s)));
        QVERIFY(test::chooseWizardFile(wizard, file));
        click(wizard, findShownItem(wizard, u"wizardNextButton"_s));
        QTRY_VERIFY(shown(wizard, u"wizardDataAndPreparationStepView"_s));

        // The step opens on the waypoints; the three pages are always offered.
        QVERIFY(checked(wizard, u"dataSubStep_Waypoints"_s));
        QVERIFY(shown(wizard, u"wizardWaypointsStepView"_s));
        QVERIFY(shown(wizard, u"dataSubStep_Routes"_s) && shown(wizard, u"dataSubStep_Tracks"_s));

        // Routes: one tab per route, the second numbered, both marked for import.
        click(wizard, findShownItem(wizard, u"dataSubStep_Routes"_s));
        QTRY_VERIFY(shown(wizard, u"wizardRoutesStepView"_s));
        QVERIFY(!shown(wizard, u"wizardWaypointsStepView"_s));
        QCOMPARE(textOf(wizard, u"importTabName_0"_s), u"Pass Day"_s);
        QCOMPARE(textOf(wizard, u"importTabName_1"_s), u"Pass Day 2"_s);
        QCOMPARE(textOf(wizard, u"importTabMark_1"_s, "iconName"), u"checkmark.circle.fill"_s);
        auto* routes = qvariant_cast<RouteStepViewModel*>(
            findItem(wizard, u"wizardRoutesStepView"_s)->property("stepModel"));
        QVERIFY(routes);
        QCOMPARE(routes->routeCount(), 2);

        // The first route: Interlaken (faster time), a shaping point, Grimsel (the import's
        // default, Adventurous): a full table on this navigator and the bulk edit menu.
        QVERIFY(checked(wizard, u"importRouteSwitch"_s));
        QCOMPARE(textOf(wizard, u"routePointCounts"_s), u"2 via \u00B7 1 shaping"_s);
        QCOMPARE(textOf(wizard, u"routePointColumn_8"_s), u"Hills"_s);
        QTRY_COMPARE(textOf(wizard, u"routePointRole_0"_s), u"Start"_s);
        QCOMPARE(textOf(wizard, u"routePointRole_1"_s), u"Shaping"_s);
        QCOMPARE(textOf(wizard, u"routePointRole_2"_s), u"Destination"_s);
        QCOMPARE(textOf(wizard, u"routePointText_0_3"_s), u"46.686300, 7.863200"_s);
        QCOMPARE(textOf(wizard, u"routingPicker_0"_s, "displayText"), u"Faster Time"_s);
        QCOMPARE(textOf(wizard, u"routingPicker_2"_s, "displayText"), u"Adventurous"_s);
        QCOMPARE(textOf(wizard, u"routePointText_1_4"_s), u"\u2014"_s);
        const RoutingMode shapingMode = routes->routes().at(0).points.at(1).routingMode;
        QVERIFY(shown(wizard, u"bulkEditMenuButton"_s));
        QVERIFY(!shown(wizard, u"changeAllRoutingButton"_s));
        test::saveScreenshot(wizard, u"import-wizard-routes"_s);

        // Bulk edit: menu, then the routing sheet, which starts at Adventurous.
        click(wizard, findShownItem(wizard, u"bulkEditMenuButton"_s));
        QTRY_VERIFY(shown(wizard, u"bulkEditRouting"_s));
        QCOMPARE(textOf(wizard, u"bulkEditRouting"_s), u"Change all Routing\u2026"_s);
        QCOMPARE(textOf(wizard, u"bulkEditHills"_s), u"Change all Hills\u2026"_s);
        click(wizard, findShownItem(wizard, u"bulkEditRouting"_s));
        QTRY_VERIFY(sheetOpen(wizard, u"bulkRoutingDialog"_s));
        QCOMPARE(textOf(wizard, u"bulkEditTitle"_s), u"Change Routing Mode"_s);
        QCOMPARE(textOf(wizard, u"bulkEditExplanation"_s), u"Set the routing mode for all via points in this route."_s);
        QVERIFY(checked(wizard, u"bulkRoutingChoice_3"_s));
        click(wizard, findShownItem(wizard, u"bulkRoutingChoice_1"_s));
        QTRY_VERIFY(checked(wizard, u"bulkRoutingChoice_1"_s));
        test::saveScreenshot(wizard, u"import-wizard-routes-bulk-routing"_s);
        // Return is Apply: every via point of this route, no shaping point, no other route.
        QTest::keyClick(wizard, Qt::Key_Return);
        QTRY_VERIFY(!sheetOpen(wizard, u"bulkRoutingDialog"_s));
        QCOMPARE(viaModes(routes->routes().at(0)),
            (QList<RoutingMode> { RoutingMode::shorterDistance, RoutingMode::shorterDistance }));
        QCOMPARE(routes->routes().at(0).points.at(1).routingMode, shapingMode);
        QCOMPARE(viaModes(routes->routes().at(1)), (QList<RoutingMode> { RoutingMode::adventurous,
                                                        RoutingMode::adventurous }));
        QVERIFY(shown(wizard, u"routePointTable"_s));
        QTRY_COMPARE(textOf(wizard, u"routingPicker_0"_s, "displayText"), u"Shorter Distance"_s);
        QCOMPARE(textOf(wizard, u"routingPicker_2"_s, "displayText"), u"Shorter Distance"_s);
        QCOMPARE(textOf(wizard, u"routePointText_2_5"_s), u"\u2014"_s);
        // Still the data step: Return in the sheet did not move the wizard on.
        QCOMPARE(model->currentStep(), WizardStep::dataAndPreparation);
        // No adventurous via point left: the single routing button instead of the menu.
        QTRY_VERIFY(shown(wizard, u"changeAllRoutingButton"_s));
        QVERIFY(!shown(wizard, u"bulkEditMenuButton"_s));

        // The sheet opens again at the last pick; Adventurous for all brings the menu back.
        click(wizard, findShownItem(wizard, u"changeAllRoutingButton"_s));
        QTRY_VERIFY(sheetOpen(wizard, u"bulkRoutingDialog"_s));
        QVERIFY(checked(wizard, u"bulkRoutingChoice_1"_s));
        click(wizard, findShownItem(wizard, u"bulkRoutingChoice_3"_s));
        click(wizard, findShownItem(wizard, u"bulkEditApplyButton"_s));
        QTRY_VERIFY(shown(wizard, u"bulkEditMenuButton"_s));

        // Levels: the sheet starts at "Level 3"; "Level 4" reaches every adventurous via point.
        click(wizard, findShownItem(wizard, u"bulkEditMenuButton"_s));
        QTRY_VERIFY(shown(wizard, u"bulkEditLevels"_s));
        click(wizard, findShownItem(wizard, u"bulkEditLevels"_s));
        QTRY_VERIFY(sheetOpen(wizard, u"bulkLevelDialog"_s));
        QVERIFY(checked(wizard, u"bulkLevelChoice_2"_s));
        click(wizard, findShownItem(wizard, u"bulkLevelChoice_3"_s));
        click(wizard, findShownItem(wizard, u"bulkEditApplyButton"_s));
        QTRY_VERIFY(!sheetOpen(wizard, u"bulkLevelDialog"_s));
        for (const auto& point : routes->routes().at(0).points)
            if (point.isViaPoint)
                QCOMPARE(point.adventurousLevel, quint8(3));
        QTRY_COMPARE(textOf(wizard, u"levelPicker_0"_s, "displayText"), u"Level 4"_s);
        QCOMPARE(textOf(wizard, u"levelPicker_2"_s, "displayText"), u"Level 4"_s);

        // Escape is Cancel: the switch turned off in the Scenic sheet changes nothing.
        const bool scenicBefore = routes->routes().at(0).points.at(0).scenicRoads;
        click(wizard, findShownItem(wizard, u"bulkEditMenuButton"_s));
        QTRY_VERIFY(shown(wizard, u"bulkEditScenic"_s));
        click(wizard, findShownItem(wizard, u"bulkEditScenic"_s));
        QTRY_VERIFY(sheetOpen(wizard, u"bulkScenicDialog"_s));
        QCOMPARE(textOf(wizard, u"bulkEditTitle"_s), u"Change Scenic Roads"_s);
        QVERIFY(checked(wizard, u"bulkToggleSwitch"_s));
        click(wizard, findShownItem(wizard, u"bulkToggleSwitch"_s));
        QTRY_VERIFY(!checked(wizard, u"bulkToggleSwitch"_s));
        QTest::keyClick(wizard, Qt::Key_Escape);
        QTRY_VERIFY(!sheetOpen(wizard, u"bulkScenicDialog"_s));
        QCOMPARE(routes->routes().at(0).points.at(0).scenicRoads, scenicBefore);
        QVERIFY(wizard->isVisible());

        // Import as: a GPX route by default; without it and without a trip file, the warning.
        QVERIFY(checked(wizard, u"exportAsGPXRouteBox"_s));
        QVERIFY(!checked(wizard, u"exportAsTripFileBox"_s));
        QVERIFY(!shown(wizard, u"exportFormatWarning"_s));
        click(wizard, findShownItem(wizard, u"exportAsGPXRouteBox"_s));
        QTRY_VERIFY(shown(wizard, u"exportFormatWarning"_s));
        QCOMPARE(textOf(wizard, u"exportFormatWarning"_s),
            u"At least one import format must be selected for this route to be imported."_s);
        QCOMPARE(routes->routes().at(0).exportAsGPXRoute, false);
        QCOMPARE(routes->routes().at(0).exportAsTripFile, false);
        test::saveScreenshot(wizard, u"import-wizard-routes-no-format"_s);
        // A trip file alone is a format: the warning goes, and comes back without it.
        click(wizard, findShownItem(wizard, u"exportAsTripFileBox"_s));
        QTRY_VERIFY(!shown(wizard, u"exportFormatWarning"_s));
        click(wizard, findShownItem(wizard, u"exportAsTripFileBox"_s));
        QTRY_VERIFY(shown(wizard, u"exportFormatWarning"_s));

        // The other route's tab has formats of its own.
        click(wizard, findShownItem(wizard, u"importTab_1"_s));
        QTRY_COMPARE(routes->selectedTabIndex(), 1);
        QTRY_VERIFY(!shown(wizard, u"exportFormatWarning"_s));
        QVERIFY(checked(wizard, u"exportAsGPXRouteBox"_s));
        click(wizard, findShownItem(wizard, u"importTab_0"_s));
        QTRY_VERIFY(shown(wizard, u"exportFormatWarning"_s));

        // The warning blocks nothing: Next stays usable and leads to the summary, whose
        // Import is offered; the routes went into the session as edited.
        QVERIFY(findItem(wizard, u"wizardNextButton"_s)->isEnabled());
        click(wizard, findShownItem(wizard, u"wizardNextButton"_s));
        QTRY_VERIFY(shown(wizard, u"wizardSummaryStepView"_s));
        QVERIFY(shown(wizard, u"wizardImportButton"_s));
        QVERIFY(findItem(wizard, u"wizardImportButton"_s)->isEnabled());
        QTRY_VERIFY(model->session()->routeConfiguration()
            && !model->session()->routeConfiguration()->routes.at(0).exportAsGPXRoute);
        const auto& configured = model->session()->routeConfiguration()->routes;
        QCOMPARE(configured.at(0).exportAsTripFile, false);
        QCOMPARE(configured.at(1).exportAsGPXRoute, true);
        QCOMPARE(viaModes(configured.at(0)), (QList<RoutingMode> { RoutingMode::adventurous,
                                                 RoutingMode::adventurous }));

        // Back: a fresh step on the waypoints; the routes page shows the edits again.
        click(wizard, findShownItem(wizard, u"wizardBackButton"_s));
        QTRY_VERIFY(shown(wizard, u"wizardWaypointsStepView"_s));
        click(wizard, findShownItem(wizard, u"dataSubStep_Routes"_s));
        QTRY_VERIFY(shown(wizard, u"exportFormatWarning"_s));
        QTRY_COMPARE(textOf(wizard, u"levelPicker_2"_s, "displayText"), u"Level 4"_s);

        // Switching the route off leaves its tab, marked as not imported.
        click(wizard, findShownItem(wizard, u"importRouteSwitch"_s));
        QTRY_VERIFY(shown(wizard, u"routeImportDisabled"_s));
        QVERIFY(!shown(wizard, u"routePointTable"_s));
        QCOMPARE(textOf(wizard, u"importTabMark_0"_s, "iconName"), u"circle"_s);

        // Tracks: the one unnamed track with its segment and points.
        click(wizard, findShownItem(wizard, u"dataSubStep_Tracks"_s));
        QTRY_VERIFY(shown(wizard, u"wizardTracksStepView"_s));
        QCOMPARE(textOf(wizard, u"importTabName_0"_s), u"Track 1"_s);
        QVERIFY(checked(wizard, u"importTrackSwitch"_s));
        QCOMPARE(textOf(wizard, u"trackSegmentCount"_s), u"1"_s);
        QCOMPARE(textOf(wizard, u"trackPointCount"_s), u"3"_s);
        auto* tracks = qvariant_cast<TrackStepViewModel*>(
            findItem(wizard, u"wizardTracksStepView"_s)->property("stepModel"));
        QVERIFY(tracks);
        const std::optional<QString> source = tracks->tracks().at(0).rpxSourceForRouteName;
        QCOMPARE(shown(wizard, u"trackRoutePointExtensionsNote"_s), source.has_value());
        if (source)
            QCOMPARE(textOf(wizard, u"trackRoutePointExtensionsNote"_s),
                u"This track is used to generate Route Point Extensions for route \"%1\"."_s.arg(*source));
        test::saveScreenshot(wizard, u"import-wizard-tracks"_s);
        // The routes page handed its switch back when it went away.
        QVERIFY(!model->session()->routeConfiguration()->routes.at(0).shouldImport);

        click(wizard, findShownItem(wizard, u"importTrackSwitch"_s));
        QTRY_VERIFY(shown(wizard, u"trackImportDisabled"_s));
        QCOMPARE(textOf(wizard, u"importTabMark_0"_s, "iconName"), u"circle"_s);
        click(wizard, findShownItem(wizard, u"dataSubStep_Waypoints"_s));
        QTRY_VERIFY(model->session()->trackConfiguration()
            && !model->session()->trackConfiguration()->tracks.at(0).shouldImport);

        wizard->close();
        QTRY_VERIFY(!wizard->isVisible());
    }
};

QTEST_MAIN(GPXImportRoutesScreenTest)
#include "tst_GPXImportRoutesScreen.moc"
