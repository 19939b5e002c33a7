// The Track Logs area in the real main window: reachable from the sidebar for a mounted
// navigator, it lists the volume's ride sessions; a chosen session lays the profile panel
// over the map and the slider moves the map's position marker. Leaving the area or the
// source resets it.
#include "app/AppState.h"
#include "screens/common/AppIcons.h"
#include "screens/map/MapViewModel.h"
#include "screens/tracklogs/TrackLogPanelViewModel.h"
#include "screens/tracklogs/TrackLogsViewModel.h"
#include "screens/trips/TripListViewModel.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

using namespace wl;
using namespace wl::test;

class TrackLogsMainWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        wl::test::useWindowHome(m_home);
    }

    // Every symbol the area's views ask for is in the app's icon set.
    void everySymbolHasAnIcon()
    {
        const AppIcons icons;
        for (const char* name : { "shoeprints.fill", "doc.questionmark", "exclamationmark.triangle",
                 "xmark.circle.fill", "gauge.with.dots.needle.67percent", "arrow.turn.up.left", "arrow.turn.up.right",
                 "arrow.left.arrow.right", "mountain.2", "mountain.2.fill", "arrow.down.to.line" })
            QVERIFY2(!icons.url(QString::fromLatin1(name)).isEmpty(), name);
    }

    void theAreaIsReachableAndScrubsTheMapMarker()
    {
        QTemporaryDir volume;
        QVERIFY(QDir().mkpath(volume.filePath(QStringLiteral("GPX"))));
        QVERIFY(QDir().mkpath(volume.filePath(QStringLiteral(".System/Trips"))));
        writeFile(volume.filePath(QStringLiteral("GPX/CurrentTrackLog.gpx")),
            readFile(fixturePath(QStringLiteral("gpx/tracklog-navigator~hand.gpx"))));

        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine);
        QVERIFY(window);
        auto* appState = window->findChild<AppState*>(QStringLiteral("appState"));
        auto* tripList = window->findChild<TripListViewModel*>(QStringLiteral("tripListViewModel"));
        auto* trackLogs = window->findChild<TrackLogsViewModel*>(QStringLiteral("trackLogsViewModel"));
        auto* panel = window->findChild<TrackLogPanelViewModel*>(QStringLiteral("trackLogPanelViewModel"));
        auto* map = window->findChild<MapViewModel*>(QStringLiteral("mapViewModel"));
        QVERIFY(appState && tripList && trackLogs && panel && map);
        QCOMPARE(panel->mapViewModel(), map);

        const int handled = handledSourceChanges(window);
        tripList->loadVolume(QUrl::fromLocalFile(volume.path()));
        QTRY_VERIFY(tripList->hasActiveSource());
        QTRY_VERIFY(handledSourceChanges(window) > handled);
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("areaRow_trackLogs"))));
        click(window, findItem(window, QStringLiteral("areaRow_trackLogs")));
        QTRY_COMPARE(appState->selectedAreaText(), QStringLiteral("trackLogs"));
        QTRY_COMPARE(trackLogs->loadStateText(), QStringLiteral("loaded"));
        QCOMPARE(trackLogs->sessionCount(), 2);
        QTRY_VERIFY(findShownItem(window, QStringLiteral("trackLogSessionRow")));
        QVERIFY(!findShownItem(window, QStringLiteral("trackLogDetailPanel")));

        click(window, findShownItem(window, QStringLiteral("trackLogSessionRow")));
        QTRY_VERIFY(trackLogs->hasSelection());
        QTRY_VERIFY(findShownItem(window, QStringLiteral("trackLogDetailPanel")));
        QVERIFY(map->trackLogPolyline());
        QCOMPARE(findShownItem(window, QStringLiteral("trackSessionTitleText"))->property("text").toString(),
            QStringLiteral("Morning Ride"));

        // The slider at its end puts the marker on the last point.
        QQuickItem* slider = findShownItem(window, QStringLiteral("trackDistanceSlider"));
        QVERIFY(slider);
        QVERIFY(QQuickTest::qWaitForPolish(window));
        const QPointF start
            = slider->mapToScene(QPointF(slider->property("leftPadding").toDouble() + 1, slider->height() / 2));
        // Past the slider's end, but inside the window: the whole panel fits the map column.
        const QPointF end = slider->mapToScene(QPointF(slider->width() + 5, slider->height() / 2));
        QVERIFY2(end.x() < window->width(), qPrintable(QString::number(end.x())));
        QTest::mousePress(window, Qt::LeftButton, {}, start.toPoint());
        QTest::mouseMove(window, ((start + end) / 2).toPoint());
        QTest::mouseMove(window, end.toPoint());
        QTest::mouseRelease(window, Qt::LeftButton, {}, end.toPoint());
        QTRY_VERIFY(map->trackLogPositionMarker());
        QTRY_COMPARE(map->trackLogPositionMarker()->coordinate.longitude, 0.003);
        saveScreenshot(window, QStringLiteral("tracklogs-main-window"));

        // Another area: the panel goes, the model is reset and the track leaves the map.
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("areaRow_trips"))));
        click(window, findItem(window, QStringLiteral("areaRow_trips")));
        QTRY_COMPARE(appState->selectedAreaText(), QStringLiteral("trips"));
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("trackLogDetailPanel")));
        QVERIFY(!trackLogs->hasSelection());
        QCOMPARE(trackLogs->sessionCount(), 0);
        QCOMPARE(trackLogs->loadStateText(), QStringLiteral("idle"));
        QVERIFY(!map->trackLogPolyline());

        // Back again: a new load; then a change of source resets the model.
        click(window, findItem(window, QStringLiteral("areaRow_trackLogs")));
        QTRY_COMPARE(trackLogs->loadStateText(), QStringLiteral("loaded"));
        tripList->disconnect();
        QTRY_COMPARE(trackLogs->loadStateText(), QStringLiteral("idle"));
        QCOMPARE(trackLogs->sessionCount(), 0);
    }
};

QTEST_MAIN(TrackLogsMainWindowTest)
#include "tst_TrackLogsMainWindow.moc"
