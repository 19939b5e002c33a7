// What the wizard's routes page shows of the route step model (tabs, the chosen route's
// point table and tab) and the page's commands: per-point choices, bulk edits, route
// choices and the hand-back to the session.
#include "model/GPXImportSession.h"
#include "screens/import/ImportTabItemListModel.h"
#include "screens/import/RoutePointTableModel.h"
#include "screens/import/RouteStepViewModel.h"
#include "tests/screens/import/ImportSessionBuilder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <functional>

using namespace wl;
using namespace Qt::StringLiterals;

namespace {

using Row = RoutePointTableModel::Row;

// Route 0 "Ride": start (adventurous), shaping (adventurous), via (faster time), end
// (adventurous), all at level 2 ("Level 2"). Route 1 "Ride": one adventurous via point.
std::shared_ptr<GPXImportSession> pageSession()
{
    auto session = test::makeSession();
    // The second point has no name and two negative coordinates, for the dash and the signs in the
    // table. The third and fourth give no coordinates, so the 46.500000, 8.000000 expected of row
    // 2 comes from the defaults of routePoint().
    QList<GPXImportRoutePoint> points {
        test::routePoint(1, true, RoutingMode::adventurous, u"Interlaken"_s, 46.6863, 7.8632),
        test::routePoint(2, false, RoutingMode::adventurous, std::nullopt, -46.63, -8.04),
        test::routePoint(3, true, RoutingMode::fasterTime, u"Grimsel"_s),
        test::routePoint(4, true, RoutingMode::adventurous, u"Furka"_s),
    };
    // Levels are counted from 0: a stored 1 is the table's "Level 2". The shaping and the
    // faster-time point get it too, so a bulk level edit that wrongly reached them would show as a
    // changed digit.
    for (auto& point : points)
        point.adventurousLevel = 1;
    GPXImportDocument document;
    // The equal names force the tabs to tell the routes apart. The point with id 5 belongs to
    // route 1 alone and keeps level 0, which lets the command test try to reach it through route
    // 0.
    document.routes = { test::route(u"Ride"_s, points),
        test::route(u"Ride"_s, { test::routePoint(5, true, RoutingMode::adventurous) }) };
    session->setParsedDocument(document);
    session->setImportDestination(ImportDestination::library);
    return session;
}

QString id(int n)
{
    // The page's commands take a point's id as text without braces, the same form that PointIDRole
    // returns, so a string read from the table can be handed straight to a command.
    return test::fixedID(n).toString(QUuid::WithoutBraces);
}

// Each point of a route: mode (F, S, D, A), level digit, then s/p/h for the set options.
QStringList routeState(const GPXImportRoute& route)
{
    QStringList states;
    for (const auto& point : route.points) {
        // The last branch takes whatever is not one of the three named modes, so A would also
        // stand for a mode this chain does not know.
        const QString mode = point.routingMode == RoutingMode::fasterTime ? u"F"_s
            : point.routingMode == RoutingMode::shorterDistance           ? u"S"_s
            : point.routingMode == RoutingMode::direct                    ? u"D"_s
                                                                          : u"A"_s;
        // An adventurous point at level 1 with popular paths and hills reads "A1-ph", a direct one
        // without options "D1---". Each option has a fixed place, so a wrong flag can be told from
        // the text.
        states.append(mode + QString::number(point.adventurousLevel) + (point.scenicRoads ? u"s"_s : u"-"_s)
            + (point.popularPaths ? u"p"_s : u"-"_s) + (point.hillsAndCurves ? u"h"_s : u"-"_s));
    }
    return states;
}

// The table's cells of one row: the kind and text of every column.
QStringList cells(const RoutePointTableModel& table, int row)
{
    QStringList shown;
    for (int column = 0; column < table.columnCount(); ++column) {
        const QModelIndex index = table.index(row, column);
        // The kind keeps cells apart that show the same text: a missing name is "text:" with a
        // dash, a cell without a choice is "dash:" with a dash.
        shown.append(table.data(index, RoutePointTableModel::CellKindRole).toString() + u":"_s
            + table.data(index, Qt::DisplayRole).toString());
    }
    return shown;
}

using Command = std::function<void(RouteStepViewModel&)>;

} // namespace

// Qt Test keeps data columns by meta type, so addColumn<Command>() needs this declaration. The
// macro has to stand at global scope, outside the namespace above.
Q_DECLARE_METATYPE(Command)

