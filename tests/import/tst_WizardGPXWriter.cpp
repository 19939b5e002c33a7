/*
 * Tests the writing of GPX 1.1 from an import session, from single numbers and elements up to
 * finished files. The smaller tests compare the writer's text with literal strings. The larger
 * ones fill a session, let the executor write files into a temporary folder, and read them back
 * with the application's own parser. gpsbabel and xmllint give a second opinion as outside
 * programs, so both must be installed where the tests run. Namespaces, element order and the
 * escaping of text are checked throughout, because sources may bring tags, prefixes and children
 * of their own.
 */
#include "formats/gpx/GPXImportParser.h"
#include "model/GPXImportSession.h"
#include "import/WizardGPXWriter.h"
#include "import/WizardImportExecutor.h"
#include "import/WizardImportFileError.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cmath>

using namespace wl;
using namespace Qt::StringLiterals;

namespace {

// XML compares namespaces character by character, so these strings must match the written ones
// exactly. In the session tests a zumoXT gets v1 and a zumoXT2 gets v2.
const QString trpV1 = u"http://www.garmin.com/xmlschemas/TripExtensions/v1"_s;
const QString trpV2 = u"http://www.garmin.com/xmlschemas/TripExtensions/v2"_s;
// The program's own namespace. It belongs in files for the library; files for a device must not
// mention it.
const QString gpxwl = u"https://www.wanderloom.app/wanderloom/gpx-extensions/v1"_s;

// What the parser falls back on where a file is silent. Symbol and routing mode are the same ones
// makeWaypoint() and makeRoutePoint() use, so built and parsed objects start from equal ground.
ImportDefaults defaults()
{
    return ImportDefaults { u"Flag, Blue"_s, RoutingMode::fasterTime, 0, false, false, false,
        GPXTransportationMode::motorcycling };
}

// The import flag is left at its default, which has to be true: fillSession() switches off one
// waypoint of three and the tests then expect two in the file. All waypoints made here share one
// id, so tests tell them apart by name or index.
GPXImportWaypoint makeWaypoint(const QString& name, double lat, double lon)
{
    GPXImportWaypoint waypoint;
    waypoint.id = QUuid(u"{11111111-1111-1111-1111-111111111111}"_s);
    waypoint.name = name;
    waypoint.editedName = name;
    waypoint.coordinate = { lat, lon };
    waypoint.resolvedSymbol = u"Flag, Blue"_s;
    return waypoint;
}

// Leaves the point without a name, in which case the writer puts no name element into it.
GPXImportRoutePoint makeRoutePoint(double lat, double lon, bool via, RoutingMode mode = RoutingMode::fasterTime)
{
    GPXImportRoutePoint point;
    point.coordinate = { lat, lon };
    point.isViaPoint = via;
    point.routingMode = mode;
    return point;
}

// An elevation or time that is not given stays absent and must not turn into zero; the writer then
// leaves out the element.
GPXTrackPoint makeTrackPoint(double lat, double lon, std::optional<double> ele, std::optional<QDateTime> time)
{
    return GPXTrackPoint { { lat, lon }, ele, std::move(time), std::nullopt };
}

// Uses the application's own parser, so a comparison with the result covers writer and reader
// together.
GPXImportDocument readBack(const QString& path)
{
    return GPXImportParser(defaults()).parse(test::readFile(path));
}

// A session with two waypoints (one with kept raw children), one route of three points
// and one two-segment track, as the steps leave it.
void fillSession(GPXImportSession& session)
{
    // The name holds an accent and the characters XML has to escape. The latitude 0.00001 is one
    // that shortest number formatting would print as 1e-05, which a GPX decimal does not allow.
    GPXImportWaypoint first = makeWaypoint(u"Café <Alps> & \"Tom's\""_s, 46.5, 0.00001);
    // Kept children are XML as it stood in a file, so the ampersand is escaped here, while the
    // comment and description below hold the plain text. Both forms must say the same, since the
    // file has one cmt and one desc to read them back from.
    first.extraFieldsXML = u"<ele>1200.5</ele><cmt>water &amp; food</cmt><desc>open daily</desc>"
                           "<link href=\"https://example.org/\"><text>site</text></link>"_s;
    first.comment = u"water & food"_s;
    first.description = u"open daily"_s;
    // Has no place among GPX's own elements, so it travels in the program's namespace and survives
    // in library files.
    first.poiSymbol = u"Package:fuel.bmp"_s;
    GPXImportWaypoint second = makeWaypoint(u"Pass"_s, -33.8688197, 151.2092955);
    second.resolvedSymbol = u"Summit"_s;
    // Must not turn up in any output; counts of two waypoints in the tests below depend on it.
    GPXImportWaypoint skipped = makeWaypoint(u"Skipped"_s, 1, 1);
    skipped.shouldImport = false;
    session.setWaypointConfiguration(GPXWaypointImportConfig { true, true, false, false, false,
        { first, second, skipped }, true, false, GPXWaypointImportConfig::POICategoryMode::perSymbolType(), 100 });

    GPXImportRoute route;
    // The writer takes resolvedName. The other two are set alike so that no test result hinges on
    // which of the names was meant.
    route.name = route.disambiguatedName = route.resolvedName = u"Day 1"_s;
    // An unknown mode is written as Motorcycling, which the read-back checks.
    route.transportationMode = GPXTransportationMode::unknown;
    GPXImportRoutePoint start = makeRoutePoint(47.1, 11.2, true, RoutingMode::adventurous);
    start.name = u"Start"_s;
    start.adventurousLevel = 3;
    start.scenicRoads = true;
    start.hillsAndCurves = true;
    // The bytes begin with a zero, so the length is given explicitly; taken as a plain C string
    // the array would end before its first byte.
    start.routePointExtension
        = GPXRoutePointExtension { { { 47.11, 11.21 }, { 47.12, 11.22 } }, QByteArray("\x00\x01\xfe\xff", 4) };
    GPXImportRoutePoint shaping = makeRoutePoint(47.2, 11.3, false);
    // Road shape without a subclass: the written extension then holds the shape points alone.
    shaping.routePointExtension = GPXRoutePointExtension { { { 47.25, 11.35 } }, std::nullopt };
    GPXImportRoutePoint end = makeRoutePoint(47.3, 11.4, true, RoutingMode::shorterDistance);
    end.name = u"End"_s;
    end.symbol = u"Flag, Red"_s;
    // Put on the last point on purpose: the tests check that it is dropped. The position 1,1 lies
    // far from the route and would stand out.
    end.routePointExtension = GPXRoutePointExtension { { { 1, 1 } }, std::nullopt };
    route.points = { start, shaping, end };
    session.setRouteConfiguration(GPXRouteImportConfig { { route } });

    GPXImportTrack track;
    track.name = u"Ride"_s;
    // Seven milliseconds have to be written as .007; without padding to three digits the time
    // would read back as 700.
    const QDateTime t0(QDate(2026, 6, 1), QTime(8, 5, 3, 7), Qt::UTC);
    // The second point differs from the first by one unit in the seventh decimal, so any rounding
    // to six would merge them. The lone point of the second segment has a negative elevation and
    // no time.
    track.segments = { GPXTrackSegment { { makeTrackPoint(47.0, 11.0, 512.25, t0),
                           makeTrackPoint(47.0000001, 11.0000001, std::nullopt, t0.addSecs(1)) } },
        GPXTrackSegment { { makeTrackPoint(47.5, 11.5, -3.0, std::nullopt) } } };
    session.setTrackConfiguration(GPXTrackImportConfig { { track } });
}

// gpsbabel's unicsv listing of the file: one (name, latitude, longitude) per waypoint.
QList<std::tuple<QString, double, double>> gpsbabelWaypoints(const QString& path)
{
    QProcess process;
    // The arguments go over as a list without a shell, so blanks in the path need no quoting. The
    // final "-" sends the listing to standard output.
    process.start(u"gpsbabel"_s, { u"-i"_s, u"gpx"_s, u"-f"_s, path, u"-o"_s, u"unicsv"_s, u"-F"_s, u"-"_s });
    // Waiting also fails when the program could not be started. qFatal ends the whole run, because
    // the QVERIFY macros return without a value and cannot be used in a function that has to
    // return a list.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        qFatal("gpsbabel failed: %s", process.readAllStandardError().constData());
    // Lines are cut before quotes are looked at, so this helper suits names without line breaks.
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QList<std::tuple<QString, double, double>> result;
    if (lines.isEmpty())
        return result;
    // Columns are looked up by heading, so neither their order nor additional ones such as
    // elevation matter.
    const QStringList header = lines.first().split(u',');
    const qsizetype nameColumn = header.indexOf(u"Name"_s);
    const qsizetype latColumn = header.indexOf(u"Latitude"_s);
    const qsizetype lonColumn = header.indexOf(u"Longitude"_s);
    if (nameColumn < 0 || latColumn < 0 || lonColumn < 0)
        qFatal("unexpected gpsbabel header");
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Quoted fields may hold commas: split on commas outside quotes.
        QStringList fields;
        QString field;
        bool quoted = false;
        const QString& line = lines[i];
        for (qsizetype c = 0; c < line.size(); ++c) {
            const QChar ch = line[c];
            if (ch == u'"') {
                // Inside quotes a doubled quote stands for one. The field "say ""hi""" ends in
                // three quotes: the first two give one character of text and the third closes the
                // field. Skipping the second of a pair keeps it from being taken as that closing
                // quote.
                if (quoted && c + 1 < line.size() && line[c + 1] == u'"') {
                    field += u'"';
                    ++c;
                } else {
                    // A single quote opens or closes the quoted stretch and is not part of the
                    // text.
                    quoted = !quoted;
                }
            } else if (ch == u',' && !quoted) {
                fields.append(field);
                field.clear();
            } else if (ch != u'\r') {
                // Carriage returns are dropped, so a listing with Windows line ends does not leave
                // one in its last column.
                field += ch;
            }
        }
        // No comma follows the last field, so it is added after the loop.
        fields.append(field);
        // value() gives an empty string beyond the end, so a short row yields an empty name or a
        // coordinate of 0 and fails in the caller's comparison instead of stopping the program
        // here.
        result.append(
            { fields.value(nameColumn), fields.value(latColumn).toDouble(), fields.value(lonColumn).toDouble() });
    }
    return result;
}

// What a namespace-aware reader finds wrong in a document: its error, then any element
// directly in metadata that GPX 1.1 does not give metadata; empty when nothing.
QString namespaceProblems(const QByteArray& bytes)
{
    // Membership alone is tested here, not order; the schema check covers order.
    static const QStringList metadataChildren { u"name"_s, u"desc"_s, u"author"_s, u"copyright"_s, u"link"_s,
        u"time"_s, u"keywords"_s, u"bounds"_s, u"extensions"_s };
    const QString gpx11 = u"http://www.topografix.com/GPX/1/1"_s;
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(true);
    QStringList path;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // The path holds the open elements before the new one is added, so a size of 2 ending
            // in metadata means a direct child of the metadata under the root. A foreign child is
            // reported as, for example, "metadata holds {urn:x}a". Deeper elements, such as those
            // inside extensions, pass.
            if (path.size() == 2 && path.last() == u"metadata"_s
                && (reader.namespaceUri() != gpx11 || !metadataChildren.contains(reader.name().toString())))
                return u"metadata holds {"_s + reader.namespaceUri().toString() + u"}"_s + reader.name().toString();
            path.append(reader.name().toString());
        } else if (token == QXmlStreamReader::EndElement) {
            // The reader stops with an error on an end tag that matches no open one, so there is
            // an entry to remove here.
            path.removeLast();
        }
    }
    // An error also ends the loop above, since atEnd() is then true, so it has to be asked for
    // afterwards.
    if (reader.hasError())
        return reader.errorString();
    // xmllint judges it on its own as well.
    QTemporaryDir directory;
    const QString file = directory.filePath(u"written.gpx"_s);
    test::writeFile(file, bytes);
    QProcess lint;
    // No schema is given: this is about well-formed XML alone. --nonet keeps the program from
    // fetching anything.
    lint.start(u"xmllint"_s, { u"--noout"_s, u"--nonet"_s, file });
    if (!lint.waitForFinished(30000))
        return u"xmllint did not finish"_s;
    // The exit code has a meaning only after a normal exit, so a crash is tested for first.
    if (lint.exitStatus() != QProcess::NormalExit || lint.exitCode() != 0)
        return QString::fromUtf8(lint.readAllStandardError());
    return {};
}

