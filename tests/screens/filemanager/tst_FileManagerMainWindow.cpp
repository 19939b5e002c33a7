// The File Manager area in the real main window: reachable from the sidebar for an MTP
// source, it finds the navigator (a simulated one, through the real engine library) and
// lists its storage.
#include "app/AppState.h"
#include "app/MainWindowLoader.h"
#include "app/SidebarViewModel.h"
#include "screens/filemanager/FileManagerViewModel.h"
#include "tests/engine/SimulatedNavigator.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

#include <algorithm>

namespace {

using wl::test::isInside;

using wl::test::findItem;
using wl::test::isShown;

void clickItem(QQuickWindow* window, QQuickItem* item)
{
    QVERIFY(item);
    QVERIFY(QQuickTest::qWaitForPolish(window));
    QTest::mouseClick(
        window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

} // namespace

class FileManagerMainWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        wl::test::useWindowHome(m_home);
    }

    void theAreaIsReachableAndListsTheNavigator()
    {
        wl::test::SimulatedNavigator navigator;
        navigator.addFolder("GPX");
        navigator.addFile("readme.txt", "x");
        navigator.activate();

        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::loadMainWindow(engine);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* appState = window->findChild<wl::AppState*>(QStringLiteral("appState"));
        auto* sidebar = window->findChild<wl::SidebarViewModel*>(QStringLiteral("sidebarViewModel"));
        QVERIFY(appState && sidebar);

        sidebar->setActiveSource(QStringLiteral("mtp"));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("areaRow_fileManager"))));
        QQuickItem* row = findItem(window, QStringLiteral("areaRow_fileManager"));
        QVERIFY(QQuickTest::qWaitForPolish(window));
        QTest::mouseClick(
            window, Qt::LeftButton, {}, row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
        QTRY_COMPARE(appState->selectedAreaText(), QStringLiteral("fileManager"));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("fileManagerView"))));
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(window, QStringLiteral("cell_1_0"))), 15000);
        QCOMPARE(
            findItem(window, QStringLiteral("crumbLabel_0"))->property("text").toString(), QStringLiteral("zumo XT2"));

        const QString folder = qEnvironmentVariable("WL_SCREENSHOTS");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QQuickTest::qWaitForPolish(window));
        QVERIFY(window->grabWindow().save(folder + QStringLiteral("/filemanager-main-window.png")));

        // Leaving the area closes the file manager's session.
        QObject* model = window->findChild<QObject*>(QStringLiteral("fileManagerViewModel"));
        QVERIFY(model);
        QVERIFY(model->property("hasDevice").toBool());
        clickItem(window, findItem(window, QStringLiteral("areaRow_routes")));
        QTRY_COMPARE(appState->selectedAreaText(), QStringLiteral("routes"));
        QTRY_VERIFY(!model->property("hasDevice").toBool());
    }

    // The browser takes the whole detail column (no content column); a previewed GPX file
    // lists its items in the content column over the map, and a chosen item opens in the
    // details pane beside the map. Closing the item keeps the preview; leaving the preview
    // brings the browser back.
    void aPreviewFillsTheContentColumnAndTheDetailsPane()
    {
        wl::test::SimulatedNavigator navigator;
        navigator.addFile("ride.gpx",
            wl::test::readFile(qEnvironmentVariable("WL_FIXTURES") + QStringLiteral("/filemanager/ride~hand.gpx")));
        navigator.activate();

        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::loadMainWindow(engine);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* appState = window->findChild<wl::AppState*>(QStringLiteral("appState"));
        auto* sidebar = window->findChild<wl::SidebarViewModel*>(QStringLiteral("sidebarViewModel"));
        auto* model = window->findChild<wl::FileManagerViewModel*>(QStringLiteral("fileManagerViewModel"));
        QVERIFY(appState && sidebar && model);
        appState->setLayoutMode(wl::LayoutMode::sideBySide, wl::DeviceArea::fileManager);

        sidebar->setActiveSource(QStringLiteral("mtp"));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("areaRow_fileManager"))));
        clickItem(window, findItem(window, QStringLiteral("areaRow_fileManager")));
        QTRY_COMPARE(appState->selectedAreaText(), QStringLiteral("fileManager"));
        QTRY_VERIFY_WITH_TIMEOUT(
            std::any_of(model->items().cbegin(), model->items().cend(),
                [](const wl::FileManagerItem& item) { return item.name == QLatin1String("ride.gpx"); }),
            15000);
        QQuickItem* contentColumn = findItem(window, QStringLiteral("contentColumn"));
        QQuickItem* detailColumn = findItem(window, QStringLiteral("detailColumn"));
        QVERIFY(contentColumn && detailColumn);
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("fileManagerView"))));
        QVERIFY(isInside(findItem(window, QStringLiteral("fileManagerView")), detailColumn));
        QVERIFY(!isShown(contentColumn));
        QVERIFY(!isShown(findItem(window, QStringLiteral("detailMap"))));

        QString rideId;
        for (const wl::FileManagerItem& item : model->items()) {
            if (item.name == QLatin1String("ride.gpx"))
                rideId = item.id;
        }
        model->activateRows({ rideId });
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(window, QStringLiteral("previewRow_1"))), 15000);
        QQuickItem* list = findItem(window, QStringLiteral("gpxPreviewListView"));
        QVERIFY(isInside(list, contentColumn));
        QVERIFY(isShown(contentColumn));
        QTRY_VERIFY(!findItem(window, QStringLiteral("fileManagerView")));
        QVERIFY(isShown(findItem(window, QStringLiteral("detailMap"))));
        QVERIFY(!isShown(findItem(window, QStringLiteral("detailPanel"))));

        clickItem(window, findItem(window, QStringLiteral("previewRow_0")));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("gpxPreviewDetailView"))));
        QQuickItem* detail = findItem(window, QStringLiteral("gpxPreviewDetailView"));
        QVERIFY(isInside(detail, findItem(window, QStringLiteral("detailPanel"))));
        QTRY_COMPARE(detail->opacity(), 1.0);
        QVERIFY(isShown(findItem(window, QStringLiteral("detailMap"))));
        QVERIFY(findItem(window, QStringLiteral("detailMap"))->mapToScene({}).x() < detail->mapToScene({}).x());
        const QString folder = qEnvironmentVariable("WL_SCREENSHOTS");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QQuickTest::qWaitForPolish(window));
        QVERIFY(window->grabWindow().save(folder + QStringLiteral("/main-filemanager-preview-item.png")));

        clickItem(window, findItem(window, QStringLiteral("detailCloseButton")));
        QTRY_VERIFY(!isShown(findItem(window, QStringLiteral("detailPanel"))));
        QVERIFY(model->hasPreview());
        QVERIFY(model->selectedPreviewItemId().isEmpty());
        QVERIFY(isShown(findItem(window, QStringLiteral("previewRow_0"))));

        clickItem(window, findItem(window, QStringLiteral("previewBackButton")));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("fileManagerView"))));
        QTRY_VERIFY(!isShown(contentColumn));
        clickItem(window, findItem(window, QStringLiteral("areaRow_waypoints")));
        QTRY_VERIFY(!model->hasDevice());
    }
};

QTEST_MAIN(FileManagerMainWindowTest)
#include "tst_FileManagerMainWindow.moc"
