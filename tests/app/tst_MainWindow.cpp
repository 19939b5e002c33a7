#include "app/AppState.h"
#include "app/InstanceLock.h"
#include "app/SidebarViewModel.h"
#include "app/SourceBoxViewModel.h"
#include "screens/common/AreaScreenCatalogue.h"
#include "tests/app/AppProcess.h"
#include "tests/screens/common/ScriptedFileChooser.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJSValue>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>

using wl::test::click;
using wl::test::findItem;
using wl::test::findShownItem;
using wl::test::isShown;
using wl::test::saveScreenshot;

namespace {

QString shownScreenText(QQuickWindow* window)
{
    QQuickItem* loader = findItem(window, QStringLiteral("areaScreenLoader"));
    if (!loader)
        return {};
    auto* screen = loader->property("item").value<QQuickItem*>();
    return screen && isShown(screen) ? screen->property("text").toString() : QString();
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_folder;

    QUrl screenFile(const QString& text)
    {
        const QString path = m_folder.filePath(QString(text).remove(QLatin1Char(' ')) + QStringLiteral(".qml"));
        // A screen takes its area's controller (none for a library area without one yet).
        wl::test::writeFile(path,
            "import QtQuick.Controls\nLabel { property var controller: null; text: \"" + text.toUtf8()
                + "\" }\n");
        return QUrl::fromLocalFile(path);
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        // As the application does once in main.
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
        wl::test::useOfflineWindowSettings();
    }

    void showsEmptyStateUntilASourceIsLoaded()
    {
        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine);
        QVERIFY(window);
        QCOMPARE(window->title(), QStringLiteral("Wanderloom"));

        auto* label = window->findChild<QQuickItem*>(QStringLiteral("emptyStateLabel"));
        QVERIFY(label);
        QCOMPARE(label->property("text").toString(), QStringLiteral("Select a source and load to see content"));
        QVERIFY(label->isVisible());
    }

