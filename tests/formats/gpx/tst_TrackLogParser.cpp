/*
 * Runs small GPX texts through TrackLogParserDelegate and checks the sessions, points, distances,
 * times, statistics and errors that come out. Most tests write only the track part; helpers put it
 * inside a complete document, parse it on the calling thread and hand back the sessions or a
 * single point. Data tables hold plain doubles with NaN for an absent value, turned into an empty
 * optional just before comparing. Expected distances are either whole degrees along the equator or
 * a sum over the parsed coordinates. The last tests go through the asynchronous calls and real
 * files, where errors have to reach whoever awaits the task.
 */
#include "formats/gpx/GPXFileLimits.h"
#include "formats/gpx/GPXFileReadError.h"
#include "formats/gpx/GeodesicDistance.h"
#include "formats/gpx/TrackLogParserDelegate.h"
#include "formats/gpx/TrackLogParserError.h"
#include "platform/CLocale.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QTemporaryDir>

#include <cmath>
#include <limits>

using namespace wl;

namespace {

// One degree of longitude along the equator of the WGS84 ellipsoid: its radius times pi/180.
constexpr double equatorDegree = 6378137.0 * M_PI / 180.0;

// The default namespace is GPX's, so an unprefixed element in a test body is a GPX element, even
// inside extensions, unless it declares another. Bodies may use the two prefixes declared here;
// any other has to be declared in the body itself.
const QByteArray gpxStart = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<gpx version=\"1.1\" creator=\"zumo XT2\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
                            "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v2\" "
                            "xmlns:tmx=\"http://www.garmin.com/xmlschemas/TrackMotoExtension/v1\">\n";

QByteArray wrap(const QByteArray& body)
{
    // The body goes in unescaped, so it must be well-formed by itself unless the test wants the
    // parse to fail.
    return gpxStart + body + "\n</gpx>\n";
}

// A parse error is not caught here: it leaves as an exception, so a test that gets a list back
// also knows that the document was accepted.
QList<TrackLogSession> read(const QByteArray& body)
{
    return TrackLogParserDelegate::parse(wrap(body));
}

// One track, one segment, one point with the given children.
TrackLogPoint readPoint(const QByteArray& children, const QByteArray& attributes = "lat=\"45\" lon=\"7\"")
{
    const auto sessions = read("<trk><trkseg><trkpt " + attributes + ">" + children + "</trkpt></trkseg></trk>");
    // QCOMPARE and QVERIFY leave a function with a bare return, which one that returns a point
    // cannot do. So a wrong count ends the whole program here, before an index past the end is
    // used.
    if (sessions.size() != 1 || sessions[0].points.size() != 1)
        qFatal("expected one point");
    return sessions[0].points[0];
}

QDateTime utc(const char* text)
{
    // The text needs a Z or an offset: without one Qt reads it as local time, and the result would
    // depend on the machine's time zone.
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs).toUTC();
}

// Lets a column of plain doubles say "no value". NaN differs even from itself, so it has to become
// an empty optional before it can be compared with a field that is expected to be absent.
std::optional<double> opt(double value)
{
    return std::isnan(value) ? std::nullopt : std::optional<double>(value);
}

// Sets just the three values the statistics tests vary; the other fields keep their defaults.
TrackLogPoint point(std::optional<double> speed, std::optional<double> lean, std::optional<double> elevation)
{
    TrackLogPoint p;
    p.speed = speed;
    p.lean = lean;
    p.elevation = elevation;
    return p;
}

constexpr double none = std::numeric_limits<double>::quiet_NaN();

// `count` points of a winding track starting `from` points into it, as trkpt elements.
QByteArray windingPoints(int from, int count)
{
    QByteArray out;
    // The index counts from the start of the whole track, so calls with adjoining ranges continue
    // one line: point 5000 lies at latitude 46.5 whichever call writes it. Latitude grows by
    // 0.0001 degrees a point, which leaves room for about 440,000 points before it passes 90.
    for (int i = from; i < from + count; ++i)
        out += cformat("<trkpt lat=\"%.7f\" lon=\"%.7f\"/>", 46.0 + 0.0001 * i, 7.0 + 0.0003 * std::sin(i * 0.1))
                   .toUtf8();
    return out;
}

// The distances of the points as one pass from the first leg to the last gives them,
// going on from `start`.
QList<double> distancesAlong(const QList<TrackLogPoint>& points, double start)
{
    QList<double> out;
    double total = start;
    for (qsizetype i = 0; i < points.size(); ++i) {
        // Adding floating-point numbers in another order can change the last bits, so the legs are
        // added strictly one after the other. The first point has no leg and gets `start` itself.
        if (i > 0)
            total += geodesicDistance(points[i - 1].coordinate, points[i].coordinate);
        out << total;
    }
    return out;
}

