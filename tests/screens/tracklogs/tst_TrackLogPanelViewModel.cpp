/*
 * Checks how the panel's view model carries a chosen session from the track log model to its own
 * readouts and on to the map model. A test builds a session from hand-made points, selects it,
 * sometimes scrubs along it, then reads back the panel's texts and the map's polyline,
 * annotations, inset and position marker. The panel is only ever reached through its two
 * neighbours and its own slots, so the wiring in init has to be complete before a session is
 * selected. New models are built for each test and each data row, so no selection or marker
 * carries over.
 */
#include "platform/Settings.h"
#include "screens/map/MapViewModel.h"
#include "screens/tracklogs/TrackLogPanelViewModel.h"
#include "screens/tracklogs/TrackLogsViewModel.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace wl;

namespace {

// Builds a point whose latitude serves as its identity: the longitude is the same for each point,
// so a test can tell which one was picked from the latitude alone. A value left out stays unset,
// which is not the same as 0.
TrackLogPoint at(double distance, double latitude, std::optional<double> speed = std::nullopt,
    std::optional<double> lean = std::nullopt, std::optional<double> elevation = std::nullopt,
    std::optional<double> course = std::nullopt)
{
    TrackLogPoint p;
    p.coordinate = { latitude, 7.0 };
    p.distanceFromStart = distance;
    p.speed = speed;
    p.lean = lean;
    p.elevation = elevation;
    p.course = course;
    return p;
}

TrackLogSession session(QList<TrackLogPoint> points, TrackLogStatistics statistics = {})
{
    TrackLogSession s;
    // The total has to be read before the points are moved away on the next line. An empty list
    // has no last element, so it gets 0 instead.
    s.totalDistance = points.isEmpty() ? 0 : points.last().distanceFromStart;
    s.points = std::move(points);
    s.statistics = statistics;
    return s;
}

// Collects one key from each map in the list. A map without the key adds an empty string, so the
// length still equals the number of entries and a missing key shows up in the comparison.
QStringList labels(const QVariantList& list, const char* key)
{
    QStringList result;
    for (const QVariant& entry : list)
        result.append(entry.toMap().value(QString::fromLatin1(key)).toString());
    return result;
}

} // namespace

class TrackLogPanelViewModelTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Not reset in cleanup: it lives until the next init replaces it, and by then the map model
    // that was given its pointer is gone.
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<MapViewModel> m_map;
    std::unique_ptr<TrackLogsViewModel> m_trackLogs;
    std::unique_ptr<TrackLogPanelViewModel> m_panel;

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        wl::test::prepareEnvironment();
    }
    void init()
    {
        m_settings = std::make_unique<Settings>(m_home.filePath(QStringLiteral("defaults.ini")));
        m_map = std::make_unique<MapViewModel>(m_settings.get());
        m_trackLogs = std::make_unique<TrackLogsViewModel>();
        m_panel = std::make_unique<TrackLogPanelViewModel>();
        // Both models are attached while nothing is selected, so what the tests see comes from
        // later changes of the selection.
        m_panel->setTrackLogs(m_trackLogs.get());
        m_panel->setMapViewModel(m_map.get());
    }
    void cleanup()
    {
        // The panel goes first because it was given plain pointers to the other two, which must
        // outlive it.
        m_panel.reset();
        m_trackLogs.reset();
        m_map.reset();
    }

    void scrubPicksTheNearestPoint_data()
    {
        QTest::addColumn<double>("distance");
        QTest::addColumn<double>("latitude");
        // The points lie at 100 and 200, so 150 is 50 away from both. At 149 the distances are 49
        // and 51, and the first point wins.
        QTest::newRow("a tie goes to the later point") << 150.0 << 2.0;
        QTest::newRow("nearer to the first") << 149.0 << 1.0;
        QTest::newRow("before the start") << 0.0 << 1.0;
        // The nearest point is the last one, at 200, but the slider distance is still expected to
        // read 500: scrubbing does not clamp the value it was given.
        QTest::newRow("beyond the end") << 500.0 << 2.0;
    }
    // The slider's value becomes the current point's readout and the map's marker.
    void scrubPicksTheNearestPoint()
    {
        QFETCH(double, distance);
        QFETCH(double, latitude);
        // The first point has a course and the second has none, so the course comparison below
        // covers both a set and an unset value.
        m_trackLogs->setSelectedSession(
            session({ at(100, 1.0, 10, -12.5, 100.4, 45), at(200, 2.0, 20, 0.0, 200.6, std::nullopt) }));
        m_panel->scrub(distance);
        QCOMPARE(m_panel->sliderDistance(), distance);
        // A failed check returns from the test here, before the optional is dereferenced below.
        QVERIFY(m_panel->currentPoint());
        QCOMPARE(m_panel->currentPoint()->coordinate.latitude, latitude);
        QVERIFY(m_map->trackLogPositionMarker());
        QCOMPARE(m_map->trackLogPositionMarker()->coordinate, m_panel->currentPoint()->coordinate);
        QCOMPARE(m_map->trackLogPositionMarker()->course, m_panel->currentPoint()->course);
        if (latitude == 1.0) {
            // Speeds are held in metres per second: 10 × 3.6 = 36. The lean of -12.5 loses its
            // sign in the text, and the sign picks the left arrow instead.
            QCOMPARE(m_panel->speedText(), QStringLiteral("36 km/h"));
            QCOMPARE(m_panel->leanText(), QStringLiteral("12.5\u00B0"));
            QCOMPARE(m_panel->leanIcon(), QStringLiteral("arrow.turn.up.left"));
            QCOMPARE(m_panel->elevationText(), QStringLiteral("100 m"));
        } else {
            QCOMPARE(m_panel->speedText(), QStringLiteral("72 km/h"));
            QCOMPARE(m_panel->leanText(), QStringLiteral("0.0\u00B0"));
            // A lean of exactly 0 counts as a right lean; the neutral arrow is kept for a missing
            // value.
            QCOMPARE(m_panel->leanIcon(), QStringLiteral("arrow.turn.up.right"));
            QCOMPARE(m_panel->elevationText(), QStringLiteral("201 m"));
        }
    }

    // Before the first scrub, and for a point without values, every chip shows a dash.
    void chipsWithoutValues()
    {
        m_trackLogs->setSelectedSession(session({ at(0, 1.0), at(10, 2.0) }));
        QCOMPARE(m_panel->speedText(), QStringLiteral("\u2014"));
        QCOMPARE(m_panel->leanText(), QStringLiteral("\u2014"));
        QCOMPARE(m_panel->leanIcon(), QStringLiteral("arrow.left.arrow.right"));
        QCOMPARE(m_panel->elevationText(), QStringLiteral("\u2014"));
        m_panel->scrub(10);
        // Shows that the dashes below come from a point without values and not from the lack of a
        // point.
        QVERIFY(m_panel->hasCurrentPoint());
        QCOMPARE(m_panel->speedText(), QStringLiteral("\u2014"));
        QCOMPARE(m_panel->leanIcon(), QStringLiteral("arrow.left.arrow.right"));
    }

    // A session without points: the slider spans 0 to 1 and every scrub takes the marker away.
    void sessionWithoutPoints()
    {
        // Starts from a session that does have a point, so that there is a marker to lose.
        m_trackLogs->setSelectedSession(session({ at(0, 1.0) }));
        m_panel->scrub(0);
        QVERIFY(m_map->trackLogPositionMarker());
        m_trackLogs->setSelectedSession(session({}));
        // The total is 0, yet the slider keeps a maximum of 1 so that its range is not empty.
        QCOMPARE(m_panel->sliderMaximum(), 1.0);
        QCOMPARE(m_panel->totalDistanceText(), QStringLiteral("0 m"));
        // Selecting a session already clears the marker, so one is put back by hand to prove that
        // the scrub itself removes it.
        m_map->setTrackLogPositionMarker(TrackLogPositionMarker {});
        m_panel->scrub(0.5);
        QVERIFY(!m_panel->hasCurrentPoint());
        QVERIFY(!m_map->trackLogPositionMarker());
    }

    void cardsAndModes_data()
    {
        QTest::addColumn<TrackLogStatistics>("statistics");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("modes");

        // Elevation is offered even without any statistics; the other modes depend on them.
        QTest::newRow("no statistics") << TrackLogStatistics {} << QStringList {} << QStringList {}
                                       << QStringList { "Elevation" };
        TrackLogStatistics all;
        all.maxSpeed = 25.0;
        // Left leans are negative. The card shows the size only, rounded to one decimal: -47.26
        // becomes 47.3.
        all.maxLeanLeft = -47.26;
        all.maxLeanRight = 39.94;
        all.highestElevation = 2456.6;
        all.lowestElevation = 420.2;
        QTest::newRow("all") << all << QStringList { "Max Speed", "Max Left", "Max Right", "Highest", "Lowest" }
                             << QStringList { "90 km/h", "47.3\u00B0", "39.9\u00B0", "2457 m", "420 m" }
                             << QStringList { "Elevation", "Speed", "Lean Angle" };
        TrackLogStatistics standing;
        // A top speed of 0 is a value and not a missing one, so it yields both a card and the
        // speed mode. One lean side is likewise enough for the lean mode.
        standing.maxSpeed = 0.0;
        standing.maxLeanRight = 3.0;
        QTest::newRow("top speed 0 still offers speed")
            << standing << QStringList { "Max Speed", "Max Right" } << QStringList { "0 km/h", "3.0\u00B0" }
            << QStringList { "Elevation", "Speed", "Lean Angle" };
    }
    void cardsAndModes()
    {
        QFETCH(TrackLogStatistics, statistics);
        // The points hold no speed, lean or elevation, so the cards and modes can only come from
        // the statistics.
        m_trackLogs->setSelectedSession(session({ at(0, 1.0), at(950, 2.0) }, statistics));
        QTEST(labels(m_panel->statisticCards(), "title"), "titles");
        QTEST(labels(m_panel->statisticCards(), "value"), "values");
        QTEST(labels(m_panel->modeOptions(), "label"), "modes");
        QCOMPARE(m_panel->totalDistanceText(), QStringLiteral("950 m"));
    }

    // A new session starts at 0 without a current point and is drawn on the map; the
    // chosen mode stays. Clearing the selection takes the track off the map.
    void sessionChanges()
    {
        TrackLogStatistics withSpeed;
        withSpeed.maxSpeed = 20.0;
        // The index refers to the session's points: 1 is the point at latitude 2.0, where the
        // single annotation is expected.
        withSpeed.maxSpeedPointIndex = 1;
        const TrackLogSession first = session({ at(0, 1.0, 5), at(100, 2.0, 20) }, withSpeed);
        m_trackLogs->setSelectedSession(first);
        QVERIFY(m_map->trackLogPolyline());
        QCOMPARE(m_map->trackLogPolyline()->size(), 2);
        QCOMPARE(m_map->bottomInsetFraction(), 0.3);
        QVERIFY(m_map->trackLogAnnotations());
        QCOMPARE(m_map->trackLogAnnotations()->size(), 1);
        QCOMPARE(m_map->trackLogAnnotations()->constFirst().coordinate.latitude, 2.0);
        m_panel->setProfileModeText(QStringLiteral("speed"));
        // Moves the slider and sets a current point and marker, so that the resets checked below
        // have something to undo.
        m_panel->scrub(80);

        m_trackLogs->setSelectedSession(session({ at(0, 3.0), at(12345, 4.0) }));
        QCOMPARE(m_panel->sliderDistance(), 0.0);
        QVERIFY(!m_panel->hasCurrentPoint());
        QCOMPARE(m_panel->profileModeText(), QStringLiteral("speed"));
        // The mode stays on speed although the new session offers elevation alone, so the chosen
        // mode need not be among the options.
        QCOMPARE(labels(m_panel->modeOptions(), "label"), QStringList { QStringLiteral("Elevation") });
        QCOMPARE(m_panel->totalDistanceText(), QStringLiteral("12.3 km"));
        QCOMPARE(m_map->trackLogPolyline()->constFirst().latitude, 3.0);
        QVERIFY(!m_map->trackLogPositionMarker());

        // A text that names no mode is ignored and leaves the current one in place.
        m_panel->setProfileModeText(QStringLiteral("altitude"));
        QCOMPARE(m_panel->profileModeText(), QStringLiteral("speed"));

        m_trackLogs->clearSelection();
        QVERIFY(!m_panel->hasSession());
        QVERIFY(!m_map->trackLogPolyline());
        QVERIFY(!m_map->trackLogAnnotations());
        QCOMPARE(m_map->bottomInsetFraction(), 0.0);
    }
};

// A core application is enough, as no test opens a window. The class is declared in a .cpp, so its
// moc output has to be included below.
QTEST_GUILESS_MAIN(TrackLogPanelViewModelTest)
#include "tst_TrackLogPanelViewModel.moc"
