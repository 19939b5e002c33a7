// The map themes in the real main window, against a simulated zumo XT2 over MTP: the Themes
// area, a theme opened and a style colour changed and saved back to the navigator (the file
// there is the canonical rewrite with the new colour), copied under a new name, saved into
// the library and duplicated there; then a save while the engine's uploads fail keeps the
// navigator's theme and says why. At the window's default size no text of the theme screens
// is cut.
#include "app/AppState.h"
#include "device/MTPSessionSerializer.h"
#include "screens/common/AppIcons.h"
#include "screens/themes/LibraryThemesAreaViewModel.h"
#include "screens/themes/ThemeDetailViewModel.h"
#include "screens/themes/ThemeIcons.h"
#include "screens/themes/ThemeListViewModel.h"
#include "screens/trips/TripListViewModel.h"
#include "platform/GuardedFileRead.h"
#include "tests/engine/SimulatedNavigator.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"
#include "themes/ThemeFileParser.h"

#include <QDir>
#include <QJsonArray>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

using wl::test::click;
using wl::test::findItem;
using wl::test::findShownItem;
using wl::test::isShown;
using wl::test::saveScreenshot;
using wl::test::shownText;

namespace {

// How many items of that name the user sees (alerts stacked over each other, for one).
int shownCount(QQuickWindow* window, const QString& name)
{
    QList<QQuickItem*> found;
    wl::test::collectItems(wl::test::rootItem(window), name, found);
    return int(std::count_if(found.cbegin(), found.cend(), [](QQuickItem* item) { return isShown(item); }));
}

// "New Folder" from the toolbar: the prompt, which opens empty, and the name typed into it.
void typeNewFolder(QQuickWindow* window, const QString& name)
{
    click(window, findShownItem(window, QStringLiteral("toolbar_libraryNewFolder")));
    QTRY_VERIFY(findShownItem(window, QStringLiteral("alertTextField")));
    QCOMPARE(shownText(window, QStringLiteral("alertTitle")), QStringLiteral("New Folder"));
    QCOMPARE(shownText(window, QStringLiteral("alertTextField")), QString());
    click(window, findShownItem(window, QStringLiteral("alertTextField")));
    wl::test::typeText(window, name);
}

// A row chosen, then "Delete Selected" once the toolbar offers it.
void askToDelete(QQuickWindow* window, const QString& row)
{
    QTRY_VERIFY(findShownItem(window, row));
    click(window, findShownItem(window, row));
    QTRY_VERIFY(findShownItem(window, QStringLiteral("toolbar_libraryDeleteSelected"))->isEnabled());
    click(window, findShownItem(window, QStringLiteral("toolbar_libraryDeleteSelected")));
}

// Whatever else the work under way would tell is told once it is over: the navigator's queue
// and the shared pool are idle, and what they handed back here has run.
void settleWork()
{
    QTRY_COMPARE(wl::MTPSessionSerializer::shared()->inFlight(), 0);
    wl::test::drainSharedPool();
}

// A failure told in one alert, with nothing stacked under it, then "OK".
void acknowledgeTheOneAlert(QQuickWindow* window, const QString& title, const QString& message, const QString& screenshot)
{
    QTRY_COMPARE(shownText(window, QStringLiteral("alertMessage")), message);
    QCOMPARE(shownText(window, QStringLiteral("alertTitle")), title);
    settleWork();
    QCOMPARE(shownCount(window, QStringLiteral("alertMessage")), 1);
    saveScreenshot(window, screenshot);
    click(window, findShownItem(window, QStringLiteral("alertButton_OK")));
    QTRY_VERIFY(!findShownItem(window, QStringLiteral("alertMessage")));
}

QByteArray fixture(const QString& name)
{
    return wl::test::readFile(wl::test::fixturePath(QStringLiteral("themes/") + name));
}

// Whether the user reads the whole of what an item shows: a label's text, a field's text
// or, while it is empty, its placeholder. Names what is cut when it is not.
QString cutText(QQuickItem* item)
{
    if (!item)
        return QStringLiteral("<not shown>");
    const QString text = item->property("text").toString();
    if (item->inherits("QQuickText")) {
        // Elided, or on one line wider than its place (a wrapped text takes more lines).
        const bool oneLine = item->property("wrapMode").toInt() == 0;
        const bool cut = item->property("truncated").toBool() || (oneLine && item->implicitWidth() > item->width() + 0.5);
        return cut ? text : QString();
    }
    if (item->inherits("QQuickTextInput")) {
        const qreal room = item->width() - item->property("leftPadding").toReal() - item->property("rightPadding").toReal();
        if (!text.isEmpty())
            return item->property("contentWidth").toReal() <= room + 0.5 ? QString() : text;
        // The placeholder is a text item of the field's own.
        for (QQuickItem* child : item->childItems()) {
            if (child->inherits("QQuickText") && child->isVisible())
                return cutText(child);
        }
        return QString();
    }
    if (item->inherits("QQuickComboBox"))
        return cutText(item->property("contentItem").value<QQuickItem*>());
    return QStringLiteral("<no text item>");
}

// A zumo XT2 with a trips folder and these themes (all of one fixture), used from the next scan on.
void activateNavigator(wl::test::SimulatedNavigator& navigator, const QStringList& themes, const QString& theme)
{
    navigator.addFile(QStringLiteral("Garmin/GarminDevice.xml"),
        wl::test::readFile(wl::test::fixturePath(QStringLiteral("device/zumo-xt2~hand.xml"))));
    navigator.addFolder(QStringLiteral(".System/Trips"));
    for (const QString& name : themes)
        navigator.addFile(QStringLiteral("Themes/Map/") + name + QStringLiteral(".kmtf"), fixture(theme));
    navigator.activate();
}

// Replaces the text of a shown field as a user types it: select all, then the characters.
// The navigator loaded over MTP and its themes area opened, until the row of `theme` shows. A
// step that fails fails the running test: check QTest::currentTestFailed() after.
void showNavigatorThemes(QQuickWindow* window, const QString& theme)
{
    auto* trips = window->findChild<wl::TripListViewModel*>(QStringLiteral("tripListViewModel"));
    QVERIFY(trips);
    QVERIFY(wl::test::loadOverMTP(window, trips));
    QTRY_VERIFY(isShown(findItem(window, QStringLiteral("areaRow_themes"))));
    click(window, findItem(window, QStringLiteral("areaRow_themes")));
    QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("themeRow_") + theme), 20000);
    // The rows are placed in their order once the list is laid out: a click before that may
    // land on another theme's row.
    QVERIFY(QQuickTest::qWaitForPolish(window));
}

