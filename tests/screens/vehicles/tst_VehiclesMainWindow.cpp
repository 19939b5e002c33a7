// The vehicle icons in the real main window: the Vehicles area of a simulated zumo XT2
// over MTP lists its icons with the active one marked, one opens with its frames in the
// detail column and its sprite sheet is exported; then Library > Vehicles, "Create
// Vehicle…", a model loaded and rendered in the "Create Vehicle" window and saved into the
// library, where it is listed. "Refresh Device" lists the navigator's icons again, also when
// the engine fails; the library's rows are picked together, opened from their menu, saved on
// the navigator and deleted.
#include "app/AppState.h"
#include "app/MainToolbarViewModel.h"
#include "app/WindowManager.h"
#include "screens/common/AppIcons.h"
#include "screens/common/AppPalette.h"
#include "screens/common/DialogFileChooser.h"
#include "screens/libraryfolders/LibraryFolders.h"
#include "screens/trips/TripListViewModel.h"
#include "screens/vehicles/LibraryVehiclesAreaViewModel.h"
#include "screens/vehicles/VehicleCreationViewModel.h"
#include "screens/vehicles/VehicleDetailViewModel.h"
#include "screens/vehicles/VehicleIcons.h"
#include "screens/vehicles/VehicleListViewModel.h"
#include "tests/engine/SimulatedNavigator.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/screens/vehicles/DrawnVehicleIcon.h"
#include "tests/screens/vehicles/VehicleTestFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/vehicles/SharedFixtures.h"
#include "vehicles/SRFParser.h"
#include "vehicles/SRFWriter.h"

#include <QPainter>

#include <QDir>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>


using wl::test::click;
using wl::test::findItem;
using wl::test::findShownItem;
using wl::test::isShown;
using wl::test::saveScreenshot;
using wl::test::shownText;

namespace {

// The first item of that name inside `row`.
QQuickItem* inside(QQuickItem* row, const QString& name)
{
    QList<QQuickItem*> found;
    if (row)
        wl::test::collectItems(row, name, found);
    return found.isEmpty() ? nullptr : found.constFirst();
}

void clickWith(QQuickWindow* window, QQuickItem* item, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    QVERIFY(item);
    QVERIFY(QQuickTest::qWaitForPolish(window));
    QTest::mouseClick(window, button, modifiers, wl::test::centreOf(item));
}

// A simulated zumo XT2 with the given icons in its "Vehicle" folder and `vehiclePath` as
// the vehicle its settings database names.
void prepareNavigator(wl::test::SimulatedNavigator& navigator, const QStringList& icons, const QString& vehiclePath)
{
    navigator.addFile(QStringLiteral("Garmin/GarminDevice.xml"),
        wl::test::readFile(wl::test::fixturePath(QStringLiteral("device/zumo-xt2~hand.xml"))));
    navigator.addFolder(QStringLiteral(".System/Trips"));
    navigator.addFolder(QStringLiteral("Vehicle"));
    for (const QString& icon : icons)
        navigator.addFile(QStringLiteral("Vehicle/") + icon, wl::test::drawnIcon(QColor(200, 40, 30)));
    wl::test::writeVehicleSettings(navigator.storagePath() + QStringLiteral("/.System/SQLite/Settings.db"), vehiclePath);
    navigator.activate();
}

// Loads the simulated navigator over MTP and waits until the window has taken it in.
void loadNavigator(QQuickWindow* window)
{
    auto* trips = window->findChild<wl::TripListViewModel*>(QStringLiteral("tripListViewModel"));
    QVERIFY(trips);
    QVERIFY(wl::test::loadOverMTP(window, trips));
}

// Opens "Create Vehicle" from the navigator's Vehicles area, renders the box model and names
// it "Scout": "Save to Device" is then on.
void renderedScout(QQuickWindow* window, QQuickWindow*& creation, wl::VehicleCreationViewModel*& vm)
{
    auto* windows = window->findChild<wl::WindowManager*>(QStringLiteral("windowManager"));
    QVERIFY(windows);
    click(window, findShownItem(window, QStringLiteral("createVehicleButton")));
    QTRY_VERIFY(windows->window(QStringLiteral("vehicle-creation")));
    QQuickWindow* opened = windows->window(QStringLiteral("vehicle-creation"));
    QVERIFY(QTest::qWaitForWindowExposed(opened));
    auto* model = opened->findChild<wl::VehicleCreationViewModel*>(QStringLiteral("vehicleCreationViewModel"));
    QVERIFY(model);
    model->setVariant(wl::SRFVariant::small);
    wl::test::awaitTask(
        model->loadModel(QUrl::fromLocalFile(wl::test::fixturePath(QStringLiteral("vehicles/box~hand.usda")))));
    QTRY_VERIFY_WITH_TIMEOUT(model->hasRenderResult() && !model->isRendering(), 180000);
    click(opened, findShownItem(opened, QStringLiteral("vehicleNameField")));
    wl::test::typeText(opened, QStringLiteral("Scout"));
    QTRY_VERIFY(findShownItem(opened, QStringLiteral("saveVehicleButton"))->isEnabled());
    QCOMPARE(shownText(opened, QStringLiteral("saveVehicleButton")), QStringLiteral("Save to Device"));
    creation = opened;
    vm = model;
}

} // namespace

class VehiclesMainWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".cache"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".local/share"))));
        wl::test::useOfflineWindowSettings();
    }

    // The tests share one home: each starts with an empty vehicle library, so that a file an
    // earlier test saved there is not among the rows and thumbnails of the next.
    void init()
    {
        QVERIFY(QDir(wl::LibraryFolders::rootPath(wl::LibraryFolderPickerArea::vehicles)).removeRecursively());
    }

    void everyIconTheVehicleScreensUseExists()
    {
        for (const QString& name : wl::VehicleIcons::iconNames())
            QVERIFY2(!wl::AppIcons().url(name).isEmpty(), qPrintable(name));
    }

    // The Vehicles area's toolbar holds "Refresh Device" alone; it lists the navigator's icons
    // again (a new one shows, the mark follows the settings database), and an engine that
    // fails while the app runs gives a clear message in place of the list.
    void refreshDeviceListsTheNavigatorsIconsAgain()
    {
        wl::test::SimulatedNavigator navigator;
        prepareNavigator(navigator, { QStringLiteral("Touring.srf"), QStringLiteral("Scooter.srf") },
            QStringLiteral("/Vehicle/SCOOTER.SRF"));

        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine);
        QVERIFY(window);
        auto* list = window->findChild<wl::VehicleListViewModel*>(QStringLiteral("vehicleListViewModel"));
        auto* toolbar = window->findChild<wl::MainToolbarViewModel*>(QStringLiteral("mainToolbarViewModel"));
        QVERIFY(list && toolbar);
        loadNavigator(window);
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("areaRow_vehicles"))));
        click(window, findItem(window, QStringLiteral("areaRow_vehicles")));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("vehicleRow_Scooter")), 20000);
        QTRY_COMPARE(toolbar->buttonIds(), QStringList { QStringLiteral("refreshDevice") });

        // The green mark stands right after the name of the vehicle the navigator uses.
        QQuickItem* scooter = findShownItem(window, QStringLiteral("vehicleRow_Scooter"));
        QQuickItem* mark = inside(scooter, QStringLiteral("activeVehicleMark"));
        QQuickItem* name = inside(scooter, QStringLiteral("vehicleFileName"));
        QVERIFY(isShown(mark) && name);
        QCOMPARE(mark->property("color").value<QColor>(), wl::AppPalette().color(QStringLiteral("green")));
        const qreal gap = wl::test::sceneRect(mark).left() - wl::test::sceneRect(name).right();
        QVERIFY2(gap >= 0 && gap <= 6, qPrintable(QString::number(gap)));
        QVERIFY(!isShown(inside(findShownItem(window, QStringLiteral("vehicleRow_Touring")),
            QStringLiteral("activeVehicleMark"))));

        // A new icon and a new choice on the navigator: "Refresh Device" shows both.
        navigator.addFile(QStringLiteral("Vehicle/Sport.srf"), wl::test::drawnIcon(QColor(30, 160, 60)));
        wl::test::writeVehicleSettings(
            navigator.storagePath() + QStringLiteral("/.System/SQLite/Settings2.db"), QStringLiteral("/Vehicle/Sport.srf"));
        QVERIFY(QFile::remove(navigator.storagePath() + QStringLiteral("/.System/SQLite/Settings.db")));
        QVERIFY(QFile::rename(navigator.storagePath() + QStringLiteral("/.System/SQLite/Settings2.db"),
            navigator.storagePath() + QStringLiteral("/.System/SQLite/Settings.db")));
        click(window, findShownItem(window, QStringLiteral("toolbar_refreshDevice")));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("vehicleRow_Sport")), 20000);
        QTRY_VERIFY(isShown(inside(findShownItem(window, QStringLiteral("vehicleRow_Sport")),
            QStringLiteral("activeVehicleMark"))));
        QVERIFY(!isShown(inside(findShownItem(window, QStringLiteral("vehicleRow_Scooter")),
            QStringLiteral("activeVehicleMark"))));
        QTRY_COMPARE_WITH_TIMEOUT(list->thumbnails().size(), 3, 20000);
        // With room to spare, the marked name is shown whole.
        QQuickItem* sportName = inside(findShownItem(window, QStringLiteral("vehicleRow_Sport")), QStringLiteral("vehicleFileName"));
        QVERIFY(QQuickTest::qWaitForPolish(window));
        QCOMPARE(sportName->width(), sportName->implicitWidth());
        saveScreenshot(window, QStringLiteral("vehicles-refreshed"));

        // The navigator's folder cannot be read any more: the list gives way to the reason.
        navigator.setFaults(QJsonObject { { "listError", QJsonArray { "Vehicle" } } });
        navigator.write();
        QTRY_VERIFY(findShownItem(window, QStringLiteral("toolbar_refreshDevice"))->isEnabled());
        click(window, findShownItem(window, QStringLiteral("toolbar_refreshDevice")));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("vehicleListError")), 20000);
        QCOMPARE(shownText(window, QStringLiteral("vehicleListError")),
            QStringLiteral("The navigator could not list the folder. Refresh the navigator's files and try again."));
        QVERIFY(!findShownItem(window, QStringLiteral("vehicleRow_Sport")));
        saveScreenshot(window, QStringLiteral("vehicles-list-failed"));

        // Once the navigator answers again, so does the list.
        navigator.setFaults(QJsonObject {});
        navigator.write();
        QTRY_VERIFY(findShownItem(window, QStringLiteral("toolbar_refreshDevice"))->isEnabled());
        click(window, findShownItem(window, QStringLiteral("toolbar_refreshDevice")));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("vehicleRow_Sport")), 20000);
        QVERIFY(!findShownItem(window, QStringLiteral("vehicleListError")));
    }

    // Two navigators attached, the accepted one listed second by the scan: the Vehicles area
    // lists the accepted one's icons with its active mark, opens them from it, and the
    // library's "Save on Device" writes into its Vehicle folder only.
    void theVehicleAreasActOnTheAcceptedOfTwoNavigators()
    {
        wl::test::SimulatedNavigator navigator;
        prepareNavigator(navigator, { QStringLiteral("Accepted.srf"), QStringLiteral("Spare.srf") },
            QStringLiteral("/Vehicle/Accepted.srf"));

        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine);
        QVERIFY(window);
        auto* trips = window->findChild<wl::TripListViewModel*>(QStringLiteral("tripListViewModel"));
        auto* list = window->findChild<wl::VehicleListViewModel*>(QStringLiteral("vehicleListViewModel"));
        auto* detail = window->findChild<wl::VehicleDetailViewModel*>(QStringLiteral("vehicleDetailViewModel"));
        auto* library = window->findChild<wl::LibraryVehiclesAreaViewModel*>(QStringLiteral("libraryVehiclesAreaViewModel"));
        QVERIFY(trips && list && detail && library);
        loadNavigator(window);
        QCOMPARE(trips->acceptedDeviceSerial(), std::optional<QString>(QStringLiteral("3400000001")));

        // Another navigator is attached and comes first in every scan from now on.
        const QJsonObject accepted = navigator.description();
        QJsonObject other = accepted;
        other[QStringLiteral("serialNumber")] = QStringLiteral("3400000009");
        other[QStringLiteral("storages")] = QJsonArray { wl::test::SimulatedNavigator::storage(
            131073, QStringLiteral("Internal Storage"), QStringLiteral("other")) };
        other[QStringLiteral("additionalDevices")] = QJsonArray { accepted };
        navigator.description() = other;
        navigator.addFile(QStringLiteral("Vehicle/Other.srf"), wl::test::drawnIcon(QColor(30, 90, 200)), 1700000000,
            QStringLiteral("other"));
        navigator.addFile(QStringLiteral("Vehicle/Spare.srf"), wl::test::drawnIcon(QColor(30, 90, 200)), 1700000000,
            QStringLiteral("other"));
        wl::test::writeVehicleSettings(
            navigator.storagePath(QStringLiteral("other")) + QStringLiteral("/.System/SQLite/Settings.db"),
            QStringLiteral("/Vehicle/Spare.srf"));
        navigator.write();

        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("areaRow_vehicles"))));
        click(window, findItem(window, QStringLiteral("areaRow_vehicles")));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("vehicleRow_Accepted")), 20000);
        QTRY_VERIFY(!list->isLoading());
        QVERIFY(!findShownItem(window, QStringLiteral("vehicleRow_Other")));
        QVERIFY(isShown(inside(findShownItem(window, QStringLiteral("vehicleRow_Accepted")),
            QStringLiteral("activeVehicleMark"))));
        QVERIFY(!isShown(inside(findShownItem(window, QStringLiteral("vehicleRow_Spare")),
            QStringLiteral("activeVehicleMark"))));
        QTRY_COMPARE_WITH_TIMEOUT(list->thumbnails().size(), 2, 20000);

        // Create Vehicle, "Save to Device" over a slow navigator: the save shows as running,
        // the icon lands on the accepted navigator and the list shows it at once.
        QQuickWindow* creation = nullptr;
        wl::VehicleCreationViewModel* vm = nullptr;
        renderedScout(window, creation, vm);
        QVERIFY(creation && vm);
        navigator.setFaults(QJsonObject { { "delayMilliseconds", QJsonObject { { "upload", 500 } } } });
        navigator.write();
        click(creation, findShownItem(creation, QStringLiteral("saveVehicleButton")));
        QTRY_VERIFY(findShownItem(creation, QStringLiteral("vehicleSaveProgress")));
        QCOMPARE(shownText(creation, QStringLiteral("vehicleSaveProgressText")), QStringLiteral("Saving to Device..."));
        QTRY_VERIFY_WITH_TIMEOUT(vm->writeSuccess(), 30000);
        QVERIFY(!findShownItem(creation, QStringLiteral("vehicleSaveProgress")));
        navigator.setFaults(QJsonObject {});
        navigator.write();
        QVERIFY(QFileInfo::exists(navigator.storagePath() + QStringLiteral("/Vehicle/Scout.srf")));
        QVERIFY(!QFileInfo::exists(navigator.storagePath(QStringLiteral("other")) + QStringLiteral("/Vehicle/Scout.srf")));
        QTRY_VERIFY(findShownItem(creation, QStringLiteral("alertButton_OK")));
        click(creation, findShownItem(creation, QStringLiteral("alertButton_OK")));
        QTRY_VERIFY(!creation->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("vehicleRow_Scout")), 20000);

        // The detail reads the file from the accepted navigator.
        click(window, findShownItem(window, QStringLiteral("vehicleRow_Accepted")));
        QTRY_VERIFY_WITH_TIMEOUT(!detail->isLoading() && detail->rawData(), 20000);
        QCOMPARE(*detail->rawData(), wl::test::readFile(navigator.storagePath() + QStringLiteral("/Vehicle/Accepted.srf")));

        // Library > Vehicles, "Save on Device": onto the accepted navigator only.
        const QString picked = library->rootPath() + QStringLiteral("/Beta.srf");
        wl::test::writeNewFile(picked, wl::test::drawnIcon(QColor(30, 160, 60)));
        click(window, findItem(window, QStringLiteral("libraryRow_vehicles")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryVehicleRow_Beta.srf")));
        click(window, findShownItem(window, QStringLiteral("libraryVehicleRow_Beta.srf")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("toolbar_librarySaveOnDevice"))->isEnabled());
        click(window, findShownItem(window, QStringLiteral("toolbar_librarySaveOnDevice")));
        QTRY_COMPARE_WITH_TIMEOUT(
            shownText(window, QStringLiteral("alertMessage")), QStringLiteral("Vehicle file saved to device."), 20000);
        QCOMPARE(wl::test::readFile(navigator.storagePath() + QStringLiteral("/Vehicle/Beta.srf")), wl::test::readFile(picked));
        QCOMPARE(QDir(navigator.storagePath(QStringLiteral("other")) + QStringLiteral("/Vehicle")).entryList(QDir::Files),
            (QStringList { QStringLiteral("Other.srf"), QStringLiteral("Spare.srf") }));
        click(window, findShownItem(window, QStringLiteral("alertButton_OK")));
    }

    // The Create Vehicle window stays open when the navigator goes: its "Save to Device" is
    // off until a navigator is loaded again, instead of failing when pressed.
    void createVehicleSaveToDeviceWaitsForANavigator()
    {
        wl::test::SimulatedNavigator navigator;
        prepareNavigator(navigator, { QStringLiteral("Accepted.srf") }, QStringLiteral("/Vehicle/Accepted.srf"));
        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine);
        QVERIFY(window);
        auto* trips = window->findChild<wl::TripListViewModel*>(QStringLiteral("tripListViewModel"));
        QVERIFY(trips);
        loadNavigator(window);
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("areaRow_vehicles"))));
        click(window, findItem(window, QStringLiteral("areaRow_vehicles")));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("createVehicleButton")), 20000);
        QQuickWindow* creation = nullptr;
        wl::VehicleCreationViewModel* vm = nullptr;
        renderedScout(window, creation, vm);
        QVERIFY(creation && vm);
        const auto save = [&] { return findShownItem(creation, QStringLiteral("saveVehicleButton")); };

        click(window, findItem(window, QStringLiteral("dropSourceButton")));
        QTRY_VERIFY(!trips->hasActiveSource());
        QTRY_VERIFY(save() && !save()->isEnabled());
        QVERIFY(!vm->canSave());
        wl::test::saveScreenshot(creation, QStringLiteral("vehicle-creation-without-navigator"));

        loadNavigator(window);
        QTRY_COMPARE(trips->activeSourceKind(), QStringLiteral("mtp"));
        QTRY_VERIFY(save() && save()->isEnabled());
        QVERIFY(!QFileInfo::exists(navigator.storagePath() + QStringLiteral("/Vehicle/Scout.srf")));
        creation->close();
    }

    // Library > Vehicles: a folder opened from its context menu; two rows picked with shift
    // leave "Delete Selected" and "Save on Device" off (and the menu empty); one row again is
    // saved on the navigator, then fails to be while the engine refuses uploads, and is deleted.
    void libraryRowsPickedTogetherSavedAndDeleted()
    {
        wl::test::SimulatedNavigator navigator;
        prepareNavigator(navigator, {}, QStringLiteral("/Vehicle/None.srf"));

        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine);
        QVERIFY(window);
        auto* library = window->findChild<wl::LibraryVehiclesAreaViewModel*>(QStringLiteral("libraryVehiclesAreaViewModel"));
        auto* toolbar = window->findChild<wl::MainToolbarViewModel*>(QStringLiteral("mainToolbarViewModel"));
        auto* detail = window->findChild<wl::VehicleDetailViewModel*>(QStringLiteral("vehicleDetailViewModel"));
        QVERIFY(library && toolbar && detail);
        const QString picks = library->rootPath() + QStringLiteral("/Picks");
        wl::test::writeNewFile(picks + QStringLiteral("/Alpha.srf"), wl::test::drawnIcon(QColor(200, 40, 30)));
        wl::test::writeNewFile(picks + QStringLiteral("/Beta.srf"), wl::test::drawnIcon(QColor(30, 90, 200)));
        wl::test::writeNewFile(picks + QStringLiteral("/Gamma.srf"), wl::test::drawnIcon(QColor(30, 160, 60)));
        loadNavigator(window);

        click(window, findItem(window, QStringLiteral("libraryRow_vehicles")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryVehicleRow_Picks")));
        // A folder's menu offers "Open".
        clickWith(window, findShownItem(window, QStringLiteral("libraryVehicleRow_Picks")), Qt::RightButton, Qt::NoModifier);
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryVehiclesMenuOpen")));
        saveScreenshot(window, QStringLiteral("library-vehicles-menu"));
        click(window, findShownItem(window, QStringLiteral("libraryVehiclesMenuOpen")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryVehicleRow_Gamma.srf")));
        QCOMPARE(library->currentPath(), QStringList { QStringLiteral("Picks") });
        // A file's menu has no entries, so none opens.
        clickWith(window, findShownItem(window, QStringLiteral("libraryVehicleRow_Alpha.srf")), Qt::RightButton,
            Qt::NoModifier);
        wl::test::runQueued(); // a menu opens as it is asked for
        QVERIFY(!findShownItem(window, QStringLiteral("libraryVehiclesMenuOpen")));

        // Alpha, then shift-click Gamma: three rows, nothing to delete or save as one.
        click(window, findShownItem(window, QStringLiteral("libraryVehicleRow_Alpha.srf")));
        QTRY_VERIFY(toolbar->enabledButtonIds().contains(QStringLiteral("librarySaveOnDevice")));
        QTRY_VERIFY_WITH_TIMEOUT(!detail->isLoading() && !detail->spriteSheetImage().isNull(), 20000);
        clickWith(window, findShownItem(window, QStringLiteral("libraryVehicleRow_Gamma.srf")), Qt::LeftButton,
            Qt::ShiftModifier);
        QTRY_COMPARE(library->selectedIds(),
            (QStringList { QStringLiteral("f/Alpha.srf"), QStringLiteral("f/Beta.srf"), QStringLiteral("f/Gamma.srf") }));
        QTRY_COMPARE(toolbar->enabledButtonIds(), QStringList { QStringLiteral("libraryNewFolder") });
        // Alpha stays open in the detail column as it was, not loaded again.
        QVERIFY(!detail->isLoading() && !detail->spriteSheetImage().isNull());
        QVERIFY(!findShownItem(window, QStringLiteral("toolbar_libraryDeleteSelected"))->isEnabled());
        clickWith(window, findShownItem(window, QStringLiteral("libraryVehicleRow_Beta.srf")), Qt::RightButton,
            Qt::NoModifier);
        wl::test::runQueued();
        QVERIFY(!findShownItem(window, QStringLiteral("libraryVehiclesMenuOpen")));
        saveScreenshot(window, QStringLiteral("library-vehicles-several"));

        // Control-clicks leave Beta alone: it is saved on the navigator.
        clickWith(window, findShownItem(window, QStringLiteral("libraryVehicleRow_Alpha.srf")), Qt::LeftButton,
            Qt::ControlModifier);
        clickWith(window, findShownItem(window, QStringLiteral("libraryVehicleRow_Gamma.srf")), Qt::LeftButton,
            Qt::ControlModifier);
        QTRY_COMPARE(library->selectedIds(), QStringList { QStringLiteral("f/Beta.srf") });
        QCOMPARE(library->selectedVehicleFileItem()->name, QStringLiteral("Beta"));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("toolbar_librarySaveOnDevice"))->isEnabled());
        click(window, findShownItem(window, QStringLiteral("toolbar_librarySaveOnDevice")));
        QTRY_COMPARE_WITH_TIMEOUT(
            shownText(window, QStringLiteral("alertMessage")), QStringLiteral("Vehicle file saved to device."), 20000);
        QCOMPARE(shownText(window, QStringLiteral("alertTitle")), QStringLiteral("Save on Device"));
        QCOMPARE(wl::test::readFile(navigator.storagePath() + QStringLiteral("/Vehicle/Beta.srf")),
            wl::test::readFile(picks + QStringLiteral("/Beta.srf")));
        click(window, findShownItem(window, QStringLiteral("alertButton_OK")));
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("alertMessage")));

        // The engine refuses uploads while the app runs: the save says why and claims nothing.
        navigator.setFaults(QJsonObject { { "uploadFails", QJsonArray { "*.srf" } } });
        navigator.write();
        QVERIFY(QFile::remove(navigator.storagePath() + QStringLiteral("/Vehicle/Beta.srf")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("toolbar_librarySaveOnDevice"))->isEnabled());
        click(window, findShownItem(window, QStringLiteral("toolbar_librarySaveOnDevice")));
        QTRY_VERIFY_WITH_TIMEOUT(
            shownText(window, QStringLiteral("alertMessage")).startsWith(QStringLiteral("Save failed: ")), 20000);
        QCOMPARE(shownText(window, QStringLiteral("alertMessage")),
            QStringLiteral("Save failed: The navigator refused the file Beta.srf. Try again; if it is refused again, connect the navigator again first."));
        QVERIFY(!QFileInfo::exists(navigator.storagePath() + QStringLiteral("/Vehicle/Beta.srf")));
        saveScreenshot(window, QStringLiteral("library-vehicles-save-failed"));
        click(window, findShownItem(window, QStringLiteral("alertButton_OK")));
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("alertMessage")));

        // "Delete Selected" on Beta alone removes it; the other two stay.
        click(window, findShownItem(window, QStringLiteral("toolbar_libraryDeleteSelected")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("alertButton_Delete")));
        click(window, findShownItem(window, QStringLiteral("alertButton_Delete")));
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("libraryVehicleRow_Beta.srf")));
        QVERIFY(!QFileInfo::exists(picks + QStringLiteral("/Beta.srf")));
        QVERIFY(QFileInfo::exists(picks + QStringLiteral("/Alpha.srf")));
        QVERIFY(QFileInfo::exists(picks + QStringLiteral("/Gamma.srf")));
        QVERIFY(!library->selectedVehicleFileItem());
    }

    void vehiclesOfANavigatorAndANewIconInTheLibrary()
    {
        wl::test::SimulatedNavigator navigator;
        navigator.addFile(QStringLiteral("Garmin/GarminDevice.xml"),
            wl::test::readFile(wl::test::fixturePath(QStringLiteral("device/zumo-xt2~hand.xml"))));
        navigator.addFolder(QStringLiteral(".System/Trips"));
        navigator.addFile(QStringLiteral("Vehicle/Touring.srf"), wl::test::drawnIcon(QColor(200, 40, 30)));
        navigator.addFile(QStringLiteral("Vehicle/Scooter.srf"), wl::test::drawnIcon(QColor(30, 90, 200)));
        wl::test::writeVehicleSettings(navigator.storagePath() + QStringLiteral("/.System/SQLite/Settings.db"),
            QStringLiteral("/Vehicle/Touring.srf"));
        navigator.activate();

        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine);
        QVERIFY(window);
        auto* list = window->findChild<wl::VehicleListViewModel*>(QStringLiteral("vehicleListViewModel"));
        auto* detail = window->findChild<wl::VehicleDetailViewModel*>(QStringLiteral("vehicleDetailViewModel"));
        auto* library = window->findChild<wl::LibraryVehiclesAreaViewModel*>(QStringLiteral("libraryVehiclesAreaViewModel"));
        auto* chooser = window->findChild<wl::DialogFileChooser*>(QStringLiteral("fileChooser"));
        auto* windows = window->findChild<wl::WindowManager*>(QStringLiteral("windowManager"));
        QVERIFY(list && detail && library && chooser && windows);

        loadNavigator(window);

        // Vehicles: the navigator's icons, Touring marked as the one it uses.
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("areaRow_vehicles"))));
        click(window, findItem(window, QStringLiteral("areaRow_vehicles")));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("vehicleRow_Touring")), 20000);
        QVERIFY(findShownItem(window, QStringLiteral("vehicleRow_Scooter")));
        QTRY_COMPARE_WITH_TIMEOUT(list->thumbnails().size(), 2, 20000);
        QQuickItem* touring = findShownItem(window, QStringLiteral("vehicleRow_Touring"));
        QQuickItem* scooter = findShownItem(window, QStringLiteral("vehicleRow_Scooter"));
        QList<QQuickItem*> marks;
        wl::test::collectItems(touring, QStringLiteral("activeVehicleMark"), marks);
        QVERIFY(!marks.isEmpty() && isShown(marks.first()));
        marks.clear();
        wl::test::collectItems(scooter, QStringLiteral("activeVehicleMark"), marks);
        QVERIFY(!marks.isEmpty() && !isShown(marks.first()));
        QVERIFY(findShownItem(window, QStringLiteral("createVehicleButton")));
        QVERIFY(findShownItem(window, QStringLiteral("importVehicleButton")));
        saveScreenshot(window, QStringLiteral("vehicles-list"));

        // One icon opens in the detail column with its frames.
        click(window, touring);
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("vehicleDetailView")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("iconPreviewImage_3D View"))
                && findShownItem(window, QStringLiteral("iconPreviewImage_3D View"))->property("hasImage").toBool(),
            20000);
        QTRY_VERIFY(!detail->spriteSheetImage().isNull());
        QCOMPARE(detail->frame3DImage().size(), QSize(80, 80));
        QCOMPARE(findShownItem(window, QStringLiteral("vehicleDetailName"))->property("text").toString(),
            QStringLiteral("Touring"));
        saveScreenshot(window, QStringLiteral("vehicles-detail"));

        // Its sprite sheet exported through the save panel.
        const QString exported = m_home.filePath(QStringLiteral("Touring-spritesheet.png"));
        click(window, findShownItem(window, QStringLiteral("exportSpriteSheetButton")));
        QTRY_VERIFY(chooser->isWaiting());
        chooser->accept(QUrl::fromLocalFile(exported));
        QTRY_VERIFY(QFileInfo::exists(exported));
        QCOMPARE(QImage(exported).size(), detail->spriteSheetImage().size());

        // "Save to Library": the icon's bytes as read, into the library's vehicles folder.
        click(window, findShownItem(window, QStringLiteral("vehicleSaveToLibraryButton")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("pickerSelect")));
        saveScreenshot(window, QStringLiteral("vehicles-save-to-library"));
        click(window, findShownItem(window, QStringLiteral("pickerSelect")));
        const QString copied = library->rootPath() + QStringLiteral("/Touring.srf");
        QTRY_VERIFY(QFileInfo::exists(copied));
        QCOMPARE(wl::test::readFile(copied), wl::test::readFile(navigator.storagePath() + QStringLiteral("/Vehicle/Touring.srf")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("alertButton_OK")));
        click(window, findShownItem(window, QStringLiteral("alertButton_OK")));

        // Library > Vehicles, "Create Vehicle…": the window opens on the library target.
        click(window, findItem(window, QStringLiteral("libraryRow_vehicles")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryVehicleRow_Touring.srf")));
        saveScreenshot(window, QStringLiteral("library-vehicles"));
        click(window, findShownItem(window, QStringLiteral("libraryCreateVehicleButton")));
        QTRY_VERIFY(windows->window(QStringLiteral("vehicle-creation")));
        QQuickWindow* creation = windows->window(QStringLiteral("vehicle-creation"));
        QVERIFY(QTest::qWaitForWindowExposed(creation));
        auto* vm = creation->findChild<wl::VehicleCreationViewModel*>(QStringLiteral("vehicleCreationViewModel"));
        auto* modelChooser = creation->findChild<wl::DialogFileChooser*>(QStringLiteral("vehicleCreationFileChooser"));
        QVERIFY(vm && modelChooser);
        QTRY_COMPARE(findShownItem(creation, QStringLiteral("creationPlaceholderTitle"))->property("text").toString(),
            QStringLiteral("No Model"));
        saveScreenshot(creation, QStringLiteral("vehicle-creation-empty"));

        // A model loaded and rendered (the large icon), then saved into the library.
        click(creation, findShownItem(creation, QStringLiteral("selectModelButton")));
        QTRY_VERIFY(modelChooser->isWaiting());
        modelChooser->accept(QUrl::fromLocalFile(wl::test::sharedFixture(QStringLiteral("BoxAnimated.usdz"))));
        // While the frames render, the progress line has room for its longest text.
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(creation, QStringLiteral("renderProgressText")), 60000);
        QQuickItem* progress = findShownItem(creation, QStringLiteral("renderProgressText"));
        const QString longest = QStringLiteral("Rendering %1 / %1…").arg(vm->renderTotal());
        QVERIFY2(QFontMetricsF(progress->property("font").value<QFont>()).horizontalAdvance(longest) <= progress->width(),
            qPrintable(longest));
        QVERIFY(progress->implicitWidth() <= progress->width());
        QTRY_VERIFY_WITH_TIMEOUT(vm->hasRenderResult() && !vm->isRendering(), 180000);
        QTRY_VERIFY(findShownItem(creation, QStringLiteral("iconPreviewImage_3D View")));
        // The large icon's top view for the heading is rendered after the frames.
        QTRY_VERIFY_WITH_TIMEOUT(!vm->isPreviewInFlight() && !vm->preview2DImage().isNull(), 30000);
        click(creation, findShownItem(creation, QStringLiteral("vehicleNameField")));
        wl::test::typeText(creation, QStringLiteral("Box"));
        QTRY_COMPARE(vm->vehicleName(), QStringLiteral("Box"));
        QTRY_VERIFY(findShownItem(creation, QStringLiteral("saveVehicleButton"))->isEnabled());

        // At the window's own size the whole pane shows, "Save to Library" included; a changed
        // setting brings the outdated line under "Render All Frames", and nothing moves for it.
        QCOMPARE(creation->size(), QSize(900, 650));
        const auto wholeInWindow = [creation](const QString& name) {
            QQuickItem* item = findShownItem(creation, name);
            return item && QRectF(0, 0, creation->width(), creation->height()).contains(wl::test::sceneRect(item));
        };
        const QStringList pane { "vehicleNameField", "libraryFolderButton", "saveVehicleButton", "renderAllFramesButton" };
        QMap<QString, QRectF> placed;
        for (const QString& name : pane) {
            QVERIFY2(wholeInWindow(name), qPrintable(name));
            placed[name] = wl::test::sceneRect(findShownItem(creation, name));
        }
        QVERIFY(!findShownItem(creation, QStringLiteral("renderOutdatedText")));
        vm->setScale(1.5);
        QTRY_VERIFY(vm->isPreviewStale());
        QTRY_VERIFY(findShownItem(creation, QStringLiteral("renderOutdatedText")));
        QVERIFY(QQuickTest::qWaitForPolish(creation));
        for (const QString& name : pane) {
            QVERIFY2(wholeInWindow(name), qPrintable(name));
            QCOMPARE(wl::test::sceneRect(findShownItem(creation, name)), placed[name]);
        }
        QVERIFY(!findShownItem(creation, QStringLiteral("saveVehicleButton"))->isEnabled());
        const QRectF outdated = wl::test::sceneRect(findShownItem(creation, QStringLiteral("renderOutdatedText")));
        QVERIFY(outdated.top() >= placed[QStringLiteral("renderAllFramesButton")].bottom());
        QVERIFY(outdated.bottom() <= wl::test::sceneRect(findShownItem(creation, QStringLiteral("saveSectionDivider"))).top());
        QVERIFY(wholeInWindow(QStringLiteral("renderOutdatedText")));
        saveScreenshot(creation, QStringLiteral("vehicle-creation-outdated"));
        // Rendered again, the line goes and the icon may be saved.
        click(creation, findShownItem(creation, QStringLiteral("renderAllFramesButton")));
        QTRY_VERIFY_WITH_TIMEOUT(vm->hasRenderResult() && !vm->isRendering() && !vm->isPreviewStale(), 180000);
        QTRY_VERIFY_WITH_TIMEOUT(!vm->isPreviewInFlight(), 30000);
        QVERIFY(!findShownItem(creation, QStringLiteral("renderOutdatedText")));
        QTRY_VERIFY(findShownItem(creation, QStringLiteral("saveVehicleButton"))->isEnabled());
        QCOMPARE(findShownItem(creation, QStringLiteral("libraryFolderButton"))->property("text").toString(),
            QStringLiteral("Vehicles"));
        saveScreenshot(creation, QStringLiteral("vehicle-creation-rendered"));
        click(creation, findShownItem(creation, QStringLiteral("saveVehicleButton")));
        QTRY_VERIFY2_WITH_TIMEOUT(vm->writeSuccess(), qPrintable(vm->writeError()), 30000);
        const QString saved = library->rootPath() + QStringLiteral("/Box.srf");
        const wl::SRFFile file = wl::SRFParser::parse(wl::test::readFile(saved));
        QCOMPARE(wl::SRFParser::spriteSheetSize(file), (std::pair<qint64, qint64>(7920, 440)));
        QTRY_VERIFY(findShownItem(creation, QStringLiteral("alertButton_OK")));
        click(creation, findShownItem(creation, QStringLiteral("alertButton_OK")));
        QTRY_VERIFY(!creation->isVisible());

        // The library lists it (with its thumbnail) and opens it.
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryVehicleRow_Box.srf")));
        QTRY_VERIFY(library->thumbnails().contains(wl::VehicleThumbnails::keyForLocalFile(saved))
            && library->thumbnails().contains(wl::VehicleThumbnails::keyForLocalFile(copied)));
        QCOMPARE(library->thumbnails().size(), 2);
        click(window, findShownItem(window, QStringLiteral("libraryVehicleRow_Box.srf")));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("iconPreviewImage_3D View"))
                && findShownItem(window, QStringLiteral("iconPreviewImage_3D View"))->property("hasImage").toBool(),
            20000);
        QTRY_VERIFY(!detail->spriteSheetImage().isNull());
        // The large sheet is far wider than the detail: its scroll bar shows that more follows.
        QTRY_VERIFY(findShownItem(window, QStringLiteral("vehicleSpriteSheetScrollBar")));
        // The detail is taller than the default window: its own scroll bar stays in sight once
        // the detail's rows are laid out (the images come in after the sheet).
        QCOMPARE(window->height(), 760);
        QTRY_VERIFY(findShownItem(window, QStringLiteral("vehicleDetailScrollBar")));
        QTRY_COMPARE(findShownItem(window, QStringLiteral("vehicleDetailScrollBar"))->property("policy").toInt(),
            int(Qt::ScrollBarAlwaysOn));
        saveScreenshot(window, QStringLiteral("library-vehicles-detail"));
    }
};

QTEST_MAIN(VehiclesMainWindowTest)
#include "tst_VehiclesMainWindow.moc"