class tst_RouteStepPage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void tabsFollowTheRoutes();
    void pointTableShowsRolesAndChoices();
    void shortTableWithoutPerSegmentRouting();
    void tableFollowsTheChosenRoute();
    // Qt Test calls the slot with the _data ending first and then runs commands() once for each
    // row it added, so the two names have to keep matching.
    void commands_data();
    void commands();
    void bulkEditControl();
    void routeTab_data();
    void routeTab();
    void handsTheRoutesBackToTheSession();
};

void tst_RouteStepPage::tabsFollowTheRoutes()
{
    RouteStepViewModel model(pageSession());
    ImportTabItemListModel* tabs = model.tabItems();
    // Attached before the first edit, the tester checks the model's row counts, indexes and
    // signals as it changes and fails the test when they contradict each other.
    QAbstractItemModelTester tester(tabs);
    // The second "Ride" is shown with a number while the first stays as it is; the flag says
    // whether the route is imported. The outer parentheses keep the macro from splitting the brace
    // list at its commas.
    QCOMPARE(tabs->items(), (QList<ImportTabItem> { { u"Ride"_s, true }, { u"Ride 2"_s, true } }));

    // Switching one route off redraws that tab only.
    QSignalSpy changed(tabs, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(tabs, &QAbstractItemModel::modelReset);
    model.setRouteShouldImport(1, false);
    QCOMPARE(tabs->items().at(1), (ImportTabItem { u"Ride 2"_s, false }));
    QCOMPARE(changed.size(), 1);
    // dataChanged carries the first and the last changed index; with both in row 1 the range is
    // the second tab alone.
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
    QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 1);
    QCOMPARE(reset.size(), 0);
    // An edit of the points leaves every tab as it is.
    model.setAllRoutingMode(RoutingMode::direct, 0);
    // The spy keeps counting from the start of the test, so 1 here still means the switch above
    // and nothing since.
    QCOMPARE(changed.size(), 1);

    // A list of another length is a new strip.
    GPXImportRoute solo = test::route(u"Solo"_s);
    solo.disambiguatedName = u"Solo"_s;
    model.setRoutes({ solo });
    QCOMPARE(reset.size(), 1);
    QCOMPARE(tabs->rowCount(), 1);
    QCOMPARE(tabs->data(tabs->index(0), ImportTabItemListModel::NameRole).toString(), u"Solo"_s);
}

void tst_RouteStepPage::pointTableShowsRolesAndChoices()
{
    RouteStepViewModel model(pageSession());
    RoutePointTableModel* table = model.pointTable();
    QAbstractItemModelTester tester(table);
    QCOMPARE(table->routeIndex(), 0);
    QVERIFY(table->fullTable());
    QCOMPARE(table->columnCount(), 9);
    QCOMPARE(table->rowCount(), 4);
    QCOMPARE(table->headerData(8, Qt::Horizontal, Qt::DisplayRole).toString(), u"Hills"_s);

    const QString dash = u"\u2014"_s;
    QCOMPARE(cells(*table, 0),
        (QStringList { u"text:1"_s, u"type:Start"_s, u"text:Interlaken"_s, u"text:46.686300, 7.863200"_s,
            u"routing:Adventurous"_s, u"level:Level 2"_s, u"option:"_s, u"option:"_s, u"option:"_s }));
    // A shaping point has no choices, a name-less point a dash, a negative position its sign.
    QCOMPARE(cells(*table, 1),
        (QStringList { u"text:2"_s, u"type:Shaping"_s, u"text:"_s + dash, u"text:-46.630000, -8.040000"_s,
            u"dash:"_s + dash, u"dash:"_s + dash, u"blank:"_s, u"blank:"_s, u"blank:"_s }));
    // A via point routed otherwise has its routing picker only.
    QCOMPARE(cells(*table, 2),
        (QStringList { u"text:3"_s, u"type:Via"_s, u"text:Grimsel"_s, u"text:46.500000, 8.000000"_s,
            u"routing:Faster Time"_s, u"dash:"_s + dash, u"blank:"_s, u"blank:"_s, u"blank:"_s }));
    QCOMPARE(cells(*table, 3).at(1), u"type:Destination"_s);

    const QModelIndex routing = table->index(2, RoutePointTableModel::routingColumn);
    // The choice is the place in the routing list: 0 faster time, 1 shorter distance, 2 direct, 3
    // adventurous. The routing commands take the same numbers.
    QCOMPARE(table->data(routing, RoutePointTableModel::ChoiceRole).toInt(), 0);
    QCOMPARE(table->data(routing, RoutePointTableModel::PointIDRole).toString(), id(3));
    QCOMPARE(table->data(table->index(0, RoutePointTableModel::levelColumn), RoutePointTableModel::ChoiceRole).toInt(),
        1);
    QCOMPARE(table->data(table->index(1, RoutePointTableModel::typeColumn), RoutePointTableModel::MarkerSizeRole)
                 .toInt(),
        7);
    QCOMPARE(table->data(table->index(0, RoutePointTableModel::typeColumn), RoutePointTableModel::MarkerSizeRole)
                 .toInt(),
        20);

    // A route with a single via point shows it as the start.
    const QList<Row> single = RoutePointTableModel::rowsFor({ test::routePoint(7, false), test::routePoint(8, true) });
    // The place in the list does not decide: the shaping point comes first and still is not the
    // start. The only via point is the start, not the destination, although it is the last.
    QCOMPARE(single.at(0).role, WaypointRole::shaping);
    QCOMPARE(single.at(1).role, WaypointRole::start);
}

