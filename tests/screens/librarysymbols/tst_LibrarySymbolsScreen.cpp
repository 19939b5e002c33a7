// The library's Symbols area in the running main window: a PNG imported through the sheet
// shows in the grid, moves to a new folder, and is then offered by the import wizard's
// symbol picker, where its folder is chosen in the mini library and the symbol picked.
#include "app/GPXImportLauncher.h"
#include "formats/trip/ReferenceTripManager.h"
#include "model/GPXImportSession.h"
#include "platform/AppFolders.h"
#include "screens/common/AppIcons.h"
#include "screens/common/DialogFileChooser.h"
#include "screens/import/WaypointStepViewModel.h"
#include "screens/import/WizardWaypointsStepViewModel.h"
#include "symbols/CustomSymbolStore.h"
#include "tests/app/ImportWizardDriver.h"
#include "tests/engine/SimulatedNavigator.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

using namespace wl;
using namespace Qt::StringLiterals;
using wl::test::click;
using wl::test::findItem;
using wl::test::findShownItem;

namespace {

bool shown(QQuickWindow* window, const QString& name)
{
    return findShownItem(window, name) != nullptr;
}

QString textOf(QQuickWindow* window, const QString& name)
{
    QQuickItem* item = findShownItem(window, name);
    return item ? item->property("text").toString() : u"<not shown: %1>"_s.arg(name);
}

CustomSymbolIndex indexOnDisk()
{
    return CustomSymbolIndex::decode(test::readFile(CustomSymbolStore::defaultStorageDirectory() + u"/index.json"_s));
}

} // namespace

class LibrarySymbolsScreenTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        wl::test::useWindowHome(m_home);
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(u".local/share"_s)));
    }

    void everyIconTheAreaUsesExists()
    {
        for (const QString& name : { u"folder"_s, u"folder.fill"_s, u"magnifyingglass"_s, u"photo"_s,
                 u"square.and.arrow.down"_s, u"folder.badge.plus"_s, u"pencil"_s, u"folder.badge.minus"_s,
                 u"arrow.forward.folder"_s, u"document.on.trash"_s, u"photo.on.rectangle.angled"_s,
                 u"exclamationmark.triangle"_s, u"arrowshape.down.circle"_s, u"doc.on.clipboard"_s,
                 u"exclamationmark.triangle.fill"_s, u"xmark.circle.fill"_s })
            QVERIFY2(!AppIcons().url(name).isEmpty(), qPrintable(name));
    }

    void importMoveAndPickASymbol()
    {
        test::SimulatedNavigator navigator;
        navigator.addFile("Garmin/GarminDevice.xml", test::readFile(test::fixturePath(u"device/zumo-xt2~hand.xml"_s)));
        navigator.activate();
        const std::optional<QString> deviceFolder = ReferenceTripManager::shared().deviceDirectory(u"3400000001"_s);
        QVERIFY(deviceFolder);
        QVERIFY(QDir().mkpath(*deviceFolder));
        test::writeFile(*deviceFolder + u"/device_data.json"_s, "{}");

        QQmlApplicationEngine engine;
        const test::ImportMainWindow main = test::openImportMainWindow(engine);
        QVERIFY(main);
        QQuickWindow* window = main.window;
        window->resize(1280, 800);

        // Library > Symbols: an empty library.
        QTRY_VERIFY(shown(window, u"libraryRow_symbols"_s));
        click(window, findShownItem(window, u"libraryRow_symbols"_s));
        QTRY_VERIFY(shown(window, u"librarySymbolsAreaView"_s));
        QTRY_VERIFY(shown(window, u"symbolGridEmptyState"_s));
        QVERIFY(!shown(window, u"contentColumn"_s));
        test::saveScreenshot(window, u"library-symbols-empty"_s);

        // Import Symbol…: the file from the open panel, its preview, then "Add to Library".
        click(window, findShownItem(window, u"importSymbolButton"_s));
        QTRY_VERIFY(shown(window, u"importSymbolView"_s));
        // The sheet covers the middle of the window: the empty grid's text is not left cut beside it.
        QVERIFY(!shown(window, u"symbolGridEmptyState"_s));
        QVERIFY(!findShownItem(window, u"addToLibraryButton"_s)->isEnabled());
        auto* chooser = window->findChild<DialogFileChooser*>(u"fileChooser"_s);
        QVERIFY(chooser);
        click(window, findShownItem(window, u"symbolDropZone"_s));
        QTRY_VERIFY(chooser->isWaiting());
        const QString picture = m_home.filePath(u"Fuel stop.png"_s);
        QVERIFY(QFile::copy(test::fixturePath(u"librarysymbols/fuel-stop~hand.png"_s), picture));
        chooser->accept(QUrl::fromLocalFile(picture));
        QTRY_COMPARE(textOf(window, u"symbolDropZoneLabel"_s), u"Fuel stop.png"_s);
        QCOMPARE(textOf(window, u"symbolNameField"_s), u"Fuel stop"_s);
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, u"addToLibraryButton"_s)->isEnabled(), 20000);
        QTRY_COMPARE(findShownItem(window, u"symbolPreviewImage"_s)->property("status").toInt(), 1); // Ready
        test::saveScreenshot(window, u"library-symbols-import-sheet"_s);
        click(window, findShownItem(window, u"addToLibraryButton"_s));
        QTRY_VERIFY(!shown(window, u"importSymbolView"_s));
        QTRY_VERIFY(shown(window, u"symbolCell_Fuel stop"_s));
        QTRY_COMPARE(findShownItem(window, u"symbolPicture"_s)->property("status").toInt(), 1); // Ready
        test::saveScreenshot(window, u"library-symbols-grid"_s);
        QCOMPARE(indexOnDisk().entries.size(), 1);
        const CustomSymbolEntry entry = indexOnDisk().entries.first();

        // A new folder, then the symbol moved into it through the move sheet.
        // The shared name prompt: "Create" before "Cancel", Return creates, the name trimmed.
        click(window, findShownItem(window, u"newFolderButton"_s));
        QTRY_VERIFY(shown(window, u"newFolderAlert"_s) || shown(window, u"alertTextField"_s));
        QTRY_VERIFY(findShownItem(window, u"alertTextField"_s)->hasActiveFocus());
        QVERIFY(findShownItem(window, u"alertButton_Create"_s)->mapToScene({}).x()
            < findShownItem(window, u"alertButton_Cancel"_s)->mapToScene({}).x());
        test::typeText(window, u" Fuel "_s);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(shown(window, u"folderRow_Fuel"_s));
        QVERIFY(test::clickOnceSettled(window, u"symbolCell_Fuel stop"_s));
        QTRY_VERIFY(shown(window, u"moveSymbolsButton"_s));
        test::saveScreenshot(window, u"library-symbols-grid-selected"_s);
        // "Rename" with the name cleared keeps the alert up and renames nothing.
        click(window, findShownItem(window, u"renameSymbolButton"_s));
        QTRY_VERIFY(shown(window, u"alertTextField"_s));
        QTRY_VERIFY(findShownItem(window, u"alertTextField"_s)->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Backspace);
        QTRY_COMPARE(textOf(window, u"alertTextField"_s), QString());
        click(window, findShownItem(window, u"alertButton_Rename"_s));
        // The press closes the alert and it opens again at once: fully open once more (no
        // entrance or exit under way), it stays.
        QObject* renameAlert = window->findChild<QObject*>(u"renameSymbolAlert"_s);
        QVERIFY(renameAlert);
        QTRY_VERIFY(renameAlert->property("opened").toBool());
        QVERIFY(shown(window, u"alertButton_Rename"_s));
        click(window, findShownItem(window, u"alertButton_Cancel"_s));
        QTRY_VERIFY(!shown(window, u"alertButton_Rename"_s));
        QCOMPARE(indexOnDisk().entries.first().name, entry.name);
        click(window, findShownItem(window, u"moveSymbolsButton"_s));
        QTRY_VERIFY(shown(window, u"moveTarget_Fuel"_s));
        QCOMPARE(textOf(window, u"moveSheetTitle"_s), u"Move to Folder"_s);
        test::saveScreenshot(window, u"library-symbols-move-sheet"_s);
        click(window, findShownItem(window, u"moveTarget_Fuel"_s));
        QTRY_VERIFY(!shown(window, u"moveTarget_Fuel"_s));
        QTRY_VERIFY(indexOnDisk().entries.first().folderId != CustomSymbolStore::rootFolderId());
        const QUuid fuel = indexOnDisk().folders.first().id;
        QCOMPARE(indexOnDisk().entries.first().folderId, fuel);
        QCOMPARE(indexOnDisk().folders.first().name, u"Fuel"_s);
        // The root shows every symbol: the moved one stays, and the move names its folder.
        QTRY_COMPARE(textOf(window, u"symbolMoveNoticeText"_s), u"Moved 1 symbol to \"Fuel\"."_s);
        QVERIFY(shown(window, u"symbolCell_Fuel stop"_s));
        QVERIFY(!shown(window, u"symbolGridEmptyState"_s));
        test::saveScreenshot(window, u"library-symbols-moved"_s);

        // The folder's view, with a folder made inside it that the symbol then moves to: the
        // folder still shows it, as one below it.
        click(window, findShownItem(window, u"folderRow_Fuel"_s));
        QTRY_VERIFY(shown(window, u"renameFolderButton"_s));
        QTRY_VERIFY(shown(window, u"symbolCell_Fuel stop"_s));
        QVERIFY(!shown(window, u"symbolMoveNotice"_s));
        click(window, findShownItem(window, u"newFolderButton"_s));
        QTRY_VERIFY(findShownItem(window, u"alertTextField"_s) && findShownItem(window, u"alertTextField"_s)->hasActiveFocus());
        test::typeText(window, u"Diesel"_s);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(indexOnDisk().folders.size(), 2);
        // The grid is made anew with the new folder, maybe just as the symbol is picked.
        QVERIFY(test::clickOnceSettled(window, u"symbolCell_Fuel stop"_s));
        QTRY_VERIFY(shown(window, u"moveSymbolsButton"_s));
        click(window, findShownItem(window, u"moveSymbolsButton"_s));
        QTRY_VERIFY(shown(window, u"moveTarget_Diesel"_s));
        click(window, findShownItem(window, u"moveTarget_Diesel"_s));
        QTRY_COMPARE(textOf(window, u"symbolMoveNoticeText"_s), u"Moved 1 symbol to \"Diesel\"."_s);
        QTRY_COMPARE(indexOnDisk().entries.first().folderId, indexOnDisk().folders.last().id);
        QVERIFY(shown(window, u"symbolCell_Fuel stop"_s));
        click(window, findShownItem(window, u"previewMode_Device"_s));
        QTRY_VERIFY(findShownItem(window, u"symbolPicture"_s)->property("source").toString().endsWith(u"_80.bmp"_s));
        QTRY_COMPARE(findShownItem(window, u"symbolPicture"_s)->property("status").toInt(), 1); // Ready
        test::saveScreenshot(window, u"library-symbols-device-preview"_s);

        // The import wizard's POI symbol picker offers it under its folder.
        QVERIFY(test::loadOverMTP(window, main.trips));
        QQuickWindow* wizard = test::openWizardFromSidebar(main);
        QVERIFY(wizard);
        const QString file = m_home.filePath(u"Alps Ride.gpx"_s);
        test::writeFile(file, test::readFile(test::fixturePath(u"gpx/alps-ride~hand.gpx"_s)));
        QVERIFY(test::chooseWizardFile(wizard, file));
        click(wizard, findShownItem(wizard, u"wizardNextButton"_s));
        QTRY_VERIFY(shown(wizard, u"wizardWaypointsStepView"_s));
        auto* page = wizard->findChild<WizardWaypointsStepViewModel*>(u"wizardWaypointsStepViewModel"_s);
        QVERIFY(page && page->step());
        click(wizard, findShownItem(wizard, u"exportAsPOI"_s));
        QTRY_VERIFY(shown(wizard, u"editPoiSymbol_0"_s));
        click(wizard, findShownItem(wizard, u"editPoiSymbol_0"_s));
        QTRY_VERIFY(shown(wizard, u"customSymbolMiniLibraryView"_s));
        QTRY_VERIFY(shown(wizard, u"miniLibraryFolder_Fuel"_s));
        QVERIFY(shown(wizard, u"miniLibraryFolder_All Symbols"_s));
        click(wizard, findShownItem(wizard, u"miniLibraryFolder_Fuel"_s));
        QTRY_VERIFY(shown(wizard, u"miniLibrarySymbol_Fuel stop"_s));
        test::saveScreenshot(wizard, u"import-wizard-custom-symbols"_s);
        click(wizard, findShownItem(wizard, u"miniLibrarySymbol_Fuel stop"_s));
        const QString reference = u"Custom:"_s + entry.id.toString(QUuid::WithoutBraces).toLower();
        QTRY_COMPARE(page->step()->waypoints().at(0).poiSymbol, std::optional<QString>(reference));
        test::saveScreenshot(wizard, u"import-wizard-custom-symbol-picked"_s);
        click(wizard, findShownItem(wizard, u"symbolPickerSelect"_s));
        QTRY_VERIFY(!shown(wizard, u"customSymbolMiniLibraryView"_s));
        QTRY_COMPARE(textOf(wizard, u"waypointPoiSymbol_0"_s), u"Fuel stop"_s);

        wizard->close();
        QTRY_VERIFY(!wizard->isVisible());
    }

    // A control click adds a symbol to the selection or takes it out; a plain click picks
    // one symbol alone.
    void controlClicksPickSeveralSymbols()
    {
        const QByteArray png = test::readFile(test::fixturePath(u"librarysymbols/fuel-stop~hand.png"_s));
        {
            const std::shared_ptr<CustomSymbolStore> store = CustomSymbolStore::shared();
            for (const QString& name : { u"Camp"_s, u"Water"_s })
                test::awaitTask(store->addEntry(name, CustomSymbolStore::rootFolderId(), false, png, "BM"));
        }
        QQmlApplicationEngine engine;
        const test::ImportMainWindow main = test::openImportMainWindow(engine);
        QVERIFY(main);
        QQuickWindow* window = main.window;
        window->resize(1280, 800);
        QTRY_VERIFY(shown(window, u"libraryRow_symbols"_s));
        click(window, findShownItem(window, u"libraryRow_symbols"_s));
        QTRY_VERIFY(shown(window, u"symbolCell_Camp"_s) && shown(window, u"symbolCell_Water"_s));
        QObject* grid = findShownItem(window, u"librarySymbolGridView"_s)->property("grid").value<QObject*>();
        QVERIFY(grid);
        const auto clickCell = [&](const QString& name, Qt::KeyboardModifiers modifiers) {
            QTest::mouseClick(
                window, Qt::LeftButton, modifiers, test::centreOf(findShownItem(window, u"symbolCell_"_s + name)));
        };
        const auto selected = [&] { return grid->property("selectionCount").toInt(); };

        clickCell(u"Camp"_s, Qt::NoModifier);
        QTRY_COMPARE(selected(), 1);
        clickCell(u"Water"_s, Qt::ControlModifier);
        QTRY_COMPARE(selected(), 2);
        QTRY_VERIFY(shown(window, u"moveSymbolsButton"_s) && !shown(window, u"renameSymbolButton"_s));
        test::saveScreenshot(window, u"library-symbols-two-selected"_s);
        clickCell(u"Camp"_s, Qt::ControlModifier);
        QTRY_COMPARE(selected(), 1);
        QCOMPARE(grid->property("renameCandidateName").toString(), u"Water"_s);
        clickCell(u"Camp"_s, Qt::NoModifier);
        QTRY_COMPARE(grid->property("renameCandidateName").toString(), u"Camp"_s);
        QCOMPARE(selected(), 1);
        // A shift click is a click without control.
        clickCell(u"Water"_s, Qt::ShiftModifier);
        QTRY_COMPARE(grid->property("renameCandidateName").toString(), u"Water"_s);
        QCOMPARE(selected(), 1);
    }
};

QTEST_MAIN(LibrarySymbolsScreenTest)
#include "tst_LibrarySymbolsScreen.moc"