    // The window is shown only once its whole scene is made, and stays clear until its first
    // frame is drawn: the rider never sees it empty.
    void shownOnlyWithItsFirstFrame()
    {
        QQmlApplicationEngine engine;
        // Whether the window was shown while its scene was still being made: the engine lists
        // its root object only once the whole scene is made.
        struct ShowWatch : QObject {
            QQmlApplicationEngine* engine = nullptr;
            int shown = 0;
            int shownUnmade = 0;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                if (event->type() == QEvent::Show && qobject_cast<QQuickWindow*>(watched)) {
                    ++shown;
                    shownUnmade += engine->rootObjects().isEmpty() ? 1 : 0;
                }
                return false;
            }
        } watch;
        watch.engine = &engine;
        qApp->installEventFilter(&watch);
        QQuickWindow* window = wl::loadMainWindow(engine);
        qApp->removeEventFilter(&watch);
        QVERIFY(window);
        QCOMPARE(watch.shown, 1);
        QCOMPARE(watch.shownUnmade, 0);
        QVERIFY(window->isVisible());
        // Nothing is drawn before the event loop turns.
        QCOMPARE(window->opacity(), 0.0);
        const auto swapped = std::make_shared<std::atomic_int>(0);
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window, [swapped] { ++*swapped; }, Qt::DirectConnection);
        int swappedWhenOpaque = -1;
        QObject::connect(window, &QWindow::opacityChanged, window, [&](qreal opacity) {
            if (opacity == 1.0 && swappedWhenOpaque < 0)
                swappedWhenOpaque = *swapped;
        });
        QTRY_COMPARE_WITH_TIMEOUT(window->opacity(), 1.0, 20000);
        QVERIFY2(swappedWhenOpaque >= 1, "the window was made opaque before its first frame was drawn");
        // Its later frames leave it opaque.
        QVERIFY(window->isVisible());
        window->update();
        QTRY_VERIFY(*swapped > swappedWhenOpaque);
        QCOMPARE(window->opacity(), 1.0);
    }

    // The first frame draws, ahead of need, what the map and the lists draw later, so that the
    // graphics driver compiles its programs at the start: none of it shows. Pixels of the first
    // frame where the warm-up draws whole read as those of a frame drawn once it is gone.
    void theFirstFrameShowsNothingOfWhatItDrawsAhead()
    {
        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::loadMainWindow(engine);
        QVERIFY(window);
        auto* warmUp = window->findChild<QQuickItem*>(QStringLiteral("graphicsProgramsWarmUp"));
        QVERIFY(warmUp);
        QVERIFY(warmUp->property("active").toBool());
        const QImage first = window->grabWindow();
        QVERIFY(!first.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(!warmUp->property("active").toBool(), 20000);
        const QImage later = window->grabWindow();
        const qreal ratio = first.devicePixelRatio();
        const QPointF at = warmUp->mapToScene(QPointF(0, 0)) * ratio;
        const QRect corner(int(at.x()), int(at.y()), int(12 * ratio), int(2 * ratio));
        for (int y = corner.top(); y <= corner.bottom(); ++y) {
            for (int x = corner.left(); x <= corner.right(); ++x)
                QVERIFY2(first.pixel(x, y) == later.pixel(x, y), qPrintable(QStringLiteral("pixel %1, %2 differs").arg(x).arg(y)));
        }
    }

    // The real main window: empty state, sidebar areas and library areas, the Load menu and
    // a load through the file chooser.
    void sidebarSwitchesAreasAndLoadsThroughTheChooser()
    {
        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine);
        QVERIFY(window);
        // As narrow as the sidebar, the content column and the detail column at their
        // narrowest, side by side.
        QCOMPARE(window->minimumSize(), QSize(868, 500));

        auto* appState = window->findChild<wl::AppState*>(QStringLiteral("appState"));
        auto* catalogue = window->findChild<wl::AreaScreenCatalogue*>(QStringLiteral("areaScreenCatalogue"));
        auto* sidebar = window->findChild<wl::SidebarViewModel*>(QStringLiteral("sidebarViewModel"));
        auto* sourceBox = window->findChild<wl::SourceBoxViewModel*>(QStringLiteral("sourceBoxViewModel"));
        QVERIFY(appState && catalogue && sidebar && sourceBox);
        sourceBox->setSelectedMode(wl::TripLoadingMode::volume);

        // No source: the placeholder, no rows, and "Load" handing sources to the window's trip list.
        QVERIFY(isShown(findItem(window, QStringLiteral("emptyStateLabel"))));
        QVERIFY(isShown(findItem(window, QStringLiteral("noSourcePlaceholder"))));
        // The library areas need no source.
        QVERIFY(isShown(findItem(window, QStringLiteral("libraryRow_gpxFiles"))));
        QVERIFY(isShown(findItem(window, QStringLiteral("libraryRow_poi"))));
        QQuickItem* loadButton = findItem(window, QStringLiteral("loadButton"));
        QVERIFY(loadButton);
        QVERIFY(loadButton->isEnabled());
        QVERIFY(catalogue->hasScreen(wl::DeviceArea::trips));
        QCOMPARE(findItem(window, QStringLiteral("loadMenuButton"))->property("text").toString(),
            QStringLiteral("Open Mounted Volume"));
        saveScreenshot(window, QStringLiteral("main-empty"));

        catalogue->registerScreen(wl::DeviceArea::routes, screenFile(QStringLiteral("Routes screen")));
        catalogue->registerScreen(wl::DeviceArea::waypoints, screenFile(QStringLiteral("Waypoints screen")));
        catalogue->registerScreen(wl::LibraryArea::gpxFiles, screenFile(QStringLiteral("GPX files screen")));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("libraryRow_gpxFiles"))));
        QVERIFY(isShown(findItem(window, QStringLiteral("libraryRow_poi"))));

        // An MTP navigator: the rows of the areas that have a screen, in sidebar order.
        sidebar->setActiveSource(QStringLiteral("mtp"));
        sidebar->setProperty("isSystemFolderAvailable", true);
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("areaRow_waypoints"))));
        QVERIFY(!isShown(findItem(window, QStringLiteral("noSourcePlaceholder"))));
        QQuickItem* routesRow = findItem(window, QStringLiteral("areaRow_routes"));
        QQuickItem* waypointsRow = findItem(window, QStringLiteral("areaRow_waypoints"));
        QVERIFY(routesRow && waypointsRow);
        QVERIFY(QQuickTest::qWaitForPolish(window));
        QTRY_VERIFY(routesRow->mapToScene({}).y() < waypointsRow->mapToScene({}).y());
        // The trips screen registered itself: a navigator with its system folder offers Trips.
        QVERIFY(isShown(findItem(window, QStringLiteral("areaRow_trips"))));

        click(window, waypointsRow);
        QTRY_COMPARE(appState->selectedAreaText(), QStringLiteral("waypoints"));
        QTRY_COMPARE(shownScreenText(window), QStringLiteral("Waypoints screen"));
        QVERIFY(waypointsRow->property("marked").toBool());
        QVERIFY(!routesRow->property("marked").toBool());
        QVERIFY(!isShown(findItem(window, QStringLiteral("emptyStateLabel"))));
        saveScreenshot(window, QStringLiteral("main-waypoints"));

        click(window, findItem(window, QStringLiteral("libraryRow_gpxFiles")));
        QTRY_COMPARE(appState->selectedLibraryAreaText(), QStringLiteral("gpxFiles"));
        QTRY_COMPARE(shownScreenText(window), QStringLiteral("GPX files screen"));
        QCOMPARE(appState->selectedAreaText(), QStringLiteral("waypoints"));
        QVERIFY(!waypointsRow->property("marked").toBool());
        QVERIFY(findItem(window, QStringLiteral("libraryRow_gpxFiles"))->property("marked").toBool());
        saveScreenshot(window, QStringLiteral("main-library-gpxFiles"));

        click(window, routesRow);
        QTRY_COMPARE(shownScreenText(window), QStringLiteral("Routes screen"));
        QCOMPARE(appState->selectedLibraryAreaText(), QString());
        QVERIFY(routesRow->property("marked").toBool());

        // The Load menu: the four modes in order; picking one stores it and loads nothing.
        click(window, findItem(window, QStringLiteral("loadMenuButton")));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("loadMenuItem_singleFile"))));
        const QStringList modes { "mtp", "volume", "directory", "singleFile" };
        const QStringList titles { "Connect MTP Device", "Open Mounted Volume", "Open Directory",
            "Open Single Trip File" };
        qreal previousY = -1;
        for (qsizetype i = 0; i < modes.size(); ++i) {
            QQuickItem* item = findItem(window, QStringLiteral("loadMenuItem_") + modes.at(i));
            QVERIFY(item);
            QCOMPARE(item->property("text").toString(), titles.at(i));
            const qreal y = item->mapToScene({}).y();
            QVERIFY(y > previousY);
            previousY = y;
        }
        saveScreenshot(window, QStringLiteral("main-load-menu"));
        click(window, findItem(window, QStringLiteral("loadMenuItem_directory")));
        QTRY_COMPARE(sourceBox->selectedModeText(), QStringLiteral("directory"));
        QTRY_VERIFY(!isShown(findItem(window, QStringLiteral("loadMenuItem_directory"))));
        QCOMPARE(findItem(window, QStringLiteral("loadMenuButton"))->property("text").toString(),
            QStringLiteral("Open Directory"));

        // "Load" with a loader asks the chooser for the folder and hands it on.
        wl::test::ScriptedFileChooser chooser;
        wl::test::RecordingSourceLoader loader;
        chooser.answers = { QUrl::fromLocalFile(QStringLiteral("/home/rider/trips")) };
        sourceBox->setFileChooser(&chooser, &chooser);
        sourceBox->setLoader(&loader);
        QTRY_VERIFY(loadButton->isEnabled());
        click(window, loadButton);
        QTRY_COMPARE(loader.sources.size(), 1);
        QCOMPARE(loader.sources.constFirst(),
            wl::TripSource::directory(QUrl::fromLocalFile(QStringLiteral("/home/rider/trips"))));
        QCOMPARE(chooser.requests.constFirst().title, QStringLiteral("Open Directory"));
        sourceBox->setLoader(nullptr);
        sourceBox->setFileChooser(nullptr, nullptr);
    }

    // The window's own menu, sheet and alert: "Tools", the extended-features guide and the
    // unsaved-changes guard.
    void opensAndClosesTheWindowsSheetsAndAlerts()
    {
        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine);
        QVERIFY(window);
        QObject* contentView = window->findChild<QObject*>(QStringLiteral("contentView"));
        auto* sidebar = window->findChild<wl::SidebarViewModel*>(QStringLiteral("sidebarViewModel"));
        QVERIFY(contentView && sidebar);

        // "Tools" holds "Device Snapshot…", disabled while the window offers no snapshot.
        QQuickItem* toolsItem = nullptr;
        QList<QQuickItem*> menuBarItems;
        wl::test::collectItems(window->contentItem(), QString(), menuBarItems);
        for (QQuickItem* item : std::as_const(menuBarItems)) {
            if (QByteArray(item->metaObject()->className()).contains("MenuBarItem")
                && item->property("text").toString() == QLatin1String("Tools"))
                toolsItem = item;
        }
        QVERIFY(toolsItem);
        click(window, toolsItem);
        QTRY_VERIFY(findShownItem(window, QStringLiteral("deviceSnapshotMenuItem")));
        QQuickItem* snapshotItem = findShownItem(window, QStringLiteral("deviceSnapshotMenuItem"));
        QCOMPARE(snapshotItem->property("text").toString(), QStringLiteral("Device Snapshot\u2026"));
        QVERIFY(!snapshotItem->isEnabled());
        saveScreenshot(window, QStringLiteral("main-tools-menu"));
        contentView->setProperty(
            "snapshotAction", QVariant::fromValue(engine.evaluate(QStringLiteral("(function() {})"))));
        QTRY_VERIFY(snapshotItem->isEnabled());
        contentView->setProperty("snapshotAction", QVariant::fromValue(QJSValue(QJSValue::NullValue)));
        QTRY_VERIFY(!snapshotItem->isEnabled());
        // The menu shows its one entry whole, with room for its text.
        QQuickItem* toolsMenu = snapshotItem->parentItem();
        while (toolsMenu && !QByteArray(toolsMenu->metaObject()->className()).contains("PopupItem"))
            toolsMenu = toolsMenu->parentItem();
        QVERIFY(toolsMenu);
        QVERIFY(snapshotItem->height() >= 20);
        QVERIFY(toolsMenu->height() >= snapshotItem->height());
        QVERIFY(snapshotItem->width() >= snapshotItem->implicitWidth());
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("deviceSnapshotMenuItem")));
        // Its title is not left highlighted, with the pointer still on it.
        QTRY_VERIFY(!toolsItem->property("highlighted").toBool());

        // A navigator without its system folder offers the guide; its close button and
        // Escape close it.
        QVERIFY(!isShown(findItem(window, QStringLiteral("extendedFeaturesButton"))));
        sidebar->setActiveSource(QStringLiteral("mtp"));
        sidebar->setProperty("isSystemFolderAvailable", false);
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("extendedFeaturesButton"))));
        click(window, findItem(window, QStringLiteral("extendedFeaturesButton")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("extendedFeaturesScroll")));
        QVERIFY(contentView->property("showExtendedFeaturesSheet").toBool());
        QVERIFY(findShownItem(window, QStringLiteral("extendedFeaturesStep1")));
        QVERIFY(findItem(window, QStringLiteral("extendedFeaturesStep6")));
        QVERIFY(!findItem(window, QStringLiteral("extendedFeaturesStep7")));
        saveScreenshot(window, QStringLiteral("main-extended-features"));
        click(window, findShownItem(window, QStringLiteral("extendedFeaturesClose")));
        QTRY_VERIFY(!contentView->property("showExtendedFeaturesSheet").toBool());
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("extendedFeaturesScroll")));
        click(window, findItem(window, QStringLiteral("extendedFeaturesButton")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("extendedFeaturesScroll")));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!contentView->property("showExtendedFeaturesSheet").toBool());
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("extendedFeaturesScroll")));
        sidebar->setProperty("isSystemFolderAvailable", true);
        QTRY_VERIFY(!isShown(findItem(window, QStringLiteral("extendedFeaturesButton"))));

        // "Unsaved Changes": without anything that can save it offers "Discard" and "Cancel".
        contentView->setProperty("showDirtyConfirmation", true);
        QTRY_VERIFY(findShownItem(window, QStringLiteral("alertButton_Discard")));
        QCOMPARE(findShownItem(window, QStringLiteral("alertTitle"))->property("text").toString(),
            QStringLiteral("Unsaved Changes"));
        QCOMPARE(findShownItem(window, QStringLiteral("alertMessage"))->property("text").toString(),
            QStringLiteral("You have unsaved changes. Would you like to save them?"));
        QVERIFY(findShownItem(window, QStringLiteral("alertButton_Cancel")));
        QVERIFY(!findShownItem(window, QStringLiteral("alertButton_Save")));
        saveScreenshot(window, QStringLiteral("main-unsaved-changes"));
        click(window, findShownItem(window, QStringLiteral("alertButton_Cancel")));
        QTRY_VERIFY(!contentView->property("showDirtyConfirmation").toBool());
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("alertButton_Discard")));
    }

    // A menu closed with Escape while the pointer rests on its title opens again at one click,
    // on its own title or on another; a click on an open menu's title still closes it. Keys
    // go back to where they were before the menu opened.
    void aMenuClosedWithEscapeOpensAtOneClick_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("then");
        QTest::addColumn<bool>("resting"); // the pointer stays on the title after Escape
        QTest::newRow("same title") << "Tools" << "Tools" << false;
        QTest::newRow("same title, the pointer resting") << "Tools" << "Tools" << true;
        QTest::newRow("other title") << "Tools" << "Wanderloom" << false;
        QTest::newRow("back again") << "Wanderloom" << "Tools" << false;
    }
    void aMenuClosedWithEscapeOpensAtOneClick()
    {
        QFETCH(QString, first);
        QFETCH(QString, then);
        QFETCH(bool, resting);
        // The titles follow the pointer as on a desktop (the offscreen platform asks for no
        // hover effects).
        QStyleHints* hints = QGuiApplication::styleHints();
        const bool hoverEffects = hints->useHoverEffects();
        hints->setUseHoverEffects(true);
        const auto restoreHover = qScopeGuard([&] { hints->setUseHoverEffects(hoverEffects); });
        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine);
        QVERIFY(window);
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        const auto title = [window](const QString& text) -> QQuickItem* {
            QList<QQuickItem*> items;
            wl::test::collectItems(window->contentItem(), QString(), items);
            for (QQuickItem* item : std::as_const(items)) {
                if (QByteArray(item->metaObject()->className()).contains("MenuBarItem")
                    && item->property("text").toString() == text)
                    return item;
            }
            return nullptr;
        };
        const auto isOpen = [](QQuickItem* titleItem) {
            auto* menu = titleItem->property("menu").value<QObject*>();
            return menu && menu->property("visible").toBool();
        };
        // The pointer moves onto a title and clicks it, as a rider's does.
        const auto clickTitle = [window](QQuickItem* titleItem) {
            QVERIFY(QQuickTest::qWaitForPolish(window));
            // From the window's middle, so that the pointer enters the title.
            QTest::mouseMove(window, QPoint(window->width() / 2, window->height() / 2));
            QTest::mouseMove(window, wl::test::centreOf(titleItem));
            QTest::mouseClick(window, Qt::LeftButton, {}, wl::test::centreOf(titleItem));
        };
        QQuickItem* from = title(first);
        QQuickItem* to = title(then);
        QVERIFY(from && to);
        QQuickItem* focusedBefore = window->activeFocusItem();

        clickTitle(from);
        QTRY_VERIFY(isOpen(from));
        QVERIFY(from->property("hovered").toBool());
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!isOpen(from));
        QTRY_COMPARE(window->activeFocusItem(), focusedBefore);

        if (resting) {
            QVERIFY(QQuickTest::qWaitForPolish(window));
            QTest::mouseClick(window, Qt::LeftButton, {}, wl::test::centreOf(to));
        } else {
            clickTitle(to);
        }
        QTRY_VERIFY(isOpen(to));
        QVERIFY(to == from || !isOpen(from));
        // Still open once the click has been handled to the end.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(isOpen(to));
        // Its title is highlighted as an open menu's is, and no other.
        QVERIFY(to->property("highlighted").toBool());
        QVERIFY(to == from || !from->property("highlighted").toBool());
        saveScreenshot(window, QStringLiteral("main-menu-after-escape"));

        // A click on the open menu's title closes it, and it stays closed.
        clickTitle(to);
        QTRY_VERIFY(!isOpen(to));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(!isOpen(to));
        QVERIFY(!isOpen(from));
    }

    // The guard's buttons: "Discard" leaves, "Save" leaves only once saved, "Cancel" stays.
    void unsavedChangesGuardActs_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("saves");
        QTest::addColumn<QString>("ran");
        QTest::newRow("discard") << "Discard" << true << "navigated";
        QTest::newRow("save") << "Save" << true << "saved navigated";
        QTest::newRow("save fails") << "Save" << false << "saved";
        QTest::newRow("cancel") << "Cancel" << true << "";
    }
    void unsavedChangesGuardActs()
    {
        QFETCH(QString, button);
        QFETCH(bool, saves);
        QFETCH(QString, ran);
        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine);
        QVERIFY(window);
        QObject* contentView = window->findChild<QObject*>(QStringLiteral("contentView"));
        QJSValue log = engine.newArray();
        engine.globalObject().setProperty(QStringLiteral("guardLog"), log);
        contentView->setProperty("pendingNavigation",
            QVariant::fromValue(engine.evaluate(QStringLiteral("(function() { guardLog.push('navigated') })"))));
        contentView->setProperty("pendingSave",
            QVariant::fromValue(engine.evaluate(QStringLiteral("(function() { guardLog.push('saved'); return %1 })")
                                                    .arg(saves ? QStringLiteral("true") : QStringLiteral("false")))));
        contentView->setProperty("showDirtyConfirmation", true);
        QTRY_VERIFY(findShownItem(window, QStringLiteral("alertButton_Save")));
        click(window, findShownItem(window, QStringLiteral("alertButton_") + button));
        QTRY_VERIFY(!contentView->property("showDirtyConfirmation").toBool());
        QStringList entries;
        for (int i = 0; i < log.property(QStringLiteral("length")).toInt(); ++i)
            entries << log.property(quint32(i)).toString();
        QCOMPARE(entries.join(u' '), ran);
        QVERIFY(engine.toScriptValue(contentView->property("pendingNavigation")).isNull());
        QVERIFY(engine.toScriptValue(contentView->property("pendingSave")).isNull());
    }

    void executableQuitsCleanlyOnSigterm_data()
    {
        QTest::addColumn<QByteArray>("signalAfter");
        // Once the window is up, the signal reaches a running event loop.
        QTest::newRow("window ready") << QByteArray("[WanderloomApp] Main window ready\n");
        // The launch line comes before the application object and the window are made; a
        // signal then must not end the process before its shut-down work.
        QTest::newRow("during start-up") << QByteArray("[WanderloomApp] DOWNLOAD_DIR set at launch: ");
    }
    void executableQuitsCleanlyOnSigterm()
    {
        QFETCH(QByteArray, signalAfter);
        const QString executable = qEnvironmentVariable("WANDERLOOM_EXECUTABLE");
        QVERIFY(!executable.isEmpty());
        // The download folder lies below a cache folder reached through a symbolic link.
        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("real-cache")));
        QVERIFY(QFile::link(home.filePath(QStringLiteral("real-cache")), home.filePath(QStringLiteral("cache"))));
        // An earlier run left a download and a hidden file there.
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("real-cache/WanderloomMTPTrips")));
        wl::test::writeFile(home.filePath(QStringLiteral("real-cache/WanderloomMTPTrips/Earlier.trip")), "trip");
        wl::test::writeFile(home.filePath(QStringLiteral("real-cache/WanderloomMTPTrips/.hidden")), "h");
        QProcessEnvironment environment
            = wl::test::appEnvironment(home.filePath(QStringLiteral("data")), home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("DOWNLOAD_DIR"), QStringLiteral("/somewhere/else"));
        QProcess app;
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(executable, {});
        QVERIFY(app.waitForStarted(10000));

        // Waits for the line however long start-up takes on a busy machine, not a fixed time.
        QByteArray output;
        QDeadlineTimer deadline(std::chrono::minutes(2));
        while (!output.contains(signalAfter) && app.state() == QProcess::Running && !deadline.hasExpired()) {
            app.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)));
            output += app.readAllStandardOutput();
        }
        QVERIFY2(output.contains(signalAfter), output.constData());
        QCOMPARE(app.state(), QProcess::Running);
        ::kill(pid_t(app.processId()), SIGTERM);
        QVERIFY(app.waitForFinished(60000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);

        const QString downloads = QFileInfo(home.filePath(QStringLiteral("real-cache"))).canonicalFilePath()
            + QStringLiteral("/WanderloomMTPTrips");
        QVERIFY(QFileInfo(downloads).isDir());
        QCOMPARE(QDir(downloads).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList { ".hidden", wl::InstanceLock::fileName }));
        output += app.readAllStandardOutput();
        // The USB monitor's own lines depend on the machine's bus; the application's are exact.
        QByteArray appLines;
        for (const QByteArray& line : output.split('\n')) {
            if (line.startsWith("[WanderloomApp]"))
                appLines += line + '\n';
        }
        QCOMPARE(appLines,
            "[WanderloomApp] DOWNLOAD_DIR set at launch: " + downloads.toUtf8()
                + "\n[WanderloomApp] Main window ready"
                  "\n[WanderloomApp] MTP device pool cleaned up at termination"
                  "\n[WanderloomApp] POI symbol bitmap cache cleaned up at termination\n");
    }
};

WL_TEST_GUI_MAIN(MainWindowTest)
#include "tst_MainWindow.moc"