// Gathers the distances so that they can be compared as a list. QCOMPARE allows two single doubles
// a small difference, but compares the elements of two lists with ==, which is what an exact check
// needs.
QList<double> distancesOf(const QList<TrackLogPoint>& points)
{
    QList<double> out;
    for (const TrackLogPoint& p : points)
        out << p.distanceFromStart;
    return out;
}

} // namespace

// QtTest runs a test once for each row of the function with the same name and the suffix _data. A
// column's name and type must match the QFETCH that reads it. A failed check returns from the test
// function, so later lines may rely on the earlier checks of the same row.
class TrackLogParserTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void sessionsOfARide()
    {
        // The first track has two segments, which must become one session. The metadata name and
        // the route stand around the tracks to show that neither gives a session or a name.
        const auto sessions = read(
            "<metadata><name>Log</name></metadata>"
            "<trk><name> Morning ride </name><trkseg>"
            "<trkpt lat=\"0\" lon=\"0\"><ele>120.5</ele><time>2024-05-01T08:00:00Z</time><extensions>"
            "<gpxtpx:TrackPointExtension><gpxtpx:speed>12.5</gpxtpx:speed><gpxtpx:course>90</gpxtpx:course>"
            "</gpxtpx:TrackPointExtension><tmx:TrackMotoExtension><tmx:lean>-12.5</tmx:lean><tmx:accel>0.3</tmx:accel>"
            "<tmx:timestamp_ms>250</tmx:timestamp_ms></tmx:TrackMotoExtension></extensions></trkpt>"
            "<trkpt lat=\"0\" lon=\"1\"><ele>80</ele><time>2024-05-01T08:30:00Z</time></trkpt>"
            "</trkseg><trkseg>"
            "<trkpt lat=\"0\" lon=\"2\"><time>2024-05-01T09:00:00.500+01:00</time></trkpt>"
            "</trkseg></trk>"
            "<rte><name>Not a ride</name><rtept lat=\"1\" lon=\"1\"/></rte>"
            "<trk><trkseg><trkpt lat=\"10\" lon=\"10\"/></trkseg></trk>");
        QCOMPARE(sessions.size(), 2);

        const TrackLogSession& ride = sessions[0];
        QCOMPARE(ride.name, std::optional<QString>(QStringLiteral("Morning ride")));
        QCOMPARE(ride.points.size(), 3);
        const TrackLogPoint& first = ride.points[0];
        QCOMPARE(first.coordinate, (Coordinate { 0, 0 }));
        QCOMPARE(first.elevation, opt(120.5));
        // The extension's milliseconds are added to the time element: 08:00:00 plus 250 ms.
        QCOMPARE(first.timestamp, std::optional<QDateTime>(utc("2024-05-01T08:00:00.250Z")));
        QCOMPARE(first.distanceFromStart, 0.0);
        QCOMPARE(first.speed, opt(12.5));
        QCOMPARE(first.course, opt(90));
        QCOMPARE(first.lean, opt(-12.5));
        QCOMPARE(first.accel, opt(0.3));
        QCOMPARE(first.timestampMs, std::optional<qint64>(250));
        // The distance runs on across the segment boundary.
        QVERIFY(std::abs(ride.points[1].distanceFromStart - equatorDegree) < 1e-6);
        // The points lie on the equator one degree apart, so each leg is about 111,319.49 metres
        // and the third point is two legs from the start.
        QVERIFY(std::abs(ride.points[2].distanceFromStart - 2 * equatorDegree) < 1e-6);
        QCOMPARE(ride.totalDistance, ride.points[2].distanceFromStart);
        QCOMPARE(ride.startDate, std::optional<QDateTime>(utc("2024-05-01T08:00:00.250Z")));
        // The end is the last point's time, not the latest one: 09:00:00.500 at +01:00 is
        // 08:00:00.500 in UTC, earlier than the middle point's 08:30. Less the start at .250, that
        // leaves the duration of 0.25 seconds.
        QCOMPARE(ride.endDate, std::optional<QDateTime>(utc("2024-05-01T08:00:00.500Z")));
        QCOMPARE(ride.duration, opt(0.25));
        QCOMPARE(ride.statistics.maxSpeed, opt(12.5));
        QCOMPARE(ride.statistics.maxLeanLeft, opt(-12.5));
        // Negative leans count as left and positive ones as right. The only lean here is -12.5, so
        // the right side stays absent instead of becoming 0.
        QCOMPARE(ride.statistics.maxLeanRight, std::nullopt);
        QCOMPARE(ride.statistics.highestElevation, opt(120.5));
        QCOMPARE(ride.statistics.highestElevationPointIndex, std::optional<qint64>(0));
        QCOMPARE(ride.statistics.lowestElevation, opt(80));
        // Indexes count through the points of all the track's segments. The third point has no
        // elevation, so the lowest is 80 at index 1.
        QCOMPARE(ride.statistics.lowestElevationPointIndex, std::optional<qint64>(1));

        // One point: no distance, no times, a fresh id.
        const TrackLogSession& single = sessions[1];
        QCOMPARE(single.name, std::nullopt);
        QCOMPARE(single.points.size(), 1);
        QCOMPARE(single.totalDistance, 0.0);
        QCOMPARE(single.startDate, std::nullopt);
        QCOMPARE(single.duration, std::nullopt);
        QCOMPARE(single.statistics, TrackLogStatistics {});
        QVERIFY(!single.id.isNull() && single.id != ride.id);
    }

    // A track without a usable point gives no session at all, not an empty one, and none of these
    // documents is an error.
    void noSessions_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no tracks") << QByteArray("<wpt lat=\"1\" lon=\"2\"/><rte><rtept lat=\"1\" lon=\"2\"/></rte>");
        QTest::newRow("empty track") << QByteArray("<trk><name>Empty</name><trkseg/></trk>");
        QTest::newRow("point outside a segment") << QByteArray("<trk><trkpt lat=\"1\" lon=\"2\"/></trk>");
        // Each point breaks one rule: a coordinate missing, a space before or after the number, a
        // decimal comma, not a number, or out of range. Coordinates are not trimmed, unlike the
        // text of an ele element.
        QTest::newRow("points without both coordinates")
            << QByteArray("<trk><trkseg><trkpt lat=\"1\"/><trkpt lon=\"2\"/><trkpt lat=\" 1\" lon=\"2\"/>"
                          "<trkpt lat=\"1\" lon=\"2 \"/><trkpt lat=\"1,5\" lon=\"2\"/><trkpt lat=\"nan\" lon=\"2\"/>"
                          "<trkpt lat=\"91\" lon=\"2\"/><trkpt lat=\"1\" lon=\"-180.5\"/></trkseg></trk>");
        // The root does not declare the prefix g, yet the document must still parse: the elements
        // are passed over and no error is raised.
        QTest::newRow("GPX 1.0 style points with prefixed names")
            << QByteArray("<g:trk><g:trkpt lat=\"1\" lon=\"2\"/></g:trk>");
    }
    void noSessions()
    {
        QFETCH(QByteArray, body);
        QCOMPARE(read(body).size(), 0);
    }

    void droppedPointLeavesTheDistanceAlone()
    {
        // The middle point has a readable latitude but no readable longitude. Were it kept in any
        // form, the way over latitude 5 would make the total far longer than the one degree
        // between its neighbours.
        const auto sessions = read("<trk><trkseg><trkpt lat=\"0\" lon=\"0\"/><trkpt lat=\"5\" lon=\"x\"/>"
                                   "<trkpt lat=\"0\" lon=\"1\"/></trkseg></trk>");
        QCOMPARE(sessions.size(), 1);
        QCOMPARE(sessions[0].points.size(), 2);
        QVERIFY(std::abs(sessions[0].totalDistance - equatorDegree) < 1e-6);
    }

    // GPX's elements by their namespace under any prefix; extension elements by their
    // local name in any namespace.
    void elementsMatchByNamespace()
    {
        // The speed takes urn:tpx from its block's default namespace, while the lean is in urn:z
        // inside a block in urn:y. A value and its block therefore need not share a namespace.
        const auto sessions
            = read("<x:trk xmlns:x=\"http://www.topografix.com/GPX/1/1\" xmlns:y=\"urn:y\" xmlns:z=\"urn:z\">"
                   "<x:name>Prefixed</x:name><x:trkseg><x:trkpt lat=\"1\" lon=\"2\"><x:ele>5</x:ele>"
                   "<x:extensions><TrackPointExtension xmlns=\"urn:tpx\"><speed>3</speed></TrackPointExtension>"
                   "<y:TrackMotoExtension><z:lean>4</z:lean></y:TrackMotoExtension></x:extensions>"
                   "</x:trkpt></x:trkseg></x:trk>");
        QCOMPARE(sessions.size(), 1);
        QCOMPARE(sessions[0].name, std::optional<QString>(QStringLiteral("Prefixed")));
        const TrackLogPoint& p = sessions[0].points[0];
        QCOMPARE(p.elevation, opt(5));
        QCOMPARE(p.speed, opt(3));
        QCOMPARE(p.lean, opt(4));
    }

    void pointValues_data()
    {
        QTest::addColumn<QByteArray>("children");
        QTest::addColumn<double>("elevation");
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("course");
        QTest::addColumn<double>("lean");
        QTest::addColumn<double>("accel");
        QTest::newRow("nothing") << QByteArray() << none << none << none << none << none;
        QTest::newRow("elevation trimmed")
            << QByteArray("<ele>\n  -12.25 \n</ele>") << -12.25 << none << none << none << none;
        // A comma, an infinity, an empty text and a number that breaks off each leave just their
        // own value absent. The point stays, since readPoint insists on getting one.
        QTest::newRow("unreadable values")
            << QByteArray("<ele>high</ele><extensions><gpxtpx:TrackPointExtension><gpxtpx:speed>1,5</gpxtpx:speed>"
                          "<gpxtpx:course>inf</gpxtpx:course></gpxtpx:TrackPointExtension><tmx:TrackMotoExtension>"
                          "<tmx:lean></tmx:lean><tmx:accel>0x</tmx:accel></tmx:TrackMotoExtension></extensions>")
            << none << none << none << none << none;
        QTest::newRow("GPX 1.0 speed and course children are ignored")
            << QByteArray("<speed>9</speed><course>180</course>") << none << none << none << none << none;
        // The unprefixed names would match by local name, so it is the parent element alone that
        // rules them out: speed and course count only in TrackPointExtension, lean and accel only
        // in TrackMotoExtension, and none directly under extensions.
        QTest::newRow("values in the wrong block are ignored")
            << QByteArray("<extensions><gpxtpx:TrackPointExtension><lean>-20</lean><accel>1</accel>"
                          "</gpxtpx:TrackPointExtension><tmx:TrackMotoExtension><speed>9</speed><course>1</course>"
                          "</tmx:TrackMotoExtension><speed>8</speed><lean>5</lean></extensions>")
            << none << none << none << none << none;
        // The inner ele is in GPX's namespace too, by the root's default, so only its place keeps
        // 9000 from replacing 7.
        QTest::newRow("ele inside the extensions is ignored")
            << QByteArray("<ele>7</ele><extensions><ele>9000</ele></extensions>") << 7.0 << none << none << none
            << none;
        QTest::newRow("extension blocks outside the extensions element are ignored")
            << QByteArray("<gpxtpx:TrackPointExtension><gpxtpx:speed>9</gpxtpx:speed></gpxtpx:TrackPointExtension>")
            << none << none << none << none << none;
        QTest::newRow("all values, other extension values ignored")
            << QByteArray("<ele>1.5</ele><extensions><gpxtpx:TrackPointExtension><gpxtpx:hr>140</gpxtpx:hr>"
                          "<gpxtpx:speed>27.8</gpxtpx:speed><gpxtpx:course>359.9</gpxtpx:course>"
                          "</gpxtpx:TrackPointExtension><tmx:TrackMotoExtension><tmx:lean>33</tmx:lean>"
                          "<tmx:accel>-0.25</tmx:accel><tmx:temp>21</tmx:temp></tmx:TrackMotoExtension></extensions>")
            << 1.5 << 27.8 << 359.9 << 33.0 << -0.25;
    }
    void pointValues()
    {
        QFETCH(QByteArray, children);
        QFETCH(double, elevation);
        QFETCH(double, speed);
        QFETCH(double, course);
        QFETCH(double, lean);
        QFETCH(double, accel);
        const TrackLogPoint p = readPoint(children);
        QCOMPARE(p.elevation, opt(elevation));
        QCOMPARE(p.speed, opt(speed));
        QCOMPARE(p.course, opt(course));
        QCOMPARE(p.lean, opt(lean));
        QCOMPARE(p.accel, opt(accel));
    }

    void timestamps_data()
    {
        QTest::addColumn<QByteArray>("children");
        QTest::addColumn<QString>("timestamp"); // empty: none
        QTest::addColumn<QString>("timestampMs"); // empty: none
        const auto moto = [](const char* ms) {
            return QByteArray("<extensions><tmx:TrackMotoExtension><tmx:timestamp_ms>") + ms
                + "</tmx:timestamp_ms></tmx:TrackMotoExtension></extensions>";
        };
        QTest::newRow("whole seconds") << QByteArray("<time>2024-05-01T10:00:00Z</time>") << "2024-05-01T10:00:00.000Z"
                                       << QString();
        QTest::newRow("fractional seconds")
            << QByteArray("<time>2024-05-01T10:00:00.250Z</time>") << "2024-05-01T10:00:00.250Z" << QString();
        QTest::newRow("offset") << QByteArray("<time>2024-05-01T12:00:00+02:00</time>") << "2024-05-01T10:00:00.000Z"
                                << QString();
        // A time without a zone is dropped, not taken as local time or UTC, and the point remains
        // without a timestamp.
        QTest::newRow("no zone") << QByteArray("<time>2024-05-01T10:00:00</time>") << QString() << QString();
        QTest::newRow("space for T") << QByteArray("<time>2024-05-01 10:00:00Z</time>") << QString() << QString();
        QTest::newRow("time inside extensions is ignored")
            << QByteArray("<extensions><time>2024-05-01T10:00:00Z</time></extensions>") << QString() << QString();
        QTest::newRow("milliseconds added")
            << QByteArray("<time>2024-05-01T10:00:00Z</time>") + moto("250") << "2024-05-01T10:00:00.250Z"
            << "250";
        // The text is trimmed and may carry a sign: 10:00:00.000 less 250 ms is 09:59:59.750.
        QTest::newRow("signed milliseconds")
            << QByteArray("<time>2024-05-01T10:00:00Z</time>") + moto(" -250 ") << "2024-05-01T09:59:59.750Z"
            << "-250";
        QTest::newRow("plus sign") << QByteArray("<time>2024-05-01T10:00:00Z</time>") + moto("+1500")
                                   << "2024-05-01T10:00:01.500Z"
                                   << "1500";
        QTest::newRow("milliseconds without time") << moto("250") << QString() << "250";
        // Only whole numbers are read. When the milliseconds are unreadable, the time element
        // stands as written.
        QTest::newRow("unreadable milliseconds") << QByteArray("<time>2024-05-01T10:00:00Z</time>") + moto("25.0")
                                                 << "2024-05-01T10:00:00.000Z" << QString();
        QTest::newRow("empty milliseconds")
            << QByteArray("<time>2024-05-01T10:00:00Z</time>") + moto("") << "2024-05-01T10:00:00.000Z" << QString();
        // This is 2^63, one more than a qint64 holds, so the number is unreadable and timestampMs
        // is absent. The largest qint64 in the next row is readable and is kept, although it
        // cannot be added to the time.
        QTest::newRow("milliseconds beyond 64 bits")
            << QByteArray("<time>2024-05-01T10:00:00Z</time>") + moto("9223372036854775808")
            << "2024-05-01T10:00:00.000Z" << QString();
        // A sum outside the millisecond range cannot be a time; the file's own time stays.
        QTest::newRow("milliseconds that overflow the time")
            << QByteArray("<time>2024-05-01T10:00:00Z</time>") + moto("9223372036854775807")
            << "2024-05-01T10:00:00.000Z"
            << "9223372036854775807";
        QTest::newRow("milliseconds outside the moto block are ignored") << QByteArray(
            "<time>2024-05-01T10:00:00Z</time><extensions><timestamp_ms>250</timestamp_ms>"
            "</extensions>") << "2024-05-01T10:00:00.000Z" << QString();
    }
    void timestamps()
    {
        QFETCH(QByteArray, children);
        QFETCH(QString, timestamp);
        QFETCH(QString, timestampMs);
        const TrackLogPoint p = readPoint(children);
        if (timestamp.isEmpty()) {
            QCOMPARE(p.timestamp, std::nullopt);
        } else {
            // Stops the row if there is no timestamp, before the next lines dereference it.
            QVERIFY(p.timestamp);
            QCOMPARE(p.timestamp->toString(Qt::ISODateWithMs), timestamp);
            // The text written with +02:00 must come out converted to UTC, not merely as the same
            // moment with its offset kept.
            QCOMPARE(p.timestamp->timeSpec(), Qt::UTC);
        }
        QCOMPARE(p.timestampMs, timestampMs.isEmpty() ? std::nullopt : std::optional<qint64>(timestampMs.toLongLong()));
    }

    void sessionTimes_data()
    {
        QTest::addColumn<QStringList>("times"); // per point, empty: no time element
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<double>("duration");
        // Start and end come strictly from the first and the last point. If that point has no
        // time, the search does not move on to a neighbour, and the duration, which needs both, is
        // absent too.
        QTest::newRow("first point without time") << QStringList { "", "2024-05-01T10:00:00Z", "2024-05-01T11:00:00Z" }
                                                  << QString() << "2024-05-01T11:00:00.000Z" << none;
        QTest::newRow("last point without time") << QStringList { "2024-05-01T10:00:00Z", "2024-05-01T11:00:00Z", "" }
                                                 << "2024-05-01T10:00:00.000Z" << QString() << none;
        // A gap in the middle does no harm: one and a half hours plus half a second is 5400.5
        // seconds.
        QTest::newRow("middle point without time")
            << QStringList { "2024-05-01T10:00:00Z", "", "2024-05-01T11:30:00.5Z" } << "2024-05-01T10:00:00.000Z"
            << "2024-05-01T11:30:00.500Z" << 5400.5;
        QTest::newRow("one point") << QStringList { "2024-05-01T10:00:00Z" } << "2024-05-01T10:00:00.000Z"
                                   << "2024-05-01T10:00:00.000Z" << 0.0;
    }
    void sessionTimes()
    {
        QFETCH(QStringList, times);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(double, duration);
        QByteArray body = "<trk><trkseg>";
        // An empty entry leaves out the whole time element; it does not write an empty one.
        for (const QString& t : times)
            body += "<trkpt lat=\"1\" lon=\"2\">" + (t.isEmpty() ? QByteArray() : "<time>" + t.toLatin1() + "</time>")
                + "</trkpt>";
        const auto sessions = read(body + "</trkseg></trk>");
        QCOMPARE(sessions.size(), 1);
        const auto text
            = [](const std::optional<QDateTime>& d) { return d ? d->toString(Qt::ISODateWithMs) : QString(); };
        QCOMPARE(text(sessions[0].startDate), start);
        QCOMPARE(text(sessions[0].endDate), end);
        QCOMPARE(sessions[0].duration, opt(duration));
    }

    void trackNames_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("name"); // "-": none
        const QByteArray pt = "<trkpt lat=\"1\" lon=\"2\"/>";
        QTest::newRow("name") << "<trk><name>Pass day</name><trkseg>" + pt + "</trkseg></trk>"
                              << "Pass day";
        // A name of nothing but white space is trimmed to nothing and counts as no name.
        QTest::newRow("blank name") << "<trk><name> \n\t </name><trkseg>" + pt + "</trkseg></trk>"
                                    << "-";
        QTest::newRow("name inside a point does not rename") << QByteArray(
            "<trk><name>Ride</name><trkseg><trkpt lat=\"1\" lon=\"2\"><name>Fix 1</name></trkpt>"
            "</trkseg></trk>") << "Ride";
        QTest::newRow("no name") << "<trk><trkseg>" + pt + "</trkseg></trk>"
                                 << "-";
        // The entity, the plain text and the CDATA section have to join into one name, with the
        // markup characters inside CDATA kept as text.
        QTest::newRow("entities and CDATA")
            << "<trk><name>Alps &amp; <![CDATA[<Dolomites>]]></name><trkseg>" + pt + "</trkseg></trk>"
            << "Alps & <Dolomites>";
        // The first track has a name but no points, so the only session is the second track's. It
        // would be called "First" if the name were not cleared between tracks.
        QTest::newRow("name of an earlier track does not carry over")
            << "<trk><name>First</name></trk><trk><trkseg>" + pt + "</trkseg></trk>"
            << "-";
    }
    void trackNames()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, name);
        const auto sessions = read(body);
        QCOMPARE(sessions.size(), 1);
        QCOMPARE(sessions[0].name, name == u"-" ? std::nullopt : std::optional<QString>(name));
    }

    void statistics_data()
    {
        QTest::addColumn<QList<TrackLogPoint>>("points");
        // The expected values stand in pairs, a value and the index of its point: speed, left
        // lean, right lean, highest elevation, lowest elevation.
        QTest::addColumn<TrackLogStatistics>("expected");
        QTest::newRow("no points") << QList<TrackLogPoint>() << TrackLogStatistics {};
        QTest::newRow("leans -30, 0, 25") << QList { point(std::nullopt, -30, std::nullopt),
            point(std::nullopt, 0, std::nullopt), point(std::nullopt, 25, std::nullopt) }
                                          << TrackLogStatistics { {}, {}, -30.0, 0, 25.0, 2, {}, {}, {}, {} };
        // Upright is neither left nor right, so a lean of 0 gives no maximum on either side.
        QTest::newRow("lean 0 only") << QList { point(std::nullopt, 0, std::nullopt),
            point(std::nullopt, 0, std::nullopt) }
                                     << TrackLogStatistics {};
        // Only a strictly better value may replace the one found. Speed 30 at points 1 and 2 gives
        // 1, and elevation 100 at points 0, 2 and 4 gives 0.
        QTest::newRow("ties keep the first point") << QList {
            point(20, -10, 100), point(30, -40, 50), point(30, -40, 100), point(10, 40, 50), point(5, 40, 100)
        } << TrackLogStatistics { 30.0, 1, -40.0, 1, 40.0, 3, 100.0, 0, 50.0, 1 };
        // Absent values are skipped but their points still count in the indexes. A single
        // elevation is both the highest and the lowest.
        QTest::newRow("gaps in every value") << QList { point(std::nullopt, std::nullopt, std::nullopt),
            point(std::nullopt, std::nullopt, 412.5), point(8, std::nullopt, std::nullopt),
            point(std::nullopt, -3, std::nullopt), point(std::nullopt, std::nullopt, std::nullopt) }
                                             << TrackLogStatistics { 8.0, 2, -3.0, 3, {}, {}, 412.5, 1, 412.5, 1 };
        // The search has to begin with the first value present: beginning with 0 would make 0 the
        // highest elevation here.
        QTest::newRow("negative elevations")
            << QList { point(std::nullopt, std::nullopt, -5), point(std::nullopt, std::nullopt, -20) }
            << TrackLogStatistics { {}, {}, {}, {}, {}, {}, -5.0, 0, -20.0, 1 };
        // The NaN stands first because every comparison with it is false: taken as the first
        // value, it would never be replaced by a later one.
        QTest::newRow("a value that is not a number is skipped")
            << QList { point(std::nan(""), std::nan(""), std::nan("")), point(3, 2, 1) }
            << TrackLogStatistics { 3.0, 1, {}, {}, 2.0, 1, 1.0, 1, 1.0, 1 };
    }
    void statistics()
    {
        QFETCH(QList<TrackLogPoint>, points);
        QFETCH(TrackLogStatistics, expected);
        QCOMPARE(TrackLogParserDelegate::computeStatistics(points), expected);
    }

    void malformed_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        // The cut falls among the root's namespace declarations, inside its start tag and before
        // any track.
        QTest::newRow("truncated") << wrap("<trk><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk>").left(150);
        QTest::newRow("not XML") << QByteArray("lat,lon\n1,2\n");
        // A document type is refused by itself, even though this one is well-formed and its entity
        // is never used.
        QTest::newRow("document type") << QByteArray("<!DOCTYPE gpx [<!ENTITY a \"aaaa\">]><gpx/>");
    }
    void malformed()
    {
        QFETCH(QByteArray, data);
        try {
            // QFAIL returns from the test, so the row passes only by way of the catch below. An
            // exception of another type is not caught here.
            TrackLogParserDelegate::parse(data);
            QFAIL("expected an error");
        } catch (const TrackLogParserError& e) {
            QCOMPARE(e.kind(), TrackLogParserError::Kind::parsingFailed);
            QVERIFY(!e.reason().isEmpty());
            QCOMPARE(e.errorDescription(), QStringLiteral("Failed to parse track log: ") + e.reason());
        }
    }

    // Every distance of a track, short or long, is the one the leg-by-leg sum gives, to the
    // last bit, also where each track starts with room for as many points as the one before.
    void longTracksMeasureEveryLeg_data()
    {
        QTest::addColumn<QList<int>>("trackLengths");
        QTest::newRow("short tracks") << QList<int> { 1, 2, 3 };
        // One point fewer, exactly as many and one more than 2048, and in the next row than twice
        // that, so that an error at the edge of a block shows as a wrong or missing leg.
        QTest::newRow("around one block") << QList<int> { 2047, 2048, 2049 };
        QTest::newRow("around two blocks") << QList<int> { 4095, 4096, 4097 };
        QTest::newRow("a long track after short ones") << QList<int> { 5, 1, 30011 };
        // Each track starts with room for as many points as the one before.
        QTest::newRow("tracks shorter and longer than the one before") << QList<int> { 30011, 5, 4097, 30011, 40000 };
    }
    void longTracksMeasureEveryLeg()
    {
        QFETCH(QList<int>, trackLengths);
        QByteArray body;
        int from = 0;
        for (const int length : trackLengths) {
            body += "<trk><trkseg>" + windingPoints(from, length) + "</trkseg></trk>\n";
            // Each track goes on where the one before ended, so no two share coordinates and
            // points left over from an earlier track would change the distances.
            from += length;
        }
        const auto sessions = read(body);
        QCOMPARE(sessions.size(), trackLengths.size());
        for (qsizetype t = 0; t < sessions.size(); ++t) {
            QCOMPARE(sessions[t].points.size(), trackLengths[t]);
            // The expected sum uses the parsed coordinates, so the seven decimals written to the
            // text play no part. Starting from 0 also shows that a track does not carry on the
            // total of the one before it.
            QCOMPARE(distancesOf(sessions[t].points), distancesAlong(sessions[t].points, 0));
            QCOMPARE(sessions[t].totalDistance, sessions[t].points.back().distanceFromStart);
        }
    }

    // A track that begins inside another is left out with its points; the outer track
    // keeps all of its own.
    void trackInsideATrack()
    {
        // The outer track has points 0 to 4999 and 8000 to 10499, 7500 in all. Its distance goes
        // straight from point 4999 to point 8000, so a trace of the inner 3000 would show in the
        // count or in the sums.
        const auto sessions
            = read("<trk><trkseg>" + windingPoints(0, 5000) + "<trk><trkseg>" + windingPoints(5000, 3000)
                + "</trkseg></trk></trkseg><trkseg>" + windingPoints(8000, 2500) + "</trkseg></trk>");
        QCOMPARE(sessions.size(), 1);
        const TrackLogSession& outer = sessions[0];
        QCOMPARE(outer.points.size(), 7500);
        QCOMPARE(distancesOf(outer.points), distancesAlong(outer.points, 0));
    }

    void parsesOffTheCallersThread()
    {
        const QByteArray data = wrap("<trk><trkseg><trkpt lat=\"0\" lon=\"0\"/><trkpt lat=\"0\" lon=\"1\"/>"
                                     "</trkseg></trk>");
        const auto sessions = test::awaitTask(TrackLogParserDelegate::parseConcurrently(data));
        QCOMPARE(sessions.size(), 1);
        QCOMPARE(sessions[0].points.size(), 2);
        // The root is never closed. The error arises in the task and has to come out as the same
        // exception type when the task is awaited.
        QVERIFY_THROWS_EXCEPTION(
            TrackLogParserError, test::awaitTask(TrackLogParserDelegate::parseConcurrently("<gpx>")));
    }

    void readsFiles()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("CurrentTrackLog.gpx"));
        QByteArray body = "<trk><trkseg>";
        // Running to 1000 inclusive gives 1001 points and 1000 legs of 0.001 degrees, which add up
        // to the one degree checked below. The default six significant digits of
        // QByteArray::number write these steps exactly.
        for (int i = 0; i <= 1000; ++i)
            body += "<trkpt lat=\"0\" lon=\"" + QByteArray::number(i * 0.001) + "\"/>";
        test::writeFile(path, wrap(body + "</trkseg></trk>"));
        const auto sessions = test::awaitTask(TrackLogParserDelegate::readFile(path));
        QCOMPARE(sessions.size(), 1);
        QCOMPARE(sessions[0].points.size(), 1001);
        QVERIFY(std::abs(sessions[0].totalDistance - equatorDegree) < 1e-6);

        // The two error types tell the cases apart: a file that cannot be read gives
        // GPXFileReadError, one that is read but is not a complete document gives
        // TrackLogParserError.
        QVERIFY_THROWS_EXCEPTION(
            GPXFileReadError, test::awaitTask(TrackLogParserDelegate::readFile(dir.filePath(QStringLiteral("none")))));
        test::writeFile(path, wrap("<trk>"));
        QVERIFY_THROWS_EXCEPTION(TrackLogParserError, test::awaitTask(TrackLogParserDelegate::readFile(path)));
    }

    // A log past the GPX files' limit is refused with that reason, never parsed.
    void logsPastTheLimitAreRefused_data() { test::addSizeRows(maxGPXFileSize); }
    void logsPastTheLimitAreRefused()
    {
        QFETCH(qint64, size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("CurrentTrackLog.gpx"));
        // The content breaks off inside a segment, so parsing it would end in a
        // TrackLogParserError, which the catch below does not take. Getting the read error shows
        // that the size was judged first.
        test::makeSparseFile(path, size, wrap("<trk><trkseg>"));
        try {
            test::awaitTask(TrackLogParserDelegate::readFile(path));
            QFAIL("read");
        } catch (const GPXFileReadError& error) {
            QCOMPARE(error.reason(), fileTooLargeReason(maxGPXFileSize));
        }
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code is included
// below, after the definition it needs.
WL_TEST_MAIN(TrackLogParserTest)
#include "tst_TrackLogParser.moc"
