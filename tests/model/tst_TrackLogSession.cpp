/*
 * Exercises two queries on a recorded ride: the point nearest to a given distance, and the
 * annotations that mark its extreme values. Sessions are built from a plain list of distances, and
 * the lookup is checked both against fixed rows and against a slow linear search. The annotation
 * test writes values and point indexes into the session's statistics and compares the result as
 * compact text. A last test covers identity of sessions and the annotation type's texts.
 */
#include "model/TrackLogSession.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

using namespace wl;

namespace {

// Latitude grows by 0.01 and course by 1 with each index, so points at the same distance still
// differ: index 2 gets latitude 46.02 and course 2. Callers pass distances in ascending order,
// which a binary search over them relies on.
TrackLogSession sessionAt(const QList<double>& distances)
{
    TrackLogSession session;
    for (qsizetype i = 0; i < distances.size(); ++i) {
        TrackLogPoint point;
        point.coordinate = { 46.0 + double(i) / 100, 7.0 };
        point.distanceFromStart = distances[i];
        point.course = double(i);
        session.points.append(point);
    }
    return session;
}

// The nearest point by a plain scan, the later one winning a tie.
qsizetype nearestByScan(const QList<TrackLogPoint>& points, double d)
{
    // With an empty list the result is still 0, which is no valid index, so callers need at least
    // one point.
    qsizetype best = 0;
    for (qsizetype i = 1; i < points.size(); ++i) {
        if (std::abs(d - points[i].distanceFromStart) <= std::abs(d - points[best].distanceFromStart))
            best = i;
    }
    return best;
}

} // namespace

class TrackLogSessionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void pointAtDistance_data()
    {
        QTest::addColumn<QList<double>>("distances");
        QTest::addColumn<double>("distance");
        QTest::addColumn<int>("expected"); // index; -1: no point
        const QList<double> three { 0, 100, 200 };
        QTest::newRow("empty") << QList<double> {} << 10.0 << -1;
        QTest::newRow("single point, far away") << QList<double> { 40 } << 1e9 << 0;
        QTest::newRow("single point, before it") << QList<double> { 40 } << -1e9 << 0;
        QTest::newRow("before the start") << three << -5.0 << 0;
        QTest::newRow("nearer the first") << three << 40.0 << 0;
        // 50 lies 50 from both 0 and 100, and the later point, index 1, is taken.
        QTest::newRow("tie, the later point") << three << 50.0 << 1;
        QTest::newRow("nearer the second") << three << 60.0 << 1;
        QTest::newRow("exactly on a point") << three << 100.0 << 1;
        QTest::newRow("second tie") << three << 150.0 << 2;
        QTest::newRow("past the end") << three << 500.0 << 2;
        // An exact hit on a repeated distance gives the first of the repeats, index 1 rather than
        // 2.
        QTest::newRow("repeated distances, first of them") << QList<double> { 0, 100, 100, 200 } << 100.0 << 1;
        // 149 is 49 past the repeats and 51 short of 200, so distance 100 wins. Here the repeat
        // next to the gap is taken, index 2, unlike on an exact hit.
        QTest::newRow("between a repeat and the next") << QList<double> { 0, 100, 100, 200 } << 149.0 << 2;
    }
    void pointAtDistance()
    {
        QFETCH(QList<double>, distances);
        QFETCH(double, distance);
        QFETCH(int, expected);
        const TrackLogSession session = sessionAt(distances);
        const auto point = session.point(distance);
        if (expected < 0) {
            QVERIFY(!point);
            return;
        }
        QVERIFY(point);
        QCOMPARE(*point, session.points[expected]);
    }

    // The binary search agrees with a plain scan on an uneven ride with standstills.
    void pointAtDistanceMatchesAScan()
    {
        QList<double> distances;
        double d = 0;
        for (int i = 0; i < 997; ++i) {
            distances.append(d);
            // Each index divisible by 7 adds nothing, so points 7 and 8 share a distance. Other
            // steps run from 0.5 to 22.5; index 1 gives 37 % 23 + 0.5 = 14.5.
            d += (i % 7 == 0) ? 0.0 : double((i * 37) % 23) + 0.5;
        }
        const TrackLogSession session = sessionAt(distances);
        // Probes begin before the first point and end beyond the last. Distances are multiples of
        // 0.5 and probes multiples of 0.25, both exact in a double, so a tie is a true tie in both
        // searches.
        for (double probe = -10; probe < d + 10; probe += 0.75) {
            const auto point = session.point(probe);
            QVERIFY(point);
            // Only the distances are compared: on an exact hit among repeats the scan ends on the
            // last one, while the session returns the first.
            QCOMPARE(point->distanceFromStart, session.points[nearestByScan(session.points, probe)].distanceFromStart);
        }
    }

    void annotations_data()
    {
        // Statistics as text: value@index pairs for speed, left, right, high, low ("-" for absent).
        QTest::addColumn<QStringList>("statistics");
        QTest::addColumn<QStringList>("expected"); // type=value@index
        QTest::newRow("stronger left lean")
            << QStringList { "-", "-42.0@1", "38.5@2", "-", "-" } << QStringList { "maxLeanLeft=42.0°@1" };
        QTest::newRow("equal leans, right wins")
            << QStringList { "-", "-30@1", "30@2", "-", "-" } << QStringList { "maxLeanRight=30.0°@2" };
        // Index 9 is outside the three points, so the left lean drops out before the strengths are
        // compared and the weaker right lean of 10 is shown.
        QTest::newRow("left index outside, right given")
            << QStringList { "-", "-42@9", "10@2", "-", "-" } << QStringList { "maxLeanRight=10.0°@2" };
        QTest::newRow("left index absent, right given")
            << QStringList { "-", "-42", "10@2", "-", "-" } << QStringList { "maxLeanRight=10.0°@2" };
        QTest::newRow("only left") << QStringList { "-", "-3@0", "-", "-", "-" }
                                   << QStringList { "maxLeanLeft=3.0°@0" };
        QTest::newRow("left zero, no right") << QStringList { "-", "0@0", "-", "-", "-" } << QStringList {};
        QTest::newRow("left outside, no right") << QStringList { "-", "-20@3", "-", "-", "-" } << QStringList {};
        // A left lean loses its sign, as -3 becomes 3.0, but a right one keeps it: -0.04 rounds to
        // -0.0.
        QTest::newRow("right value kept with its sign")
            << QStringList { "-", "-", "-0.04@1", "-", "-" } << QStringList { "maxLeanRight=-0.0°@1" };
        // Speeds come in metres per second: 25 × 3.6 = 90.
        QTest::newRow("speed in km/h") << QStringList { "25@0", "-", "-", "-", "-" }
                                       << QStringList { "maxSpeed=90 km/h@0" };
        // Five values give four annotations, as the right lean of 20 loses to the left one. 30.56
        // × 3.6 = 110.016 becomes 110, and 35.25, an exact tie in binary, rounds to the even
        // digit, 35.2.
        QTest::newRow("all five, in order") << QStringList { "30.56@2", "-35.25@1", "20@0", "2469.6@2", "-12.4@0" }
                                            << QStringList { "maxSpeed=110 km/h@2", "maxLeanLeft=35.2°@1",
                                                   "highestElevation=2470 m@2", "lowestElevation=-12 m@0" };
        QTest::newRow("bad indexes skip only their own")
            << QStringList { "30@3", "-", "-", "1000", "400@-1" } << QStringList {};
        QTest::newRow("one bad index, others kept") << QStringList { "30@3", "-", "5@1", "1000@0",
            "400@2" } << QStringList { "maxLeanRight=5.0°@1", "highestElevation=1000 m@0", "lowestElevation=400 m@2" };
    }
    void annotations()
    {
        QFETCH(QStringList, statistics);
        QFETCH(QStringList, expected);
        TrackLogSession session = sessionAt({ 0, 10, 20 });
        TrackLogStatistics& s = session.statistics;
        // The pointers lead into the session's own statistics, so writing through them changes
        // what annotations() reads. Their order must match the order of the texts in each row.
        std::pair<std::optional<double>*, std::optional<qint64>*> fields[] = {
            { &s.maxSpeed, &s.maxSpeedPointIndex },
            { &s.maxLeanLeft, &s.maxLeanLeftPointIndex },
            { &s.maxLeanRight, &s.maxLeanRightPointIndex },
            { &s.highestElevation, &s.highestElevationPointIndex },
            { &s.lowestElevation, &s.lowestElevationPointIndex },
        };
        for (int i = 0; i < 5; ++i) {
            if (statistics[i] == "-")
                continue;
            // A text without "@" splits into one part, which sets the value and leaves its index
            // absent.
            const QStringList parts = statistics[i].split(u'@');
            *fields[i].first = parts[0].toDouble();
            if (parts.size() > 1)
                *fields[i].second = parts[1].toLongLong();
        }
        QStringList actual;
        for (const TrackLogAnnotation& a : session.annotations()) {
            QCOMPARE(a.coordinate, session.points[a.pointIndex].coordinate);
            actual.append(QStringLiteral("%1=%2@%3").arg(rawValue(a.id), a.value).arg(a.pointIndex));
        }
        QCOMPARE(actual, expected);
        QCOMPARE(trackLogAnnotations(s, session.points), session.annotations());
    }

    void sessionsCompareById()
    {
        TrackLogSession a = sessionAt({ 0, 1 });
        TrackLogSession renamed = a;
        renamed.name = "Other";
        renamed.points.clear();
        QVERIFY(a == renamed);
        QCOMPARE(qHash(a), qHash(renamed));
        // The same distances give a session that is not equal, whereas the copy above stays equal
        // even with another name and no points.
        QVERIFY(a != sessionAt({ 0, 1 }));

        QCOMPARE(fromRawValue<TrackLogAnnotationType>(u"highestElevation"), TrackLogAnnotationType::highestElevation);
        QVERIFY(!fromRawValue<TrackLogAnnotationType>(u"HighestElevation"));
        QCOMPARE(id(TrackLogAnnotationType::maxLeanRight), QStringLiteral("maxLeanRight"));
        QCOMPARE(allCases<TrackLogAnnotationType>().back(), TrackLogAnnotationType::lowestElevation);
    }
};

WL_TEST_MAIN(TrackLogSessionTest)
#include "tst_TrackLogSession.moc"
