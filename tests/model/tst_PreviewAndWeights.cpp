/*
 * Pins the value types behind GPX previews and the mapping from Garmin routing modes to Kurviger
 * weights. The preview tests fix which fields count for equality and hashing, which matters once
 * items are put into a QSet. The weight tests write settings to a temporary file, read them back
 * through a second Settings object and compare the resulting mapping with the built-in table. That
 * table has a test of its own, because the mapping test takes its expected values from it.
 */
#include "model/GPXPoint.h"
#include "model/GPXPreviewDocument.h"
#include "model/GPXRoute.h"
#include "model/KurvigerWeight.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QTemporaryDir>

using namespace wl;

using SettingsRows = QList<std::pair<QString, QString>>;
// Lets the list travel through a test table column. The alias is needed because the macro would
// take the comma in the pair type as a separator between two arguments.
Q_DECLARE_METATYPE(SettingsRows)

class PreviewAndWeightsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void pointHashAgreesWithEquality()
    {
        // The two zeros have different signs but compare equal, so the hashes on the next line
        // must agree as well.
        QCOMPARE(GPXPoint({ 0.0, -0.0 }), GPXPoint({ -0.0, 0.0 }));
        QCOMPARE(qHash(GPXPoint { 0.0, -0.0 }), qHash(GPXPoint { -0.0, 0.0 }));
        QVERIFY(GPXPoint({ 47.1, 8.2 }) != GPXPoint({ 8.2, 47.1 }));
    }

    void routeIdsAreFresh()
    {
        const GPXRoute a { .name = QStringLiteral("Ride") };
        const GPXRoute b { .name = QStringLiteral("Ride") };
        QVERIFY(!a.id.isNull());
        // Neither initialiser mentions an id, so each object gets its own when it is created, and
        // equal names do not make equal routes.
        QVERIFY(a.id != b.id);
    }

    void itemTypeFromRawValue_data()
    {
        QTest::addColumn<int>("raw");
        QTest::addColumn<int>("expected"); // -1: none
        // The numbers start at 1, so a zero, such as an integer that was never set, gives no type.
        QTest::newRow("0") << 0 << -1;
        QTest::newRow("1") << 1 << int(GPXPreviewItemType::waypoint);
        QTest::newRow("2") << 2 << int(GPXPreviewItemType::track);
        QTest::newRow("3") << 3 << int(GPXPreviewItemType::route);
        QTest::newRow("4") << 4 << -1;
        QTest::newRow("-1") << -1 << -1;
    }
    void itemTypeFromRawValue()
    {
        QFETCH(int, raw);
        QFETCH(int, expected);
        const auto type = fromNumericRawValue<GPXPreviewItemType>(raw);
        // Checks presence first. The value is then read only when there is one.
        QCOMPARE(type.has_value(), expected >= 0);
        if (type) {
            QCOMPARE(int(*type), expected);
            QCOMPARE(numericRawValue(*type), raw);
        }
    }

    void itemTypeCaseOrder()
    {
        const auto& cases = allCases<GPXPreviewItemType>();
        QCOMPARE(cases.size(), std::size_t(3));
        QCOMPARE(cases[0], GPXPreviewItemType::waypoint);
        QCOMPARE(cases[1], GPXPreviewItemType::track);
        QCOMPARE(cases[2], GPXPreviewItemType::route);
    }

    void itemsCompareById()
    {
        GPXPreviewItem a { .type = GPXPreviewItemType::waypoint,
            .name = QStringLiteral("Pass"),
            .coordinate = Coordinate { 46.5, 8.4 },
            .pointCount = 1 };
        // Copying takes the id along, which is why b stays equal to a after its name changes.
        GPXPreviewItem b = a;
        b.name = QStringLiteral("Other");
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        // Same type and name as a, but built separately and therefore with a new id.
        const GPXPreviewItem c { .type = GPXPreviewItemType::waypoint, .name = QStringLiteral("Pass") };
        QVERIFY(a != c);
        QSet<GPXPreviewItem> set { a, b, c };
        // Three items go in and two remain: a and b share an id and count as one, c stays
        // separate.
        QCOMPARE(set.size(), 2);
    }

    void routePointEquality()
    {
        GPXPreviewRoutePoint a { .coordinate = { 45.9, 7.3 },
            .name = QStringLiteral("Col"),
            .symbol = QStringLiteral("Flag, Blue"),
            .isViaPoint = false,
            .extensionCoordinates = { { 45.91, 7.31 } },
            .routingMode = QStringLiteral("Adventurous"),
            .isHills = true };
        GPXPreviewRoutePoint b = a;
        // The extension coordinates are ignored by equality, and so they must not affect the hash.
        b.extensionCoordinates.clear();
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));

        // Going back to a before a change keeps earlier edits from hiding which field made the
        // difference.
        b = a;
        b.symbol = QStringLiteral("Flag, Red");
        QVERIFY(a != b);
        QCOMPARE(qHash(a), qHash(b)); // symbol takes no part in the hash

        b = a;
        b.name = std::nullopt;
        QVERIFY(a != b);
        // A set but null string is tried after a missing name. Both must differ from "Col".
        b.name = QString();
        QVERIFY(a != b);

        b = a;
        b.adventurousLevel = QStringLiteral("1");
        QVERIFY(a != b);
        b = a;
        b.isPopular = true;
        QVERIFY(a != b);
    }

    void routingModeAndWeightRawValues()
    {
        QCOMPARE(allCases<GarminRoutingMode>().size(), std::size_t(7));
        QCOMPARE(allCases<GarminRoutingMode>().front(), GarminRoutingMode::fasterTime);
        QCOMPARE(allCases<GarminRoutingMode>().back(), GarminRoutingMode::adventurousLevel4);
        QCOMPARE(fromRawValue<GarminRoutingMode>(u"adventurousLevel3"), GarminRoutingMode::adventurousLevel3);
        QVERIFY(!fromRawValue<GarminRoutingMode>(u"AdventurousLevel3"));
        QCOMPARE(allCases<KurvigerWeight>().size(), std::size_t(5));
        QCOMPARE(fromRawValue<KurvigerWeight>(u"curvaturefastest"), KurvigerWeight::curvaturefastest);
        QVERIFY(!fromRawValue<KurvigerWeight>(u"curvatureFastest"));
        // A weight hashes like its raw text, which holds only while both use the same seed, here
        // the default one.
        QCOMPARE(qHash(KurvigerWeight::beeline), qHash(QStringLiteral("beeline")));
    }

    void weightMapping_data()
    {
        QTest::addColumn<SettingsRows>("stored");
        // Each row names one mode to check against its own weight. The other six are expected to
        // keep their table entry.
        QTest::addColumn<GarminRoutingMode>("changedMode");
        QTest::addColumn<KurvigerWeight>("changedWeight");
        QTest::addColumn<KurvigerWeight>("defaultWeight");
        // With nothing stored, the changed mode shows its table entry.
        QTest::newRow("empty store") << SettingsRows {} << GarminRoutingMode::direct << KurvigerWeight::beeline
                                     << KurvigerWeight::curvature;
        // Stored text is matched exactly, so "Fastest" is no known weight and direct keeps its
        // table entry, beeline.
        QTest::newRow("capitalised text ignored")
            << SettingsRows { { "kurviger.weight.direct", "Fastest" } } << GarminRoutingMode::direct
            << KurvigerWeight::beeline << KurvigerWeight::curvature;
        // The table gives curvaturebooster for this mode, so beeline can only come from the stored
        // value.
        QTest::newRow("one mode chosen") << SettingsRows { { "kurviger.weight.adventurousLevel4", "beeline" } }
                                         << GarminRoutingMode::adventurousLevel4 << KurvigerWeight::beeline
                                         << KurvigerWeight::curvature;
        // The stored default changes the default weight alone. fasterTime still takes fastest from
        // the table.
        QTest::newRow("default chosen") << SettingsRows { { "kurviger.defaultWeight", "curvaturebooster" } }
                                        << GarminRoutingMode::fasterTime << KurvigerWeight::fastest
                                        << KurvigerWeight::curvaturebooster;
        // An unknown text counts as nothing stored, so the default returns to curvature.
        QTest::newRow("unknown default") << SettingsRows { { "kurviger.defaultWeight", "twisty" } }
                                         << GarminRoutingMode::fasterTime << KurvigerWeight::fastest
                                         << KurvigerWeight::curvature;
        // The key lacks the level and matches none of the modes, so adventurousLevel1 is not
        // affected by it.
        QTest::newRow("key of another mode")
            << SettingsRows { { "kurviger.weight.adventurous", "beeline" } } << GarminRoutingMode::adventurousLevel1
            << KurvigerWeight::curvaturefastest << KurvigerWeight::curvature;
    }
    void weightMapping()
    {
        QFETCH(SettingsRows, stored);
        QFETCH(GarminRoutingMode, changedMode);
        QFETCH(KurvigerWeight, changedWeight);
        QFETCH(KurvigerWeight, defaultWeight);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("settings.ini"));
        {
            // The writer lives in its own block, so it is synced and gone before the second object
            // opens the file, and the values read come from disk.
            Settings writer(file);
            for (const auto& [key, value] : stored)
                writer.setValue(key, value);
            writer.sync();
        }
        Settings settings(file);
        const KurvigerWeightMapping mapping = KurvigerWeights::mapping(settings);
        // The mapping has an entry for each of the seven modes, however few rows were stored.
        QCOMPARE(mapping.weights.size(), 7);
        QCOMPARE(mapping.defaultWeight, defaultWeight);
        for (GarminRoutingMode mode : allCases<GarminRoutingMode>()) {
            // Example: with beeline stored for adventurousLevel4, that mode expects beeline, while
            // fasterTime expects fastest from the table.
            const KurvigerWeight expected
                = mode == changedMode ? changedWeight : KurvigerWeights::defaultMapping().value(mode);
            QCOMPARE(mapping.weights.value(mode), expected);
        }
        // Reading leaves the store as it was.
        QCOMPARE(settings.contains(SettingsKeys::kurvigerDefaultWeight),
            std::any_of(stored.begin(), stored.end(),
                [](const auto& row) { return row.first == SettingsKeys::kurvigerDefaultWeight; }));
    }

    void defaultMappingTable()
    {
        // Spells the entries out, since weightMapping reads its expected values from this same
        // table and would not notice a changed entry for the modes a row leaves alone.
        const auto& table = KurvigerWeights::defaultMapping();
        QCOMPARE(table.size(), 7);
        QCOMPARE(table.value(GarminRoutingMode::fasterTime), KurvigerWeight::fastest);
        QCOMPARE(table.value(GarminRoutingMode::shorterDistance), KurvigerWeight::fastest);
        QCOMPARE(table.value(GarminRoutingMode::direct), KurvigerWeight::beeline);
        QCOMPARE(table.value(GarminRoutingMode::adventurousLevel1), KurvigerWeight::curvaturefastest);
        QCOMPARE(table.value(GarminRoutingMode::adventurousLevel2), KurvigerWeight::curvature);
        QCOMPARE(table.value(GarminRoutingMode::adventurousLevel3), KurvigerWeight::curvature);
        QCOMPARE(table.value(GarminRoutingMode::adventurousLevel4), KurvigerWeight::curvaturebooster);
    }
};

WL_TEST_MAIN(PreviewAndWeightsTest)
#include "tst_PreviewAndWeights.moc"
