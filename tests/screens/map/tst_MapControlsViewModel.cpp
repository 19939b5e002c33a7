/*
 * Presses the map's control buttons and checks what reaches the map's camera, style and settings.
 * The tests of the controls wire a MapViewModel, a MapControlsViewModel and a FakeLocationProvider
 * together with setLocationProvider and setViewModel, press a control, then read the result back
 * from the map. Two tests leave the controls out and ask QtPositioningLocationProvider for a
 * position directly, once with a scripted source and once with none. Where several cases share the
 * same steps, the rows come from a function ending in _data.
 */
#include "platform/Settings.h"
#include "screens/map/MapControlsViewModel.h"
#include "screens/map/MapViewModel.h"
#include "screens/map/QtPositioningLocationProvider.h"
#include "tests/screens/map/FakeLocationProvider.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QGeoPositionInfoSource>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

using wl::GeoRegion;
using wl::MapControlsViewModel;
using wl::MapViewModel;
using wl::test::FakeLocationProvider;

// Test data columns hold their values by metatype, so Qt has to know the optional region before
// addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(std::optional<wl::GeoRegion>)

namespace {

// A position source that answers one update request as scripted.
class ScriptedSource : public QGeoPositionInfoSource {
public:
    // invalidFix and silent differ in what the provider sees: the first does deliver a position
    // signal, but one without a usable coordinate, while the second delivers nothing at all.
    enum Behaviour { answer, invalidFix, denied, silent };
    explicit ScriptedSource(Behaviour behaviour)
        : QGeoPositionInfoSource(nullptr)
        , m_behaviour(behaviour)
    {
    }
    // An empty position, so a cached one can never stand in for the answer to requestUpdate.
    QGeoPositionInfo lastKnownPosition(bool = false) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override { return AllPositioningMethods; }
    int minimumUpdateInterval() const override { return 0; }
    Error error() const override { return m_error; }
    // Continuous updates deliver nothing; a position can come only from requestUpdate.
    void startUpdates() override { }
    void stopUpdates() override { }
    // The timeout argument is ignored and no timeout error is ever emitted, so giving up on a
    // silent source is left to the provider under test.
    void requestUpdate(int) override
    {
        // The answer comes 10 ms later from the event loop, after requestUpdate has returned. With
        // this as the context object, the timer does nothing once the source is destroyed.
        QTimer::singleShot(10, this, [this] {
            switch (m_behaviour) {
            case answer:
                emit positionUpdated(
                    QGeoPositionInfo(QGeoCoordinate(48.1173, 11.5167), QDateTime::currentDateTimeUtc()));
                break;
            case invalidFix:
                // A default-built coordinate is invalid even though the time stamp is current, so
                // the provider has to look at the coordinate itself.
                emit positionUpdated(QGeoPositionInfo(QGeoCoordinate(), QDateTime::currentDateTimeUtc()));
                break;
            case denied:
                // Set before the signal, so a slot that calls error() sees the same value as one
                // that reads the argument.
                m_error = AccessError;
                emit errorOccurred(AccessError);
                break;
            case silent:
                break;
            }
        });
    }

private:
    Behaviour m_behaviour;
    Error m_error = NoError;
};

} // namespace

// Each test builds its own view models, so no region, message or style carries over from one row
// or test to the next.
class TestMapControlsViewModel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void zoomKeepsTheCentreAndCapsTheSpans_data();
    void zoomKeepsTheCentreAndCapsTheSpans();
    void ownLocationCentresOnTheReportedPosition();
    void ownLocationThatFailsOrIsUnavailableSaysSo_data();
    void ownLocationThatFailsOrIsUnavailableSaysSo();
    void systemSourceAnswersFailsOrStaysSilent_data();
    void systemSourceAnswersFailsOrStaysSilent();
    void noSystemSourceIsUnavailable();
    void mapTypeTogglesAndTraffic();
};

