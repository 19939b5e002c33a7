/*
 * Drives the real settings window with clicks and keys and checks what reaches the application's
 * own store. One engine and one window are made in initTestCase() and shared by the tests, which
 * run in the order they are declared and leave their changes in the store. A test opens its tab,
 * operates items found by object name, waits for the stored value and saves a screenshot. The
 * device preparation sheet is tested last, in a host window of its own and against a made-up
 * device folder. main() points HOME at a temporary folder before anything else is set up.
 */
#include "formats/trip/ReferenceTripManager.h"
#include "platform/AppFolders.h"
#include "platform/Settings.h"
#include "screens/settings/AcquireReferenceViewModel.h"
#include "screens/settings/SettingsIcons.h"
#include "screens/settings/SymbolSettingsPage.h"
#include "symbols/GarminSymbolAtlas.h"
#include "symbols/GarminSymbolExtractor.h"
#include "symbols/IconSet.h"
#include "tests/screens/common/ScriptedFileChooser.h"
#include "tests/device/SqlFixture.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

#include <cstdlib>
#include <memory>

using namespace wl;

namespace {

using wl::test::click;
using wl::test::findItem;
using wl::test::isShown;

// Returns null both for an item that does not exist and for one that is not shown, so it can be
// polled with QTRY_VERIFY. It takes the window as an argument because the sheet's test works in a
// second one.
QQuickItem* findShown(QQuickWindow* window, const QString& name)
{
    QQuickItem* item = findItem(window, name);
    return item && isShown(item) ? item : nullptr;
}

void saveScreenshot(QQuickWindow* window, const QString& state)
{
    wl::test::saveScreenshot(window, QStringLiteral("settings-") + state);
}

} // namespace

