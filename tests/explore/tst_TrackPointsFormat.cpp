// The track-point blobs of the navigator's Explore database: layout detection, decoding of
// the records, the lazily decoded track data, and the conversion into track-log points.
#include "explore/ExploreTrackData.h"
#include "explore/ExploreTrackPoint.h"
#include "explore/TrackPointsFormat.h"
#include "tests/explore/TrackBlobBuilder.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <cmath>
#include <limits>

using namespace wl;
using namespace wl::test;

// Feeds built and fixture blobs through detection and decoding, then follows the points into lazy
// track data, track-log points and map annotations. Detection takes a blob and names its layout or
// gives nothing; decoding takes the layout from its caller. Detection wants the length to fit the
// count exactly, while decoding only wants enough bytes, so several rows skip detection to reach
// the decoder with a bad blob. The two types declared here travel through test columns and need a
// metatype for that.
Q_DECLARE_METATYPE(std::optional<TrackPointsFormat>)
Q_DECLARE_METATYPE(wl::test::TrackRecord)

namespace {

// The texts end in Z, so they parse as UTC whatever the time zone of the machine, and the
// comparisons do not depend on it.
QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

} // namespace

class TrackPointsFormatTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // In the blob builders the second argument overrides the stored count, with nullopt keeping it
    // true to the records. The third is the offset of the signature, and -1 leaves it out.
    void detectsTheLayout_data()
    {
        QTest::addColumn<QByteArray>("blob");
        QTest::addColumn<std::optional<TrackPointsFormat>>("expected");
        using F = std::optional<TrackPointsFormat>;
        const TrackRecord r = movingRecord(1, 2, 3);

        QTest::newRow("xt2, signature at 4, one point") << xt2Blob({ r }, std::nullopt, 4) << F(TrackPointsFormat::xt2);
        // The signature offset alone does not decide. It sits at 8 here, as in an xt3 row below,
        // but the length fits two xt2 records, and that settles it.
        QTest::newRow("xt2 length wins over signature at 8")
            << xt2Blob({ r, r }, std::nullopt, 8) << F(TrackPointsFormat::xt2);
        // A track without points still has a recognisable layout. The lazy track data relies on
        // this to tell an empty track from an unknown blob.
        QTest::newRow("xt2 with no points") << xt2Blob({}) << F(TrackPointsFormat::xt2);
        QTest::newRow("xt3, signature at 8") << xt3Blob({ r, r }, std::nullopt, 8) << F(TrackPointsFormat::xt3);
        QTest::newRow("xt3, signature at 4") << xt3Blob({ r }, std::nullopt, 4) << F(TrackPointsFormat::xt3);
        QTest::newRow("no signature") << xt2Blob({ r }, std::nullopt, -1) << F();
        QTest::newRow("signature at 0") << xt2Blob({ r }, std::nullopt, 0) << F();
        // The length must match exactly: one byte over or under rejects the blob, even with a
        // valid signature and count.
        QTest::newRow("one byte too many") << xt2Blob({ r }) + QByteArray(1, '\0') << F();
        QTest::newRow("one byte too few") << xt2Blob({ r }).chopped(1) << F();
        // Multiplying a count this close to the 64-bit maximum by the record size would overflow,
        // and a wrapped product might seem to fit. The count has to be bounded before it is
        // multiplied.
        QTest::newRow("xt3 count near the top of the range")
            << xt3Blob({ r }, std::numeric_limits<qint64>::max() - 3) << F();
        QTest::newRow("xt3 negative count") << xt3Blob({ r }, -1) << F();
        QTest::newRow("empty") << QByteArray() << F();
        // The explicit length of 26 covers four zero bytes and 22 characters of text. Without it
        // QByteArray would stop at the first zero and this would repeat the empty row.
        QTest::newRow("only the signature") << QByteArray("\0\0\0\0serialization::archive", 26) << F();
    }
    void detectsTheLayout()
    {
        QFETCH(QByteArray, blob);
        QFETCH(std::optional<TrackPointsFormat>, expected);
        QCOMPARE(TrackPoints::detect(blob), expected);
    }

    // Damaged or lying counts never read past the end: they give no points at all.
    void decodesOnlyWhatTheBytesHold_data()
    {
        QTest::addColumn<QByteArray>("blob");
        // The layout is passed as a plain int and cast back to the enum in the test slot.
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("expectedCount");
        const TrackRecord r = movingRecord(1, 2, 3);
        const int xt2 = int(TrackPointsFormat::xt2);
        const int xt3 = int(TrackPointsFormat::xt3);

        // A count beyond the stored records gives nothing at all, not the three records that are
        // there.
        QTest::newRow("three records, count 4") << xt2Blob({ r, r, r }, 4) << xt2 << 0;
        // A count below the stored records is accepted: two points are decoded and the rest is
        // ignored. Detection would want the length to agree.
        QTest::newRow("three records, count 2") << xt2Blob({ r, r, r }, 2) << xt2 << 2;
        QTest::newRow("count 0") << xt2Blob({ r }, 0) << xt2 << 0;
        // The largest 32-bit count times the record size does not fit into 32 bits, so the length
        // check needs wider arithmetic.
        QTest::newRow("huge xt2 count") << xt2Blob({ r }, 0xFFFFFFFF) << xt2 << 0;
        QTest::newRow("huge xt3 count") << xt3Blob({ r }, std::numeric_limits<qint64>::max()) << xt3 << 0;
        QTest::newRow("negative xt3 count") << xt3Blob({ r }, std::numeric_limits<qint64>::min()) << xt3 << 0;
        QTest::newRow("header cut short") << xt3Blob({}).left(47) << xt3 << 0;
        // One missing byte in the second record also costs the intact first one, since the count
        // of two no longer fits.
        QTest::newRow("last record cut short") << xt3Blob({ r, r }).chopped(1) << xt3 << 0;
        // The decoder trusts the layout it is given and does not look for the signature, so
        // finding the layout is left to the caller.
        QTest::newRow("no signature needed") << xt3Blob({ r }, std::nullopt, -1) << xt3 << 1;
        QTest::newRow("empty") << QByteArray() << xt2 << 0;
    }
    void decodesOnlyWhatTheBytesHold()
    {
        QFETCH(QByteArray, blob);
        QFETCH(int, format);
        QFETCH(int, expectedCount);
        QCOMPARE(TrackPoints::decode(blob, TrackPointsFormat(format)).size(), expectedCount);
    }

    void decodesTheXt2Fixture()
    {
        const QByteArray blob = readFile(fixturePath("explore/xt2-two-points~hand.bin"));
        QCOMPARE(TrackPoints::detect(blob), TrackPointsFormat::xt2);
        const QList<ExploreTrackPoint> points = TrackPoints::decode(blob, TrackPointsFormat::xt2);
        QCOMPARE(points.size(), 2);

        const ExploreTrackPoint& moving = points[0];
        // Positions are signed 32-bit integers scaled so that 2147483647 is 180 degrees. Here 2^29
        // gives just over 45 degrees, and 2^27 in the next line just over 11.25. Dividing by 2^31
        // instead would shift every point slightly.
        QCOMPARE(moving.coordinate.latitude, 536870912 * 180.0 / 2147483647.0);
        QCOMPARE(moving.coordinate.longitude, 134217728 * 180.0 / 2147483647.0);
        QCOMPARE(moving.timestamp, utc("2021-09-08T01:46:40Z"));
        QCOMPARE(moving.elevation, 512.5f);
        QCOMPARE(moving.course, 90.0f);
        QCOMPARE(moving.speed, 20.0f);
        QCOMPARE(moving.lean, -12.5f);
        QCOMPARE(moving.accel, 0.25f);
        QCOMPARE(moving.timestampMs, 500);

        const ExploreTrackPoint& still = points[1];
        QCOMPARE(still.coordinate.longitude, -134217728 * 180.0 / 2147483647.0);
        QCOMPARE(still.timestamp, utc("2021-09-08T01:46:41Z"));
        QCOMPARE(still.elevation, std::nullopt); // 10000.5
        // Missing motion values come back as nullopt, not as zero, because 0.0 is a genuine speed,
        // as the first xt3 point shows.
        QCOMPARE(still.course, std::nullopt);
        QCOMPARE(still.speed, std::nullopt);
        QCOMPARE(still.lean, std::nullopt);
        QCOMPARE(still.accel, std::nullopt);
        QCOMPARE(still.timestampMs, std::nullopt);
    }

    void decodesTheXt3Fixture()
    {
        const QByteArray blob = readFile(fixturePath("explore/xt3-two-points~hand.bin"));
        QCOMPARE(TrackPoints::detect(blob), TrackPointsFormat::xt3);
        const QList<ExploreTrackPoint> points = TrackPoints::decode(blob, TrackPointsFormat::xt3);
        QCOMPARE(points.size(), 2);

        const ExploreTrackPoint& first = points[0];
        QCOMPARE(first.coordinate.latitude, -536870912 * 180.0 / 2147483647.0);
        // The largest raw value, 2147483647, maps to 180 degrees exactly.
        QCOMPARE(first.coordinate.longitude, 180.0);
        // Times count seconds from this moment, so a raw time of zero is a valid date and not a
        // missing one.
        QCOMPARE(first.timestamp, utc("1989-12-31T00:00:00Z"));
        // The elevation limit is inclusive: 10000.0 is kept, while 10000.5 in the xt2 fixture is
        // dropped.
        QCOMPARE(first.elevation, 10000.0f);
        QCOMPARE(first.course, std::nullopt); // never read in this layout
        QCOMPARE(first.speed, 0.0f);
        QCOMPARE(first.lean, 1.0e25f); // the xt2 "missing" pattern is a value here
        QCOMPARE(first.accel, -1.5f);
        QCOMPARE(first.timestampMs, std::nullopt); // 1023

        const ExploreTrackPoint& second = points[1];
        QCOMPARE(second.coordinate.latitude, 180.0 / 2147483647.0);
        // The lowest raw value is one step further from zero than the highest, so it lands just
        // beyond -180 degrees. The decoder passes it on without clamping or wrapping, and later
        // code has to cope with that.
        QCOMPARE(second.coordinate.longitude, -2147483648.0 * 180.0 / 2147483647.0);
        QVERIFY(second.coordinate.longitude < -180.0);
        // This is 4294967295 seconds after the start of 1989-12-31, the largest unsigned 32-bit
        // value. Read as signed it would be -1 and fall before the start.
        QCOMPARE(second.timestamp, utc("2126-02-06T06:28:15Z"));
        QCOMPARE(second.elevation, -20.0f);
        // Only 1023 marks a missing sub-second value. Larger numbers such as 65535 pass through,
        // so the field is not limited to 0 to 999.
        QCOMPARE(second.timestampMs, 65535);
        QCOMPARE(second.lean, 33.0f);
    }

    // Which motion values are present: the all-zero rule, the xt2 lean pattern, the
    // elevation limit and the sub-second marker.
    void readsTheAbsenceMarkers_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<TrackRecord>("record");
        QTest::addColumn<bool>("hasElevation");
        QTest::addColumn<bool>("hasCourse");
        QTest::addColumn<bool>("hasSpeed");
        QTest::addColumn<bool>("hasLean");
        QTest::addColumn<bool>("hasTimestampMs");
        const int xt2 = int(TrackPointsFormat::xt2);
        const int xt3 = int(TrackPointsFormat::xt3);

        // With all motion bytes zero the motion values count as absent, but elevation stays
        // outside that rule and is present as 0.
        TrackRecord zero;
        QTest::newRow("xt2 all zero") << xt2 << zero << true << false << false << false << false;
        QTest::newRow("xt3 all zero") << xt3 << zero << true << false << false << false << false;
        TrackRecord marked;
        // One non-zero byte ends the all-zero state, so the motion values become present although
        // each still reads as zero. Course stays absent in xt3.
        marked.markerByte = 30;
        QTest::newRow("xt2 byte 30 set") << xt2 << marked << true << true << true << true << true;
        QTest::newRow("xt3 byte 30 set") << xt3 << marked << true << false << true << true << true;
        TrackRecord lastByte;
        // Byte 56 checks the far end of the range that the all-zero rule scans; a scan that
        // stopped one byte early would report the values as absent.
        lastByte.markerByte = 56;
        QTest::newRow("xt2 only byte 56 set") << xt2 << lastByte << true << true << true << true << true;
        TrackRecord noLean = movingRecord(1, 1, 1);
        // These are the bits of the float 1.0e25. In xt2 they mean that no lean was recorded, and
        // speed and course stay present; in xt3 they are an ordinary number.
        noLean.leanBits = 0x69045951;
        QTest::newRow("xt2 lean pattern") << xt2 << noLean << true << true << true << false << true;
        QTest::newRow("xt3 lean pattern") << xt3 << noLean << true << false << true << true << true;
        TrackRecord high = movingRecord(1, 1, 1);
        high.elevation = 10000.5f;
        QTest::newRow("elevation 10000.5") << xt2 << high << false << true << true << true << true;
        TrackRecord limit = movingRecord(1, 1, 1);
        limit.elevation = 10000.0f;
        QTest::newRow("elevation 10000.0") << xt2 << limit << true << true << true << true << true;
        TrackRecord nan = movingRecord(1, 1, 1);
        // A comparison with NaN is false, so a test for "greater than 10000" keeps the value.
        // Turning it round into "not at most 10000" would drop it and fail this row.
        nan.elevation = std::numeric_limits<float>::quiet_NaN();
        QTest::newRow("elevation NaN") << xt2 << nan << true << true << true << true << true;
        TrackRecord noMs = movingRecord(1, 1, 1);
        noMs.subSecond = 1023;
        QTest::newRow("sub-second 1023") << xt3 << noMs << true << false << true << true << false;
        TrackRecord ms = movingRecord(1, 1, 1);
        // The neighbour of the marker must survive, so the check is for equality with 1023 and not
        // for a range.
        ms.subSecond = 1022;
        QTest::newRow("sub-second 1022") << xt3 << ms << true << false << true << true << true;
    }
    void readsTheAbsenceMarkers()
    {
        QFETCH(int, format);
        QFETCH(TrackRecord, record);
        const TrackPointsFormat layout = TrackPointsFormat(format);
        const QByteArray blob = layout == TrackPointsFormat::xt2 ? xt2Blob({ record }) : xt3Blob({ record });
        const QList<ExploreTrackPoint> points = TrackPoints::decode(blob, layout);
        QCOMPARE(points.size(), 1);
        const ExploreTrackPoint& p = points.front();
        QTEST(p.elevation.has_value(), "hasElevation");
        QTEST(p.course.has_value(), "hasCourse");
        QTEST(p.speed.has_value(), "hasSpeed");
        QTEST(p.accel.has_value(), "hasSpeed"); // speed and acceleration come and go together
        QTEST(p.lean.has_value(), "hasLean");
        QTEST(p.timestampMs.has_value(), "hasTimestampMs");
        // Only the rows that set a marker byte get here. Their motion values must be present and
        // zero, which has_value() alone would not show.
        if (record.markerByte >= 0) {
            QCOMPARE(p.speed, 0.0f);
            QCOMPARE(p.accel, 0.0f);
            // Byte 56 is the high byte of the sub-second value itself.
            QCOMPARE(p.timestampMs, record.markerByte == 56 ? 256 : 0);
        }
    }

    // Reading a collection keeps only the bytes; the points are decoded once, when asked.
    void trackDataDecodesOnDemand_data()
    {
        QTest::addColumn<QByteArray>("blob");
        QTest::addColumn<bool>("detect");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("count");
        const TrackRecord r = movingRecord(5, 6, 7);
        using S = ExploreTrackData::Status;
        QTest::newRow("decodable") << xt2Blob({ r, r, r }) << true << int(S::decodable) << 3;
        QTest::newRow("stored empty track") << xt2Blob({}) << true << int(S::noData) << 0;
        // An empty blob has no detectable layout either, yet it reports noData and not
        // unknownLayout, so emptiness has to be checked before the layout.
        QTest::newRow("nothing stored") << QByteArray() << true << int(S::noData) << 0;
        QTest::newRow("no layout") << QByteArray("garbage") << true << int(S::unknownLayout) << 0;
        // Detection would reject this blob and the result would be unknownLayout. Passing false
        // hands over xt2 directly, so the count of 9 for two records shows up as damage.
        QTest::newRow("count that lies") << xt2Blob({ r, r }, 9) << false << int(S::damaged) << 0;
        QTest::newRow("truncated") << xt2Blob({ r, r }).chopped(3) << false << int(S::damaged) << 0;
    }
    void trackDataDecodesOnDemand()
    {
        QFETCH(QByteArray, blob);
        QFETCH(bool, detect);
        QFETCH(int, status);
        QFETCH(int, count);
        const std::optional<TrackPointsFormat> format
            = detect ? TrackPoints::detect(blob) : std::optional(TrackPointsFormat::xt2);
        const ExploreTrackData data(blob, format);
        // Status and count are read before any call to points(), so both must be right without the
        // caller having asked for decoded points.
        QCOMPARE(int(data.status()), status);
        QCOMPARE(data.count(), count);
        // The copy has to be taken before the first call to points(); otherwise it could simply
        // inherit a finished list and the check on sharing would prove little.
        const ExploreTrackData copy = data;
        QCOMPARE(copy.points().size(), count);
        // The copy decoded for both: the same points, not a second decoding.
        QCOMPARE(&copy.points(), &data.points());
    }

    void convertsToTrackLogPoints()
    {
        QCOMPARE(toTrackLogPoints({}).size(), 0);

        ExploreTrackPoint a;
        a.coordinate = { 48.0, 11.0 };
        a.timestamp = utc("2024-05-01T10:00:00Z");
        a.elevation = 500.5f;
        a.speed = 10.0f;
        a.lean = -3.0f;
        a.timestampMs = 7;
        // Copying a and changing single fields keeps the three points apart only where it matters:
        // b moves east and swaps elevation for course, c moves north from b.
        ExploreTrackPoint b = a;
        b.coordinate = { 48.0, 11.01 };
        b.elevation.reset();
        b.course = 270.0f;
        ExploreTrackPoint c = b;
        c.coordinate = { 48.01, 11.01 };

        const QList<TrackLogPoint> single = toTrackLogPoints({ a });
        QCOMPARE(single.size(), 1);
        QCOMPARE(single[0].distanceFromStart, 0.0);

        const QList<TrackLogPoint> points = toTrackLogPoints({ a, b, c });
        QCOMPARE(points.size(), 3);
        QCOMPARE(points[0].coordinate, a.coordinate);
        // The float 500.5 has an exact binary form, so widening it to double brings no rounding
        // error into the comparison.
        QCOMPARE(points[0].elevation, 500.5);
        QCOMPARE(points[0].timestamp, a.timestamp);
        QCOMPARE(points[0].speed, 10.0);
        QCOMPARE(points[0].lean, -3.0);
        QCOMPARE(points[0].course, std::nullopt);
        QCOMPARE(points[0].accel, std::nullopt);
        QCOMPARE(points[0].timestampMs, 7);
        QCOMPARE(points[1].elevation, std::nullopt);
        QCOMPARE(points[1].course, 270.0);
        // 0.01 degrees of longitude at 48 degrees north, then 0.01 of latitude (WGS84).
        QVERIFY(std::abs(points[1].distanceFromStart - 745.98) < 0.5);
        // Distances accumulate along the track, so the second leg is the difference of two values.
        // It is about 1112 m, which puts the last point near 1858 m.
        QVERIFY(std::abs(points[2].distanceFromStart - points[1].distanceFromStart - 1112.0) < 1.0);
    }

    void placesTheStatisticsMarkers()
    {
        QList<TrackLogPoint> points(3);
        points[0].coordinate = { 1, 1 };
        points[1].coordinate = { 2, 2 };
        points[2].coordinate = { 3, 3 };
        TrackLogStatistics s;
        // Speed is in metres per second and shown in km/h: 27.7778 * 3.6 is about 100.0, hence the
        // text "100 km/h".
        s.maxSpeed = 27.7778;
        s.maxSpeedPointIndex = 1;
        // Leaning left is negative. Only the stronger side gets a marker, compared by size: 45.3
        // beats 40.0, so the left one is placed and its text drops the sign.
        s.maxLeanLeft = -45.3;
        s.maxLeanLeftPointIndex = 0;
        s.maxLeanRight = 40.0;
        s.maxLeanRightPointIndex = 2;
        s.highestElevation = 812.4;
        s.highestElevationPointIndex = 3; // outside the points: no marker
        const QList<TrackLogAnnotation> markers = exploreTrackAnnotations(points, s);
        // Two of the four statistics lead to a marker: the weaker lean loses to the stronger one,
        // and the elevation index 3 lies past the last point, 2.
        QCOMPARE(markers.size(), 2);
        QCOMPARE(markers[0], (TrackLogAnnotation { TrackLogAnnotationType::maxSpeed, { 2, 2 }, "100 km/h", 1 }));
        QCOMPARE(markers[1], (TrackLogAnnotation { TrackLogAnnotationType::maxLeanLeft, { 1, 1 }, "45.3°", 0 }));

        // On a tie, 30 degrees each way, the right side wins. The lean marker is still the second
        // entry because the speed marker comes first.
        s.maxLeanLeft = -30.0;
        s.maxLeanRight = 30.0;
        QCOMPARE(exploreTrackAnnotations(points, s)[1].id, TrackLogAnnotationType::maxLeanRight);
    }
};

WL_TEST_MAIN(TrackPointsFormatTest)
#include "tst_TrackPointsFormat.moc"