// One press in multiplies both spans by 0.7, one press out by 1.4. These are not inverses: a span
// of 1 pressed in and then out ends at 0.98.
void TestMapControlsViewModel::zoomKeepsTheCentreAndCapsTheSpans_data()
{
    // An empty optional means no region is known yet, and in the expected column that the camera
    // is asked for nothing.
    QTest::addColumn<std::optional<GeoRegion>>("stored");
    QTest::addColumn<bool>("in");
    QTest::addColumn<std::optional<GeoRegion>>("expected");
    const GeoRegion oneByTwo { { 47, 11 }, 1, 2 };
    QTest::newRow("nothing known: zoom in does nothing")
        << std::optional<GeoRegion>() << true << std::optional<GeoRegion>();
    QTest::newRow("nothing known: zoom out does nothing")
        << std::optional<GeoRegion>() << false << std::optional<GeoRegion>();
    QTest::newRow("in") << std::optional(oneByTwo) << true << std::optional(GeoRegion { { 47, 11 }, 0.7, 1.4 });
    QTest::newRow("out") << std::optional(oneByTwo) << false << std::optional(GeoRegion { { 47, 11 }, 1.4, 2.8 });
    // 150 x 1.4 = 210 and 300 x 1.4 = 420, so both spans go past the limit and are held at 180 and
    // 360.
    QTest::newRow("out held at the world")
        << std::optional(GeoRegion { { 0, 0 }, 150, 300 }) << false << std::optional(GeoRegion { { 0, 0 }, 180, 360 });
    QTest::newRow("in without a lower limit") << std::optional(GeoRegion { { -33, 151 }, 1e-9, 1e-9 }) << true
                                              << std::optional(GeoRegion { { -33, 151 }, 0.7e-9, 0.7e-9 });
}

void TestMapControlsViewModel::zoomKeepsTheCentreAndCapsTheSpans()
{
    QFETCH(std::optional<GeoRegion>, stored);
    QFETCH(bool, in);
    QFETCH(std::optional<GeoRegion>, expected);
    MapViewModel map(nullptr);
    // Zooming starts from this stored region; the camera itself has been asked for nothing yet.
    map.setLastKnownRegion(stored);
    // Declared after the map, so the controls are destroyed first and the map handed to
    // setViewModel outlives them.
    MapControlsViewModel controls;
    controls.setLocationProvider(new FakeLocationProvider(true, &controls));
    controls.setViewModel(&map);
    in ? controls.zoomIn() : controls.zoomOut();
    // Presence is compared first. A mismatch ends the test here, so the region can be dereferenced
    // below once one is expected.
    QCOMPARE(map.cameraPosition().region.has_value(), expected.has_value());
    if (!expected)
        return;
    const GeoRegion asked = *map.cameraPosition().region;
    QCOMPARE(asked.centre, expected->centre);
    // QCOMPARE compares doubles by relative difference, so it still tells 0.7e-9 from 1e-9 in the
    // row with tiny spans.
    QCOMPARE(asked.latitudeSpan, expected->latitudeSpan);
    QCOMPARE(asked.longitudeSpan, expected->longitudeSpan);
    QVERIFY(map.cameraPosition().animated);
    QCOMPARE(map.cameraPosition().animationSeconds, 0.25);
    // The next press starts from there.
    QCOMPARE(map.lastKnownRegion()->latitudeSpan, expected->latitudeSpan);
}

