// The source box and the sidebar's load state in the real main window, over a simulated
// navigator reached through the built engine library: a failed load shows its message and
// "Retry" whether or not a source was active, a load shows "Scanning trip files...", a loaded
// navigator shows its kind and name with "Disconnect", and a selected trip of a prepared
// navigator gets its vehicle profile into the stored reference data.
#include "screens/common/DialogFileChooser.h"
#include "app/SourceBoxViewModel.h"
#include "formats/trip/ReferenceTripManager.h"
#include "screens/trips/TripListViewModel.h"
#include "tests/engine/SimulatedNavigator.h"
#include "tests/formats/trip/TripFixtureBuilder.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

using wl::test::click;
using wl::test::findItem;
using wl::test::isShown;
using wl::test::saveScreenshot;

namespace {

const QString kDeviceId = QStringLiteral("3400000001");

// A trip the navigator planned for vehicle 7 with the profile hash 0x0000ABCD.
QByteArray tripForVehicle(const QString& name)
{
    using namespace wl::test::trip;
    return tripFile({ stringRecord("mTripName", name), boolRecord("mImported", 0),
        locationsRecord({ locationBlock({}, 0), locationBlock({}, 0) }), cardinalRecord("mVehicleId", 7),
        cardinalRecord("mVehicleProfileHash", 0xABCD) });
}

QString textOf(QQuickWindow* window, const QString& name)
{
    QQuickItem* item = findItem(window, name);
    return item ? item->property("text").toString() : QStringLiteral("<no %1>").arg(name);
}

} // namespace

class SourceBoxMainWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    struct Window {
        QQmlApplicationEngine engine;
        QQuickWindow* window = nullptr;
        wl::SourceBoxViewModel* sourceBox = nullptr;
        wl::TripListViewModel* tripList = nullptr;
    };

    static bool open(Window& w)
    {
        w.window = wl::test::openMainWindow(w.engine);
        if (!w.window)
            return false;
        w.sourceBox = w.window->findChild<wl::SourceBoxViewModel*>(QStringLiteral("sourceBoxViewModel"));
        w.tripList = w.window->findChild<wl::TripListViewModel*>(QStringLiteral("tripListViewModel"));
        return w.sourceBox && w.tripList;
    }

    // The navigator holds the trip "Alps" and answers the engine's next scans.
    static void activateWithAlps(wl::test::SimulatedNavigator& navigator)
    {
        navigator.addFile(QStringLiteral(".System/Trips/Alps.trip"), tripForVehicle(QStringLiteral("Alps")));
        navigator.activate();
    }

    // Opens the window and loads the active simulated navigator over MTP, until its trip
    // "Alps" is listed.
    static void loadNavigator(Window& w)
    {
        QVERIFY(open(w));
        w.sourceBox->setSelectedMode(wl::TripLoadingMode::mtp);
        click(w.window, findItem(w.window, QStringLiteral("loadButton")));
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(w.window, QStringLiteral("tripRow_Alps"))), 30000);
    }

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

    // No navigator answers: "Load" shows the scan under way, then its failure with "Retry",
    // although no source was ever active. With the fault gone "Retry" loads the navigator,
    // whose kind and name the box shows with "Disconnect"; "Disconnect" empties the box and
    // the list.
    void aFailedLoadIsShownAndRetryLoadsTheNavigator()
    {
        wl::test::SimulatedNavigator navigator;
        navigator.setFaults(QJsonObject { { "scanFails", true } });
        activateWithAlps(navigator);

        Window w;
        QVERIFY(open(w));
        QQuickWindow* window = w.window;
        w.sourceBox->setSelectedMode(wl::TripLoadingMode::mtp);
        QVERIFY(isShown(findItem(window, QStringLiteral("loadButton"))));
        QVERIFY(!isShown(findItem(window, QStringLiteral("loadedSourceFace"))));
        QVERIFY(!isShown(findItem(window, QStringLiteral("sourceErrorRow"))));

        click(window, findItem(window, QStringLiteral("loadButton")));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("scanningIndicator"))));
        QVERIFY(!isShown(findItem(window, QStringLiteral("noSourcePlaceholder"))));
        QCOMPARE(textOf(window, QStringLiteral("scanningLabel")), QStringLiteral("Scanning trip files..."));
        QVERIFY(findItem(window, QStringLiteral("scanningBusyIndicator"))->property("running").toBool());
        // Centred in the sidebar, once the sidebar has laid it out.
        QQuickItem* sidebarColumn = findItem(window, QStringLiteral("sidebarColumn"));
        QQuickItem* scanningLabel = findItem(window, QStringLiteral("scanningLabel"));
        QTRY_COMPARE(qRound(wl::test::sceneRect(scanningLabel).center().x()),
            qRound(wl::test::sceneRect(sidebarColumn).center().x()));
        saveScreenshot(window, QStringLiteral("sourcebox-scanning"));

        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(window, QStringLiteral("sourceErrorRow"))), 30000);
        QVERIFY(!w.tripList->hasActiveSource());
        const QString message = textOf(window, QStringLiteral("sourceErrorMessage"));
        QCOMPARE(message, w.tripList->errorMessageText());
        QVERIFY2(message.startsWith(QStringLiteral("MTP connection failed: "))
                || message.startsWith(QStringLiteral("No Zumo device found over MTP.")),
            qPrintable(message));
        QVERIFY(!isShown(findItem(window, QStringLiteral("scanningIndicator"))));
        QVERIFY(isShown(findItem(window, QStringLiteral("noSourcePlaceholder"))));
        QVERIFY(isShown(findItem(window, QStringLiteral("loadButton"))));
        QCOMPARE(textOf(window, QStringLiteral("retryButton")), QStringLiteral("Retry"));
        saveScreenshot(window, QStringLiteral("sourcebox-error"));

        // The engine reads its description at every call: the fault is gone for the retry.
        navigator.setFaults(QJsonObject {});
        click(window, findItem(window, QStringLiteral("retryButton")));
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(window, QStringLiteral("loadedSourceFace"))), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(window, QStringLiteral("tripRow_Alps"))), 30000);
        QCOMPARE(textOf(window, QStringLiteral("loadedSourceTitle")), QStringLiteral("Connect MTP Device"));
        QCOMPARE(textOf(window, QStringLiteral("loadedSourceName")), QStringLiteral("zumo XT2"));
        QCOMPARE(textOf(window, QStringLiteral("dropSourceButton")), QStringLiteral("Disconnect"));
        QVERIFY(!isShown(findItem(window, QStringLiteral("sourceErrorRow"))));
        QVERIFY(!isShown(findItem(window, QStringLiteral("scanningIndicator"))));
        QVERIFY(!isShown(findItem(window, QStringLiteral("loadButton"))));
        QVERIFY(isShown(findItem(window, QStringLiteral("areasSection"))));
        saveScreenshot(window, QStringLiteral("sourcebox-loaded"));

        click(window, findItem(window, QStringLiteral("dropSourceButton")));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("loadButton"))));
        QVERIFY(!isShown(findItem(window, QStringLiteral("loadedSourceFace"))));
        QVERIFY(!w.tripList->hasActiveSource());
        QCOMPARE(w.tripList->trips()->rowCount(), 0);
        QTRY_VERIFY(!findItem(window, QStringLiteral("tripRow_Alps")));
        QVERIFY(isShown(findItem(window, QStringLiteral("noSourcePlaceholder"))));
        QVERIFY(isShown(findItem(window, QStringLiteral("emptyStateLabel"))));
        QVERIFY(!isShown(findItem(window, QStringLiteral("sourceErrorRow"))));
        saveScreenshot(window, QStringLiteral("sourcebox-dropped"));
    }

    // A failure after a source was loaded shows as well, above the areas of that source.
    void aFailedReloadOfALoadedSourceIsShown()
    {
        wl::test::SimulatedNavigator navigator;
        activateWithAlps(navigator);

        Window w;
        loadNavigator(w);
        if (QTest::currentTestFailed())
            return;
        QQuickWindow* window = w.window;

        navigator.setFaults(QJsonObject { { "listError", QJsonArray { "Trips" } } });
        w.tripList->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(window, QStringLiteral("sourceErrorRow"))), 30000);
        QVERIFY(textOf(window, QStringLiteral("sourceErrorMessage")).startsWith(QStringLiteral("Listing the trips failed: ")));
        QVERIFY(isShown(findItem(window, QStringLiteral("loadedSourceFace"))));
        QCOMPARE(textOf(window, QStringLiteral("loadedSourceName")), QStringLiteral("zumo XT2"));
        QVERIFY(isShown(findItem(window, QStringLiteral("areasSection"))));
        saveScreenshot(window, QStringLiteral("sourcebox-loaded-error"));
    }

    // A loaded navigator read again ("Refresh Device") keeps its areas shown, with a small
    // mark in the source box while the reading runs: the scanning screen stands only where no
    // source is shown.
    void aRefreshKeepsTheAreasShown()
    {
        wl::test::SimulatedNavigator navigator;
        activateWithAlps(navigator);

        Window w;
        loadNavigator(w);
        if (QTest::currentTestFailed())
            return;
        QQuickWindow* window = w.window;
        QTRY_VERIFY(!w.tripList->isLoading());
        QVERIFY(!isShown(findItem(window, QStringLiteral("sourceRefreshIndicator"))));

        navigator.setFaults(QJsonObject { { "delayMilliseconds", QJsonObject { { "list", 1500 } } } });
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("toolbar_refreshDevice"))));
        click(window, findItem(window, QStringLiteral("toolbar_refreshDevice")));
        QTRY_VERIFY(w.tripList->isLoading());
        QVERIFY(!isShown(findItem(window, QStringLiteral("scanningIndicator"))));
        QVERIFY(isShown(findItem(window, QStringLiteral("areasSection"))));
        QVERIFY(isShown(findItem(window, QStringLiteral("areaRow_trips"))));
        QVERIFY(isShown(findItem(window, QStringLiteral("sourceRefreshIndicator"))));
        QVERIFY(findItem(window, QStringLiteral("sourceRefreshIndicator"))->property("running").toBool());
        QVERIFY(isShown(findItem(window, QStringLiteral("loadedSourceFace"))));
        QCOMPARE(textOf(window, QStringLiteral("loadedSourceName")), QStringLiteral("zumo XT2"));
        saveScreenshot(window, QStringLiteral("sourcebox-refreshing"));

        QTRY_VERIFY_WITH_TIMEOUT(!w.tripList->isLoading(), 30000);
        QVERIFY(!isShown(findItem(window, QStringLiteral("sourceRefreshIndicator"))));
        QVERIFY(isShown(findItem(window, QStringLiteral("areaRow_trips"))));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("tripRow_Alps"))));
        navigator.setFaults(QJsonObject {});
    }

    // The window's chooser opens its panel for the requests: "Load" of a volume shows the
    // folder panel in the home folder, a save request the file panel with the proposed name
    // in the folder it names; a cancelled panel loads nothing.
    void theWindowsChooserOpensItsPanels()
    {
        Window w;
        QVERIFY(open(w));
        auto* chooser = w.window->findChild<wl::DialogFileChooser*>(QStringLiteral("fileChooser"));
        QObject* panel = w.window->findChild<QObject*>(QStringLiteral("chooserPanel"));
        QVERIFY(chooser && panel);

        w.sourceBox->setSelectedMode(wl::TripLoadingMode::volume);
        click(w.window, findItem(w.window, QStringLiteral("loadButton")));
        QTRY_VERIFY(panel->property("visible").toBool());
        QVERIFY(chooser->isWaiting());
        QCOMPARE(panel->property("kind").toString(), QStringLiteral("openFolder"));
        QCOMPARE(textOf(w.window, QStringLiteral("chooserTitle")), QStringLiteral("Open Mounted Volume"));
        QCOMPARE(chooser->browser()->folder(), QDir::homePath());
        QTRY_VERIFY(!chooser->browser()->isListing());
        saveScreenshot(w.window, QStringLiteral("chooser-folder"));
        QVERIFY(QMetaObject::invokeMethod(panel, "reject"));
        QTRY_VERIFY(!chooser->isWaiting());
        QVERIFY(!panel->property("visible").toBool());
        QVERIFY(!w.tripList->hasActiveSource());
        QVERIFY(!w.tripList->isLoading());

        wl::FileChooserRequest save;
        save.kind = wl::FileChooserRequest::Kind::saveFile;
        save.title = QStringLiteral("Save Dump");
        save.proposedName = QStringLiteral("Alps-dump.txt");
        save.folder = QUrl::fromLocalFile(m_home.path());
        std::optional<std::optional<QUrl>> answer;
        chooser->choose(save, [&answer](std::optional<QUrl> chosen) { answer = chosen; });
        QTRY_VERIFY(panel->property("visible").toBool());
        QCOMPARE(panel->property("kind").toString(), QStringLiteral("saveFile"));
        QCOMPARE(chooser->browser()->folder(), m_home.path());
        QCOMPARE(textOf(w.window, QStringLiteral("chooserNameField")), QStringLiteral("Alps-dump.txt"));
        QVERIFY(QMetaObject::invokeMethod(panel, "reject"));
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, std::nullopt);
    }

    // Choosing a trip of a prepared navigator adds the trip's vehicle profile to the stored
    // reference data; the settings' promise that a deleted profile "will be re-discovered".
    void aSelectedTripGetsItsVehicleProfileStored()
    {
        wl::ReferenceTripManager& references = wl::ReferenceTripManager::shared();
        wl::test::awaitTask(references.storeDeviceData(wl::ExtractedDeviceData {}, kDeviceId, QStringLiteral("zumo XT2"),
            wl::GarminDeviceType::zumoXT2, std::nullopt));
        QVERIFY(wl::test::awaitTask(references.loadDeviceData(kDeviceId)).vehicleProfiles.empty());

        wl::test::SimulatedNavigator navigator;
        activateWithAlps(navigator);

        Window w;
        loadNavigator(w);
        if (QTest::currentTestFailed())
            return;
        QQuickWindow* window = w.window;
        QTRY_VERIFY(wl::test::handledSourceChanges(window) > 0);

        click(window, findItem(window, QStringLiteral("tripRow_Alps")));
        std::map<quint32, wl::VehicleProfileEntry> profiles;
        QTRY_VERIFY_WITH_TIMEOUT(
            (profiles = wl::test::awaitTask(references.loadDeviceData(kDeviceId)).vehicleProfiles).count(7) == 1,
            15000);
        QCOMPARE(profiles.at(7).vehicleProfileHash, 0xABCDu);
        QCOMPARE(profiles.at(7).vehicleProfileName, QStringLiteral("Profile 7"));
        QVERIFY(w.tripList->detectedDeviceIdentity().has_value());
        QCOMPARE(w.tripList->detectedDeviceIdentity()->deviceId, kDeviceId);
        wl::test::awaitTask(references.deleteDeviceData(kDeviceId));
    }
};

QTEST_MAIN(SourceBoxMainWindowTest)
#include "tst_SourceBoxMainWindow.moc"
