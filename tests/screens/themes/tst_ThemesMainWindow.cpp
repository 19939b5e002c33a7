// The map themes in the real main window, against a simulated zumo XT2 over MTP: the Themes
// area, a theme opened and a style colour changed and saved back to the navigator (the file
// there is the canonical rewrite with the new colour), copied under a new name, saved into
// the library and duplicated there; then a save while the engine's uploads fail keeps the
// navigator's theme and says why.
#include "app/AppState.h"
#include "app/MainWindowLoader.h"
#include "screens/common/AppIcons.h"
#include "screens/themes/LibraryThemesAreaViewModel.h"
#include "screens/themes/ThemeDetailViewModel.h"
#include "screens/themes/ThemeIcons.h"
#include "screens/themes/ThemeListViewModel.h"
#include "screens/trips/TripListViewModel.h"
#include "tests/engine/SimulatedNavigator.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"
#include "themes/ThemeFileParser.h"

#include <QDir>
#include <QJsonArray>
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

QByteArray fixture(const QString& name)
{
    return wl::test::readFile(wl::test::fixturePath(QStringLiteral("themes/") + name));
}

// Replaces the text of a shown field as a user types it: select all, then the characters.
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
        navigator.addFile(QStringLiteral("Garmin/GarminDevice.xml"),
            wl::test::readFile(wl::test::fixturePath(QStringLiteral("device/zumo-xt2~hand.xml"))));
        navigator.addFolder(QStringLiteral(".System/Trips"));
        navigator.addFile(QStringLiteral("Themes/Map/Alpine.kmtf"), fixture(QStringLiteral("canonical~hand.kmtf")));
        navigator.activate();

        QQmlApplicationEngine engine;
        QQuickWindow* window = wl::loadMainWindow(engine);
        QVERIFY(window);
        window->resize(1280, 800);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* appState = window->findChild<wl::AppState*>(QStringLiteral("appState"));
        auto* trips = window->findChild<wl::TripListViewModel*>(QStringLiteral("tripListViewModel"));
        auto* themes = window->findChild<wl::ThemeListViewModel*>(QStringLiteral("themeListViewModel"));
        auto* detail = window->findChild<wl::ThemeDetailViewModel*>(QStringLiteral("deviceThemeDetailViewModel"));
        auto* library = window->findChild<wl::LibraryThemesAreaViewModel*>(QStringLiteral("libraryThemesAreaViewModel"));
        QVERIFY(appState && trips && themes && detail && library);

        const int handled = wl::test::handledSourceChanges(window);
        trips->loadFromMTP();
        QTRY_VERIFY_WITH_TIMEOUT(wl::test::handledSourceChanges(window) > handled, 20000);

        // Themes from the sidebar: the navigator's internal storage.
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("areaRow_themes"))));
        click(window, findItem(window, QStringLiteral("areaRow_themes")));
        QTRY_COMPARE(appState->selectedAreaText(), QStringLiteral("themes"));
        QTRY_VERIFY_WITH_TIMEOUT(findShownItem(window, QStringLiteral("themeRow_Alpine")), 20000);
        QCOMPARE(textOf(window, QStringLiteral("themeDetailPlaceholder")), QStringLiteral("Select a theme file"));
        saveScreenshot(window, QStringLiteral("themes-list"));

        // The theme opens in the detail column.
        click(window, findShownItem(window, QStringLiteral("themeRow_Alpine")));
        QTRY_COMPARE_WITH_TIMEOUT(textOf(window, QStringLiteral("themeTitle")), QStringLiteral("Alpine Night"), 20000);
        QCOMPARE(textOf(window, QStringLiteral("themeFileLine")), QStringLiteral("Alpine.kmtf · Internal Storage"));
        QCOMPARE(textOf(window, QStringLiteral("themeVersionLine")), QStringLiteral("· v1.3 · en_GB"));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("styleRow_1")));
        QCOMPARE(textOf(window, QStringLiteral("styleLabel_0")), QStringLiteral("Road.motorway"));
        saveScreenshot(window, QStringLiteral("themes-detail"));

        // Edit: a new day colour for the first style, typed, then saved to the navigator.
        click(window, findShownItem(window, QStringLiteral("themeEditButton")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("styleField_0_primaryDay")));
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
        QTRY_COMPARE(textOf(window, QStringLiteral("themeTitle")), QStringLiteral("Alpine Night"));
        QCOMPARE(detail->document()->styles[0].primaryDay, QStringLiteral("#12AB34"));
        saveScreenshot(window, QStringLiteral("themes-saved"));

        // Copy under a new name onto the internal storage.
        click(window, findShownItem(window, QStringLiteral("themeCopyButton")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("themeCopyName")));
        QCOMPARE(textOf(window, QStringLiteral("themeCopyName")), QStringLiteral("Alpine Copy"));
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

        // Library > Themes: the saved theme, duplicated in its folder.
        QTRY_VERIFY(isShown(findItem(window, QStringLiteral("libraryRow_themes"))));
        click(window, findItem(window, QStringLiteral("libraryRow_themes")));
        QTRY_COMPARE(appState->selectedLibraryAreaText(), QStringLiteral("themes"));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryThemeRow_Alpine.kmtf")));
        QCOMPARE(textOf(window, QStringLiteral("themeDetailPlaceholder")), QStringLiteral("Select a theme file"));
        click(window, findShownItem(window, QStringLiteral("libraryThemeRow_Alpine.kmtf")));
        QTRY_COMPARE(textOf(window, QStringLiteral("themeTitle")), QStringLiteral("Alpine Night"));
        QVERIFY(!findShownItem(window, QStringLiteral("themeSaveToLibraryButton")));
        saveScreenshot(window, QStringLiteral("themes-library-detail"));
        click(window, findShownItem(window, QStringLiteral("themeCopyButton")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("themeDuplicateName")));
        QCOMPARE(textOf(window, QStringLiteral("themeDuplicateName")), QStringLiteral("Alpine Copy"));
        QCOMPARE(textOf(window, QStringLiteral("themeDuplicateDestination")), QStringLiteral("Themes"));
        saveScreenshot(window, QStringLiteral("themes-duplicate-sheet"));
        click(window, findShownItem(window, QStringLiteral("themeDuplicateConfirm")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("libraryThemeRow_Alpine Copy.kmtf")));
        QVERIFY(!findShownItem(window, QStringLiteral("themeDuplicateName")));
        QCOMPARE(wl::test::readFile(library->rootPath() + QStringLiteral("/Alpine Copy.kmtf")), wl::test::readFile(libraryFile));
        // A second duplicate under the same name stays in the sheet and says why.
        click(window, findShownItem(window, QStringLiteral("themeCopyButton")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("themeDuplicateName")));
        click(window, findShownItem(window, QStringLiteral("themeDuplicateConfirm")));
        QTRY_COMPARE(textOf(window, QStringLiteral("themeDuplicateError")),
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
        saveScreenshot(window, QStringLiteral("themes-library-save-on-device"));
        click(window, findShownItem(window, QStringLiteral("themeSaveOnDeviceSave")));
        QTRY_COMPARE_WITH_TIMEOUT(textOf(window, QStringLiteral("alertMessage")),
            QStringLiteral("Theme file saved to device."), 30000);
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
        QTRY_VERIFY_WITH_TIMEOUT(textOf(window, QStringLiteral("themeSaveError"))
                                     .startsWith(QStringLiteral("The navigator did not take the theme")), 30000);
        QVERIFY(detail->isEditMode());
        QCOMPARE(wl::test::readFile(navigator.storagePath() + QStringLiteral("/Themes/Map/Alpine.kmtf")), before);
        saveScreenshot(window, QStringLiteral("themes-save-failed"));
    }
};

QTEST_MAIN(ThemesMainWindowTest)
#include "tst_ThemesMainWindow.moc"