void tst_RouteStepPage::shortTableWithoutPerSegmentRouting()
{
    auto session = pageSession();
    // Set before the model is built, so the table opens in its short form. The session has no
    // device capabilities, and a device of unknown capabilities counts as one without per-segment
    // routing.
    session->setImportDestination(ImportDestination::device);
    RouteStepViewModel model(session);
    RoutePointTableModel* table = model.pointTable();
    QAbstractItemModelTester tester(table);
    QVERIFY(!table->fullTable());
    QCOMPARE(table->columnCount(), 5);

    // The destination turns to the library: the full table, with the edits kept.
    model.setAllRoutingMode(RoutingMode::direct, 0);
    session->setImportDestination(ImportDestination::library);
    QCOMPARE(table->columnCount(), 9);
    // Routing set while the short table was up is there in the full one, so the switch shows the
    // edited routes and not those of the parsed document again.
    QCOMPARE(cells(*table, 0).at(4), u"routing:Direct"_s);
}

void tst_RouteStepPage::tableFollowsTheChosenRoute()
{
    RouteStepViewModel model(pageSession());
    RoutePointTableModel* table = model.pointTable();
    QAbstractItemModelTester tester(table);

    // An edit of one point announces that row only.
    QSignalSpy changed(table, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(table, &QAbstractItemModel::modelReset);
    model.chooseRoutingMode(0, id(3), 3);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 2);
    QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 2);
    QCOMPARE(reset.size(), 0);
    // The level cell was a dash before. The point had kept its stored level 1 while it was routed
    // by faster time, so the picker opens on "Level 2" and not on the first level.
    QCOMPARE(cells(*table, 2).at(5), u"level:Level 2"_s);

    // Another tab: the other route's points.
    model.setSelectedTabIndex(1);
    QCOMPARE(reset.size(), 1);
    QCOMPARE(table->routeIndex(), 1);
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(cells(*table, 0).at(1), u"type:Start"_s);

    // A tab index that names no route: no rows.
    model.setSelectedTabIndex(5);
    QCOMPARE(table->rowCount(), 0);
    QCOMPARE(model.selectedRoute().value(u"valid"_s).toBool(), false);
}

