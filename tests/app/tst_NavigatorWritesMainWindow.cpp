// Writes onto a simulated navigator from the running main window, over a slow navigator: each
// write the rider starts from a screen shows that it runs (a busy text, its start button off)
// until it ends; and a navigator pulled while a write runs shows as gone in the sidebar, with
// the write failed and nothing claiming it went through; so does a navigator opened as a
// mounted volume whose folder goes while a write waits on it.
#include "app/MainToolbarViewModel.h"
#include "device/SafeWriteCoordinator.h"
#include "device/TransactionJournal.h"
#include "screens/filemanager/FileManagerViewModel.h"
#include "formats/trip/ReferenceTripManager.h"
#include "model/ExtractedDeviceData.h"
#include "platform/AppFolders.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "platform/UuidText.h"
#include "screens/library/LibraryGPXFilesViewModel.h"
#include "screens/library/LibraryGPXToDeviceViewModel.h"
#include "screens/librarypoi/LibraryPOIAreaViewModel.h"
#include "screens/themes/LibraryThemesAreaViewModel.h"
#include "screens/themes/ThemeDetailViewModel.h"
#include "screens/trips/TripListViewModel.h"
#include "screens/vehicles/LibraryVehiclesAreaViewModel.h"
#include "tests/device/InterruptedWrite.h"
#include "tests/engine/SimulatedNavigator.h"
#include "tests/screens/common/ScriptedFileChooser.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

#include <algorithm>
#include <optional>

using wl::test::click;
using wl::test::findItem;
using wl::test::findShownItem;
using wl::test::isShown;
using wl::test::saveScreenshot;
using wl::test::shownText;

namespace {

QByteArray fixture(const QString& name)
{
    return wl::test::readFile(wl::test::fixturePath(name));
}

// A file's bytes; none when there is no such file.
std::optional<QByteArray> contentOf(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return wl::test::readFile(path);
}

// The writes a rider starts from a screen, by the row names of the tables below.
const QString libraryTheme = QStringLiteral("library theme Save on Device");
const QString libraryVehicle = QStringLiteral("library vehicle Save on Device");
const QString libraryPOI = QStringLiteral("library POI Save on Device");
const QString libraryGPX = QStringLiteral("library GPX Save on Device");
const QString navigatorTheme = QStringLiteral("theme saved on the navigator");
const QString fileManagerUpload = QStringLiteral("File Manager upload");

// What a write leaves on the navigator when it went through (below the storage folder).
QString writtenFile(const QString& write)
{
    if (write == libraryTheme)
        return QStringLiteral("Themes/Map/Coast.kmtf");
    if (write == libraryVehicle)
        return QStringLiteral("Vehicle/Beta.srf");
    if (write == libraryPOI)
        return QStringLiteral("POI/Cafes.gpi");
    if (write == libraryGPX)
        return QStringLiteral("GPX/alps.gpx");
    return QStringLiteral("Themes/Map/Alpine.kmtf");
}

// One window over a navigator that holds a theme, with one file of each kind in the library.
// The navigator is reached over MTP, or opened as a mounted volume (its storage folder).
class Bench {
public:
    enum class Reach { mtp, volume };

    explicit Bench(Reach reach = Reach::mtp)
        : reach(reach)
    {
        navigator.addFile(
            QStringLiteral("Garmin/GarminDevice.xml"), fixture(QStringLiteral("device/zumo-xt2~hand.xml")));
        navigator.addFolder(QStringLiteral(".System/Trips"));
        navigator.addFolder(QStringLiteral("Vehicle"));
        navigator.addFolder(QStringLiteral("POI"));
        navigator.addFolder(QStringLiteral("GPX"));
        navigator.addFile(
            QStringLiteral("Themes/Map/Alpine.kmtf"), fixture(QStringLiteral("themes/canonical~hand.kmtf")));
        if (reach == Reach::mtp)
            navigator.activate();
    }

    bool open()
    {
        window = wl::test::openMainWindow(engine, QSize(1280, 800));
        if (!window)
            return false;
        trips = window->findChild<wl::TripListViewModel*>(QStringLiteral("tripListViewModel"));
        toolbar = window->findChild<wl::MainToolbarViewModel*>(QStringLiteral("mainToolbarViewModel"));
        detail = window->findChild<wl::ThemeDetailViewModel*>(QStringLiteral("deviceThemeDetailViewModel"));
        auto* themes = window->findChild<wl::LibraryThemesAreaViewModel*>(QStringLiteral("libraryThemesAreaViewModel"));
        auto* vehicles
            = window->findChild<wl::LibraryVehiclesAreaViewModel*>(QStringLiteral("libraryVehiclesAreaViewModel"));
        auto* poi = window->findChild<wl::LibraryPOIAreaViewModel*>(QStringLiteral("libraryPOIAreaViewModel"));
        auto* gpx = window->findChild<wl::LibraryGPXFilesViewModel*>(QStringLiteral("libraryGPXFilesViewModel"));
        if (!trips || !toolbar || !detail || !themes || !vehicles || !poi || !gpx)
            return false;
        libraryFiles = { { libraryTheme, themes->rootPath() + QStringLiteral("/Coast.kmtf") },
            { libraryVehicle, vehicles->rootPath() + QStringLiteral("/Beta.srf") },
            { libraryPOI, poi->rootPath() + QStringLiteral("/Cafes.gpi") },
            { libraryGPX, gpx->rootPath() + QStringLiteral("/alps.gpx") } };
        wl::test::writeFile(libraryFiles.value(libraryTheme), fixture(QStringLiteral("themes/canonical~hand.kmtf")));
        wl::test::writeFile(
            libraryFiles.value(libraryVehicle), fixture(QStringLiteral("vehicles/two-strips-small~hand.srf")));
        wl::test::writeFile(libraryFiles.value(libraryPOI), fixture(QStringLiteral("gpi/one-waypoint~hand.gpi")));
        wl::test::writeFile(libraryFiles.value(libraryGPX), fixture(QStringLiteral("gpx/alps-ride~hand.gpx")));
        const int handled = wl::test::handledSourceChanges(window);
        if (reach == Reach::mtp)
            trips->loadFromMTP();
        else
            trips->loadVolume(QUrl::fromLocalFile(navigator.storagePath()));
        // The source is shown before its trips are listed: the writes start once the listing
        // has ended, as they would on a navigator the rider has had open for a while.
        return QTest::qWaitFor(
            [&] { return wl::test::handledSourceChanges(window) > handled && !trips->isLoading(); }, 20000);
    }