// What a namespace-aware reader finds in a document: per element "{uri}name", with
// "={text}" for an element of text only, and per attribute "{uri}name@{uri}attribute=value".
// Fails the reading with the reader's error.
QStringList elementFacts(const QByteArray& bytes, QString* error)
{
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(true);
    // For <a k="1">x</a> without a namespace the list is "a", "a@k=1" and "a=x". Repeated elements
    // give repeated facts, so callers can count them.
    QStringList facts;
    // One entry per element not yet closed. The text and the flag fill up while its content passes
    // and are judged at its end tag.
    struct Open {
        QString name;
        QString text;
        bool hasChildren = false;
    };
    QList<Open> open;
    // An attribute without a prefix has no namespace, also inside a namespaced element, so its
    // name comes without braces.
    auto qualified = [](QStringView uri, QStringView name) {
        return uri.isEmpty() ? name.toString() : u"{"_s + uri.toString() + u"}"_s + name.toString();
    };
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // The parent is marked before the new element goes onto the stack; afterwards last()
            // would be the element itself.
            if (!open.isEmpty())
                open.last().hasChildren = true;
            const QString name = qualified(reader.namespaceUri(), reader.name());
            facts.append(name);
            // The reader keeps xmlns declarations apart from the attributes, so they do not appear
            // as facts.
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                facts.append(name + u"@"_s + qualified(attribute.namespaceUri(), attribute.name()) + u"="_s
                    + attribute.value().toString());
            open.append({ name, {}, false });
        } else if (token == QXmlStreamReader::Characters) {
            // Text may arrive in several pieces, for example around a comment, and is therefore
            // joined.
            if (!open.isEmpty())
                open.last().text += reader.text();
        } else if (token == QXmlStreamReader::EndElement) {
            // Whether an element holds text alone is known only once it ends. Text around child
            // elements gives no fact, nor does text of white space only.
            const Open element = open.takeLast();
            if (!element.hasChildren && !element.text.trimmed().isEmpty())
                facts.append(element.name + u"="_s + element.text.trimmed());
        }
    }
    if (reader.hasError())
        *error = reader.errorString() + u" at line "_s + QString::number(reader.lineNumber());
    // On an error the facts gathered before it are still returned, so the caller has to look at
    // the error first; it is left untouched when the reading succeeds.
    return facts;
}

// xmllint's judgement of a file against the GPX 1.1 schema: empty when it is valid.
QString schemaProblems(const QString& path)
{
    QProcess lint;
    // The schema is a local fixture, so judging needs no network. Besides unknown elements, it
    // finds known ones in the wrong order and values of the wrong type.
    lint.start(u"xmllint"_s,
        { u"--noout"_s, u"--nonet"_s, u"--schema"_s, test::fixturePath(u"import/gpx-1.1~hand.xsd"_s), path });
    if (!lint.waitForFinished(30000))
        return u"xmllint did not finish"_s;
    if (lint.exitStatus() != QProcess::NormalExit || lint.exitCode() != 0)
        return QString::fromUtf8(lint.readAllStandardError());
    return {};
}

} // namespace