void tst_RouteStepPage::commands_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QStringList>("expected");

    const QStringList untouched { u"A1---"_s, u"A1---"_s, u"F1---"_s, u"A1---"_s };
    QTest::newRow("routing of one point")
        << Command([](auto& m) { m.chooseRoutingMode(0, id(3), 2); })
        << QStringList { u"A1---"_s, u"A1---"_s, u"D1---"_s, u"A1---"_s };
    QTest::newRow("routing choice outside the list")
        << Command([](auto& m) { m.chooseRoutingMode(0, id(3), 4); }) << untouched;
    QTest::newRow("level of one point held to 3")
        << Command([](auto& m) { m.chooseAdventurousLevel(0, id(4), 9); })
        << QStringList { u"A1---"_s, u"A1---"_s, u"F1---"_s, u"A3---"_s };
    // A level below 0 is dropped and not held to 0; a clamp would give the last point "A0---".
    QTest::newRow("negative level") << Command([](auto& m) { m.chooseAdventurousLevel(0, id(4), -1); }) << untouched;
    QTest::newRow("options of one point")
        << Command([](auto& m) {
               m.setPointScenicRoads(0, id(1), true);
               m.setPointPopularPaths(0, id(4), true);
               m.setPointHillsAndCurves(0, id(4), true);
           })
        << QStringList { u"A1s--"_s, u"A1---"_s, u"F1---"_s, u"A1-ph"_s };
    // The id exists, but in route 1. The search stays within the route the command names, so route
    // 1 must not change either, which commands() checks after each row.
    QTest::newRow("a point of another route") << Command([](auto& m) { m.setPointScenicRoads(0, id(5), true); })
                                              << untouched;
    QTest::newRow("an id that is no id") << Command([](auto& m) { m.chooseRoutingMode(0, u"nonsense"_s, 1); })
                                         << untouched;
    QTest::newRow("bulk routing: every via point, no shaping point")
        << Command([](auto& m) { m.applyAllRoutingMode(0, 1); })
        << QStringList { u"S1---"_s, u"A1---"_s, u"S1---"_s, u"S1---"_s };
    QTest::newRow("bulk routing choice outside the list")
        << Command([](auto& m) { m.applyAllRoutingMode(0, -1); }) << untouched;
    // 12 becomes 3 on points 1 and 4. The shaping point is adventurous but no via point, the third
    // a via point but not adventurous, so each of them fails one of the two conditions.
    QTest::newRow("bulk level: adventurous via points, held to 3")
        << Command([](auto& m) { m.applyAllAdventurousLevel(0, 12); })
        << QStringList { u"A3---"_s, u"A1---"_s, u"F1---"_s, u"A3---"_s };
    QTest::newRow("bulk options: adventurous via points")
        << Command([](auto& m) {
               m.applyAllScenicRoads(0, true);
               m.applyAllPopularPaths(0, true);
               m.applyAllHillsAndCurves(0, true);
           })
        << QStringList { u"A1sph"_s, u"A1---"_s, u"F1---"_s, u"A1sph"_s };
    QTest::newRow("bulk option switched off again")
        << Command([](auto& m) {
               m.applyAllHillsAndCurves(0, true);
               m.applyAllHillsAndCurves(0, false);
           })
        << untouched;
    QTest::newRow("bulk edit of a route past the end")
        << Command([](auto& m) { m.applyAllRoutingMode(2, 2); }) << untouched;
}

void tst_RouteStepPage::commands()
{
    QFETCH(Command, command);
    QFETCH(QStringList, expected);

    RouteStepViewModel model(pageSession());
    command(model);
    QCOMPARE(routeState(model.routes().at(0)), expected);
    // pageSession() raises the levels of route 0 only, so route 1 stays at 0 with no options, and
    // an edit that strays into it changes this text.
    QCOMPARE(routeState(model.routes().at(1)), QStringList { u"A0---"_s });
}

void tst_RouteStepPage::bulkEditControl()
{
    auto session = pageSession();
    RouteStepViewModel model(session);
    QSignalSpy announced(&model, &RouteStepViewModel::selectedRouteChanged);
    // The menu needs an adventurous via point and a destination with per-segment routing; the
    // route starts with both.
    QCOMPARE(model.selectedRoute().value(u"bulkEditAsMenu"_s).toBool(), true);

    // No adventurous via point left: the single routing button; back to Adventurous: the menu.
    model.applyAllRoutingMode(0, 0);
    QVERIFY(!announced.isEmpty());
    QCOMPARE(model.selectedRoute().value(u"bulkEditAsMenu"_s).toBool(), false);
    model.applyAllRoutingMode(0, 3);
    QCOMPARE(model.selectedRoute().value(u"bulkEditAsMenu"_s).toBool(), true);

    // A navigator that keeps one routing mode per route: the button, adventurous or not.
    GPXImportDeviceCapabilities capabilities;
    // The flag has no effect while the library is the destination; it counts once the session
    // turns to the device below.
    capabilities.supportsPerSegmentRoutingMode = false;
    session->setDeviceCapabilities(capabilities);
    session->setImportDestination(ImportDestination::device);
    QCOMPARE(model.selectedRoute().value(u"bulkEditAsMenu"_s).toBool(), false);

    // A route whose only adventurous points shape the road has the button too.
    auto library = test::makeSession();
    GPXImportDocument document;
    document.routes = { test::route(u"Shaped"_s,
        { test::routePoint(1, true, RoutingMode::direct), test::routePoint(2, false, RoutingMode::adventurous) }) };
    library->setParsedDocument(document);
    library->setImportDestination(ImportDestination::library);
    RouteStepViewModel shaped(library);
    QCOMPARE(shaped.selectedRoute().value(u"bulkEditAsMenu"_s).toBool(), false);
}

