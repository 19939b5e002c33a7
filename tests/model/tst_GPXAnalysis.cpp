#include "model/GPXAnalysisResult.h"
#include "tests/support/TestSupport.h"

using namespace wl;

Q_DECLARE_METATYPE(AnalysisHintKey)

class GPXAnalysisTest : public QObject {
    Q_OBJECT

private slots:
    void keyDisplayText_data()
    {
        QTest::addColumn<AnalysisHintKey>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("gpx extensions") << AnalysisHintKey::garminGpxExtensions() << "Garmin GPX Extensions";
        QTest::newRow("trip extension") << AnalysisHintKey::garminTripExtension() << "Garmin Trip Extension";
        QTest::newRow("route point extensions")
            << AnalysisHintKey::routePointExtensions() << "Route Point Extensions (road snapping)";
        QTest::newRow("subclass nodes") << AnalysisHintKey::subclassNodes() << "Subclass Nodes";
        QTest::newRow("adventurous level") << AnalysisHintKey::adventurousLevel() << "Adventurous Level";
        QTest::newRow("no waypoints") << AnalysisHintKey::waypointsPresent(0) << "Waypoints";
        QTest::newRow("negative waypoints") << AnalysisHintKey::waypointsPresent(-3) << "Waypoints";
        QTest::newRow("12 waypoints") << AnalysisHintKey::waypointsPresent(12) << "12 Waypoint(s)";
        QTest::newRow("1 waypoint") << AnalysisHintKey::waypointsPresent(1) << "1 Waypoint(s)";
        QTest::newRow("no routes") << AnalysisHintKey::routesPresent(0) << "Routes";
        QTest::newRow("many routes, no grouping") << AnalysisHintKey::routesPresent(12345) << "12345 Route(s)";
        QTest::newRow("no tracks") << AnalysisHintKey::tracksPresent(0) << "Tracks";
        QTest::newRow("1 track") << AnalysisHintKey::tracksPresent(1) << "1 Track(s)";
        QTest::newRow("rpx") << AnalysisHintKey::rpxCanBeGenerated("Alpine Loop")
                             << "Route point extensions can be generated for \"Alpine Loop\"";
        QTest::newRow("rpx, empty name") << AnalysisHintKey::rpxCanBeGenerated("")
                                         << "Route point extensions can be generated for \"\"";
    }
    void keyDisplayText()
    {
        QFETCH(AnalysisHintKey, key);
        QFETCH(QString, text);
        QCOMPARE(key.displayText(), text);
    }

    void keyEqualityAndHash()
    {
        QVERIFY(AnalysisHintKey::routesPresent(2) != AnalysisHintKey::tracksPresent(2));
        QVERIFY(AnalysisHintKey::rpxCanBeGenerated("Loop") != AnalysisHintKey::rpxCanBeGenerated("loop"));
        QVERIFY(AnalysisHintKey::waypointsPresent(1) != AnalysisHintKey::waypointsPresent(2));
        QCOMPARE(AnalysisHintKey::waypointsPresent(2), AnalysisHintKey::waypointsPresent(2));
        QCOMPARE(qHash(AnalysisHintKey::rpxCanBeGenerated("Loop")), qHash(AnalysisHintKey::rpxCanBeGenerated("Loop")));
        QSet<AnalysisHintKey> keys { AnalysisHintKey::routesPresent(2), AnalysisHintKey::tracksPresent(2),
            AnalysisHintKey::routesPresent(2), AnalysisHintKey::subclassNodes(), AnalysisHintKey::adventurousLevel() };
        QCOMPARE(keys.size(), 4);
    }

    void hintsHaveFreshIds()
    {
        const AnalysisHint a { .key = AnalysisHintKey::routesPresent(0), .state = AnalysisHint::State::notFound };
        const AnalysisHint b = { .key = a.key, .state = a.state };
        QVERIFY(a.id != b.id);
    }
};

WL_TEST_MAIN(GPXAnalysisTest)
#include "tst_GPXAnalysis.moc"
