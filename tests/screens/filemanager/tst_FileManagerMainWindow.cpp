// The File Manager area in the real main window: reachable from the sidebar for an MTP
// source, it finds the navigator (a simulated one, through the real engine library) and
// lists its storage.
#include "app/AppState.h"
#include "app/SidebarViewModel.h"
#include "screens/common/DialogFileChooser.h"
#include "screens/filemanager/FileManagerViewModel.h"
#include "tests/engine/SimulatedNavigator.h"
#include "tests/screens/filemanager/FileManagerCells.h"
#include "tests/screens/common/ScriptedFileChooser.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QSignalSpy>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

#include <algorithm>

namespace {

using wl::test::isInside;

using wl::test::findItem;
using wl::test::isShown;

// Clicks the centre of the item through the window, as a user would. The layout is settled first,
// because the position is worked out from the item's current size and place. A null item fails the
// check, but by default that check only returns from this helper: the calling test runs on with
// the failure recorded.
void clickItem(QQuickWindow* window, QQuickItem* item)
{
    QVERIFY(item);
    QVERIFY(QQuickTest::qWaitForPolish(window));
    QTest::mouseClick(
        window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

// The window's File Manager area, entered for the navigator's MTP source, once its root lists.
wl::FileManagerViewModel* enterFileManager(QQuickWindow* window)
{
    auto* appState = window->findChild<wl::AppState*>(QStringLiteral("appState"));
    auto* sidebar = window->findChild<wl::SidebarViewModel*>(QStringLiteral("sidebarViewModel"));
    auto* model = window->findChild<wl::FileManagerViewModel*>(QStringLiteral("fileManagerViewModel"));
    // Callers get null for each step that does not work out and check it themselves, since the
    // QVERIFY macros cannot be used in a function that returns a value.
    if (!appState || !sidebar || !model)
        return nullptr;
    sidebar->setActiveSource(QStringLiteral("mtp"));
    // The sidebar needs a moment to show the row after the source changes, so the click waits for
    // it.
    if (!QTest::qWaitFor([&] { return isShown(findItem(window, QStringLiteral("areaRow_fileManager"))); }))
        return nullptr;
    clickItem(window, findItem(window, QStringLiteral("areaRow_fileManager")));
    // An empty root counts as not listed here, so the navigator needs at least one entry in its
    // root; without one this waits the full 15 seconds and returns null.
    if (!QTest::qWaitFor([&] { return model->isFolderListed() && !model->items().empty(); }, 15000))
        return nullptr;
    return model;
}

// Null while the folder is loading or the cell still belongs to an earlier listing, so callers
// poll it. Fetch the cell again after each listing and do not keep the pointer.
QQuickItem* nameCell(QQuickWindow* window, wl::FileManagerViewModel* model, const QString& name)
{
    return wl::test::shownNameCell(window, *model, name);
}

// A button that is missing or hidden counts as not enabled. A negative check therefore also passes
// when the button is gone, which is why the tests first wait for it to be enabled.
bool isEnabledButton(QQuickWindow* window, const QString& name)
{
    QQuickItem* button = findItem(window, name);
    return button && isShown(button) && button->isEnabled();
}

} // namespace

// Each test makes its own navigator and its own main window, and declares the navigator before the
// engine so that the window is torn down while the navigator still exists. The home folder is
// shared by the tests, so files and folders one test writes there are still present in the next.
class FileManagerMainWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    // Runs once before the tests, so the home folder is set before the first window opens.
    void initTestCase()
    {
        wl::test::failOnWarnings();
        wl::test::useWindowHome(m_home);
    }

    // Goes from the sidebar to a listed storage by mouse, without the helpers below the model's
    // surface, and then checks that moving to another area drops the device.
    void theAreaIsReachableAndListsTheNavigator()
    {
        wl::test::SimulatedNavigator navigator;
        navigator.addFolder("GPX");
        navigator.addFile("readme.txt", "x");
        navigator.activate();

        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine);
        QVERIFY(window);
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
        // Cells are named by row and column, both from zero. The navigator holds two entries, GPX
        // and readme.txt, so the Name cell of row 1 is the second one and its presence means that
        // both are listed.
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(window, QStringLiteral("cell_1_0"))), 15000);
        // The first crumb carries the navigator's name; an opened folder follows as crumbLabel_1.
        QCOMPARE(
            findItem(window, QStringLiteral("crumbLabel_0"))->property("text").toString(), QStringLiteral("zumo XT2"));

        const QString folder = qEnvironmentVariable("WL_SCREENSHOTS");
        QVERIFY(QDir().mkpath(folder));
        // The picture is taken only once pending layout is done, so it does not catch a half
        // arranged window.
        QVERIFY(QQuickTest::qWaitForPolish(window));
        QVERIFY(window->grabWindow().save(folder + QStringLiteral("/filemanager-main-window.png")));

        // Leaving the area closes the file manager's session.
        QObject* model = window->findChild<QObject*>(QStringLiteral("fileManagerViewModel"));
        QVERIFY(model);
        // Checked before leaving, as the later wait for no device would prove nothing if there had
        // never been one.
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
        QQuickWindow* window = wl::test::openMainWindow(engine);
        QVERIFY(window);
        auto* appState = window->findChild<wl::AppState*>(QStringLiteral("appState"));
        auto* sidebar = window->findChild<wl::SidebarViewModel*>(QStringLiteral("sidebarViewModel"));
        auto* model = window->findChild<wl::FileManagerViewModel*>(QStringLiteral("fileManagerViewModel"));
        QVERIFY(appState && sidebar && model);
        // The layout is set for this area before it is entered, so the checks on columns and on
        // the details beside the map do not depend on a stored or default mode.
        appState->setLayoutMode(wl::LayoutMode::sideBySide, wl::DeviceArea::fileManager);

        sidebar->setActiveSource(QStringLiteral("mtp"));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("areaRow_fileManager"))));
        clickItem(window, findItem(window, QStringLiteral("areaRow_fileManager")));
        QTRY_COMPARE(appState->selectedAreaText(), QStringLiteral("fileManager"));
        // Waits on the model and not on a table cell, because the file is opened below by its id
        // and no cell is clicked.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::any_of(model->items().cbegin(), model->items().cend(),
                [](const wl::FileManagerItem& item) { return item.name == QLatin1String("ride.gpx"); }),
            15000);
        QQuickItem* contentColumn = findItem(window, QStringLiteral("contentColumn"));
        QQuickItem* detailColumn = findItem(window, QStringLiteral("detailColumn"));
        QVERIFY(contentColumn && detailColumn);
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("fileManagerView"))));
        QVERIFY(isInside(findItem(window, QStringLiteral("fileManagerView")), detailColumn));
        // With the browser open neither the content column nor the map is visible; both are
        // checked again after the preview opens, when they must be.
        QVERIFY(!isShown(contentColumn));
        QVERIFY(!isShown(findItem(window, QStringLiteral("detailMap"))));

        QString rideId;
        for (const wl::FileManagerItem& item : model->items()) {
            if (item.name == QLatin1String("ride.gpx"))
                rideId = item.id;
        }
        // Opens the file through the model, which takes ids and not names, hence the lookup above.
        model->activateRows({ rideId });
        // Row 1 is the second row of the preview, so this needs a file with at least two items and
        // waits until both are listed.
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(window, QStringLiteral("previewRow_1"))), 15000);
        QQuickItem* list = findItem(window, QStringLiteral("gpxPreviewListView"));
        QVERIFY(isInside(list, contentColumn));
        QVERIFY(isShown(contentColumn));
        // The browser must be gone from the item tree, not just hidden: the lookup itself has to
        // come back empty.
        QTRY_VERIFY(!findItem(window, QStringLiteral("fileManagerView")));
        QVERIFY(isShown(findItem(window, QStringLiteral("detailMap"))));
        // No item has been chosen yet, so the details pane stays closed while the map is already
        // there.
        QVERIFY(!isShown(findItem(window, QStringLiteral("detailPanel"))));

        clickItem(window, findItem(window, QStringLiteral("previewRow_0")));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("gpxPreviewDetailView"))));
        QQuickItem* detail = findItem(window, QStringLiteral("gpxPreviewDetailView"));
        QVERIFY(isInside(detail, findItem(window, QStringLiteral("detailPanel"))));
        // Waits for the pane to be fully opaque, so that the picture below does not show it half
        // faded in.
        QTRY_COMPARE(detail->opacity(), 1.0);
        QVERIFY(isShown(findItem(window, QStringLiteral("detailMap"))));
        // Both left edges are mapped to the scene, since the two items may have different parents
        // and their own x values could not be compared. The map has to start to the left of the
        // details.
        QVERIFY(findItem(window, QStringLiteral("detailMap"))->mapToScene({}).x() < detail->mapToScene({}).x());
        const QString folder = qEnvironmentVariable("WL_SCREENSHOTS");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QQuickTest::qWaitForPolish(window));
        QVERIFY(window->grabWindow().save(folder + QStringLiteral("/main-filemanager-preview-item.png")));

        clickItem(window, findItem(window, QStringLiteral("detailCloseButton")));
        QTRY_VERIFY(!isShown(findItem(window, QStringLiteral("detailPanel"))));
        // Closing the pane clears only the chosen item; the preview and its rows have to survive
        // it.
        QVERIFY(model->hasPreview());
        QVERIFY(model->selectedPreviewItemId().isEmpty());
        QVERIFY(isShown(findItem(window, QStringLiteral("previewRow_0"))));

        clickItem(window, findItem(window, QStringLiteral("previewBackButton")));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("fileManagerView"))));
        QTRY_VERIFY(!isShown(contentColumn));
        // Going to another area from the browser must again let go of the device.
        clickItem(window, findItem(window, QStringLiteral("areaRow_waypoints")));
        QTRY_VERIFY(!model->hasDevice());
    }

    // Faults switched on while the app runs. A folder whose listing fails shows its error
    // where its rows would be (the path names that folder, not the rows of the one before),
    // and the commands that act on the shown folder wait until a listing succeeds. A failed
    // upload's message outlives the relisting after it, until the user dismisses it.
    void failuresShowWhereTheyHappen()
    {
        wl::test::SimulatedNavigator navigator;
        navigator.addFile("GPX/ride.gpx", "<gpx/>");
        navigator.addFile("readme.txt", "x");
        navigator.activate();

        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine);
        QVERIFY(window);
        wl::FileManagerViewModel* model = enterFileManager(window);
        QVERIFY(model);
        QTRY_VERIFY(isShown(nameCell(window, model, QStringLiteral("GPX"))));
        // Establishes that the command is available in a good listing, so that finding it disabled
        // later can be put down to the failure.
        QTRY_VERIFY(isEnabledButton(window, QStringLiteral("toolbar_newFolder")));

        // The listing of GPX fails.
        navigator.setFaults(QJsonObject { { "listError", QJsonArray { "GPX" } } });
        // The navigator is already active, so the changed faults are written out before the folder
        // is opened; the later changes follow the same order.
        navigator.write();
        QVERIFY(wl::test::doubleClickNameCell(window, *model, QStringLiteral("GPX")));
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(window, QStringLiteral("errorPanel"))), 15000);
        // The path has already moved on to the folder that could not be listed: crumb 0 is the
        // navigator, crumb 1 is GPX.
        QCOMPARE(findItem(window, QStringLiteral("crumbLabel_1"))->property("text").toString(), QStringLiteral("GPX"));
        const QString listingError = findItem(window, QStringLiteral("errorText"))->property("text").toString();
        QVERIFY(!listingError.isEmpty());
        // A missing model error would become an empty string here, which cannot match because the
        // shown text was just found not to be empty.
        QCOMPARE(listingError, model->folderError().value_or(QString()));
        // Not even row 0 may be left, or the rows of the root would stand under the path of GPX.
        QVERIFY(!isShown(findItem(window, QStringLiteral("cell_0_0"))));
        // Only the first button is polled, as the toolbar may take a turn to follow the model; the
        // others are then expected to have changed along with it.
        QTRY_VERIFY(!isEnabledButton(window, QStringLiteral("toolbar_newFolder")));
        QVERIFY(!isEnabledButton(window, QStringLiteral("toolbar_uploadFiles")));
        QVERIFY(!isEnabledButton(window, QStringLiteral("toolbar_downloadSelected")));
        QVERIFY(!isEnabledButton(window, QStringLiteral("toolbar_deleteSelected")));
        // Refresh has to stay available, being the way out of the failed state that the next step
        // uses.
        QVERIFY(isEnabledButton(window, QStringLiteral("toolbar_refresh")));
        // A listing failure belongs in the panel in place of the rows; the bar is for failed
        // commands, and the two must not be mixed.
        QVERIFY(!isShown(findItem(window, QStringLiteral("commandErrorBar"))));
        wl::test::saveScreenshot(window, QStringLiteral("filemanager-listing-failed"));

        // The fault goes; "Refresh" lists the folder and the commands come back.
        navigator.setFaults({});
        navigator.write();
        clickItem(window, findItem(window, QStringLiteral("toolbar_refresh")));
        // Finding ride.gpx shows that the refresh listed GPX itself and did not fall back to the
        // root.
        QTRY_VERIFY_WITH_TIMEOUT(isShown(nameCell(window, model, QStringLiteral("ride.gpx"))), 15000);
        QVERIFY(!isShown(findItem(window, QStringLiteral("errorPanel"))));
        QTRY_VERIFY(isEnabledButton(window, QStringLiteral("toolbar_newFolder")));
        QVERIFY(isEnabledButton(window, QStringLiteral("toolbar_uploadFiles")));

        // An upload fails: its message stays after the folder is listed again.
        navigator.setFaults(QJsonObject { { "uploadFails", QJsonArray { "*.gpx" } } });
        navigator.write();
        wl::test::ScriptedFileChooser chooser;
        // The scripted chooser stands in for the window's panel, so the upload click gets its file
        // without a dialog. Its answer has to be set before that click.
        model->setFileChooserObject(&chooser);
        QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("Downloads"))));
        const QString upload = m_home.filePath(QStringLiteral("Downloads/tour.gpx"));
        wl::test::writeFile(upload, "<gpx/>");
        chooser.fileAnswers = { { QUrl::fromLocalFile(upload) } };
        // Both spies are made before the click so that no early signal is missed.
        QSignalSpy relisted(model, &wl::FileManagerViewModel::itemsChanged);
        // The flag changes twice in one upload, to true and back to false. Waiting for two signals
        // keeps the idle state before the upload from being taken for its end.
        QSignalSpy working(model, &wl::FileManagerViewModel::isOperationInProgressChanged);
        clickItem(window, findItem(window, QStringLiteral("toolbar_uploadFiles")));
        // The upload runs and ends with the folder listed again.
        QTRY_VERIFY_WITH_TIMEOUT(working.size() >= 2 && !model->isOperationInProgress() && !model->isLoading(), 15000);
        QVERIFY(!relisted.isEmpty());
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("commandErrorBar"))));
        // Only the start is compared, as the reason after the colon comes from the failure itself.
        QVERIFY(findItem(window, QStringLiteral("commandErrorText"))
                    ->property("text")
                    .toString()
                    .startsWith(QStringLiteral("Upload failed for tour.gpx: ")));
        QTRY_VERIFY(isShown(nameCell(window, model, QStringLiteral("ride.gpx"))));
        // Looks at the simulated storage directly: the failed upload must not have left a file
        // behind.
        QVERIFY(!QFileInfo::exists(navigator.storagePath() + QStringLiteral("/GPX/tour.gpx")));
        wl::test::saveScreenshot(window, QStringLiteral("filemanager-upload-failed"));

        // Browsing keeps it; the user dismisses it.
        clickItem(window, findItem(window, QStringLiteral("toolbar_refresh")));
        QTRY_VERIFY(!model->isLoading());
        QVERIFY(isShown(findItem(window, QStringLiteral("commandErrorBar"))));
        clickItem(window, findItem(window, QStringLiteral("commandErrorDismiss")));
        QTRY_VERIFY(!isShown(findItem(window, QStringLiteral("commandErrorBar"))));
        QTRY_VERIFY(isShown(nameCell(window, model, QStringLiteral("ride.gpx"))));
        // The chooser is a local object that is destroyed before the engine and its window, so the
        // model has to let go of it first.
        model->setFileChooserObject(nullptr);
    }

    // Leaving the area and coming back while a transfer still holds the old session lists the
    // navigator again; the failure of the last command is still there to be read.
    void reenteringWhileATransferRunsListsTheNavigatorAgain()
    {
        wl::test::SimulatedNavigator navigator;
        navigator.addFile("GPX/ride.gpx", "<gpx/>");
        navigator.activate();

        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine);
        QVERIFY(window);
        auto* appState = window->findChild<wl::AppState*>(QStringLiteral("appState"));
        wl::FileManagerViewModel* model = enterFileManager(window);
        QVERIFY(appState && model);
        wl::test::ScriptedFileChooser chooser;
        model->setFileChooserObject(&chooser);
        QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("Downloads"))));
        const QString upload = m_home.filePath(QStringLiteral("Downloads/tour.gpx"));
        wl::test::writeFile(upload, "<gpx/>");
        // Waits for each area to be the selected one before going on; two clicks in a row could
        // otherwise be checked against the same state. A failed wait returns from the lambda only,
        // and the test goes on.
        const auto leaveAndReturn = [&] {
            clickItem(window, findItem(window, QStringLiteral("areaRow_routes")));
            QTRY_COMPARE(appState->selectedAreaText(), QStringLiteral("routes"));
            clickItem(window, findItem(window, QStringLiteral("areaRow_fileManager")));
            QTRY_COMPARE(appState->selectedAreaText(), QStringLiteral("fileManager"));
        };

        // A failed upload: its message outlives a visit to another area.
        navigator.setFaults(QJsonObject { { "uploadFails", QJsonArray { "*.gpx" } } });
        navigator.write();
        chooser.fileAnswers = { { QUrl::fromLocalFile(upload) } };
        clickItem(window, findItem(window, QStringLiteral("toolbar_uploadFiles")));
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(window, QStringLiteral("commandErrorBar"))), 15000);
        // Kept so that the text after the return can be compared with this very message, not just
        // found to be present.
        const QString failure = model->commandErrorText();
        QVERIFY(failure.startsWith(QStringLiteral("Upload failed for tour.gpx: ")));
        leaveAndReturn();
        // The GPX cell is an entry of the root, so the return has produced a fresh listing with a
        // device, not an empty area.
        QTRY_VERIFY_WITH_TIMEOUT(isShown(nameCell(window, model, QStringLiteral("GPX"))), 15000);
        QCOMPARE(model->commandErrorText(), failure);
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("commandErrorBar"))));
        clickItem(window, findItem(window, QStringLiteral("commandErrorDismiss")));
        QTRY_VERIFY(!isShown(findItem(window, QStringLiteral("commandErrorBar"))));

        // An upload that takes its time: the area is left and entered again meanwhile.
        navigator.setFaults(QJsonObject { { "delayMilliseconds", QJsonObject { { "upload", 2000 } } } });
        // Holding the upload back by 2000 ms leaves time to switch areas twice while it is still
        // running.
        navigator.write();
        chooser.fileAnswers = { { QUrl::fromLocalFile(upload) } };
        clickItem(window, findItem(window, QStringLiteral("toolbar_uploadFiles")));
        // The transfer must have begun before the area is left, or this would only repeat the
        // plain return tested above.
        QTRY_VERIFY(model->isOperationInProgress());
        leaveAndReturn();
        // Both conditions are needed: the device has to be back and its folder listed, even though
        // the earlier transfer had not ended when the area was left.
        QTRY_VERIFY_WITH_TIMEOUT(model->hasDevice() && model->isFolderListed(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(isShown(nameCell(window, model, QStringLiteral("GPX"))), 15000);
        QVERIFY(!model->hasFolderError());
        model->setFileChooserObject(nullptr);
    }

    // The window's own panels: "Upload Files to Device" starts in the home folder and takes
    // several files; the download folder panel starts where that choice was made and
    // chooses the empty folder it shows.
    void thePanelsTakeSeveralFilesAndTheShownFolder()
    {
        wl::test::SimulatedNavigator navigator;
        navigator.addFile("GPX/ride.gpx", "<gpx/>");
        navigator.activate();
        QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("Tours"))));
        QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("Rides"))));
        // Three files with the middle one left out of the upload: choosing alps and coast tells a
        // selection of two single files from a range, which would bring bend along.
        wl::test::writeFile(m_home.filePath(QStringLiteral("Tours/alps.gpx")), "<gpx>alps</gpx>");
        wl::test::writeFile(m_home.filePath(QStringLiteral("Tours/bend.gpx")), "<gpx>bend</gpx>");
        wl::test::writeFile(m_home.filePath(QStringLiteral("Tours/coast.gpx")), "<gpx>coast</gpx>");

        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine);
        QVERIFY(window);
        wl::FileManagerViewModel* model = enterFileManager(window);
        QVERIFY(model);
        // This test keeps the window's own chooser and works its panel by mouse, unlike the tests
        // that script the answers.
        auto* chooser = window->findChild<wl::DialogFileChooser*>(QStringLiteral("fileChooser"));
        QVERIFY(chooser);
        const auto shown = [window](const QString& name) { return wl::test::findShownItem(window, name); };
        // Waits for the panel to list the named entry, because its rows arrive only after the
        // folder has been read. Returns null if the row does not turn up within the default wait.
        const auto row = [&shown](const QString& name) {
            QQuickItem* found = nullptr;
            (void)QTest::qWaitFor([&] { return (found = shown(QStringLiteral("chooserRow_") + name)) != nullptr; });
            return found;
        };

        QTRY_VERIFY(isEnabledButton(window, QStringLiteral("toolbar_uploadFiles")));
        clickItem(window, findItem(window, QStringLiteral("toolbar_uploadFiles")));
        QTRY_VERIFY(shown(QStringLiteral("chooserConfirmButton")));
        QCOMPARE(chooser->browser()->folder(), m_home.path());
        QCOMPARE(shown(QStringLiteral("chooserConfirmButton"))->property("text").toString(), QStringLiteral("Upload"));
        QVERIFY(QQuickTest::qWaitForPolish(window));
        QTest::mouseDClick(window, Qt::LeftButton, {}, wl::test::centreOf(row(QStringLiteral("Tours"))));
        QTRY_COMPARE(chooser->browser()->folder(), m_home.filePath(QStringLiteral("Tours")));
        clickItem(window, row(QStringLiteral("alps.gpx")));
        QTRY_VERIFY(shown(QStringLiteral("chooserConfirmButton"))->isEnabled());
        QVERIFY(QQuickTest::qWaitForPolish(window));
        // The Control key adds coast to the selection; a plain click would replace alps and leave
        // a count of 1 where 2 is expected.
        QTest::mouseClick(window, Qt::LeftButton, Qt::ControlModifier, wl::test::centreOf(row(QStringLiteral("coast.gpx"))));
        QTRY_COMPARE(chooser->browser()->selectedCount(), 2);
        wl::test::saveScreenshot(window, QStringLiteral("filemanager-upload-panel"));
        clickItem(window, shown(QStringLiteral("chooserConfirmButton")));
        // The root is the folder shown, so the files land directly in the storage. The wait is for
        // coast, and alps is then checked at once, which relies on the files being sent in the
        // order they are listed.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(navigator.storagePath() + QStringLiteral("/coast.gpx")), 15000);
        QVERIFY(QFileInfo::exists(navigator.storagePath() + QStringLiteral("/alps.gpx")));
        QVERIFY(!QFileInfo::exists(navigator.storagePath() + QStringLiteral("/bend.gpx")));
        // The file can exist before the operation has ended and the folder is listed again, so the
        // test waits for both before it looks for the new row.
        QTRY_VERIFY(!model->isOperationInProgress() && !model->isLoading());
        QTRY_VERIFY(nameCell(window, model, QStringLiteral("alps.gpx")));

        for (const wl::FileManagerItem& item : model->items()) {
            if (item.name == QLatin1String("alps.gpx"))
                model->setSelectedItemIds({ item.id });
        }
        // Download depends on a selection, so its button is polled after the model has been given
        // the id of alps.
        QTRY_VERIFY(isEnabledButton(window, QStringLiteral("toolbar_downloadSelected")));
        clickItem(window, findItem(window, QStringLiteral("toolbar_downloadSelected")));
        QTRY_VERIFY(shown(QStringLiteral("chooserConfirmButton")));
        // A folder panel keeps its own last folder: the upload's file panel chose in Tours,
        // no folder panel chose anywhere yet, so this one starts at home.
        QCOMPARE(chooser->browser()->folder(), m_home.path());
        QTRY_VERIFY(row(QStringLiteral("Rides")));
        QVERIFY(QQuickTest::qWaitForPolish(window));
        QTest::mouseDClick(window, Qt::LeftButton, {}, wl::test::centreOf(row(QStringLiteral("Rides"))));
        QTRY_COMPARE(chooser->browser()->folder(), m_home.filePath(QStringLiteral("Rides")));
        // The text for an empty folder means something only once the listing has ended; before
        // that, no rows may just mean not read yet.
        QTRY_VERIFY(!chooser->browser()->isListing());
        QVERIFY(shown(QStringLiteral("chooserEmptyText")));
        QCOMPARE(shown(QStringLiteral("chooserConfirmButton"))->property("text").toString(),
            QStringLiteral("Download Here"));
        // Nothing is selected in the empty folder, yet the button is enabled, because the folder
        // shown is itself the choice.
        QVERIFY(shown(QStringLiteral("chooserConfirmButton"))->isEnabled());
        wl::test::saveScreenshot(window, QStringLiteral("filemanager-download-panel"));
        clickItem(window, shown(QStringLiteral("chooserConfirmButton")));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_home.filePath(QStringLiteral("Rides/alps.gpx"))), 15000);
        // The bytes have gone from Tours to the navigator and back into Rides, so equality with
        // the text first written covers both transfers.
        QCOMPARE(wl::test::readFile(m_home.filePath(QStringLiteral("Rides/alps.gpx"))), QByteArray("<gpx>alps</gpx>"));
        QTRY_VERIFY(!shown(QStringLiteral("chooserConfirmButton")));
        // The download says where the file went.
        QTRY_VERIFY(shown(QStringLiteral("commandNoticeText")));
        // The message shows the path with the platform's own separators, so the expected text is
        // converted in the same way.
        QCOMPARE(shown(QStringLiteral("commandNoticeText"))->property("text").toString(),
            QStringLiteral("Downloaded alps.gpx to %1.").arg(QDir::toNativeSeparators(m_home.filePath(QStringLiteral("Rides")))));
        wl::test::saveScreenshot(window, QStringLiteral("filemanager-downloaded"));
    }
};

QTEST_MAIN(FileManagerMainWindowTest)
#include "tst_FileManagerMainWindow.moc"