void tst_RouteStepPage::routeTab_data()
{
    // The first four columns are the setup, the last two the result: the format block is shown for
    // a device with its system folder, and the warning when, besides, neither format is chosen.
    QTest::addColumn<bool>("toDevice");
    QTest::addColumn<bool>("systemFolder");
    QTest::addColumn<bool>("gpxRoute");
    QTest::addColumn<bool>("tripFile");
    QTest::addColumn<bool>("formatsShown");
    QTest::addColumn<bool>("warning");

    QTest::newRow("new route on the navigator") << true << true << true << false << true << false;
    QTest::newRow("neither format") << true << true << false << false << true << true;
    QTest::newRow("trip file only") << true << true << false << true << true << false;
    QTest::newRow("both formats") << true << true << true << true << true << false;
    // Without trip files the block and its warning are not shown, whatever is left over.
    QTest::newRow("library") << false << true << false << true << false << false;
    QTest::newRow("navigator without its system folder") << true << false << false << false << false << false;
}

void tst_RouteStepPage::routeTab()
{
    QFETCH(bool, toDevice);
    QFETCH(bool, systemFolder);
    QFETCH(bool, gpxRoute);
    QFETCH(bool, tripFile);
    QFETCH(bool, formatsShown);
    QFETCH(bool, warning);

    auto session = pageSession();
    session->setIsSystemFolderAvailable(systemFolder);
    session->setImportDestination(toDevice ? ImportDestination::device : ImportDestination::library);
    RouteStepViewModel model(session);
    model.setExportAsGPXRoute(0, gpxRoute);
    model.setExportAsTripFile(0, tripFile);
    const QVariantMap tab = model.selectedRoute();
    QCOMPARE(tab.value(u"valid"_s).toBool(), true);
    QCOMPARE(tab.value(u"countsText"_s).toString(), u"3 via \u00B7 1 shaping"_s);
    QCOMPARE(tab.value(u"showsExportFormat"_s).toBool(), formatsShown);
    QCOMPARE(tab.value(u"exportAsGPXRoute"_s).toBool(), gpxRoute);
    QCOMPARE(tab.value(u"exportAsTripFile"_s).toBool(), tripFile);
    QCOMPARE(tab.value(u"showsExportFormatWarning"_s).toBool(), warning);
    QCOMPARE(model.routes().at(0).exportAsGPXRoute, gpxRoute);
    QCOMPARE(model.routes().at(0).exportAsTripFile, tripFile);
}

void tst_RouteStepPage::handsTheRoutesBackToTheSession()
{
    auto session = pageSession();
    {
        // The inner scope ends this model's life, so what the checks after it find can only come
        // from the session.
        RouteStepViewModel model(session);
        model.applyAllRoutingMode(0, 2);
        model.setRouteShouldImport(1, false);
        model.chooseVehicleProfile(0, u"Tourer"_s);
        // Edits stay in the model: the three above have not reached the session before
        // writeToSession() is called.
        QVERIFY(!session->routeConfiguration());
        model.writeToSession();
    }
    QVERIFY(session->routeConfiguration());
    // A new page starts from what the last one handed back, on its first tab.
    RouteStepViewModel again(session);
    QCOMPARE(again.selectedTabIndex(), 0);
    QCOMPARE(routeState(again.routes().at(0)), (QStringList { u"D1---"_s, u"A1---"_s, u"D1---"_s, u"D1---"_s }));
    QCOMPARE(again.routes().at(1).shouldImport, false);
    QCOMPARE(again.selectedRoute().value(u"selectedVehicleProfileName"_s).toString(), u"Tourer"_s);
    QCOMPARE(again.selectedRoute().value(u"vehicleProfileSelectable"_s).toBool(), true);
    // A null name clears the choice: the route then holds no profile name at all, not an empty
    // one.
    again.chooseVehicleProfile(0, QString());
    QCOMPARE(again.routes().at(0).selectedVehicleProfileName, std::nullopt);

    // A file without routes hands nothing back: the session keeps what it had.
    auto empty = test::makeSession();
    empty->setParsedDocument(GPXImportDocument {});
    RouteStepViewModel none(empty);
    QCOMPARE(none.routeCount(), 0);
    none.writeToSession();
    QVERIFY(!empty->routeConfiguration());
}

// The .moc include after this line is needed because a class with Q_OBJECT is declared in a source
// file; it has to come after the class.
WL_TEST_MAIN(tst_RouteStepPage)
#include "tst_RouteStepPage.moc"
