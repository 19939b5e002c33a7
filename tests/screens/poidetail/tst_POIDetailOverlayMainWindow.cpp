// The POI detail overlay in the running main window: Library > POI, a package opened and one
// of its waypoints picked; the overlay shows it in the details pane, edits its name and
// description, takes an image from the window's open panel and saves it into the package,
// which the package store reads back; its sound plays through a fake player and stops when
// another waypoint is picked. The description's toolbar names its tags in its tooltips, and a
// tag the rider typed that is no markup shows as typed. A waypoint of a GPI file on the
// navigator shows its symbol bitmap in the symbol row's square, whatever its pixel size.
#include "FakeAudioPlayer.h"
#include "app/AppState.h"
#include "formats/poi/POIPackageStore.h"
#include "screens/common/DialogFileChooser.h"
#include "screens/librarypoi/LibraryPOIAreaViewModel.h"
#include "screens/librarypoi/POIListViewModel.h"
#include "screens/trips/TripListViewModel.h"
#include "tests/engine/SimulatedNavigator.h"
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
#include <QGuiApplication>
#include <QStyleHints>
#include <QTextDocument>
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

// The text items the user sees whose text is `text` (tooltips included: they lie on the
// window's overlay).
QList<QQuickItem*> shownTextItems(QQuickWindow* window, const QString& text)
{
    QList<QQuickItem*> found;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->inherits("QQuickText") && item->property("text").toString() == text && isShown(item))
            found.append(item);
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    walk(test::rootItem(window));
    return found;
}

