// The GPX library in the real main window: Library > GPX Files from the sidebar, a GPX file
// imported through the open panel, looked at and previewed on the map, then saved on a
// simulated zumo XT2 over MTP with its trips; a second send with the engine's uploads
// failing leaves the navigator as it was and says so.
#include "app/AppState.h"
#include "app/MainToolbarViewModel.h"
#include "formats/trip/ReferenceTripManager.h"
#include "formats/trip/TripFileParser.h"
#include "screens/common/DialogFileChooser.h"
#include "screens/library/LibraryGPXFilesViewModel.h"
#include "screens/library/LibraryIcons.h"
#include "screens/map/MapViewModel.h"
#include "screens/trips/TripListViewModel.h"
#include "screens/common/AppIcons.h"
#include "tests/engine/SimulatedNavigator.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FifoWatch.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QHash>
#include <QJsonArray>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

#include <functional>

using wl::test::click;
using wl::test::findItem;
using wl::test::findShownItem;
using wl::test::isShown;
using wl::test::saveScreenshot;
using wl::test::shownText;

namespace {

// The reference data is stored under this id before the window opens. The transfer looks it up by
// the navigator's id, so the two have to agree for trips to be made.
const QString kDeviceId = QStringLiteral("3400000001");

// Lists the files below the storage by relative path, such as "GPX/alps.gpx", including those in
// the hidden .System folder. The iterator promises no order, so the list is sorted to make two
// snapshots comparable. Empty folders and changed contents do not show in it.
QStringList navigatorFiles(const wl::test::SimulatedNavigator& navigator)
{
    QStringList files;
    QDirIterator it(navigator.storagePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(navigator.storagePath()).relativeFilePath(it.next()));
    files.sort();
    return files;
}

} // namespace

class LibraryMainWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    // The style and the paths have to be set before the first window is opened. The temporary home
    // belongs to the test object and is shared by the tests, which Qt runs in the order they are
    // declared, so a file left in the library by one test is seen by those after it.
    void initTestCase()
    {
        wl::test::failOnWarnings();
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
        // The home, cache and data folders are all redirected, so that the app's library and
        // stored device data land in the temporary folder and not in those of the person running
        // the tests.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".cache"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".local/share"))));
        wl::test::useOfflineWindowSettings();
    }

    void everyIconTheLibraryUsesExists()
    {
        // An icon name without a picture gives an empty address. The failure message carries the
        // name, which tells which icon is missing.
        for (const QString& name : wl::LibraryIcons::iconNames())
            QVERIFY2(!wl::AppIcons().url(name).isEmpty(), qPrintable(name));
    }

    // "New Folder" from the toolbar, then "Delete Selected" on it once it holds a file: the
    // warning that it is not empty, and "Delete Anyway" removes it with its contents.
    void newFolderAndDeleteOfAFolderThatIsNotEmpty()
    {
        // The engine is declared before the window is looked up and lives to the end of the test;
        // the window and the view models found in it go away with the engine.
        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine);
        QVERIFY(window);
        auto* files = window->findChild<wl::LibraryGPXFilesViewModel*>(QStringLiteral("libraryGPXFilesViewModel"));
        QVERIFY(files);
        // The sidebar is filled while the event loop runs, so the row is waited for and not just
        // looked up once.
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("libraryRow_gpxFiles"))));
        click(window, findItem(window, QStringLiteral("libraryRow_gpxFiles")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("toolbar_libraryNewFolder")));
        click(window, findShownItem(window, QStringLiteral("toolbar_libraryNewFolder")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("alertTextField")));
        // The text is typed without a click on the field first, so this also checks that the alert
        // gives its field the keyboard focus. The conversion to Latin-1 is enough because the name
        // is plain ASCII.
        for (const QChar c : QStringLiteral("Tours"))
            QTest::keyClick(window, c.toLatin1());
        click(window, findShownItem(window, QStringLiteral("alertButton_Create")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryGPXRow_Tours")));
        // Written straight to disk, not through the app. A hidden file is the harder case: a check
        // that looked at ordinary files alone would take the folder for empty and delete it
        // without the warning.
        wl::test::writeFile(files->rootPath() + QStringLiteral("/Tours/.hidden"), "x");

        click(window, findShownItem(window, QStringLiteral("libraryGPXRow_Tours")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("toolbar_libraryDeleteSelected"))->isEnabled());
        click(window, findShownItem(window, QStringLiteral("toolbar_libraryDeleteSelected")));
        QTRY_COMPARE(shownText(window, QStringLiteral("alertTitle")), QStringLiteral("Folder is not empty"));
        saveScreenshot(window, QStringLiteral("library-gpx-delete-not-empty"));
        click(window, findShownItem(window, QStringLiteral("alertButton_Delete Anyway")));
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("libraryGPXRow_Tours")));
        // The folder has to be gone from disk with its hidden file, not merely from the list,
        // while the library's own root stays.
        QVERIFY(!QFileInfo::exists(files->rootPath() + QStringLiteral("/Tours")));
        QVERIFY(QFileInfo(files->rootPath()).isDir());
    }

    // A library file that cannot be analysed says why in its row; "Import GPX File..." with
    // several files names every refused one and why in one alert, and imports the rest.
    void unreadableRowsAndRefusedImportsAreShown()
    {
        const QString downloads = m_home.filePath(QStringLiteral("Refused"));
        // A folder whose name ends in .gpx passes any check of the extension, so it has to be
        // refused for its kind.
        QVERIFY(QDir().mkpath(downloads + QStringLiteral("/folder.gpx")));
        const QString fifo = downloads + QStringLiteral("/pipe.gpx");
        QVERIFY(wl::test::makeFifo(fifo));
        // Watches from before the window opens until the last check, since opening a FIFO for
        // reading can hang the app until a writer comes.
        wl::test::FifoWatch watch(fifo);
        wl::test::writeFile(
            downloads + QStringLiteral("/fine.gpx"), wl::test::readFile(wl::test::fixturePath(QStringLiteral("gpx/alps-ride~hand.gpx"))));

        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine);
        QVERIFY(window);
        auto* files = window->findChild<wl::LibraryGPXFilesViewModel*>(QStringLiteral("libraryGPXFilesViewModel"));
        auto* chooser = window->findChild<wl::DialogFileChooser*>(QStringLiteral("fileChooser"));
        QVERIFY(files && chooser);
        // The library's root is known once the window's view model exists, so the file is written
        // after opening the window. Its elements are never closed, which makes it fail to parse
        // while its row is still listed.
        wl::test::writeFile(files->rootPath() + QStringLiteral("/broken.gpx"), "<gpx><rte>");

        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("libraryRow_gpxFiles"))));
        click(window, findItem(window, QStringLiteral("libraryRow_gpxFiles")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryGPXRow_broken.gpx")));
        // The row appears first and the reason follows once the file has been analysed, so the two
        // are waited for one after the other.
        QTRY_VERIFY(findShownItem(window, QStringLiteral("unreadableReason_broken.gpx")));
        QVERIFY2(shownText(window, QStringLiteral("unreadableReason_broken.gpx"))
                     .startsWith(QStringLiteral("Unreadable: Failed to parse GPX file: ")),
            qPrintable(shownText(window, QStringLiteral("unreadableReason_broken.gpx"))));
        QVERIFY(findShownItem(window, QStringLiteral("unreadableIcon_broken.gpx")));
        saveScreenshot(window, QStringLiteral("library-gpx-unreadable"));

        click(window, findShownItem(window, QStringLiteral("importGPXFileButton")));
        // The chooser has to be waiting before it is answered; an answer given earlier would have
        // no request to go to.
        QTRY_VERIFY(chooser->property("isWaiting").toBool());
        // The good file stands between two refused ones, so the import has to carry on after a
        // refusal. The alert names the refused files in the order they were chosen here.
        chooser->acceptAll({ QUrl::fromLocalFile(downloads + QStringLiteral("/pipe.gpx")),
            QUrl::fromLocalFile(downloads + QStringLiteral("/fine.gpx")),
            QUrl::fromLocalFile(downloads + QStringLiteral("/folder.gpx")) });
        QTRY_COMPARE(shownText(window, QStringLiteral("alertTitle")), QStringLiteral("Import Failed"));
        QCOMPARE(shownText(window, QStringLiteral("alertMessage")),
            QStringLiteral("2 files were not imported:\n\n"
                           "The file \"pipe.gpx\" couldn't be imported because it is a named pipe (FIFO), not a file.\n"
                           "The file \"folder.gpx\" couldn't be imported because it is a folder, not a file."));
        // The alert is still open at this point: the good file is imported without waiting for the
        // user to dismiss it.
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryGPXRow_fine.gpx")));
        saveScreenshot(window, QStringLiteral("library-gpx-import-refused"));
        click(window, findShownItem(window, QStringLiteral("alertButton_OK")));
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("alertTitle")));
        QVERIFY2(!watch.wasOpened(), "the FIFO was opened");
        // The home folder is shared, and the next test starts by expecting the empty view of the
        // library, so both files are taken out again.
        QVERIFY(QFile::remove(files->rootPath() + QStringLiteral("/broken.gpx")));
        QVERIFY(QFile::remove(files->rootPath() + QStringLiteral("/fine.gpx")));
    }

    void importPreviewAndSaveOnDeviceWithTrips()
    {
        wl::test::SimulatedNavigator navigator;
        // The description file makes this navigator known as a particular device, and the
        // .System/Trips folder gives the trips a place to go. Both are put in before the navigator
        // is activated.
        navigator.addFile(QStringLiteral("Garmin/GarminDevice.xml"),
            wl::test::readFile(wl::test::fixturePath(QStringLiteral("device/zumo-xt2~hand.xml"))));
        navigator.addFolder(QStringLiteral(".System/Trips"));
        navigator.activate();
        wl::ExtractedDeviceData data;
        data.insertProfile({ 5, 1005, QStringLiteral("Scout"), 0, QStringLiteral("00112233445566778899AABBCCDDEEFF"), 9, 2 });
        // The shared manager is used because the window is not handed one by the test. The data is
        // stored before the send; without it a save with trips is refused as a whole.
        wl::test::awaitTask(wl::ReferenceTripManager::shared().storeDeviceData(
            data, kDeviceId, QStringLiteral("zumo XT2"), wl::GarminDeviceType::zumoXT2, std::nullopt));
        // The source is kept in a folder of its own, apart from the library, so that the later
        // comparison is between the imported copy sent to the navigator and the file it came from.
        const QString source = m_home.filePath(QStringLiteral("Downloads/alps.gpx"));
        QVERIFY(QDir().mkpath(QFileInfo(source).absolutePath()));
        wl::test::writeFile(source, wl::test::readFile(wl::test::fixturePath(QStringLiteral("gpx/alps-ride~hand.gpx"))));

        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine);
        QVERIFY(window);
        auto* appState = window->findChild<wl::AppState*>(QStringLiteral("appState"));
        auto* trips = window->findChild<wl::TripListViewModel*>(QStringLiteral("tripListViewModel"));
        auto* files = window->findChild<wl::LibraryGPXFilesViewModel*>(QStringLiteral("libraryGPXFilesViewModel"));
        auto* map = window->findChild<wl::MapViewModel*>(QStringLiteral("mapViewModel"));
        auto* chooser = window->findChild<wl::DialogFileChooser*>(QStringLiteral("fileChooser"));
        auto* toolbar = window->findChild<wl::MainToolbarViewModel*>(QStringLiteral("mainToolbarViewModel"));
        QVERIFY(appState && trips && files && map && chooser && toolbar);

        // The navigator is the window's source: over MTP, with its system folder.
        QVERIFY(wl::test::loadOverMTP(window, trips));
        // Trips are offered a place only in the system folder, so the save with trips below
        // depends on this.
        QVERIFY(trips->isSystemFolderAvailable());

        // Library > GPX Files.
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("libraryRow_gpxFiles"))));
        click(window, findItem(window, QStringLiteral("libraryRow_gpxFiles")));
        QTRY_COMPARE(appState->selectedLibraryAreaText(), QStringLiteral("gpxFiles"));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryGPXEmpty")));
        QCOMPARE(shownText(window, QStringLiteral("pathSegment_0")), QStringLiteral("GPX Files"));
        saveScreenshot(window, QStringLiteral("library-gpx-empty"));

        // "Import GPX File..." through the open panel.
        click(window, findShownItem(window, QStringLiteral("importGPXFileButton")));
        QTRY_VERIFY(chooser->property("isWaiting").toBool());
        chooser->acceptAll({ QUrl::fromLocalFile(source) });
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryGPXRow_alps.gpx")));
        // Its content symbols arrive from the background analysis: waypoints, routes, tracks.
        QTRY_COMPARE(files->listedContentTypes(QStringLiteral("alps.gpx")),
            std::optional<wl::GPXContentTypes>(wl::GPXContentTypes { true, true, true }));

        // A click looks at the file on the map.
        QCOMPARE(toolbar->enabledButtonIds(), (QStringList { "libraryNewFolder" }));
        click(window, findShownItem(window, QStringLiteral("libraryGPXRow_alps.gpx")));
        QTRY_COMPARE(map->explorePolylinesValue().size(), 3);
        QTRY_COMPARE(toolbar->enabledButtonIds(),
            (QStringList { "libraryNewFolder", "libraryDeleteSelected", "librarySaveOnDevice" }));
        saveScreenshot(window, QStringLiteral("library-gpx-selected"));

        // A double-click opens its preview; a chosen item shows beside the map.
        QVERIFY(QQuickTest::qWaitForPolish(window));
        QTest::mouseDClick(window, Qt::LeftButton, {},
            wl::test::centreOf(findShownItem(window, QStringLiteral("libraryGPXRow_alps.gpx"))));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryGPXPreviewList")));
        QCOMPARE(shownText(window, QStringLiteral("previewTitle")), QStringLiteral("alps.gpx"));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("previewRow_4")));
        // The third row, counted from zero, is a route. The toolbar and the route-point table
        // checked next depend on this choice.
        click(window, findShownItem(window, QStringLiteral("previewRow_2")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("gpxPreviewDetailView")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("toolbar_toggleMapVisibility")));
        // The chosen item is a route: the toolbar offers the layout toggles and the planner.
        QCOMPARE(toolbar->buttonIds(),
            (QStringList { "toggleMapVisibility", "toggleLayoutOrientation", "openInKurviger" }));
        // The details have slid in whole before the picture is taken.
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("detailContainer"))->property("animating").toBool());
        saveScreenshot(window, QStringLiteral("library-gpx-preview"));
        // The route-point table's columns keep their least widths and grow within their limits:
        // Position up to 180, Routing up to 150, the Waypoint column takes the rest. The table
        // scrolls sideways only while the details are narrower than the least widths side by
        // side, and then its last column stands whole in view at its end.
        const auto checkColumns = [&](const QString& state) {
            QVERIFY(QQuickTest::qWaitForPolish(window));
            QQuickItem* table = findShownItem(window, QStringLiteral("routePointTable"));
            QVERIFY(table);
            const QVariantList widths = table->property("columnWidths").toList();
            QCOMPARE(widths.size(), 6);
            // Listed from Waypoint to Hills; together they come to 570, the least width of the
            // columns side by side. In the list of greatest widths a zero means that no upper
            // limit is checked.
            const QList<qreal> least { 150, 150, 120, 50, 50, 50 };
            const QList<qreal> greatest { 0, 180, 150, 0, 0, 0 };
            for (qsizetype column = 0; column < widths.size(); ++column) {
                const qreal width = widths.at(column).toReal();
                const QString what = QStringLiteral("%1: column %2 is %3 wide").arg(state).arg(column).arg(width);
                QVERIFY2(width >= least.at(column), qPrintable(what));
                QVERIFY2(greatest.at(column) == 0 || width <= greatest.at(column), qPrintable(what));
            }
            // Scrolling is wanted exactly when the least widths do not fit. The comparison below
            // allows half a pixel, so that rounding in the layout does not count as a table wider
            // than its view.
            const bool scrolls = table->property("leastTableWidth").toReal() > table->width();
            QCOMPARE(table->property("contentWidth").toReal() > table->width() + 0.5, scrolls);
            if (!scrolls)
                return;
            QVERIFY(isShown(findItem(window, QStringLiteral("routePointTableSideways"))));
            // The furthest scroll position is the content's width less the visible width: content
            // of 570 in a table 400 wide gives 170. The positions are read after the next polish,
            // when the columns have moved.
            table->setProperty("contentX", table->property("contentWidth").toReal() - table->width());
            QVERIFY(QQuickTest::qWaitForPolish(window));
            QHash<QString, QQuickItem*> titles;
            // A std::function is used because the lambda calls itself, which one held by auto
            // could not do by name. It walks the visual children, since items made by a view need
            // not be object children of the table.
            const std::function<void(QQuickItem*)> find = [&](QQuickItem* item) {
                const QString text = item->property("text").toString();
                if (isShown(item) && QStringList { "Routing", "Scenic", "Popular", "Hills" }.contains(text))
                    titles.insert(text, item);
                for (QQuickItem* child : item->childItems())
                    find(child);
            };
            find(table);
            // All four titles must be found while scrolled to the end. This also guards the checks
            // below, which would say little if a title were missing.
            QCOMPARE(titles.size(), 4);
            // The implicit width is what the text needs and the width is what it was given, so a
            // title that is cut off or elided fails here.
            for (QQuickItem* title : std::as_const(titles))
                QVERIFY2(title->implicitWidth() <= title->width(), qPrintable(title->property("text").toString()));
            QQuickItem* hills = titles.value(QStringLiteral("Hills"));
            // The title's rectangle is turned into the table's coordinates, where 0 is the left
            // edge of the view and the table's width the right one. Both ends have to lie inside.
            const QRectF column = hills->mapRectToItem(table, QRectF(0, 0, hills->width(), hills->height()));
            QVERIFY2(column.left() >= 0 && column.right() <= table->width() + 0.5,
                qPrintable(QStringLiteral("%1..%2 of %3").arg(column.left()).arg(column.right()).arg(table->width())));
            saveScreenshot(window, QStringLiteral("library-gpx-preview-scrolled"));
            // Scrolled back so that the second run and the later pictures start from the left edge
            // again.
            table->setProperty("contentX", 0);
        };
        checkColumns(QStringLiteral("default size"));
        // Wider, the details have room for every column.
        const QSize defaultSize = window->size();
        // The width is far more than the columns need, so the second run takes the branch without
        // scrolling.
        window->resize(2200, window->height());
        QTRY_COMPARE(window->width(), 2200);
        // The window reaches its new size before the table does, so the table is waited for
        // separately.
        QTRY_VERIFY(findShownItem(window, QStringLiteral("routePointTable"))->width()
            >= findShownItem(window, QStringLiteral("routePointTable"))->property("leastTableWidth").toReal());
        checkColumns(QStringLiteral("2200 wide"));
        saveScreenshot(window, QStringLiteral("library-gpx-preview-wide"));
        // The rest of the test runs at the size it began with, and its pictures are taken at that
        // size.
        window->resize(defaultSize);
        QTRY_COMPARE(window->size(), defaultSize);
        click(window, findShownItem(window, QStringLiteral("previewBackButton")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryGPXBrowser")));

        // Save on Device with trips.
        click(window, findShownItem(window, QStringLiteral("libraryGPXRow_alps.gpx")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("toolbar_librarySaveOnDevice")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("toolbar_librarySaveOnDevice"))->isEnabled());
        // Taken just before the save, so the count after it shows everything the transfer left on
        // the navigator.
        const QStringList before = navigatorFiles(navigator);
        click(window, findShownItem(window, QStringLiteral("toolbar_librarySaveOnDevice")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("saveSheetSave")));
        QCOMPARE(shownText(window, QStringLiteral("saveSheetTitle")), QStringLiteral("Save \"alps.gpx\" on Device"));
        QCOMPARE(shownText(window, QStringLiteral("saveSheetDestination")), QStringLiteral("Destination: GPX"));
        click(window, findShownItem(window, QStringLiteral("saveSheetGenerateTrips")));
        // The tick has to be in effect before Save is clicked, or the file would go without its
        // trips.
        QTRY_VERIFY(findShownItem(window, QStringLiteral("saveSheetGenerateTrips"))->property("checked").toBool());
        saveScreenshot(window, QStringLiteral("library-gpx-save-sheet"));
        click(window, findShownItem(window, QStringLiteral("saveSheetSave")));
        // The transfer runs through the engine and takes several steps, so it gets 30 seconds in
        // place of the usual 5.
        QTRY_COMPARE_WITH_TIMEOUT(shownText(window, QStringLiteral("saveSheetResult")),
            QStringLiteral("GPX file and 2 trip files saved to device."), 30000);
        QTRY_VERIFY(findShownItem(window, QStringLiteral("saveSheetDone")));
        saveScreenshot(window, QStringLiteral("library-gpx-saved"));

        QCOMPARE(wl::test::readFile(navigator.storagePath() + QStringLiteral("/GPX/alps.gpx")), wl::test::readFile(source));
        const QStringList tripFiles
            = QDir(navigator.storagePath() + QStringLiteral("/.System/Trips")).entryList({ "*.trip" }, QDir::Files);
        // The trips folder was empty when the test began, so both files found come from this save.
        // Their names are not checked, because the number source is not fixed here as it is in the
        // view model's own tests.
        QCOMPARE(tripFiles.size(), 2);
        for (const QString& name : tripFiles) {
            const wl::ParsedTripFile parsed = wl::TripFileParser::parseSummary(
                wl::test::readFile(navigator.storagePath() + QStringLiteral("/.System/Trips/") + name), name);
            QVERIFY2(parsed.name.endsWith(QStringLiteral(" - Trip")), qPrintable(parsed.name));
        }
        // One GPX file and two trips make three. A trial upload left behind would make the count
        // four.
        QCOMPARE(navigatorFiles(navigator).size(), before.size() + 3);
        click(window, findShownItem(window, QStringLiteral("saveSheetDone")));
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("saveSheetDone")));

        // A custom folder typed with a slash: before the save the sheet names the one folder
        // at the top of the navigator that the file goes into, and the outcome names it too.
        click(window, findShownItem(window, QStringLiteral("toolbar_librarySaveOnDevice")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("saveSheetCustomFolder")));
        click(window, findShownItem(window, QStringLiteral("saveSheetCustomFolder")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("saveSheetFolderName")));
        click(window, findShownItem(window, QStringLiteral("saveSheetFolderName")));
        // The field already holds "GPX". The cursor is sent to the end so that the typed text is
        // appended, giving "GPX/Alps 2026"; a click alone leaves it where the mouse landed.
        QTest::keyClick(window, Qt::Key_End);
        wl::test::typeText(window, QStringLiteral("/Alps 2026"));
        QTRY_COMPARE(shownText(window, QStringLiteral("saveSheetFolderName")), QStringLiteral("GPX/Alps 2026"));
        QTRY_COMPARE(shownText(window, QStringLiteral("saveSheetCustomFolderNote")),
            QStringLiteral("Saves into the folder \u201CGPXAlps 2026\u201D at the top of the device. A folder name "
                           "cannot hold \u201C/\u201D, so no folder is made inside another."));
        saveScreenshot(window, QStringLiteral("library-gpx-save-sheet-custom-folder"));
        click(window, findShownItem(window, QStringLiteral("saveSheetSave")));
        // The outcome mentions no trips: the tick from the first save is not carried over when the
        // sheet opens again.
        QTRY_COMPARE_WITH_TIMEOUT(shownText(window, QStringLiteral("saveSheetResult")),
            QStringLiteral("GPX file saved to device. The GPX file is in the folder \u201CGPXAlps 2026\u201D."), 30000);
        QCOMPARE(wl::test::readFile(navigator.storagePath() + QStringLiteral("/GPXAlps 2026/alps.gpx")),
            wl::test::readFile(source));
        click(window, findShownItem(window, QStringLiteral("saveSheetDone")));
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("saveSheetDone")));

        // The engine's uploads fail while the app runs: the navigator stays as it is.
        navigator.setFaults(QJsonObject { { "uploadFails", QJsonArray { "*" } } });
        navigator.activate();
        const QStringList saved = navigatorFiles(navigator);
        click(window, findShownItem(window, QStringLiteral("toolbar_librarySaveOnDevice")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("saveSheetSave")));
        // The sheet must open without the outcome of the previous save, otherwise the wait below
        // could be answered by an old text.
        QVERIFY(!findShownItem(window, QStringLiteral("saveSheetResult")));
        click(window, findShownItem(window, QStringLiteral("saveSheetGenerateTrips")));
        click(window, findShownItem(window, QStringLiteral("saveSheetSave")));
        QTRY_VERIFY_WITH_TIMEOUT(
            shownText(window, QStringLiteral("saveSheetResult")).startsWith(QStringLiteral("Transfer failed: ")),
            30000);
        QVERIFY(!shownText(window, QStringLiteral("saveSheetResult")).contains(QStringLiteral("Saved on the device")));
        QVERIFY(
            shownText(window, QStringLiteral("saveSheetResult")).contains(QStringLiteral("nothing was changed on it")));
        // Save is still offered after a failure, so the user can try again without opening the
        // sheet anew.
        QVERIFY(findShownItem(window, QStringLiteral("saveSheetSave")));
        saveScreenshot(window, QStringLiteral("library-gpx-save-failed"));
        // The listing compares names alone. The file that this save would have replaced is
        // therefore also compared by its bytes.
        QCOMPARE(navigatorFiles(navigator), saved);
        QCOMPARE(wl::test::readFile(navigator.storagePath() + QStringLiteral("/GPX/alps.gpx")), wl::test::readFile(source));
    }

    // The file the library shows stays on the map while it stays selected: a new source
    // clears the navigator's items from the map, not the library's, both for the file looked
    // at and for its opened preview.
    void theLibrarysFileStaysDrawnAfterASourceChange()
    {
        wl::test::SimulatedNavigator navigator;
        // A GPX folder and no .System folder: this navigator has no place for trips, which decides
        // the area the window opens in.
        navigator.addFolder(QStringLiteral("GPX"));
        navigator.activate();
        // The same ride under another name, because alps.gpx from the test before is still in the
        // shared library.
        const QString source = m_home.filePath(QStringLiteral("Downloads/dolomites.gpx"));
        QVERIFY(QDir().mkpath(QFileInfo(source).absolutePath()));
        wl::test::writeFile(source, wl::test::readFile(wl::test::fixturePath(QStringLiteral("gpx/alps-ride~hand.gpx"))));
        QTemporaryDir tripFolder;

        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine);
        QVERIFY(window);
        auto* appState = window->findChild<wl::AppState*>(QStringLiteral("appState"));
        auto* trips = window->findChild<wl::TripListViewModel*>(QStringLiteral("tripListViewModel"));
        auto* files = window->findChild<wl::LibraryGPXFilesViewModel*>(QStringLiteral("libraryGPXFilesViewModel"));
        auto* map = window->findChild<wl::MapViewModel*>(QStringLiteral("mapViewModel"));
        auto* chooser = window->findChild<wl::DialogFileChooser*>(QStringLiteral("fileChooser"));
        QVERIFY(appState && trips && files && map && chooser);
        // The navigator is loaded first so that the later folders count as a change of source and
        // not as the first one.
        QVERIFY(wl::test::loadOverMTP(window, trips));
        // A navigator without its system folder opens in its Routes area.
        QTRY_COMPARE(appState->selectedAreaText(), QStringLiteral("routes"));

        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("libraryRow_gpxFiles"))));
        click(window, findItem(window, QStringLiteral("libraryRow_gpxFiles")));
        QTRY_COMPARE(appState->selectedLibraryAreaText(), QStringLiteral("gpxFiles"));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("importGPXFileButton")));
        click(window, findShownItem(window, QStringLiteral("importGPXFileButton")));
        QTRY_VERIFY(chooser->property("isWaiting").toBool());
        chooser->acceptAll({ QUrl::fromLocalFile(source) });
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryGPXRow_dolomites.gpx")));
        click(window, findShownItem(window, QStringLiteral("libraryGPXRow_dolomites.gpx")));
        QTRY_COMPARE(map->explorePolylinesValue().size(), 3);
        // The number of markers is noted, not fixed, since what matters is that it stays the same
        // after each change of source.
        const int markers = map->exploreAnnotationsValue().size();

        // Another source while the navigator's Routes area is the one stored: the window stores
        // the trips, and the library, which needs no navigator, stays shown with its file
        // selected and drawn.
        const auto changeSource = [&](const QTemporaryDir& folder) {
            wl::test::writeFile(folder.filePath(QStringLiteral("ride.trip")),
                wl::test::readFile(wl::test::fixturePath(QStringLiteral("trip/xt2-two-points~hand.trip"))));
            const int handled = wl::test::handledSourceChanges(window);
            trips->loadDirectory(QUrl::fromLocalFile(folder.path()));
            QTRY_VERIFY_WITH_TIMEOUT(wl::test::handledSourceChanges(window) > handled, 20000);
        };
        changeSource(tripFolder);
        // A failed check inside the lambda leaves the lambda alone, so the test has to ask for the
        // failure itself and stop here.
        if (QTest::currentTestFailed())
            return;
        // The stored area moved from routes to trips, which shows that the window did react to the
        // new source while the library stayed in front.
        QCOMPARE(appState->selectedAreaText(), QStringLiteral("trips"));
        QCOMPARE(appState->selectedLibraryAreaText(), QStringLiteral("gpxFiles"));
        QVERIFY(findShownItem(window, QStringLiteral("libraryGPXRow_dolomites.gpx")));
        // The selected path is optional; an empty string stands in for no selection, so a lost
        // selection fails the check in the ordinary way.
        QVERIFY(files->selectedFilePath().value_or(QString()).endsWith(QStringLiteral("/dolomites.gpx")));
        // Waits, because the map may be drawn again after the change; the markers are compared
        // once the lines are back.
        QTRY_COMPARE(map->explorePolylinesValue().size(), 3);
        QCOMPARE(map->exploreAnnotationsValue().size(), markers);

        // Another source while the trips are stored: the library stays shown, the file drawn.
        QTemporaryDir otherFolder;
        changeSource(otherFolder);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(appState->selectedLibraryAreaText(), QStringLiteral("gpxFiles"));
        QVERIFY(files->selectedFilePath().value_or(QString()).endsWith(QStringLiteral("/dolomites.gpx")));
        QCOMPARE(map->explorePolylinesValue().size(), 3);
        QCOMPARE(map->exploreAnnotationsValue().size(), markers);
        saveScreenshot(window, QStringLiteral("library-gpx-after-source-change"));

        // The opened preview, likewise.
        QVERIFY(QQuickTest::qWaitForPolish(window));
        QTest::mouseDClick(window, Qt::LeftButton, {},
            wl::test::centreOf(findShownItem(window, QStringLiteral("libraryGPXRow_dolomites.gpx"))));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryGPXPreviewList")));
        QTRY_COMPARE(map->explorePolylinesValue().size(), 3);
        // Goes back to the first folder, which is again a different source from the current one.
        // The preview must survive the change just as the selected row did.
        changeSource(tripFolder);
        QVERIFY(findShownItem(window, QStringLiteral("libraryGPXPreviewList")));
        QCOMPARE(map->explorePolylinesValue().size(), 3);
    }
};

QTEST_MAIN(LibraryMainWindowTest)
#include "tst_LibraryMainWindow.moc"