void TestMapControlsViewModel::ownLocationCentresOnTheReportedPosition()
{
    MapViewModel map(nullptr);
    // Far from the reported position and much wider than the expected view, so neither the centre
    // nor the spans checked below can be left over from here.
    map.setLastKnownRegion(GeoRegion { { 10, 10 }, 40, 40 });
    MapControlsViewModel controls;
    auto* fake = new FakeLocationProvider(true, &controls);
    fake->answer = wl::Coordinate { 46.5, 8.25 };
    controls.setLocationProvider(fake);
    controls.setViewModel(&map);
    QVERIFY(controls.locationAvailable());
    controls.centerOnMyLocation();
    // One press asks the provider exactly once.
    QCOMPARE(fake->requests, 1);
    // Read straight after the press with no event loop in between, so the fake has to answer
    // within the call.
    const GeoRegion region = *map.cameraPosition().region;
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(region.centre, (wl::GeoPoint { 46.5, 8.25 }));
    QCOMPARE(region.latitudeSpan, 0.02);
    QCOMPARE(region.longitudeSpan, 0.02);
    QCOMPARE(map.cameraPosition().animationSeconds, 0.5);
    QCOMPARE(map.lastKnownRegion()->centre, region.centre);
    QVERIFY(controls.locationMessage().isEmpty());
    QVERIFY(!controls.isLocating());
}

// Without a source the controls supply the message themselves and never ask the provider, hence 0
// requests. With a source that refuses, the provider's own text is shown unchanged after 1
// request.
void TestMapControlsViewModel::ownLocationThatFailsOrIsUnavailableSaysSo_data()
{
    QTest::addColumn<bool>("available");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("requests");
    QTest::newRow("no position source") << false << QString()
                                        << QStringLiteral("Location is unavailable on this computer.") << 0;
    QTest::newRow("denied") << true << QStringLiteral("Wanderloom may not use your location.")
                            << QStringLiteral("Wanderloom may not use your location.") << 1;
}

void TestMapControlsViewModel::ownLocationThatFailsOrIsUnavailableSaysSo()
{
    QFETCH(bool, available);
    QFETCH(QString, failure);
    QFETCH(QString, message);
    QFETCH(int, requests);
    MapViewModel map(nullptr);
    MapControlsViewModel controls;
    auto* fake = new FakeLocationProvider(available, &controls);
    fake->failure = failure;
    controls.setLocationProvider(fake);
    controls.setViewModel(&map);
    QCOMPARE(controls.locationAvailable(), available);
    controls.centerOnMyLocation();
    QCOMPARE(fake->requests, requests);
    QCOMPARE(controls.locationMessage(), message);
    QVERIFY(!controls.isLocating());
    // The map started without a region, so these two checks show that a failed lookup neither
    // moves the camera nor stores a place.
    QVERIFY(!map.cameraPosition().region);
    QVERIFY(!map.lastKnownRegion());
}

void TestMapControlsViewModel::systemSourceAnswersFailsOrStaysSilent_data()
{
    // Held as an int, so the enum needs no metatype of its own; the test casts it back.
    QTest::addColumn<int>("behaviour");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("message");
    QTest::newRow("a fix") << int(ScriptedSource::answer) << true << QString();
    // A fix without a coordinate counts as no answer: the provider keeps waiting and ends with the
    // same message as for a silent service.
    QTest::newRow("a fix without a position, then silence")
        << int(ScriptedSource::invalidFix) << false << QStringLiteral("Your location could not be found in time.");
    QTest::newRow("access denied") << int(ScriptedSource::denied) << false
                                   << QStringLiteral("Wanderloom may not use your location. Allow location access in "
                                                     "the system settings.");
    QTest::newRow("silent service") << int(ScriptedSource::silent) << false
                                    << QStringLiteral("Your location could not be found in time.");
}

