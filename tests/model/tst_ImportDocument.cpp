/*
 * Checks the records a GPX file is read into and the rules for naming, counting and decoding them.
 * Display names are built in two steps, a positional fallback and then numbering of repeats, and
 * both are pinned by tables. Numeric enums are tested through plain lookup, which gives an empty
 * optional for an unlisted number, and through JSON decoding, which throws. The last tests cover
 * the track point, whose optional fields must survive construction, copying and the growth of a
 * large list without one point affecting another.
 */
#include "model/GPXImportDocument.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <cmath>
#include <limits>

using namespace wl;
using namespace Qt::StringLiterals;

using OptionalNames = QList<std::optional<QString>>;
// Column type for the track name table. An empty optional is a track without a name, and an empty
// string is a name that is present but blank; the table needs both.
Q_DECLARE_METATYPE(OptionalNames)

namespace {
// Leaves the other fields at their defaults, so the counts tested with these points can differ
// only through the via flag.
GPXImportRoutePoint routePoint(bool via)
{
    GPXImportRoutePoint point;
    point.isViaPoint = via;
    return point;
}
} // namespace

class ImportDocumentTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void disambiguatedNames_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("expected");
        // The number counts earlier uses of the same name, not the position: the last "A" is
        // fourth in the list but the third "A", so it becomes "A 3".
        QTest::newRow("repeats numbered")
            << QStringList { "A", "A", "B", "A" } << QStringList { "A", "A 2", "B", "A 3" };
        // Only input names are counted. The second "A" becomes "A 2", and the input "A 2" is the
        // first of its own name and stays as it is. The result can therefore hold equal names and
        // must not be used as a set of unique keys.
        QTest::newRow("produced name may repeat an input")
            << QStringList { "A", "A", "A 2" } << QStringList { "A", "A 2", "A 2" };
        QTest::newRow("case-sensitive") << QStringList { "a", "A" } << QStringList { "a", "A" };
        QTest::newRow("empty list") << QStringList {} << QStringList {};
        // Empty names are counted like others: the second one is the empty text plus " 2", which
        // leaves a leading space.
        QTest::newRow("empty names") << QStringList { "", "" } << QStringList { "", " 2" };
        // Parentheses select the count-and-value constructor, giving ten copies of "R". The tenth
        // checks that the number grows to two digits.
        QTest::newRow("ten repeats") << QStringList(
            10, "R") << QStringList { "R", "R 2", "R 3", "R 4", "R 5", "R 6", "R 7", "R 8", "R 9", "R 10" };
    }
    void disambiguatedNames()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, expected);
        QCOMPARE(GPXImportDocument::disambiguatedNames(names), expected);
    }

    void trackDisplayNames_data()
    {
        QTest::addColumn<OptionalNames>("names");
        QTest::addColumn<QStringList>("expected");
        // The fallback uses the position in the list, counted from 1: the empty name at index 2
        // becomes "Track 3", although it is only the second unnamed track. The second "Ride" is
        // then numbered as a repeat.
        QTest::newRow("mixed") << OptionalNames { std::nullopt, "Ride", "", "Ride" }
                               << QStringList { "Track 1", "Ride", "Track 3", "Ride 2" };
        QTest::newRow("all unnamed") << OptionalNames { std::nullopt, std::nullopt }
                                     << QStringList { "Track 1", "Track 2" };
        // A single space counts as a name and is kept; only a missing or zero-length name gets the
        // fallback.
        QTest::newRow("blank is a name") << OptionalNames { " " } << QStringList { " " };
        // Fallbacks are filled in before repeats are numbered. The unnamed second track first
        // becomes "Track 2", which repeats the real name before it, and so ends as "Track 2 2".
        QTest::newRow("named like a fallback")
            << OptionalNames { "Track 2", std::nullopt } << QStringList { "Track 2", "Track 2 2" };
    }
    void trackDisplayNames()
    {
        QFETCH(OptionalNames, names);
        QFETCH(QStringList, expected);
        QCOMPARE(GPXImportTrack::displayNames(names), expected);
    }

    void trackPointCount()
    {
        GPXImportTrack track;
        QCOMPARE(track.pointCount(), 0);
        track.segments = { GPXTrackSegment {}, GPXTrackSegment {} };
        QCOMPARE(track.pointCount(), 0);
        // The count is the sum over segments, here 3 + 2 = 5. Segments without points, as checked
        // above, add nothing.
        track.segments[0].points.resize(3);
        track.segments[1].points.resize(2);
        QCOMPARE(track.pointCount(), 5);
    }

    void viaAndShapingCounts()
    {
        GPXImportRoute route;
        QCOMPARE(route.viaPointCount(), 0);
        QCOMPARE(route.shapingPointCount(), 0);
        // Each point is counted on exactly one side: two via and two shaping points make up the
        // four.
        route.points = { routePoint(true), routePoint(false), routePoint(false), routePoint(true) };
        QCOMPARE(route.viaPointCount(), 2);
        QCOMPARE(route.shapingPointCount(), 2);
    }

    void newRecordsHaveFreshIds()
    {
        // Both sides are default-constructed separately, so the id has to be generated at
        // construction. A fixed default id would make new records indistinguishable.
        QVERIFY(GPXImportWaypoint {}.id != GPXImportWaypoint {}.id);
        QVERIFY(GPXImportRoute {}.id != GPXImportRoute {}.id);
        QVERIFY(GPXImportRoutePoint {}.id != GPXImportRoutePoint {}.id);
        QVERIFY(GPXImportTrack {}.id != GPXImportTrack {}.id);
    }

    void routingModeRawValues_data()
    {
        QTest::addColumn<int>("raw");
        QTest::addColumn<int>("expected"); // -1: none
        // The raw numbers have gaps, and the enumerators carry the same numbers, so casting a mode
        // to int gives its raw value.
        QTest::newRow("0") << 0 << int(RoutingMode::fasterTime);
        QTest::newRow("1") << 1 << int(RoutingMode::shorterDistance);
        QTest::newRow("4") << 4 << int(RoutingMode::direct);
        QTest::newRow("7") << 7 << int(RoutingMode::adventurous);
        // Covers the numbers inside the gaps (2, 3, 5, 6), the one just past the last mode (8) and
        // the top of the byte range (255). Each row is named after its number.
        for (int raw : { 2, 3, 5, 6, 8, 255 })
            QTest::addRow("%d", raw) << raw << -1;
    }
    void routingModeRawValues()
    {
        QFETCH(int, raw);
        QFETCH(int, expected);
        const auto mode = fromNumericRawValue<RoutingMode>(raw);
        QCOMPARE(mode.has_value(), expected >= 0);
        if (mode) {
            QCOMPARE(int(*mode), expected);
            QCOMPARE(int(numericRawValue(*mode)), raw);
            QCOMPARE(numericRawValueToJson(*mode), QJsonValue(raw));
            QCOMPARE(numericRawValueFromJson<RoutingMode>(QJsonValue(raw), "mode"), *mode);
        } else {
            // The same number that gives an empty optional in plain lookup must make JSON decoding
            // throw, so a bad value cannot slip through as some default mode.
            QVERIFY_THROWS_EXCEPTION(JsonDecodeError, numericRawValueFromJson<RoutingMode>(QJsonValue(raw), "mode"));
        }
    }

    void numericJsonRejectsOtherValues_data()
    {
        QTest::addColumn<QJsonValue>("value");
        // The valid raw number 9 (motorcycling) lies behind these rows: truncating 9.5 would give
        // it, and the decoder has to refuse instead.
        QTest::newRow("fraction") << QJsonValue(9.5);
        QTest::newRow("out of byte range") << QJsonValue(265); // 265 mod 256 would be 9
        // Wrapping into a byte would give -247 + 256 = 9, a valid mode, so the range must be
        // checked before narrowing.
        QTest::newRow("negative") << QJsonValue(-247);
        QTest::newRow("text") << QJsonValue(QStringLiteral("9"));
        // A default-constructed QJsonValue is JSON null, which is refused rather than read as 0,
        // the raw value of the unknown mode.
        QTest::newRow("null") << QJsonValue();
    }
    void numericJsonRejectsOtherValues()
    {
        QFETCH(QJsonValue, value);
        QVERIFY_THROWS_EXCEPTION(
            JsonDecodeError, numericRawValueFromJson<GPXTransportationMode>(value, QStringLiteral("mode")));
    }

    void transportationModeRawValues()
    {
        const auto& cases = allCases<GPXTransportationMode>();
        QCOMPARE(cases.size(), std::size_t(4));
        QCOMPARE(cases[0], GPXTransportationMode::automotive);
        // The list is not sorted by raw number: unknown has the raw value 0 yet comes last.
        QCOMPARE(cases[3], GPXTransportationMode::unknown);
        QCOMPARE(numericRawValue(GPXTransportationMode::motorcycling), quint8(9));
        QCOMPARE(fromNumericRawValue<GPXTransportationMode>(10), GPXTransportationMode::offroad);
        QCOMPARE(fromNumericRawValue<GPXTransportationMode>(0), GPXTransportationMode::unknown);
        QVERIFY(!fromNumericRawValue<GPXTransportationMode>(2));
    }

    void transportationModeFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<GPXTransportationMode>("expected");
        // The first three rows differ in letter case on purpose; matching ignores it.
        QTest::newRow("automotive") << "automotive" << GPXTransportationMode::automotive;
        QTest::newRow("Motorcycling") << "Motorcycling" << GPXTransportationMode::motorcycling;
        QTest::newRow("OFFROAD") << "OFFROAD" << GPXTransportationMode::offroad;
        // Text that is not recognised falls back to motorcycling, not to the unknown case.
        QTest::newRow("other word") << "Hiking" << GPXTransportationMode::motorcycling;
        // Even the word "unknown" takes the fallback, although an enumerator of that name exists.
        QTest::newRow("unknown word") << "unknown" << GPXTransportationMode::motorcycling;
        // The text is not trimmed, so a leading space is enough to miss the match and take the
        // fallback.
        QTest::newRow("padded") << " automotive" << GPXTransportationMode::motorcycling;
        QTest::newRow("empty") << "" << GPXTransportationMode::motorcycling;
    }
    void transportationModeFromText()
    {
        QFETCH(QString, text);
        QFETCH(GPXTransportationMode, expected);
        QCOMPARE(transportationModeFromGpxText(text), expected);
    }

    void conflictResolutionEquality()
    {
        QCOMPARE(WaypointConflictResolution::rename("Pass 2"), WaypointConflictResolution::rename("Pass 2"));
        QVERIFY(WaypointConflictResolution::rename("Pass 2") != WaypointConflictResolution::rename("Pass 3"));
        // Renaming to an empty name is still a rename and must not compare equal to skipping.
        QVERIFY(WaypointConflictResolution::rename("") != WaypointConflictResolution::skip());
        QCOMPARE(WaypointConflictResolution::skip(), WaypointConflictResolution::skip());
    }

    // A track point gives back what it was made of, present or absent, through the optional
    // values readers and writers use; an elevation that is not a number is no elevation,
    // and empty kept XML is still kept.
    void trackPointKeepsItsValues_data()
    {
        // The input is split into presence flags and plain values, from which the test builds the
        // optionals. The last column is the expected outcome for elevation, and it differs from
        // the first only in the not-a-number row.
        QTest::addColumn<bool>("hasElevation");
        QTest::addColumn<double>("elevation");
        QTest::addColumn<bool>("hasTime");
        QTest::addColumn<bool>("hasXML");
        QTest::addColumn<QString>("xml");
        QTest::addColumn<bool>("elevationKept");
        const double notANumber = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("everything") << true << 512.25 << true << true << u"<sat>4</sat>"_s << true;
        QTest::newRow("nothing but the position") << false << 0.0 << false << false << QString() << false;
        // Zero is a real elevation, so presence must not be derived from the value being non-zero.
        // The kept XML is present but empty, which also has to stay distinct from absent.
        QTest::newRow("sea level, empty kept XML") << true << 0.0 << false << true << QString() << true;
        QTest::newRow("below sea level") << true << -3.0 << true << false << QString() << true;
        QTest::newRow("elevation not a number") << true << notANumber << true << false << QString() << false;
    }
    void trackPointKeepsItsValues()
    {
        QFETCH(bool, hasElevation);
        QFETCH(double, elevation);
        QFETCH(bool, hasTime);
        QFETCH(bool, hasXML);
        QFETCH(QString, xml);
        QFETCH(bool, elevationKept);
        // The instant ends in 125 ms, so storage that keeps only whole seconds would fail the
        // comparisons below.
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(Q_INT64_C(1714552200125), Qt::UTC);
        const std::optional<double> elevationIn = hasElevation ? std::optional<double>(elevation) : std::nullopt;
        const std::optional<QDateTime> timeIn = hasTime ? std::optional<QDateTime>(when) : std::nullopt;
        const std::optional<QString> xmlIn = hasXML ? std::optional<QString>(xml) : std::nullopt;
        const GPXTrackPoint point { { 46.5, 7.25 }, elevationIn, timeIn, xmlIn };

        QCOMPARE(bool(point.elevation), elevationKept);
        const std::optional<double> elevationOut = point.elevation;
        // In the not-a-number row both sides are empty. Comparing the number itself could not
        // work, because NaN is not equal even to itself.
        QCOMPARE(elevationOut, elevationKept ? elevationIn : std::nullopt);
        // The fallback -1 is not used as an elevation in any row, so getting it back can only mean
        // that the field is empty.
        QCOMPARE(point.elevation.value_or(-1), elevationKept ? elevation : -1.0);
        QCOMPARE(bool(point.time), hasTime);
        QCOMPARE(std::optional<QDateTime>(point.time), timeIn);
        if (hasTime)
            QCOMPARE(point.time->toMSecsSinceEpoch(), when.toMSecsSinceEpoch());
        // Presence is checked apart from the text, because an empty text and a missing one are
        // different results here.
        QCOMPARE(bool(point.extraFieldsXML), hasXML);
        QCOMPARE(std::optional<QString>(point.extraFieldsXML), xmlIn);

        // A copy is equal, and giving it other values leaves the point as it was.
        GPXTrackPoint copy = point;
        QVERIFY(copy.elevation == point.elevation && copy.time == point.time
            && copy.extraFieldsXML == point.extraFieldsXML);
        // Changes the copy in three ways: replacing a number or filling an empty one, clearing the
        // time, and replacing the text. If the two points shared storage, the checks on the
        // original below would notice.
        copy.elevation = 8848.86;
        copy.time.reset();
        copy.extraFieldsXML = u"<other/>"_s;
        QCOMPARE(bool(point.elevation), elevationKept);
        QCOMPARE(bool(point.time), hasTime);
        QCOMPARE(std::optional<QString>(point.extraFieldsXML), xmlIn);
        QVERIFY(copy.extraFieldsXML != point.extraFieldsXML);
    }

    // Points keep their values while a list of many grows, moves and is copied.
    void trackPointsSurviveAGrowingList()
    {
        QList<GPXTrackPoint> points;
        // Elevation, time and XML are present for multiples of 3, 5 and 7, so within each run of
        // 105 points all eight combinations occur. Point 15 has elevation and time but no XML;
        // point 21 has elevation and XML but no time. The growing list has to reallocate and move
        // these mixed points many times.
        for (int i = 0; i < 100'000; ++i) {
            points.append(GPXTrackPoint { { i * 1e-5, 7 }, i % 3 == 0 ? std::optional<double>(i) : std::nullopt,
                i % 5 == 0 ? std::optional<QDateTime>(QDateTime::fromSecsSinceEpoch(i, Qt::UTC)) : std::nullopt,
                i % 7 == 0 ? std::optional<QString>(QString::number(i)) : std::nullopt });
        }
        // QList shares its data on copy, so the removal below forces a real copy of the points
        // while this list keeps all 100,000.
        const QList<GPXTrackPoint> copied = points;
        points.remove(0, 10);
        for (qsizetype k = 0; k < points.size(); ++k) {
            // Ten points were removed from the front, so index k now holds the point built with k
            // + 10: k = 5 is point 15, with elevation 15 and a time of 15 seconds. The untouched
            // copy is still indexed by the original number.
            const int i = int(k + 10);
            const GPXTrackPoint& p = points[k];
            // Expected values come from the same expressions that built the points, so the doubles
            // can be compared without a tolerance. The time is read only after the test for its
            // absence.
            const bool fine = p.coordinate == Coordinate { i * 1e-5, 7 }
                && p.elevation == (i % 3 == 0 ? std::optional<double>(i) : std::nullopt) && bool(p.time) == (i % 5 == 0)
                && (!p.time || p.time->toSecsSinceEpoch() == i)
                && p.extraFieldsXML == (i % 7 == 0 ? std::optional<QString>(QString::number(i)) : std::nullopt)
                && copied[i].extraFieldsXML == p.extraFieldsXML;
            // QFAIL returns from the test, so the message names the first changed point by its
            // original number.
            if (!fine)
                QFAIL(qPrintable(QStringLiteral("point %1 changed").arg(i)));
        }
    }
};

WL_TEST_MAIN(ImportDocumentTest)
#include "tst_ImportDocument.moc"
