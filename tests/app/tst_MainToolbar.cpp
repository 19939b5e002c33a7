// The toolbar in the real main window: "Refresh Device" reads the trip source again, the
// file manager's "New Folder" creates a folder on a simulated navigator through the real
// engine library, and the ride selected in the Track Logs area is titled in the toolbar's
// middle.
#include "app/AppState.h"
#include "app/MainToolbarViewModel.h"
#include "app/SidebarViewModel.h"
#include "screens/filemanager/FileManagerViewModel.h"
#include "screens/tracklogs/TrackLogsViewModel.h"
#include "screens/trips/TripListViewModel.h"
#include "tests/screens/common/ScriptedFileChooser.h"
#include "tests/engine/SimulatedNavigator.h"
#include "tests/formats/trip/TripFixtureBuilder.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

#include <algorithm>

using wl::test::click;
using wl::test::findItem;
using wl::test::findShownItem;
using wl::test::isShown;

namespace {

using wl::test::isInside;
using wl::test::sceneRect;

QByteArray namedTrip(const QString& name)
{
    using namespace wl::test::trip;
    return tripFile({ stringRecord("mTripName", name),
        locationsRecord(
            { locationBlock(positionRecord(48.5, 11.25), 1), locationBlock(positionRecord(47.5, 11), 1) }) });
}

// The shown session row whose title reads `title`.
QQuickItem* sessionRowTitled(QQuickWindow* window, const QString& title)
{
    QList<QQuickItem*> rows;
    wl::test::collectItems(wl::test::rootItem(window), QStringLiteral("trackLogSessionRow"), rows);
    for (QQuickItem* row : std::as_const(rows)) {
        QList<QQuickItem*> titles;
        wl::test::collectItems(row, QStringLiteral("trackLogSessionTitle"), titles);
        if (isShown(row) && !titles.isEmpty() && titles.constFirst()->property("text").toString() == title)
            return row;
    }
    return nullptr;
}

// How long the pointer rests on a toolbar button before its help text is due.
int helpDelay(QQuickItem* button)
{
    for (QObject* child : button->children()) {
        if (child->metaObject()->indexOfProperty("due") >= 0)
            return child->property("interval").toInt();
    }
    return -1;
}

} // namespace

class MainToolbarTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        wl::test::useWindowHome(m_home);
    }

    void refreshDeviceAndNewFolderThroughTheToolbar()
    {
        wl::test::SimulatedNavigator navigator;
        navigator.addFolder("GPX");
        navigator.addFile("readme.txt", "x");
        navigator.activate();

        const QString trips = m_home.filePath(QStringLiteral("rides"));
        QVERIFY(QDir().mkpath(trips));
        wl::test::writeFile(trips + QStringLiteral("/alps.trip"), namedTrip(QStringLiteral("Alps")));

        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine);
        QVERIFY(window);
        auto* appState = window->findChild<wl::AppState*>(QStringLiteral("appState"));
        auto* sidebar = window->findChild<wl::SidebarViewModel*>(QStringLiteral("sidebarViewModel"));
        auto* tripList = window->findChild<wl::TripListViewModel*>(QStringLiteral("tripListViewModel"));
        auto* toolbar = window->findChild<wl::MainToolbarViewModel*>(QStringLiteral("mainToolbarViewModel"));
        QVERIFY(appState && sidebar && tripList && toolbar);

        // Before any source: the trips area's toggles and "Refresh Device".
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("toolbar_refreshDevice"))));
        QVERIFY(isShown(findItem(window, QStringLiteral("toolbar_toggleMapVisibility"))));
        QVERIFY(!findItem(window, QStringLiteral("toolbar_dumpTrip")));

        const int handled = wl::test::handledSourceChanges(window);
        tripList->loadDirectory(QUrl::fromLocalFile(trips));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("tripRow_Alps"))));
        QTRY_VERIFY(wl::test::handledSourceChanges(window) > handled);
        wl::test::writeFile(trips + QStringLiteral("/bend.trip"), namedTrip(QStringLiteral("Bend")));
        QVERIFY(!findItem(window, QStringLiteral("tripRow_Bend")));
        QSignalSpy loads(tripList, &wl::TripListViewModel::loadFinished);
        // The buttons stay the same items while the load disables and enables "Refresh
        // Device" and while the dump comes: a change of one command rebuilds no button.
        const QPointer<QQuickItem> refresh = findItem(window, QStringLiteral("toolbar_refreshDevice"));
        const QPointer<QQuickItem> toggle = findItem(window, QStringLiteral("toolbar_toggleMapVisibility"));
        click(window, findItem(window, QStringLiteral("toolbar_refreshDevice")));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("tripRow_Bend"))));
        QCOMPARE(loads.size(), 1);
        QTRY_VERIFY(findItem(window, QStringLiteral("toolbar_refreshDevice"))->isEnabled());
        QVERIFY(refresh && toggle);
        QCOMPARE(findItem(window, QStringLiteral("toolbar_refreshDevice")), refresh.data());

        // A selected trip adds the dump, which shows the trip's records.
        click(window, findItem(window, QStringLiteral("tripRow_Alps")));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("toolbar_dumpTrip"))));
        QCOMPARE(findItem(window, QStringLiteral("toolbar_toggleMapVisibility")), toggle.data());
        QCOMPARE(findItem(window, QStringLiteral("toolbar_refreshDevice")), refresh.data());
        QTRY_COMPARE(findItem(window, QStringLiteral("tripDetailOverlay"))->opacity(), 1.0);
        wl::test::saveScreenshot(window, QStringLiteral("toolbar-trips"));
        click(window, findItem(window, QStringLiteral("toolbar_dumpTrip")));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("tripDumpClose"))));
        QCOMPARE(findItem(window, QStringLiteral("tripDumpFileName"))->property("text").toString(),
            QStringLiteral("· alps.trip"));
        click(window, findItem(window, QStringLiteral("tripDumpClose")));
        QTRY_VERIFY(!isShown(findItem(window, QStringLiteral("tripDumpView"))));

        // The file manager of the navigator: its five commands and "Refresh" in the toolbar.
        sidebar->setActiveSource(QStringLiteral("mtp"));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("areaRow_fileManager"))));
        click(window, findItem(window, QStringLiteral("areaRow_fileManager")));
        QTRY_COMPARE(appState->selectedAreaText(), QStringLiteral("fileManager"));
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(window, QStringLiteral("cell_1_0"))), 15000);
        QTRY_VERIFY(findItem(window, QStringLiteral("toolbar_newFolder"))
            && findItem(window, QStringLiteral("toolbar_newFolder"))->isEnabled());
        QVERIFY(!findItem(window, QStringLiteral("toolbar_deleteSelected"))->isEnabled());
        QVERIFY(isShown(findItem(window, QStringLiteral("toolbar_refresh"))));
        QVERIFY(!findItem(window, QStringLiteral("toolbar_refreshDevice")));
        QVERIFY(!findItem(window, QStringLiteral("fileManagerToolbar")));
        wl::test::saveScreenshot(window, QStringLiteral("toolbar-file-manager"));

        click(window, findItem(window, QStringLiteral("toolbar_newFolder")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("alertTextField")));
        findShownItem(window, QStringLiteral("alertTextField"))->forceActiveFocus();
        for (const QChar c : QStringLiteral("Tours"))
            QTest::keyClick(window, c.toLatin1());
        QTRY_COMPARE(findShownItem(window, QStringLiteral("alertTextField"))->property("text").toString(),
            QStringLiteral("Tours"));
        click(window, findShownItem(window, QStringLiteral("alertButton_Create")));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(navigator.storagePath() + QStringLiteral("/Tours")).isDir(), 15000);
        auto* files = window->findChild<wl::FileManagerViewModel*>(QStringLiteral("fileManagerViewModel"));
        QVERIFY(files);
        QTRY_VERIFY(!files->isOperationInProgress());
        QTRY_VERIFY(findItem(window, QStringLiteral("toolbar_newFolder"))->isEnabled());

        // "Upload Files to Device" and "Download Selected Files to Computer" ask the window's file
        // chooser (scripted here) for the files and the folder.
        wl::test::ScriptedFileChooser chooser;
        files->setFileChooserObject(&chooser);
        QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("Downloads"))));
        const QString first = m_home.filePath(QStringLiteral("Downloads/first.gpx"));
        const QString second = m_home.filePath(QStringLiteral("Downloads/second.gpx"));
        wl::test::writeFile(first, "<gpx/>");
        wl::test::writeFile(second, "<gpx></gpx>");
        chooser.fileAnswers = { { QUrl::fromLocalFile(first), QUrl::fromLocalFile(second) } };
        click(window, findItem(window, QStringLiteral("toolbar_uploadFiles")));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(navigator.storagePath() + QStringLiteral("/second.gpx")), 15000);
        QVERIFY(QFileInfo::exists(navigator.storagePath() + QStringLiteral("/first.gpx")));
        QCOMPARE(chooser.requests.size(), 1);
        QCOMPARE(int(chooser.requests.constFirst().kind), int(wl::FileChooserRequest::Kind::openFiles));
        QTRY_VERIFY(!files->isOperationInProgress());

        QTRY_VERIFY(std::any_of(files->items().cbegin(), files->items().cend(),
            [](const wl::FileManagerItem& item) { return item.name == QLatin1String("first.gpx"); }));
        for (const wl::FileManagerItem& item : files->items()) {
            if (item.name == QLatin1String("first.gpx"))
                files->setSelectedItemIds({ item.id });
        }
        QTemporaryDir destination;
        chooser.answers = { QUrl::fromLocalFile(destination.path()) };
        QTRY_VERIFY(findItem(window, QStringLiteral("toolbar_downloadSelected"))->isEnabled());
        click(window, findItem(window, QStringLiteral("toolbar_downloadSelected")));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(destination.filePath(QStringLiteral("first.gpx"))), 15000);
        QCOMPARE(int(chooser.requests.constLast().kind), int(wl::FileChooserRequest::Kind::openFolder));
        QTRY_VERIFY(!files->isOperationInProgress());
        files->setFileChooserObject(nullptr);
    }

    // A ride chosen in the Track Logs area: its title, distance and (when it has one) its
    // duration stand in the toolbar's middle, left of the area's buttons, and nowhere in the
    // list; the close button clears the selection and takes the panel over the map with it;
    // another area leaves the toolbar's middle empty.
    // The Trips area publishes its dump: shown only while a trip is open in the shown area,
    // it dumps the trip open at the moment of the click; withdrawn under the pointer, it
    // leaves no tooltip to open.
    void theTripsAreaPublishesItsDump()
    {
        // A mounted navigator, so that the window offers other areas too.
        const QString volume = m_home.filePath(QStringLiteral("dumps"));
        const QString trips = volume + QStringLiteral("/.System/Trips");
        QVERIFY(QDir().mkpath(trips));
        QVERIFY(QDir().mkpath(volume + QStringLiteral("/GPX")));
        wl::test::writeFile(trips + QStringLiteral("/alps.trip"), namedTrip(QStringLiteral("Alps")));
        wl::test::writeFile(trips + QStringLiteral("/bend.trip"), namedTrip(QStringLiteral("Bend")));

        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine);
        QVERIFY(window);
        auto* appState = window->findChild<wl::AppState*>(QStringLiteral("appState"));
        auto* tripList = window->findChild<wl::TripListViewModel*>(QStringLiteral("tripListViewModel"));
        auto* toolbar = window->findChild<wl::MainToolbarViewModel*>(QStringLiteral("mainToolbarViewModel"));
        QVERIFY(appState && tripList && toolbar);
        const int handled = wl::test::handledSourceChanges(window);
        tripList->loadVolume(QUrl::fromLocalFile(volume));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("tripRow_Bend"))));
        QTRY_VERIFY(wl::test::handledSourceChanges(window) > handled);
        QVERIFY(!isShown(findItem(window, QStringLiteral("toolbar_dumpTrip"))));

        // Open, the trip's dump is there, in its place among the window's commands.
        click(window, findItem(window, QStringLiteral("tripRow_Alps")));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("toolbar_dumpTrip"))));
        QCOMPARE(toolbar->buttonIds(),
            (QStringList { "toggleMapVisibility", "toggleLayoutOrientation", "dumpTrip", "refreshDevice" }));

        // Another trip opened: the same button dumps that one.
        click(window, findItem(window, QStringLiteral("tripRow_Bend")));
        QTRY_COMPARE(window->findChild<QObject*>(QStringLiteral("tripDetailViewModel"))->property("title").toString(),
            QStringLiteral("Bend"));
        QVERIFY(isShown(findItem(window, QStringLiteral("toolbar_dumpTrip"))));
        click(window, findItem(window, QStringLiteral("toolbar_dumpTrip")));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("tripDumpClose"))));
        QCOMPARE(findItem(window, QStringLiteral("tripDumpFileName"))->property("text").toString(),
            QStringLiteral("· bend.trip"));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("tripDumpLines"))));
        wl::test::saveScreenshot(window, QStringLiteral("toolbar-trip-dump"));
        click(window, findItem(window, QStringLiteral("tripDumpClose")));
        QTRY_VERIFY(!isShown(findItem(window, QStringLiteral("tripDumpView"))));

        // Another area: no dump there; back in Trips nothing is open, so none either.
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("areaRow_routes"))));
        click(window, findItem(window, QStringLiteral("areaRow_routes")));
        QTRY_COMPARE(appState->selectedAreaText(), QStringLiteral("routes"));
        QTRY_VERIFY(!isShown(findItem(window, QStringLiteral("toolbar_dumpTrip"))));
        click(window, findItem(window, QStringLiteral("areaRow_trips")));
        QTRY_COMPARE(appState->selectedAreaText(), QStringLiteral("trips"));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("tripRow_Alps"))));
        QVERIFY(!isShown(findItem(window, QStringLiteral("toolbar_dumpTrip"))));
        QVERIFY(!toolbar->buttonIds().contains(QStringLiteral("dumpTrip")));

        // The dump withdrawn while the pointer rests on it, before its help text is due (a
        // library area without commands chosen from elsewhere, so no other button comes under
        // the pointer): when the delay runs out no tooltip opens for the button that has left
        // the window, which would warn that it finds no window to open in. Nothing tells that
        // a tooltip is pending, so the test waits the delay out.
        click(window, findItem(window, QStringLiteral("tripRow_Alps")));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("toolbar_dumpTrip"))));
        QQuickItem* dump = findItem(window, QStringLiteral("toolbar_dumpTrip"));
        const int delay = helpDelay(dump);
        QVERIFY(delay > 0);
        QTest::mouseMove(window, wl::test::centreOf(dump));
        QVERIFY(dump->property("hovered").toBool());
        appState->setSelectedLibraryAreaText(QStringLiteral("symbols"));
        QVERIFY(!findItem(window, QStringLiteral("toolbar_dumpTrip")));
        QTest::qWait(2 * delay);
    }

    // The toolbar keeps one height whatever the area shows in it (the symbols show no
    // buttons): going into the symbols and out again moves nothing in the window.
    void theToolbarKeepsOneHeightAcrossAreas()
    {
        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine);
        QVERIFY(window);
        auto* appState = window->findChild<wl::AppState*>(QStringLiteral("appState"));
        QVERIFY(appState);
        QQuickItem* bar = findItem(window, QStringLiteral("mainToolbar"));
        QVERIFY(bar);

        const auto show = [&](const QString& area) {
            const QString row = QStringLiteral("libraryRow_") + area;
            QTRY_VERIFY2(isShown(findItem(window, row)), qPrintable(row));
            click(window, findItem(window, row));
            QTRY_COMPARE(appState->selectedLibraryAreaText(), area);
            QVERIFY(QQuickTest::qWaitForPolish(window));
        };
        const auto geometry = [&] {
            QQuickItem* content = findItem(window, QStringLiteral("contentView"));
            if (!content)
                return QStringLiteral("no content view");
            return QStringLiteral("toolbar %1 high, content at %2, %3 high")
                .arg(bar->height())
                .arg(content->mapToScene(QPointF()).y())
                .arg(content->height());
        };

        show(QStringLiteral("gpxFiles"));
        QVERIFY2(bar->height() > 0, "the toolbar is shown");
        const QString before = geometry();
        show(QStringLiteral("symbols"));
        QCOMPARE(geometry(), before);
        show(QStringLiteral("gpxFiles"));
        QCOMPARE(geometry(), before);
    }

    void aSelectedRideIsTitledInTheToolbar_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("distance");
        QTest::addColumn<QString>("duration"); // empty: no duration shown
        QTest::newRow("named ride") << "Morning Ride"
                                    << "Morning Ride"
                                    << "334 m"
                                    << "1 min";
        QTest::newRow("ride without name, date or duration") << "Track Session"
                                                             << "Track Session"
                                                             << "56 m"
                                                             << "";
    }
    void aSelectedRideIsTitledInTheToolbar()
    {
        QFETCH(QString, row);
        QFETCH(QString, title);
        QFETCH(QString, distance);
        QFETCH(QString, duration);

        QTemporaryDir volume;
        QVERIFY(QDir().mkpath(volume.filePath(QStringLiteral("GPX"))));
        QVERIFY(QDir().mkpath(volume.filePath(QStringLiteral(".System/Trips"))));
        wl::test::writeFile(volume.filePath(QStringLiteral("GPX/CurrentTrackLog.gpx")),
            wl::test::readFile(wl::test::fixturePath(QStringLiteral("gpx/tracklog-navigator~hand.gpx"))));

        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine);
        QVERIFY(window);
        auto* appState = window->findChild<wl::AppState*>(QStringLiteral("appState"));
        auto* tripList = window->findChild<wl::TripListViewModel*>(QStringLiteral("tripListViewModel"));
        auto* trackLogs = window->findChild<wl::TrackLogsViewModel*>(QStringLiteral("trackLogsViewModel"));
        QVERIFY(appState && tripList && trackLogs);
        QQuickItem* toolbar = findItem(window, QStringLiteral("mainToolbar"));
        QVERIFY(toolbar);

        const int handled = wl::test::handledSourceChanges(window);
        tripList->loadVolume(QUrl::fromLocalFile(volume.path()));
        QTRY_VERIFY(wl::test::handledSourceChanges(window) > handled);
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("areaRow_trackLogs"))));
        click(window, findItem(window, QStringLiteral("areaRow_trackLogs")));
        QTRY_COMPARE(trackLogs->loadStateText(), QStringLiteral("loaded"));
        QTRY_VERIFY(sessionRowTitled(window, row));
        QVERIFY(isShown(findItem(window, QStringLiteral("trackLogsSectionTitle"))));
        QCOMPARE(findItem(window, QStringLiteral("trackLogsSectionTitle"))->property("text").toString(),
            QStringLiteral("Track Logs"));
        // No session: the toolbar's middle is empty.
        QVERIFY(!isShown(findItem(window, QStringLiteral("toolbarPrincipal"))));
        QVERIFY(!findItem(window, QStringLiteral("trackSessionTitle")));

        click(window, sessionRowTitled(window, row));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("trackSessionTitle"))));
        QQuickItem* titleView = findItem(window, QStringLiteral("trackSessionTitle"));
        QVERIFY(isInside(titleView, toolbar));
        QList<QQuickItem*> titles;
        wl::test::collectItems(wl::test::rootItem(window), QStringLiteral("trackSessionTitle"), titles);
        QCOMPARE(titles.size(), 1);
        QCOMPARE(findItem(window, QStringLiteral("trackSessionTitleText"))->property("text").toString(), title);
        QCOMPARE(findItem(window, QStringLiteral("trackSessionTitleDistance"))->property("text").toString(), distance);
        QQuickItem* durationLabel = findItem(window, QStringLiteral("trackSessionTitleDuration"));
        QCOMPARE(isShown(durationLabel), !duration.isEmpty());
        if (!duration.isEmpty())
            QCOMPARE(durationLabel->property("text").toString(), duration);
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("trackLogDetailPanel"))));
        // In the toolbar, whole, and clear of the area's buttons on its right.
        QVERIFY(QQuickTest::qWaitForPolish(window));
        QQuickItem* closeButton = findItem(window, QStringLiteral("trackSessionCloseButton"));
        QQuickItem* refresh = findItem(window, QStringLiteral("toolbar_refreshDevice"));
        QVERIFY(closeButton && refresh);
        QVERIFY(sceneRect(toolbar).contains(sceneRect(titleView)));
        QVERIFY(sceneRect(closeButton).right()
            <= sceneRect(findItem(window, QStringLiteral("toolbar_toggleMapVisibility"))).left());
        QTRY_COMPARE(findItem(window, QStringLiteral("areaMapPanel"))->opacity(), 1.0);
        wl::test::saveScreenshot(window, QStringLiteral("toolbar-track-session"));

        click(window, closeButton);
        QTRY_VERIFY(!trackLogs->hasSelection());
        QTRY_VERIFY(!findItem(window, QStringLiteral("trackSessionTitle")));
        QVERIFY(!isShown(findItem(window, QStringLiteral("trackLogDetailPanel"))));
        QCOMPARE(trackLogs->sessionCount(), 2);

        // Chosen again, then another area: the toolbar's middle is empty again.
        click(window, sessionRowTitled(window, row));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("trackSessionTitle"))));
        click(window, findItem(window, QStringLiteral("areaRow_trips")));
        QTRY_COMPARE(appState->selectedAreaText(), QStringLiteral("trips"));
        QTRY_VERIFY(!findItem(window, QStringLiteral("trackSessionTitle")));
        QVERIFY(!isShown(findItem(window, QStringLiteral("toolbarPrincipal"))));
    }
};

QTEST_MAIN(MainToolbarTest)
#include "tst_MainToolbar.moc"