void TestMapControlsViewModel::systemSourceAnswersFailsOrStaysSilent()
{
    QFETCH(int, behaviour);
    QFETCH(bool, found);
    QFETCH(QString, message);
    auto* source = new ScriptedSource(static_cast<ScriptedSource::Behaviour>(behaviour));
    wl::QtPositioningLocationProvider provider(source, 300, nullptr);
    QVERIFY(provider.isAvailable());
    // Both spies are attached before the request, so even a signal emitted inside requestLocation
    // is counted.
    QSignalSpy failed(&provider, &wl::LocationProvider::failed);
    QSignalSpy located(&provider, &wl::LocationProvider::located);
    provider.requestLocation();
    // Either outcome ends the wait, so a wrong one fails at the next check instead of running into
    // the timeout. The macro also runs the event loop that the source's timer needs.
    QTRY_COMPARE(failed.count() + located.count(), 1);
    // With a total of one signal, this also settles how often failed was emitted.
    QCOMPARE(located.count(), found ? 1 : 0);
    if (found) {
        QCOMPARE(located.first().first().value<wl::Coordinate>(), (wl::Coordinate { 48.1173, 11.5167 }));
    } else {
        QCOMPARE(failed.first().first().toString(), message);
    }
    // Nothing more arrives for the same request.
    QTest::qWait(400);
    // The wait of 400 is longer than the 300 given to the provider, so a time limit still running
    // after an answer would show up here as a second signal.
    QCOMPARE(failed.count() + located.count(), 1);
}

void TestMapControlsViewModel::noSystemSourceIsUnavailable()
{
    wl::QtPositioningLocationProvider none(nullptr, 300, nullptr);
    QVERIFY(!none.isAvailable());
    QSignalSpy failed(&none, &wl::LocationProvider::failed);
    none.requestLocation();
    // Checked without waiting: with no source, the failure has to be emitted before
    // requestLocation returns.
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().toString(), QStringLiteral("Location is unavailable on this computer."));
}

// The steps build on each other. The style goes from standard to imagery, back, to imagery again
// and finally back to standard, and the tile and traffic checks rely on the style the previous
// step left.
void TestMapControlsViewModel::mapTypeTogglesAndTraffic()
{
    // Declared first and so destroyed last: the folder still exists while the settings that use a
    // file in it are torn down.
    QTemporaryDir folder;
    wl::Settings settings(folder.filePath(QStringLiteral("s.ini")));
    MapViewModel map(&settings);
    MapControlsViewModel controls;
    controls.setLocationProvider(new FakeLocationProvider(true, &controls));
    controls.setViewModel(&map);
    // "Normal" while it is checked switches to imagery; "Satellite" while checked switches back.
    controls.chooseNormal();
    QCOMPARE(map.mapStyleOption(), MapViewModel::MapStyleOption::imagery);
    controls.chooseNormal();
    QCOMPARE(map.mapStyleOption(), MapViewModel::MapStyleOption::standard);
    controls.chooseSatellite();
    QCOMPARE(map.mapStyleOption(), MapViewModel::MapStyleOption::imagery);
    // Without an imagery server the map keeps the standard tiles and says why.
    QVERIFY(!map.imageryAvailable());
    // Only the tiles fall back; the chosen style is still imagery, which is why storing a template
    // below is enough to switch them.
    QCOMPARE(map.tileUrlTemplate(), QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png"));
    QVERIFY(map.styleNotice().contains(QLatin1String("imagery tile server")));
    settings.setValue(
        QStringLiteral("map.imageryTileUrlTemplate"), QStringLiteral("https://img.example/{z}/{y}/{x}.jpg"));
    // The new template counts at once, with no call on the map in between, and its placeholders
    // are passed on in the order given.
    QCOMPARE(map.tileUrlTemplate(), QStringLiteral("https://img.example/{z}/{y}/{x}.jpg"));
    QVERIFY(map.styleNotice().isEmpty());
    // Traffic cannot change under imagery, and keeps its value for the standard map.
    controls.toggleTraffic();
    QVERIFY(!map.showsTraffic());
    controls.chooseSatellite();
    QCOMPARE(map.mapStyleOption(), MapViewModel::MapStyleOption::standard);
    controls.toggleTraffic();
    QVERIFY(map.showsTraffic());
    // Both choices reach the settings, the style as its name rather than as a number.
    QCOMPARE(settings.value(QStringLiteral("mapShowsTraffic")).toBool(), true);
    QCOMPARE(settings.value(QStringLiteral("mapStyleOption")).toString(), QStringLiteral("standard"));
}

WL_TEST_MAIN(TestMapControlsViewModel)
#include "tst_MapControlsViewModel.moc"
