// The POI detail overlay in the running main window: Library > POI, a package opened and one
// of its waypoints picked; the overlay shows it in the details pane, edits its name and
// description, takes an image from the window's open panel and saves it into the package,
// which the package store reads back; its sound plays through a fake player and stops when
// another waypoint is picked.
#include "FakeAudioPlayer.h"
#include "app/AppState.h"
#include "app/MainWindowLoader.h"
#include "formats/poi/POIPackageStore.h"
#include "screens/common/DialogFileChooser.h"
#include "screens/librarypoi/LibraryPOIAreaViewModel.h"
#include "tests/formats/audio/AudioTestSupport.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

using namespace wl;
using wl::test::click;
using wl::test::findItem;
using wl::test::findShownItem;
using wl::test::isShown;
using wl::test::saveScreenshot;
using wl::test::shownText;

namespace {

POIPackageWaypoint waypoint(const QString& name, double latitude, double longitude)
{
    POIPackageWaypoint point;
    point.name = name;
    point.coordinate = { latitude, longitude };
    return point;
}

} // namespace

class POIDetailOverlayMainWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QTemporaryDir m_files;

    // Types at the end of a text field or editor.
    static void typeInto(QQuickWindow* window, const QString& name, const QString& typed)
    {
        QQuickItem* field = findShownItem(window, name);
        QVERIFY2(field, qPrintable(name));
        click(window, field);
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_End, Qt::ControlModifier);
        test::typeText(window, typed);
    }

private slots:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".cache"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".local/share"))));
        test::useOfflineWindowSettings();
    }

    void cleanup() { POIAudioPlayers::setFactory({}); }

    void editsAPackageWaypointInTheDetailsPane()
    {
        const auto players = test::FakeAudioPlayer::install();
        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::loadMainWindow(engine);
        QVERIFY(window);
        window->resize(1280, 900);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* appState = window->findChild<AppState*>(QStringLiteral("appState"));
        auto* library = window->findChild<LibraryPOIAreaViewModel*>(QStringLiteral("libraryPOIAreaViewModel"));
        auto* chooser = window->findChild<DialogFileChooser*>(QStringLiteral("fileChooser"));
        QVERIFY(appState && library && chooser);

        // A package in the library: two waypoints, the second with a sound.
        POIPackageStore store;
        QVERIFY(QDir().mkpath(library->rootPath()));
        POIPackage package;
        package.url = QUrl::fromLocalFile(library->rootPath() + QStringLiteral("/Cafes.wlpoi"));
        package.waypoints = { waypoint(QStringLiteral("Espresso"), 46.1, 7.1), waypoint(QStringLiteral("Bakery"), 46.2, 7.2) };
        test::awaitTask(store.save(package, package.url));
        const QString sound = m_files.filePath(QStringLiteral("bakery.wav"));
        test::writeSine(sound, 22050, 1, 0.3);
        test::awaitTask(store.attachAudio(package.waypoints.at(1).id, QUrl::fromLocalFile(sound), package));
        test::awaitTask(store.save(package, package.url));

        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("libraryRow_poi"))));
        click(window, findItem(window, QStringLiteral("libraryRow_poi")));
        QTRY_COMPARE(appState->selectedLibraryAreaText(), QStringLiteral("poi"));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryPOIRow_Cafes.wlpoi")));
        click(window, findShownItem(window, QStringLiteral("libraryPOIRow_Cafes.wlpoi")));
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier,
            test::centreOf(findShownItem(window, QStringLiteral("libraryPOIRow_Cafes.wlpoi"))));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("poiWaypointRow_Espresso")), 20000);

        // Picked in the list: the overlay shows it in the details pane, editable.
        click(window, findShownItem(window, QStringLiteral("poiWaypointRow_Espresso")));
        QTRY_COMPARE(shownText(window, QStringLiteral("overlayTitle")), QStringLiteral("Espresso"));
        QTest::qWait(700); // the details' entrance and the map's flight
        QVERIFY(isShown(findItem(window, QStringLiteral("libraryPOIDetailPane"))));
        QVERIFY(findShownItem(window, QStringLiteral("overlayDeleteButton")));
        saveScreenshot(window, QStringLiteral("poi-detail-overlay-window-read"));
        click(window, findShownItem(window, QStringLiteral("overlayEditButton")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("overlayNameField")));

        typeInto(window, QStringLiteral("overlayNameField"), QStringLiteral(" Bar"));
        QTRY_COMPARE(shownText(window, QStringLiteral("overlayTitle")), QStringLiteral("Espresso Bar"));
        typeInto(window, QStringLiteral("overlayDescriptionEditor"), QStringLiteral("Open daily"));
        click(window, findShownItem(window, QStringLiteral("htmlWrap_h2")));
        QTRY_COMPARE(
            shownText(window, QStringLiteral("overlayDescriptionEditor")), QStringLiteral("<h2>Open daily</h2>"));

        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        const QString image = m_files.filePath(QStringLiteral("terrace.png"));
        QVERIFY(picture.save(image));
        click(window, findShownItem(window, QStringLiteral("overlayImageChoose")));
        QTRY_VERIFY(chooser->isWaiting());
        chooser->accept(QUrl::fromLocalFile(image));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("overlayImageThumbnail")));
        saveScreenshot(window, QStringLiteral("poi-detail-overlay-window-edit"));

        click(window, findShownItem(window, QStringLiteral("overlaySaveButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!library->isEditingPackageWaypoint() && !library->isSavingPackage(), 20000);
        QVERIFY2(library->errorMessageText().isEmpty(), qPrintable(library->errorMessageText()));
        const POIPackage saved = test::awaitTask(store.load(package.url));
        QCOMPARE(saved.waypoints.size(), 2);
        const POIPackageWaypoint& edited = saved.waypoints.at(0);
        QCOMPARE(edited.name, QStringLiteral("Espresso Bar"));
        QCOMPARE(edited.description, std::optional<QString>(QStringLiteral("<h2>Open daily</h2>")));
        QVERIFY(edited.imageRelativePath);
        QVERIFY(QImage(saved.assetURL(*edited.imageRelativePath)->toLocalFile()).width() > 0);
        QTRY_VERIFY(findShownItem(window, QStringLiteral("poiWaypointRow_Espresso Bar")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("overlayImageCell")));
        saveScreenshot(window, QStringLiteral("poi-detail-overlay-window-saved"));

        // The other waypoint's sound plays, and stops when another waypoint is picked.
        click(window, findShownItem(window, QStringLiteral("poiWaypointRow_Bakery")));
        QTRY_COMPARE(shownText(window, QStringLiteral("overlayTitle")), QStringLiteral("Bakery"));
        QTest::qWait(700);
        click(window, findShownItem(window, QStringLiteral("overlayPlayButton")));
        QTRY_COMPARE(players->played.size(), 1);
        QVERIFY(players->played.at(0).startsWith(package.url.toLocalFile()));
        click(window, findShownItem(window, QStringLiteral("poiWaypointRow_Espresso Bar")));
        QTRY_COMPARE(shownText(window, QStringLiteral("overlayTitle")), QStringLiteral("Espresso Bar"));
        QCOMPARE(players->stops, 1);
    }
};

QTEST_MAIN(POIDetailOverlayMainWindowTest)
#include "tst_POIDetailOverlayMainWindow.moc"
