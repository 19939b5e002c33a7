#include "formats/gpx/GeodesicDistance.h"
#include "formats/gpx/TrackProximityIndex.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

using namespace wl;

namespace {

bool bruteForceWithin(const QList<Coordinate>& track, const Coordinate& p, double tolerance)
{
    for (const Coordinate& t : track) {
        if (geodesicDistance(p, t) <= tolerance)
            return true;
    }
    return false;
}

// A position about `metres` away from `origin` in the given direction (degrees from north).
Coordinate offset(const Coordinate& origin, double metres, double bearingDegrees)
{
    const double r = 6371008.8;
    const double b = bearingDegrees * M_PI / 180.0;
    const double dLat = metres * std::cos(b) / r * 180.0 / M_PI;
    const double dLon = metres * std::sin(b) / (r * std::cos(origin.latitude * M_PI / 180.0)) * 180.0 / M_PI;
    // A long step near a pole can go round more than once.
    const double lon = std::remainder(origin.longitude + dLon, 360.0);
    return { std::clamp(origin.latitude + dLat, -90.0, 90.0), lon };
}

// A recorded ride: `count` points about `stepMetres` apart, turning a little at each.
QList<Coordinate> ride(const Coordinate& start, double bearing, double stepMetres, int count, QRandomGenerator& rng)
{
    QList<Coordinate> points { start };
    while (points.size() < count) {
        bearing += 30.0 * (rng.generateDouble() - 0.5);
        points << offset(points.back(), stepMetres * (0.5 + rng.generateDouble()), bearing);
    }
    return points;
}

} // namespace

class TrackProximityIndexTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void distances()
    {
        // One degree of latitude at the equator on WGS84.
        QVERIFY(std::abs(geodesicDistance({ 0, 0 }, { 1, 0 }) - 110574.389) < 0.01);
        QCOMPARE(geodesicDistance({ 47.5, 8.25 }, { 47.5, 8.25 }), 0.0);
    }

    // Random tracks in awkward places; every query must agree with measuring every point.
    void agreesWithBruteForce_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("tolerance");
        QTest::newRow("alps 10 m") << 46.5 << 8.0 << 10.0;
        QTest::newRow("equator 50 m") << 0.0 << 0.0 << 50.0;
        QTest::newRow("antimeridian 25 m") << -17.0 << 179.9995 << 25.0;
        QTest::newRow("antimeridian from the west 25 m") << 17.0 << -179.9995 << 25.0;
        QTest::newRow("87 degrees 10 m") << 87.0 << 10.0 << 10.0;
        QTest::newRow("88.5 degrees 10 m") << -88.5 << 10.0 << 10.0;
        QTest::newRow("near north pole 10 m") << 89.9999 << 45.0 << 10.0;
        QTest::newRow("zero tolerance") << 60.0 << 10.0 << 0.0;
        QTest::newRow("huge tolerance") << 30.0 << -100.0 << 2.0e6;
        QTest::newRow("half the earth") << 10.0 << 20.0 << 2.5e7;
        QTest::newRow("high latitude 100 m") << 79.99 << -30.0 << 100.0;
        QTest::newRow("alps 10 km") << 46.5 << 8.0 << 10000.0;
        QTest::newRow("alps 12 km") << 46.5 << 8.0 << 12000.0;
    }
    void agreesWithBruteForce()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(double, tolerance);
        QRandomGenerator rng(42);
        const Coordinate origin { latitude, longitude };
        const double spread = std::max(tolerance * 20, 500.0);
        QList<Coordinate> track;
        for (int i = 0; i < 400; ++i)
            track << offset(origin, rng.generateDouble() * spread, rng.generateDouble() * 360);
        const TrackProximityIndex index(track, tolerance);
        int within = 0;
        for (int i = 0; i < 1500; ++i) {
            // Queries cluster around track points at about the tolerance distance, where it matters.
            const Coordinate& near = track[qsizetype(rng.bounded(track.size()))];
            const double scale = std::max(tolerance, 1.0);
            const double distance = i % 3 == 0 ? scale * 0.95 * rng.generateDouble() // well inside
                                               : scale * (0.9 + 0.2 * rng.generateDouble()); // near the limit
            const Coordinate q = i % 10 == 0 ? near : offset(near, distance, rng.generateDouble() * 360);
            const bool expected = bruteForceWithin(track, q, tolerance);
            QCOMPARE(index.hasPointWithin(q), expected);
            within += expected;
        }
        QVERIFY(within > 0);
        QVERIFY(within < 1500 || tolerance >= 1e6);
    }

    // Thousands of track points on a ring just outside (or just inside) the tolerance of
    // the positions asked: the sphere cannot settle them, the ellipsoid's local metric
    // must, so no candidate is measured along the geodesic however large the ring.
    void ringNearTheToleranceNeedsNoGeodesic_data()
    {
        QTest::addColumn<int>("ringPoints");
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("latitude");
        QTest::newRow("2000 outside") << 2000 << 1.004 << 46.5;
        QTest::newRow("8000 outside") << 8000 << 1.004 << 46.5;
        QTest::newRow("8000 inside") << 8000 << 0.996 << 46.5;
        QTest::newRow("8000 outside, equator") << 8000 << 1.004 << 0.0;
    }
    void ringNearTheToleranceNeedsNoGeodesic()
    {
        QFETCH(int, ringPoints);
        QFETCH(double, factor);
        QFETCH(double, latitude);
        const double tolerance = 20.0;
        const Coordinate centre { latitude, 8.0 };
        QList<Coordinate> ring;
        for (int i = 0; i < ringPoints; ++i) {
            const double bearing = 360.0 * i / ringPoints;
            // One correction step puts the point within about 1e-5 of the distance wanted.
            const double wanted = tolerance * factor;
            const double first = geodesicDistance(centre, offset(centre, wanted, bearing));
            ring << offset(centre, wanted * wanted / first, bearing);
        }
        const bool expected = bruteForceWithin(ring, centre, tolerance);
        QCOMPARE(expected, factor < 1);
        const TrackProximityIndex index(ring, tolerance);
        for (int i = 0; i < 50; ++i)
            QCOMPARE(index.hasPointWithin(centre), expected);
        QCOMPARE(index.measuredCount(), std::uint64_t(0));
    }

    // Rides across the places where filing points by degrees is awkward: each position is
    // offered every track point within the tolerance, each once, and no other.
    void offersEveryPointWithinOnce_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("bearing");
        QTest::addColumn<double>("tolerance");
        QTest::newRow("alps") << 46.5 << 8.0 << 60.0 << 10.0;
        QTest::newRow("across the antimeridian eastwards") << -41.0 << 179.998 << 90.0 << 10.0;
        QTest::newRow("across the antimeridian westwards") << 52.0 << -179.998 << 270.0 << 30.0;
        QTest::newRow("along the antimeridian") << 10.0 << 180.0 << 0.0 << 10.0;
        QTest::newRow("across the equator and the prime meridian") << -0.001 << -0.001 << 45.0 << 10.0;
        QTest::newRow("87.9 degrees") << 87.9 << -20.0 << 0.0 << 10.0;
        QTest::newRow("over the pole") << 89.998 << 0.0 << 0.0 << 10.0;
        QTest::newRow("500 km") << 30.0 << 100.0 << 135.0 << 500000.0;
    }
    void offersEveryPointWithinOnce()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(double, bearing);
        QFETCH(double, tolerance);
        QRandomGenerator rng(5);
        const double step = std::max(tolerance / 3, 2.0);
        const QList<Coordinate> track = ride({ latitude, longitude }, bearing, step, 600, rng);
        const TrackProximityIndex index(track, tolerance);
        int offered = 0;
        int wholeCells = 0;
        for (int i = 0; i < 300; ++i) {
            const Coordinate& near = track[qsizetype(rng.bounded(track.size()))];
            const Coordinate q = offset(near, tolerance * 1.5 * rng.generateDouble(), rng.generateDouble() * 360);
            QList<std::uint32_t> expected;
            for (qsizetype t = 0; t < track.size(); ++t) {
                if (geodesicDistance(q, track[t]) <= tolerance)
                    expected << std::uint32_t(t);
            }
            QList<std::uint32_t> visited;
            index.forEachPointWithin(q, [&](std::uint32_t t) { visited << t; });
            std::sort(visited.begin(), visited.end());
            QCOMPARE(visited, expected);
            offered += int(visited.size());
            // The same points, where a cell within the tolerance whole is named as one.
            QList<std::uint32_t> inCells;
            index.forEachCellOrPointWithin(
                q,
                [&](std::uint32_t cell) {
                    ++wholeCells;
                    index.forEachPointInCell(cell, [&](std::uint32_t t) { inCells << t; });
                },
                [&](std::uint32_t t) { inCells << t; });
            std::sort(inCells.begin(), inCells.end());
            QCOMPARE(inCells, expected);
            // The points around the position's cell: as many as the cell's neighbourhood counts,
            // among them every one within the tolerance.
            const TrackProximityIndex::Neighbourhood around = index.neighbourhoodOf(q);
            QList<std::uint32_t> aroundCell;
            index.forEachRangeAround(around.cell, [&](std::uint32_t t) {
                aroundCell << t;
                return t + 1;
            });
            QCOMPARE(aroundCell.size(), around.points);
            std::sort(aroundCell.begin(), aroundCell.end());
            QVERIFY(std::includes(aroundCell.begin(), aroundCell.end(), expected.begin(), expected.end()));
        }
        QVERIFY(offered > 300);
        QVERIFY(wholeCells > 0);
    }

    void exactlyAtToleranceCounts()
    {
        const Coordinate a { 47.0, 8.0 };
        const Coordinate b { 47.0001, 8.0 };
        const double d = geodesicDistance(a, b);
        QVERIFY(TrackProximityIndex({ b }, d).hasPointWithin(a));
        QVERIFY(!TrackProximityIndex({ b }, std::nextafter(d, 0.0)).hasPointWithin(a));
    }

    // Three tracks laid end to end in one index: asked for one of them, the index answers
    // as an index of that track alone would, down to the candidates it measures.
    void answersForPartsLaidEndToEnd_data()
    {
        QTest::addColumn<int>("part");
        QTest::addColumn<int>("near");
        QTest::addColumn<bool>("lies");
        QTest::newRow("route on the first, asked for the first") << 0 << 0 << true;
        QTest::newRow("route on the first, asked for the second") << 1 << 0 << false;
        QTest::newRow("route on the middle, asked for the middle") << 1 << 1 << true;
        QTest::newRow("route on the last, asked for the last") << 2 << 2 << true;
        QTest::newRow("route on the last, asked for the first") << 0 << 2 << false;
    }
    void answersForPartsLaidEndToEnd()
    {
        QFETCH(int, part);
        QFETCH(int, near);
        QFETCH(bool, lies);
        QRandomGenerator rng(7);
        // The parts cross one another at their ends, so every cell there holds points of
        // more than one part; distances sit at about the tolerance, where it matters.
        const double tolerance = 15;
        QList<QList<Coordinate>> parts(3);
        for (int p = 0; p < 3; ++p) {
            const Coordinate start { 46.5 + 0.0004 * p, 8.0 };
            for (int i = 0; i < 300; ++i)
                parts[p] << offset(start, 4.0 * i + rng.generateDouble(), 30.0 + 40.0 * p);
        }
        QList<Coordinate> all;
        std::uint32_t bounds[4] = { 0, 0, 0, 0 };
        for (int p = 0; p < 3; ++p) {
            all += parts[p];
            bounds[p + 1] = std::uint32_t(all.size());
        }
        QList<Coordinate> route;
        QList<Coordinate> nearTheLimit;
        for (int i = 0; i < 300; i += 10) {
            route << offset(parts[near][i], tolerance * 0.9 * rng.generateDouble(), rng.generateDouble() * 360);
            nearTheLimit << offset(
                parts[near][i], tolerance * (0.95 + 0.1 * rng.generateDouble()), rng.generateDouble() * 360);
        }
        const TrackProximityIndex alone(parts[part], tolerance);
        const TrackProximityIndex together(all, tolerance);
        const bool expected = alone.routeLiesOnTrack(route);
        QCOMPARE(together.routeLiesOnPoints(route, bounds[part], bounds[part + 1]), expected);
        QCOMPARE(together.measuredCount(), alone.measuredCount());
        QCOMPARE(expected, lies);
        // Each position on its own agrees with measuring every point of the part.
        for (const Coordinate& p : route + nearTheLimit) {
            QCOMPARE(together.routeLiesOnPoints({ p }, bounds[part], bounds[part + 1]),
                bruteForceWithin(parts[part], p, tolerance));
        }
    }

    // Built point by point, with points dropped on the way (in the middle of a stretch of
    // neighbouring points, for a ride), the index answers as one built from the points it
    // kept.
    void builtAsPointsComeMatchesBuiltAtOnce_data()
    {
        QTest::addColumn<bool>("recorded");
        QTest::newRow("scattered points") << false;
        QTest::newRow("a recorded ride") << true;
    }
    void builtAsPointsComeMatchesBuiltAtOnce()
    {
        QFETCH(bool, recorded);
        QRandomGenerator rng(11);
        const double tolerance = 12;
        const Coordinate origin { 47.2, 9.1 };
        const QList<Coordinate> rideAround = ride(origin, 10.0, 3.0, 6000, rng);
        QList<Coordinate> kept;
        TrackProximityIndex growing(tolerance, 0);
        for (int round = 0; round < 4; ++round) {
            for (int i = 0; i < 1500; ++i) {
                kept << (recorded ? rideAround[round * 1500 + i]
                                  : offset(origin, rng.generateDouble() * 600, rng.generateDouble() * 360));
                growing.add(kept.back());
            }
            // Points read and then dropped, as a reader drops a track it cannot use.
            const qsizetype keep = kept.size() - 401;
            kept.resize(keep);
            growing.dropFrom(keep);
            QCOMPARE(growing.addedCount(), keep);
        }
        growing.finish(kept);
        const TrackProximityIndex atOnce(kept, tolerance);
        int within = 0;
        for (int i = 0; i < 1500; ++i) {
            // Half of them near the points dropped, which must not be found.
            const Coordinate& near = i % 2 == 0 ? kept[qsizetype(rng.bounded(kept.size()))]
                                                : rideAround[qsizetype(1500 * rng.bounded(4) + 1100 + rng.bounded(400))];
            const Coordinate q
                = offset(near, tolerance * (0.8 + 0.4 * rng.generateDouble()), rng.generateDouble() * 360);
            const bool expected = atOnce.hasPointWithin(q);
            QCOMPARE(growing.hasPointWithin(q), expected);
            if (recorded)
                QCOMPARE(expected, bruteForceWithin(kept, q, tolerance));
            within += expected;
        }
        QCOMPARE(growing.measuredCount(), atOnce.measuredCount());
        QVERIFY(within > 0 && within < 1500);
    }

    // A route whose points crowd into one spot, on a track whose points crowd around it:
    // the spot's neighbourhood is read through once, not once for every route point, so
    // the work grows with route points plus track points, not with their product.
    void crowdedSpotsAreReadOnce_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("count");
        for (int count : { 500, 2000 }) {
            // A ring just outside the tolerance (where the sphere cannot settle a point) and
            // the spot itself, last in the track.
            QTest::addRow("ring around the spot, %d points", count) << QStringLiteral("ring") << count;
            // A track winding back and forth between two cells of the degree grid next to
            // the spot, so that each of its points starts a run of its own.
            QTest::addRow("winding track beside the spot, %d points", count) << QStringLiteral("winding") << count;
            // The spot repeated, with the points of many other tracks laid before it.
            QTest::addRow("other tracks at the spot, %d points", count) << QStringLiteral("parts") << count;
        }
    }
    void crowdedSpotsAreReadOnce()
    {
        QFETCH(QString, shape);
        QFETCH(int, count);
        const double tolerance = 10;
        // The corner of four cells of the index's degree grid (cells four reaches wide,
        // the reach being the angle of the largest chord a point within the tolerance
        // can have), with the spot half a metre inside it.
        const double reach = 2.0 * std::asin(std::sin((tolerance * 1.01 + 0.5) / 6371008.8 / 2.0)) * 180.0 / M_PI;
        const double step = 4.0 * reach;
        const Coordinate corner { std::floor(136.0 / step) * step - 90.0, std::floor(187.0 / step) * step - 180.0 };
        const Coordinate spot = offset(offset(corner, 0.5, 0), 0.5, 90);
        QList<Coordinate> route;
        for (int i = 0; i < count; ++i)
            route << offset(spot, 0.3 * std::abs(std::sin(i)), i * 7.0);
        QList<Coordinate> track;
        std::uint32_t begin = 0;
        if (shape == u"ring") {
            for (int i = 0; i < count; ++i)
                track << offset(spot, tolerance * 1.04, i * 360.0 / count);
            track << spot;
        } else if (shape == u"winding") {
            // The far corners of the two cells north of the spot: 40 m away, outside every
            // cell of the finer grid a question about the spot reads.
            track << spot;
            for (int i = 0; i < 2 * count; ++i)
                track << Coordinate { corner.latitude + 0.9 * step, corner.longitude + (i % 2 == 0 ? 0.5 : -0.5) * step };
        } else {
            for (int i = 0; i < count; ++i)
                track << offset(spot, 0.2, i * 3.0);
            begin = std::uint32_t(track.size());
            track << spot;
        }
        const TrackProximityIndex index(track, tolerance);
        QVERIFY(index.routeLiesOnPoints(route, begin, std::uint32_t(track.size())));
        // About one look per point of each; a read of the neighbourhood for every route
        // point would be hundreds of times more.
        QVERIFY2(index.visitedCount() <= std::uint64_t(8 * (route.size() + track.size())),
            qPrintable(QStringLiteral("%1 looks for %2 route and %3 track points")
                           .arg(index.visitedCount())
                           .arg(route.size())
                           .arg(track.size())));
        // Each route point on its own still agrees with measuring every track point.
        for (int i = 0; i < count; i += count / 10)
            QCOMPARE(index.routeLiesOnPoints({ route[i] }, begin, std::uint32_t(track.size())),
                bruteForceWithin(track.mid(begin), route[i], tolerance));
    }

    // A route that lies on none of many tracks at its start: the route point that ruled out
    // one track is asked first about the next.
    // The points within the tolerance of a position, with how far it may move and keep them:
    // the least distance of a point from the tolerance's edge, at most 0.49 m. Crowds well
    // inside the tolerance, about its edge and across it, at the wizard's and the library's.
    void steadyMarginIsTheDistanceToTheEdge_data()
    {
        QTest::addColumn<double>("tolerance");
        QTest::addColumn<double>("nearest"); // the crowd's points lie this far from the spot
        QTest::addColumn<double>("farthest"); // up to this far
        QTest::newRow("10 m, a crowd well inside") << 10.0 << 0.0 << 8.0;
        QTest::newRow("10 m, a crowd about the edge") << 10.0 << 9.3 << 10.7;
        QTest::newRow("10 m, a crowd across the edge") << 10.0 << 0.0 << 20.0;
        QTest::newRow("50 m, a crowd across the edge") << 50.0 << 0.0 << 56.0;
    }
    void steadyMarginIsTheDistanceToTheEdge()
    {
        QFETCH(double, tolerance);
        QFETCH(double, nearest);
        QFETCH(double, farthest);
        const Coordinate spot { 46.0, 7.0 };
        QList<Coordinate> track;
        for (int i = 0; i < 800; ++i)
            track << offset(spot, nearest + (farthest - nearest) * std::abs(std::sin(i * 1.7)), i * 37.0);
        const TrackProximityIndex index(track, tolerance);
        for (int q = 0; q < 12; ++q) {
            const Coordinate position = offset(spot, 0.9 * q, q * 71.0);
            QList<std::uint32_t> found;
            const double margin = index.forEachPointWithinSteadily(position, [&](std::uint32_t i) { found << i; });
            std::sort(found.begin(), found.end());
            QList<std::uint32_t> expected;
            double expectedMargin = 0.49;
            for (qsizetype i = 0; i < track.size(); ++i) {
                const double distance = geodesicDistance(position, track[i]);
                if (distance <= tolerance)
                    expected << std::uint32_t(i);
                expectedMargin = std::min(expectedMargin, std::abs(distance - tolerance));
            }
            QCOMPARE(found, expected);
            QCOMPARE(margin, expectedMargin);
        }
    }

    void theRoutePointThatRuledOutATrackIsAskedFirst()
    {
        const Coordinate spot { 46.0, 7.0 };
        QList<Coordinate> route;
        for (int i = 0; i < 200; ++i)
            route << offset(spot, 0.3, i * 7.0);
        route << offset(spot, 1000, 0);
        QList<Coordinate> tracks;
        for (int i = 0; i < 200; ++i)
            tracks << offset(spot, 0.2, i * 3.0);
        const TrackProximityIndex index(tracks, 10);
        qsizetype askFirst = -1;
        QVERIFY(!index.routeLiesOnPoints(route, 0, 1, &askFirst));
        QCOMPARE(askFirst, qsizetype(200));
        const std::uint64_t firstTrack = index.visitedCount();
        for (std::uint32_t t = 1; t < 200; ++t)
            QVERIFY(!index.routeLiesOnPoints(route, t, t + 1, &askFirst));
        QCOMPARE(askFirst, qsizetype(200));
        QVERIFY2(index.visitedCount() - firstTrack <= 199 * 8, qPrintable(QString::number(index.visitedCount())));
    }

    void routes()
    {
        const QList<Coordinate> track { { 47.0, 8.0 }, { 47.001, 8.0 }, { 47.002, 8.0 } };
        const TrackProximityIndex index(track, 10);
        QVERIFY(index.routeLiesOnTrack({ { 47.00001, 8.0 }, { 47.002, 8.00005 } }));
        QVERIFY(!index.routeLiesOnTrack({ { 47.00001, 8.0 }, { 47.0015, 8.0 } }));
        QVERIFY(!TrackProximityIndex({}, 10).routeLiesOnTrack({ { 47.0, 8.0 } }));
        QVERIFY(!TrackProximityIndex(track, -1).hasPointWithin({ 47.0, 8.0 }));
    }
};

WL_TEST_MAIN(TrackProximityIndexTest)
#include "tst_TrackProximityIndex.moc"