// What a rich-text label shows, as plain text.
QString shownPlainText(QQuickItem* label)
{
    if (!label)
        return QStringLiteral("<not shown>");
    if (label->property("textFormat").toInt() != Qt::RichText)
        return label->property("text").toString();
    QTextDocument document;
    document.setHtml(label->property("text").toString());
    return document.toPlainText();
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
        wl::test::failOnWarnings();
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".cache"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".local/share"))));
        test::useOfflineWindowSettings();
        // A desktop whose controls follow the pointer (the offscreen platform's do not), so
        // that the tooltips show.
        QGuiApplication::styleHints()->setUseHoverEffects(true);
    }

    void cleanup() { POIAudioPlayers::setFactory({}); }

    void editsAPackageWaypointInTheDetailsPane()
    {
        const auto players = test::FakeAudioPlayer::install();
        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine, QSize(1280, 900));
        QVERIFY(window);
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
        test::awaitTask(store.attachAudio(package.waypoints.at(1).id, GuardedPath(sound), package));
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
        typeInto(window, QStringLiteral("overlayDescriptionEditor"), QStringLiteral("Open <daily>"));
        // Each button of the toolbar names its tags in its tooltip, shown as text.
        const QList<std::pair<QString, QString>> toolTips { { "htmlWrap_p", "Wrap in <p>…</p>" },
            { "htmlWrap_h1", "Wrap in <h1>…</h1>" }, { "htmlWrap_h2", "Wrap in <h2>…</h2>" },
            { "htmlWrap_h3", "Wrap in <h3>…</h3>" }, { "htmlWrap_b", "Wrap in <b>…</b>" },
            { "htmlLineBreak", "Insert <br/> at the end" } };
        for (const auto& [button, toolTip] : toolTips) {
            QTest::mouseMove(window, test::centreOf(findShownItem(window, button)));
            QTRY_VERIFY2(shownTextItems(window, toolTip).size() == 1, qPrintable(toolTip));
            QCOMPARE(shownTextItems(window, toolTip).constFirst()->property("textFormat").toInt(), int(Qt::PlainText));
        }
        saveScreenshot(window, QStringLiteral("poi-detail-overlay-window-tooltip"));
        click(window, findShownItem(window, QStringLiteral("htmlWrap_h2")));
        QTRY_COMPARE(
            shownText(window, QStringLiteral("overlayDescriptionEditor")), QStringLiteral("<h2>Open <daily></h2>"));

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
        QCOMPARE(edited.description, std::optional<QString>(QStringLiteral("<h2>Open <daily></h2>")));
        QVERIFY(edited.imageRelativePath);
        QVERIFY(QImage(saved.assetURL(*edited.imageRelativePath)->toLocalFile()).width() > 0);
        QTRY_VERIFY(findShownItem(window, QStringLiteral("poiWaypointRow_Espresso Bar")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("overlayImageCell")));
        // The heading the toolbar made, and the rider's "<daily>" as typed.
        QQuickItem* description = findShownItem(window, QStringLiteral("overlayDescription"));
        QTRY_COMPARE(shownPlainText(description), QStringLiteral("Open <daily>"));
        QCOMPARE(description->property("textFormat").toInt(), int(Qt::RichText));
        QVERIFY(description->property("text").toString().contains(QStringLiteral("<h2>")));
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

    // A waypoint of a GPI file on the navigator: its symbol bitmap, 2 by 2 or 1 by 1 pixels,
    // fills the symbol row's square.
    void showsADeviceWaypointsSymbolInTheRowsSquare()
    {
        test::SimulatedNavigator navigator;
        navigator.addFile(QStringLiteral("Garmin/GarminDevice.xml"),
            test::readFile(test::fixturePath(QStringLiteral("device/zumo-xt2~hand.xml"))));
        navigator.addFolder(QStringLiteral(".System/Trips"));
        navigator.addFile(
            QStringLiteral("POI/Two.gpi"), test::readFile(test::fixturePath(QStringLiteral("gpi/two-waypoints~hand.gpi"))));
        navigator.activate();

        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine, QSize(1200, 760));
        QVERIFY(window);
        auto* appState = window->findChild<AppState*>(QStringLiteral("appState"));
        auto* trips = window->findChild<TripListViewModel*>(QStringLiteral("tripListViewModel"));
        auto* list = window->findChild<POIListViewModel*>(QStringLiteral("poiListViewModel"));
        QVERIFY(appState && trips && list);
        QVERIFY(test::loadOverMTP(window, trips));

        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("areaRow_poi"))));
        click(window, findItem(window, QStringLiteral("areaRow_poi")));
        QTRY_COMPARE(appState->selectedAreaText(), QStringLiteral("poi"));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("poiFileRow_Two")), 20000);
        click(window, findShownItem(window, QStringLiteral("poiFileRow_Two")));
        for (const QString& name : { QStringLiteral("Fuel stop"), QStringLiteral("Pass") }) {
            QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("poiWaypointRow_") + name), 20000);
            click(window, findShownItem(window, QStringLiteral("poiWaypointRow_") + name));
            QTRY_COMPARE(shownText(window, QStringLiteral("overlayTitle")), name);
            test::settle(window);
            QQuickItem* symbol = findShownItem(window, QStringLiteral("overlaySymbolImage"));
            QVERIFY2(symbol, qPrintable(name));
            QTRY_COMPARE(symbol->property("status").toInt(), 1); // Image.Ready
            QVERIFY(QQuickTest::qWaitForPolish(window));
            QCOMPARE(symbol->width(), 40.0);
            QCOMPARE(symbol->height(), 40.0);
            QCOMPARE(symbol->property("paintedWidth").toReal(), 40.0);
            QCOMPARE(symbol->property("paintedHeight").toReal(), 40.0);
            // Beside the label, inside the details pane.
            QQuickItem* row = findShownItem(window, QStringLiteral("overlaySymbolSection"));
            QVERIFY(row && test::sceneRect(row).contains(test::sceneRect(symbol)));
        }
        saveScreenshot(window, QStringLiteral("poi-detail-overlay-window-device-symbol"));
    }
};

QTEST_MAIN(POIDetailOverlayMainWindowTest)
#include "tst_POIDetailOverlayMainWindow.moc"
