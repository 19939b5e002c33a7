// Every reader of GPX reads the same points from one file: the import, the wizard's
// analysis, the track log, the preview and the POI package reader.

#include "formats/gpx/GPXAnalysisParser.h"
#include "formats/gpx/GPXImportParser.h"
#include "formats/gpx/GPXPreviewParser.h"
#include "formats/gpx/TrackLogParserDelegate.h"
#include "formats/poi/POIPackageGPXParser.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QRegularExpression>

using namespace wl;
using namespace Qt::StringLiterals;

namespace {

// QString::number writes a double with up to six significant digits and no trailing zeros, so
// lat="1" prints as "1" and 46.501 as "46.501". The expected texts in the tables are written in
// that short form.
QString point(const Coordinate& at)
{
    return QString::number(at.latitude) + u',' + QString::number(at.longitude);
}

// A point without an elevation gets no "^" at all, so a reader that turned a missing elevation
// into 0 would print "1,1^0" instead of "1,1" and fail.
QString point(const Coordinate& at, std::optional<double> elevation)
{
    return elevation ? point(at) + u'^' + QString::number(*elevation) : point(at);
}

// "W:<name>@<lat>,<lon>" for each waypoint, "R:<name>[<lat>,<lon> ...]" for each route,
// "T:<name>[<lat>,<lon>^<elevation> ...]" for each track (the points of all its segments),
// in that order, and "out:<n>" for the elements left out.
QString summary(const QStringList& waypoints, const QStringList& routes, const QStringList& tracks, qint64 outOfPlace)
{
    QStringList parts;
    for (const QString& w : waypoints)
        parts << u"W:"_s + w;
    for (const QString& r : routes)
        parts << u"R:"_s + r;
    for (const QString& t : tracks)
        parts << u"T:"_s + t;
    // This part is always written. Readers that report no such count pass -1, and only() ends its
    // text with the same "out:-1".
    parts << u"out:"_s + QString::number(outOfPlace);
    // The blank between items is also the blank between the points inside brackets. Whoever splits
    // this text again, as countsOf() and only() do, has to put the pieces of one item back
    // together.
    return parts.join(u' ');
}

QString withoutElevations(QString text)
{
    // Matches from the "^" up to the next blank or closing bracket, so "T:T[1,1^10 3,3]" becomes
    // "T:T[1,1 3,3]" and the separators stay. Being static, the pattern is built once for all
    // rows.
    static const QRegularExpression elevation(QStringLiteral("\\^[^ \\]]*"));
    return text.remove(elevation);
}

// The import is the one reader whose text is compared with the expected text as it stands. The
// other expectations are derived from that same text.
QString byImport(const QByteArray& gpx)
{
    const GPXImportDocument document = GPXImportParser(ImportDefaults {}).parse(gpx);
    QStringList waypoints, routes, tracks;
    for (const GPXImportWaypoint& w : document.waypoints)
        waypoints << w.name + u'@' + point(w.coordinate);
    for (const GPXImportRoute& r : document.routes) {
        QStringList points;
        for (const GPXImportRoutePoint& p : r.points)
            points << point(p.coordinate);
        routes << r.name + u'[' + points.join(u' ') + u']';
    }
    for (const GPXImportTrack& t : document.tracks) {
        QStringList points;
        // The points of all segments go into one list, so a point that lands in the wrong segment
        // of the right track does not show here, but a lost, added or reordered one does.
        for (const GPXTrackSegment& segment : t.segments) {
            for (const GPXTrackPoint& p : segment.points)
                points << point(p.coordinate, p.elevation);
        }
        // A track without a name prints an empty one, "T:[...]", the same as a track whose name is
        // empty.
        tracks << t.name.value_or(QString()) + u'[' + points.join(u' ') + u']';
    }
    return summary(waypoints, routes, tracks, document.elementsOutOfPlace);
}

QString byPreview(const QByteArray& gpx)
{
    const GPXPreviewDocument document = GPXPreviewParser().parse(gpx, QStringLiteral("shape.gpx"));
    QStringList waypoints, routes, tracks;
    // The preview gives one list with all kinds mixed. Sorting the items into three lists brings
    // them into the order summary() needs, whatever their order in the file.
    for (const GPXPreviewItem& item : document.items) {
        QStringList points;
        switch (item.type) {
        case GPXPreviewItemType::waypoint:
            // A waypoint item without a coordinate still prints, as "name@". No expected text
            // holds that form, so such an item makes the comparison fail instead of dropping out
            // unseen.
            waypoints << item.name + u'@' + (item.coordinate ? point(*item.coordinate) : QString());
            break;
        case GPXPreviewItemType::route:
            for (const GPXPreviewRoutePoint& p : item.routePoints)
                points << point(p.coordinate);
            routes << item.name + u'[' + points.join(u' ') + u']';
            break;
        case GPXPreviewItemType::track:
            for (const Coordinate& c : item.trackCoordinates)
                points << point(c);
            tracks << item.name + u'[' + points.join(u' ') + u']';
            break;
        }
    }
    // Track coordinates here carry no elevation and the preview's count is not read, so the
    // expected text is stripped of elevations and ends in "out:-1".
    return summary(waypoints, routes, tracks, -1);
}

QString byTrackLog(const QByteArray& gpx)
{
    QStringList tracks;
    // Each session stands for one track. The row with a track inside a track therefore also checks
    // that the inner one does not come back as a session of its own.
    for (const TrackLogSession& session : TrackLogParserDelegate::parse(gpx)) {
        QStringList points;
        for (const TrackLogPoint& p : session.points)
            points << point(p.coordinate, p.elevation);
        tracks << session.name.value_or(QString()) + u'[' + points.join(u' ') + u']';
    }
    return summary({}, {}, tracks, -1);
}

QString byPackageReader(const QByteArray& gpx)
{
    QStringList waypoints;
    // The package folder is only an address here. The test makes nothing at that path, and the
    // waypoints must come from the bytes alone.
    const auto contents = POIPackageGPXParser::read(gpx, QUrl::fromLocalFile(QStringLiteral("/nowhere/package")));
    for (const POIPackageWaypoint& w : contents.waypoints)
        waypoints << w.name + u'@' + point(w.coordinate);
    return summary(waypoints, {}, {}, -1);
}

// The analysis tells counts: the routes with their point counts, the tracks with theirs.
QString countsOf(const QString& expected)
{
    QStringList parts;
    // Splitting "R:R[1,1 3,3] out:1" at blanks gives "R:R[1,1", "3,3]" and "out:1". The middle
    // piece has no prefix of its own, so it is joined back to the one before. The text must begin
    // with a prefixed piece, because last() needs a list that is not empty.
    for (const QString& part : expected.split(u' ', Qt::SkipEmptyParts)) {
        if (!part.startsWith(u"W:") && !part.startsWith(u"R:") && !part.startsWith(u"T:") && !part.startsWith(u"out:"))
            parts.last() += u' ' + part;
        else
            parts << part;
    }
    QStringList counted;
    for (const QString& part : parts) {
        if (part.startsWith(u"R:") || part.startsWith(u"T:")) {
            // For "R:R[1,1 3,3]" the bracket is at 3 and the size is 12, so mid(4, 7) gives "1,1
            // 3,3". One blank means two points, and the result is "R:R/2". Empty brackets are
            // asked for separately, since counting blanks plus one would make them one point.
            const qsizetype open = part.indexOf(u'[');
            const QString inside = part.mid(open + 1, part.size() - open - 2);
            counted << part.left(open) + u'/' + QString::number(inside.isEmpty() ? 0 : inside.count(u' ') + 1);
        } else if (part.startsWith(u"W:")) {
            // Names and positions of waypoints are dropped because the analysis is compared by
            // their number only: "W:Outer@1,1 W:Next@3,3 out:1" becomes "W W out:1".
            counted << QStringLiteral("W");
        } else {
            counted << part;
        }
    }
    return counted.join(u' ');
}

QString byAnalysis(const QByteArray& gpx)
{
    const GPXAnalysisResult result = GPXAnalysisParser(QStringLiteral("shape.gpx"), 10).parse(gpx);
    QStringList counted;
    // Writes one "W" for each waypoint counted, to line up with countsOf(). A count that is off by
    // one shows as a missing or extra "W".
    for (qint64 i = 0; i < result.waypointCount; ++i)
        counted << QStringLiteral("W");
    for (const GPXRouteDescriptor& r : result.routes)
        counted << u"R:"_s + r.name + u'/' + QString::number(r.routePointCount);
    for (const GPXTrackDescriptor& t : result.tracks)
        counted << u"T:"_s + t.name.value_or(QString()) + u'/' + QString::number(t.totalPointCount);
    // The analysis does report how many elements it left out, so unlike the preview it is held to
    // the real number.
    counted << u"out:"_s + QString::number(result.elementsOutOfPlace);
    return counted.join(u' ');
}

// Only the parts a reader reads: the track log reads tracks, the package reader waypoints,
// and neither counts what it left out.
QString only(const QString& expected, const QStringList& kinds)
{
    QStringList kept;
    // Carries the decision for an item over to its later pieces. With kinds { "T" },
    // "R:Pass[46.5,7.5" turns it off and "46.6,7.6]" is dropped along with it,
    // "T:Climb[46.5,7.5^900]" turns it on, and "out:0" turns it off again.
    bool keeping = false;
    for (const QString& part : expected.split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype colon = part.indexOf(u':');
        // A piece starts an item only if one of the four known prefixes stands before its first
        // colon. Anything else follows the decision made for the item before it.
        const bool startsItem = colon > 0 && QStringList { "W", "R", "T", "out" }.contains(part.left(colon));
        if (startsItem)
            keeping = kinds.contains(part.left(colon));
        if (keeping)
            kept << part;
    }
    // No caller asks for "out", so the real count has been dropped by now. The -1 takes its place,
    // as in the text of the readers that give no count.
    kept << QStringLiteral("out:-1");
    return kept.join(u' ');
}

QByteArray fixtureBytes(const char* relativePath)
{
    return test::readFile(test::fixturePath(QString::fromUtf8(relativePath)));
}

// The root sets GPX 1.1 as the default namespace, so elements without a prefix in the body are GPX
// elements unless they declare otherwise. Rows that need another root write the whole document
// themselves.
QByteArray document(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"t\">\n"
        + body + "\n</gpx>\n";
}

} // namespace

