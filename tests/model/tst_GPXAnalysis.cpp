/*
 * Checks the keys that stand for the findings of a GPX analysis. A key is a case, some with a
 * count or a name as payload, made by a static function. One table pins the exact text shown for
 * each key, the other which pairs are equal. Equality, hash and set membership are tested together
 * on the same pairs, because a hashed set works only if they agree, and because two keys may show
 * the same text and still be different.
 */
#include "model/GPXAnalysisResult.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

using namespace wl;

// Lets the meta-type system hold a key, which the table columns and QFETCH below rely on.
Q_DECLARE_METATYPE(AnalysisHintKey)

class GPXAnalysisTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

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
        // A count of zero or less gives the bare heading without a number, so 0 and -3 both read
        // "Waypoints".
        QTest::newRow("no waypoints") << AnalysisHintKey::waypointsPresent(0) << "Waypoints";
        QTest::newRow("negative waypoints") << AnalysisHintKey::waypointsPresent(-3) << "Waypoints";
        QTest::newRow("12 waypoints") << AnalysisHintKey::waypointsPresent(12) << "12 Waypoint(s)";
        // These texts keep the fixed "(s)" even for one, unlike the left-out waypoints further
        // down.
        QTest::newRow("1 waypoint") << AnalysisHintKey::waypointsPresent(1) << "1 Waypoint(s)";
        QTest::newRow("no routes") << AnalysisHintKey::routesPresent(0) << "Routes";
        // The number is written without a thousands separator: 12345, not 12,345.
        QTest::newRow("many routes, no grouping") << AnalysisHintKey::routesPresent(12345) << "12345 Route(s)";
        QTest::newRow("no tracks") << AnalysisHintKey::tracksPresent(0) << "Tracks";
        QTest::newRow("1 track") << AnalysisHintKey::tracksPresent(1) << "1 Track(s)";
        QTest::newRow("rpx") << AnalysisHintKey::rpxCanBeGenerated("Alpine Loop")
                             << "Route point extensions can be generated for \"Alpine Loop\"";
        QTest::newRow("rpx, empty name") << AnalysisHintKey::rpxCanBeGenerated("")
                                         << "Route point extensions can be generated for \"\"";
        // Here the sentence itself changes with the count: "waypoint ... was" for 1, "waypoints
        // ... were" for 3.
        QTest::newRow("1 waypoint without a position")
            << AnalysisHintKey::waypointsWithoutPosition(1) << "1 waypoint without a valid position was left out";
        QTest::newRow("3 waypoints without a position")
            << AnalysisHintKey::waypointsWithoutPosition(3) << "3 waypoints without a valid position were left out";
    }
    void keyDisplayText()
    {
        QFETCH(AnalysisHintKey, key);
        QFETCH(QString, text);
        QCOMPARE(key.displayText(), text);
    }

    void keyEqualityAndHash_data()
    {
        QTest::addColumn<AnalysisHintKey>("a");
        QTest::addColumn<AnalysisHintKey>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same count") << AnalysisHintKey::waypointsPresent(2) << AnalysisHintKey::waypointsPresent(2)
                                    << true;
        // Equal names held in different strings.
        QTest::newRow("same route name") << AnalysisHintKey::rpxCanBeGenerated(QStringLiteral(
            "Loop")) << AnalysisHintKey::rpxCanBeGenerated(QString(QStringLiteral("Lo")) + QStringLiteral("op"))
                                         << true;
        QTest::newRow("same case without payload")
            << AnalysisHintKey::subclassNodes() << AnalysisHintKey::subclassNodes() << true;
        // Both carry the payload 2, so only the case can tell them apart.
        QTest::newRow("routes and tracks, same count")
            << AnalysisHintKey::routesPresent(2) << AnalysisHintKey::tracksPresent(2) << false;
        QTest::newRow("counts differ") << AnalysisHintKey::waypointsPresent(1) << AnalysisHintKey::waypointsPresent(2)
                                       << false;
        // Same display text "Routes", different counts.
        QTest::newRow("zero and negative count")
            << AnalysisHintKey::routesPresent(0) << AnalysisHintKey::routesPresent(-1) << false;
        QTest::newRow("names differ in case") << AnalysisHintKey::rpxCanBeGenerated(QStringLiteral("Loop"))
                                              << AnalysisHintKey::rpxCanBeGenerated(QStringLiteral("loop")) << false;
        // Neither key has a payload, so again the case alone must decide.
        QTest::newRow("cases without payload")
            << AnalysisHintKey::subclassNodes() << AnalysisHintKey::adventurousLevel() << false;
        // A count of 0 must not be taken for a missing payload. The next row asks the same of an
        // empty name.
        QTest::newRow("zero payload against none")
            << AnalysisHintKey::garminGpxExtensions() << AnalysisHintKey::waypointsPresent(0) << false;
        QTest::newRow("empty name against none")
            << AnalysisHintKey::garminGpxExtensions() << AnalysisHintKey::rpxCanBeGenerated(QString()) << false;
    }
    void keyEqualityAndHash()
    {
        QFETCH(AnalysisHintKey, a);
        QFETCH(AnalysisHintKey, b);
        QFETCH(bool, equal);
        QCOMPARE(a == b, equal);
        // The inequality is checked on its own so that the two operators cannot drift apart.
        QCOMPARE(a != b, !equal);
        // The hash takes the case and its payload: equal keys agree for every seed, and these
        // unequal pairs are told apart.
        for (const size_t seed : { size_t(0), size_t(1), size_t(0x9E3779B9) })
            QCOMPARE(qHash(a, seed) == qHash(b, seed), equal);
        // The set drops the second key only if it hashes and compares like the first. Two "Loop"
        // names built from different strings leave one element, while routesPresent(0) and
        // routesPresent(-1) leave two.
        const QSet<AnalysisHintKey> keys { a, b };
        QCOMPARE(keys.size(), equal ? 1 : 2);
        // Both lookups must succeed even when one key was dropped as a duplicate, since the one
        // kept answers for it.
        QVERIFY(keys.contains(a) && keys.contains(b));
    }
};

WL_TEST_MAIN(GPXAnalysisTest)
#include "tst_GPXAnalysis.moc"
