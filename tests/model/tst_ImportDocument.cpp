#include "model/GPXImportDocument.h"
#include "tests/support/TestSupport.h"

using namespace wl;

using OptionalNames = QList<std::optional<QString>>;
Q_DECLARE_METATYPE(OptionalNames)

namespace {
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
    void disambiguatedNames_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("repeats numbered")
            << QStringList { "A", "A", "B", "A" } << QStringList { "A", "A 2", "B", "A 3" };
        QTest::newRow("produced name may repeat an input")
            << QStringList { "A", "A", "A 2" } << QStringList { "A", "A 2", "A 2" };
        QTest::newRow("case-sensitive") << QStringList { "a", "A" } << QStringList { "a", "A" };
        QTest::newRow("empty list") << QStringList {} << QStringList {};
        QTest::newRow("empty names") << QStringList { "", "" } << QStringList { "", " 2" };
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
        QTest::newRow("mixed") << OptionalNames { std::nullopt, "Ride", "", "Ride" }
                               << QStringList { "Track 1", "Ride", "Track 3", "Ride 2" };
        QTest::newRow("all unnamed") << OptionalNames { std::nullopt, std::nullopt }
                                     << QStringList { "Track 1", "Track 2" };
        QTest::newRow("blank is a name") << OptionalNames { " " } << QStringList { " " };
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
        track.segments[0].points.resize(3);
        track.segments[1].points.resize(2);
        QCOMPARE(track.pointCount(), 5);
    }

    void viaAndShapingCounts()
    {
        GPXImportRoute route;
        QCOMPARE(route.viaPointCount(), 0);
        QCOMPARE(route.shapingPointCount(), 0);
        route.points = { routePoint(true), routePoint(false), routePoint(false), routePoint(true) };
        QCOMPARE(route.viaPointCount(), 2);
        QCOMPARE(route.shapingPointCount(), 2);
    }

    void newRecordsHaveFreshIds()
    {
        QVERIFY(GPXImportWaypoint {}.id != GPXImportWaypoint {}.id);
        QVERIFY(GPXImportRoute {}.id != GPXImportRoute {}.id);
        QVERIFY(GPXImportRoutePoint {}.id != GPXImportRoutePoint {}.id);
        QVERIFY(GPXImportTrack {}.id != GPXImportTrack {}.id);
    }

    void routingModeRawValues_data()
    {
        QTest::addColumn<int>("raw");
        QTest::addColumn<int>("expected"); // -1: none
        QTest::newRow("0") << 0 << int(RoutingMode::fasterTime);
        QTest::newRow("1") << 1 << int(RoutingMode::shorterDistance);
        QTest::newRow("4") << 4 << int(RoutingMode::direct);
        QTest::newRow("7") << 7 << int(RoutingMode::adventurous);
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
            QVERIFY_THROWS_EXCEPTION(JsonDecodeError, numericRawValueFromJson<RoutingMode>(QJsonValue(raw), "mode"));
        }
    }

    void numericJsonRejectsOtherValues_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("fraction") << QJsonValue(9.5);
        QTest::newRow("out of byte range") << QJsonValue(265); // 265 mod 256 would be 9
        QTest::newRow("negative") << QJsonValue(-247);
        QTest::newRow("text") << QJsonValue(QStringLiteral("9"));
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
        QTest::newRow("automotive") << "automotive" << GPXTransportationMode::automotive;
        QTest::newRow("Motorcycling") << "Motorcycling" << GPXTransportationMode::motorcycling;
        QTest::newRow("OFFROAD") << "OFFROAD" << GPXTransportationMode::offroad;
        QTest::newRow("other word") << "Hiking" << GPXTransportationMode::motorcycling;
        QTest::newRow("unknown word") << "unknown" << GPXTransportationMode::motorcycling;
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
        QVERIFY(WaypointConflictResolution::rename("") != WaypointConflictResolution::skip());
        QCOMPARE(WaypointConflictResolution::skip(), WaypointConflictResolution::skip());
    }
};

WL_TEST_MAIN(ImportDocumentTest)
#include "tst_ImportDocument.moc"
