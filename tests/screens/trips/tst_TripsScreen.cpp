/*
 * Tests the trips screen through a real QML window built from the harness below, together with two
 * data-driven checks that need no window. Before a test runs, a new fixture supplies the simulated
 * navigator and the list view model; open() then puts the map view model, the controller, the QML
 * engine and the window on top of it. The tests click items found by object name and compare what
 * is shown with the view models, with files in a temporary folder or with the bytes held by the
 * navigator. Loading, connecting and saving finish on later turns of the event loop, so their
 * results are polled with the QTRY macros. cleanup() takes the layers down again from the window
 * to the fixture.
 */
#include "formats/trip/TripFileParser.h"
#include "screens/common/AppIcons.h"
#include "screens/map/MapViewModel.h"
#include "screens/trips/TripDetailViewModel.h"
#include "screens/trips/TripDumpViewModel.h"
#include "screens/trips/TripListViewModel.h"
#include "screens/trips/TripsAreaController.h"
#include "tests/screens/common/ScriptedFileChooser.h"
#include "tests/screens/trips/TripListFixture.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

using namespace wl;
using namespace wl::test;

namespace {

using wl::test::click;
using wl::test::collectItems;
using wl::test::findItem;
using wl::test::findShownItem;
using wl::test::isShown;

// The trips screen with the window's open trip, its details pane beside the list and the
// window's sheets, as the main window places them.
const QByteArray harness = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Trips

ApplicationWindow {
    id: root
    required property TripsAreaController controller
    readonly property TripListViewModel tripList: controller.tripList
    readonly property TripDetailViewModel openTrip: controller.detail
    width: 1280
    height: 720
    visible: true
    RowLayout {
        anchors.fill: parent
        spacing: 0
        TripsScreen {
            Layout.preferredWidth: 320
            Layout.fillHeight: true
            controller: root.controller
        }
        TripDetailOverlay {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.openTrip.hasTrip
            detail: root.openTrip
            onCloseRequested: root.openTrip.clearSelection()
        }
    }
    DeviceConnectionSheet { viewModel: root.tripList }
    DeviceDisconnectedAlert { viewModel: root.tripList }
    ExtendedFeaturesGuideView { objectName: "guide" }
}
)";

// A missing item gives "<missing>" instead of a null access, so a QCOMPARE fails with a readable
// value. Visibility is not looked at: a hidden label gives its text too, so callers that care also
// ask isShown().
QString textOf(QQuickWindow* window, const QString& name)
{
    QQuickItem* item = findItem(window, name);
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

} // namespace

