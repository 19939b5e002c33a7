#include "app/AppState.h"
#include "app/AreaScreenCatalogue.h"
#include "app/MainWindowLoader.h"
#include "app/SidebarViewModel.h"
#include "app/SourceBoxViewModel.h"
#include "tests/app/ScriptedFileChooser.h"
#include "tests/support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include <algorithm>
#include <chrono>
#include <csignal>

Q_IMPORT_QML_PLUGIN(Wanderloom_AppPlugin)
Q_IMPORT_QML_PLUGIN(Wanderloom_FileManagerPlugin)

namespace {

// Items of the window by object name, popups included (they live on the overlay, which is
// an item of the window but not a QObject child of the views that open them).
void collectItems(QQuickItem* item, const QString& name, QList<QQuickItem*>& found)
{
    if (item->objectName() == name)
        found.append(item);
    for (QQuickItem* child : item->childItems())
        collectItems(child, name, found);
}

QQuickItem* findItem(QQuickWindow* window, const QString& name)
{
    QList<QQuickItem*> found;
    collectItems(window->contentItem(), name, found);
    return found.isEmpty() ? nullptr : found.constFirst();
}

bool isShown(QQuickItem* item)
{
    for (QQuickItem* i = item; i; i = i->parentItem()) {
        if (!i->isVisible() || i->opacity() == 0.0)
            return false;
    }
    return item != nullptr;
}

void click(QQuickWindow* window, QQuickItem* item)
{
    QVERIFY(item);
    QVERIFY(QQuickTest::qWaitForPolish(window));
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

// Saves what the window shows as screenshots/<screen>-<state>.png in the build folder.
void saveScreenshot(QQuickWindow* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("WL_SCREENSHOTS");
    QVERIFY(!folder.isEmpty());
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QQuickTest::qWaitForPolish(window));
    const QImage image = window->grabWindow();
    QVERIFY(!image.isNull());
    QVERIFY(image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
}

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
        wl::test::writeFile(path, "import QtQuick.Controls\nLabel { text: \"" + text.toUtf8() + "\" }\n");
        return QUrl::fromLocalFile(path);
    }

private slots:
    void showsEmptyStateUntilASourceIsLoaded()
    {
        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::loadMainWindow(engine);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->title(), QStringLiteral("Wanderloom"));

        auto* label = window->findChild<QQuickItem*>(QStringLiteral("emptyStateLabel"));
        QVERIFY(label);
        QCOMPARE(label->property("text").toString(), QStringLiteral("Select a source and load to see content"));
        QVERIFY(label->isVisible());
    }

    // The real main window: empty state, sidebar areas and library areas, the Load menu and
    // a load through the file chooser.
    void sidebarSwitchesAreasAndLoadsThroughTheChooser()
    {
        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::loadMainWindow(engine);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->minimumSize(), QSize(640, 420));

        auto* appState = window->findChild<wl::AppState*>(QStringLiteral("appState"));
        auto* catalogue = window->findChild<wl::AreaScreenCatalogue*>(QStringLiteral("areaScreenCatalogue"));
        auto* sidebar = window->findChild<wl::SidebarViewModel*>(QStringLiteral("sidebarViewModel"));
        auto* sourceBox = window->findChild<wl::SourceBoxViewModel*>(QStringLiteral("sourceBoxViewModel"));
        QVERIFY(appState && catalogue && sidebar && sourceBox);
        sourceBox->setSelectedMode(wl::TripLoadingMode::volume);

        // No source, no screens: the placeholder, no rows, and "Load" only with a loader.
        QVERIFY(isShown(findItem(window, QStringLiteral("emptyStateLabel"))));
        QVERIFY(isShown(findItem(window, QStringLiteral("noSourcePlaceholder"))));
        QVERIFY(!isShown(findItem(window, QStringLiteral("librarySection"))));
        QQuickItem* loadButton = findItem(window, QStringLiteral("loadButton"));
        QVERIFY(loadButton);
        QVERIFY(!loadButton->isEnabled());
        QCOMPARE(findItem(window, QStringLiteral("loadMenuButton"))->property("text").toString(),
            QStringLiteral("Open Mounted Volume"));
        saveScreenshot(window, QStringLiteral("main-empty"));

        catalogue->registerScreen(wl::DeviceArea::routes, screenFile(QStringLiteral("Routes screen")));
        catalogue->registerScreen(wl::DeviceArea::waypoints, screenFile(QStringLiteral("Waypoints screen")));
        catalogue->registerScreen(wl::LibraryArea::gpxFiles, screenFile(QStringLiteral("GPX files screen")));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("libraryRow_gpxFiles"))));
        QVERIFY(!findItem(window, QStringLiteral("libraryRow_poi")));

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
        QVERIFY(!findItem(window, QStringLiteral("areaRow_trips")));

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
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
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
        output += app.readAllStandardOutput();
        QCOMPARE(output,
            "[WanderloomApp] DOWNLOAD_DIR set at launch: " + downloads.toUtf8()
                + "\n[WanderloomApp] Main window ready"
                  "\n[WanderloomApp] MTP device pool cleaned up at termination\n");
    }
};

WL_TEST_GUI_MAIN(MainWindowTest)
#include "tst_MainWindow.moc"
