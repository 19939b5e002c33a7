// The file manager screen end to end over a simulated navigator: the real QML with the real
// model, driven by clicks and keys as a user would.
#include "tests/screens/common/ScriptedFileChooser.h"
#include "tests/screens/filemanager/FileManagerCells.h"
#include "tests/screens/filemanager/FileManagerFixture.h"
#include "tests/support/ScreenTestSupport.h"

#include "screens/common/AppIcons.h"
#include "screens/filemanager/FileManagerAreaController.h"
#include "screens/filemanager/FileManagerIcons.h"
#include "screens/map/MapViewModel.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

using namespace wl;
using wl::test::awaitTask;
using wl::test::FileManagerFixture;
using wl::test::readFile;
using wl::test::writeFile;

namespace {

using wl::test::centreOf;
using wl::test::findItem;
using wl::test::isShown;

void saveScreenshot(QQuickWindow* window, const QString& state)
{
    wl::test::saveScreenshot(window, QStringLiteral("filemanager-") + state);
}

QByteArray rideGPX()
{
    return wl::test::readFile(qEnvironmentVariable("WL_FIXTURES") + QStringLiteral("/filemanager/ride~hand.gpx"));
}

} // namespace

class FileManagerScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FileManagerFixture> f;
    std::unique_ptr<MapViewModel> map;
    std::unique_ptr<FileManagerAreaController> controller;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* area = nullptr;

    QQuickItem* item(const QString& name) { return findItem(window.get(), name); }
    // The one the user sees, when an earlier instance of the same item (a closed menu's)
    // may still wait for its deletion.
    QQuickItem* shownItem(const QString& name) { return wl::test::findShownItem(window.get(), name); }

    // The Name cell of the row with this name, once the table shows it.
    QQuickItem* nameCell(const QString& name) { return wl::test::shownNameCell(window.get(), *f->model, name); }

    void click(QQuickItem* target, Qt::MouseButton button = Qt::LeftButton)
    {
        QVERIFY(target);
        const QPointer<QQuickItem> guard(target);
        QVERIFY(QQuickTest::qWaitForPolish(window.get()));
        QVERIFY2(guard, "the item was deleted before it could be clicked");
        QTest::mouseClick(window.get(), button, {}, centreOf(target));
    }

    // Clicks the Name cell of the row with this name. The table makes its cells anew each
    // time the folder is listed again, and after an upload, a new folder or a delete that
    // listing can land while the window settles; a cell that went away meanwhile is looked
    // up again rather than clicked where it was.
    void clickRow(const QString& name, Qt::MouseButton button = Qt::LeftButton)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            QPointer<QQuickItem> cell;
            if (!QTest::qWaitFor([&] { return (cell = nameCell(name)) && isShown(cell); }, 2000))
                break;
            QVERIFY(QQuickTest::qWaitForPolish(window.get()));
            if (cell && isShown(cell)) {
                QTest::mouseClick(window.get(), button, {}, centreOf(cell));
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no row %1 to click").arg(name)));
    }

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void init()
    {
        f = std::make_unique<FileManagerFixture>();
        map = std::make_unique<MapViewModel>(nullptr);
        map->setAnimateCamera(false);
        f->model->setMapViewModel(map.get());
        controller = std::make_unique<FileManagerAreaController>(f->model.get());
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        window = std::make_unique<QQuickWindow>();
        window->resize(960, 640);
        wl::test::failOnQmlWarnings();
        QQmlComponent component(engine.get());
        component.setData("import Wanderloom.FileManager\nFileManagerArea {}", QUrl());
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        QObject* created = component.createWithInitialProperties(
            { { QStringLiteral("controller"), QVariant::fromValue(controller.get()) } });
        QVERIFY2(created, qPrintable(component.errorString()));
        area = qobject_cast<QQuickItem*>(created);
        QVERIFY(area);
        area->setParent(window.get());
        area->setParentItem(window->contentItem());
        area->setSize(window->size());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup()
    {
        delete area;
        area = nullptr;
        window.reset();
        engine.reset();
        controller.reset();
        f.reset();
        map.reset();
    }

    void everyIconTheScreenUsesExists()
    {
        for (const QString& name : FileManagerIcons::iconNames())
            QVERIFY2(!AppIcons().url(name).isEmpty(), qPrintable(name));
    }

    void browseUploadDownloadCreateDeleteAndPreview()
    {
        f->device.navigator.addFile("GPX/ride.gpx", rideGPX());
        f->device.navigator.addFile("GPX/notes.txt", "notes");
        f->device.navigator.addFolder("Trips");
        f->device.navigator.activate();

        // A navigator other than the accepted one: the error panel, and Retry looks again.
        f->model->setAcceptedSerial(QStringLiteral("3499999999"));
        awaitTask(f->model->loadDevice());
        QTRY_VERIFY(isShown(item("errorPanel")));
        QCOMPARE(item("errorText")->property("text").toString(), FileManagerViewModel::noDeviceMessage());
        saveScreenshot(window.get(), "error");
        f->model->setAcceptedSerial(QStringLiteral("3400000001"));
        click(item("retryButton"));
        QTRY_VERIFY(f->row("GPX"));
        QTRY_VERIFY(isShown(nameCell("GPX")));
        QVERIFY(!item("backButton")->isEnabled());
        QCOMPARE(item("crumbLabel_0")->property("text").toString(), QStringLiteral("zumo XT2"));
        QVERIFY(isShown(item("storageSwitch")));
        saveScreenshot(window.get(), "root");

        // Browse into a folder with a double click.
        QVERIFY(wl::test::doubleClickNameCell(window.get(), *f->model, QStringLiteral("GPX")));
        QTRY_COMPARE(f->model->breadcrumbNames(), (QStringList { "zumo XT2", "GPX" }));
        QTRY_VERIFY(isShown(nameCell("ride.gpx")));
        QVERIFY(item("backButton")->isEnabled());
        QVERIFY(isShown(item("crumbButton_0")));
        QCOMPARE(item("crumbLabel_1")->property("text").toString(), QStringLiteral("GPX"));

        // Upload two files through the window's chooser (the toolbar asks the area): both
        // arrive; a cancelled panel uploads nothing.
        test::ScriptedFileChooser chooser;
        f->model->setFileChooserObject(&chooser);
        const QString local = f->home() + "/Downloads/upload.gpx";
        const QString second = f->home() + "/Downloads/second.gpx";
        QDir().mkpath(f->home() + "/Downloads");
        writeFile(local, rideGPX() + "<!-- uploaded -->");
        writeFile(second, rideGPX() + "<!-- second -->");
        QVERIFY(QMetaObject::invokeMethod(area, "chooseUploadFiles"));
        QCOMPARE(chooser.requests.size(), 1);
        QVERIFY(!f->model->isOperationInProgress());
        chooser.fileAnswers = { { QUrl::fromLocalFile(local), QUrl::fromLocalFile(second) } };
        QVERIFY(QMetaObject::invokeMethod(area, "chooseUploadFiles"));
        QCOMPARE(chooser.requests.size(), 2);
        QCOMPARE(int(chooser.requests.constLast().kind), int(FileChooserRequest::Kind::openFiles));
        QCOMPARE(chooser.requests.constLast().acceptLabel, QStringLiteral("Upload"));
        QCOMPARE(chooser.requests.constLast().title, QStringLiteral("Choose files to upload to the device."));
        // No folder of its own: the chooser starts in the home folder or where the last
        // choice was made.
        QVERIFY(chooser.requests.constLast().folder.isEmpty());
        QTRY_VERIFY(isShown(item("statusBar")) || f->row("upload.gpx"));
        QTRY_VERIFY(isShown(nameCell("upload.gpx")) && isShown(nameCell("second.gpx")));
        QTRY_VERIFY(!f->model->isOperationInProgress());
        QVERIFY(!isShown(item("statusBar")));
        // The upload's end is told in the banner a download has, with where the files went.
        QTRY_VERIFY(isShown(item("commandNoticeBar")));
        QVERIFY2(item("commandNoticeText")->property("text").toString().startsWith("Uploaded 2 files to "),
            qPrintable(item("commandNoticeText")->property("text").toString()));
        saveScreenshot(window.get(), "folder");

        // Download it again into the folder chosen in the chooser: the same bytes.
        clickRow(QStringLiteral("upload.gpx"));
        QTRY_COMPARE(f->model->selectedItemIdList(), QStringList { f->row("upload.gpx")->id });
        QTemporaryDir destination;
        chooser.answers = { QUrl::fromLocalFile(destination.path()) };
        QVERIFY(QMetaObject::invokeMethod(area, "chooseDownloadFolder"));
        QCOMPARE(int(chooser.requests.constLast().kind), int(FileChooserRequest::Kind::openFolder));
        QCOMPARE(chooser.requests.constLast().acceptLabel, QStringLiteral("Download Here"));
        QVERIFY(chooser.requests.constLast().folder.isEmpty());
        QTRY_VERIFY(QFile::exists(destination.filePath("upload.gpx")) && !f->model->isOperationInProgress());
        QCOMPARE(readFile(destination.filePath("upload.gpx")), readFile(local));
        QTRY_VERIFY(isShown(item("commandNoticeBar")));
        QCOMPARE(item("commandNoticeText")->property("text").toString(),
            QStringLiteral("Downloaded upload.gpx to %1.").arg(QDir::toNativeSeparators(destination.path())));
        // Two files at once are counted; Dismiss takes the word away.
        f->model->setSelectedItemIds({ f->row("upload.gpx")->id, f->row("second.gpx")->id });
        QTemporaryDir both;
        chooser.answers = { QUrl::fromLocalFile(both.path()) };
        QVERIFY(QMetaObject::invokeMethod(area, "chooseDownloadFolder"));
        QTRY_VERIFY(QFile::exists(both.filePath("second.gpx")) && !f->model->isOperationInProgress());
        QVERIFY(QFile::exists(both.filePath("upload.gpx")));
        QTRY_COMPARE(item("commandNoticeText")->property("text").toString(),
            QStringLiteral("Downloaded 2 files to %1.").arg(QDir::toNativeSeparators(both.path())));
        saveScreenshot(window.get(), "downloaded");
        click(item("commandNoticeDismiss"));
        QTRY_VERIFY(!isShown(item("commandNoticeBar")));

        // "New Folder" (the window's toolbar asks the area): a name that is not one folder
        // name is refused with a message and never reaches the navigator.
        QVERIFY(QMetaObject::invokeMethod(area, "askNewFolder"));
        QTRY_VERIFY(shownItem("alertTextField"));
        QCOMPARE(shownItem("alertTitle")->property("text").toString(), QStringLiteral("New Folder"));
        QCOMPARE(shownItem("alertMessage")->property("text").toString(), QStringLiteral("Enter a name for the new folder."));
        QCOMPARE(shownItem("alertTextField")->property("placeholderText").toString(), QStringLiteral("Folder name"));
        shownItem("alertTextField")->forceActiveFocus();
        for (const QChar c : QStringLiteral("a/b"))
            QTest::keyClick(window.get(), c.toLatin1());
        QTRY_COMPARE(shownItem("alertTextField")->property("text").toString(), QStringLiteral("a/b"));
        click(shownItem("alertButton_Create"));
        QTRY_VERIFY(shownItem("alertButton_OK"));
        QVERIFY(shownItem("alertMessage")->property("text").toString().startsWith(
            QStringLiteral("\"a/b\" cannot be used as a name.")));
        saveScreenshot(window.get(), "new-folder-refused");
        click(shownItem("alertButton_OK"));
        QTRY_VERIFY(!shownItem("alertButton_OK"));
        QCOMPARE(f->device.deviceFolder("GPX"), (QStringList { "notes.txt", "ride.gpx", "second.gpx", "upload.gpx" }));
        QVERIFY(f->device.navigator.operations(QStringLiteral("createFolder")).isEmpty());

        // Blanks around a name go: " Tours " makes "Tours".
        QVERIFY(QMetaObject::invokeMethod(area, "askNewFolder"));
        QTRY_VERIFY(shownItem("alertTextField"));
        QCOMPARE(shownItem("alertTextField")->property("text").toString(), QString());
        shownItem("alertTextField")->forceActiveFocus();
        for (const QChar c : QStringLiteral(" Tours "))
            QTest::keyClick(window.get(), c.toLatin1());
        QTRY_COMPARE(shownItem("alertTextField")->property("text").toString(), QStringLiteral(" Tours "));
        saveScreenshot(window.get(), "new-folder");
        click(shownItem("alertButton_Create"));
        QTRY_VERIFY(isShown(nameCell("Tours")));
        QCOMPARE(f->device.deviceFolder("GPX"),
            (QStringList { "Tours", "notes.txt", "ride.gpx", "second.gpx", "upload.gpx" }));

        // Delete a file after confirming.
        clickRow(QStringLiteral("notes.txt"));
        QTRY_COMPARE(f->model->selectedItemIdList().size(), 1);
        QVERIFY(QMetaObject::invokeMethod(area, "askDelete"));
        QTRY_VERIFY(shownItem("alertButton_Delete"));
        QCOMPARE(shownItem("alertTitle")->property("text").toString(), QStringLiteral("Delete Selected Items?"));
        QCOMPARE(shownItem("alertMessage")->property("text").toString(),
            QStringLiteral("Are you sure you want to delete 1 item(s)? This cannot be undone.\n\nTo be deleted: "
                           "notes.txt."));
        saveScreenshot(window.get(), "delete-confirmation");
        click(shownItem("alertButton_Delete"));
        QTRY_VERIFY(!f->row("notes.txt") && !f->model->isOperationInProgress());
        QCOMPARE(f->device.deviceFolder("GPX"), (QStringList { "Tours", "ride.gpx", "second.gpx", "upload.gpx" }));

        // Preview the GPX file from its context menu; its items show, and the map gets them.
        // The table's cells are made anew once the folder is listed again after the delete.
        QVERIFY(QQuickTest::qWaitForPolish(window.get()));
        QTRY_VERIFY(nameCell("ride.gpx"));
        clickRow(QStringLiteral("ride.gpx"), Qt::RightButton);
        QTRY_VERIFY(shownItem("contextMenuAction"));
        QCOMPARE(shownItem("contextMenuAction")->property("text").toString(), QStringLiteral("Preview"));
        QVERIFY(QQuickTest::qWaitForPolish(window.get()));
        click(shownItem("contextMenuAction"));
        QTRY_VERIFY(isShown(item("gpxPreviewListView")));
        QTRY_VERIFY(isShown(item("previewRow_1")));
        QCOMPARE(item("previewTitle")->property("text").toString(), QStringLiteral("ride.gpx"));
        QCOMPARE(item("previewSummary_0")->property("text").toString(), QStringLiteral("48.1000, 11.5000"));
        QCOMPARE(item("previewSummary_1")->property("text").toString(), QStringLiteral("2 points"));
        QCOMPARE(map->exploreAnnotations().size(), 1);
        QCOMPARE(map->explorePolylines().size(), 1);
        QVERIFY(!isShown(item("fileManagerView")));
        click(item("previewRow_0"));
        QTRY_VERIFY(isShown(item("gpxPreviewDetailView")));
        QCOMPARE(item("detailName")->property("text").toString(), QStringLiteral("Camp"));
        QCOMPARE(item("detailLatitude")->property("text").toString(), QStringLiteral("48.100000\u00B0"));
        QCOMPARE(map->lastKnownRegion()->centre.latitude, 48.1);
        saveScreenshot(window.get(), "preview");

        // Filtering out waypoints empties their part of the list and of the map.
        click(item("filterChip_waypoint"));
        QTRY_VERIFY(!isShown(item("previewRow_1")));
        QVERIFY(map->exploreAnnotations().isEmpty());
        click(item("detailCloseButton"));
        QTRY_VERIFY(!isShown(item("gpxPreviewDetailView")));
        click(item("previewBackButton"));
        QTRY_VERIFY(isShown(item("fileManagerView")));
        QVERIFY(map->explorePolylines().isEmpty());
    }
};

QTEST_MAIN(FileManagerScreenTest)
#include "tst_FileManagerScreen.moc"