// The members form layers, the later ones holding plain pointers into the earlier ones: the
// controller points to the fixture's list view model and to the map, and the window's bindings
// read the controller. Their declaration order is not the order they must die in, which is why
// cleanup() resets them one by one.
class TripsScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TripListFixture> f;
    // Has to outlive m_window, whose objects and bindings run in this engine.
    std::unique_ptr<QQmlEngine> m_engine;
    // The root object of the harness, owned here. Null until open() has succeeded.
    std::unique_ptr<QQuickWindow> m_window;
    // One folder for the whole run, as cleanup() leaves it alone. Each test that writes trips
    // therefore uses a subfolder name of its own, such as "rides" or "fix", so that loading a
    // directory finds no trips of another test.
    QTemporaryDir m_files;

    // Kept as a member so that tests can read the route line and the waypoints that opening a trip
    // puts on the map.
    std::unique_ptr<MapViewModel> m_map;
    // Handed to the harness as its required property; the screen and the overlay get their data
    // through it.
    std::unique_ptr<TripsAreaController> m_controller;

    // The window with the adventurous trip "Alps" of a folder of its own opened, as a click on
    // its row opens it; null when the window cannot be made.
    QQuickWindow* openAdventurousTrip(const QString& folderName)
    {
        // Failures are reported by returning null, because QVERIFY leaves a function with a plain
        // return and so cannot be used in one that returns a pointer. The caller checks the result
        // with its own QVERIFY.
        const QString folder = m_files.filePath(folderName);
        if (!m_files.isValid() || !QDir().mkpath(folder))
            return nullptr;
        writeFile(folder + QStringLiteral("/alps.trip"), TripListFixture::adventurousTrip(QStringLiteral("Alps")));
        QQuickWindow* window = open();
        if (!window || !QTest::qWaitForWindowExposed(window))
            return nullptr;
        // The rows arrive after this call returns, so the row is waited for before it is clicked.
        // It is named after the trip inside the file, not after the file: alps.trip holds "Alps"
        // and gives "tripRow_Alps".
        f->viewModel->loadDirectory(QUrl::fromLocalFile(folder));
        if (!QTest::qWaitFor([&] { return isShown(findItem(window, QStringLiteral("tripRow_Alps"))); }))
            return nullptr;
        // Nothing waits for the details here. Each caller first waits for the item it needs, such
        // as the last row of the table.
        click(window, findItem(window, QStringLiteral("tripRow_Alps")));
        return window;
    }

    // Builds the window and everything under it from the fixture, so init() must have run. The
    // order matters: the map is set on the controller before the controller reaches QML, and the
    // controller exists before the window that requires it. Returns null, with the component's
    // errors logged, when the harness does not compile or cannot be created. The window stays
    // owned by the test; callers only borrow the pointer.
    QQuickWindow* open()
    {
        m_map = std::make_unique<MapViewModel>(f->device.settings.get());
        m_controller = std::make_unique<TripsAreaController>(f->viewModel.get());
        m_controller->setMapViewModel(m_map.get());
        m_engine = std::make_unique<QQmlEngine>();
        // Adds the resource path to the places where the engine looks for modules, such as the
        // Wanderloom.Trips import of the harness.
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Comes before the harness is compiled and created, so that messages from loading it are
        // covered as well as those from later clicks.
        wl::test::failOnQmlWarnings();
        QQmlComponent component(m_engine.get());
        // The harness is a string in this program, so there is no URL to resolve relative names
        // against; it uses module imports alone.
        component.setData(harness, QUrl());
        if (component.isError()) {
            qWarning() << component.errors();
            return nullptr;
        }
        // A required property has to have its value at creation. Creating the object first and
        // setting the controller afterwards would already have failed.
        QObject* created = component.createWithInitialProperties(
            { { QStringLiteral("controller"), QVariant::fromValue(m_controller.get()) } });
        if (!created)
            qWarning() << component.errors();
        // With nothing created the cast gives null, so the same two lines serve success and
        // failure.
        m_window.reset(qobject_cast<QQuickWindow*>(created));
        return m_window.get();
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // Runs before every test function and every data row. A fault set on the navigator in one row,
    // or a trip stored on it, is therefore gone in the next.
    void init() { f = std::make_unique<TripListFixture>(); }
    // Runs after failed tests too, since a failing QVERIFY merely returns from the test function.
    // Resetting a pointer that was never filled does nothing, so tests without a window pass
    // through here as well.
    void cleanup()
    {
        // Users go before what they use: first the window, whose bindings read the controller,
        // then its engine, then the controller, which points to the map and to the fixture's view
        // model, and the fixture last.
        m_window.reset();
        m_engine.reset();
        m_controller.reset();
        m_map.reset();
        f.reset();
    }

    // Plugged in, offered, connected: the navigator's trips fill the list; pulled, the list
    // empties and the alert names what happened.
    void aPluggedNavigatorIsOfferedConnectedAndListed()
    {
        f->device.navigator.addFile(
            ".System/Trips/a.trip", TripListFixture::trip(QStringLiteral("Lake tour")), 1700000000);
        f->device.navigator.addFile(
            ".System/Trips/b.trip", TripListFixture::trip(QStringLiteral("Pass road"), 1), 1700000000);
        f->device.navigator.activate();
        QQuickWindow* window = open();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The state before the plug: an empty list and no offer. Without it the checks below could
        // not tell that plugging in caused the change.
        QVERIFY(isShown(findItem(window, QStringLiteral("tripsEmptyLabel"))));
        QVERIFY(!isShown(findItem(window, QStringLiteral("deviceConnectionSheet"))));

        QVERIFY(f->plugNavigator());
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("deviceConnectionConnect"))));
        QCOMPARE(textOf(window, QStringLiteral("deviceConnectionTitle")), QStringLiteral("Device Detected"));
        QCOMPARE(textOf(window, QStringLiteral("deviceConnectionMessage")),
            QStringLiteral("A Garmin device was detected:\nzumo XT2"));
        QVERIFY(isShown(findItem(window, QStringLiteral("deviceConnectionIgnore"))));
        // In this state the sheet offers Connect and Ignore, so its Close button has to stay
        // hidden.
        QVERIFY(!isShown(findItem(window, QStringLiteral("deviceConnectionClose"))));
        saveScreenshot(window, QStringLiteral("trips-device-detected"));

        click(window, findItem(window, QStringLiteral("deviceConnectionConnect")));
        // Connecting and reading the trips take several steps in the background, hence 20 seconds
        // in place of the 5 that QTRY_VERIFY waits by default.
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(window, QStringLiteral("tripRow_Pass road"))), 20000);
        QTRY_VERIFY(!isShown(findItem(window, QStringLiteral("deviceConnectionSheet"))));
        QVERIFY(isShown(findItem(window, QStringLiteral("tripRow_Lake tour"))));
        QCOMPARE(f->viewModel->activeSourceName(), QStringLiteral("zumo XT2"));
        // Waits for loading to end before the rows are counted, so that the numbers below belong
        // to a finished list.
        QTRY_VERIFY(!f->viewModel->isLoading());
        QVERIFY(!isShown(findItem(window, QStringLiteral("tripsEmptyLabel"))));
        QList<QQuickItem*> badges;
        collectItems(window->contentItem(), QStringLiteral("tripRowImportedBadge"), badges);
        // Both rows hold a badge item, and a row that does not need it hides it. So two are found
        // by name, while exactly one may be visible.
        QCOMPARE(badges.size(), 2);
        int shownBadges = 0;
        for (QQuickItem* badge : badges)
            shownBadges += isShown(badge) ? 1 : 0;
        QCOMPARE(shownBadges, 1);
        QList<QQuickItem*> details;
        collectItems(window->contentItem(), QStringLiteral("tripRowDetail"), details);
        QCOMPARE(details.size(), 2);
        QCOMPARE(details.constFirst()->property("text").toString(), QStringLiteral("2 waypoints"));
        saveScreenshot(window, QStringLiteral("trips-listed"));

        // Pulled while its trips are listed. The source has to go away by itself, without a click.
        f->bus->unplug(TripListFixture::kPort);
        // The alerts share the object names of their buttons and texts: "alertButton_OK" is used
        // here and in the "Fix Failed" alert too. The lookup therefore asks for the one on
        // display, as a plain search by name could meet a hidden one.
        QTRY_VERIFY(findShownItem(window, QStringLiteral("alertButton_OK")));
        QCOMPARE(findShownItem(window, QStringLiteral("alertTitle"))->property("text").toString(),
            QStringLiteral("Device Disconnected"));
        QCOMPARE(findShownItem(window, QStringLiteral("alertMessage"))->property("text").toString(),
            QStringLiteral("zumo XT2 has been disconnected."));
        // The row must no longer exist, which is stricter than being hidden.
        QTRY_VERIFY(!findItem(window, QStringLiteral("tripRow_Lake tour")));
        saveScreenshot(window, QStringLiteral("trips-disconnected"));
        click(window, findShownItem(window, QStringLiteral("alertButton_OK")));
        // OK has to clear the view model's flag as well as close the alert on screen, so both are
        // checked.
        QTRY_VERIFY(!f->viewModel->showDisconnectAlert());
        QTRY_VERIFY(!isShown(findItem(window, QStringLiteral("deviceDisconnectedAlert"))));
    }

    // The rider's road: connect, open a trip (details and its line on the map), turn on
    // scenic roads for the first via point and save; the navigator then holds exactly the
    // bytes of the trip file service's patch. With the engine refusing the upload the old
    // trip stays and "Fix Failed" tells why.
    void editAndSaveATripOnTheNavigator_data()
    {
        // Both rows run the same clicks up to Save. They differ in whether the navigator takes the
        // upload, and so in the branch that is checked at the end.
        QTest::addColumn<bool>("uploadFails");
        QTest::newRow("written back") << false;
        QTest::newRow("upload refused") << true;
    }
    void editAndSaveATripOnTheNavigator()
    {
        QFETCH(bool, uploadFails);
        // Kept unchanged to the end: the successful save is compared with a patched copy of these
        // bytes, the refused one with the bytes themselves.
        const QByteArray original = TripListFixture::adventurousTrip(QStringLiteral("Alps"));
        f->device.navigator.addFile(".System/Trips/alps.trip", original);
        f->device.navigator.activate();
        QQuickWindow* window = open();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(f->plugNavigator());
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("deviceConnectionConnect"))));
        click(window, findItem(window, QStringLiteral("deviceConnectionConnect")));
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(window, QStringLiteral("tripRow_Alps"))), 20000);

        click(window, findItem(window, QStringLiteral("tripRow_Alps")));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("tripHeaderName"))));
        QCOMPARE(textOf(window, QStringLiteral("tripHeaderName")), QStringLiteral("Alps"));
        QCOMPARE(textOf(window, QStringLiteral("tripHeaderVehicleProfile")), QStringLiteral("Motorcycle"));
        QCOMPARE(textOf(window, QStringLiteral("tripHeaderTransportMode")), QStringLiteral("Motorcycling"));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("routePointRow_3"))));
        // Both values are optional, and value_or() turns an unset one into an empty list, so a
        // route that is not drawn fails as 0 against 3. The line has 3 points while the table has
        // 4, in rows 0 to 3, so the two are counted apart.
        QCOMPARE(m_map->routePolyline().value_or(QList<Coordinate>()).size(), 3);
        QCOMPARE(m_map->routeWaypoints().value_or(QList<RouteWaypointAnnotation>()).size(), 4);
        if (!uploadFails)
            saveScreenshot(window, QStringLiteral("trips-detail"));

        // Save goes through three states: hidden while reading, visible but disabled once editing
        // starts, and enabled when a first change exists.
        QVERIFY(!isShown(findItem(window, QStringLiteral("tripSaveButton"))));
        click(window, findItem(window, QStringLiteral("tripEditButton")));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("tripSaveButton"))));
        QQuickItem* save = findItem(window, QStringLiteral("tripSaveButton"));
        QVERIFY(!save->isEnabled());
        click(window, findItem(window, QStringLiteral("routePointScenic_0")));
        QTRY_VERIFY(save->isEnabled());
        if (!uploadFails)
            saveScreenshot(window, QStringLiteral("trips-editing"));
        if (uploadFails) {
            // Set only now, so that connecting and reading the trip have already worked and just
            // the upload fails. The two patterns cover a temporary name with any middle part and
            // the final name, so neither can be written.
            f->device.navigator.setFaults(
                QJsonObject { { "uploadFails", QJsonArray { "alps.trip.*.tmp", "alps.trip" } } });
        }
        // The cover's colour and the label's text are read right after this click without polling,
        // so they must already be in place when click() returns.
        click(window, save);
        // The busy cover: black at 30 %, its label in white.
        const QColor cover = findItem(window, QStringLiteral("tripBusyCover"))->property("color").value<QColor>();
        // rgb() leaves the alpha out, so this compares the black alone and the next line checks
        // the opacity.
        QCOMPARE(cover.rgb(), qRgb(0, 0, 0));
        // Rounded because a colour stores its alpha in whole steps: 77 of 255, for example, is
        // 30.2 % and still counts as 30.
        QCOMPARE(qRound(cover.alphaF() * 100), 30);
        QCOMPARE(findItem(window, QStringLiteral("tripBusyLabel"))->property("color").value<QColor>(), QColor(Qt::white));
        QCOMPARE(findItem(window, QStringLiteral("tripBusyLabel"))->property("text").toString(),
            QStringLiteral("Applying fixes..."));

        // Repeats the edit made by the clicks, scenic turned on for row 0, by calling the parser
        // directly. Each patch overwrites one byte at its offset, so the length stays the same and
        // every other byte has to survive the save untouched.
        QByteArray expected = original;
        // What the parser prints meanwhile is captured, and the result is not used.
        captureStandardOutput([&] {
            for (const TripFileModification& patch :
                TripFileParser::singleLocationModifications(original, 0, 2, true, false, false))
                expected[qsizetype(patch.offset)] = char(patch.newValue);
        });
        if (!uploadFails) {
            // Save disappears when edit mode ends, which marks the end of the whole write. The
            // longer limit leaves room for the transfer to the navigator.
            QTRY_VERIFY_WITH_TIMEOUT(!isShown(findItem(window, QStringLiteral("tripSaveButton"))), 30000);
            QTRY_VERIFY(!isShown(findItem(window, QStringLiteral("tripBusyCover"))));
            // Guards the comparison that follows. If the parser gave no patches, expected would
            // equal original and a save that wrote nothing would pass.
            QVERIFY(expected != original);
            QCOMPARE(f->device.deviceFile(".System/Trips/alps.trip"), expected);
            // A finished save leaves no entry behind in the journal.
            QVERIFY(f->device.journal->load().isEmpty());
            QTRY_VERIFY(isShown(findItem(window, QStringLiteral("routePointRow_0"))));
            // The tick now comes from the trip as it stands after the save, and it has to agree
            // with the change that was written.
            QTRY_COMPARE(findItem(window, QStringLiteral("routePointScenic_0"))->property("checked").toBool(), true);
            saveScreenshot(window, QStringLiteral("trips-saved"));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("alertButton_OK")), 30000);
            QCOMPARE(findShownItem(window, QStringLiteral("alertTitle"))->property("text").toString(),
                QStringLiteral("Fix Failed"));
            // Only the beginning is fixed here; the reason that follows it is not compared.
            QVERIFY(findShownItem(window, QStringLiteral("alertMessage"))
                        ->property("text")
                        .toString()
                        .startsWith(QStringLiteral("Pre-flight check failed: ")));
            // After a refused upload the file on the navigator has to be the old one, byte for
            // byte.
            QCOMPARE(f->device.deviceFile(".System/Trips/alps.trip"), original);
            saveScreenshot(window, QStringLiteral("trips-save-failed"));
            click(window, findShownItem(window, QStringLiteral("alertButton_OK")));
            QTRY_VERIFY(!isShown(findItem(window, QStringLiteral("fixFailedAlert"))));
            // The change is still there for another try.
            QVERIFY(isShown(findItem(window, QStringLiteral("tripSaveButton"))));
            QVERIFY(findItem(window, QStringLiteral("tripSaveButton"))->isEnabled());
        }
    }

    // "Ignore" closes the offer without connecting.
    void ignoringTheOfferConnectsNothing()
    {
        f->device.navigator.activate();
        QQuickWindow* window = open();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(f->plugNavigator());
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("deviceConnectionIgnore"))));
        click(window, findItem(window, QStringLiteral("deviceConnectionIgnore")));
        QTRY_VERIFY(!isShown(findItem(window, QStringLiteral("deviceConnectionSheet"))));
        // The list hears of the manager's states on a later turn of the event loop.
        runQueued();
        // These are checks that nothing happened, so they have meaning only after the queued
        // events have run; asked earlier they would pass even with a connection about to start.
        QVERIFY(!f->viewModel->hasActiveSource());
        QVERIFY(!f->viewModel->isLoading());
        // The manager itself has to be back at idle, besides the sheet being closed.
        QCOMPARE(f->viewModel->connectionManager()->state().kind(), DeviceConnectionState::Kind::idle);
    }

    // A directory and a single trip file, with a warning row and an error shown.
    void directoryAndSingleFileSourcesAreShown()
    {
        QVERIFY(m_files.isValid());
        const QString folder = m_files.filePath(QStringLiteral("rides"));
        QVERIFY(QDir().mkpath(folder));
        writeFile(folder + QStringLiteral("/coast.trip"), TripListFixture::trip(QStringLiteral("Coast")));
        // Four bytes are no complete trip. Such a file does not stop the folder from loading: its
        // row is listed with a warning icon, while "Coast" shows none, which makes one visible
        // icon in total.
        writeFile(folder + QStringLiteral("/broken.trip"), QByteArray("TRPL"));
        QQuickWindow* window = open();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));

        f->viewModel->loadDirectory(QUrl::fromLocalFile(folder));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("tripRow_Coast"))));
        QList<QQuickItem*> warnings;
        collectItems(window->contentItem(), QStringLiteral("tripRowWarningIcon"), warnings);
        int shownWarnings = 0;
        for (QQuickItem* warning : warnings)
            shownWarnings += isShown(warning) ? 1 : 0;
        QCOMPARE(shownWarnings, 1);
        saveScreenshot(window, QStringLiteral("trips-directory"));

        f->viewModel->loadTripFile(QUrl::fromLocalFile(folder + QStringLiteral("/coast.trip")));
        // The row "Coast" is there before and after the switch, so waiting for it would prove
        // nothing. The kind of the source tells when the single file has replaced the folder.
        QTRY_COMPARE(f->viewModel->activeSourceKind(), QStringLiteral("singleFile"));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("tripRow_Coast"))));
        // The row of the folder's other file must be gone, since the new source replaces the old
        // one and is not added to it.
        QVERIFY(!findItem(window, QStringLiteral("tripRow_broken")));
        saveScreenshot(window, QStringLiteral("trips-single-file"));

        // The folder exists but the file does not, which gives the error for a missing file.
        f->viewModel->loadTripFile(QUrl::fromLocalFile(folder + QStringLiteral("/gone.trip")));
        QTRY_COMPARE(textOf(window, QStringLiteral("tripsErrorLabel")),
            QStringLiteral("Failed to parse trip file: The selected file was not found."));
        // textOf() would also have returned the text of a hidden label, so visibility is checked
        // separately.
        QVERIFY(isShown(findItem(window, QStringLiteral("tripsErrorLabel"))));
        saveScreenshot(window, QStringLiteral("trips-error"));
    }

    // Each row of the route-point table: its role's flag (the shaping point's small in the same
    // place, the start and the end each their own), its routing, an empty place where an option
    // is off; in edit mode the level picker reads as its list does, its list shows its choices
    // whole, and an edited row shows its pencil in orange.
    void theRoutePointCellsShowEachRowsRoleAndChoices()
    {
        QQuickWindow* window = openAdventurousTrip(QStringLiteral("cells"));
        QVERIFY(window);
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("routePointRow_3"))));
        // Layouts are settled while the window is polished. Sizes and positions read before that
        // could still be from an unfinished layout.
        QVERIFY(QQuickTest::qWaitForPolish(window));

        // Home starts, Bend shapes, Pass is a via point and Lake ends the route.
        QHash<int, QUrl> flags;
        for (int row = 0; row < 4; ++row) {
            QQuickItem* place = findShownItem(window, QStringLiteral("routePointMarker_%1").arg(row));
            QQuickItem* flag = findShownItem(window, QStringLiteral("routePointMarkerImage_%1").arg(row));
            QVERIFY2(place && flag, qPrintable(QString::number(row)));
            QCOMPARE(place->size(), QSizeF(20, 20));
            // Row 1 is the shaping point: its flag is 7 wide in a place of 20, while the others
            // fill their place.
            const qreal side = row == 1 ? 7 : 20;
            QCOMPARE(flag->size(), QSizeF(side, side));
            // Centred in its place, to the whole pixel a centred item is laid at.
            const QPointF offset = sceneRect(flag).center() - sceneRect(place).center();
            // The small flag leaves 20 - 7 = 13 pixels, 6.5 on each side. Laid at 6 or at 7, its
            // centre is half a pixel off, which is the tolerance allowed here.
            QVERIFY2(qAbs(offset.x()) <= 0.5 && qAbs(offset.y()) <= 0.5, qPrintable(QString::number(row)));
            flags.insert(row, flag->property("source").toUrl());
            QVERIFY2(!flags.value(row).isEmpty(), qPrintable(QString::number(row)));
        }
        // Four different URLs in the set mean that no two roles share a picture; two equal ones
        // would leave 3.
        QCOMPARE(QSet<QUrl>(flags.begin(), flags.end()).size(), 4);

        QCOMPARE(textOf(window, QStringLiteral("routePointRouting_1")), QStringLiteral("-"));
        QCOMPARE(textOf(window, QStringLiteral("routePointRouting_3")), QStringLiteral("Faster Time"));
        QCOMPARE(textOf(window, QStringLiteral("routePointName_0")), QStringLiteral("Home"));
        // The name has to fit its column without being cut off.
        QVERIFY(!findItem(window, QStringLiteral("routePointName_0"))->property("truncated").toBool());
        // Every option is off: an empty place of a tick's size, no tick.
        for (const char* option : { "Scenic", "Popular", "Hills" }) {
            const QString name = QLatin1String(option);
            // The names are put together from the option and the row, for example
            // "routePointScenicPlace_3" and "routePointScenicIcon_3". The place keeps its size
            // without a tick, so the columns do not shift between rows.
            QQuickItem* place = findShownItem(window, QStringLiteral("routePoint%1Place_3").arg(name));
            QVERIFY2(place, option);
            QCOMPARE(place->size(), QSizeF(16, 16));
            QVERIFY2(!findShownItem(window, QStringLiteral("routePoint%1Icon_3").arg(name)), option);
        }

        click(window, findItem(window, QStringLiteral("tripEditButton")));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("routePointLevel_0"))));
        QQuickItem* picker = findShownItem(window, QStringLiteral("routePointLevel_0"));
        QCOMPARE(picker->property("displayText").toString(), QStringLiteral("Adventurous Level 2"));
        // The closed picker may set a text of its own through displayText; it has to be the same
        // as the entry chosen in the list.
        QCOMPARE(picker->property("displayText").toString(), picker->property("currentText").toString());
        // Entering edit mode changes the table, so its layout is allowed to settle before the
        // click is aimed at the picker.
        QVERIFY(QQuickTest::qWaitForPolish(window));
        click(window, picker);
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("routePointLevelChoice_3"))));
        // The index counts from 0 and the label from 1: choice 0 reads "Adventurous Level 1" and
        // choice 3 reads "Adventurous Level 4".
        for (int level = 0; level < 4; ++level) {
            QQuickItem* choice = findShownItem(window, QStringLiteral("routePointLevelChoice_%1").arg(level));
            QVERIFY(choice);
            QCOMPARE(choice->property("text").toString(), QStringLiteral("Adventurous Level %1").arg(level + 1));
            // implicitWidth is the room the text asks for. If it were larger than the width given,
            // the choice would be cut off; the message then names both numbers.
            QVERIFY2(choice->implicitWidth() <= choice->width(),
                qPrintable(QStringLiteral("%1 needs %2 of %3").arg(level).arg(choice->implicitWidth()).arg(choice->width())));
        }
        saveScreenshot(window, QStringLiteral("trips-level-picker-open"));
        // Closes the list without choosing. It has to be gone before the next click, which is
        // meant for a box in the table.
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!isShown(findItem(window, QStringLiteral("routePointLevelChoice_3"))));

        // A single changed option is enough to make the row a draft and bring up its pencil.
        click(window, findItem(window, QStringLiteral("routePointHills_0")));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("routePointDraft_0"))));
        QCOMPARE(findItem(window, QStringLiteral("routePointDraft_0"))->property("color").value<QColor>(),
            QColor(QStringLiteral("orange")));
        saveScreenshot(window, QStringLiteral("trips-route-point-cells"));
    }

    // The overlay's header, table and technical tab from the user's side: the show-track row
    // and its boxes, the table's columns, records opened in place, and closing with unsaved
    // drafts behind the "Discard Changes?" alert.
    void theOverlayAsksBeforeClosingWithDrafts()
    {
        QQuickWindow* window = openAdventurousTrip(QStringLiteral("overlay"));
        QVERIFY(window);
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("showTrackRow"))));
        QCOMPARE(findItem(window, QStringLiteral("showTripFileTrack"))->property("checked").toBool(), true);
        QCOMPARE(findItem(window, QStringLiteral("showGPXTrack"))->property("checked").toBool(), false);
        for (const char* column : { "Waypoint", "Position", "Routing", "Scenic", "Popular", "Hills" })
            QVERIFY2(isShown(findItem(window, QStringLiteral("routePointHeader_") + QLatin1String(column))), column);
        // The rows come once the trip is read.
        QTRY_COMPARE(textOf(window, QStringLiteral("routePointRouting_1")), QStringLiteral("-"));
        // Outside edit mode the level is written in brackets behind the routing, unlike the
        // picker's "Adventurous Level 2".
        QTRY_COMPARE(textOf(window, QStringLiteral("routePointRouting_2")), QStringLiteral("Adventurous (Level 2)"));

        // Unticking the trip file's line takes it off the map; the route points stay.
        click(window, findItem(window, QStringLiteral("showTripFileTrack")));
        // The line has to be unset, not just empty. The 4 waypoints are a separate value and must
        // not go with it.
        QTRY_VERIFY(!m_map->routePolyline());
        QCOMPARE(m_map->routeWaypoints().value_or(QList<RouteWaypointAnnotation>()).size(), 4);
        QCOMPARE(findItem(window, QStringLiteral("showTripFileTrack"))->property("checked").toBool(), false);

        click(window, findItem(window, QStringLiteral("tripDetailTechnicalTab")));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("technicalRecordList"))));
        QQuickItem* list = findItem(window, QStringLiteral("technicalRecordList"));
        // The count with every record closed, against which the opened list is compared.
        const int closedRows = list->property("count").toInt();
        QQuickItem* firstToggle = nullptr;
        // Not every index need have a visible toggle, so the first one that has it is taken
        // instead of assuming row 0.
        for (int row = 0; row < closedRows && !firstToggle; ++row) {
            QQuickItem* toggle = findItem(window, QStringLiteral("technicalToggle_%1").arg(row));
            if (isShown(toggle))
                firstToggle = toggle;
        }
        QVERIFY(firstToggle);
        click(window, firstToggle);
        // An opened record adds its contents as further rows to the same list, so the count has to
        // grow.
        QTRY_VERIFY(list->property("count").toInt() > closedRows);
        saveScreenshot(window, QStringLiteral("trips-technical-open"));
        QVERIFY(!isShown(findItem(window, QStringLiteral("tripEditBar"))));
        QVERIFY(QQuickTest::qWaitForPolish(window));
        QQuickItem* tabs = findItem(window, QStringLiteral("tripDetailTabs"));
        // The tab is clicked by position: a quarter of the way along is the middle of the first of
        // two equal tabs, for example x = 100 in a bar 400 wide. mapToScene() turns the point into
        // the window coordinates that mouseClick expects. The width is used here, hence the wait
        // for the polish above.
        QTest::mouseClick(
            window, Qt::LeftButton, {}, tabs->mapToScene(QPointF(tabs->width() / 4, tabs->height() / 2)).toPoint());
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("tripEditButton"))));
        QVERIFY(isShown(findItem(window, QStringLiteral("tripEditBar"))));

        click(window, findItem(window, QStringLiteral("tripEditButton")));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("routePointHills_0"))));
        // Entering edit mode alone makes no draft; the pencil appears with the first change.
        QVERIFY(!isShown(findItem(window, QStringLiteral("routePointDraft_0"))));
        click(window, findItem(window, QStringLiteral("routePointHills_0")));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("routePointDraft_0"))));

        // Closing is tried twice. "Keep Editing" comes first because it must leave both the
        // overlay and the draft in place, and that same draft then makes the second attempt ask
        // again.
        click(window, findItem(window, QStringLiteral("tripDetailClose")));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("alertButton_Discard"))));
        saveScreenshot(window, QStringLiteral("trips-discard-changes"));
        QQuickItem* keep = findItem(window, QStringLiteral("alertButton_Keep Editing"));
        QVERIFY(keep);
        click(window, keep);
        QTRY_VERIFY(!isShown(findItem(window, QStringLiteral("alertButton_Discard"))));
        QVERIFY(isShown(findItem(window, QStringLiteral("tripDetailOverlay"))));
        QVERIFY(isShown(findItem(window, QStringLiteral("routePointDraft_0"))));

        click(window, findItem(window, QStringLiteral("tripDetailClose")));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("alertButton_Discard"))));
        click(window, findItem(window, QStringLiteral("alertButton_Discard")));
        // After "Discard" the overlay lets the close request through. The harness answers it with
        // clearSelection(), and the overlay disappears because its visibility is bound to hasTrip.
        QTRY_VERIFY(!isShown(findItem(window, QStringLiteral("tripDetailOverlay"))));
        QTRY_VERIFY(!isShown(findItem(window, QStringLiteral("alertButton_Discard"))));
    }

    // The "Fix Trip" sheet answers the keyboard: Escape cancels it without touching the trip,
    // Return fixes with the choices shown (the imported flag reset, by default).
    void theFixSheetAnswersEscapeAndReturn()
    {
        // Sets up its folder by hand instead of calling openAdventurousTrip(), because the
        // imported flag has to be changed in the bytes before the file is written.
        QVERIFY(m_files.isValid());
        const QString folder = m_files.filePath(QStringLiteral("fix"));
        QVERIFY(QDir().mkpath(folder));
        QByteArray original = TripListFixture::adventurousTrip(QStringLiteral("Alps"));
        // Position of the flag's value: 9 is the length of "mImported", and 4 + 1 skip the five
        // bytes between the name and the value. A name found at 100 puts the flag at 114.
        const qsizetype flag = original.indexOf("mImported") + 9 + 4 + 1;
        // Checks the position before it is used: the fixture's trip is not imported, so the byte
        // has to be 0 here.
        QCOMPARE(original.at(flag), char(0));
        original[flag] = char(1);
        const QString path = folder + QStringLiteral("/alps.trip");
        writeFile(path, original);
        QQuickWindow* window = open();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        f->viewModel->loadDirectory(QUrl::fromLocalFile(folder));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("tripRow_Alps"))));
        click(window, findItem(window, QStringLiteral("tripRow_Alps")));
        // The Fix button is there because the flag is set; once the flag is reset it has to go
        // away.
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("tripFixButton"))));

        click(window, findItem(window, QStringLiteral("tripFixButton")));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("fixConfirm"))));
        saveScreenshot(window, QStringLiteral("trips-fix-sheet"));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!isShown(findItem(window, QStringLiteral("fixTripDialog"))));
        // No fix under way (one would still be reading the file) and none written.
        runQueued();
        auto* detail
            = qvariant_cast<TripDetailViewModel*>(findItem(window, QStringLiteral("tripsScreen"))->property("detail"));
        QVERIFY(detail);
        QVERIFY(!detail->isFixing());
        // Cancelling leaves the file as it was, with the flag still 1.
        QCOMPARE(readFile(path), original);
        QVERIFY(isShown(findItem(window, QStringLiteral("tripFixButton"))));

        click(window, findItem(window, QStringLiteral("tripFixButton")));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("fixConfirm"))));
        // No button is clicked: the key has to reach the sheet's default action as soon as it is
        // open.
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(!isShown(findItem(window, QStringLiteral("fixTripDialog"))));
        QByteArray expected = original;
        expected[flag] = char(0);
        // Polled, since the sheet may close before the file is written. Only the flag's byte may
        // differ from the original.
        QTRY_COMPARE(readFile(path), expected);
        // The trip is read again without its imported flag: no Fix any more.
        QTRY_VERIFY(!isShown(findItem(window, QStringLiteral("tripFixButton"))));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("tripEditButton"))));
        // The list has to know of the fix as well as the details pane. The folder holds one file,
        // so the first item is this trip.
        QVERIFY(!f->viewModel->trips()->items().constFirst().isImported);
    }

    // The dump of a megabyte trip: shown line by line, saved as the same text; a save that
    // cannot write says so.
    void aLargeTripsDumpIsShownAndSaved()
    {
        QVERIFY(m_files.isValid());
        const QString folder = m_files.filePath(QStringLiteral("big"));
        QVERIFY(QDir().mkpath(folder));
        using namespace trip;
        // Two records: the name, and a filler of 1024 * 1024 = 1048576 bytes that makes the dump
        // large.
        const QByteArray bytes = tripFile({ stringRecord("mTripName", QStringLiteral("Big")),
            record("mFiller", 0x42, QByteArray(1024 * 1024, 'x')) });
        // The file's name differs from the trip's on purpose of the checks below: the list shows
        // "Big", while the dump's title and its proposed name come from "Big Ride".
        writeFile(folder + QStringLiteral("/Big Ride.trip"), bytes);
        QQuickWindow* window = open();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        f->viewModel->loadDirectory(QUrl::fromLocalFile(folder));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("tripRow_Big"))));
        click(window, findItem(window, QStringLiteral("tripRow_Big")));
        // The window's toolbar asks the screen for the dump of the selected trip.
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("tripHeaderName"))));
        QQuickItem* screen = findItem(window, QStringLiteral("tripsScreen"));
        QVERIFY(screen);
        auto* detail = qvariant_cast<TripDetailViewModel*>(screen->property("detail"));
        QVERIFY(detail);
        // The harness has no toolbar, so the screen's function is called directly. Functions
        // declared in QML take their arguments as QVariant, hence the wrapping.
        QVERIFY(QMetaObject::invokeMethod(screen, "showTripDump", Q_ARG(QVariant, QVariant(detail->fileURL()))));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("tripDumpClose"))));
        QCOMPARE(textOf(window, QStringLiteral("tripDumpFileName")), QStringLiteral("· Big Ride.trip"));
        // Producing the text of a megabyte trip takes time, so this wait has the longest limit of
        // all.
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(window, QStringLiteral("tripDumpLines"))), 60000);
        QQuickItem* lines = findItem(window, QStringLiteral("tripDumpLines"));
        QVERIFY(lines->property("count").toInt() > 1000);
        saveScreenshot(window, QStringLiteral("trips-dump"));

        auto* view = window->findChild<QObject*>(QStringLiteral("tripDumpView"));
        QVERIFY(view);
        auto* dump = qvariant_cast<TripDumpViewModel*>(view->property("dump"));
        QVERIFY(dump);
        QCOMPARE(dump->proposedFileName(), QStringLiteral("Big Ride-dump.txt"));
        // "Save…" asks the window's chooser (scripted here) for the place, proposing the name.
        ScriptedFileChooser chooser;
        m_controller->setFileChooser(&chooser);
        const QString saved = m_files.filePath(QStringLiteral("Big Ride-dump.txt"));
        // One answer for each click on "Save…", in this order: cancelled, a place that can be
        // written, and a file in a folder that does not exist.
        chooser.answers = { std::nullopt, QUrl::fromLocalFile(saved),
            QUrl::fromLocalFile(m_files.filePath(QStringLiteral("no/such/folder/x.txt"))) };
        click(window, findItem(window, QStringLiteral("tripDumpSave")));
        QCOMPARE(chooser.requests.size(), 1);
        // Compared as int so that a failure prints both values.
        QCOMPARE(int(chooser.requests.constFirst().kind), int(FileChooserRequest::Kind::saveFile));
        QCOMPARE(chooser.requests.constFirst().proposedName, QStringLiteral("Big Ride-dump.txt"));
        QCOMPARE(chooser.requests.constFirst().nameFilters, QStringList { QStringLiteral("Text files (*.txt)") });
        // A cancelled chooser must not create the file.
        QVERIFY(!QFileInfo::exists(saved));
        click(window, findItem(window, QStringLiteral("tripDumpSave")));
        QTRY_VERIFY(QFileInfo::exists(saved));
        QCOMPARE(readFile(saved), dump->content()->toUtf8());
        // Shows that the comparison above was not between two short or empty texts: the filler's
        // contents are in the dump.
        QVERIFY(dump->content()->size() > 1000000);
        QVERIFY(!isShown(findItem(window, QStringLiteral("tripDumpSaveError"))));

        click(window, findItem(window, QStringLiteral("tripDumpSave")));
        // The third click made the third request, so a finished save does not keep the next one
        // from asking again.
        QCOMPARE(chooser.requests.size(), 3);
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("tripDumpSaveError"))));
        // The reason behind this beginning is left open, as it comes from the failed write.
        QVERIFY(textOf(window, QStringLiteral("tripDumpSaveError"))
                    .startsWith(QStringLiteral("The dump could not be saved: ")));
        click(window, findItem(window, QStringLiteral("tripDumpClose")));
        QTRY_VERIFY(!isShown(findItem(window, QStringLiteral("tripDumpView"))));
    }

    // The names differ in their dots, the one thing that decides where the extension is cut.
    void proposedDumpNames_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("trip") << "Ride.trip"
                              << "Ride-dump.txt";
        QTest::newRow("two dots") << "a.b.trip"
                                  << "a.b-dump.txt";
        QTest::newRow("no extension") << "Ride"
                                      << "Ride-dump.txt";
    }
    // Only what follows the last dot is replaced: "a.b.trip" becomes "a.b" and then
    // "a.b-dump.txt". A name without a dot is kept whole, so "Ride" and "Ride.trip" propose the
    // same file.
    void proposedDumpNames()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, proposed);
        QCOMPARE(TripDumpViewModel::proposedName(fileName), proposed);
    }

    // Every icon the trips screen and its sheets ask for is in the icon set.
    void everyIconOfTheScreenExists_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : { "point.topright.arrow.triangle.backward.to.point.bottomleft.scurvepath.fill",
                 "exclamationmark.triangle.fill", "square.and.arrow.down.fill", "cable.connector.horizontal",
                 "xmark.circle.fill" })
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void everyIconOfTheScreenExists()
    {
        QFETCH(QString, name);
        // An empty URL is what the test takes as the sign of a name without an icon.
        QVERIFY(!AppIcons().url(name).isEmpty());
    }

    // The USB-mode guide: six numbered steps, each with its picture, under a fixed header.
    void theUsbModeGuideShowsSixIllustratedSteps()
    {
        QQuickWindow* window = open();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QObject* guide = window->findChild<QObject*>(QStringLiteral("guide"));
        QVERIFY(guide);
        // Nothing in the harness opens the guide, so the test calls its open method itself. No
        // trip and no navigator are needed for it.
        QMetaObject::invokeMethod(guide, "open");
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("extendedFeaturesClose"))));
        for (int step = 1; step <= 6; ++step) {
            // The pictures are looked up in the tree without scrolling, so all six have to exist
            // as soon as the guide is open.
            QQuickItem* picture = findItem(window, QStringLiteral("extendedFeaturesPicture%1").arg(step));
            QVERIFY(picture);
            QCOMPARE(picture->property("step").toInt(), step);
            // An item with no picture in it could still be found by name; the height shows that it
            // takes up real space.
            QVERIFY(picture->height() > 200);
        }
        saveScreenshot(window, QStringLiteral("trips-usb-mode-guide"));
        click(window, findItem(window, QStringLiteral("extendedFeaturesClose")));
        QTRY_VERIFY(!guide->property("visible").toBool());
    }
};

// The class and its Q_OBJECT macro are in a .cpp file, so the code that moc generates for it is
// included at the end, where the class is already complete.
WL_TEST_GUI_MAIN(TripsScreenTest)
#include "tst_TripsScreen.moc"