    // Opens the library area of a library write and selects its file there.
    bool selectLibraryFile(const QString& write)
    {
        const QString area = write == libraryTheme ? QStringLiteral("themes")
            : write == libraryVehicle              ? QStringLiteral("vehicles")
            : write == libraryPOI                  ? QStringLiteral("poi")
                                                   : QStringLiteral("gpxFiles");
        const QString row = write == libraryTheme ? QStringLiteral("libraryThemeRow_Coast.kmtf")
            : write == libraryVehicle             ? QStringLiteral("libraryVehicleRow_Beta.srf")
            : write == libraryPOI                 ? QStringLiteral("libraryPOIRow_Cafes.gpi")
                                                  : QStringLiteral("libraryGPXRow_alps.gpx");
        if (!QTest::qWaitFor([&] { return isShown(findItem(window, QStringLiteral("libraryRow_") + area)); }, 20000))
            return false;
        click(window, findItem(window, QStringLiteral("libraryRow_") + area));
        if (!QTest::qWaitFor([&] { return findShownItem(window, row); }, 20000))
            return false;
        click(window, findShownItem(window, row));
        return true;
    }

    // Brings the write to the point where one click starts it; returns that button.
    QQuickItem* prepare(const QString& write)
    {
        if (write == navigatorTheme) {
            if (!QTest::qWaitFor([&] { return isShown(findItem(window, QStringLiteral("areaRow_themes"))); }, 20000))
                return nullptr;
            click(window, findItem(window, QStringLiteral("areaRow_themes")));
            if (!QTest::qWaitFor([&] { return findShownItem(window, QStringLiteral("themeRow_Alpine")); }, 20000))
                return nullptr;
            click(window, findShownItem(window, QStringLiteral("themeRow_Alpine")));
            if (!QTest::qWaitFor([&] { return findShownItem(window, QStringLiteral("themeEditButton")); }, 20000))
                return nullptr;
            click(window, findShownItem(window, QStringLiteral("themeEditButton")));
            if (!QTest::qWaitFor([&] { return detail->isEditMode(); }, 5000))
                return nullptr;
            detail->setEditTitle(QStringLiteral("Alpine Dusk"));
            return findShownItem(window, QStringLiteral("themeSaveButton"));
        }
        if (!selectLibraryFile(write))
            return nullptr;
        const auto saveOnDevice = [&] {
            QQuickItem* button = findShownItem(window, QStringLiteral("toolbar_librarySaveOnDevice"));
            return button && button->isEnabled();
        };
        if (!QTest::qWaitFor(saveOnDevice, 20000))
            return nullptr;
        // The vehicle is sent at once; the others ask where first.
        if (write == libraryVehicle)
            return findShownItem(window, QStringLiteral("toolbar_librarySaveOnDevice"));
        click(window, findShownItem(window, QStringLiteral("toolbar_librarySaveOnDevice")));
        const QString confirm = write == libraryTheme ? QStringLiteral("themeSaveOnDeviceSave")
            : write == libraryPOI                     ? QStringLiteral("libraryPOISaveOnDeviceSave")
                                                      : QStringLiteral("saveSheetSave");
        if (!QTest::qWaitFor([&] { return findShownItem(window, confirm); }, 5000))
            return nullptr;
        return findShownItem(window, confirm);
    }

    // The busy text the write shows while it runs, and the button that started it (or the one
    // that would start it again), which stays off meanwhile.
    QString busyText(const QString& write) const
    {
        if (write == navigatorTheme)
            return isShown(findItem(window, QStringLiteral("themeSaveProgress")))
                ? shownText(window, QStringLiteral("themeSaveProgressText"))
                : QString();
        if (write == libraryGPX)
            return isShown(findItem(window, QStringLiteral("saveSheetProgress"))) ? QStringLiteral("Transferring...")
                                                                                  : QString();
        return isShown(findItem(window, QStringLiteral("toolbarBusy")))
            ? shownText(window, QStringLiteral("toolbarBusyText"))
            : QString();
    }
    bool startIsOff(const QString& write) const
    {
        const QString start = write == navigatorTheme ? QStringLiteral("themeSaveButton")
            : write == libraryGPX                     ? QStringLiteral("saveSheetSave")
                                                      : QStringLiteral("toolbar_librarySaveOnDevice");
        QQuickItem* button = findShownItem(window, start);
        return button && !button->isEnabled();
    }

    void slowUploads(int milliseconds, bool unplugged = false)
    {
        QJsonObject faults { { "delayMilliseconds", QJsonObject { { "upload", milliseconds } } } };
        if (unplugged)
            faults.insert(QStringLiteral("unplugged"), true);
        navigator.setFaults(faults);
    }