void retype(QQuickWindow* window, QQuickItem* field, const QString& text)
{
    QVERIFY(field);
    click(window, field);
    QTRY_VERIFY(field->hasActiveFocus());
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Backspace);
    wl::test::typeText(window, text);
}

} // namespace

class ThemesMainWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".cache"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".local/share"))));
        wl::test::useOfflineWindowSettings();
    }

    void everyIconTheThemeScreensUseExists()
    {
        for (const QString& name : wl::ThemeIcons::iconNames())
            QVERIFY2(!wl::AppIcons().url(name).isEmpty(), qPrintable(name));
    }

    void editCopySaveToLibraryAndDuplicate()
    {
        wl::test::SimulatedNavigator navigator;
        activateNavigator(navigator, { QStringLiteral("Alpine") }, QStringLiteral("canonical~hand.kmtf"));
        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine, QSize(1280, 800));
        QVERIFY(window);
        auto* appState = window->findChild<wl::AppState*>(QStringLiteral("appState"));
        auto* trips = window->findChild<wl::TripListViewModel*>(QStringLiteral("tripListViewModel"));
        auto* themes = window->findChild<wl::ThemeListViewModel*>(QStringLiteral("themeListViewModel"));
        auto* detail = window->findChild<wl::ThemeDetailViewModel*>(QStringLiteral("deviceThemeDetailViewModel"));
        auto* library = window->findChild<wl::LibraryThemesAreaViewModel*>(QStringLiteral("libraryThemesAreaViewModel"));
        QVERIFY(appState && trips && themes && detail && library);

        QVERIFY(wl::test::loadOverMTP(window, trips));

        // Themes from the sidebar: the navigator's internal storage.
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("areaRow_themes"))));
        click(window, findItem(window, QStringLiteral("areaRow_themes")));
        QTRY_COMPARE(appState->selectedAreaText(), QStringLiteral("themes"));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("themeRow_Alpine")), 20000);
        QCOMPARE(shownText(window, QStringLiteral("themeDetailPlaceholder")), QStringLiteral("Select a theme file"));
        saveScreenshot(window, QStringLiteral("themes-list"));

        // The theme opens in the detail column.
        click(window, findShownItem(window, QStringLiteral("themeRow_Alpine")));
        QTRY_COMPARE_WITH_TIMEOUT(
            shownText(window, QStringLiteral("themeTitle")), QStringLiteral("Alpine Night"), 20000);
        QCOMPARE(shownText(window, QStringLiteral("themeFileLine")), QStringLiteral("Alpine.kmtf · Internal Storage"));
        QCOMPARE(shownText(window, QStringLiteral("themeVersionLine")), QStringLiteral("· v1.3 · en_GB"));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("styleLabel_1")));
        // The table's headers, and the cells of the first style under them.
        for (const auto& [column, title] : { std::pair { 0, "Style" }, { 1, "Day" }, { 2, "Night" }, { 3, "Scale" }, { 4, "Border" } })
            QCOMPARE(shownText(window, QStringLiteral("styleColumnTitle_%1").arg(column)), QString::fromLatin1(title));
        for (int column = 0; column < 5; ++column) {
            QQuickItem* title = findShownItem(window, QStringLiteral("styleColumnTitle_%1").arg(column));
            QQuickItem* cell = findShownItem(window, QStringLiteral("styleCell_0_%1").arg(column));
            QVERIFY(title && cell);
            QCOMPARE(wl::test::sceneRect(title->parentItem()).left(), wl::test::sceneRect(cell).left());
            QCOMPARE(wl::test::sceneRect(title->parentItem()).width(), wl::test::sceneRect(cell).width());
        }
        QCOMPARE(shownText(window, QStringLiteral("styleLabel_0")), QStringLiteral("Road.motorway"));
        saveScreenshot(window, QStringLiteral("themes-detail"));

        // Edit: a new day colour for the first style, typed, then saved to the navigator.
        click(window, findShownItem(window, QStringLiteral("themeEditButton")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("styleField_0_primaryDay")));
        // The rows grow to hold the editors: both colour fields of the first style lie in its
        // row, above the second style.
        QTRY_VERIFY(findShownItem(window, QStringLiteral("styleField_0_secondaryDay")));
        QTRY_VERIFY(wl::test::sceneRect(findShownItem(window, QStringLiteral("styleField_0_secondaryDay"))).bottom()
            <= wl::test::sceneRect(findShownItem(window, QStringLiteral("styleCell_0_1"))).bottom());
        QVERIFY(wl::test::sceneRect(findShownItem(window, QStringLiteral("styleCell_0_1"))).bottom()
            <= wl::test::sceneRect(findShownItem(window, QStringLiteral("styleCell_1_1"))).top());
        retype(window, findShownItem(window, QStringLiteral("styleField_0_primaryDay")), QStringLiteral("#12AB34"));
        QTRY_COMPARE(detail->editDocument()->styles[0].primaryDay, QStringLiteral("#12AB34"));
        saveScreenshot(window, QStringLiteral("themes-editing"));
        click(window, findShownItem(window, QStringLiteral("themeSaveButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!detail->isEditMode(), 30000);
        QCOMPARE(detail->saveError(), QString());
        QCOMPARE(wl::test::readFile(navigator.storagePath() + QStringLiteral("/Themes/Map/Alpine.kmtf")),
            fixture(QStringLiteral("canonical-recoloured~hand.kmtf")));
        QCOMPARE(wl::ThemeFileParser::parse(
                     wl::test::readFile(navigator.storagePath() + QStringLiteral("/Themes/Map/Alpine.kmtf")))
                     ->styles[0]
                     .primaryDay,
            QStringLiteral("#12AB34"));
        QCOMPARE(QDir(navigator.storagePath() + QStringLiteral("/Themes/Map")).entryList(QDir::Files),
            QStringList { "Alpine.kmtf" });
        // The list is read again and the same theme stays open, with what was written.
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("themeRow_Alpine")), 20000);
        QTRY_COMPARE(shownText(window, QStringLiteral("themeTitle")), QStringLiteral("Alpine Night"));
        QCOMPARE(detail->document()->styles[0].primaryDay, QStringLiteral("#12AB34"));
        saveScreenshot(window, QStringLiteral("themes-saved"));

        // Copy under a new name onto the internal storage.
        click(window, findShownItem(window, QStringLiteral("themeCopyButton")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("themeCopyName")));
        QCOMPARE(shownText(window, QStringLiteral("themeCopyName")), QStringLiteral("Alpine Copy"));
        retype(window, findShownItem(window, QStringLiteral("themeCopyName")), QStringLiteral("Alpine Evening"));
        saveScreenshot(window, QStringLiteral("themes-copy-sheet"));
        click(window, findShownItem(window, QStringLiteral("themeCopyConfirm")));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("themeRow_Alpine Evening")), 30000);
        const std::optional<wl::ThemeDocument> copy = wl::ThemeFileParser::parse(
            wl::test::readFile(navigator.storagePath() + QStringLiteral("/Themes/Map/Alpine Evening.kmtf")));
        QVERIFY(copy);
        QCOMPARE(copy->title, QStringLiteral("Alpine Evening"));
        QCOMPARE(copy->styles[0].primaryDay, QStringLiteral("#12AB34"));
        // The theme copied stays chosen in the list read again.
        QTRY_VERIFY(findShownItem(window, QStringLiteral("themeRow_Alpine"))->property("highlighted").toBool());

        // Save to Library, into the library's top folder.
        QTRY_VERIFY(findShownItem(window, QStringLiteral("themeSaveToLibraryButton")));
        click(window, findShownItem(window, QStringLiteral("themeSaveToLibraryButton")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("pickerSelect")));
        saveScreenshot(window, QStringLiteral("themes-save-to-library"));
        click(window, findShownItem(window, QStringLiteral("pickerSelect")));
        const QString libraryFile = library->rootPath() + QStringLiteral("/Alpine.kmtf");
        QTRY_VERIFY(QFileInfo::exists(libraryFile));
        QCOMPARE(wl::test::readFile(libraryFile), fixture(QStringLiteral("canonical-recoloured~hand.kmtf")));

        // Library > Themes: the saved theme, duplicated in its folder. A theme that is a link
        // out of the library is not listed; the area says so in place, under the rows, and
        // raises no alert.
        QTemporaryDir outside;
        wl::test::writeFile(outside.filePath(QStringLiteral("Away.kmtf")), "x");
        const QString away = library->rootPath() + QStringLiteral("/Away.kmtf");
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("Away.kmtf")), away));
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("libraryRow_themes"))));
        click(window, findItem(window, QStringLiteral("libraryRow_themes")));
        QTRY_COMPARE(appState->selectedLibraryAreaText(), QStringLiteral("themes"));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryThemeRow_Alpine.kmtf")));
        QTRY_COMPARE(shownText(window, QStringLiteral("libraryThemesListingNotice")),
            QStringLiteral("The theme \u201cAway.kmtf\u201d is not shown: it is a link to a place outside the "
                           "library\u2019s Themes folder."));
        QVERIFY(!findShownItem(window, QStringLiteral("libraryThemeRow_Away.kmtf")));
        QVERIFY(!findShownItem(window, QStringLiteral("alertMessage")));
        saveScreenshot(window, QStringLiteral("themes-library-link-out"));
        QVERIFY(QFile::remove(away));
        QCOMPARE(shownText(window, QStringLiteral("themeDetailPlaceholder")), QStringLiteral("Select a theme file"));
        click(window, findShownItem(window, QStringLiteral("libraryThemeRow_Alpine.kmtf")));
        QTRY_COMPARE(shownText(window, QStringLiteral("themeTitle")), QStringLiteral("Alpine Night"));
        // The file lies in the library, on no storage of the navigator.
        QCOMPARE(shownText(window, QStringLiteral("themeFileLine")), QStringLiteral("Alpine.kmtf · Library"));
        QVERIFY(!findShownItem(window, QStringLiteral("themeSaveToLibraryButton")));
        saveScreenshot(window, QStringLiteral("themes-library-detail"));
        click(window, findShownItem(window, QStringLiteral("themeCopyButton")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("themeDuplicateName")));
        QCOMPARE(shownText(window, QStringLiteral("themeDuplicateName")), QStringLiteral("Alpine Copy"));
        QCOMPARE(shownText(window, QStringLiteral("themeDuplicateDestination")), QStringLiteral("Themes"));
        saveScreenshot(window, QStringLiteral("themes-duplicate-sheet"));
        click(window, findShownItem(window, QStringLiteral("themeDuplicateConfirm")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryThemeRow_Alpine Copy.kmtf")));
        QVERIFY(!findShownItem(window, QStringLiteral("themeDuplicateName")));
        QCOMPARE(wl::test::readFile(library->rootPath() + QStringLiteral("/Alpine Copy.kmtf")), wl::test::readFile(libraryFile));
        // A second duplicate under the same name stays in the sheet and says why.
        click(window, findShownItem(window, QStringLiteral("themeCopyButton")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("themeDuplicateName")));
        click(window, findShownItem(window, QStringLiteral("themeDuplicateConfirm")));
        QTRY_COMPARE(shownText(window, QStringLiteral("themeDuplicateError")),
            QStringLiteral("An item named \"Alpine Copy\" already exists in this folder."));
        saveScreenshot(window, QStringLiteral("themes-duplicate-taken"));
        click(window, findShownItem(window, QStringLiteral("themeDuplicateCancel")));
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("themeDuplicateName")));

        // "Save on Device" of the library theme: onto the navigator's internal storage.
        click(window, findShownItem(window, QStringLiteral("libraryThemeRow_Alpine Copy.kmtf")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("toolbar_librarySaveOnDevice")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("toolbar_librarySaveOnDevice"))->isEnabled());
        click(window, findShownItem(window, QStringLiteral("toolbar_librarySaveOnDevice")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("themeSaveOnDeviceSave")));
        QCOMPARE(shownText(window, QStringLiteral("themeSaveOnDeviceTitle")), QStringLiteral("Save on Device"));
        // The navigator has no card: the internal storage, the card segment off.
        QVERIFY(findShownItem(window, QStringLiteral("storage_internal"))->property("checked").toBool());
        QVERIFY(!findShownItem(window, QStringLiteral("storage_sdCard"))->isEnabled());
        wl::test::verifyClearOfItsPopupEdges(findShownItem(window, QStringLiteral("themeSaveOnDeviceStorage")));
        // A popover below the toolbar, not a sheet over the window.
        QQuickItem* sheets = findItem(window, QStringLiteral("libraryThemesWindowSheets"));
        QVERIFY(sheets);
        QObject* popover = sheets->findChild<QObject*>(QStringLiteral("libraryThemeSaveOnDevicePopover"));
        QVERIFY(popover && popover->inherits("QQuickPopup") && !popover->inherits("QQuickDialog"));
        QVERIFY(!popover->property("modal").toBool());
        QVERIFY(wl::test::sceneRect(findShownItem(window, QStringLiteral("themeSaveOnDeviceSave"))).top()
            > wl::test::sceneRect(findShownItem(window, QStringLiteral("toolbar_librarySaveOnDevice"))).bottom());
        saveScreenshot(window, QStringLiteral("themes-library-save-on-device"));
        // Escape closes it without a save; it opens again on the internal storage.
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("themeSaveOnDeviceSave")));
        settleWork();
        QVERIFY(!findShownItem(window, QStringLiteral("alertMessage")));
        click(window, findShownItem(window, QStringLiteral("toolbar_librarySaveOnDevice")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("themeSaveOnDeviceSave")));
        click(window, findShownItem(window, QStringLiteral("themeSaveOnDeviceSave")));
        QTRY_COMPARE_WITH_TIMEOUT(
            shownText(window, QStringLiteral("alertMessage")), QStringLiteral("Theme file saved to device."), 30000);
        QCOMPARE(wl::test::readFile(navigator.storagePath() + QStringLiteral("/Themes/Map/Alpine Copy.kmtf")),
            wl::test::readFile(libraryFile));
        click(window, findShownItem(window, QStringLiteral("alertButton_OK")));
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("alertMessage")));

        // Back on the navigator: a save while the engine's uploads fail keeps the old theme.
        click(window, findItem(window, QStringLiteral("areaRow_themes")));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("themeRow_Alpine")), 20000);
        click(window, findShownItem(window, QStringLiteral("themeRow_Alpine")));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("themeEditButton")), 20000);
        const QByteArray before = wl::test::readFile(navigator.storagePath() + QStringLiteral("/Themes/Map/Alpine.kmtf"));
        navigator.setFaults(QJsonObject { { "uploadFails", QJsonArray { "*" } } });
        navigator.write();
        click(window, findShownItem(window, QStringLiteral("themeEditButton")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("styleField_0_primaryDay")));
        retype(window, findShownItem(window, QStringLiteral("styleField_0_primaryDay")), QStringLiteral("#000000"));
        click(window, findShownItem(window, QStringLiteral("themeSaveButton")));
        QTRY_VERIFY_WITH_TIMEOUT(shownText(window, QStringLiteral("themeSaveError"))
                                     .startsWith(QStringLiteral("The navigator did not take the theme")),
            30000);
        QVERIFY(detail->isEditMode());
        QCOMPARE(wl::test::readFile(navigator.storagePath() + QStringLiteral("/Themes/Map/Alpine.kmtf")), before);
        saveScreenshot(window, QStringLiteral("themes-save-failed"));

        // "Save on Device" of a library theme while the uploads still fail: the alert says so
        // and the navigator keeps what it had.
        click(window, findShownItem(window, QStringLiteral("themeCancelButton")));
        click(window, findItem(window, QStringLiteral("libraryRow_themes")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryThemeRow_Alpine.kmtf")));
        click(window, findShownItem(window, QStringLiteral("libraryThemeRow_Alpine.kmtf")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("toolbar_librarySaveOnDevice"))->isEnabled());
        click(window, findShownItem(window, QStringLiteral("toolbar_librarySaveOnDevice")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("themeSaveOnDeviceSave")));
        click(window, findShownItem(window, QStringLiteral("themeSaveOnDeviceSave")));
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("themeSaveOnDeviceSave")));
        QTRY_VERIFY_WITH_TIMEOUT(
            shownText(window, QStringLiteral("alertMessage")).startsWith(QStringLiteral("Save failed: ")), 30000);
        QCOMPARE(shownText(window, QStringLiteral("alertTitle")), QStringLiteral("Save on Device"));
        saveScreenshot(window, QStringLiteral("themes-library-save-on-device-failed"));
        click(window, findShownItem(window, QStringLiteral("alertButton_OK")));
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("alertMessage")));
        QCOMPARE(wl::test::readFile(navigator.storagePath() + QStringLiteral("/Themes/Map/Alpine.kmtf")), before);
    }

    // The list and the detail show the navigator as it is: "Refresh Device" lists a theme
    // added meanwhile; a theme saved while another one was chosen opens again afterwards
    // (its row holds the new object's id); a copy shows as running while it is written.
    void theThemesShownAreTheNavigatorsAsTheyAre()
    {
        wl::test::SimulatedNavigator navigator;
        activateNavigator(
            navigator, { QStringLiteral("Alpine"), QStringLiteral("Coast") }, QStringLiteral("canonical~hand.kmtf"));
        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine, QSize(1280, 800));
        QVERIFY(window);
        auto* themes = window->findChild<wl::ThemeListViewModel*>(QStringLiteral("themeListViewModel"));
        auto* detail = window->findChild<wl::ThemeDetailViewModel*>(QStringLiteral("deviceThemeDetailViewModel"));
        QVERIFY(themes && detail);
        showNavigatorThemes(window, QStringLiteral("Coast"));
        if (QTest::currentTestFailed())
            return;

        // A theme added on the navigator shows after "Refresh Device". A listing started
        // before the refresh (as the one the navigator's first load starts when that load ends
        // late) is still under way and already sees it: the row counts once the refresh's own
        // listing has ended, else that listing would hide the list while the steps below act on it.
        navigator.addFile(QStringLiteral("Themes/Map/Added.kmtf"), fixture(QStringLiteral("canonical~hand.kmtf")));
        themes->loadThemes();
        QTRY_VERIFY(findShownItem(window, QStringLiteral("toolbar_refreshDevice"))->isEnabled());
        auto* trips = window->findChild<wl::TripListViewModel*>(QStringLiteral("tripListViewModel"));
        QSignalSpy reloaded(trips, &wl::TripListViewModel::loadFinished);
        click(window, findShownItem(window, QStringLiteral("toolbar_refreshDevice")));
        QTRY_COMPARE_WITH_TIMEOUT(reloaded.size(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!themes->isLoading(), 20000);
        QVERIFY(findShownItem(window, QStringLiteral("themeRow_Added")));

        // Alpine edited and saved over a slow navigator; Coast is chosen while the save runs.
        click(window, findShownItem(window, QStringLiteral("themeRow_Alpine")));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("themeEditButton")), 20000);
        click(window, findShownItem(window, QStringLiteral("themeEditButton")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("styleField_0_primaryDay")));
        retype(window, findShownItem(window, QStringLiteral("styleField_0_primaryDay")), QStringLiteral("#12AB34"));
        QTRY_COMPARE(detail->editDocument()->styles[0].primaryDay, QStringLiteral("#12AB34"));
        navigator.setFaults(QJsonObject { { "delayMilliseconds", QJsonObject { { "upload", 400 } } } });
        navigator.write();
        click(window, findShownItem(window, QStringLiteral("themeSaveButton")));
        QTRY_VERIFY(detail->isSaving());
        click(window, findShownItem(window, QStringLiteral("themeRow_Coast")));
        QTRY_VERIFY_WITH_TIMEOUT(!detail->isSaving(), 30000);
        QCOMPARE(detail->saveError(), QString());
        navigator.setFaults(QJsonObject {});
        navigator.write();
        const std::optional<wl::ThemeDocument> written = wl::ThemeFileParser::parse(
            wl::test::readFile(navigator.storagePath() + QStringLiteral("/Themes/Map/Alpine.kmtf")));
        QVERIFY(written);
        QCOMPARE(written->styles[0].primaryDay, QStringLiteral("#12AB34"));

        // Alpine opens again from the list read after the save.
        QTRY_VERIFY_WITH_TIMEOUT(!themes->isLoading(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(shownText(window, QStringLiteral("themeTitle")), QStringLiteral("Alpine Night"), 20000);
        click(window, findShownItem(window, QStringLiteral("themeRow_Alpine")));
        QTRY_COMPARE_WITH_TIMEOUT(detail->contentState(), QStringLiteral("table"), 20000);
        QCOMPARE(detail->document()->styles[0].primaryDay, QStringLiteral("#12AB34"));

        // A copy over a slow navigator shows as running until it is there.
        click(window, findShownItem(window, QStringLiteral("themeCopyButton")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("themeCopyName")));
        retype(window, findShownItem(window, QStringLiteral("themeCopyName")), QStringLiteral("Alpine Evening"));
        navigator.setFaults(QJsonObject { { "delayMilliseconds", QJsonObject { { "upload", 500 } } } });
        navigator.write();
        click(window, findShownItem(window, QStringLiteral("themeCopyConfirm")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("themeCopyProgress")));
        QCOMPARE(shownText(window, QStringLiteral("themeCopyProgressText")),
            QStringLiteral("Copying \"Alpine Evening\" to the internal storage..."));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("themeRow_Alpine Evening")), 30000);
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("themeCopyProgress")));
        navigator.setFaults(QJsonObject {});
        navigator.write();
    }

    // A navigator's theme file larger than any theme is not read: choosing it says so in an
    // alert, instead of showing an empty detail without a word.
    void aThemeTooLargeToReadIsTold()
    {
        wl::test::SimulatedNavigator navigator;
        activateNavigator(navigator, { QStringLiteral("Alpine") }, QStringLiteral("canonical~hand.kmtf"));
        wl::test::makeSparseFile(navigator.storagePath() + QStringLiteral("/Themes/Map/Huge.kmtf"),
            wl::maxThemeFileSize + 1, "<?xml version=\"1.0\"?>");
        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine, QSize(1280, 800));
        QVERIFY(window);
        showNavigatorThemes(window, QStringLiteral("Huge"));
        if (QTest::currentTestFailed())
            return;
        // Both rows listed and in their places.
        QTRY_VERIFY(findShownItem(window, QStringLiteral("themeRow_Alpine")));
        QVERIFY(QQuickTest::qWaitForPolish(window));
        click(window, findShownItem(window, QStringLiteral("themeRow_Huge")));
        acknowledgeTheOneAlert(window, QStringLiteral("Theme Not Loaded"),
            QStringLiteral("The theme \u201cHuge.kmtf\u201d is more than 16 MB; themes over 16 MB are not read."),
            QStringLiteral("theme-too-large"));
        // Another theme still opens.
        click(window, findShownItem(window, QStringLiteral("themeRow_Alpine")));
        QTRY_COMPARE_WITH_TIMEOUT(shownText(window, QStringLiteral("themeTitle")), QStringLiteral("Alpine Night"), 20000);
    }

    // At the window's default size nothing the theme screens write is cut: the style names,
    // the header lines, the metadata editor's fields and their placeholders, and the copy
    // sheet with its storage choice and its progress line.
    void everyTextFitsAtTheDefaultSize()
    {
        wl::test::SimulatedNavigator navigator;
        navigator.addFile(QStringLiteral("Garmin/GarminDevice.xml"),
            wl::test::readFile(wl::test::fixturePath(QStringLiteral("device/zumo-xt2~hand.xml"))));
        navigator.addFolder(QStringLiteral(".System/Trips"));
        navigator.addFile(QStringLiteral("Themes/Map/Alpine.kmtf"), fixture(QStringLiteral("canonical~hand.kmtf")));
        navigator.activate();

        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine, QSize(1200, 760));
        QVERIFY(window);
        showNavigatorThemes(window, QStringLiteral("Alpine"));
        if (QTest::currentTestFailed())
            return;
        click(window, findShownItem(window, QStringLiteral("themeRow_Alpine")));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("styleLabel_1")), 20000);
        wl::test::settle(window);

        QCOMPARE(shownText(window, QStringLiteral("styleLabel_0")), QStringLiteral("Road.motorway"));
        for (int row = 0; findShownItem(window, QStringLiteral("styleLabel_%1").arg(row)); ++row)
            QCOMPARE(cutText(findShownItem(window, QStringLiteral("styleLabel_%1").arg(row))), QString());
        for (const char* name : { "themeTitle", "themeFileLine", "themeVersionLine" })
            QCOMPARE(cutText(findShownItem(window, QString::fromLatin1(name))), QString());
        saveScreenshot(window, QStringLiteral("themes-detail-1200x760"));

        // The metadata editor: its fields as the theme fills them, then emptied to their
        // placeholders.
        click(window, findShownItem(window, QStringLiteral("themeEditButton")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("themeEditMinor")));
        const QStringList fields { "themeEditTitle", "themeEditDescription", "themeEditLocale", "themeEditMajor",
            "themeEditMinor" };
        for (const QString& name : fields)
            QCOMPARE(cutText(findShownItem(window, name)), QString());
        // The editing table's style names, and its colour fields beside them.
        QTRY_VERIFY(findShownItem(window, QStringLiteral("styleField_0_primaryDay")));
        QVERIFY(QQuickTest::qWaitForPolish(window));
        for (int row = 0; findShownItem(window, QStringLiteral("styleLabel_%1").arg(row)); ++row)
            QCOMPARE(cutText(findShownItem(window, QStringLiteral("styleLabel_%1").arg(row))), QString());
        for (const char* field : { "primaryDay", "secondaryDay", "primaryNight", "secondaryNight" })
            QCOMPARE(cutText(findShownItem(window, QStringLiteral("styleField_0_") + QLatin1String(field))), QString());
        for (const QString& name : fields)
            retype(window, findShownItem(window, name), QString());
        for (const QString& name : fields) {
            QCOMPARE(shownText(window, name), QString());
            QCOMPARE(cutText(findShownItem(window, name)), QString());
        }
        saveScreenshot(window, QStringLiteral("themes-editing-placeholders-1200x760"));
        click(window, findShownItem(window, QStringLiteral("themeCancelButton")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("themeCopyButton")));

        // The copy sheet, and the line that shows while the copy is written.
        click(window, findShownItem(window, QStringLiteral("themeCopyButton")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("themeCopyStorage")));
        QQuickItem* storage = findShownItem(window, QStringLiteral("themeCopyStorage"));
        QCOMPARE(storage->property("displayText").toString(), QStringLiteral("Internal Storage"));
        QCOMPARE(cutText(storage), QString());
        QCOMPARE(cutText(findShownItem(window, QStringLiteral("themeCopyName"))), QString());
        saveScreenshot(window, QStringLiteral("themes-copy-sheet-1200x760"));
        navigator.setFaults(QJsonObject { { "delayMilliseconds", QJsonObject { { "upload", 800 } } } });
        navigator.write();
        click(window, findShownItem(window, QStringLiteral("themeCopyConfirm")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("themeCopyProgressText")));
        QCOMPARE(shownText(window, QStringLiteral("themeCopyProgressText")),
            QStringLiteral("Copying \"Alpine Copy\" to the internal storage..."));
        QCOMPARE(cutText(findShownItem(window, QStringLiteral("themeCopyProgressText"))), QString());
        saveScreenshot(window, QStringLiteral("themes-copying-1200x760"));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("themeRow_Alpine Copy")), 30000);
        navigator.setFaults(QJsonObject {});
        navigator.write();
    }

    // A theme whose first style has a secondary colour by day only: the canonical file has no
    // room for half a pair, so a save drops it. After the save the detail shows the file as it
    // now reads (no secondary swatch), on the navigator as in the library.
    void aSavedThemeShowsAsItsFileNowReads_data()
    {
        QTest::addColumn<bool>("onNavigator");
        QTest::newRow("on the navigator") << true;
        QTest::newRow("in the library") << false;
    }

    void aSavedThemeShowsAsItsFileNowReads()
    {
        QFETCH(bool, onNavigator);
        wl::test::SimulatedNavigator navigator;
        activateNavigator(navigator, { QStringLiteral("Alpine") }, QStringLiteral("extras~hand.kmtf"));
        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine, QSize(1280, 800));
        QVERIFY(window);
        auto* library = window->findChild<wl::LibraryThemesAreaViewModel*>(QStringLiteral("libraryThemesAreaViewModel"));
        auto* detail = window->findChild<wl::ThemeDetailViewModel*>(
            onNavigator ? QStringLiteral("deviceThemeDetailViewModel") : QStringLiteral("libraryThemeDetailViewModel"));
        QVERIFY(library && detail);

        QString file;
        if (onNavigator) {
            file = navigator.storagePath() + QStringLiteral("/Themes/Map/Alpine.kmtf");
            showNavigatorThemes(window, QStringLiteral("Alpine"));
            if (QTest::currentTestFailed())
                return;
            click(window, findShownItem(window, QStringLiteral("themeRow_Alpine")));
        } else {
            file = library->rootPath() + QStringLiteral("/Alpine.kmtf");
            QVERIFY(QDir().mkpath(library->rootPath()));
            wl::test::writeFile(file, fixture(QStringLiteral("extras~hand.kmtf")));
            QTRY_VERIFY(isShown(findItem(window, QStringLiteral("libraryRow_themes"))));
            click(window, findItem(window, QStringLiteral("libraryRow_themes")));
            QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryThemeRow_Alpine.kmtf")));
            click(window, findShownItem(window, QStringLiteral("libraryThemeRow_Alpine.kmtf")));
        }
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("styleSwatch_0_secondaryDay")), 20000);
        QCOMPARE(findShownItem(window, QStringLiteral("styleSwatch_0_secondaryDay"))->property("colorText").toString(),
            QStringLiteral("#778899"));

        click(window, findShownItem(window, QStringLiteral("themeEditButton")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("styleField_0_primaryDay")));
        retype(window, findShownItem(window, QStringLiteral("styleField_0_primaryDay")), QStringLiteral("#ABCDEF"));
        QTRY_COMPARE(detail->editDocument()->styles[0].primaryDay, QStringLiteral("#ABCDEF"));
        click(window, findShownItem(window, QStringLiteral("themeSaveButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!detail->isEditMode(), 30000);
        QCOMPARE(detail->saveError(), QString());
        QCOMPARE(wl::test::readFile(file), fixture(QStringLiteral("extras-recoloured~hand.kmtf")));

        // The detail holds what the file holds, and shows it: the new day colour, no
        // secondary colour by day, as when the theme is opened again.
        QTRY_VERIFY(findShownItem(window, QStringLiteral("styleSwatch_0_primaryDay")));
        QTRY_COMPARE(findShownItem(window, QStringLiteral("styleSwatch_0_primaryDay"))->property("colorText").toString(),
            QStringLiteral("#ABCDEF"));
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("styleSwatch_0_secondaryDay")));
        QVERIFY(detail->document());
        QCOMPARE(detail->document()->styles[0].secondaryDay, std::nullopt);
        QCOMPARE(wl::ThemeFileParser::write(*detail->document()), wl::test::readFile(file));
        if (onNavigator) {
            // Also once the list, read again after the save, has been taken in: the save
            // starts that listing in the same turn in which it leaves the edit mode.
            auto* themes = window->findChild<wl::ThemeListViewModel*>(QStringLiteral("themeListViewModel"));
            QVERIFY(themes);
            QTRY_VERIFY_WITH_TIMEOUT(!themes->isLoading(), 20000);
            QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("themeRow_Alpine")), 20000);
            QVERIFY(!findShownItem(window, QStringLiteral("styleSwatch_0_secondaryDay")));
            QCOMPARE(detail->document()->styles[0].secondaryDay, std::nullopt);
        }
        saveScreenshot(window,
            onNavigator ? QStringLiteral("themes-saved-as-written") : QStringLiteral("themes-library-saved-as-written"));
    }

    // Library > Themes without a navigator: "New Folder" creates a folder, opens empty each
    // time and says once why a taken name is refused; "Delete Selected" asks before it
    // deletes, warns about a folder with contents (a hidden file counts) and says once why a
    // file gone from the disk could not be deleted.
    void libraryFolderCommands()
    {
        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::test::openMainWindow(engine, QSize(1280, 800));
        QVERIFY(window);
        auto* library = window->findChild<wl::LibraryThemesAreaViewModel*>(QStringLiteral("libraryThemesAreaViewModel"));
        QVERIFY(library);
        const QDir root(library->rootPath());
        QVERIFY(root.mkpath(QStringLiteral("Full")));
        wl::test::writeFile(root.filePath(QStringLiteral("Full/.hidden")), "x");
        wl::test::writeFile(root.filePath(QStringLiteral("Gone.kmtf")), fixture(QStringLiteral("canonical~hand.kmtf")));

        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("libraryRow_themes"))));
        click(window, findItem(window, QStringLiteral("libraryRow_themes")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryThemeRow_Full")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("toolbar_libraryNewFolder")));

        // "New Folder", named and created.
        typeNewFolder(window, QStringLiteral("  Maps "));
        saveScreenshot(window, QStringLiteral("themes-library-new-folder"));
        click(window, findShownItem(window, QStringLiteral("alertButton_Create")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryThemeRow_Maps")));
        QVERIFY(QFileInfo(root.filePath(QStringLiteral("Maps"))).isDir());
        QVERIFY(!findShownItem(window, QStringLiteral("alertTextField")));

        // Again: the prompt opens empty; the taken name is refused in one alert, and nothing
        // else is made.
        typeNewFolder(window, QStringLiteral("Maps"));
        click(window, findShownItem(window, QStringLiteral("alertButton_Create")));
        acknowledgeTheOneAlert(window, QStringLiteral("New Folder"),
            QStringLiteral("An item named \"Maps\" already exists in this folder."),
            QStringLiteral("themes-library-new-folder-taken"));
        QCOMPARE(root.entryList(QDir::Dirs | QDir::NoDotAndDotDot), (QStringList { "Full", "Maps" }));

        // An empty folder: the plain confirmation; "Delete" removes it.
        askToDelete(window, QStringLiteral("libraryThemeRow_Maps"));
        QTRY_COMPARE(shownText(window, QStringLiteral("alertTitle")), QStringLiteral("Delete"));
        QCOMPARE(shownText(window, QStringLiteral("alertMessage")),
            QStringLiteral("Delete the folder \"Maps\"? This action cannot be undone."));
        click(window, findShownItem(window, QStringLiteral("alertButton_Delete")));
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("libraryThemeRow_Maps")));
        QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("Maps"))));

        // A folder holding only a hidden file: the warning; "Cancel" keeps it, "Delete
        // Anyway" removes it with its contents.
        for (const QString& answer : { QStringLiteral("Cancel"), QStringLiteral("Delete Anyway") }) {
            askToDelete(window, QStringLiteral("libraryThemeRow_Full"));
            QTRY_COMPARE(shownText(window, QStringLiteral("alertTitle")), QStringLiteral("Folder is not empty"));
            QCOMPARE(shownText(window, QStringLiteral("alertMessage")),
                QStringLiteral("This folder contains items. Deleting it will remove all its contents."));
            if (answer == QStringLiteral("Cancel"))
                saveScreenshot(window, QStringLiteral("themes-library-delete-non-empty"));
            click(window, findShownItem(window, QStringLiteral("alertButton_") + answer));
            QTRY_VERIFY(!findShownItem(window, QStringLiteral("alertTitle")));
            QTRY_COMPARE(QFileInfo::exists(root.filePath(QStringLiteral("Full/.hidden"))), answer == QStringLiteral("Cancel"));
        }
        QTRY_VERIFY(!findShownItem(window, QStringLiteral("libraryThemeRow_Full")));

        // A theme file removed behind the window's back: the delete fails, the "Error" alert
        // says why, once.
        QVERIFY(QFile::remove(root.filePath(QStringLiteral("Gone.kmtf"))));
        askToDelete(window, QStringLiteral("libraryThemeRow_Gone.kmtf"));
        QTRY_COMPARE(shownText(window, QStringLiteral("alertMessage")),
            QStringLiteral("Delete \"Gone.kmtf\"? This action cannot be undone."));
        click(window, findShownItem(window, QStringLiteral("alertButton_Delete")));
        acknowledgeTheOneAlert(window, QStringLiteral("Error"),
            QStringLiteral("\"Gone.kmtf\" couldn't be removed because it doesn't exist."),
            QStringLiteral("themes-library-delete-failed"));
        QCOMPARE(library->errorMessage(), QString());
    }
};

QTEST_MAIN(ThemesMainWindowTest)
#include "tst_ThemesMainWindow.moc"
