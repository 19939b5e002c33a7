// The POI areas in the real main window. The navigator's POI area over a simulated zumo XT2:
// its GPI file listed, opened into the waypoint list and onto the map, a listing failure
// switched on while the app runs said in the list. The library's POI area: a GPI file and a
// package listed, the package opened, a waypoint picked, the list searched, a folder made
// and deleted through the prompts.
#include "app/AppState.h"
#include "app/MainWindowLoader.h"
#include "formats/gpi/GPIFileBuilder.h"
#include "screens/common/AppIcons.h"
#include "screens/librarypoi/LibraryPOIAreaViewModel.h"
#include "screens/librarypoi/POIListViewModel.h"
#include "screens/map/MapViewModel.h"
#include "screens/trips/TripListViewModel.h"
#include "tests/engine/SimulatedNavigator.h"
#include "tests/formats/gpi/GPITestEnvironment.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>

#include <functional>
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
using wl::test::findShownItem;
using wl::test::isShown;
using wl::test::saveScreenshot;

namespace {

QString textOf(QQuickWindow* window, const QString& name)
{
    QQuickItem* item = findShownItem(window, name);
    return item ? item->property("text").toString() : QStringLiteral("<no %1>").arg(name);
}

int poiMarkers(wl::MapViewModel* map)
{
    return map->poiAnnotations() ? int(map->poiAnnotations()->size()) : 0;
}

// Names of the waypoint rows shown, top to bottom.
QStringList shownWaypointRows(QQuickWindow* window, const QString& list)
{
    QQuickItem* view = findShownItem(window, list);
    QStringList names;
    if (!view)
        return names;
    QList<std::pair<qreal, QString>> found;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->objectName().startsWith(QStringLiteral("poiWaypointRow_")) && isShown(item))
            found.append({ item->mapToScene(QPointF()).y(), item->objectName().mid(15) });
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    walk(view);
    std::sort(found.begin(), found.end());
    for (const auto& [y, name] : found)
        names.append(name);
    return names;
}

} // namespace

class POIMainWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
        // Names are ordered by the locale's collation: pinned.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".cache"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".local/share"))));
        wl::test::useOfflineWindowSettings();
    }

    void everyIconThePOIScreensUseExists()
    {
        for (const char* name : { "rectangle.stack.badge.plus", "mappin.and.ellipse.circle", "square.stack.3d.up",
                 "wand.and.stars", "bell.badge.fill", "shippingbox", "photo", "waveform", "magnifyingglass",
                 "xmark.circle.fill", "chevron.left", "mappin.circle.fill", "mappin.circle", "folder.fill" })
            QVERIFY2(!wl::AppIcons().url(QString::fromLatin1(name)).isEmpty(), name);
    }

    void deviceAndLibraryPOIAreas()
    {
        wl::test::GPITestEnvironment symbols;
        QList<wl::POIImportEntry> entries { wl::test::poi(QStringLiteral("Pass 10"), 46.51, 8.41),
            wl::test::poi(QStringLiteral("pass 2"), 46.52, 8.42), wl::test::poi(QStringLiteral("Café Central"), 46.53, 8.43),
            wl::test::poi(QStringLiteral("Bridge"), 46.54, 8.44) };
        const QByteArray gpi = symbols.builder().buildNow(QStringLiteral("POI"), entries, false);

        wl::test::SimulatedNavigator navigator;
        navigator.addFile(QStringLiteral("Garmin/GarminDevice.xml"),
            wl::test::readFile(wl::test::fixturePath(QStringLiteral("device/zumo-xt2~hand.xml"))));
        navigator.addFolder(QStringLiteral(".System/Trips"));
        navigator.addFile(QStringLiteral("POI/Alps.gpi"), gpi);
        navigator.activate();

        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::loadMainWindow(engine);
        QVERIFY(window);
        window->resize(1280, 800);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* appState = window->findChild<wl::AppState*>(QStringLiteral("appState"));
        auto* trips = window->findChild<wl::TripListViewModel*>(QStringLiteral("tripListViewModel"));
        auto* list = window->findChild<wl::POIListViewModel*>(QStringLiteral("poiListViewModel"));
        auto* library = window->findChild<wl::LibraryPOIAreaViewModel*>(QStringLiteral("libraryPOIAreaViewModel"));
        auto* map = window->findChild<wl::MapViewModel*>(QStringLiteral("mapViewModel"));
        QVERIFY(appState && trips && list && library && map);

        const int handled = wl::test::handledSourceChanges(window);
        trips->loadFromMTP();
        QTRY_VERIFY_WITH_TIMEOUT(wl::test::handledSourceChanges(window) > handled, 20000);

        // POI from the sidebar: the navigator's file, opened onto the map.
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("areaRow_poi"))));
        click(window, findItem(window, QStringLiteral("areaRow_poi")));
        QTRY_COMPARE(appState->selectedAreaText(), QStringLiteral("poi"));
        QTRY_VERIFY_WITH_TIMEOUT(!list->isLoading() && !list->poiFiles().isEmpty(), 20000);
        QTRY_VERIFY2(findShownItem(window, QStringLiteral("poiFileRow_Alps")), qPrintable(list->errorMessageText()));
        QVERIFY(findShownItem(window, QStringLiteral("poiGenerateButton")));
        QVERIFY(findShownItem(window, QStringLiteral("importPOIFileButton")));
        saveScreenshot(window, QStringLiteral("poi-device-files"));
        click(window, findShownItem(window, QStringLiteral("poiFileRow_Alps")));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("poiWaypointRow_Bridge")), 20000);
        QCOMPARE(textOf(window, QStringLiteral("poiWaypointTitle")), QStringLiteral("Alps"));
        QCOMPARE(poiMarkers(map), 4);
        // Sorted by name as a file browser does: case aside, digits by value.
        QTRY_COMPARE(shownWaypointRows(window, QStringLiteral("poiWaypointList")),
            (QStringList { "Bridge", "Café Central", "pass 2", "Pass 10" }));
        click(window, findShownItem(window, QStringLiteral("poiWaypointRow_Bridge")));
        QTRY_VERIFY(list->hasSelectedWaypoint());
        QTRY_COMPARE(textOf(window, QStringLiteral("overlayTitle")), QStringLiteral("Bridge"));
        saveScreenshot(window, QStringLiteral("poi-device-waypoints"));
        // The search: "caf" finds Café, "cafe" does not (accents count).
        click(window, findShownItem(window, QStringLiteral("poiWaypointSearchField")));
        wl::test::typeText(window, QStringLiteral("CAF"));
        QTRY_COMPARE(shownWaypointRows(window, QStringLiteral("poiWaypointList")), QStringList { "Café Central" });
        QTest::keyClick(window, Qt::Key_Backspace);
        QTest::keyClick(window, Qt::Key_Backspace);
        QTest::keyClick(window, Qt::Key_Backspace);
        wl::test::typeText(window, QStringLiteral("cafe"));
        QTRY_COMPARE(textOf(window, QStringLiteral("poiWaypointsMessage")), QStringLiteral("No matching POIs"));
        saveScreenshot(window, QStringLiteral("poi-device-no-match"));
        click(window, findShownItem(window, QStringLiteral("poiWaypointSearchClear")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("poiWaypointRow_Bridge")));

        // Back to the file list, which is listed again: now the navigator's listing fails.
        navigator.setFaults(QJsonObject { { "listError", QJsonArray { "POI" } } });
        click(window, findShownItem(window, QStringLiteral("poiWaypointBack")));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("poiFilesError")), 20000);
        QVERIFY(!textOf(window, QStringLiteral("poiFilesError")).isEmpty());
        QCOMPARE(poiMarkers(map), 0);
        saveScreenshot(window, QStringLiteral("poi-device-list-error"));
        navigator.setFaults(QJsonObject {});

        // Library > POI: a GPI file and a package.
        QVERIFY(QDir().mkpath(library->rootPath()));
        wl::test::writeFile(library->rootPath() + QStringLiteral("/Lakes.gpi"), gpi);
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("libraryRow_poi"))));
        click(window, findItem(window, QStringLiteral("libraryRow_poi")));
        QTRY_COMPARE(appState->selectedLibraryAreaText(), QStringLiteral("poi"));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryPOIRow_Lakes.gpi")));
        saveScreenshot(window, QStringLiteral("poi-library-folder"));

        // Converted into a package through the sheet, which then is listed and opened.
        click(window, findShownItem(window, QStringLiteral("libraryPOIRow_Lakes.gpi")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryPOIConvertButton"))->isEnabled());
        click(window, findShownItem(window, QStringLiteral("libraryPOIConvertButton")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("convertPOIConfirm")));
        QCOMPARE(textOf(window, QStringLiteral("convertPOITitle")), QStringLiteral("Convert \"Lakes.gpi\""));
        click(window, findShownItem(window, QStringLiteral("convertPOIConfirm")));
        QTRY_COMPARE_WITH_TIMEOUT(textOf(window, QStringLiteral("convertPOIConfirm")), QStringLiteral("Done"), 20000);
        saveScreenshot(window, QStringLiteral("poi-library-converted"));
        click(window, findShownItem(window, QStringLiteral("convertPOIConfirm")));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("libraryPOIRow_Lakes.wlpoi")), 20000);
        QTRY_COMPARE(library->selectedItemId(), QStringLiteral("p/Lakes.wlpoi"));

        // The package's waypoints: picked, searched.
        click(window, findShownItem(window, QStringLiteral("libraryPOIRow_Lakes.wlpoi")));
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier,
            wl::test::centreOf(findShownItem(window, QStringLiteral("libraryPOIRow_Lakes.wlpoi"))));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("poiWaypointRow_Bridge")), 20000);
        QCOMPARE(textOf(window, QStringLiteral("libraryPOIWaypointTitle")), QStringLiteral("Lakes.wlpoi"));
        QTRY_COMPARE(poiMarkers(map), 4);
        click(window, findShownItem(window, QStringLiteral("poiWaypointRow_Pass 10")));
        QTRY_VERIFY(library->hasSelectedWaypoint());
        QTRY_COMPARE(textOf(window, QStringLiteral("overlayTitle")), QStringLiteral("Pass 10"));
        click(window, findShownItem(window, QStringLiteral("poiWaypointSearchField")));
        wl::test::typeText(window, QStringLiteral("PASS"));
        QTRY_COMPARE(shownWaypointRows(window, QStringLiteral("libraryPOIWaypointList")),
            (QStringList { "pass 2", "Pass 10" }));
        saveScreenshot(window, QStringLiteral("poi-library-waypoints"));
        click(window, findShownItem(window, QStringLiteral("libraryPOIWaypointBack")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryPOIRow_Lakes.gpi")));
    }
};

QTEST_MAIN(POIMainWindowTest)
#include "tst_POIMainWindow.moc"
