/*
 * Tests what the route step model makes of a session and what its setters change. A test fills a
 * session, builds a RouteStepViewModel on it and reads the result back through routes(). The edit
 * rows run on a fresh four-point route and compare one short text per point: bulk setters touch
 * via points only, for levels and options just the adventurous ones, while per-point setters go by
 * id. A second route is there to catch an edit that strays. The model starts from a saved
 * configuration if that has routes, otherwise from the parsed document.
 */
#include "model/GPXImportSession.h"
#include "screens/import/RouteStepViewModel.h"
#include "tests/screens/import/ImportSessionBuilder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QSignalSpy>

#include <functional>

using namespace wl;
using namespace Qt::StringLiterals;

namespace {

// What one point of the test route carries after an edit, written compactly:
// mode (F, S, D, A), level digit, then s/p/h for the set options.
QString pointState(const GPXImportRoutePoint& point)
{
    // Adventurous is the fallback of the chain, so a mode it does not name would read as A as
    // well.
    const QString mode = point.routingMode == RoutingMode::fasterTime ? u"F"_s
        : point.routingMode == RoutingMode::shorterDistance           ? u"S"_s
        : point.routingMode == RoutingMode::direct                    ? u"D"_s
                                                                      : u"A"_s;
    return mode + QString::number(point.adventurousLevel) + (point.scenicRoads ? u"s"_s : u"-"_s)
        + (point.popularPaths ? u"p"_s : u"-"_s) + (point.hillsAndCurves ? u"h"_s : u"-"_s);
}

QStringList routeState(const GPXImportRoute& route)
{
    QStringList states;
    for (const auto& point : route.points)
        states.append(pointState(point));
    return states;
}

// Route 0: adventurous via, adventurous shaping, faster-time via, adventurous via.
// Route 1: one adventurous via point that no edit of route 0 may reach.
std::shared_ptr<GPXImportSession> editableSession()
{
    auto session = test::makeSession();
    // The points are created in another order than they have in the route; the brace list below
    // sets the order, ids 1 to 4, that the expected texts follow.
    GPXImportRoutePoint shaping = test::routePoint(2, false, RoutingMode::adventurous);
    shaping.adventurousLevel = 1;
    GPXImportRoutePoint faster = test::routePoint(3, true, RoutingMode::fasterTime);
    faster.adventurousLevel = 1;
    GPXImportRoutePoint first = test::routePoint(1, true, RoutingMode::adventurous);
    first.adventurousLevel = 1;
    GPXImportRoutePoint last = test::routePoint(4, true, RoutingMode::adventurous);
    last.adventurousLevel = 1;
    GPXImportDocument document;
    // Point 5 keeps the level it was built with, 0, while the four of route 0 are at 1, so an
    // untouched route 1 reads "A0---".
    document.routes = { test::route(u"Ride"_s, { first, shaping, faster, last }),
        test::route(u"Other"_s, { test::routePoint(5, true, RoutingMode::adventurous) }) };
    session->setParsedDocument(document);
    return session;
}

using Edit = std::function<void(RouteStepViewModel&)>;

} // namespace

// addColumn<Edit>() accepts only a type known to the meta type system; the macro must stay at
// global scope, after the alias it names.
Q_DECLARE_METATYPE(Edit)

class tst_RouteStepViewModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void buildsDisplayNamesAndExtensionFacts();
    void savedConfigurationTakesPrecedence_data();
    void savedConfigurationTakesPrecedence();
    void perSegmentRouting_data();
    void perSegmentRouting();
    void edits_data();
    void edits();
    void adventurousViaPoints();
};

