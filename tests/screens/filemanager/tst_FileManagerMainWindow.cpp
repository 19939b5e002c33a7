// The File Manager area in the real main window: reachable from the sidebar for an MTP
// source, it finds the navigator (a simulated one, through the real engine library) and
// lists its storage.
#include "app/AppModules.h"
#include "app/AppState.h"
#include "app/MainWindowLoader.h"
#include "app/SidebarViewModel.h"
#include "tests/engine/SimulatedNavigator.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

namespace {

using wl::test::findItem;
using wl::test::isShown;

} // namespace

class FileManagerMainWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home.filePath(".cache")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(".config")));
        wl::test::useOfflineWindowSettings();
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

        // A change of source closes the file manager's session.
        QObject* model = window->findChild<QObject*>(QStringLiteral("fileManagerViewModel"));
        QVERIFY(model);
        QVERIFY(model->property("hasDevice").toBool());
        sidebar->setActiveSource(QString());
        QTRY_VERIFY(!model->property("hasDevice").toBool());
    }
};

QTEST_MAIN(FileManagerMainWindowTest)
#include "tst_FileManagerMainWindow.moc"