    const Reach reach;
    wl::test::SimulatedNavigator navigator;
    // The library's file of each write, by the rows' names.
    QHash<QString, QString> libraryFiles;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    wl::TripListViewModel* trips = nullptr;
    wl::MainToolbarViewModel* toolbar = nullptr;
    wl::ThemeDetailViewModel* detail = nullptr;
};

// The texts of the alerts the window shows now (several may stand over each other).
QStringList shownAlertTexts(QQuickWindow* window)
{
    QList<QQuickItem*> messages;
    wl::test::collectItems(wl::test::rootItem(window), QStringLiteral("alertMessage"), messages);
    QStringList texts;
    for (QQuickItem* item : std::as_const(messages)) {
        if (isShown(item))
            texts.append(item->property("text").toString());
    }
    return texts;
}

// With the navigator back and loaded, a pull is told by the window's "Device Disconnected"
// alert, as before any write.
void verifyTheNextPullIsAlerted(Bench& bench)
{
    bench.navigator.setFaults(QJsonObject {});
    QVERIFY(wl::test::loadOverMTP(bench.window, bench.trips));
    bench.navigator.setFaults(QJsonObject { { "unplugged", true } });
    bench.trips->checkNavigatorPresence();
    QTRY_VERIFY_WITH_TIMEOUT(bench.trips->showDisconnectAlert(), 30000);
    bench.navigator.setFaults(QJsonObject {});
}

bool showsAlertStartingWith(QQuickWindow* window, const QString& start)
{
    const QStringList texts = shownAlertTexts(window);
    return std::any_of(texts.cbegin(), texts.cend(), [&](const QString& text) { return text.startsWith(start); });
}

QString expectedBusyText(const QString& write)
{
    return write == libraryGPX ? QStringLiteral("Transferring...") : QStringLiteral("Saving to Device...");
}

// The rows of a volume taken away from under the window, in a column "emptied".
void addVolumeGoneRows()
{
    QTest::addColumn<bool>("emptied");
    QTest::newRow("folder gone") << false;
    // The mount point an unmounted volume leaves: the same path, an empty folder.
    QTest::newRow("folder left empty") << true;
}

// Takes the volume at `volume` away: its folder removed, or only emptied. False on failure.
bool takeVolumeAway(const QString& volume, bool emptied)
{
    if (!emptied)
        return QDir(volume).removeRecursively();
    const QStringList entries = QDir(volume).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (!QDir(QDir(volume).filePath(entry)).removeRecursively())
            return false;
    }
    return QDir(volume).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty();
}

} // namespace

class NavigatorWritesMainWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
        wl::test::useWindowHome(m_home);
    }

    void cleanup()
    {
        // The library is the next row's too.
        QDir(m_home.filePath(QStringLiteral(".local/share"))).removeRecursively();
    }

    void eachWriteShowsThatItRuns_data()
    {
        QTest::addColumn<QString>("write");
        for (const QString& write : { libraryTheme, libraryVehicle, libraryPOI, libraryGPX, navigatorTheme })
            QTest::newRow(qPrintable(write)) << write;
    }

    // Over a slow navigator: the busy text shows and the start is off until the file is there;
    // then both go.
    void eachWriteShowsThatItRuns()
    {
        QFETCH(QString, write);
        Bench bench;
        QVERIFY(bench.open());
        QQuickItem* start = bench.prepare(write);
        QVERIFY2(start, "the write could not be brought to its start");
        QCOMPARE(bench.busyText(write), QString());
        const QString target = bench.navigator.storagePath() + QLatin1Char('/') + writtenFile(write);
        const std::optional<QByteArray> before = contentOf(target);

        bench.slowUploads(1500);
        click(bench.window, start);
        QTRY_COMPARE_WITH_TIMEOUT(bench.busyText(write), expectedBusyText(write), 10000);
        QVERIFY(bench.startIsOff(write));
        saveScreenshot(bench.window,
            QStringLiteral("navigator-write-running-") + QString(write).replace(QLatin1Char(' '), QLatin1Char('-')));
        // Still running while the navigator has not got the file.
        QVERIFY(contentOf(target) == before);

        QTRY_VERIFY_WITH_TIMEOUT(bench.busyText(write).isEmpty(), 30000);
        QVERIFY(contentOf(target) && contentOf(target) != before);
        bench.navigator.setFaults(QJsonObject {});
    }

    void aNavigatorPulledDuringAWriteShowsAsGone_data()
    {
        QTest::addColumn<QString>("write");
        QTest::newRow("library theme") << libraryTheme;
        QTest::newRow("theme on the navigator") << navigatorTheme;
    }

    // The navigator is pulled while the write waits on it: the write fails and says so (or,
    // where its area goes with the navigator, the window says the navigator went), the sidebar
    // drops the navigator and its areas, and the navigator keeps what it had.
    void aNavigatorPulledDuringAWriteShowsAsGone()
    {
        QFETCH(QString, write);
        Bench bench;
        QVERIFY(bench.open());
        QQuickWindow* window = bench.window;
        QVERIFY(isShown(findItem(window, QStringLiteral("loadedSourceFace"))));
        QCOMPARE(shownText(window, QStringLiteral("dropSourceButton")), QStringLiteral("Disconnect"));
        const QString name = bench.trips->activeSourceName();
        QQuickItem* start = bench.prepare(write);
        QVERIFY2(start, "the write could not be brought to its start");
        const QString target = bench.navigator.storagePath() + QLatin1Char('/') + writtenFile(write);
        const std::optional<QByteArray> before = contentOf(target);

        bench.slowUploads(1500);
        click(window, start);
        QTRY_COMPARE_WITH_TIMEOUT(bench.busyText(write), expectedBusyText(write), 10000);
        bench.slowUploads(1500, true);

        // The window says the navigator went (where the write's area goes with it), and the
        // sidebar no longer offers it.
        QVERIFY(!name.isEmpty());
        if (write == navigatorTheme) {
            QTRY_VERIFY_WITH_TIMEOUT(bench.trips->showDisconnectAlert(), 30000);
            QTRY_VERIFY(shownAlertTexts(window).contains(name + QStringLiteral(" has been disconnected.")));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!isShown(findItem(window, QStringLiteral("loadedSourceFace"))), 30000);
        QVERIFY(isShown(findItem(window, QStringLiteral("loadButton"))));
        QVERIFY(!bench.trips->hasActiveSource());
        QTRY_VERIFY(!isShown(findItem(window, QStringLiteral("areaRow_themes"))));
        QVERIFY(!isShown(findItem(window, QStringLiteral("areaRow_trips"))));
        QTRY_VERIFY(bench.busyText(write).isEmpty());
        if (write == libraryTheme) {
            // The library stays, with the failure of its write: the one alert of the pull.
            QTRY_VERIFY_WITH_TIMEOUT(showsAlertStartingWith(window, QStringLiteral("Save failed: ")), 30000);
            QTRY_VERIFY(!bench.trips->connectionManager()->showDisconnectAlert());
            QVERIFY2(shownAlertTexts(window).size() == 1, qPrintable(shownAlertTexts(window).join(QLatin1Char('|'))));
        }
        saveScreenshot(
            window, QStringLiteral("navigator-pulled-") + QString(write).replace(QLatin1Char(' '), QLatin1Char('-')));
        // Nothing claims the write went through, and nothing of it reached the navigator.
        QVERIFY2(!showsAlertStartingWith(window, QStringLiteral("Theme file saved")),
            qPrintable(shownAlertTexts(window).join(QLatin1Char('|'))));
        QVERIFY(contentOf(target) == before);
        if (write == navigatorTheme)
            QVERIFY(!bench.detail->isSaving());

        // "OK" closes the alert; the navigator, plugged in again, loads as before.
        bench.navigator.setFaults(QJsonObject {});
        for (int alerts = 0; alerts < 4; ++alerts) {
            // The alert on top is the last one opened.
            QList<QQuickItem*> buttons;
            wl::test::collectItems(wl::test::rootItem(window), QStringLiteral("alertButton_OK"), buttons);
            buttons.removeIf([](QQuickItem* item) { return !isShown(item); });
            if (buttons.isEmpty())
                break;
            // Until the alert has gone, or says the next thing.
            const QPointer<QQuickItem> button = buttons.constLast();
            const QStringList texts = shownAlertTexts(window);
            click(window, button);
            QTRY_VERIFY(!button || !isShown(button) || shownAlertTexts(window) != texts);
        }
        QTRY_VERIFY(!bench.trips->showDisconnectAlert());
        QVERIFY(wl::test::loadOverMTP(window, bench.trips));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("areaRow_themes"))));
    }

    void aNavigatorPulledAsTheFileGoesOutIsSaidToBeDisconnected_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("lead");
        QTest::newRow("library theme") << libraryTheme << QStringLiteral("Save failed: ");
        QTest::newRow("library vehicle") << libraryVehicle << QStringLiteral("Save failed: ");
        QTest::newRow("library GPX") << libraryGPX << QStringLiteral("Transfer failed: ");
    }

    // The navigator is pulled just as the write's file goes out: the write's own message says
    // the navigator was disconnected (not that it refused the file), and the sidebar drops it.
    // That message is the one the rider reads of the pull: no "Device Disconnected" alert
    // stacks over it (or over the GPX sheet's result). The next pull is alerted of as before.
    void aNavigatorPulledAsTheFileGoesOutIsSaidToBeDisconnected()
    {
        QFETCH(QString, write);
        QFETCH(QString, lead);
        Bench bench;
        QVERIFY(bench.open());
        QQuickWindow* window = bench.window;
        const QString name = bench.trips->activeSourceName();
        QQuickItem* start = bench.prepare(write);
        QVERIFY2(start, "the write could not be brought to its start");
        const QString target = bench.navigator.storagePath() + QLatin1Char('/') + writtenFile(write);
        const std::optional<QByteArray> before = contentOf(target);

        bench.navigator.setFaults(QJsonObject { { "pullOnUpload", QJsonArray { "*" } } });
        click(window, start);
        const QString said = lead + QStringLiteral("The navigator was disconnected.");
        if (write == libraryGPX) {
            auto* toDevice = window->findChild<wl::LibraryGPXToDeviceViewModel*>();
            QVERIFY(toDevice);
            QTRY_VERIFY_WITH_TIMEOUT(toDevice->transferResult().startsWith(said), 30000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(showsAlertStartingWith(window, said), 30000);
        }
        QVERIFY2(!shownAlertTexts(window).join(QLatin1Char('|')).contains(QStringLiteral("refused")),
            qPrintable(shownAlertTexts(window).join(QLatin1Char('|'))));
        QTRY_VERIFY_WITH_TIMEOUT(!bench.trips->hasActiveSource(), 30000);
        QTRY_VERIFY(!bench.trips->connectionManager()->showDisconnectAlert());
        QVERIFY(!bench.trips->showDisconnectAlert());
        QVERIFY(contentOf(target) == before);
        saveScreenshot(window,
            QStringLiteral("navigator-pulled-as-file-goes-out-")
                + QString(write).replace(QLatin1Char(' '), QLatin1Char('-')));
        const QStringList texts = shownAlertTexts(window);
        QVERIFY2(!texts.contains(name + QStringLiteral(" has been disconnected.")),
            qPrintable(texts.join(QLatin1Char('|'))));
        if (write == libraryGPX) {
            // The sheet's result is the word; no alert stands over it.
            QVERIFY2(texts.isEmpty(), qPrintable(texts.join(QLatin1Char('|'))));
            QVERIFY(shownText(window, QStringLiteral("saveSheetResult")).startsWith(said));
        } else {
            QCOMPARE(texts.size(), 1);
            QVERIFY2(texts.constFirst().startsWith(said), qPrintable(texts.constFirst()));
        }

        // The next navigator pulled is alerted of as before.
        bench.navigator.setFaults(QJsonObject {});
        if (write != libraryGPX) {
            click(window, findShownItem(window, QStringLiteral("alertButton_OK")));
            QTRY_VERIFY(shownAlertTexts(window).isEmpty());
        }
        verifyTheNextPullIsAlerted(bench);
    }

    // The library POI file replaces the one on the navigator, which is pulled as the new file
    // goes out: the old file is neither replaced nor put back. The rider reads one alert, the
    // save's own, with where the old file's backup stays and the pull told once as its cause;
    // the sidebar drops the navigator all the same, and no "Device Disconnected" alert stacks
    // over the save's.
    void aPullDuringAReplacingWriteIsToldByItsOneAlert()
    {
        Bench bench;
        bench.navigator.addFile(QStringLiteral("POI/Cafes.gpi"), "the old points");
        QVERIFY(bench.open());
        QQuickWindow* window = bench.window;
        QQuickItem* start = bench.prepare(libraryPOI);
        QVERIFY2(start, "the write could not be brought to its start");

        bench.navigator.setFaults(QJsonObject { { "pullOnUpload", QJsonArray { "Cafes.gpi" } } });
        click(window, start);
        const QString lead = QStringLiteral(
            "Save failed: CRITICAL FAILURE: Update failed and restore failed. Original file backup saved at: ");
        QTRY_VERIFY_WITH_TIMEOUT(showsAlertStartingWith(window, lead), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!bench.trips->hasActiveSource(), 30000);
        QTRY_VERIFY(!bench.trips->connectionManager()->showDisconnectAlert());
        saveScreenshot(window, QStringLiteral("navigator-pulled-during-a-replacing-write"));
        const QStringList texts = shownAlertTexts(window);
        QCOMPARE(texts.size(), 1);
        const QString said = texts.constFirst();
        QVERIFY2(said.endsWith(QStringLiteral(". Error: The navigator was disconnected during the write. Connect it "
                                              "again to have the old file put back, then save again.")),
            qPrintable(said));
        QVERIFY2(!said.contains(QStringLiteral("refused")), qPrintable(said));
        const QString backup = said.mid(lead.size()).section(QStringLiteral(". Error: "), 0, 0);
        QCOMPARE(contentOf(backup + QStringLiteral("/Cafes.gpi")), std::optional<QByteArray>("the old points"));

        // The next navigator pulled is alerted of as before.
        bench.navigator.setFaults(QJsonObject {});
        click(window, findShownItem(window, QStringLiteral("alertButton_OK")));
        QTRY_VERIFY(shownAlertTexts(window).isEmpty());
        verifyTheNextPullIsAlerted(bench);
    }

    void saveOnDeviceIsOffWithoutANavigator_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("without"); // how the navigator goes
        for (const QString& write : { libraryTheme, libraryVehicle, libraryPOI, libraryGPX }) {
            QTest::newRow(qPrintable(write + QStringLiteral(", disconnected"))) << write << QStringLiteral("disconnect");
            // A folder of trips on this computer is a source, but no navigator to write to.
            QTest::newRow(qPrintable(write + QStringLiteral(", a folder of trips instead")))
                << write << QStringLiteral("folder");
        }
    }

    // "Save on Device" of each library area is on while a navigator is the source and off
    // while there is none; it comes back with the navigator.
    void saveOnDeviceIsOffWithoutANavigator()
    {
        QFETCH(QString, write);
        QFETCH(QString, without);
        Bench bench;
        QVERIFY(bench.open());
        QQuickWindow* window = bench.window;
        QVERIFY(bench.selectLibraryFile(write));
        const auto saveOnDevice = [&] { return findShownItem(window, QStringLiteral("toolbar_librarySaveOnDevice")); };
        QTRY_VERIFY(saveOnDevice() && saveOnDevice()->isEnabled());

        const int handled = wl::test::handledSourceChanges(window);
        if (without == QStringLiteral("disconnect")) {
            click(window, findItem(window, QStringLiteral("dropSourceButton")));
            QTRY_VERIFY(!bench.trips->hasActiveSource());
        } else {
            QTemporaryDir trips;
            wl::test::writeFile(trips.filePath(QStringLiteral("Alps.trip")), fixture(QStringLiteral("trip/xt2-two-points~hand.trip")));
            bench.trips->loadDirectory(QUrl::fromLocalFile(trips.path()));
            QTRY_VERIFY_WITH_TIMEOUT(bench.trips->activeSourceKind() == QStringLiteral("directory")
                    && !bench.trips->isLoading(),
                20000);
        }
        QTRY_VERIFY(wl::test::handledSourceChanges(window) > handled);
        QTRY_VERIFY(saveOnDevice() && !saveOnDevice()->isEnabled());
        // Clicked all the same, it opens nothing.
        click(window, saveOnDevice());
        QVERIFY(!findShownItem(window, QStringLiteral("saveSheetSave")));
        QVERIFY(!findShownItem(window, QStringLiteral("themeSaveOnDeviceSave")));
        QVERIFY(!findShownItem(window, QStringLiteral("libraryPOISaveOnDeviceSave")));
        QVERIFY(bench.busyText(write).isEmpty());
        saveScreenshot(window,
            QStringLiteral("library-save-on-device-off-") + QString(write).replace(QLatin1Char(' '), QLatin1Char('-')));

        QVERIFY(wl::test::loadOverMTP(window, bench.trips));
        QTRY_COMPARE(bench.trips->activeSourceKind(), QStringLiteral("mtp"));
        QTRY_VERIFY(saveOnDevice() && saveOnDevice()->isEnabled());
    }

    void aWriteRefusedWhileScansFailKeepsItsOwnErrorAndTheNavigator_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("lead");
        QTest::newRow("File Manager upload") << fileManagerUpload << QStringLiteral("Upload failed for alps.gpx: ");
        QTest::newRow("library GPX") << libraryGPX << QStringLiteral("Transfer failed: ");
    }

    // The navigator stays attached but refuses every upload, while every scan fails from the
    // moment the write starts: a failed scan says nothing about the navigator, so the write
    // keeps its own words and the sidebar keeps the navigator with its areas.
    void aWriteRefusedWhileScansFailKeepsItsOwnErrorAndTheNavigator()
    {
        QFETCH(QString, write);
        QFETCH(QString, lead);
        Bench bench;
        QVERIFY(bench.open());
        QQuickWindow* window = bench.window;
        QQuickItem* start = nullptr;
        wl::test::ScriptedFileChooser chooser;
        wl::FileManagerViewModel* files = nullptr;
        if (write == fileManagerUpload) {
            files = window->findChild<wl::FileManagerViewModel*>(QStringLiteral("fileManagerViewModel"));
            QVERIFY(files);
            QTRY_VERIFY(isShown(findItem(window, QStringLiteral("areaRow_fileManager"))));
            click(window, findItem(window, QStringLiteral("areaRow_fileManager")));
            QTRY_VERIFY_WITH_TIMEOUT(files->isFolderListed() && !files->items().empty(), 15000);
            files->setFileChooserObject(&chooser);
            chooser.fileAnswers = { { QUrl::fromLocalFile(bench.libraryFiles.value(libraryGPX)) } };
            QTRY_VERIFY(findShownItem(window, QStringLiteral("toolbar_uploadFiles"))
                && findShownItem(window, QStringLiteral("toolbar_uploadFiles"))->isEnabled());
            start = findShownItem(window, QStringLiteral("toolbar_uploadFiles"));
        } else {
            start = bench.prepare(write);
        }
        QVERIFY2(start, "the write could not be brought to its start");
        const QString name = bench.trips->activeSourceName();
        const qsizetype scansBefore = bench.navigator.operations(QStringLiteral("scan")).size();

        bench.navigator.setFaults(QJsonObject { { "uploadFails", QJsonArray { "*" } }, { "scanFails", true } });
        click(window, start);
        const auto said = [&] {
            if (files)
                return files->commandErrorText();
            auto* toDevice = window->findChild<wl::LibraryGPXToDeviceViewModel*>();
            return toDevice ? toDevice->transferResult() : QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!said().isEmpty(), 30000);
        QVERIFY2(said().startsWith(lead), qPrintable(said()));
        QVERIFY2(!said().contains(QStringLiteral("disconnected")) && !said().contains(QStringLiteral("not connected")),
            qPrintable(said()));
        // The write and the window each looked for the navigator after the failure, and their
        // scans failed. What the window made of its scan is in before a reload that follows it
        // (the engine takes one call at a time): the navigator is still there after it.
        QTRY_VERIFY_WITH_TIMEOUT(bench.navigator.operations(QStringLiteral("scan")).size() >= scansBefore + 2, 30000);
        bench.navigator.setFaults(QJsonObject {});
        QSignalSpy loaded(bench.trips, &wl::TripListViewModel::loadFinished);
        if (bench.trips->hasActiveSource())
            bench.trips->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty() || !bench.trips->hasActiveSource(), 30000);
        QVERIFY(!bench.trips->showDisconnectAlert());
        QVERIFY2(!shownAlertTexts(window).contains(name + QStringLiteral(" has been disconnected.")),
            qPrintable(shownAlertTexts(window).join(QLatin1Char('|'))));
        QVERIFY(bench.trips->hasActiveSource());
        QCOMPARE(bench.trips->activeSourceName(), name);
        QVERIFY(isShown(findItem(window, QStringLiteral("loadedSourceFace"))));
        QVERIFY(isShown(findItem(window, QStringLiteral("areaRow_themes"))));
        saveScreenshot(window,
            QStringLiteral("navigator-write-refused-while-scans-fail-")
                + QString(write).replace(QLatin1Char(' '), QLatin1Char('-')));
        if (files)
            files->setFileChooserObject(nullptr);
    }

    void libraryGPXSaveOnDeviceShowsItsTripsAtOnce_data()
    {
        QTest::addColumn<bool>("volume");
        QTest::newRow("over MTP") << false;
        QTest::newRow("mounted volume") << true;
    }

    // "Save on Device" with trip files (one per route of the file): the trips of the navigator
    // list the new trips when the transfer ends, without "Refresh Device".
    void libraryGPXSaveOnDeviceShowsItsTripsAtOnce()
    {
        QFETCH(bool, volume);
        wl::ExtractedDeviceData data;
        data.avoidancesChangedTimeAtSave = 1081000000;
        data.insertProfile(
            { 5, 1005, QStringLiteral("Scout"), 0, QStringLiteral("00112233445566778899AABBCCDDEEFF"), 9, 2 });
        wl::test::awaitTask(wl::ReferenceTripManager::shared().storeDeviceData(data, QStringLiteral("3400000001"),
            QStringLiteral("zumo XT2"), wl::GarminDeviceType::zumoXT2, std::nullopt));
        Bench bench(volume ? Bench::Reach::volume : Bench::Reach::mtp);
        QVERIFY(bench.open());
        QQuickWindow* window = bench.window;
        const int listed = bench.trips->trips()->rowCount();
        QQuickItem* save = bench.prepare(libraryGPX);
        QVERIFY2(save, "the write could not be brought to its start");
        // The sheet's choices are shown once the navigator's profiles are read.
        QTRY_VERIFY(findShownItem(window, QStringLiteral("saveSheetGenerateTrips")));
        QQuickItem* generate = findShownItem(window, QStringLiteral("saveSheetGenerateTrips"));
        if (!generate->property("checked").toBool())
            click(window, generate);
        QTRY_VERIFY(generate->property("checked").toBool());
        QSignalSpy loads(bench.trips, &wl::TripListViewModel::loadFinished);
        click(window, findShownItem(window, QStringLiteral("saveSheetSave")));
        auto* toDevice = window->findChild<wl::LibraryGPXToDeviceViewModel*>();
        QVERIFY(toDevice);
        QTRY_COMPARE_WITH_TIMEOUT(
            toDevice->transferResult(), QStringLiteral("GPX file and 2 trip files saved to device."), 30000);
        QCOMPARE(QDir(bench.navigator.storagePath() + QStringLiteral("/.System/Trips"))
                     .entryList(QDir::Files | QDir::NoDotAndDotDot)
                     .size(),
            2);
        QTRY_COMPARE_WITH_TIMEOUT(bench.trips->trips()->rowCount(), listed + 2, 30000);
        QVERIFY(!loads.isEmpty());
    }

    void aWriteBlockedByAnEarlierOneAsksToGiveItsOldFileUp_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Give Up Old File") << QStringLiteral("Give Up Old File");
        QTest::newRow("Cancel") << QStringLiteral("Cancel");
    }

    // An earlier write of POI/Cafes.gpi deleted the old file and cannot put it back (its
    // backup does not fit into the navigator's free space). Saving the library's Cafes.gpi
    // asks whether that old file is given up, naming it and where its backup stays: given up,
    // the new file goes and the backup stays on this computer; kept, the save fails and says
    // what the rider can do.
    void aWriteBlockedByAnEarlierOneAsksToGiveItsOldFileUp()
    {
        QFETCH(QString, button);
        Bench bench;
        const QByteArray newBytes = fixture(QStringLiteral("gpi/one-waypoint~hand.gpi"));
        QJsonObject storage = bench.navigator.description()[QStringLiteral("storages")].toArray()[0].toObject();
        storage[QStringLiteral("freeSpace")] = newBytes.size() + 100;
        bench.navigator.description()[QStringLiteral("storages")] = QJsonArray { storage };
        bench.navigator.write();

        wl::Settings settings;
        wl::TransactionJournal journal(settings, wl::SettingsKeys::refinedSafeWriteTransactions);
        const QString backups = QDir(wl::AppFolders::applicationSupport()).filePath(QStringLiteral("SafeWriteBackups"));
        const QByteArray oldBytes = QByteArray("OLD CAFES ") + QByteArray(newBytes.size() + 5000, 'c');
        const wl::SafeWriteTransaction entry = wl::test::recordInterruptedWrite(journal,
            bench.navigator.description()[QStringLiteral("serialNumber")].toString(), { QStringLiteral("POI") },
            QStringLiteral("Cafes.gpi"), backups, oldBytes);
        const auto forget = qScopeGuard([&] { journal.remove(entry.id); });
        const QString kept = backups + QStringLiteral("/Kept/") + wl::uuidText(entry.id) + QStringLiteral("/Cafes.gpi");

        QVERIFY(bench.open());
        QQuickWindow* window = bench.window;
        // The connect cannot put the old file back either: it says that the write is still
        // unfinished and where the old file's backup stays meanwhile.
        const QString unfinished = QStringLiteral("A write of Cafes.gpi to the navigator is still unfinished");
        QTRY_VERIFY_WITH_TIMEOUT(showsAlertStartingWith(window, unfinished), 20000);
        QVERIFY2(!shownAlertTexts(window).filter(*entry.localBackupPath).isEmpty(),
            qPrintable(shownAlertTexts(window).join(QLatin1Char('|'))));
        QList<QQuickItem*> ok;
        wl::test::collectItems(wl::test::rootItem(window), QStringLiteral("alertButton_OK"), ok);
        ok.removeIf([](QQuickItem* item) { return !isShown(item); });
        QCOMPARE(ok.size(), 1);
        click(window, ok.constFirst());
        QTRY_VERIFY(!showsAlertStartingWith(window, unfinished));

        QQuickItem* start = bench.prepare(libraryPOI);
        QVERIFY2(start, "the write could not be brought to its start");
        click(window, start);

        const QString question = QStringLiteral("An earlier write of Cafes.gpi to the navigator was interrupted, and "
                                                "the old Cafes.gpi could not be put back because the navigator is "
                                                "full: ");
        QTRY_VERIFY_WITH_TIMEOUT(showsAlertStartingWith(window, question), 20000);
        const QStringList texts = shownAlertTexts(window);
        QVERIFY2(std::any_of(texts.cbegin(), texts.cend(),
                     [&](const QString& text) {
                         return text.endsWith(QStringLiteral("Its backup is not deleted: it stays on this computer at ")
                             + kept + QLatin1Char('.'));
                     }),
            qPrintable(texts.join(QLatin1Char('|'))));
        // The reason is one plain sentence: no code, no brackets.
        QVERIFY2(std::none_of(texts.cbegin(), texts.cend(),
                     [&](const QString& text) { return text.startsWith(question) && text.contains(QLatin1Char('(')); }),
            qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY(findShownItem(window, QStringLiteral("alertButton_Give Up Old File")));
        saveScreenshot(window, QStringLiteral("navigator-write-give-up-old-file"));
        // The write waits for the answer.
        QCOMPARE(bench.busyText(libraryPOI), expectedBusyText(libraryPOI));

        click(window, findShownItem(window, QStringLiteral("alertButton_") + button));
        const QString target = bench.navigator.storagePath() + QStringLiteral("/POI/Cafes.gpi");
        if (button == QStringLiteral("Give Up Old File")) {
            QTRY_VERIFY2_WITH_TIMEOUT(showsAlertStartingWith(window, QStringLiteral("POI file saved to device.")),
                qPrintable(shownAlertTexts(window).join(QLatin1Char('|'))), 20000);
            QCOMPARE(contentOf(target), std::optional<QByteArray>(newBytes));
            QCOMPARE(contentOf(kept), std::optional<QByteArray>(oldBytes));
            QVERIFY(journal.load().isEmpty());
        } else {
            const QString refusal = QStringLiteral("Save failed: Cafes.gpi was not written: an earlier write of it was "
                                                   "interrupted and its old file could not be put back because the "
                                                   "navigator is full: ");
            QTRY_VERIFY_WITH_TIMEOUT(showsAlertStartingWith(window, refusal), 20000);
            QVERIFY2(showsAlertStartingWith(window, refusal)
                    && shownAlertTexts(window).filter(QStringLiteral("give the old file up when asked")).size() == 1,
                qPrintable(shownAlertTexts(window).join(QLatin1Char('|'))));
            // Connecting the navigator again would not make room on it.
            QVERIFY2(shownAlertTexts(window).filter(QStringLiteral("connect the navigator again")).isEmpty(),
                qPrintable(shownAlertTexts(window).join(QLatin1Char('|'))));
            saveScreenshot(window, QStringLiteral("navigator-write-old-file-kept"));
            QVERIFY(!contentOf(target));
            QCOMPARE(contentOf(*entry.localBackupPath), std::optional<QByteArray>(oldBytes));
            QCOMPARE(journal.load().size(), 1);
        }
        QVERIFY(!showsAlertStartingWith(window, question));
    }

    // The navigator opened as a mounted volume is pulled between the rider's confirmation
    // and the write: the write fails and says why, nothing claims it went through, no folder
    // of the volume is made anew under its path, and the library keeps its file; the sidebar
    // says the volume went and drops it with its areas.
    void aVolumePulledBeforeAWriteShowsAsGone_data() { addVolumeGoneRows(); }

    void aVolumePulledBeforeAWriteShowsAsGone()
    {
        QFETCH(bool, emptied);
        Bench bench(Bench::Reach::volume);
        QVERIFY(bench.open());
        QQuickWindow* window = bench.window;
        QCOMPARE(bench.trips->activeSourceKind(), QStringLiteral("volume"));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("loadedSourceFace"))));
        QCOMPARE(shownText(window, QStringLiteral("loadedSourceTitle")), QStringLiteral("Open Mounted Volume"));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("areaRow_themes"))));
        const QString name = bench.trips->activeSourceName();
        QVERIFY(!name.isEmpty());
        QQuickItem* start = bench.prepare(libraryTheme);
        QVERIFY2(start, "the write could not be brought to its start");
        const QString volume = bench.navigator.storagePath();
        const QString libraryFile = bench.libraryFiles.value(libraryTheme);
        const QByteArray libraryBytes = wl::test::readFile(libraryFile);

        // Pulled, and the confirmation clicked before the window has heard of it (no turn of
        // the event loop in between).
        QVERIFY(QQuickTest::qWaitForPolish(window));
        const QPoint confirm = wl::test::centreOf(start);
        QVERIFY(takeVolumeAway(volume, emptied));
        QTest::mouseClick(window, Qt::LeftButton, {}, confirm);

        QTRY_VERIFY_WITH_TIMEOUT(
            shownAlertTexts(window).contains(QStringLiteral("Save failed: The navigator's volume is no longer there.")),
            10000);
        QVERIFY2(!showsAlertStartingWith(window, QStringLiteral("Theme file saved")),
            qPrintable(shownAlertTexts(window).join(QLatin1Char('|'))));
        if (emptied)
            QCOMPARE(QDir(volume).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        else
            QVERIFY(!QFileInfo::exists(volume));
        QCOMPARE(wl::test::readFile(libraryFile), libraryBytes);

        // The window says the volume went, and the sidebar no longer offers it.
        QTRY_VERIFY_WITH_TIMEOUT(bench.trips->showDisconnectAlert(), 10000);
        QTRY_VERIFY(shownAlertTexts(window).contains(name + QStringLiteral(" has been disconnected.")));
        QVERIFY(!bench.trips->hasActiveSource());
        QTRY_VERIFY(!isShown(findItem(window, QStringLiteral("loadedSourceFace"))));
        QVERIFY(isShown(findItem(window, QStringLiteral("loadButton"))));
        QTRY_VERIFY(!isShown(findItem(window, QStringLiteral("areaRow_themes"))));
        QVERIFY(!isShown(findItem(window, QStringLiteral("areaRow_trips"))));
        QVERIFY(isShown(findItem(window, QStringLiteral("libraryRow_themes"))));
        QVERIFY(bench.busyText(libraryTheme).isEmpty());
        saveScreenshot(window, QStringLiteral("navigator-volume-pulled"));
    }

    // The navigator's volume goes without a word to the window (a volume unmounted lazily
    // sends nothing to the watch on its folder) and "Refresh Device" is pressed: the navigator
    // is said to be gone and dropped, as a pulled one is, with no warning that blames a missing
    // folder and no guide to its hidden system folder.
    void aVolumeGoneAtARefreshShowsAsGone_data() { addVolumeGoneRows(); }

    void aVolumeGoneAtARefreshShowsAsGone()
    {
        QFETCH(bool, emptied);
        Bench bench(Bench::Reach::volume);
        QVERIFY(bench.open());
        QQuickWindow* window = bench.window;
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("areaRow_trips"))));
        const QString name = bench.trips->activeSourceName();
        QTRY_VERIFY(findShownItem(window, QStringLiteral("toolbar_refreshDevice")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("toolbar_refreshDevice"))->isEnabled());
        QVERIFY(QQuickTest::qWaitForPolish(window));
        const QPoint refresh = wl::test::centreOf(findShownItem(window, QStringLiteral("toolbar_refreshDevice")));
        const QString volume = bench.navigator.storagePath();
        QVERIFY(wl::test::silenceVolumeWatch(bench.trips));
        QVERIFY(takeVolumeAway(volume, emptied));
        QTest::mouseClick(window, Qt::LeftButton, {}, refresh);

        QTRY_VERIFY_WITH_TIMEOUT(bench.trips->showDisconnectAlert(), 10000);
        QTRY_VERIFY(shownAlertTexts(window).contains(name + QStringLiteral(" has been disconnected.")));
        QVERIFY(!bench.trips->hasActiveSource());
        QTRY_VERIFY(!isShown(findItem(window, QStringLiteral("loadedSourceFace"))));
        QVERIFY2(!isShown(findItem(window, QStringLiteral("sourceErrorRow"))),
            qPrintable(bench.trips->errorMessage().value_or(QString())));
        QVERIFY(!isShown(findItem(window, QStringLiteral("extendedFeaturesButton"))));
        QVERIFY(!isShown(findItem(window, QStringLiteral("areaRow_routes"))));
        saveScreenshot(window, QStringLiteral("navigator-volume-gone-at-refresh"));
    }
};

QTEST_MAIN(NavigatorWritesMainWindowTest)
#include "tst_NavigatorWritesMainWindow.moc"
