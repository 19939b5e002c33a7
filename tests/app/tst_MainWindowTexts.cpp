// Texts and order of the main window as a rider reads them: the library areas' "New Folder"
// prompts, the library vehicles area's placeholder and buttons, and the sidebar's order for a
// navigator whose system folder is hidden; and a frame that leaves every area to its
// controller.
#include "app/SidebarViewModel.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>

using wl::test::click;
using wl::test::findItem;
using wl::test::findShownItem;
using wl::test::isShown;
using wl::test::sceneRect;
using wl::test::shownText;

class MainWindowTextsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;

    void chooseLibraryArea(const QString& area)
    {
        QTRY_VERIFY(isShown(findItem(m_window, QStringLiteral("libraryRow_") + area)));
        click(m_window, findItem(m_window, QStringLiteral("libraryRow_") + area));
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
        wl::test::useWindowHome(m_home);
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".local/share"))));
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_window = wl::test::openMainWindow(*m_engine);
        QVERIFY(m_window);
    }
    void cleanupTestCase() { m_engine.reset(); }

    // Each library area's "New Folder" prompt asks for a "Folder Name" from the toolbar; the
    // Symbols area's, in its grid's header, for a "Folder name".
    void libraryNewFolderPlaceholder_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("placeholder");
        for (const char* area : { "gpxFiles", "poi", "themes", "vehicles" })
            QTest::newRow(area) << QString::fromLatin1(area) << QStringLiteral("toolbar_libraryNewFolder") << QStringLiteral("Folder Name");
        QTest::newRow("symbols") << QStringLiteral("symbols") << QStringLiteral("newFolderButton") << QStringLiteral("Folder name");
    }
    void libraryNewFolderPlaceholder()
    {
        QFETCH(QString, area);
        QFETCH(QString, button);
        QFETCH(QString, placeholder);
        chooseLibraryArea(area);
        QTRY_VERIFY(findShownItem(m_window, button));
        click(m_window, findShownItem(m_window, button));
        QTRY_VERIFY(findShownItem(m_window, QStringLiteral("alertTextField")));
        QCOMPARE(findShownItem(m_window, QStringLiteral("alertTextField"))->property("placeholderText").toString(), placeholder);
        click(m_window, findShownItem(m_window, QStringLiteral("alertButton_Cancel")));
        QTRY_VERIFY(!findShownItem(m_window, QStringLiteral("alertTextField")));
    }

    // The library vehicles area: its placeholder and its three buttons, as the rider reads them.
    void libraryVehiclesTexts_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("text");
        QTest::newRow("placeholder") << "vehicleDetailPlaceholder" << "Select a vehicle file";
        QTest::newRow("create") << "libraryCreateVehicleButton" << "Create Vehicle...";
        QTest::newRow("sprite sheet") << "libraryImportSpriteSheetButton" << "Import Sprite Sheet...";
        QTest::newRow("srf") << "libraryImportSRFButton" << "Import SRF...";
    }
    void libraryVehiclesTexts()
    {
        QFETCH(QString, item);
        QFETCH(QString, text);
        chooseLibraryArea(QStringLiteral("vehicles"));
        QTRY_COMPARE(shownText(m_window, item), text);
    }

    // The frame places what the shown area's controller publishes (its screens, its place
    // search on the map): the window's content view names no area, no area's detail and no
    // kind of source of its own.
    void theFrameNamesNoArea()
    {
        QFile file(QStringLiteral(":/qt/qml/Wanderloom/App/ContentView.qml"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString qml = QString::fromUtf8(file.readAll());
        for (const char* name : { "\"poi\"", "\"gpxFiles\"", "\"vehicles\"", "\"themes\"", "\"symbols\"",
                 "\"fileManager\"", "\"themeDetail\"", "\"vehicleDetail\"", "\"libraryAreaDetail\"", "\"mtp\"",
                 "libraryPOIArea", "vehicleColumnScreen" })
            QVERIFY2(!qml.contains(QLatin1String(name)), name);
    }

    // A navigator whose system folder is hidden: "Extended Features" comes after the library
    // section, before "GPX Import".
    void extendedFeaturesFollowTheLibrary()
    {
        auto* sidebar = m_window->findChild<wl::SidebarViewModel*>(QStringLiteral("sidebarViewModel"));
        QVERIFY(sidebar);
        sidebar->setActiveSource(QStringLiteral("mtp"));
        sidebar->setProperty("isSystemFolderAvailable", false);
        QTRY_VERIFY(isShown(findItem(m_window, QStringLiteral("extendedFeaturesButton"))));
        QVERIFY(QQuickTest::qWaitForPolish(m_window));
        const QRectF library = sceneRect(findShownItem(m_window, QStringLiteral("librarySection")));
        const QRectF extended = sceneRect(findShownItem(m_window, QStringLiteral("extendedFeaturesButton")));
        const QRectF gpxImport = sceneRect(findShownItem(m_window, QStringLiteral("gpxImportButton")));
        QVERIFY2(extended.top() >= library.bottom(), "Extended Features stands above the library");
        QVERIFY(gpxImport.top() >= extended.bottom());
        sidebar->setActiveSource(QString());
    }
};

int main(int argc, char** argv)
{
    wl::test::prepareEnvironment();
    QGuiApplication app(argc, argv);
    MainWindowTextsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MainWindowTexts.moc"
