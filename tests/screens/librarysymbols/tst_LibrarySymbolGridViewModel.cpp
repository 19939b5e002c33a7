// The symbol grid's state over a library in a temporary folder: clicks and the selection,
// what a context-menu action acts on, the texts that count symbols, and moves and deletions
// of several symbols with every failure reported.
#include "screens/customsymbols/LibrarySymbolsViewModel.h"
#include "screens/librarysymbols/LibrarySymbolGridViewModel.h"
#include "screens/librarysymbols/LibrarySymbolsAreaController.h"
#include "tests/screens/librarysymbols/SymbolLibraryFixture.h"
#include "tests/support/WarningGuard.h"

#include <QSignalSpy>
#include <QtTest>

using namespace wl;
using namespace Qt::StringLiterals;
using wl::test::awaitTask;

namespace {

QString text(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

class LibrarySymbolGridViewModelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void clicksSelect()
    {
        test::SymbolLibrary library;
        const CustomSymbolEntry a = library.addSymbol(u"A"_s);
        const CustomSymbolEntry b = library.addSymbol(u"B"_s);
        const CustomSymbolEntry c = library.addSymbol(u"C"_s);
        LibrarySymbolsViewModel model(library.folder);
        awaitTask(model.load());
        LibrarySymbolGridViewModel grid(&model);

        grid.tap(text(a.id), false);
        QCOMPARE(grid.selectedIds(), QSet<QUuid> { a.id });
        QCOMPARE(grid.renameCandidateName(), u"A"_s);
        QCOMPARE(grid.deleteTitle(), u"Delete Symbol"_s);
        QCOMPARE(grid.deleteMessage(), u"Are you sure you want to delete this symbol?"_s);
        // A plain click on the only selected symbol clears it; on another one, replaces it.
        grid.tap(text(a.id), false);
        QVERIFY(grid.selectedIds().isEmpty());
        grid.tap(text(a.id), false);
        grid.tap(text(b.id), false);
        QCOMPARE(grid.selectedIds(), QSet<QUuid> { b.id });
        // With the command key symbols join and leave.
        grid.tap(text(c.id), true);
        grid.tap(text(a.id), true);
        QCOMPARE(grid.selectedIds(), (QSet<QUuid> { a.id, b.id, c.id }));
        QCOMPARE(grid.renameCandidateId(), QString());
        QCOMPARE(grid.deleteTitle(), u"Delete 3 Symbols"_s);
        QCOMPARE(grid.deleteMessage(), u"Are you sure you want to delete 3 symbols?"_s);
        grid.tap(text(b.id), true);
        QCOMPARE(grid.selectedIds(), (QSet<QUuid> { a.id, c.id }));
        // The list's rows show the selection.
        QVERIFY(model.symbols()->data(model.symbols()->index(0), CustomSymbolListModel::isSelectedRole).toBool());
        QVERIFY(!model.symbols()->data(model.symbols()->index(1), CustomSymbolListModel::isSelectedRole).toBool());

        // The menu of a selected symbol acts on the selection; of another one, on it alone.
        QCOMPARE(grid.contextTargets(text(a.id)).size(), 2);
        QCOMPARE(grid.contextTargets(text(b.id)), QStringList { text(b.id) });
    }

    void movesEmptyTheSelectionAndReportEveryFailure()
    {
        test::SymbolLibrary library;
        const CustomSymbolFolder fuel = library.addFolder(u"Fuel"_s);
        library.addSymbol(u"a"_s, fuel.id);
        const CustomSymbolEntry a = library.addSymbol(u"A"_s);
        const CustomSymbolEntry b = library.addSymbol(u"B"_s);
        LibrarySymbolsViewModel model(library.folder);
        awaitTask(model.load());
        LibrarySymbolGridViewModel grid(&model);
        grid.tap(text(a.id), false);
        grid.tap(text(b.id), true);
        grid.beginMoveSelection();
        QVERIFY(grid.showingMoveToFolder());
        QCOMPARE(grid.moveTitle(), u"Move 2 Symbols to Folder"_s);

        QSignalSpy finished(&grid, &LibrarySymbolGridViewModel::batchFinished);
        grid.moveTo(text(fuel.id));
        QVERIFY(finished.wait(10000));
        QVERIFY(grid.selectedIds().isEmpty());
        QVERIFY(!grid.showingMoveToFolder());
        QVERIFY(grid.showingError());
        QCOMPARE(model.errorMessage(), u"A symbol or folder named \"A\" already exists here."_s);
        model.setSelectedFolderId(fuel.id);
        awaitTask(model.reload());
        QCOMPARE(model.symbols()->count(), 2);

        // A later batch without failures closes the alert.
        grid.beginMove({ text(a.id) });
        QCOMPARE(grid.moveTitle(), u"Move to Folder"_s);
        grid.moveTo(text(CustomSymbolStore::rootFolderId()));
        QVERIFY(finished.wait(10000));
        QCOMPARE(model.errorMessage(), QString());
        QVERIFY(!grid.showingError());
    }

    // "New Folder" is the shared name prompt: the name is trimmed and the folder made inside
    // the one selected.
    void newFolderGoesThroughTheNamePrompt()
    {
        test::SymbolLibrary library;
        const CustomSymbolFolder trips = library.addFolder(u"Trips"_s);
        LibrarySymbolsViewModel model(library.folder);
        awaitTask(model.load());
        model.setSelectedFolderId(trips.id);
        LibrarySymbolGridViewModel grid(&model);
        grid.newFolder()->present();
        grid.newFolder()->setName(u" Riding \t"_s);
        grid.newFolder()->create();
        QTRY_COMPARE(library.indexOnDisk().folders.size(), 2);
        const CustomSymbolFolder riding = library.indexOnDisk().folders.last();
        QCOMPARE(riding.name, u"Riding"_s);
        QCOMPARE(riding.parentId, std::optional<QUuid>(trips.id));
    }

    // In the Symbols area the root shows every symbol and a folder its own and those of the
    // folders below it; a move therefore names the folder it went to, since the symbol may
    // stay in the grid shown.
    void foldersShowWhatIsBelowThemAndAMoveNamesItsFolder()
    {
        test::SymbolLibrary library;
        const CustomSymbolFolder fuel = library.addFolder(u"Fuel"_s);
        const CustomSymbolFolder diesel = library.addFolder(u"Diesel"_s, fuel.id);
        const CustomSymbolEntry pump = library.addSymbol(u"Pump"_s);
        library.addSymbol(u"Can"_s, fuel.id);
        const CustomSymbolEntry tank = library.addSymbol(u"Tank"_s, diesel.id);
        LibrarySymbolsAreaSession session(library.folder, nullptr);
        awaitTask(session.library()->load());
        const auto shownNames = [&] {
            QStringList names;
            for (const CustomSymbolEntry& entry : session.library()->symbolsInSelection())
                names.append(entry.name);
            return names;
        };
        QCOMPARE(shownNames(), (QStringList { u"Can"_s, u"Pump"_s, u"Tank"_s }));

        QSignalSpy finished(session.grid(), &LibrarySymbolGridViewModel::batchFinished);
        session.grid()->tap(text(pump.id), false);
        session.grid()->beginMoveSelection();
        session.grid()->moveTo(text(diesel.id));
        QVERIFY(finished.wait(10000));
        QCOMPARE(library.indexOnDisk().entries.size(), 3);
        QCOMPARE(shownNames(), (QStringList { u"Can"_s, u"Pump"_s, u"Tank"_s }));
        QCOMPARE(session.grid()->moveNotice(), u"Moved 1 symbol to \"Diesel\"."_s);
        QCOMPARE(session.grid()->selectionCount(), 0);

        session.library()->setSelectedFolderId(fuel.id);
        QCOMPARE(session.grid()->moveNotice(), QString());
        QTRY_COMPARE(shownNames(), (QStringList { u"Can"_s, u"Pump"_s, u"Tank"_s }));
        session.library()->setSelectedFolderId(diesel.id);
        QTRY_COMPARE(shownNames(), (QStringList { u"Pump"_s, u"Tank"_s }));

        // Two symbols to the top level: both named in one count.
        session.grid()->beginMove({ text(pump.id), text(tank.id) });
        session.grid()->moveTo(text(CustomSymbolStore::rootFolderId()));
        QVERIFY(finished.wait(10000));
        QCOMPARE(session.grid()->moveNotice(), u"Moved 2 symbols to \"Symbols\"."_s);
        QTRY_COMPARE(shownNames(), QStringList());
    }

    void deletionsFromTheMenuLeaveTheRestSelected()
    {
        test::SymbolLibrary library;
        const CustomSymbolEntry a = library.addSymbol(u"A"_s);
        const CustomSymbolEntry b = library.addSymbol(u"B"_s);
        const CustomSymbolEntry c = library.addSymbol(u"C"_s);
        LibrarySymbolsViewModel model(library.folder);
        awaitTask(model.load());
        LibrarySymbolGridViewModel grid(&model);
        grid.tap(text(a.id), false);
        grid.tap(text(b.id), true);

        QSignalSpy finished(&grid, &LibrarySymbolGridViewModel::batchFinished);
        grid.deleteFromMenu(text(c.id));
        QVERIFY(finished.wait(10000));
        QCOMPARE(grid.selectedIds(), (QSet<QUuid> { a.id, b.id }));
        QCOMPARE(model.symbols()->count(), 2);

        grid.deleteSelection();
        QVERIFY(finished.wait(10000));
        QVERIFY(grid.selectedIds().isEmpty());
        QCOMPARE(model.symbols()->count(), 0);
        QVERIFY(library.indexOnDisk().entries.isEmpty());
    }
};

QTEST_GUILESS_MAIN(LibrarySymbolGridViewModelTest)
#include "tst_LibrarySymbolGridViewModel.moc"
