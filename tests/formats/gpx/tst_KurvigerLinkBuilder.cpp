/*
 * Builds preview routes, turns them into planner links with KurvigerLinkBuilder and reads the
 * query back as decoded key and value pairs. via(), shaping() and route() make the input by hand;
 * itemsOf() creates the link and valuesOf() picks the pairs under test. A running weighting starts
 * at the default, may change at each via point and is written on the point that ends the leg.
 * Further tests cover the language segment, the fallback names and title, and the host and weights
 * taken from Settings.
 */
#include "formats/gpx/GPXPreviewParser.h"
#include "formats/gpx/KurvigerLinkBuilder.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "platform/UuidText.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QTemporaryDir>
#include <QUrlQuery>

using namespace wl;

namespace {

// Mode and level are display texts such as "Faster Time" and "Level 2", the form GPXPreviewParser
// produces. Passing {} as the name means no name, while QString() means a name that is present but
// empty.
GPXPreviewRoutePoint via(double lat, double lon, std::optional<QString> name, std::optional<QString> mode = {},
    std::optional<QString> level = {})
{
    GPXPreviewRoutePoint p;
    p.coordinate = { lat, lon };
    p.name = std::move(name);
    p.isViaPoint = true;
    p.routingMode = std::move(mode);
    p.adventurousLevel = std::move(level);
    return p;
}

// Takes no routing mode, since the parser drops the preferences of shaping points. The one test
// that needs a mode sets it afterwards.
GPXPreviewRoutePoint shaping(double lat, double lon, std::optional<QString> name = {})
{
    GPXPreviewRoutePoint p;
    p.coordinate = { lat, lon };
    p.name = std::move(name);
    p.isViaPoint = false;
    return p;
}

GPXPreviewItem route(QList<GPXPreviewRoutePoint> points, QString name = QStringLiteral("Alpine loop"))
{
    GPXPreviewItem item;
    item.type = GPXPreviewItemType::route;
    item.name = std::move(name);
    // The size has to be read before the list is moved away in the next statement; afterwards it
    // could be 0.
    item.pointCount = points.size();
    item.routePoints = std::move(points);
    return item;
}

KurvigerWeightMapping builtIn(KurvigerWeight defaultWeight = KurvigerWeight::curvature)
{
    return { KurvigerWeights::defaultMapping(), defaultWeight };
}

using Items = QList<std::pair<QString, QString>>;

// The query of a link read back as the planner would read it.
Items items(const QUrl& url)
{
    // The result is a list of pairs and not a map, because "point" occurs once per route point and
    // the order of the pairs is part of what the tests check.
    return QUrlQuery(url).queryItems(QUrl::FullyDecoded);
}

// Host and locale are fixed, so the result does not depend on the machine's language.
Items itemsOf(const GPXPreviewItem& item, const KurvigerWeightMapping& weights)
{
    const auto url = KurvigerLinkBuilder::makeURL(item, weights, KurvigerLinkBuilder::defaultHost, QLocale::c());
    if (!url)
        qFatal("expected a link");
    return items(*url);
}

// The prefix decides how much is caught: "weight." takes the leg weights alone, while "weight"
// also takes "weighting".
QStringList valuesOf(const Items& items, const QString& keyPrefix)
{
    QStringList out;
    for (const auto& [key, value] : items) {
        if (key.startsWith(keyPrefix))
            out << key + u'=' + value;
    }
    return out;
}

} // namespace

class KurvigerLinkBuilderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void fourPointRoute()
    {
        // Point 0 asks for Faster Time, so the leg to point 1 is "fastest". The shaping point
        // changes nothing, so the leg to point 2 is "fastest" too. Point 2 asks for Adventurous
        // Level 2, which maps to the default "curvature", so point 3 carries no weight.
        const GPXPreviewItem item
            = route({ via(47.123456789, 8.5, QStringLiteral("A"), QStringLiteral("Faster Time")), shaping(47.2, 8.6),
                via(-33.5, -0.0000004, QStringLiteral("C"), QStringLiteral("Adventurous"), QStringLiteral("Level 2")),
                via(47.4, 180, QStringLiteral("D")) });
        const auto url = KurvigerLinkBuilder::makeURL(item, builtIn(), QStringLiteral("kurviger.com"), QLocale::c());
        QVERIFY(url);
        QCOMPARE(url->scheme(), QStringLiteral("https"));
        QCOMPARE(url->host(), QStringLiteral("kurviger.com"));
        QCOMPARE(url->path(), QStringLiteral("/en/plan"));
        // Coordinates have six decimals: 47.123456789 rounds to 47.123457, and -0.0000004 rounds
        // to zero but keeps its sign. The unnamed shaping point gets "SP 1", and the settings for
        // the whole route come after the last point.
        const Items expected {
            { "point", "47.123457,8.500000" },
            { "pname.0", "A" },
            { "point", "47.200000,8.600000" },
            { "pname.1", "SP 1" },
            { "shaping.1", "true" },
            { "weight.1", "fastest" },
            { "point", "-33.500000,-0.000000" },
            { "pname.2", "C" },
            { "weight.2", "fastest" },
            { "point", "47.400000,180.000000" },
            { "pname.3", "D" },
            { "weighting", "curvature" },
            { "document_title", "Alpine loop" },
        };
        QCOMPARE(items(*url), expected);
    }

    void noLink_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("pointCount");
        // The waypoint and track rows hold one point, so the refusal comes from the item type and
        // not from a lack of points.
        QTest::newRow("waypoint") << int(GPXPreviewItemType::waypoint) << 1;
        QTest::newRow("track") << int(GPXPreviewItemType::track) << 1;
        QTest::newRow("route without points") << int(GPXPreviewItemType::route) << 0;
    }
    void noLink()
    {
        QFETCH(int, type);
        QFETCH(int, pointCount);
        GPXPreviewItem item = route({});
        item.type = GPXPreviewItemType(type);
        for (int i = 0; i < pointCount; ++i)
            item.routePoints << via(1, 2, QStringLiteral("P"));
        // The answer is no value, not an empty or partial URL, so callers have to test the
        // optional before they use it.
        QCOMPARE(KurvigerLinkBuilder::makeURL(item, builtIn()), std::nullopt);
    }

    void legWeights_data()
    {
        QTest::addColumn<QList<GPXPreviewRoutePoint>>("points");
        QTest::addColumn<bool>("emptyTable");
        QTest::addColumn<QStringList>("weights");
        // All points share one position, since just mode and level matter for the weights. p({})
        // is a via point without a mode.
        const auto p = [](std::optional<QString> mode, std::optional<QString> level = {}) {
            return via(1, 2, QStringLiteral("P"), std::move(mode), std::move(level));
        };
        // The mode of point 0 governs the leg that ends at point 1, so its weight appears as
        // weight.1 and there is no weight.0.
        QTest::newRow("first point never carries a weight")
            << QList { p("Direct"), p({}) } << false << QStringList { "weight.1=beeline" };
        // Level 2 maps to "curvature", which is the default here, so weight.1 is left out. Faster
        // Time then differs from the default and gives weight.2.
        QTest::newRow("a leg equal to the default carries none") << QList { p("Adventurous", "Level 2"),
            p("Faster Time"), p({}) } << false << QStringList { "weight.2=fastest" };
        // Shorter Distance sets "fastest" for leg 1. Adventurous without a level has no mapping,
        // and the next point has no mode, so legs 2 and 3 keep it. Level 4 then switches leg 4 to
        // "curvaturebooster".
        QTest::newRow("adventurous without level keeps the running weighting")
            << QList { p("Shorter Distance"), p("Adventurous"), p({}), p("Adventurous", "Level 4"), p({}) } << false
            << QStringList { "weight.1=fastest", "weight.2=fastest", "weight.3=fastest", "weight.4=curvaturebooster" };
        QTest::newRow("unknown display text keeps the running weighting") << QList { p("Adventurous", "Level 1"),
            p("Curvy"), p({}) } << false << QStringList { "weight.1=curvaturefastest", "weight.2=curvaturefastest" };
        // The shaping point is given the mode Direct on purpose. Were it used, the last point
        // would carry weight.2=beeline.
        QTest::newRow("a shaping point never changes the weighting") << QList { p({}),
            [] {
                auto s = shaping(1, 2);
                s.routingMode = QStringLiteral("Direct");
                return s;
            }(),
            p({}) } << false << QStringList();
        // Without entries no mode can be translated, so the running weighting stays at the default
        // and each leg leaves its weight out.
        QTest::newRow("empty table: no point carries a weight")
            << QList { p("Direct"), p("Faster Time"), p("Adventurous", "Level 4") } << true << QStringList();
    }
    void legWeights()
    {
        QFETCH(QList<GPXPreviewRoutePoint>, points);
        QFETCH(bool, emptyTable);
        QFETCH(QStringList, weights);
        const KurvigerWeightMapping mapping
            = emptyTable ? KurvigerWeightMapping { {}, KurvigerWeight::curvature } : builtIn();
        const Items all = itemsOf(route(points), mapping);
        QCOMPARE(valuesOf(all, QStringLiteral("weight.")), weights);
        // The default is written exactly once, whether or not single legs differ from it.
        QCOMPARE(valuesOf(all, QStringLiteral("weighting")), QStringList { "weighting=curvature" });
    }

    void partialTableAndOtherDefault()
    {
        // The running weighting starts at "fastest". Point 0 has no entry for its mode, so leg 1
        // equals the default and is left out; point 1 switches to "beeline" for the legs that
        // follow.
        KurvigerWeightMapping mapping { { { GarminRoutingMode::direct, KurvigerWeight::beeline } },
            KurvigerWeight::fastest };
        const Items all
            = itemsOf(route({ via(1, 2, {}, QStringLiteral("Faster Time")), via(1, 2, {}, QStringLiteral("Direct")),
                          via(1, 2, {}), via(1, 2, {}, QStringLiteral("Faster Time")), via(1, 2, {}) }),
                mapping);
        // Faster Time has no entry: the running weighting (beeline after the direct leg) stays.
        QCOMPARE(valuesOf(all, QStringLiteral("weight")),
            (QStringList { "weight.2=beeline", "weight.3=beeline", "weight.4=beeline", "weighting=fastest" }));
    }

    void pointNames()
    {
        // Covers a missing name, an empty one and blank ones, which are treated alike, next to
        // names that just need trimming.
        const Items all = itemsOf(route({ via(1, 2, {}), via(1, 2, QStringLiteral("  Pass \n")), via(1, 2, QString()),
                                      shaping(1, 2, QStringLiteral("   ")), via(1, 2, QStringLiteral("\t")),
                                      shaping(1, 2, QStringLiteral("Bend")), shaping(1, 2) }),
            builtIn());
        // Via and shaping points have separate counters, and a counter moves on just when a
        // fallback is used: "Pass" takes no number, so the next unnamed via point is "WP 2". The
        // number in the key is the position in the route, counted from 0 over both kinds.
        QCOMPARE(valuesOf(all, QStringLiteral("pname.")),
            (QStringList { "pname.0=WP 1", "pname.1=Pass", "pname.2=WP 2", "pname.3=SP 1", "pname.4=WP 3",
                "pname.5=Bend", "pname.6=SP 2" }));
        QCOMPARE(valuesOf(all, QStringLiteral("shaping.")),
            (QStringList { "shaping.3=true", "shaping.5=true", "shaping.6=true" }));
    }

    void manyPointsKeepDecimalIndexes()
    {
        // With 120 points the index reaches three digits. All of them must be present, and low
        // indexes must not be padded with zeros, so "pname.007" does not exist.
        QList<GPXPreviewRoutePoint> points;
        for (int i = 0; i < 120; ++i)
            points << via(45 + i * 0.001, 7, QStringLiteral("P%1").arg(i));
        const Items all = itemsOf(route(points), builtIn());
        QCOMPARE(valuesOf(all, QStringLiteral("point")).size(), 120);
        QCOMPARE(valuesOf(all, QStringLiteral("pname.119")), QStringList { "pname.119=P119" });
        QCOMPARE(valuesOf(all, QStringLiteral("pname.007")), QStringList());
    }

    // Names reach the planner exactly, whatever characters they hold.
    void specialCharactersRoundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plus") << QStringLiteral("A+B");
        QTest::newRow("ampersand and equals") << QStringLiteral("Fish & Chips = lunch");
        // The text %2B must come back as these three characters. If the percent sign were not
        // escaped itself, it would decode to a plus sign.
        QTest::newRow("percent escape look-alike") << QStringLiteral("100% %2B %41");
        QTest::newRow("hash and question mark") << QStringLiteral("#1? yes/no");
        QTest::newRow("non-ASCII") << QStringLiteral("Col de l\u2019Iséran 山");
    }
    void specialCharactersRoundTrip()
    {
        QFETCH(QString, name);
        // The same text serves as point name and as title, so one row checks the encoding of both
        // values.
        const auto url = KurvigerLinkBuilder::makeURL(route({ via(1, 2, name) }, name), builtIn());
        QVERIFY(url);
        const QString encoded = url->toString(QUrl::FullyEncoded);
        // The first question mark separates path and query, so the search finds it even when the
        // name holds one too.
        const QString query = encoded.mid(encoded.indexOf(u'?') + 1);
        // A literal "+" would reach a web server as a space.
        QVERIFY2(!query.contains(u'+'), qPrintable(query));
        // Strict mode refuses a malformed URL, where the tolerant mode would quietly repair things
        // such as a stray percent sign.
        const QUrl parsed(encoded, QUrl::StrictMode);
        QVERIFY(parsed.isValid());
        const QUrlQuery back(parsed);
        QCOMPARE(back.queryItemValue(QStringLiteral("pname.0"), QUrl::FullyDecoded), name);
        QCOMPARE(back.queryItemValue(QStringLiteral("document_title"), QUrl::FullyDecoded), name);
        // The four pairs are point, pname.0, weighting and document_title. An unescaped ampersand
        // in a name would split a value and raise the count.
        QCOMPARE(back.queryItems().size(), 4);
    }

    void numbersIgnoreTheUserLocale()
    {
        const QLocale previous;
        // German uses a decimal comma, which would clash with the comma between latitude and
        // longitude. The value 1234.5 would also reveal a group separator.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const Items all = itemsOf(route({ via(-33.5, 1234.5, QStringLiteral("P")) }), builtIn());
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave the German default for the tests that follow.
        QLocale::setDefault(previous);
        QCOMPARE(valuesOf(all, QStringLiteral("point")), QStringList { "point=-33.500000,1234.500000" });
    }

    void languageSegment_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("segment");
        // The territory plays no part: Austria gives "de" and Mexico "es". A language without its
        // own segment, and the C locale, fall back to "en".
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Austria) << "de";
        QTest::newRow("French") << QLocale(QLocale::French) << "fr";
        QTest::newRow("Spanish") << QLocale(QLocale::Spanish, QLocale::Mexico) << "es";
        QTest::newRow("Dutch") << QLocale(QLocale::Dutch) << "nl";
        QTest::newRow("Italian") << QLocale(QLocale::Italian, QLocale::Switzerland) << "it";
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedKingdom) << "en";
        QTest::newRow("Japanese") << QLocale(QLocale::Japanese) << "en";
        QTest::newRow("C") << QLocale::c() << "en";
    }
    void languageSegment()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, segment);
        QCOMPARE(KurvigerLinkBuilder::languageSegment(locale), segment);
        // The locale is passed in explicitly, so the path is checked without touching the default
        // locale.
        const auto url = KurvigerLinkBuilder::makeURL(
            route({ via(1, 2, QStringLiteral("P")) }), builtIn(), KurvigerLinkBuilder::defaultHost, locale);
        QVERIFY(url);
        QCOMPARE(url->path(), u'/' + segment + QStringLiteral("/plan"));
    }

    void blankTitleUsesTheItemId()
    {
        // The route comes from the parser here because the fallback title needs the id that the
        // parser assigns. Its blank name is trimmed to an empty one, so there is no title to use.
        const GPXPreviewDocument doc = GPXPreviewParser().parse(
            "<gpx><rte><name>   </name><rtept lat=\"1\" lon=\"2\"/></rte></gpx>", QStringLiteral("r.gpx"));
        const GPXPreviewItem& item = doc.items[0];
        const auto titleOf = [](const GPXPreviewItem& i) {
            // The optional is dereferenced without a test, which holds because the items passed in
            // are routes with one point.
            return QUrlQuery(*KurvigerLinkBuilder::makeURL(i, builtIn()))
                .queryItemValue(QStringLiteral("document_title"), QUrl::FullyDecoded);
        };
        QCOMPARE(titleOf(item), uuidText(item.id));
        // 36 characters are 32 hex digits and 4 hyphens, so the id is written without braces, and
        // the next check requires upper case.
        QCOMPARE(titleOf(item).size(), 36);
        QCOMPARE(titleOf(item), titleOf(item).toUpper());
        QCOMPARE(titleOf(item), titleOf(doc.items[0]));
        const GPXPreviewDocument again = GPXPreviewParser().parse(
            "<gpx><rte><name>   </name><rtept lat=\"1\" lon=\"2\"/></rte></gpx>", QStringLiteral("r.gpx"));
        // A second read of the same text assigns a new id, so the title is stable for one item but
        // not across reads.
        QVERIFY(titleOf(again.items[0]) != titleOf(item));
    }

    void garminRoutingMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("expected"); // raw value, empty for none
        QTest::newRow("faster time, level ignored") << "Faster Time"
                                                    << "Level 3"
                                                    << "fasterTime";
        QTest::newRow("shorter distance") << "Shorter Distance" << QString() << "shorterDistance";
        QTest::newRow("direct") << "Direct" << QString() << "direct";
        // Each level has its own value, from adventurousLevel1 to adventurousLevel4. Adventurous
        // with no level, or with "Level 5", gives none, which is why such a point leaves the
        // running weighting alone.
        for (int level = 1; level <= 4; ++level)
            QTest::addRow("adventurous level %d", level) << "Adventurous" << QStringLiteral("Level %1").arg(level)
                                                         << QStringLiteral("adventurousLevel%1").arg(level);
        QTest::newRow("adventurous level 5") << "Adventurous"
                                             << "Level 5" << QString();
        QTest::newRow("adventurous without level") << "Adventurous" << QString() << QString();
        // The lookup expects display texts, so the spelling found in GPX files, without the blank,
        // is not recognised.
        QTest::newRow("raw calculation mode text") << "FasterTime" << QString() << QString();
        QTest::newRow("no mode") << QString() << "Level 2" << QString();
    }
    void garminRoutingMode()
    {
        QFETCH(QString, mode);
        QFETCH(QString, level);
        QFETCH(QString, expected);
        const auto p = via(1, 2, {}, mode.isEmpty() ? std::nullopt : std::optional<QString>(mode),
            level.isEmpty() ? std::nullopt : std::optional<QString>(level));
        const auto result = KurvigerLinkBuilder::garminRoutingMode(p);
        // No result is turned into an empty string, the same mark the expected column uses.
        QCOMPARE(result ? rawValue(*result) : QString(), expected);
    }

    void hostSetting_data()
    {
        // An invalid QVariant means that the key is not written at all, which is a different case
        // from the stored empty text further down.
        QTest::addColumn<QVariant>("stored"); // invalid: not stored
        QTest::addColumn<QString>("host");
        QTest::newRow("not set") << QVariant() << "kurviger.com";
        QTest::newRow("own host") << QVariant("planner.example.org") << "planner.example.org";
        // The host is compared and used in lower case, whatever case was stored.
        QTest::newRow("upper case") << QVariant("Planner.Example.ORG") << "planner.example.org";
        QTest::newRow("empty") << QVariant("") << "kurviger.com";
        // A value that holds more than a bare host name is replaced as a whole by the default. It
        // is not cut down to its host part, and blanks around a name are not trimmed either.
        QTest::newRow("with a path") << QVariant("evil.example/steal") << "kurviger.com";
        QTest::newRow("with a user") << QVariant("kurviger.com@evil.example") << "kurviger.com";
        QTest::newRow("with a scheme") << QVariant("https://evil.example") << "kurviger.com";
        QTest::newRow("with a port") << QVariant("evil.example:8080") << "kurviger.com";
        QTest::newRow("with a query") << QVariant("evil.example?x=1") << "kurviger.com";
        QTest::newRow("blank around") << QVariant(" planner.example.org ") << "kurviger.com";
    }
    void hostSetting()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, host);
        // Declared before the settings object so that it is destroyed after it; the directory has
        // to exist as long as the settings file is in use.
        QTemporaryDir dir;
        Settings settings(dir.filePath(QStringLiteral("settings.ini")));
        if (stored.isValid())
            settings.setValue(SettingsKeys::kurvigerHost, stored);
        QCOMPARE(KurvigerLinkBuilder::host(settings), host);
        const auto url = KurvigerLinkBuilder::makeURL(route({ via(1, 2, QStringLiteral("P")) }),
            KurvigerWeights::mapping(settings), KurvigerLinkBuilder::host(settings));
        QVERIFY(url);
        QCOMPARE(url->host(), host);
        // Port -1 is how QUrl reports that no port was given. Together with the empty user info
        // this shows that the stored text supplied nothing but the host.
        QCOMPARE(url->port(), -1);
        QVERIFY(url->userInfo().isEmpty());
    }

    void weightingsFromTheSettings()
    {
        QTemporaryDir dir;
        Settings settings(dir.filePath(QStringLiteral("settings.ini")));
        // The key is built from the raw mode value "fasterTime", not from the display text. The
        // built-in mapping would give "fastest" for this leg, which equals the default stored
        // below and would be left out, so weight.1 proves that the stored entry is used.
        settings.setValue(
            SettingsKeys::kurvigerWeight(QStringLiteral("fasterTime")), QStringLiteral("curvaturebooster"));
        settings.setValue(SettingsKeys::kurvigerDefaultWeight, QStringLiteral("fastest"));
        const Items all = itemsOf(
            route({ via(1, 2, {}, QStringLiteral("Faster Time")), via(3, 4, {}) }), KurvigerWeights::mapping(settings));
        QCOMPARE(valuesOf(all, QStringLiteral("weight")),
            (QStringList { "weight.1=curvaturebooster", "weighting=fastest" }));
    }
};

WL_TEST_MAIN(KurvigerLinkBuilderTest)
#include "tst_KurvigerLinkBuilder.moc"
