/*
 * Builds GPX documents in memory as UTF-8 text, and a list of saved waypoints to compare with
 * them. Everything is computed from loop counters, with nothing random or read from outside, so
 * each run gets the same bytes and timings stay comparable. The functions share no state, but
 * navigatorWaypoints() repeats the point names and coordinate formulas of routeHeavyFile(), so the
 * two have to change together or the duplicates disappear.
 */
#pragma once

// The GPX files the wizard's benchmarks load, and the navigator's waypoints they are
// checked against.
#include "model/GPXImportSession.h"

#include <QByteArray>
#include <QLatin1Char>
#include <QList>
#include <QString>

namespace wl::bench {

// About 20 MB: 1,000 waypoints, 50 routes of 100 points and one track of 190,000 points
// (`trackPoints`; 500,000 make about 50 MB).
inline QByteArray largeFile(int trackPoints = 190000)
{
    QByteArray gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"bench\">\n";
    for (int i = 0; i < 1000; ++i)
        gpx += QStringLiteral("<wpt lat=\"%1\" lon=\"%2\"><name>Waypoint %3</name><sym>Flag, Blue</sym></wpt>\n")
                   .arg(46.0 + i * 0.0001, 0, 'f', 7)
                   .arg(8.0 + i * 0.0001, 0, 'f', 7)
                   .arg(i)
                   .toUtf8();
    for (int r = 0; r < 50; ++r) {
        gpx += QStringLiteral("<rte><name>Route %1</name>\n").arg(r).toUtf8();
        for (int i = 0; i < 100; ++i)
            gpx += QStringLiteral("<rtept lat=\"%1\" lon=\"%2\"><name>Point %3</name></rtept>\n")
                       .arg(45.0 + r * 0.01 + i * 0.0001, 0, 'f', 7)
                       .arg(7.0 + i * 0.0001, 0, 'f', 7)
                       .arg(i)
                       .toUtf8();
        gpx += "</rte>\n";
    }
    gpx += "<trk><name>Long ride</name><trkseg>\n";
    // Seconds and minutes come from the index while the hour stays 08, so times repeat every 3,600
    // points: point 3661 is stamped 08:01:01, like point 61. The heights climb from 500 to 1499
    // and start again. With `trackPoints` at 0 the segment is simply empty.
    for (int i = 0; i < trackPoints; ++i)
        gpx += QStringLiteral("<trkpt lat=\"%1\" lon=\"%2\"><ele>%3</ele><time>2026-05-01T08:%4:%5Z</time></trkpt>\n")
                   .arg(45.0 + i * 0.00001, 0, 'f', 7)
                   .arg(7.0 + i * 0.00001, 0, 'f', 7)
                   .arg(500.0 + (i % 1000), 0, 'f', 1)
                   .arg((i / 60) % 60, 2, 10, QLatin1Char('0'))
                   .arg(i % 60, 2, 10, QLatin1Char('0'))
                   .toUtf8();
    gpx += "</trkseg></trk>\n</gpx>\n";
    return gpx;
}

// A route-heavy file of about 13 MB: 40 routes of 1,000 points each, every point with its
// road-snapping points, a few waypoints and a short track.
inline QByteArray routeHeavyFile()
{
    QByteArray gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"bench\" "
                     "xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\" "
                     "xmlns:trp=\"http://www.garmin.com/xmlschemas/TripExtensions/v1\">\n";
    for (int i = 0; i < 20; ++i)
        gpx += QStringLiteral("<wpt lat=\"%1\" lon=\"%2\"><name>Stop %3</name><sym>Flag, Blue</sym></wpt>\n")
                   .arg(46.0 + i * 0.001, 0, 'f', 7)
                   .arg(8.0 + i * 0.001, 0, 'f', 7)
                   .arg(i)
                   .toUtf8();
    for (int r = 0; r < 40; ++r) {
        // The route's name counts from 1 but its points' names from 0: "Day 1" holds "Point 0-0"
        // to "Point 0-999". navigatorWaypoints() relies on the zero-based form.
        gpx += QStringLiteral("<rte><name>Day %1</name>\n").arg(r + 1).toUtf8();
        for (int i = 0; i < 1000; ++i) {
            // Kept in variables because the road-snapping points below are offset from the same
            // position.
            const double lat = 45.0 + r * 0.05 + i * 0.00005;
            const double lon = 7.0 + i * 0.00005;
            gpx += QStringLiteral("<rtept lat=\"%1\" lon=\"%2\"><name>Point %3-%4</name><extensions>")
                       .arg(lat, 0, 'f', 7)
                       .arg(lon, 0, 'f', 7)
                       .arg(r)
                       .arg(i)
                       .toUtf8();
            // Points 0, 10, 20 and so on become via points, 100 in a route; the other 900 are
            // shaping points.
            gpx += i % 10 == 0 ? "<trp:ViaPoint><trp:CalculationMode>FasterTime</trp:CalculationMode></trp:ViaPoint>"
                               : "<trp:ShapingPoint/>";
            gpx += "<gpxx:RoutePointExtension><gpxx:Subclass>000000000000FFFFFFFFFFFFFFFFFFFFFFFF</gpxx:Subclass>";
            // Route points lie 0.00005 degrees apart, so offsets of 0.00001 to 0.00003 put these
            // three between this point and the next.
            for (int k = 1; k <= 3; ++k)
                gpx += QStringLiteral("<gpxx:rpt lat=\"%1\" lon=\"%2\"/>")
                           .arg(lat + k * 0.00001, 0, 'f', 7)
                           .arg(lon + k * 0.00001, 0, 'f', 7)
                           .toUtf8();
            gpx += "</gpxx:RoutePointExtension></extensions></rtept>\n";
        }
        gpx += "</rte>\n";
    }
    gpx += "<trk><name>Short ride</name><trkseg>\n";
    for (int i = 0; i < 2000; ++i)
        gpx += QStringLiteral("<trkpt lat=\"%1\" lon=\"%2\"><ele>500.0</ele></trkpt>\n")
                   .arg(45.0 + i * 0.00001, 0, 'f', 7)
                   .arg(7.0 + i * 0.00001, 0, 'f', 7)
                   .toUtf8();
    gpx += "</trkseg></trk>\n</gpx>\n";
    return gpx;
}

// A navigator holding 1,000 waypoints; every tenth carries the name of a route point of
// the route-heavy file (half of them at its position), so the duplicate marks have work.
inline QList<wl::ExistingDeviceWaypoint> navigatorWaypoints()
{
    QList<wl::ExistingDeviceWaypoint> waypoints;
    for (int i = 0; i < 1000; ++i) {
        if (i % 10 == 0) {
            // Spreads the matches over the routes: `i` ends at 990 here, so `r` runs from 0 to 39,
            // the routes the file has.
            const int r = i / 25;
            const int p = i % 1000;
            // Multiples of 20 sit on the route point, the other tens 0.01 degrees north of it. For
            // example, 40 gives "Point 1-40" at 45.052, 7.002, as in the file, while 30 gives
            // "Point 1-30" at 45.0615 instead of 45.0515.
            const double shift = i % 20 == 0 ? 0.0 : 0.01;
            waypoints.append({ QStringLiteral("Point %1-%2").arg(r).arg(p), 45.0 + r * 0.05 + p * 0.00005 + shift,
                7.0 + p * 0.00005 });
        } else {
            // These match nothing in the route-heavy file: its names differ and its latitudes stay
            // below 47.
            waypoints.append({ QStringLiteral("Saved place %1").arg(i), 47.0 + i * 0.001, 9.0 + i * 0.001 });
        }
    }
    return waypoints;
}

} // namespace wl::bench