// State carries over from test to test. The check of the opening tab must run before any test that
// switches tabs, and a test that expects a default must not follow one that changes the same key.
class SettingsWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QQmlEngine> m_engine;
    // Declared after the engine, so it is destroyed first; the QML objects in the window need
    // their engine while they are taken down.
    std::unique_ptr<QQuickWindow> m_window;

    QQuickWindow* window() const { return m_window.get(); }

    // The title is part of the tab's object name and must match it exactly. The wait for "checked"
    // makes sure that the switch has happened before the caller looks for items on the page. A
    // failed check returns from this helper, not from the test that called it.
    void openTab(const QString& title)
    {
        QQuickItem* tab = findItem(window(), "settingsTab-" + title);
        QVERIFY2(tab, qPrintable(title));
        click(window(), tab);
        QTRY_VERIFY(tab->property("checked").toBool());
    }

    QQuickItem* shownItem(const QString& name) { return wl::test::findShownItem(window(), name); }

    // A picker moves one option down, as the Down key does.
    void pickNext(const QString& name)
    {
        // The key goes to whatever has the focus in the window, so the picker is focused first.
        // The move starts from the current option, so the result depends on what is selected at
        // the time.
        QQuickItem* picker = shownItem(name);
        QVERIFY2(picker, qPrintable(name));
        picker->forceActiveFocus();
        QTest::keyClick(window(), Qt::Key_Down);
    }

    // Opens the application's default store anew for each call and does not ask the window's
    // objects, so a value seen here has really been stored. An absent key gives an invalid
    // QVariant.
    static QVariant stored(const QString& key) { return Settings().value(key); }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        m_engine = std::make_unique<QQmlEngine>();
        // The QML modules are compiled into the program's resources. The path must be added before
        // the component below resolves its import.
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        wl::test::failOnQmlWarnings();
        QQmlComponent component(m_engine.get());
        component.setData("import Wanderloom.Settings\nSettingsWindow {}", QUrl());
        QObject* created = component.create();
        // create() returns null if the QML does not compile or an import is missing; the
        // component's error string then says why.
        QVERIFY2(created, qPrintable(component.errorString()));
        // The cast gives null if the root object is not a window, which the next check catches.
        // From here on the test owns the window.
        m_window.reset(qobject_cast<QQuickWindow*>(created));
        QVERIFY(m_window);
        m_window->show();
        // Clicks and keys need a window that is really on screen, and show() alone does not
        // guarantee that yet.
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }
    void cleanupTestCase()
    {
        // The same order as the members' destruction: the window before the engine that runs its
        // QML.
        m_window.reset();
        m_engine.reset();
    }

    void everyIconOfTheModuleExists()
    {
        for (const QString& name : SettingsIcons::iconNames())
            QVERIFY2(IconSet::iconURL(name), qPrintable(name));
    }

    void opensOnTheMapTabAtItsFixedSize()
    {
        QQuickItem* view = findItem(window(), "settingsView");
        QVERIFY(view);
        // Tab 0 is the map pane, whose switch is looked for below. This holds only while no
        // earlier test has opened another tab.
        QCOMPARE(view->property("currentTab").toInt(), 0);
        QCOMPARE(view->width(), 500.0);
        QCOMPARE(view->height(), 460.0);
        QVERIFY(shownItem("alwaysLightAppearanceToggle"));
    }

    // Every tab title is shown whole, and the tabs together fill the window's width.
    void everyTabTitleFits()
    {
        QQuickItem* bar = findItem(window(), "settingsTabs");
        QVERIFY(bar);
        // The right edge of the tab handled last. It carries the comparison from one tab to the
        // next and in the end gives the width the whole row takes up.
        qreal right = 0;
        for (const char* title :
            { "Map", "Routes", "Reference Trips", "Import Defaults", "POI", "Kurviger", "Symbols" }) {
            QQuickItem* tab = findItem(window(), QStringLiteral("settingsTab-") + QLatin1String(title));
            QVERIFY2(tab, title);
            // The label is the control's content item. Its implicit width is what the full text
            // needs, while availableWidth is what the tab leaves after its padding; a label with
            // less room would be cut short.
            QQuickItem* label = tab->property("contentItem").value<QQuickItem*>();
            QVERIFY2(label, title);
            const qreal room = tab->property("availableWidth").toReal();
            QVERIFY2(room >= label->implicitWidth(),
                qPrintable(QStringLiteral("%1: %2 of %3").arg(QLatin1String(title)).arg(room).arg(label->implicitWidth())));
            // Neighbouring tabs share their one-pixel border.
            QVERIFY2(tab->x() >= right - 1.5, title);
            right = tab->x() + tab->width();
        }
        QVERIFY(right <= bar->width() + 0.5);
        // Together with the check above, this bounds the end of the last tab. For a bar 500 wide
        // it must lie between 492 and 500.5.
        QVERIFY(right >= bar->width() - 8);
    }

    void mapPane()
    {
        openTab("Map");
        // Opening the window and its tab must not store the default, so the key is still absent
        // before the click.
        QVERIFY(!stored("mapAlwaysLightAppearance").isValid());
        click(window(), shownItem("alwaysLightAppearanceToggle"));
        // The value is polled because the click is handled through the event loop and may not have
        // reached the store at once.
        QTRY_COMPARE(stored("mapAlwaysLightAppearance"), QVariant(true));
        saveScreenshot(window(), "map");
    }

    void routesPane()
    {
        openTab("Routes");
        QQuickItem* label = shownItem("trackWidthStepper-label");
        QVERIFY(label);
        // With nothing stored the width is 4. One press of the upper button adds 1, which must
        // show in both the store and the label.
        QCOMPARE(label->property("text").toString(), QStringLiteral("Track: 4 pt"));
        click(window(), shownItem("trackWidthStepper-up"));
        QTRY_COMPARE(stored("line.trackWidth"), QVariant(5.0));
        QTRY_COMPARE(label->property("text").toString(), QStringLiteral("Track: 5 pt"));
        QVERIFY(shownItem("tripFileTrackColorWell-swatch"));
        saveScreenshot(window(), "routes");
    }

    void importDefaultsPane()
    {
        openTab("Import Defaults");
        // These two texts are the defaults in words: routing mode index 3 and level index 2.
        QCOMPARE(
            shownItem("defaultRoutingModePicker")->property("currentText").toString(), QStringLiteral("Adventurous"));
        QCOMPARE(shownItem("adventurousLevelPicker")->property("currentText").toString(), QStringLiteral("Level 3"));
        // With nothing stored the picker stands at its first symbol, so one step down selects the
        // second, which is stored by name and not by index.
        pickNext("defaultSymbolPicker");
        QTRY_COMPARE(stored("import.defaultSymbol"), QVariant("Flag, Blue"));
        // This switch is on by default, so a single click turns it off and stores false.
        click(window(), shownItem("scenicRoadsToggle"));
        QTRY_COMPARE(stored("import.defaultScenicRoads"), QVariant(false));
        QQuickItem* tolerance = shownItem("coordinateToleranceStepper-label");
        QCOMPARE(tolerance->property("text").toString(), QStringLiteral("Route-to-track matching tolerance: 10 m"));
        saveScreenshot(window(), "import-defaults");
    }

    void poiPane()
    {
        openTab("POI");
        QCOMPARE(shownItem("exportSymbolSizePicker")->property("currentText").toString(), QStringLiteral("24×24"));
        pickNext("exportSymbolSizePicker");
        // The label shows a multiplication sign but the stored size has the letter x.
        QTRY_COMPARE(stored("poi.exportSymbolSize"), QVariant("48x48"));
        QQuickItem* field = shownItem("proximityDistanceField");
        QCOMPARE(field->property("text").toString(), QStringLiteral("500"));
        click(window(), field);
        // Selects the whole text so that the digits typed next replace the 500 instead of being
        // added to it.
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        for (const char c : QByteArray("750"))
            QTest::keyClick(window(), c);
        // The digits arrive one by one, so the wait lasts until the complete number is stored.
        QTRY_COMPARE(stored("poi.importDefaultProximityDistance"), QVariant(qint64(750)));
        saveScreenshot(window(), "poi");
    }

    void kurvigerPane()
    {
        openTab("Kurviger");
        // The number in a picker's name is its row: 2 is the direct mode and 7 the default
        // weighting. Both still show their defaults here.
        QCOMPARE(shownItem("kurvigerPicker-2")->property("currentText").toString(), QStringLiteral("Beeline"));
        QCOMPARE(shownItem("kurvigerPicker-7")->property("currentText").toString(), QStringLiteral("Curvy"));
        // Adventurous Level 2: "Curvy" → "Curvy Booster".
        pickNext("kurvigerPicker-4");
        QTRY_COMPARE(stored("kurviger.weight.adventurousLevel2"), QVariant("curvaturebooster"));
        saveScreenshot(window(), "kurviger");
    }

    void symbolsPane()
    {
        openTab("Symbols");
        QTRY_VERIFY(shownItem("extractSymbolsButton"));
        saveScreenshot(window(), "symbols");

        // "Extract Symbols" asks the window's chooser (scripted here) for the maker's app; a
        // cancelled panel starts nothing.
        auto* page = window()->findChild<SymbolSettingsPage*>();
        // The page is found by its C++ type because the test needs to replace its file chooser,
        // which is not reached through clicks.
        QVERIFY(page);
        wl::test::ScriptedFileChooser chooser;
        // The chooser is a local object that the page only points to. It has to be detached again
        // before the test ends, which the call with nullptr does.
        page->setFileChooserObject(&chooser);
        click(window(), shownItem("extractSymbolsButton"));
        // No answer is queued in this chooser, so the request is recorded and the panel counts as
        // cancelled.
        QTRY_COMPARE(chooser.requests.size(), 1);
        const SymbolSettingsViewModel::TreadAppPanel panel = SymbolSettingsViewModel::treadAppPanel();
        QCOMPARE(int(chooser.requests.constFirst().kind), int(FileChooserRequest::Kind::openFolder));
        QCOMPARE(chooser.requests.constFirst().acceptLabel, panel.prompt);
        QCOMPARE(chooser.requests.constFirst().title, panel.message);
        QCOMPARE(chooser.requests.constFirst().folder, QUrl::fromLocalFile(panel.startFolder));
        QTRY_VERIFY(shownItem("extractSymbolsButton"));
        // After the cancelled panel the button must be usable again and not stuck in a running
        // state.
        QVERIFY(shownItem("extractSymbolsButton")->isEnabled());
        page->setFileChooserObject(nullptr);

        // Once symbols were extracted, the page offers the choice between the two sets.
        const QString folder = GarminSymbolExtractor::defaultDirectory();
        // Makes sure that the folder lies inside the application's data folder before the test
        // writes into it.
        QVERIFY(folder.startsWith(AppFolders::applicationSupport()));
        QVERIFY(QDir().mkpath(folder));
        const ExtractionInfo info { QDateTime(QDate(2026, 12, 13), QTime(17, 20, 11), Qt::UTC), 12 };
        // The record alone is enough for the page to treat the symbols as extracted; no symbol
        // images are written.
        wl::test::writeFile(folder + "/" + GarminSymbolExtractor::recordFileName(), info.encode());
        // The record was written behind the page's back. Leaving the tab and coming back makes the
        // page look at the folder again.
        openTab("Map");
        openTab("Symbols");
        QTRY_VERIFY(shownItem("useGarminSymbolsToggle"));
        // Having extracted symbols does not put them into use; that takes the click below, which
        // stores "garmin".
        QVERIFY(!shownItem("useGarminSymbolsToggle")->property("checked").toBool());
        click(window(), shownItem("useGarminSymbolsToggle"));
        QTRY_COMPARE(stored("symbolSource"), QVariant("garmin"));
        QTRY_VERIFY(shownItem("useGarminSymbolsToggle")->property("checked").toBool());
        saveScreenshot(window(), "symbols-extracted");

        // "Re-extract…" from a folder without the maker's symbols fails: the symbols extracted
        // earlier stay shown in use, with the error and a note that the new attempt failed;
        // so they do when the page comes into view again.
        QTemporaryDir notTheApp;
        wl::test::ScriptedFileChooser failing;
        // This chooser has an answer queued, an empty folder, so the extraction starts and then
        // fails for lack of symbols.
        failing.answers.push_back(QUrl::fromLocalFile(notTheApp.path()));
        page->setFileChooserObject(&failing);
        click(window(), shownItem("reextractSymbolsButton"));
        QTRY_VERIFY(shownItem("symbolsExtractionError"));
        QCOMPARE(shownItem("symbolsExtractionError")->property("text").toString(),
            QStringLiteral("Could not find Garmin symbols in the selected app \u2014 is this the Tread app?"));
        // The same checks are needed right after the failure and again once the window has been
        // reopened. The first one polls, so the page has time to update before the others look.
        const auto stillInUse = [this] {
            QTRY_VERIFY(shownItem("useGarminSymbolsToggle"));
            QVERIFY(shownItem("useGarminSymbolsToggle")->property("checked").toBool());
            QVERIFY(shownItem("symbolsExtractedOn"));
            QVERIFY(shownItem("symbolsExtractedOn")
                        ->property("text")
                        .toString()
                        .startsWith(QStringLiteral("Extracted on ")));
        };
        stillInUse();
        QCOMPARE(shownItem("symbolsFailedAttemptNote")->property("text").toString(),
            QStringLiteral("The new extraction failed. The symbols extracted earlier are still in use."));
        // The failed attempt must not switch the source back either.
        QCOMPARE(stored("symbolSource"), QVariant("garmin"));
        saveScreenshot(window(), "symbols-reextract-failed");
        page->setFileChooserObject(nullptr);
        // The window is hidden and shown again but not destroyed, so the page is the same object
        // and has to keep or rebuild its state.
        window()->close();
        window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        stillInUse();
    }

    void referenceTripsPane()
    {
        // Two profiles with ids 3 and 7 for one device. A name with an accent and a device name
        // with an apostrophe go through storing and display as well.
        ExtractedDeviceData data;
        data.insertProfile(VehicleProfileEntry { 3, 255, "Tiger", 0, "00", 0, 2 });
        data.insertProfile(VehicleProfileEntry { 7, 256, "Ténéré", 0, "00", 0, 2 });
        // Waits until the data is stored, so the tab finds the device when it opens.
        wl::test::awaitTask(ReferenceTripManager::shared().storeDeviceData(
            data, "3400000001", "Anna's zūmo", GarminDeviceType::zumoXT3, std::nullopt));
        openTab("Reference Trips");
        QTRY_VERIFY(shownItem("deviceRow-3400000001"));
        // The number at the end is the profile's place in the list and not its vehicle id, which
        // is 3 or 7 here.
        QTRY_VERIFY(shownItem("deviceRow-3400000001-profile-1"));
        saveScreenshot(window(), "reference-trips");

        click(window(), shownItem("deviceRow-3400000001-delete"));
        // The delete button only asks. Nothing may be removed until "Delete" is clicked in the
        // alert.
        QTRY_VERIFY(shownItem("alertButton_Delete"));
        QCOMPARE(shownItem("alertTitle")->property("text").toString(), QStringLiteral("Delete Device Data?"));
        QVERIFY(shownItem("alertButton_Cancel"));
        saveScreenshot(window(), "reference-trips-delete");
        click(window(), shownItem("alertButton_Delete"));
        QTRY_VERIFY(shownItem("referenceTripsEmptyState"));
        // The empty page alone would not show that the data is gone, so the manager is asked as
        // well.
        QVERIFY(ReferenceTripManager::shared().listStoredDevices().isEmpty());
        saveScreenshot(window(), "reference-trips-empty");
    }

    // The preparation sheet, presented as the main window presents it: extract, then
    // "Continue to Import" closes it and calls back 0.3 s later.
    void prepareDeviceSheet()
    {
        // Stands in for the connected device: the folders, two databases and one trip file that
        // the extraction reads. It is declared first and so outlives the view models that use its
        // path.
        QTemporaryDir volume;
        QDir().mkpath(volume.filePath(".System/SQlite"));
        QDir().mkpath(volume.filePath(".System/Trips"));
        // The number inserted here must come back as avoidancesChangedTimeAtSave at the end of the
        // test.
        wl::test::buildDatabase(volume.filePath(".System/SQlite/settings.db"),
            "CREATE TABLE data_number (context TEXT, name TEXT, value INTEGER);"
            "INSERT INTO data_number VALUES ('None', 'AvoidancesChanged', 1081234567);");
        // One profile with id 3, which is also the active vehicle. The test later looks it up by
        // that id.
        wl::test::buildDatabase(volume.filePath(".System/SQlite/vehicle_profile.db"),
            "CREATE TABLE vehicle_profile (vehicle_id INTEGER, truck_type INTEGER, name TEXT, guid_data BLOB,"
            " vehicle_type INTEGER, transport_mode INTEGER, adventurous_route_mode INTEGER);"
            "CREATE TABLE active_vehicle (vehicle_id INTEGER);"
            "INSERT INTO vehicle_profile VALUES (3, 1, 'Tiger', x'00112233445566778899AABBCCDDEEFF', 1, 2, 3);"
            "INSERT INTO active_vehicle VALUES (3);");
        wl::test::writeFile(volume.filePath(".System/Trips/Ride.trip"),
            wl::test::readFile(wl::test::fixturePath("trip/xt2-two-points~hand.trip")));

        // The serial number differs from the one used for the reference trips, and it is the key
        // under which the extracted data is loaded below.
        const GarminDeviceIdentity identity { "3400000002", "Ben's zūmo", std::nullopt, GarminDeviceType::zumoXT2, {} };
        AcquireReferenceViewModel prepared(identity);
        prepared.volumeURL = volume.path();
        // The same device without a volume, which leads to the error screen. Both view models are
        // declared before the host window and are therefore destroyed after it, so the sheet never
        // points to a dead one.
        AcquireReferenceViewModel unconnected(identity);

        wl::test::failOnQmlWarnings();
        QQmlComponent component(m_engine.get());
        // A small window to hold the sheet. The alias lets C++ reach the sheet, and the counter
        // makes the callback visible to the test.
        component.setData("import QtQuick\nimport QtQuick.Controls\nimport Wanderloom.Settings\n"
                          "ApplicationWindow {\n"
                          "    width: 520; height: 400; visible: true\n"
                          "    property int successCalls: 0\n"
                          "    property alias sheet: sheet\n"
                          "    AcquireReferenceView { id: sheet; successAction: function() { successCalls += 1 } }\n"
                          "}\n",
            QUrl());
        std::unique_ptr<QObject> created(component.createWithInitialProperties({}));
        QVERIFY2(created, qPrintable(component.errorString()));
        auto* host = qobject_cast<QQuickWindow*>(created.get());
        QVERIFY(host);
        QVERIFY(QTest::qWaitForWindowExposed(host));
        QObject* sheet = host->property("sheet").value<QObject*>();
        QVERIFY(sheet);

        // Without a connection: the error screen, and "Try Again".
        sheet->setProperty("viewModel", QVariant::fromValue(&unconnected));
        // The sheet is opened only after it has its view model, so the first screen it shows
        // belongs to the unconnected device.
        QMetaObject::invokeMethod(sheet, "open");
        QTRY_VERIFY(findShown(host, "extractDeviceDataButton"));
        // The button stands clear above the footer's divider and "Cancel".
        QVERIFY(QQuickTest::qWaitForPolish(host));
        // The two positions are compared once the layout has settled. The margins of 8 and 12 add
        // up to at least 20 pixels between the buttons.
        QTRY_VERIFY(wl::test::sceneRect(findShown(host, "extractDeviceDataButton")).bottom() + 8
            <= wl::test::sceneRect(findShown(host, "acquireReferenceCancelButton")).top() - 12);
        saveScreenshot(host, "prepare-idle");
        click(host, findShown(host, "extractDeviceDataButton"));
        QTRY_VERIFY(findShown(host, "tryAgainButton"));
        QCOMPARE(findShown(host, "extractionErrorMessage")->property("text").toString(),
            AcquireReferenceViewModel::noConnectionMessage());
        saveScreenshot(host, "prepare-error");

        // Changing the view model while the sheet is open must take it from the error back to the
        // start screen.
        sheet->setProperty("viewModel", QVariant::fromValue(&prepared));
        QTRY_VERIFY(findShown(host, "extractDeviceDataButton"));
        click(host, findShown(host, "extractDeviceDataButton"));
        // This runs a real extraction with databases and files, so it gets 30 seconds instead of
        // the usual 5.
        QTRY_VERIFY_WITH_TIMEOUT(findShown(host, "continueToImportButton"), 30000);
        QCOMPARE(prepared.state(), AcquireReferenceViewModel::State::success);
        saveScreenshot(host, "prepare-success");
        // Loads the data from the store by serial number, which shows that the extraction saved it
        // and did not just report success.
        const ExtractedDeviceData data
            = wl::test::awaitTask(ReferenceTripManager::shared().loadDeviceData("3400000002"));
        QCOMPARE(data.avoidancesChangedTimeAtSave, 1081234567u);
        QCOMPARE(data.vehicleProfiles.at(3).vehicleProfileName, QStringLiteral("Tiger"));

        click(host, findShown(host, "continueToImportButton"));
        // Checked straight after the click: the callback must not come at once, while the sheet is
        // still closing.
        QCOMPARE(host->property("successCalls").toInt(), 0);
        QTRY_VERIFY(!sheet->property("visible").toBool());
        // Exactly one call is expected after the sheet has gone.
        QTRY_COMPARE(host->property("successCalls").toInt(), 1);
    }
};

// The window works on the application's own stores, so the test gives it a home of its own.
int main(int argc, char** argv)
{
    // Declared before the application and the test, so the folder still exists while they are
    // being destroyed.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    ::setenv("HOME", QFile::encodeName(home.path()).constData(), 1);
    // Comes after HOME is set and before the application is created, since both steps may already
    // depend on the environment.
    wl::test::prepareEnvironment();
    QGuiApplication app(argc, argv);
    SettingsWindowTest test;
    // QTEST_MAIN would record the source path by itself. With a main() written by hand it has to
    // be done here, before qExec.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SettingsWindow.moc"