// The slots run from small to large: numbers, waypoints, routes, tracks, the opening tag and
// metadata come first, then whole files. A failure in an early slot usually explains those in the
// later ones, which use the same pieces.
class WizardGPXWriterTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void decimals_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        // A whole number still gets a decimal point, so 11 becomes "11.0".
        QTest::newRow("whole keeps one decimal") << 11.0 << u"11.0"_s;
        QTest::newRow("small magnitude in fixed notation") << 0.00001 << u"0.00001"_s;
        QTest::newRow("seventh decimal") << -0.0000001 << u"-0.0000001"_s;
        // As many digits as are needed to get the same double back, and no more.
        QTest::newRow("shortest round trip") << 47.123456789012 << u"47.123456789012"_s;
        QTest::newRow("negative") << -33.8688197 << u"-33.8688197"_s;
        QTest::newRow("large elevation") << 8848.86 << u"8848.86"_s;
    }

    void decimals()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(WizardGPXWriter::decimalText(value), expected);
        // Checks the row itself: the expected text has to parse to exactly the value given, so no
        // row can ask for a lossy number.
        QCOMPARE(expected.toDouble(), value);
    }

    void waypointGolden()
    {
        // "&lt;" in a name is plain text, not an entity, so its ampersand is escaped again and
        // gives "&amp;lt;". U+0001 cannot stand in XML 1.0 at all and disappears.
        GPXImportWaypoint waypoint = makeWaypoint(u"A&B <c> \"d\" 'e' &lt;\u0001"_s, 45.0, 7.5);
        waypoint.resolvedSymbol = u"Flag & Pin"_s;
        // Set but empty, which is not the same as absent: an empty element is written.
        waypoint.poiSymbol = u""_s;
        // Kept children in file order that GPX 1.1 does not allow after sym, and an
        // extensions element of the source: they go into their schema place, and into the
        // writer's one extensions element when they have a namespace; an element whose
        // prefix is declared nowhere would spoil the file and is left out.
        waypoint.extraFieldsXML = u"<type>fuel</type><!-- kept --><cmt>c</cmt><ele>12.5</ele>"
                                  "<extensions><x:y xmlns:x=\"urn:x\">1</x:y></extensions><foo:bar a=\"1\"/>"_s;
        // The same comment is present as a field and as a kept child; it must come out once.
        waypoint.comment = u"c"_s;
        // The source order type, comment, cmt, ele, extensions becomes ele, name, cmt, sym, type,
        // extensions, the sequence GPX 1.1 prescribes. The XML comment stays in front of the cmt
        // it preceded. The program's own symbol and the source's x:y share one extensions element,
        // since the schema allows no second.
        QCOMPARE(WizardGPXWriter::waypoint(waypoint, true),
            u"<wpt lat=\"45.0\" lon=\"7.5\"><ele>12.5</ele><name>A&amp;B &lt;c&gt; &quot;d&quot; &apos;e&apos; "
            "&amp;lt;</name><!-- kept --><cmt>c</cmt><sym>Flag &amp; Pin</sym><type>fuel</type><extensions>"
            "<gpxwl:PoiSymbol></gpxwl:PoiSymbol><x:y xmlns:x=\"urn:x\">1</x:y></extensions></wpt>"_s);
        // With nothing to put into it, the extensions element is left out altogether.
        QCOMPARE(WizardGPXWriter::waypoint(makeWaypoint(u"P"_s, 1, 2), false),
            u"<wpt lat=\"1.0\" lon=\"2.0\"><name>P</name><sym>Flag, Blue</sym></wpt>"_s);
    }

    void viaPoints_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("v2");
        QTest::addColumn<bool>("own");
        QTest::addColumn<QString>("extensions");
        const int adventurous = int(RoutingMode::adventurous);
        // Scenic roads and hills are true and popular paths false, as viaPoints() sets them on its
        // point; a mix of values shows an option that lands under the wrong name.
        const QString options = u"<gpxwl:AdventurousOptions><gpxwl:ScenicRoads>true</gpxwl:ScenicRoads>"
                                "<gpxwl:PopularPaths>false</gpxwl:PopularPaths><gpxwl:HillsCurves>true"
                                "</gpxwl:HillsCurves></gpxwl:AdventurousOptions>"_s;
        QTest::newRow("faster time") << int(RoutingMode::fasterTime) << 0 << true << true
                                     << u"<trp:ViaPoint><trp:CalculationMode>FasterTime</trp:CalculationMode>"
                                        "</trp:ViaPoint>"_s;
        QTest::newRow("direct, v1") << int(RoutingMode::direct) << 0 << false << false
                                    << u"<trp:ViaPoint><trp:CalculationMode>Direct</trp:CalculationMode>"
                                       "</trp:ViaPoint>"_s;
        // The v1 output names no adventurous mode: the calculation mode stays empty and the level
        // is not written.
        QTest::newRow("adventurous for the XT: empty mode, no level")
            << adventurous << 3 << false << false
            << u"<trp:ViaPoint><trp:CalculationMode></trp:CalculationMode></trp:ViaPoint>"_s;
        // The same empty mode, but the options follow in the program's namespace, so a library
        // file still tells that the point was adventurous.
        QTest::newRow("adventurous for the XT to the library: options")
            << adventurous << 3 << false << true
            << u"<trp:ViaPoint><trp:CalculationMode></trp:CalculationMode></trp:ViaPoint>"_s + options;
        // The index is the level: 0 is Faster and 3 is ExtraAdventurous. Level 4 lies beyond the
        // named ones and falls back to Adventurous, as level 2 gives.
        const QStringList levels { u"Faster"_s, u"FastAndAdventurous"_s, u"Adventurous"_s, u"ExtraAdventurous"_s,
            u"Adventurous"_s };
        for (int level = 0; level < levels.size(); ++level) {
            QTest::addRow("adventurous v2 level %d", level)
                << adventurous << level << true << false
                << u"<trp:ViaPoint><trp:CalculationMode>Adventurous</trp:CalculationMode><trp:AdventurousLevel>"_s
                    + levels[level] + u"</trp:AdventurousLevel></trp:ViaPoint>"_s;
        }
    }

    void viaPoints()
    {
        QFETCH(int, mode);
        QFETCH(int, level);
        QFETCH(bool, v2);
        QFETCH(bool, own);
        QFETCH(QString, extensions);
        GPXImportRoute route;
        route.resolvedName = u"R"_s;
        // The mode travels through the table as an int and is turned back here.
        GPXImportRoutePoint point = makeRoutePoint(1.5, 2.5, true, RoutingMode(mode));
        point.adventurousLevel = quint8(level);
        point.scenicRoads = true;
        point.hillsAndCurves = true;
        route.points = { point };
        // The trip element with the transportation mode belongs to the route and is there for
        // every kind of point. The point has no name, so its extensions follow directly on the
        // opening tag.
        QCOMPARE(WizardGPXWriter::route(route, v2, std::nullopt, own),
            u"<rte><name>R</name><extensions><trp:Trip><trp:TransportationMode>Motorcycling"
            "</trp:TransportationMode></trp:Trip></extensions><rtept lat=\"1.5\" lon=\"2.5\"><extensions>"_s
                + extensions + u"</extensions></rtept></rte>"_s);
    }

    void routePointExtensions()
    {
        GPXImportSession session;
        fillSession(session);
        const GPXImportRoute route = session.routeConfiguration()->routes.first();
        // The suffix is added to the route's name; this is how files split by content tell their
        // parts apart.
        const QString text = WizardGPXWriter::route(route, true, u" - Route"_s, false);
        QVERIFY(text.startsWith(u"<rte><name>Day 1 - Route</name>"_s));
        // Each of the three points carries an extension, yet two are written: the one on the last
        // point is left out.
        QCOMPARE(text.count(u"<gpxx:RoutePointExtension>"_s), 2);
        // The subclass is base64 of the raw bytes: 00 01 fe give "AAH+" and ff gives "/w==". It
        // stands before the shape points.
        QVERIFY(text.contains(u"<gpxx:RoutePointExtension><gpxx:Subclass>AAH+/w==</gpxx:Subclass>"
                              "<gpxx:rpt lat=\"47.11\" lon=\"11.21\"/><gpxx:rpt lat=\"47.12\" lon=\"11.22\"/>"
                              "</gpxx:RoutePointExtension>"_s));
        // A point that is not a via point gets an empty shaping element in place of a calculation
        // mode, and the trip part comes before the road shape.
        QVERIFY(text.contains(u"<trp:ShapingPoint/><gpxx:RoutePointExtension><gpxx:rpt lat=\"47.25\" "
                              "lon=\"11.35\"/></gpxx:RoutePointExtension>"_s));
        // The last point's road shape leads nowhere and is not written.
        QVERIFY(text.endsWith(u"<rtept lat=\"47.3\" lon=\"11.4\"><name>End</name><sym>Flag, Red</sym><extensions>"
                              "<trp:ViaPoint><trp:CalculationMode>ShorterDistance</trp:CalculationMode>"
                              "</trp:ViaPoint></extensions></rtept></rte>"_s));
    }

    void tracks_data()
    {
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<std::optional<QString>>("suffix");
        QTest::addColumn<QString>("nameElement");
        QTest::newRow("named, single file")
            << std::optional<QString>(u"Ride"_s) << std::optional<QString>() << u"<name>Ride</name>"_s;
        QTest::newRow("named, track file") << std::optional<QString>(u"Ride"_s) << std::optional<QString>(u" - Track"_s)
                                           << u"<name>Ride - Track</name>"_s;
        // The suffix begins with a blank that separates it from a name. Without a name that blank
        // is trimmed, so the element reads "- Track".
        QTest::newRow("unnamed, track file")
            << std::optional<QString>() << std::optional<QString>(u" - Track"_s) << u"<name>- Track</name>"_s;
        // With neither name nor suffix the expected text is empty: no name element, not an empty
        // one.
        QTest::newRow("unnamed, single file") << std::optional<QString>() << std::optional<QString>() << QString();
    }

    void tracks()
    {
        QFETCH(std::optional<QString>, name);
        QFETCH(std::optional<QString>, suffix);
        QFETCH(QString, nameElement);
        GPXImportTrack track;
        track.name = name;
        // 03:04:05.060 at one hour east of UTC must be written as 02:04:05.060Z.
        const QDateTime time(QDate(2026, 1, 2), QTime(3, 4, 5, 60), QTimeZone(3600));
        // GPX 1.1 lets longitudes run from -180 up to but not including 180, so 180 is written as
        // -180.0, the same meridian. The segment without points is written too, so the number of
        // segments survives.
        track.segments = {
            GPXTrackSegment { { makeTrackPoint(1, 2, 0.5, time), makeTrackPoint(3, 180, std::nullopt, std::nullopt) } },
            GPXTrackSegment {}
        };
        QCOMPARE(WizardGPXWriter::track(track, suffix),
            u"<trk>"_s + nameElement
                + u"<trkseg><trkpt lat=\"1.0\" lon=\"2.0\"><ele>0.5</ele><time>2026-01-02T02:04:05.060Z</time>"
                  "</trkpt><trkpt lat=\"3.0\" lon=\"-180.0\"></trkpt></trkseg><trkseg></trkseg></trk>"_s);
    }

    void trackPointTimes_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("text");
        // One millisecond before 1970 is a negative count; dividing it with truncation toward zero
        // would land in the wrong second and day.
        QTest::newRow("before the epoch")
            << QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 999), Qt::UTC) << u"1969-12-31T23:59:59.999Z"_s;
        QTest::newRow("leap day") << QDateTime(QDate(2024, 2, 29), QTime(12, 0), Qt::UTC)
                                  << u"2024-02-29T12:00:00.000Z"_s;
        // Half past midnight on 1 January, one hour ahead of UTC, is 23:30 on 31 December of the
        // year before, so the date changes along with the hour.
        QTest::newRow("offset crosses the year")
            << QDateTime(QDate(2027, 1, 1), QTime(0, 30), QTimeZone(3600)) << u"2026-12-31T23:30:00.000Z"_s;
        // The year needs four digits in an XML date, so 999 gets a leading zero.
        QTest::newRow("small year padded")
            << QDateTime(QDate(999, 3, 1), QTime(1, 2, 3), Qt::UTC) << u"0999-03-01T01:02:03.000Z"_s;
    }

    void trackPointTimes()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, text);
        // The function appends to the string it is given, so each row starts with a fresh one.
        QString out;
        WizardGPXWriter::appendTrackPoint(out, makeTrackPoint(1, 2, std::nullopt, time));
        QCOMPARE(out, u"<trkpt lat=\"1.0\" lon=\"2.0\"><time>"_s + text + u"</time></trkpt>"_s);
    }

    void trackPointKeptChildren()
    {
        GPXTrackPoint point = makeTrackPoint(1, 2, 3.5, QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));
        // The children come in the wrong order on purpose. The expected text has ele and time from
        // the fields, then name, sat and last the extensions.
        point.extraFieldsXML
            = u"<extensions><tp:hr xmlns:tp=\"urn:tp\">120</tp:hr></extensions><sat>7</sat><name>p</name>"_s;
        QString out;
        WizardGPXWriter::appendTrackPoint(out, point);
        // The foreign child keeps the declaration it carries itself, so it is readable whatever
        // the opening tag declares.
        QCOMPARE(out,
            u"<trkpt lat=\"1.0\" lon=\"2.0\"><ele>3.5</ele><time>2026-01-01T00:00:00.000Z</time><name>p</name>"
            "<sat>7</sat><extensions><tp:hr xmlns:tp=\"urn:tp\">120</tp:hr></extensions></trkpt>"_s);
    }

    // The file's bytes are put together directly as UTF-8; they must be exactly the
    // document's text in UTF-8, also around non-ASCII names, kept children and points whose
    // numbers take the most room.
    void wholeFileBytes()
    {
        GPXImportTrack track;
        track.name = u"Grüße 😀 <&>"_s;
        // The double with the longest whole part, negative for one more character: sign, 309
        // digits and ".0" make 312 characters for one number. A point using it three times needs
        // far more room than an ordinary one.
        const double largest = -1.7976931348623157e308;
        GPXTrackPoint kept = makeTrackPoint(1, 2, std::nullopt, std::nullopt);
        // Kept children hold a non-ASCII letter too, since they reach the bytes as raw XML and not
        // through the escaping of names.
        kept.extraFieldsXML = u"<extensions><x:hr xmlns:x=\"urn:x\">ü120</x:hr></extensions><sat>7</sat>"_s;
        // The last point mixes a tiny latitude, the longitude 180 and a whole elevation, so fixed
        // notation, the wrapped meridian and the added ".0" are checked in the byte output as
        // well.
        track.segments = { GPXTrackSegment {
            { makeTrackPoint(largest, largest, largest, QDateTime(QDate(2026, 5, 1), QTime(8, 0), Qt::UTC)), kept,
                makeTrackPoint(0.00001, 180, 2, std::nullopt) } } };
        const QList<GPXImportWaypoint> waypoints { makeWaypoint(u"Café"_s, 46.5, 7) };
        // No opening tag and no metadata are kept here, so both are made new. The suffix goes to
        // the document's name as well as to the track's.
        const QByteArray bytes = WizardGPXWriter::documentBytes(
            std::nullopt, std::nullopt, u"Fahrt ä"_s, waypoints, {}, { track }, true, u" - Track"_s, false);

        // The exact value of the largest double, all 309 digits.
        const QByteArray hugeNumber = "-"
            + QByteArray(
                "1797693134862315708145274237317043567980705675258449965989174768031572607800285387605895586327668781"
                "7154045895351438246423432132688946418276846754670353751698604991057655128207624549009038932894407586"
                "850845513394230458323690322294816580855933212334827479782620414472316873817718091929988125040402618412"
                "4858368")
            + ".0";
        // The opening tag is taken from namespaces(), so this test covers what follows it and
        // openTags() covers the tag. No line breaks stand between the elements.
        const QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            + WizardGPXWriter::namespaces(std::nullopt, true, false).toUtf8()
            + "<metadata><name>Fahrt ä - Track</name></metadata>"
              "<wpt lat=\"46.5\" lon=\"7.0\"><name>Café</name><sym>Flag, Blue</sym></wpt>"
              "<trk><name>Grüße 😀 &lt;&amp;&gt; - Track</name><trkseg>"
              "<trkpt lat=\""
            + hugeNumber + "\" lon=\"" + hugeNumber + "\"><ele>" + hugeNumber
            + "</ele><time>2026-05-01T08:00:00.000Z</time></trkpt>"
              "<trkpt lat=\"1.0\" lon=\"2.0\"><sat>7</sat><extensions><x:hr xmlns:x=\"urn:x\">ü120</x:hr></extensions>"
              "</trkpt>"
              "<trkpt lat=\"0.00001\" lon=\"-180.0\"><ele>2.0</ele></trkpt>"
              "</trkseg></trk></gpx>";
        QCOMPARE(bytes, expected);
        // The text form of the document must agree with the bytes, so a change to either output
        // has to be made in both.
        QCOMPARE(WizardGPXWriter::document(
                     std::nullopt, std::nullopt, u"Fahrt ä"_s, waypoints, {}, { track }, true, u" - Track"_s, false),
            QString::fromUtf8(expected));
    }

    void openTags_data()
    {
        QTest::addColumn<std::optional<QString>>("kept");
        QTest::addColumn<bool>("v2");
        QTest::addColumn<bool>("own");
        QTest::addColumn<QString>("expected");
        // What a kept tag gains when it does not declare gpxx itself; it is added behind the
        // attributes already there.
        const QString gpxxAdd = u" xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\""_s;
        const QString newTagStart = u"<gpx version=\"1.1\" creator=\"Wanderloom\" "
                                    "xmlns=\"http://www.topografix.com/GPX/1/1\" "
                                    "xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\" "_s;
        // Schema locations are pairs of namespace and file, parted by blanks. The trip and own
        // pairs follow in the rows, as they depend on the flags.
        const QString locations = u"http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd "
                                  "http://www.garmin.com/xmlschemas/GpxExtensions/v3 "
                                  "http://www.garmin.com/xmlschemas/GpxExtensionsv3.xsd "_s;
        QTest::newRow("new, v2, own") << std::optional<QString>() << true << true
                                      << newTagStart + u"xmlns:trp=\""_s + trpV2
                + u"\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:gpxwl=\""_s + gpxwl
                + u"\" xsi:schemaLocation=\""_s + locations + trpV2
                + u" http://www.garmin.com/xmlschemas/TripExtensionsv2.xsd "_s + gpxwl
                + u" https://www.wanderloom.app/wanderloom/gpx-extensions/v1/WanderloomGpxExtensionsv1.xsd\">"_s;
        // Without own extensions neither the declaration nor the location of gpxwl may appear.
        QTest::newRow("new, v1, device") << std::optional<QString>() << false << false
                                         << newTagStart + u"xmlns:trp=\""_s + trpV1
                + u"\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\""_s + locations
                + trpV1 + u" http://www.garmin.com/xmlschemas/TripExtensionsv1.xsd\">"_s;
        // xsi is declared after its first use, which XML allows because declarations hold for the
        // whole tag. The order must survive in the kept tag.
        const QString keptV1 = u"<gpx version=\"1.1\" creator=\"Planner\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
                               "xmlns:trp=\""_s
            + trpV1
            + u"\" xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd "_s
            + trpV1
            + u" http://www.garmin.com/xmlschemas/TripExtensionsv1.xsd\" "
              "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"_s;
        // Namespace and schema file change together, in the declaration and in the location, so
        // that they do not contradict each other. chopped(1) takes off the closing bracket to make
        // room for the added declaration.
        QTest::newRow("kept v1 for an XT2 becomes v2, gpxx added")
            << std::optional<QString>(keptV1) << true << false
            << QString(keptV1).replace(trpV1, trpV2).replace(u"v1.xsd"_s, u"v2.xsd"_s).chopped(1) + gpxxAdd + u">"_s;
        QTest::newRow("kept v1 for an XT stays v1")
            << std::optional<QString>(keptV1) << false << false << keptV1.chopped(1) + gpxxAdd + u">"_s;
        // The own pair goes inside the quotes of the existing schema location; a second attribute
        // of that name would make the tag malformed.
        QTest::newRow("kept with own extensions: own location inserted")
            << std::optional<QString>(keptV1) << false << true
            << QString(keptV1)
                    .replace(u"TripExtensionsv1.xsd\""_s,
                        u"TripExtensionsv1.xsd "_s + gpxwl
                            + u" https://www.wanderloom.app/wanderloom/gpx-extensions/v1/"
                              "WanderloomGpxExtensionsv1.xsd\""_s)
                    .chopped(1)
                + gpxxAdd + u" xmlns:gpxwl=\""_s + gpxwl + u"\">"_s;
        const QString noLocation = u"<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" "
                                   "creator=\"x\" xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\" "
                                   "xmlns:trp=\""_s
            + trpV2 + u"\">"_s;
        // Adding to a schema location needs one to be there; none is made up for a kept tag. The
        // tag already declares v2 and keeps it although the flag asks for v1.
        QTest::newRow("kept without schema location, own: no location, v2 never back to v1") << std::optional<QString>(
            noLocation) << false << true << noLocation.chopped(1) + u" xmlns:gpxwl=\""_s + gpxwl + u"\">"_s;
        // A tag of version 1.0 stands for another namespace, so a new one takes its place and the
        // old creator is gone as well.
        QTest::newRow("kept GPX 1.0 tag is not reused") << std::optional<QString>(
            u"<gpx version=\"1.0\" creator=\"old\" xmlns=\"http://www.topografix.com/GPX/1/0\">"_s)
                                                        << false << false
                                                        << newTagStart + u"xmlns:trp=\""_s + trpV1
                + u"\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\""_s + locations
                + trpV1 + u" http://www.garmin.com/xmlschemas/TripExtensionsv1.xsd\">"_s;
    }

    // Exactly what stays of a kept tag that GPX 1.1 would not take as it is.
    void keptOpenTagsMended_data()
    {
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("expected");
        const QString gpxxAdd = u" xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\""_s;
        // lang is no attribute of the GPX root and x has no declaration, so both go. The prefix
        // trp is bound to the trip namespace, since the writer's own elements use it. The required
        // creator is added. What may stay keeps its single quotes.
        QTest::newRow("no creator, unknown attribute, trp bound elsewhere, undeclared prefix")
            << u"<gpx version='1.1' xmlns='http://www.topografix.com/GPX/1/1' lang=\"de\" xmlns:trp=\"urn:other\"\n"
               "     x:y=\"1\">"_s
            << u"<gpx version='1.1' xmlns='http://www.topografix.com/GPX/1/1' xmlns:trp=\""_s + trpV2
                + u"\" creator=\"Wanderloom\""_s + gpxxAdd + u">"_s;
        // The tag made when nothing is kept. The next two rows expect exactly this, so nothing of
        // their source tags may be carried over.
        const QString fresh = WizardGPXWriter::namespaces(std::nullopt, true, false);
        // A tag that closes itself cannot hold the content that follows.
        QTest::newRow("self-closed: a new tag")
            << u"<gpx version=\"1.1\" creator=\"c\" xmlns=\"http://www.topografix.com/GPX/1/1\"/>"_s << fresh;
        // An attribute given twice is not well-formed XML, and neither value is preferred over the
        // other.
        QTest::newRow("an attribute twice: a new tag")
            << u"<gpx version=\"1.1\" creator=\"c\" creator=\"d\" xmlns=\"http://www.topografix.com/GPX/1/1\">"_s
            << fresh;
    }

    void keptOpenTagsMended()
    {
        QFETCH(QString, kept);
        QFETCH(QString, expected);
        // The flags are fixed here: v2 and no own extensions.
        QCOMPARE(WizardGPXWriter::namespaces(kept, true, false), expected);
    }

    void openTags()
    {
        QFETCH(std::optional<QString>, kept);
        QFETCH(bool, v2);
        QFETCH(bool, own);
        QFETCH(QString, expected);
        QCOMPARE(WizardGPXWriter::namespaces(kept, v2, own), expected);
    }

    void metadata_data()
    {
        QTest::addColumn<std::optional<QString>>("raw");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<std::optional<QString>>("authorReadBack");
        // The name inside author is a person's and must not be taken for the document's name, so
        // one is put in front.
        QTest::newRow("raw without own name: name in front, author's name kept")
            << std::optional<QString>(u"<desc>d</desc><author><name>Ann</name></author>"_s)
            << u"<metadata><name>Trip &amp; Co - Route</name><desc>d</desc><author><name>Ann</name></author>"
               "</metadata>"_s
            << std::optional<QString>(u"Ann"_s);
        // The document's own name is found behind the author by its depth, not by being the first
        // name met. It disappears with its attribute and the new one is written at the front; the
        // comment before it stays.
        QTest::newRow("raw with own name after an author: only the own name replaced, desc before author")
            << std::optional<QString>(
                   u"<author><name>Ann</name></author><!-- c --><name a=\"1\">Old</name><desc>d</desc>"_s)
            << u"<metadata><name>Trip &amp; Co - Route</name><desc>d</desc><author><name>Ann</name></author><!-- c -->"
               "</metadata>"_s
            << std::optional<QString>(u"Ann"_s);
        // The new name goes to the front and the old one is cut out, so the white space on both
        // sides of it remains and gives the blank line. The time is copied as text and keeps its
        // form without milliseconds.
        QTest::newRow("raw indented: every tag whole, the replaced name's white space kept")
            << std::optional<QString>(
                   u"\n  <name>Alps</name>\n  <desc>d</desc>\n  <time>2026-03-04T05:06:07Z</time>\n"_s)
            << u"<metadata><name>Trip &amp; Co - Route</name>\n  \n  <desc>d</desc>\n  "
               u"<time>2026-03-04T05:06:07Z</time>\n"
               "</metadata>"_s
            << std::optional<QString>();
        // Without kept XML the fields are written in schema order, with escaped text and the time
        // in milliseconds. The author becomes an element with a name inside, as GPX 1.1 wants it.
        QTest::newRow("fields: author written as a person")
            << std::optional<QString>()
            << u"<metadata><name>Trip &amp; Co - Route</name><desc>about &lt;it&gt;</desc><author><name>Ann &amp; "
               "Bo</name></author><time>2026-03-04T05:06:07.000Z</time></metadata>"_s
            << std::optional<QString>(u"Ann & Bo"_s);
        // A person written as text is a person of that name; an e-mail address written as
        // text is split at its last "@".
        QTest::newRow("raw with a person as text: a person of that name")
            << std::optional<QString>(u"<author>Ann &amp; Bo</author><desc>d</desc>"_s)
            << u"<metadata><name>Trip &amp; Co - Route</name><desc>d</desc><author><name>Ann &amp; Bo</name>"
               "</author></metadata>"_s
            << std::optional<QString>(u"Ann & Bo"_s);
        QTest::newRow("raw with an address as text: id and domain")
            << std::optional<QString>(u"<author><email>a@b@example.org</email><name a=\"1\">Ann</name></author>"_s)
            << u"<metadata><name>Trip &amp; Co - Route</name><author><name>Ann</name><email id=\"a@b\" "
               "domain=\"example.org\"/></author></metadata>"_s
            << std::optional<QString>(u"Ann"_s);
        // One unclosed element makes the whole kept text unusable, so nothing of it is copied and
        // the fields stand in, with the same result as without kept XML.
        QTest::newRow("raw not well-formed: fields written")
            << std::optional<QString>(u"<desc>broken"_s)
            << u"<metadata><name>Trip &amp; Co - Route</name><desc>about &lt;it&gt;</desc><author><name>Ann &amp; "
               "Bo</name></author><time>2026-03-04T05:06:07.000Z</time></metadata>"_s
            << std::optional<QString>(u"Ann & Bo"_s);
    }

    void metadata()
    {
        QFETCH(std::optional<QString>, raw);
        QFETCH(QString, expected);
        QFETCH(std::optional<QString>, authorReadBack);
        // The name "Source" must not show up in any result: the name passed to the writer takes
        // precedence.
        GPXImportMetadata metadata { u"Source"_s, u"about <it>"_s, u"Ann & Bo"_s,
            QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC), raw };
        const QString written = WizardGPXWriter::metadata(metadata, u"Trip & Co - Route"_s);
        QCOMPARE(written, expected);
        // The app's own import reads the author back as it was written.
        const GPXImportDocument back
            = GPXImportParser(defaults()).parse((u"<gpx>"_s + written + u"</gpx>"_s).toUtf8());
        // Stops the test here if no metadata came back, before it is accessed below.
        QVERIFY(back.metadata);
        QCOMPARE(back.metadata->name, std::optional<QString>(u"Trip & Co - Route"_s));
        QCOMPARE(back.metadata->author, authorReadBack);
    }

    void singleFileReadsBack()
    {
        QTemporaryDir directory;
        GPXImportSession session;
        fillSession(session);
        // The name goes through the file name rule: blanks at the ends, colon and slash are
        // removed, giving "Alps Day 12" for the file and for the metadata alike.
        session.setImportName(u"  Alps: Day 1/2 "_s);
        // Needed for the checks below: a library file carries the program's own elements, from
        // which the POI symbol and the options of the adventurous point are read back.
        session.setImportDestination(ImportDestination::library);
        const QList<QUrl> written = WizardImportExecutor::writeGPX(
            session, GPXDestinationSettings::FileSplitting::singleFile, directory.path());
        QCOMPARE(written, QList<QUrl> { QUrl::fromLocalFile(directory.filePath(u"Alps Day 12.gpx"_s)) });
        const QByteArray bytes = test::readFile(written.first().toLocalFile());
        // The file must not begin with a byte order mark.
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(!bytes.contains('\n'));
        // Looks for numbers in exponent form: the latitude 0.00001 would show as 1e-05.
        QVERIFY(!bytes.contains("e-0"));

        const GPXImportDocument document = readBack(written.first().toLocalFile());
        QCOMPARE(document.metadata->name, u"Alps Day 12"_s);
        QCOMPARE(document.waypoints.size(), 2);
        const GPXImportWaypoint& first = document.waypoints[0];
        QCOMPARE(first.name, u"Café <Alps> & \"Tom's\""_s);
        // Compared exactly, not within a tolerance, since the written decimals must give back the
        // same double.
        QCOMPARE(first.coordinate, (Coordinate { 46.5, 0.00001 }));
        QCOMPARE(first.poiSymbol, u"Package:fuel.bmp"_s);
        QCOMPARE(first.comment, u"water & food"_s);
        QCOMPARE(first.description, u"open daily"_s);
        // Name, symbol and the program's own extension are left out of the kept children,
        // otherwise another round of writing would have them twice.
        QCOMPARE(first.extraFieldsXML,
            u"<ele>1200.5</ele><cmt>water &amp; food</cmt><desc>open daily</desc>"
            "<link href=\"https://example.org/\"><text>site</text></link>"_s);
        QCOMPARE(document.waypoints[1].name, u"Pass"_s);
        QCOMPARE(document.waypoints[1].symbol, u"Summit"_s);
        QCOMPARE(document.waypoints[1].coordinate, (Coordinate { -33.8688197, 151.2092955 }));

        QCOMPARE(document.routes.size(), 1);
        const GPXImportRoute& route = document.routes[0];
        QCOMPARE(route.name, u"Day 1"_s);
        QCOMPARE(route.transportationMode, GPXTransportationMode::motorcycling);
        QCOMPARE(route.points.size(), 3);
        QCOMPARE(route.points[0].name, u"Start"_s);
        QCOMPARE(route.points[0].routingMode, RoutingMode::adventurous);
        QCOMPARE(route.points[0].adventurousLevel, quint8(3));
        QCOMPARE(route.points[0].scenicRoads, true);
        QCOMPARE(route.points[0].popularPaths, false);
        QCOMPARE(route.points[0].hillsAndCurves, true);
        // The subclass survives the way through base64 with its leading zero byte.
        QCOMPARE(route.points[0].routePointExtension->subclass, QByteArray("\x00\x01\xfe\xff", 4));
        QCOMPARE(
            route.points[0].routePointExtension->subPoints, (QList<Coordinate> { { 47.11, 11.21 }, { 47.12, 11.22 } }));
        QCOMPARE(route.points[1].isViaPoint, false);
        QCOMPARE(route.points[1].routePointExtension->subPoints, (QList<Coordinate> { { 47.25, 11.35 } }));
        QCOMPARE(route.points[2].routingMode, RoutingMode::shorterDistance);
        QCOMPARE(route.points[2].symbol, u"Flag, Red"_s);
        // The road shape set on the last point by fillSession() was not written, so nothing can be
        // read.
        QVERIFY(!route.points[2].routePointExtension);

        QCOMPARE(document.tracks.size(), 1);
        const GPXImportTrack& track = document.tracks[0];
        QCOMPARE(track.name, u"Ride"_s);
        QCOMPARE(track.segments.size(), 2);
        const GPXTrackPoint& p0 = track.segments[0].points[0];
        QCOMPARE(p0.coordinate, (Coordinate { 47.0, 11.0 }));
        QCOMPARE(p0.elevation, 512.25);
        QCOMPARE(p0.time, QDateTime(QDate(2026, 6, 1), QTime(8, 5, 3, 7), Qt::UTC));
        QCOMPARE(track.segments[0].points[1].coordinate, (Coordinate { 47.0000001, 11.0000001 }));
        // Absent has to come back as absent; an elevation of 0 would be a value of its own.
        QVERIFY(!track.segments[0].points[1].elevation);
        QCOMPARE(track.segments[1].points[0].elevation, -3.0);
        QVERIFY(!track.segments[1].points[0].time);

        // gpsbabel reads every waypoint; unicsv prints six decimals, so its coordinates
        // agree to half of the sixth decimal.
        const auto babel = gpsbabelWaypoints(written.first().toLocalFile());
        // Compared first, so the indices below stay inside both lists.
        QCOMPARE(babel.size(), 2);
        // The executor's own selection, in the order written and without the waypoint switched
        // off, so index i means the same waypoint in both lists.
        const QList<GPXImportWaypoint> expected = WizardImportExecutor::selectedWaypoints(session);
        for (qsizetype i = 0; i < babel.size(); ++i) {
            QCOMPARE(std::get<0>(babel[i]), expected[i].editedName);
            QVERIFY(std::abs(std::get<1>(babel[i]) - expected[i].coordinate.latitude) <= 5e-7);
            QVERIFY(std::abs(std::get<2>(babel[i]) - expected[i].coordinate.longitude) <= 5e-7);
        }
        // Its own GPX output (nine decimals) carries all points of all three kinds to 1e-7.
        const QString babelGpx = QDir(directory.path()).filePath(u"babel.out"_s);
        // execute() waits for the end and returns the exit code, or a negative number when the
        // program did not start or crashed, so comparing with 0 covers all of it.
        QCOMPARE(
            QProcess::execute(u"gpsbabel"_s,
                { u"-i"_s, u"gpx"_s, u"-f"_s, written.first().toLocalFile(), u"-o"_s, u"gpx"_s, u"-F"_s, babelGpx }),
            0);
        // The way is now session, writer, gpsbabel, parser: what another program understood from
        // the file is judged by the application's reader.
        const GPXImportDocument viaBabel = readBack(babelGpx);
        QCOMPARE(viaBabel.waypoints.size(), 2);
        for (qsizetype i = 0; i < 2; ++i) {
            QCOMPARE(viaBabel.waypoints[i].name, expected[i].editedName);
            QVERIFY(std::abs(viaBabel.waypoints[i].coordinate.latitude - expected[i].coordinate.latitude) <= 1e-7);
            QVERIFY(std::abs(viaBabel.waypoints[i].coordinate.longitude - expected[i].coordinate.longitude) <= 1e-7);
        }
        QCOMPARE(viaBabel.routes.size(), 1);
        QCOMPARE(viaBabel.routes[0].name, u"Day 1"_s);
        QCOMPARE(viaBabel.routes[0].points.size(), 3);
        QCOMPARE(viaBabel.routes[0].points[2].coordinate, (Coordinate { 47.3, 11.4 }));
        QCOMPARE(viaBabel.tracks.size(), 1);
        QCOMPARE(viaBabel.tracks[0].name, u"Ride"_s);
        // Counts across both segments: two points and one.
        QCOMPARE(viaBabel.tracks[0].pointCount(), 3);
        // This point has a digit in the seventh decimal of both coordinates.
        const Coordinate babelPoint = viaBabel.tracks[0].segments[0].points[1].coordinate;
        QVERIFY(std::abs(babelPoint.latitude - 47.0000001) <= 1e-7);
        QVERIFY(std::abs(babelPoint.longitude - 11.0000001) <= 1e-7);
    }

    // A navigator's own file read, written and read again: everything the reader keeps
    // comes back, and gpsbabel reads the written file.
    void fixtureRoundTrip()
    {
        const GPXImportDocument source
            = GPXImportParser(defaults()).parse(test::readFile(test::fixturePath(u"gpx/current-navigator~hand.gpx"_s)));
        // These two make sure the fixture really has an opening tag and raw metadata to keep;
        // without them the test would pass through the simpler way of new ones.
        QVERIFY(source.gpxOpenTag);
        QVERIFY(source.metadata && source.metadata->rawXML);
        QTemporaryDir directory;
        GPXImportSession session;
        // Hands over the opening tag and the metadata along with the contents, from which the
        // output takes the kept namespaces.
        session.setParsedDocument(source);
        session.setImportName(u"Pass tour"_s);
        session.setImportDestination(ImportDestination::library);
        // A device of this type asks for v2 of the trip extensions, so the checks below can demand
        // that no v1 is left in the file.
        session.setDeviceIdentity(GarminDeviceIdentity { u"1"_s, u"zumo"_s, std::nullopt, GarminDeviceType::zumoXT2,
            QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC) });
        session.setWaypointConfiguration(GPXWaypointImportConfig { true, true, false, false, false, source.waypoints,
            true, false, GPXWaypointImportConfig::POICategoryMode::perSymbolType(), 100 });
        session.setRouteConfiguration(GPXRouteImportConfig { source.routes });
        session.setTrackConfiguration(GPXTrackImportConfig { source.tracks });
        const QList<QUrl> written = WizardImportExecutor::writeGPX(
            session, GPXDestinationSettings::FileSplitting::singleFile, directory.path());
        QCOMPARE(written.size(), 1);
        const QString path = written.first().toLocalFile();
        const QByteArray bytes = test::readFile(path);
        // The prefix is the source's own; its declaration must stay in the opening tag for the
        // kept elements that use it.
        QVERIFY(bytes.contains("xmlns:ext=\"https://example.org/rider-notes/v1\""));
        QVERIFY(bytes.contains("http://www.garmin.com/xmlschemas/TripExtensions/v2"));
        QVERIFY(!bytes.contains("TripExtensions/v1"));
        QCOMPARE(bytes.count("<extensions>"), bytes.count("</extensions>"));

        const GPXImportDocument again = readBack(path);
        QCOMPARE(again.metadata->name, u"Pass tour"_s);
        // The name is replaced by the import name, while the time of the source stays.
        QCOMPARE(again.metadata->time, source.metadata->time);
        QCOMPARE(again.waypoints.size(), source.waypoints.size());
        for (qsizetype i = 0; i < source.waypoints.size(); ++i) {
            // The writer takes the edited name and the resolved symbol, so these are compared with
            // what was read, not the source's original fields.
            QCOMPARE(again.waypoints[i].name, source.waypoints[i].editedName);
            QCOMPARE(again.waypoints[i].coordinate, source.waypoints[i].coordinate);
            QCOMPARE(again.waypoints[i].symbol, source.waypoints[i].resolvedSymbol);
            QCOMPARE(again.waypoints[i].comment, source.waypoints[i].comment);
            QCOMPARE(again.waypoints[i].description, source.waypoints[i].description);
            QCOMPARE(again.waypoints[i].extraFieldsXML, source.waypoints[i].extraFieldsXML);
        }
        QCOMPARE(again.routes.size(), source.routes.size());
        for (qsizetype r = 0; r < source.routes.size(); ++r) {
            QCOMPARE(again.routes[r].name, source.routes[r].resolvedName);
            QCOMPARE(again.routes[r].points.size(), source.routes[r].points.size());
            for (qsizetype i = 0; i < source.routes[r].points.size(); ++i) {
                const GPXImportRoutePoint& a = again.routes[r].points[i];
                const GPXImportRoutePoint& b = source.routes[r].points[i];
                QCOMPARE(a.coordinate, b.coordinate);
                QCOMPARE(a.name, b.name);
                QCOMPARE(a.isViaPoint, b.isViaPoint);
                QCOMPARE(a.routingMode, b.routingMode);
                QCOMPARE(a.extraFieldsXML, b.extraFieldsXML);
                // The last point of a route is left out, because the writer drops its road shape
                // whatever the source had.
                if (i + 1 < source.routes[r].points.size()) {
                    // Presence is compared before content, so an extension missing on one side
                    // fails here and is not accessed below.
                    QCOMPARE(a.routePointExtension.has_value(), b.routePointExtension.has_value());
                    if (b.routePointExtension) {
                        QCOMPARE(a.routePointExtension->subPoints, b.routePointExtension->subPoints);
                        QCOMPARE(a.routePointExtension->subclass, b.routePointExtension->subclass);
                    }
                }
            }
        }
        QCOMPARE(again.tracks.size(), source.tracks.size());
        for (qsizetype t = 0; t < source.tracks.size(); ++t) {
            // No suffix is added in a single file, so the track's name has to return unchanged.
            QCOMPARE(again.tracks[t].name, source.tracks[t].name);
            QCOMPARE(again.tracks[t].segments.size(), source.tracks[t].segments.size());
            for (qsizetype g = 0; g < source.tracks[t].segments.size(); ++g) {
                const auto& a = again.tracks[t].segments[g].points;
                const auto& b = source.tracks[t].segments[g].points;
                QCOMPARE(a.size(), b.size());
                for (qsizetype i = 0; i < b.size(); ++i) {
                    QCOMPARE(a[i].coordinate, b[i].coordinate);
                    QCOMPARE(a[i].elevation, b[i].elevation);
                    QCOMPARE(a[i].time, b[i].time);
                    QCOMPARE(a[i].extraFieldsXML, b[i].extraFieldsXML);
                }
            }
        }
        // The second reader has to find the same waypoints in the same order.
        const auto babel = gpsbabelWaypoints(path);
        QCOMPARE(babel.size(), source.waypoints.size());
        for (qsizetype i = 0; i < babel.size(); ++i) {
            QCOMPARE(std::get<0>(babel[i]), source.waypoints[i].editedName);
            QVERIFY(std::abs(std::get<1>(babel[i]) - source.waypoints[i].coordinate.latitude) <= 5e-7);
            QVERIFY(std::abs(std::get<2>(babel[i]) - source.waypoints[i].coordinate.longitude) <= 5e-7);
        }
    }

    // A GPX 1.0 file through every mode of the writer: each file it writes is GPX 1.1 by
    // the schema; url and urlname become links, and what GPX 1.1 has no place for stays
    // only in a namespace of its own.
    void gpx10SourceIsGpx11_data()
    {
        QTest::addColumn<bool>("library");
        QTest::addColumn<bool>("zumoXT");
        QTest::addColumn<bool>("split");
        // Three switches of two values each give eight rows.
        for (const bool library : { false, true }) {
            for (const bool zumoXT : { false, true }) {
                for (const bool split : { false, true }) {
                    QTest::addRow("%s, %s, %s", library ? "library" : "device",
                        zumoXT ? "TripExtensions v1" : "TripExtensions v2", split ? "per content" : "single file")
                        << library << zumoXT << split;
                }
            }
        }
    }

    void gpx10SourceIsGpx11()
    {
        QFETCH(bool, library);
        QFETCH(bool, zumoXT);
        QFETCH(bool, split);
        const GPXImportDocument source
            = GPXImportParser(defaults()).parse(test::readFile(test::fixturePath(u"import/gpx10-tour~hand.gpx"_s)));
        QTemporaryDir directory;
        GPXImportSession session;
        session.setParsedDocument(source);
        session.setImportName(u"Lakes"_s);
        session.setImportDestination(library ? ImportDestination::library : ImportDestination::device);
        // The type of device decides the version of the trip extensions: v1 for a zumoXT, v2
        // otherwise here.
        session.setDeviceIdentity(GarminDeviceIdentity { u"1"_s, u"zumo"_s, std::nullopt,
            zumoXT ? GarminDeviceType::zumoXT : GarminDeviceType::zumoXT2,
            QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC) });
        session.setWaypointConfiguration(GPXWaypointImportConfig { true, true, false, false, false, source.waypoints,
            true, false, GPXWaypointImportConfig::POICategoryMode::perSymbolType(), 100 });
        session.setRouteConfiguration(GPXRouteImportConfig { source.routes });
        session.setTrackConfiguration(GPXTrackImportConfig { source.tracks });
        const QList<QUrl> written = WizardImportExecutor::writeGPX(session,
            split ? GPXDestinationSettings::FileSplitting::perContentType
                  : GPXDestinationSettings::FileSplitting::singleFile,
            directory.path());
        // Splitting gives a file each for waypoints, routes and tracks, so the fixture has to
        // contain all three kinds.
        QCOMPARE(written.size(), split ? 3 : 1);
        const QString schema = test::fixturePath(u"import/gpx-1.1~hand.xsd"_s);
        for (const QUrl& file : written) {
            // A process of its own for each file, so every part of a split import has to satisfy
            // the schema alone.
            QProcess lint;
            lint.start(u"xmllint"_s, { u"--noout"_s, u"--nonet"_s, u"--schema"_s, schema, file.toLocalFile() });
            QVERIFY2(lint.waitForFinished(30000), "xmllint did not finish");
            QVERIFY2(lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0,
                qPrintable(QString::fromUtf8(lint.readAllStandardError())));
        }

        // The first file holds the waypoints in both layouts: it is either the single file or the
        // first of three.
        const QByteArray bytes = test::readFile(written.first().toLocalFile());
        QVERIFY(!bytes.contains("<url>"));
        // url becomes the address of a link and urlname its text. The link stands between src and
        // sym, where GPX 1.1 has its place.
        QVERIFY(bytes.contains(
            "<src>survey</src><link href=\"https://example.org/ferry?a=1&amp;b=2\"><text>Ferry timetable</text></link>"
            "<sym>Anchor</sym>"));
        // The foreign element carries its own declaration and so does not rely on the opening tag,
        // which is made new for a source of version 1.0.
        QVERIFY(bytes.contains("<note:stop xmlns:note=\"https://example.org/rider-notes/v1\" rating=\"5\">Good "
                               "coffee</note:stop>"));
        // A link must have an address, so a urlname alone cannot become one. It keeps its GPX 1.0
        // namespace as a foreign element instead of being lost.
        QVERIFY(bytes.contains(
            "<urlname xmlns=\"http://www.topografix.com/GPX/1/0\">Only a name, no address</urlname>"));
        const GPXImportDocument back = readBack(written.first().toLocalFile());
        QCOMPARE(back.waypoints.size(), 2);
        QCOMPARE(back.waypoints[0].comment, std::optional<QString>(u"Boats & bikes"_s));
        QVERIFY(back.waypoints[0].extraFieldsXML->contains(u"<link href=\"https://example.org/ferry?a=1&amp;b=2\">"));
        // The files come in the order waypoints, route, track, so the route is at index 1 when
        // split and in the only file otherwise.
        const QByteArray routeFile = test::readFile(written.at(split ? 1 : 0).toLocalFile());
        // A url without a urlname gives a link without a text element.
        QVERIFY(routeFile.contains("<cmt>Start</cmt><link href=\"https://example.org/pier\"></link>"));
        const QByteArray trackFile = test::readFile(written.last().toLocalFile());
        // GPX 1.1 dropped course and speed from track points, so they live on under the old
        // namespace.
        QVERIFY(trackFile.contains("<course xmlns=\"http://www.topografix.com/GPX/1/0\">92.5</course>"
                                   "<speed xmlns=\"http://www.topografix.com/GPX/1/0\">11.2</speed>"));
        QVERIFY(trackFile.contains("<link href=\"https://example.org/photo/1\"><text>Photo</text></link>"));
    }

    // Whatever namespaces the source brought, each written file reads without error in a
    // namespace-aware reader, and its metadata holds only what GPX 1.1 gives metadata.
    void namespaceCorrect_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QByteArray>("kept"); // in the written file, as written
        QTest::addColumn<QByteArray>("gone"); // not in it
        // The source's tag is not kept, so the declaration of x would be lost with it; the element
        // takes it along into the extensions.
        QTest::newRow("no 1.1 tag, a prefixed element in metadata")
            << QByteArray("<gpx xmlns:x=\"urn:x\"><metadata><desc>d</desc><x:a>1</x:a></metadata>"
                          "<wpt lat=\"1\" lon=\"2\"><name>P</name></wpt></gpx>")
            << QByteArray("<desc>d</desc><extensions><x:a xmlns:x=\"urn:x\">1</x:a></extensions></metadata>")
            << QByteArray();
        // The kept tag declares x, so the moved element needs no declaration of its own. It joins
        // the source's existing extensions, in front of what is there, and they close the metadata
        // after the time.
        QTest::newRow("1.1 tag declaring the prefix: metadata's foreign element into its extensions")
            << QByteArray("<gpx version=\"1.1\" creator=\"c\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
                          "xmlns:x=\"urn:x\"><metadata><x:a>1</x:a><time>2026-01-01T00:00:00Z</time>"
                          "<extensions><x:b/></extensions></metadata></gpx>")
            << QByteArray("<time>2026-01-01T00:00:00Z</time><extensions><x:a>1</x:a><x:b></x:b></extensions>"
                          "</metadata>")
            << QByteArray();
        // An attribute whose prefix is undeclared would make the whole file unreadable to a
        // namespace-aware reader, so it goes while the rest of the tag stays.
        QTest::newRow("kept 1.1 tag with an undeclared attribute prefix")
            << QByteArray("<gpx version=\"1.1\" creator=\"c\" x:y=\"1\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
                          "<metadata><name>n</name></metadata></gpx>")
            << QByteArray("creator=\"c\" xmlns=") << QByteArray("x:y=");
        // g stands for the GPX 1.1 namespace, so this is a proper desc in spite of its prefix and
        // stays outside the extensions. The source tag is of version 1.0 and not kept, so the
        // declaration moves onto the element.
        QTest::newRow("an element of metadata's own using a prefix only the source declared")
            << QByteArray("<gpx version=\"1.0\" xmlns:g=\"http://www.topografix.com/GPX/1/1\"><metadata>"
                          "<g:desc>d</g:desc></metadata></gpx>")
            << QByteArray("<g:desc xmlns:g=\"http://www.topografix.com/GPX/1/1\">d</g:desc>") << QByteArray();
        // The surrounding extensions element is written new and without attributes, so what it
        // declared has to move to the child that needs it.
        QTest::newRow("metadata extensions declaring their children's prefix")
            << QByteArray("<gpx version=\"1.1\" creator=\"c\" xmlns=\"http://www.topografix.com/GPX/1/1\"><metadata>"
                          "<extensions xmlns:y=\"urn:y\"><y:b>2</y:b></extensions></metadata></gpx>")
            << QByteArray("<extensions><y:b xmlns:y=\"urn:y\">2</y:b></extensions>") << QByteArray();
        // Its own default namespace makes it an element of that namespace, not GPX's.
        QTest::newRow("metadata extensions of another default namespace")
            << QByteArray("<gpx version=\"1.1\" creator=\"c\" xmlns=\"http://www.topografix.com/GPX/1/1\"><metadata>"
                          "<extensions xmlns=\"urn:x\"><a>1</a></extensions></metadata></gpx>")
            << QByteArray("<extensions><extensions xmlns=\"urn:x\"><a>1</a></extensions></extensions>")
            << QByteArray();
        // A person holds no elements of other namespaces.
        QTest::newRow("a person's element of another namespace: left out")
            << QByteArray("<gpx version=\"1.0\" xmlns:x=\"urn:x\"><metadata><author><name>A</name><x:c>1</x:c>"
                          "</author></metadata></gpx>")
            << QByteArray("<author><name>A</name></author>") << QByteArray("x:c");
        // There is no namespace the element could be given, so it cannot be rescued by a
        // declaration.
        QTest::newRow("a prefix declared nowhere: that element left out")
            << QByteArray("<gpx><metadata><desc>d</desc><z:q>1</z:q></metadata></gpx>") << QByteArray("<desc>d</desc>")
            << QByteArray("z:q");
        // In GPX 1.0 these fields stand directly under the root. They are gathered into metadata
        // in the order of 1.1, with the email split into id and domain and the url turned into a
        // link. The name is the one passed to the writer.
        QTest::newRow("GPX 1.0 document fields")
            << test::readFile(test::fixturePath(u"import/gpx10-tour~hand.gpx"_s))
            << QByteArray("<metadata><name>Lakes</name><desc>Two days round the lakes</desc><author><name>Ann Rider"
                          "</name><email id=\"ann\" domain=\"example.org\"/></author><link href=\"https://example.org/"
                          "lakes\"><text>Lakes loop page</text></link><time>2026-05-01T07:00:00Z</time><keywords>lakes, "
                          "passes</keywords><bounds minlat=\"45.9\" minlon=\"8.5\" maxlat=\"46.2\" maxlon=\"9.1\"/>"
                          "</metadata>")
            << QByteArray();
    }

    void namespaceCorrect()
    {
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, kept);
        QFETCH(QByteArray, gone);
        const GPXImportDocument document = GPXImportParser(defaults()).parse(source);
        for (const bool library : { false, true }) {
            // Goes to the writer directly, without session or files, and with the v2 trip
            // extensions in both rounds; only the own extensions are switched.
            const QByteArray written = WizardGPXWriter::documentBytes(document.gpxOpenTag, document.metadata,
                u"Lakes"_s, document.waypoints, document.routes, document.tracks, true, std::nullopt, library);
            const QString problems = namespaceProblems(written);
            QVERIFY2(problems.isEmpty(), qPrintable(problems + u"\n"_s + QString::fromUtf8(written)));
            QVERIFY2(written.contains(kept), written.constData());
            // An empty array is contained in any other, so a row with nothing to exclude has to
            // skip this check.
            if (!gone.isEmpty())
                QVERIFY2(!written.contains(gone), written.constData());
        }
    }

    // Unusual sources through every mode of the writer: each written file is GPX 1.1 by the
    // schema, read with namespaces it holds the trip extensions in their own namespaces
    // (one trp:Trip per route, a via or shaping point per route point, the adventurous
    // options of the library in the program's own), and what the source brought is kept
    // or left out as each row says.
    void unusualSources_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QStringList>("present"); // facts of elementFacts
        QTest::addColumn<QStringList>("absent");
        // Facts are written with the full namespace, so a GPX element and a foreign one of the
        // same name cannot be confused, whatever prefix the file uses.
        const QString g = u"{http://www.topografix.com/GPX/1/1}"_s;
        QTest::newRow("metadata extension declared on metadata")
            << u"metadata-namespace~hand.gpx"_s
            << QStringList { u"{https://example.org/metadata-notes/v1}a=Notes on the passes"_s,
                   u"{https://example.org/metadata-notes/v1}a@level=2"_s, g + u"desc=Three passes in a day"_s }
            << QStringList();
        // The missing creator is filled in. The star marks a beginning: more pairs follow the GPX
        // one in the schema location, and which ones depends on the mode.
        QTest::newRow("opening tag: no creator, unknown and foreign attributes")
            << u"open-tag-attributes~hand.gpx"_s
            << QStringList { g + u"gpx@creator=Wanderloom"_s,
                   g
                       + u"gpx@{http://www.w3.org/2001/XMLSchema-instance}schemaLocation=http://www.topografix.com/GPX/"
                         u"1/1 "
                         "http://www.topografix.com/GPX/1/1/gpx.xsd*"_s }
            << QStringList { g + u"gpx@lang=de"_s, g + u"gpx@{http://www.w3.org/XML/1998/namespace}lang=de"_s,
                   g + u"gpx@{https://example.org/rating/v1}rating=5"_s,
                   g + u"gpx@{http://www.w3.org/2001/XMLSchema-instance}noNamespaceSchemaLocation=gpx.xsd"_s };
        // Where GPX allows one element, the first of several stays; link may be repeated, so both
        // are expected. "Ann Rider" is the author's name, while the document's old name gives way
        // to the import name.
        QTest::newRow("metadata out of order, twice, with text between")
            << u"metadata-order~hand.gpx"_s
            << QStringList { g + u"desc=First description"_s, g + u"time=2026-05-01T07:00:00Z"_s,
                   g + u"keywords=passes"_s, g + u"name=Ann Rider"_s, g + u"link@href=https://example.org/a"_s,
                   g + u"link@href=https://example.org/b"_s }
            << QStringList { g + u"desc=Second description"_s, g + u"time=2026-05-02T07:00:00Z"_s,
                   g + u"name=Old name"_s };
        // "yesterday" is no date and a latitude cannot exceed 90, so the time and the bounds are
        // left out while the description stays.
        QTest::newRow("metadata time no date, latitude 95")
            << u"metadata-bad-values~hand.gpx"_s << QStringList { g + u"desc=Dates and bounds no schema takes"_s }
            << QStringList { g + u"time=yesterday"_s, g + u"bounds"_s };
        // XML Schema takes offsets up to 14 hours. A time beyond that still names a moment, so it
        // is converted to UTC rather than dropped. The bounds lose just the foreign attribute.
        QTest::newRow("metadata time offset beyond 14 hours, bounds with a foreign attribute")
            << u"metadata-far-offset~hand.gpx"_s
            << QStringList { g + u"time=2026-04-30T16:00:00.000Z"_s, g + u"bounds@minlat=45.9"_s,
                   g + u"bounds@maxlon=9.1"_s }
            << QStringList { g + u"bounds@{https://example.org/survey/v1}source=survey"_s };
        QTest::newRow("empty bounds") << u"metadata-empty-bounds~hand.gpx"_s
                                      << QStringList { g + u"time=2026-05-01T21:30:00.000Z"_s }
                                      << QStringList { g + u"bounds"_s };
        QTest::newRow("metadata: markup in texts, a person as text, a copyright without author, a link without href")
            << u"metadata-person-text~hand.gpx"_s
            << QStringList { g + u"desc=Three passes in a day"_s, g + u"author"_s, g + u"name=Ann Rider"_s,
                   g + u"link@href=https://example.org/passes"_s, g + u"text=Passes page"_s,
                   g + u"keywords=passes, alps"_s }
            << QStringList { g + u"desc@lang=en"_s, g + u"b"_s, g + u"author=Ann Rider"_s, g + u"copyright"_s,
                   g + u"year=2026"_s, g + u"text=No address"_s, g + u"link@rel=home"_s, g + u"i"_s, g + u"note=x"_s,
                   g + u"em"_s };
        QTest::newRow("metadata: a person's parts out of order, unknown and bad, a copyright's year no year")
            << u"metadata-person-parts~hand.gpx"_s
            << QStringList { g + u"name=Ann Rider"_s, g + u"link@href=https://example.org/ann"_s, g + u"text=Ann"_s,
                   g + u"copyright@author=Ann Rider"_s, g + u"license=https://example.org/licence"_s }
            << QStringList { g + u"author@role=rider"_s, g + u"email"_s, g + u"phone=+41 00 000 00 00"_s,
                   g + u"extra"_s, g + u"b=Rider"_s, g + u"year=last year"_s, g + u"note=x"_s };
        QTest::newRow("metadata: an e-mail address as text, a copyright with an attribute")
            << u"metadata-email-text~hand.gpx"_s
            << QStringList { g + u"email@id=ann.rider"_s, g + u"email@domain=mail.example.org"_s,
                   g + u"copyright@author=Ann Rider"_s, g + u"year=2026"_s }
            << QStringList { g + u"email=ann.rider@mail.example.org"_s, g + u"copyright@year=2026"_s };
        const QString notes = u"{https://example.org/trip-notes/v1}"_s;
        // Equal local names in two namespaces: the notes stay in theirs, and none of them may pass
        // as a GPX name or description.
        QTest::newRow("metadata making another namespace its default")
            << u"metadata-default-namespace~hand.gpx"_s
            << QStringList { notes + u"name=Notes' own name"_s, notes + u"desc=Notes' own description"_s,
                   g + u"name=Passes"_s, g + u"desc=The passes, by GPX"_s, g + u"name=Ann Rider"_s,
                   g + u"keywords=passes"_s }
            << QStringList { g + u"name=Notes' own name"_s, g + u"desc=Notes' own description"_s };
        QTest::newRow("metadata children in another default namespace")
            << u"metadata-child-namespace~hand.gpx"_s
            << QStringList { notes + u"author"_s, notes + u"name=Not a GPX person"_s,
                   notes + u"keywords=notes' keywords"_s, g + u"keywords=passes"_s,
                   g + u"desc=Three passes in a day"_s }
            << QStringList { g + u"author"_s, g + u"name=Not a GPX person"_s, g + u"keywords=notes' keywords"_s };
        // The writer's own elements need these prefixes. What the source bound to them must stay
        // in its namespace, and what the writer adds must not fall into it. The counts in
        // unusualSources() check that the trip elements are in the right one.
        QTest::newRow("trp, gpxx and gpxwl bound to other namespaces")
            << u"foreign-prefixes~hand.gpx"_s
            << QStringList { u"{https://example.org/trip-planner/v1}plan=two passes"_s,
                   u"{https://example.org/gpx-notes/v2}note=fuel at the top"_s,
                   u"{https://example.org/wayfarer/v1}mark=1"_s }
            << QStringList { u"{https://example.org/trip-planner/v1}ViaPoint"_s,
                   u"{https://example.org/trip-planner/v1}Trip"_s,
                   u"{https://example.org/wayfarer/v1}AdventurousOptions"_s };
        // As above, but the source's opening tag cannot be reused, so the foreign elements depend
        // on declarations written anew.
        QTest::newRow("GPX 1.0 binding trp and gpxx to other namespaces")
            << u"foreign-prefixes-gpx10~hand.gpx"_s
            << QStringList { u"{https://example.org/trip-planner/v1}stop=coffee"_s,
                   u"{https://example.org/gpx-notes/v2}note=fuel at the top"_s }
            << QStringList { u"{https://example.org/trip-planner/v1}ViaPoint"_s,
                   u"{https://example.org/trip-planner/v1}Trip"_s };
    }

    void unusualSources()
    {
        QFETCH(QString, fixture);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        // Not const: the route points are changed below before any writing.
        GPXImportDocument source
            = GPXImportParser(defaults()).parse(test::readFile(test::fixturePath(u"import/"_s + fixture)));
        // Adventurous via points bring the program's own options to the library.
        for (GPXImportRoute& route : source.routes) {
            // Every route point is forced to be an adventurous via point, so the expected counts
            // follow from the number of points, whatever the fixture said.
            for (GPXImportRoutePoint& point : route.points) {
                point.isViaPoint = true;
                point.routingMode = RoutingMode::adventurous;
            }
        }
        for (const bool library : { false, true }) {
            for (const bool zumoXT : { false, true }) {
                const QString mode = (library ? u"library, "_s : u"device, "_s) + (zumoXT ? u"v1"_s : u"v2"_s);
                // A new folder for each mode, since the file name is the same in all four.
                QTemporaryDir directory;
                GPXImportSession session;
                session.setParsedDocument(source);
                session.setImportName(u"Passes"_s);
                session.setImportDestination(library ? ImportDestination::library : ImportDestination::device);
                session.setDeviceIdentity(GarminDeviceIdentity { u"1"_s, u"zumo"_s, std::nullopt,
                    zumoXT ? GarminDeviceType::zumoXT : GarminDeviceType::zumoXT2,
                    QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC) });
                // Waypoints and routes are configured but no tracks, which leaves the file without
                // any.
                session.setWaypointConfiguration(GPXWaypointImportConfig { true, true, false, false, false,
                    source.waypoints, true, false, GPXWaypointImportConfig::POICategoryMode::perSymbolType(), 100 });
                session.setRouteConfiguration(GPXRouteImportConfig { source.routes });
                const QList<QUrl> written = WizardImportExecutor::writeGPX(
                    session, GPXDestinationSettings::FileSplitting::singleFile, directory.path());
                QCOMPARE(written.size(), 1);
                const QString path = written.first().toLocalFile();
                const QByteArray bytes = test::readFile(path);
                // Checked before the facts are gathered, since a schema error names the element at
                // fault more plainly than a missing fact.
                const QString problems = schemaProblems(path);
                QVERIFY2(problems.isEmpty(), qPrintable(mode + u": "_s + problems + QString::fromUtf8(bytes)));
                QString error;
                const QStringList facts = elementFacts(bytes, &error);
                QVERIFY2(error.isEmpty(), qPrintable(mode + u": "_s + error));

                // The namespace expected for the trip elements follows the device, as the writer's
                // choice does.
                const QString trp = u"{"_s + (zumoXT ? trpV1 : trpV2) + u"}"_s;
                qsizetype routePoints = 0;
                for (const GPXImportRoute& route : source.routes)
                    routePoints += route.points.size();
                // count() compares whole strings, so facts about attributes, text or children are
                // not counted along. With no routes both sides are 0.
                QCOMPARE(facts.count(trp + u"Trip"_s), source.routes.size());
                QCOMPARE(facts.count(trp + u"TransportationMode=Motorcycling"_s), source.routes.size());
                QCOMPARE(facts.count(trp + u"ViaPoint"_s), routePoints);
                // The own options may appear in library files, one per point, and must be missing
                // in files for a device.
                QCOMPARE(facts.count(u"{"_s + gpxwl + u"}AdventurousOptions"_s), library ? routePoints : 0);
                // A fact ending in "*" is one that starts so.
                auto found = [&facts](const QString& fact) {
                    if (!fact.endsWith(u'*'))
                        return facts.contains(fact);
                    // The star is taken off before the comparison, so "abc*" accepts "abc" and
                    // "abcd".
                    return std::any_of(facts.begin(), facts.end(),
                        [&fact](const QString& candidate) { return candidate.startsWith(fact.chopped(1)); });
                };
                for (const QString& fact : present)
                    QVERIFY2(found(fact), qPrintable(mode + u": no "_s + fact + u"\n"_s + facts.join(u'\n')));
                // Absent facts are compared whole; the star has no meaning here.
                for (const QString& fact : absent)
                    QVERIFY2(!facts.contains(fact), qPrintable(mode + u": "_s + fact + u"\n"_s + facts.join(u'\n')));
            }
        }
    }

    // A GPX 1.0 file keeps its document's fields: they are its metadata when it is read.
    void gpx10DocumentFieldsAreItsMetadata()
    {
        const GPXImportDocument document
            = GPXImportParser(defaults()).parse(test::readFile(test::fixturePath(u"import/gpx10-tour~hand.gpx"_s)));
        QVERIFY(document.metadata);
        // This is the source's own name. The written files have "Lakes" instead, because the
        // import name replaces it there.
        QCOMPARE(document.metadata->name, std::optional<QString>(u"Lakes loop"_s));
        QCOMPARE(document.metadata->description, std::optional<QString>(u"Two days round the lakes"_s));
        QCOMPARE(document.metadata->author, std::optional<QString>(u"Ann Rider"_s));
        QCOMPARE(document.metadata->time,
            std::optional<QDateTime>(QDateTime(QDate(2026, 5, 1), QTime(7, 0), Qt::UTC)));
        // A waypoint's name and time are its own, never the document's.
        const GPXImportDocument inner = GPXImportParser(defaults()).parse(
            QByteArray("<gpx version=\"1.0\"><wpt lat=\"1\" lon=\"2\"><name>P</name><time>2026-01-01T00:00:00Z"
                       "</time></wpt></gpx>"));
        // The document itself has no fields, so metadata is absent altogether and not an object
        // with empty members.
        QVERIFY(!inner.metadata);
    }

    void splitFiles_data()
    {
        QTest::addColumn<bool>("withRoutes");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("all three kinds") << true
                                         << QStringList { u"ride-waypoints.gpx"_s, u"ride-route.gpx"_s,
                                                u"ride-track.gpx"_s };
        QTest::newRow("no routes") << false << QStringList { u"ride-waypoints.gpx"_s, u"ride-track.gpx"_s };
    }

    void splitFiles()
    {
        QFETCH(bool, withRoutes);
        QFETCH(QStringList, files);
        QTemporaryDir directory;
        GPXImportSession session;
        fillSession(session);
        // No import name is set, so the file names come from the source file: "ride" without its
        // extension, plus a suffix for each kind.
        session.setSourceFileURL(QUrl::fromLocalFile(u"/tmp/in/ride.gpx"_s));
        // Without a route configuration no route file is written, not even an empty one.
        if (!withRoutes)
            session.setRouteConfiguration(std::nullopt);
        const QList<QUrl> written = WizardImportExecutor::writeGPX(
            session, GPXDestinationSettings::FileSplitting::perContentType, directory.path());
        QList<QUrl> expected;
        for (const QString& file : files)
            expected.append(QUrl::fromLocalFile(directory.filePath(file)));
        QCOMPARE(written, expected);
        // Counts what really lies in the folder, so a leftover or unreported file shows as well.
        QCOMPARE(QDir(directory.path()).entryList(QDir::Files).size(), files.size());
        const GPXImportDocument waypoints = readBack(written[0].toLocalFile());
        // The document's name carries the kind in the same way as the file name does.
        QCOMPARE(waypoints.metadata->name, u"ride - Waypoints"_s);
        QCOMPARE(waypoints.waypoints.size(), 2);
        QVERIFY(waypoints.routes.isEmpty() && waypoints.tracks.isEmpty());
        // Device output carries no own elements.
        QVERIFY(!test::readFile(written[0].toLocalFile()).contains("gpxwl"));
        // Tracks come last in both rows, with or without a route file before them.
        const GPXImportDocument tracks = readBack(written.last().toLocalFile());
        QCOMPARE(tracks.tracks.size(), 1);
        QCOMPARE(tracks.tracks[0].name, u"Ride - Track"_s);
        QVERIFY(tracks.waypoints.isEmpty());
    }

    void baseNames_data()
    {
        QTest::addColumn<std::optional<QString>>("importName");
        QTest::addColumn<std::optional<QUrl>>("source");
        QTest::addColumn<QString>("file");
        // Blank is not empty: the name counts as given, the file name rule trims it to nothing and
        // puts in its substitute. The source is not asked.
        QTest::newRow("blank import name")
            << std::optional<QString>(u"   "_s) << std::optional<QUrl>(QUrl::fromLocalFile(u"/x/ride.gpx"_s))
            << u"GPXImport.gpx"_s;
        // An empty name counts as not given. From the source just the last extension is taken off,
        // so the inner dot of "my.ride" stays.
        QTest::newRow("empty import name: source")
            << std::optional<QString>(u""_s) << std::optional<QUrl>(QUrl::fromLocalFile(u"/x/my.ride.gpx"_s))
            << u"my.ride.gpx"_s;
        // The colon and the star go, and the written extension is always the small ".gpx",
        // whatever the source had.
        QTest::newRow("source made safe as an import name is")
            << std::optional<QString>() << std::optional<QUrl>(QUrl::fromLocalFile(u"/x/Tour: Alps*.GPX"_s))
            << u"Tour Alps.gpx"_s;
        // The plain name would differ from the navigator's own file in capitals alone, which is
        // the same file on storage that ignores case, so "-import" is added.
        QTest::newRow("named after the navigator's own file")
            << std::optional<QString>(u"current"_s) << std::optional<QUrl>() << u"Current-import.gpx"_s;
        QTest::newRow("hidden source name")
            << std::optional<QString>() << std::optional<QUrl>(QUrl::fromLocalFile(u"/x/..tour.gpx"_s))
            << u"tour.gpx"_s;
        // Taking the extension off ".gpx" leaves nothing, so the result is that of having no
        // source: "import", not the substitute used for a blank import name.
        QTest::newRow("source of an extension only")
            << std::optional<QString>() << std::optional<QUrl>(QUrl::fromLocalFile(u"/x/.gpx"_s)) << u"import.gpx"_s;
        QTest::newRow("neither") << std::optional<QString>() << std::optional<QUrl>() << u"import.gpx"_s;
    }

    void baseNames()
    {
        QFETCH(std::optional<QString>, importName);
        QFETCH(std::optional<QUrl>, source);
        QFETCH(QString, file);
        QTemporaryDir directory;
        GPXImportSession session;
        fillSession(session);
        session.setImportName(importName);
        session.setSourceFileURL(source);
        const QList<QUrl> written = WizardImportExecutor::writeGPX(
            session, GPXDestinationSettings::FileSplitting::singleFile, directory.path());
        // Compares complete addresses, so the file has to lie directly in the given folder as well
        // as bear the right name.
        QCOMPARE(written, QList<QUrl> { QUrl::fromLocalFile(directory.filePath(file)) });
    }

    void nothingSelectedWritesNothing()
    {
        QTemporaryDir directory;
        // An untouched session: no configurations, no name and no source. Having nothing to write
        // is no error but gives an empty list.
        GPXImportSession session;
        for (const auto splitting : { GPXDestinationSettings::FileSplitting::singleFile,
                 GPXDestinationSettings::FileSplitting::perContentType }) {
            QVERIFY(WizardImportExecutor::writeGPX(session, splitting, directory.path()).isEmpty());
        }
        // Neither round may leave a file behind, not even a temporary one.
        QVERIFY(QDir(directory.path()).isEmpty());
    }

    void failedWriteThrows()
    {
        QTemporaryDir directory;
        GPXImportSession session;
        fillSession(session);
        session.setImportName(u"blocked"_s);
        // A folder where the file should go is never replaced.
        QVERIFY(QDir(directory.path()).mkdir(u"blocked.gpx"_s));
        try {
            WizardImportExecutor::writeGPX(
                session, GPXDestinationSettings::FileSplitting::singleFile, directory.path());
            // Reached only if nothing was thrown; the test then ends here as failed.
            QFAIL("no error");
        } catch (const WizardImportFileError& error) {
            // The message starts with the bare file name, without its folder. What follows the
            // colon depends on the cause and is left open.
            QVERIFY(error.errorDescription().startsWith(u"Could not write blocked.gpx: "_s));
        }
        // The obstacle must still be there after the failed attempt, still as a folder.
        QVERIFY(QFileInfo(directory.filePath(u"blocked.gpx"_s)).isDir());
    }
};

WL_TEST_MAIN(WizardGPXWriterTest)
#include "tst_WizardGPXWriter.moc"