void tst_RouteStepViewModel::buildsDisplayNamesAndExtensionFacts()
{
    auto session = test::makeSession();
    GPXImportDocument document;
    // Names are compared with their case: "tour" does not count as a "Tour", so the last route is
    // the third of that name and gets 3, not 4.
    document.routes
        = { test::route(u"Tour"_s), test::route(u"Tour"_s), test::route(u"tour"_s), test::route(u"Tour"_s) };
    session->setParsedDocument(document);
    GPXAnalysisResult analysis;
    GPXRouteDescriptor withTrack;
    withTrack.hasRoutePointExtensions = true;
    // The correlation is what gives a route its matched track name. The second descriptor has
    // extensions but no correlation, so its route can neither generate them nor name a track.
    withTrack.rpxCorrelation = RPXCorrelationResult { u"Morning"_s, true };
    GPXRouteDescriptor withoutCorrelation;
    withoutCorrelation.hasRoutePointExtensions = true;
    // Only two descriptors: the later routes keep what the parser gave them.
    analysis.routes = { withTrack, withoutCorrelation };
    // Descriptors and routes are joined by position: the first descriptor goes to route 0, the
    // second to route 1, although three routes share the name.
    session->setAnalysisResult(analysis);

    RouteStepViewModel model(session);
    const auto& routes = model.routes();
    QCOMPARE(routes.size(), 4);
    QStringList shown;
    for (const auto& r : routes)
        shown.append(r.disambiguatedName);
    QCOMPARE(shown, (QStringList { u"Tour"_s, u"Tour 2"_s, u"tour"_s, u"Tour 3"_s }));
    // The number goes into the display name only; the route's own name stays.
    QCOMPARE(routes.at(1).name, u"Tour"_s);

    QCOMPARE(routes.at(0).hasRoutePointExtensions, true);
    QCOMPARE(routes.at(0).canGenerateRoutePointExtensions, true);
    QCOMPARE(routes.at(0).matchedTrackName, std::optional<QString>(u"Morning"_s));
    QCOMPARE(routes.at(1).hasRoutePointExtensions, true);
    QCOMPARE(routes.at(1).canGenerateRoutePointExtensions, false);
    QCOMPARE(routes.at(1).matchedTrackName, std::nullopt);
    QCOMPARE(routes.at(2).hasRoutePointExtensions, false);
    QCOMPARE(routes.at(3).canGenerateRoutePointExtensions, false);
    // The parser's export defaults are kept.
    QCOMPARE(routes.at(0).exportAsGPXRoute, true);
    QCOMPARE(routes.at(0).exportAsTripFile, false);
    QVERIFY(model.vehicleProfileNames().isEmpty());
    QCOMPARE(model.isLoadingVehicleProfiles(), false);
}

void tst_RouteStepViewModel::savedConfigurationTakesPrecedence_data()
{
    QTest::addColumn<int>("savedCount");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("saved routes shown as saved") << 2 << QStringList { u"Saved 1"_s, u"Saved 2"_s };
    // An empty saved list does not mean that no routes are wanted: the model falls back to the
    // document's two.
    QTest::newRow("empty saved list rebuilt from the document") << 0 << QStringList { u"Ride"_s, u"Other"_s };
}

void tst_RouteStepViewModel::savedConfigurationTakesPrecedence()
{
    QFETCH(int, savedCount);
    QFETCH(QStringList, expected);

    auto session = editableSession();
    GPXRouteImportConfig saved;
    for (int i = 1; i <= savedCount; ++i) {
        GPXImportRoute r = test::route(u"Saved %1"_s.arg(i));
        // A saved route is shown by its stored display name, so it has to be given one here.
        r.disambiguatedName = r.name;
        // The parser leaves trip files off, so this flag marks a route as coming from the saved
        // list. The last check reads it: on with 2 saved routes, off with 0.
        r.exportAsTripFile = true;
        saved.routes.append(r);
    }
    session->setRouteConfiguration(saved);

    RouteStepViewModel model(session);
    QStringList shown;
    for (const auto& r : model.routes())
        shown.append(r.disambiguatedName);
    QCOMPARE(shown, expected);
    QCOMPARE(model.routes().at(0).exportAsTripFile, savedCount > 0);
}

void tst_RouteStepViewModel::perSegmentRouting_data()
{
    QTest::addColumn<bool>("toLibrary");
    QTest::addColumn<int>("capabilities"); // -1 none, 0 without, 1 with per-segment routing
    QTest::addColumn<bool>("expected");

    QTest::newRow("library, no navigator") << true << -1 << true;
    QTest::newRow("library, navigator without it") << true << 0 << true;
    // Without capabilities the model assumes that the navigator lacks it; the library does not
    // depend on a navigator and has it in both rows above.
    QTest::newRow("navigator of unknown capabilities") << false << -1 << false;
    QTest::newRow("navigator without per-segment routing") << false << 0 << false;
    QTest::newRow("navigator with per-segment routing") << false << 1 << true;
}

void tst_RouteStepViewModel::perSegmentRouting()
{
    QFETCH(bool, toLibrary);
    QFETCH(int, capabilities);
    QFETCH(bool, expected);

    auto session = editableSession();
    // With -1 the session gets no capabilities at all, which is a case apart from capabilities
    // that say no.
    if (capabilities >= 0) {
        GPXImportDeviceCapabilities caps;
        caps.supportsPerSegmentRoutingMode = capabilities == 1;
        session->setDeviceCapabilities(caps);
    }
    RouteStepViewModel model(session);
    // The capabilities were set before this spy exists, so the one relayed signal counted below is
    // the change of destination.
    QSignalSpy relayed(&model, &RouteStepViewModel::sessionChanged);
    session->setImportDestination(toLibrary ? ImportDestination::library : ImportDestination::device);
    QCOMPARE(model.supportsPerSegmentRoutingMode(), expected);
    // A change of the session is announced again, so that the derived value refreshes.
    QCOMPARE(relayed.size(), 1);
}

