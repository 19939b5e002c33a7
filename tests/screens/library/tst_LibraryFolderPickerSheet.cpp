// The folder picker sheet over a temporary library: the path bar, entering folders, "New
// Folder" with its refusals, "Select" handing over the folder shown; and the two-column
// layout's pane widths.
#include "screens/libraryfolders/LibraryFolderPickerViewModel.h"
#include "tests/support/ScreenTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

using wl::test::click;
using wl::test::findShownItem;
using wl::test::shownText;
using wl::test::typeText;

// Loads inline QML scenes into a window and drives them with clicks, typed text and property
// writes, then checks what is displayed, what the view model holds, what is on disk and what the
// sheet emits. The first test is one continuous session: the folder entered early on is where
// later names are refused or created, so its steps cannot be reordered. The second needs no view
// model and measures pane widths before and after a resize. Each test has its own engine and
// window; the style chosen at the start is common to both.
class LibraryFolderPickerSheetTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
        // The style has to be set before any QML that imports Qt Quick Controls is loaded; a later
        // call would have no effect.
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
    }

    void picksCreatesAndRefuses()
    {
        QTemporaryDir library;
        QDir(library.path()).mkpath(QStringLiteral("Alps/Passes"));
        QDir(library.path()).mkpath(QStringLiteral("Coast"));
        // Declared before the engine and the window, so it is destroyed after them: the sheet is
        // given a bare pointer to it.
        wl::LibraryFolderPickerViewModel model(wl::LibraryFolderPickerArea::gpxFiles, library.path());

        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        wl::test::failOnQmlWarnings();
        QQmlComponent component(&engine);
        // An id is not reachable from C++, so the alias exposes the sheet as a property of the
        // window.
        component.setData("import QtQuick.Controls\nimport Wanderloom.LibraryFolders\n"
                          "ApplicationWindow { width: 800; height: 600; visible: true\n"
                          "  property alias sheet: s\n  LibraryFolderPickerSheet { id: s } }",
            QUrl());
        // create() returns null when the source fails to load, and otherwise the caller owns the
        // window. Being declared last, it goes before the component and the engine.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto* window = qobject_cast<QQuickWindow*>(object.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QObject* sheet = object->property("sheet").value<QObject*>();
        QVERIFY(sheet);
        sheet->setProperty("viewModel", QVariant::fromValue(&model));
        // The signal is declared in QML and has no C++ member to point to, hence the string form
        // with a QVariant argument. Spying starts before the sheet is shown, so the count at the
        // end covers the whole session.
        QSignalSpy selected(sheet, SIGNAL(folderSelected(QVariant)));
        sheet->setProperty("shown", true);

        QTRY_VERIFY(findShownItem(window, QStringLiteral("pickerFolder_Alps")));
        QCOMPARE(shownText(window, QStringLiteral("pathSegment_0")), QStringLiteral("GPX Files"));
        wl::test::saveScreenshot(window, QStringLiteral("library-folder-picker"));
        click(window, findShownItem(window, QStringLiteral("pickerFolder_Alps")));
        QTRY_COMPARE(model.currentPath(), (QStringList { "Alps" }));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("pickerFolder_Passes")));

        // A name already listed: the alert comes back with the name and the reason.
        click(window, findShownItem(window, QStringLiteral("pickerNewFolder")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("alertMessage")));
        QCOMPARE(shownText(window, QStringLiteral("alertMessage")), QStringLiteral("Enter a name for the new folder."));
        typeText(window, QStringLiteral("Passes"));
        click(window, findShownItem(window, QStringLiteral("alertButton_Create")));
        // "Passes" clashes because the sheet is inside "Alps", where the setup made "Alps/Passes".
        QTRY_COMPARE(shownText(window, QStringLiteral("alertMessage")),
            QStringLiteral("A folder named \"Passes\" already exists."));
        // A name that would lead out of the folder is refused the same way.
        sheet->setProperty("newFolderName", QStringLiteral("../x"));
        click(window, findShownItem(window, QStringLiteral("alertButton_Create")));
        QTRY_VERIFY(shownText(window, QStringLiteral("alertMessage"))
                        .startsWith(QStringLiteral("A folder name cannot contain")));
        // Seen from "Alps", "../x" would land in the library's top folder, so that is where the
        // stray folder is looked for.
        QVERIFY(!QFileInfo::exists(library.filePath(QStringLiteral("x"))));
        sheet->setProperty("newFolderName", QStringLiteral(" Tunnels "));
        // "New Folder" is not clicked again: a refusal leaves the prompt open for another name.
        // This one is trimmed, so " Tunnels " is listed as "Tunnels".
        click(window, findShownItem(window, QStringLiteral("alertButton_Create")));
        QTRY_VERIFY(findShownItem(window, QStringLiteral("pickerFolder_Tunnels")));
        // Creating a folder does not enter it.
        QCOMPARE(model.currentPath(), (QStringList { "Alps" }));

        click(window, findShownItem(window, QStringLiteral("pathSegment_0")));
        QTRY_VERIFY(model.currentPath().isEmpty());
        click(window, findShownItem(window, QStringLiteral("pickerSelect")));
        // At the top, "Select" still emits, with an empty list as the path. The count is read
        // without waiting, so the signal must come during the click.
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.at(0).at(0).toStringList(), QStringList());
    }

    void twoColumnPanesKeepTheirWidths()
    {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        wl::test::failOnQmlWarnings();
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Controls\nimport Wanderloom.Library\n"
                          "ApplicationWindow { width: 900; height: 400; visible: true\n"
                          "  LibraryTwoColumnAreaView { anchors.fill: parent\n"
                          "    tree: Rectangle { color: 'grey' }\n    content: Rectangle { color: 'white' } } }",
            QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto* window = qobject_cast<QQuickWindow*>(object.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QQuickItem* tree = findShownItem(window, QStringLiteral("libraryTreePane"));
        QQuickItem* content = findShownItem(window, QStringLiteral("libraryContentPane"));
        QVERIFY(tree && content);
        // At 900 wide the tree takes 220, which leaves room for the 500 the content needs at
        // least.
        QTRY_COMPARE(tree->width(), 220.0);
        QVERIFY(content->width() >= 500);
        window->setWidth(400);
        // At 400 wide, 220 and 500 no longer fit together, so just the tree's range of 180 to 300
        // is checked.
        QTRY_VERIFY(tree->width() >= 180 && tree->width() <= 300);
    }
};

QTEST_MAIN(LibraryFolderPickerSheetTest)
#include "tst_LibraryFolderPickerSheet.moc"