// Qt Test calls each test's "_data" slot first to fill a table, then the test itself once for
// every row. The first test runs one file through all five readers, the second looks at the hints
// of the analysis alone.
class GPXDocumentReadersTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, so what it sets holds for every row of both
    // tables.
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void everyReaderReadsTheSamePoints_data()
    {
        // The "expected" column is what the import must print, with every kind, all elevations and
        // the count of elements left out. The test cuts it down for the readers that tell less.
        QTest::addColumn<QByteArray>("gpx");
        QTest::addColumn<QString>("expected");

        // Outer's name comes after the inner waypoint, so the reader must skip the inner one with
        // its name and then carry on with Outer. Next shows that it has found its way back to the
        // top level.
        QTest::newRow("a waypoint inside a waypoint")
            << document("<wpt lat=\"1\" lon=\"1\"><wpt lat=\"2\" lon=\"2\"><name>Inner</name></wpt>"
                        "<name>Outer</name></wpt><wpt lat=\"3\" lon=\"3\"><name>Next</name></wpt>")
            << "W:Outer@1,1 W:Next@3,3 out:1";
        QTest::newRow("a route point inside a route point")
            << document("<rte><name>R</name><rtept lat=\"1\" lon=\"1\"><rtept lat=\"2\" lon=\"2\"/></rtept>"
                        "<rtept lat=\"3\" lon=\"3\"/></rte>")
            << "R:R[1,1 3,3] out:1";
        // The elevation stands after the nested point and still belongs to the outer one, hence
        // "1,1^10". The nested point adds neither a position nor an end to the outer point.
        QTest::newRow("a track point inside a track point")
            << document("<trk><name>T</name><trkseg><trkpt lat=\"1\" lon=\"1\"><trkpt lat=\"2\" lon=\"2\"/>"
                        "<ele>10</ele></trkpt><trkpt lat=\"3\" lon=\"3\"/></trkseg></trk>")
            << "T:T[1,1^10 3,3] out:1";
        QTest::newRow("a route inside a route")
            << document("<rte><name>Outer</name><rtept lat=\"1\" lon=\"1\"/><rte><name>Inner</name>"
                        "<rtept lat=\"2\" lon=\"2\"/></rte><rtept lat=\"3\" lon=\"3\"/></rte>")
            << "R:Outer[1,1 3,3] out:1";
        // The track is lost altogether: it is no track of the document and its point does not join
        // the route. For the track log the expected text is therefore just "out:-1".
        QTest::newRow("a track inside a route")
            << document("<rte><name>R</name><rtept lat=\"1\" lon=\"1\"/><trk><name>T</name><trkseg>"
                        "<trkpt lat=\"2\" lon=\"2\"/></trkseg></trk><rtept lat=\"3\" lon=\"3\"/></rte>")
            << "R:R[1,1 3,3] out:1";
        QTest::newRow("a segment inside a segment")
            << document("<trk><name>T</name><trkseg><trkpt lat=\"1\" lon=\"1\"/><trkseg>"
                        "<trkpt lat=\"2\" lon=\"2\"/></trkseg><trkpt lat=\"3\" lon=\"3\"/></trkseg></trk>")
            << "T:T[1,1 3,3] out:1";
        // The segment after the nested track still goes to A. A reader that closed A at the inner
        // end tag would lose the point 3,3.
        QTest::newRow("a track inside a track")
            << document("<trk><name>A</name><trkseg><trkpt lat=\"1\" lon=\"1\"/></trkseg><trk><name>B</name>"
                        "<trkseg><trkpt lat=\"2\" lon=\"2\"/></trkseg></trk><trkseg><trkpt lat=\"3\" lon=\"3\"/>"
                        "</trkseg></trk>")
            << "T:A[1,1 3,3] out:1";
        // What extensions hold is another vocabulary's business: left out, never out of place.
        QTest::newRow("a waypoint in a track point's extensions") << document(
            "<trk><name>T</name><trkseg><trkpt lat=\"1\" lon=\"1\"><ele>10</ele><extensions>"
            "<wpt lat=\"5\" lon=\"5\"><ele>99</ele><name>Lost</name></wpt></extensions></trkpt>"
            "</trkseg></trk>") << "T:T[1,1^10] out:0";
        // The foreign name inside the extensions is not counted, the one directly inside a
        // waypoint is, which makes 1. Neither may replace the waypoint's own name, though Y comes
        // after V and would win if the last name counted.
        QTest::newRow("an element of another namespace named like a GPX one") << document(
            "<wpt lat=\"1\" lon=\"1\"><name>W</name><extensions><name xmlns=\"urn:other\">X</name>"
            "</extensions></wpt><wpt lat=\"2\" lon=\"2\"><name>V</name><name xmlns=\"urn:other\">Y</name>"
            "</wpt>") << "W:W@1,1 W:V@2,2 out:1";
        QTest::newRow("a ride's own values in extensions") << QByteArray(fixtureBytes("gpx/ride-extensions~hand.gpx"))
                                                           << "T:Ride[46.5,7.5^1000 46.501,7.501^1002] out:0";
        // All three kinds are expected from this file, so every reader has to accept the other
        // spelling of the namespace, whichever kind it reads.
        QTest::newRow("GPX 1.1's namespace written with https")
            << QByteArray(fixtureBytes("gpx/https-namespace~hand.gpx"))
            << "W:Hut@46.5,7.5 R:Pass[46.5,7.5 46.6,7.6] T:Climb[46.5,7.5^900] out:0";
        // A default namespace reaches down to the elements inside, so the waypoint and the track
        // belong to urn:x too. The count is 1 for the whole tree, not one for each element in it.
        QTest::newRow("a root of another namespace")
            << QByteArray("<doc xmlns=\"urn:x\"><wpt lat=\"1\" lon=\"1\"><name>W</name></wpt><trk><name>T</name>"
                          "<trkseg><trkpt lat=\"2\" lon=\"2\"/></trkseg></trk></doc>")
            << "out:1";
        // The elements inside x inherit its namespace, while the one inside f:y is put back into
        // GPX's by its own xmlns but has a parent that is no GPX. None of them may be read. Own,
        // between the two, must be.
        QTest::newRow("GPX's names inside an element of another namespace") << document(
            "<x xmlns=\"urn:x\"><wpt lat=\"1\" lon=\"1\"><name>W</name></wpt><trk><name>T</name>"
            "<trkseg><trkpt lat=\"2\" lon=\"2\"/></trkseg></trk></x><wpt lat=\"3\" lon=\"3\"><name>Own"
            "</name></wpt><f:y xmlns:f=\"urn:f\"><wpt xmlns=\"http://www.topografix.com/GPX/1/1\" "
            "lat=\"4\" lon=\"4\"><name>In</name></wpt></f:y>") << "W:Own@3,3 out:1";
        // The waypoint 2,2 counts as one together with the 3,3 inside it, because what is left out
        // is skipped whole. The nested route point is the second, so the count is 2 and not 3.
        QTest::newRow("several out of place, one inside another counted once")
            << document("<wpt lat=\"1\" lon=\"1\"><name>W</name><wpt lat=\"2\" lon=\"2\"><wpt lat=\"3\" lon=\"3\"/>"
                        "</wpt></wpt><rte><name>R</name><rtept lat=\"4\" lon=\"4\"><rtept lat=\"5\" lon=\"5\"/>"
                        "</rtept></rte>")
            << "W:W@1,1 R:R[4,4] out:2";
        // The prefix is free to choose and only the namespace behind it counts, so a reader that
        // compared names with "wpt" or with one fixed prefix would find nothing here.
        QTest::newRow("GPX 1.1 under a prefix")
            << QByteArray("<?xml version=\"1.0\"?>\n<g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\" "
                          "version=\"1.1\" creator=\"t\"><g:wpt lat=\"1\" lon=\"1\"><g:name>W</g:name></g:wpt>"
                          "<g:rte><g:name>R</g:name><g:rtept lat=\"2\" lon=\"2\"/></g:rte><g:trk><g:name>T</g:name>"
                          "<g:trkseg><g:trkpt lat=\"3\" lon=\"3\"><g:ele>7</g:ele></g:trkpt></g:trkseg></g:trk>"
                          "</g:gpx>\n")
            << "W:W@1,1 R:R[2,2] T:T[3,3^7] out:0";
        // The prefixes h and k stand for the same namespace. The route opens with k and holds a
        // point written with h, so the two must be taken as one vocabulary within one element.
        QTest::newRow("GPX 1.0 under a prefix, the prefix declared again inside")
            << QByteArray("<h:gpx xmlns:h=\"http://www.topografix.com/GPX/1/0\" version=\"1.0\" creator=\"t\">"
                          "<h:wpt lat=\"1\" lon=\"1\"><h:name>W</h:name></h:wpt>"
                          "<k:rte xmlns:k=\"http://www.topografix.com/GPX/1/0\"><k:name>R</k:name>"
                          "<h:rtept lat=\"2\" lon=\"2\"/></k:rte></h:gpx>")
            << "W:W@1,1 R:R[2,2] out:0";
        // The root declares no namespace at all, and its plain elements are read all the same. The
        // element with the undeclared prefix is passed over and, as the 0 says, not counted
        // either.
        QTest::newRow("a prefix no namespace stands for is no GPX")
            << QByteArray("<gpx version=\"1.1\" creator=\"t\"><g:wpt lat=\"1\" lon=\"1\"><g:name>W</g:name>"
                          "</g:wpt><wpt lat=\"2\" lon=\"2\"><name>Plain</name></wpt></gpx>")
            << "W:Plain@2,2 out:0";
        QTest::newRow("GPX elements of another namespace are no GPX")
            << document("<wpt xmlns=\"urn:other\" lat=\"1\" lon=\"1\"><name>Other</name></wpt>"
                        "<wpt lat=\"2\" lon=\"2\"><name>Own</name></wpt>")
            << "W:Own@2,2 out:1";
        // The second waypoint lacks a latitude, the third has a longitude that is no number, the
        // fourth has neither. They stand where waypoints belong, so they are dropped without
        // counting as out of place. The checklist test below counts them by themselves.
        QTest::newRow("waypoints without a valid position")
            << document("<wpt lat=\"1\" lon=\"1\"><name>A</name></wpt><wpt lon=\"2\"><name>No latitude</name></wpt>"
                        "<wpt lat=\"1\" lon=\"x\"><name>Not a number</name></wpt><wpt/>"
                        "<wpt lat=\"3\" lon=\"3\"><name>B</name></wpt>")
            << "W:A@1,1 W:B@3,3 out:0";
    }

    void everyReaderReadsTheSamePoints()
    {
        QFETCH(QByteArray, gpx);
        QFETCH(QString, expected);

        // The order of the checks does not matter, but QCOMPARE leaves the test at the first
        // difference, so a row that fails here says nothing about the readers after it.
        QCOMPARE(byImport(gpx), expected);
        QCOMPARE(byAnalysis(gpx), countsOf(expected));
        // The preview reads all three kinds, so only() does no more here than change the count to
        // -1, and the elevations are then taken out.
        QCOMPARE(byPreview(gpx), withoutElevations(only(expected, { "W", "R", "T" })));
        QCOMPARE(byTrackLog(gpx), only(expected, { "T" }));
        QCOMPARE(byPackageReader(gpx), only(expected, { "W" }));
    }

    // The wizard's first step says what was left out, and why, in its checklist; and counts
    // the waypoints its pages show.
    void theChecklistSaysHowManyElementsWereLeftOut_data()
    {
        QTest::addColumn<QByteArray>("gpx");
        // The lines are compared as a list, so their order counts as well: elements out of place
        // come before waypoints without a position.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("waypoints");
        QTest::newRow("none") << document("<wpt lat=\"1\" lon=\"1\"/>") << QStringList() << "1 Waypoint(s)";
        QTest::newRow("one") << document("<wpt lat=\"1\" lon=\"1\"><wpt lat=\"2\" lon=\"2\"/></wpt>")
                             << QStringList { QStringLiteral("1 element out of place was left out") }
                             << "1 Waypoint(s)";
        // The segment inside a segment is one and the gpx directly inside the waypoint is the
        // other. The gpx inside the extensions is not counted, or the line would say 3.
        QTest::newRow("two")
            << document("<trk><trkseg><trkseg/></trkseg></trk><wpt lat=\"1\" lon=\"1\"><gpx/><extensions><gpx/>"
                        "</extensions></wpt>")
            << QStringList { QStringLiteral("2 elements out of place were left out") } << "1 Waypoint(s)";
        QTest::newRow("a waypoint without a position")
            << document("<wpt lat=\"1\" lon=\"1\"/><wpt lat=\"1\"/>")
            << QStringList { QStringLiteral("1 waypoint without a valid position was left out") }
            << "1 Waypoint(s)";
        // Latitude ends at -90 and longitude at 180, so -90.5 and 181 are numbers but no
        // positions. With the empty waypoint that makes three, and the nested one is counted in
        // the other line only.
        QTest::newRow("three waypoints without a valid position, one element out of place")
            << document("<wpt lat=\"1\" lon=\"1\"><wpt lat=\"2\" lon=\"2\"/></wpt><wpt lat=\"-90.5\" lon=\"1\"/>"
                        "<wpt lat=\"1\" lon=\"181\"/><wpt/>")
            << QStringList { QStringLiteral("1 element out of place was left out"),
                   QStringLiteral("3 waypoints without a valid position were left out") }
            << "1 Waypoint(s)";
        // With no waypoint left the line reads just "Waypoints", without a number. A waypoint that
        // was dropped must not be counted as present.
        QTest::newRow("no waypoint with a position")
            << document("<wpt><name>Somewhere</name></wpt>")
            << QStringList { QStringLiteral("1 waypoint without a valid position was left out") } << "Waypoints";
        QTest::newRow("a ride's own values in extensions")
            << QByteArray(fixtureBytes("gpx/ride-extensions~hand.gpx")) << QStringList() << "Waypoints";
    }

    void theChecklistSaysHowManyElementsWereLeftOut()
    {
        QFETCH(QByteArray, gpx);
        QFETCH(QStringList, lines);
        QFETCH(QString, waypoints);
        const GPXAnalysisResult result = GPXAnalysisParser(QStringLiteral("shape.gpx"), 10).parse(gpx);
        QStringList leftOut;
        QStringList waypointLines;
        // The hints left out are picked by state and the waypoint line by kind, so the checklist
        // may hold other hints without disturbing this test.
        for (const AnalysisHint& hint : result.hints) {
            if (hint.state == AnalysisHint::State::leftOut)
                leftOut << hint.key.displayText();
            if (hint.key.kind() == AnalysisHintKey::Kind::waypointsPresent)
                waypointLines << hint.key.displayText();
        }
        QCOMPARE(leftOut, lines);
        // Comparing with a list of one also checks that the checklist has exactly one waypoint
        // line, even when there are no waypoints.
        QCOMPARE(waypointLines, QStringList { waypoints });
    }
};

// Runs with a QCoreApplication, so no display is needed. The class with Q_OBJECT is defined in
// this .cpp, which is why the moc output is included below it.
QTEST_GUILESS_MAIN(GPXDocumentReadersTest)
#include "tst_GPXDocumentReaders.moc"