void tst_RouteStepViewModel::edits_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QStringList>("expected");

    const QStringList untouched { u"A1---"_s, u"A1---"_s, u"F1---"_s, u"A1---"_s };
    QTest::newRow("all routing: via points only") << Edit([](auto& m) { m.setAllRoutingMode(RoutingMode::direct, 0); })
                                                  << QStringList { u"D1---"_s, u"A1---"_s, u"D1---"_s, u"D1---"_s };
    QTest::newRow("all levels held to 3, adventurous via points only")
        << Edit([](auto& m) { m.setAllAdventurousLevel(7, 0); })
        << QStringList { u"A3---"_s, u"A1---"_s, u"F1---"_s, u"A3---"_s };
    QTest::newRow("all scenic roads") << Edit([](auto& m) { m.setAllScenicRoads(true, 0); })
                                      << QStringList { u"A1s--"_s, u"A1---"_s, u"F1---"_s, u"A1s--"_s };
    QTest::newRow("all popular paths") << Edit([](auto& m) { m.setAllPopularPaths(true, 0); })
                                       << QStringList { u"A1-p-"_s, u"A1---"_s, u"F1---"_s, u"A1-p-"_s };
    QTest::newRow("all hills and curves") << Edit([](auto& m) { m.setAllHillsAndCurves(true, 0); })
                                          << QStringList { u"A1--h"_s, u"A1---"_s, u"F1---"_s, u"A1--h"_s };
    // Unlike the bulk setter, the setter for one point goes by id alone and does reach a shaping
    // point.
    QTest::newRow("one shaping point's routing")
        << Edit([](auto& m) { m.setRoutingMode(RoutingMode::shorterDistance, test::fixedID(2), 0); })
        << QStringList { u"A1---"_s, u"S1---"_s, u"F1---"_s, u"A1---"_s };
    // The point is routed by faster time and still takes the level, cut from 200 to 3; unlike the
    // bulk setter, this one does not look at the mode.
    QTest::newRow("one point's level held to 3")
        << Edit([](auto& m) { m.setAdventurousLevel(200, test::fixedID(3), 0); })
        << QStringList { u"A1---"_s, u"A1---"_s, u"F3---"_s, u"A1---"_s };
    QTest::newRow("routing of a point of another route")
        << Edit([](auto& m) { m.setRoutingMode(RoutingMode::direct, test::fixedID(5), 0); }) << untouched;
    // Level 2 differs from the 1 that the four points have, so a wrong hit would show.
    QTest::newRow("level of an unknown point")
        << Edit([](auto& m) { m.setAdventurousLevel(2, test::fixedID(99), 0); }) << untouched;
    QTest::newRow("route index past the end")
        << Edit([](auto& m) { m.setAllRoutingMode(RoutingMode::direct, 2); }) << untouched;
    QTest::newRow("negative route index") << Edit([](auto& m) { m.setAllScenicRoads(true, -1); }) << untouched;
    // Point 1 exists in route 0, so it is the route index alone that stops this edit.
    QTest::newRow("point setter with route index past the end")
        << Edit([](auto& m) { m.setRoutingMode(RoutingMode::direct, test::fixedID(1), 2); }) << untouched;
}

void tst_RouteStepViewModel::edits()
{
    QFETCH(Edit, edit);
    QFETCH(QStringList, expected);

    RouteStepViewModel model(editableSession());
    edit(model);
    QCOMPARE(routeState(model.routes().at(0)), expected);
    // The other route is never reached by an edit of the first.
    QCOMPARE(routeState(model.routes().at(1)), QStringList { u"A0---"_s });
    // Via flags never change.
    QCOMPARE(model.routes().at(0).points.at(1).isViaPoint, false);
}

void tst_RouteStepViewModel::adventurousViaPoints()
{
    RouteStepViewModel model(editableSession());
    QVERIFY(model.hasAdventurousViaPoints(0));
    // 2 is the first index past the two routes; it and -1 are answered with false and do not fail.
    QVERIFY(!model.hasAdventurousViaPoints(2));
    QVERIFY(!model.hasAdventurousViaPoints(-1));

    // After every via point is routed directly only the shaping point is adventurous,
    // and shaping points never count.
    model.setAllRoutingMode(RoutingMode::direct, 0);
    QVERIFY(!model.hasAdventurousViaPoints(0));
    QCOMPARE(model.routes().at(0).points.at(1).routingMode, RoutingMode::adventurous);

    // With no adventurous via point left, a bulk option changes nothing.
    model.setAllScenicRoads(true, 0);
    for (const auto& point : model.routes().at(0).points)
        QCOMPARE(point.scenicRoads, false);

    model.setExportAsTripFile(1, true);
    // Route 7 does not exist; the call is ignored and lands on no other route, which the two
    // checks below confirm.
    model.setExportAsTripFile(7, true);
    QCOMPARE(model.routes().at(1).exportAsTripFile, true);
    QCOMPARE(model.routes().at(0).exportAsTripFile, false);
}

// The class with Q_OBJECT is declared in this source file, so its .moc file is included here,
// after the class.
WL_TEST_MAIN(tst_RouteStepViewModel)
#include "tst_RouteStepViewModel.moc"
