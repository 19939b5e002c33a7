// The library symbols model over a library in a temporary folder: loading and listing by
// folder, the folder and symbol edits, and failures that leave the disk, the index in memory
// and the snapshot as they were.
#include "screens/customsymbols/LibrarySymbolsViewModel.h"
#include "tests/screens/librarysymbols/SymbolLibraryFixture.h"
#include "tests/support/WarningGuard.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

using namespace wl;
using namespace Qt::StringLiterals;
using wl::test::awaitTask;

namespace {

// Filled during static initialisation, before main, so rootFolderId() has to work without an
// application object. The tests expect symbols added without a folder to carry this id.
const QUuid root = CustomSymbolStore::rootFolderId();

// Keeps the order of the list, so a comparison with the result checks the sorting as well as the
// content.
QStringList names(const QList<CustomSymbolEntry>& entries)
{
    QStringList result;
    for (const CustomSymbolEntry& entry : entries)
        result.append(entry.name);
    return result;
}

// Takes the names in list order and drops ids and parents, so nesting has to be checked in some
// other way, such as through folderPath().
QStringList folderNames(const QList<CustomSymbolFolder>& folders)
{
    QStringList result;
    for (const CustomSymbolFolder& folder : folders)
        result.append(folder.name);
    return result;
}

} // namespace

// Each test builds its own library and model, so the tests share no state. Edits are tasks:
// awaitTask runs one to its end before the model, the index on disk and the picture files are
// compared.
class LibrarySymbolsViewModelTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this slot once, before the first test, not before each one.
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    // load() is not called here: the root's title has to be known without an index, and an id that
    // is in no index still gets a title instead of an empty string.
    void aNewModelShowsNothingAtTheRoot()
    {
        test::SymbolLibrary library;
        LibrarySymbolsViewModel model(library.folder);
        QVERIFY(model.folders().isEmpty());
        QVERIFY(model.symbolsInSelection().isEmpty());
        QCOMPARE(model.selectedFolderId(), root);
        QVERIFY(!model.isLoading());
        QCOMPARE(model.folderTitle(root), u"Symbols"_s);
        QCOMPARE(model.folderTitle(QUuid::createUuid()), u"Unknown"_s);
    }

    void listsTheSelectedFolderWithEverythingBelowIt()
    {
        test::SymbolLibrary library;
        const CustomSymbolFolder trips = library.addFolder(u"Trips"_s);
        const CustomSymbolFolder summer = library.addFolder(u"Summer"_s, trips.id);
        // Has the same name as the root's title, so both title checks below give "Symbols"
        // although the ids differ.
        const CustomSymbolFolder symbolsNamed = library.addFolder(u"Symbols"_s);
        // Made through the store with no parent at all, which is not the same as lying in the
        // root: neither this folder nor its symbol "lost" turns up in the root's lists below.
        const CustomSymbolFolder orphan = awaitTask(library.store->createFolder(u"Orphan"_s, std::nullopt));
        library.addSymbol(u"lost"_s, orphan.id);
        library.addSymbol(u"pump"_s);
        library.addSymbol(u"Camp"_s, trips.id);
        library.addSymbol(u"beach"_s, summer.id);
        library.addSymbol(u"Apex"_s, symbolsNamed.id);

        LibrarySymbolsViewModel model(library.folder);
        // Has to be connected before load(), or the change to loading would be missed. The two
        // signals expected are the one at the start and the one at the end.
        QSignalSpy loading(&model, &LibrarySymbolsViewModel::isLoadingChanged);
        awaitTask(model.load());
        QCOMPARE(loading.count(), 2);
        QVERIFY(!model.isLoading());
        // With the root selected, symbols from three levels come as one flat list: pump from the
        // root, Camp and Apex from its folders, beach from Summer inside Trips. The order ignores
        // case; by character code "Camp" would come before "beach", since C is 67 and b is 98.
        QCOMPARE(names(model.symbolsInSelection()), (QStringList { u"Apex"_s, u"beach"_s, u"Camp"_s, u"pump"_s }));
        QCOMPARE(model.folderTitle(symbolsNamed.id), u"Symbols"_s);
        QCOMPARE(model.folderTitle(root), u"Symbols"_s);
        // No id and the root id give the same children; a folder of another parent is in neither.
        QCOMPARE(folderNames(model.childFolders(std::nullopt)), (QStringList { u"Trips"_s, u"Symbols"_s }));
        QCOMPARE(folderNames(model.childFolders(root)), folderNames(model.childFolders(std::nullopt)));
        // The path starts below the root, so the root's own title is not part of it.
        QCOMPARE(model.folderPath(summer.id), u"Trips \u203A Summer"_s);

        model.setSelectedFolderId(trips.id);
        awaitTask(model.reload());
        // Trips brings its own Camp and Summer's beach, while pump in the root and Apex in a
        // sibling folder drop out. The item model for the view has to agree with this list, hence
        // the count of 2.
        QCOMPARE(names(model.symbolsInSelection()), (QStringList { u"beach"_s, u"Camp"_s }));
        QCOMPARE(model.symbols()->count(), 2);
    }

    void foldersAreMadeRenamedAndDeleted()
    {
        test::SymbolLibrary library;
        const CustomSymbolFolder trips = library.addFolder(u"Trips"_s);
        const CustomSymbolFolder summer = library.addFolder(u"Summer"_s, trips.id);
        library.addSymbol(u"top"_s);
        const CustomSymbolEntry coast = library.addSymbol(u"coast"_s, summer.id);
        LibrarySymbolsViewModel model(library.folder);
        awaitTask(model.load());

        awaitTask(model.createFolder(u"Fuel"_s, root));
        // Folders stay in the order they were made, not sorted by name, so Fuel comes last. The
        // snapshot shows it without a reload.
        QCOMPARE(folderNames(model.folders()), (QStringList { u"Trips"_s, u"Summer"_s, u"Fuel"_s }));
        QCOMPARE(folderNames(library.indexOnDisk().folders), folderNames(model.folders()));

        // A sibling's name, compared without regard to case, is refused; nothing changes.
        const QByteArray before = library.indexBytes();
        awaitTask(model.renameFolder(trips.id, u"fuel"_s));
        // The message quotes the name that was asked for, "fuel", not the spelling of the folder
        // that already has it.
        QCOMPARE(model.errorMessage(), u"A symbol or folder named \"fuel\" already exists here."_s);
        QCOMPARE(folderNames(model.folders()), (QStringList { u"Trips"_s, u"Summer"_s, u"Fuel"_s }));
        QCOMPARE(library.indexBytes(), before);
        // The next edit that works clears the message.
        awaitTask(model.renameFolder(trips.id, u"Tours"_s));
        QCOMPARE(model.errorMessage(), QString());
        QCOMPARE(model.folderTitle(trips.id), u"Tours"_s);

        // Deleting a parent of the selected folder keeps the vanished selection.
        model.setSelectedFolderId(summer.id);
        awaitTask(model.reload());
        QCOMPARE(names(model.symbolsInSelection()), (QStringList { u"coast"_s }));
        // Trips, by now called Tours, takes Summer with it, and with Summer the symbol coast. So
        // the deletion has to reach symbols two levels down and remove both picture files of each.
        awaitTask(model.deleteFolder(trips.id));
        // The selection is just an id and may outlive its folder. The list is then empty and the
        // title "Unknown", instead of a jump to the root.
        QCOMPARE(model.selectedFolderId(), summer.id);
        QVERIFY(model.symbolsInSelection().isEmpty());
        QCOMPARE(model.selectedFolderTitle(), u"Unknown"_s);
        QVERIFY(!QFile::exists(library.store->pngURL(coast.id).toLocalFile()));
        QVERIFY(!QFile::exists(library.store->bmpURL(coast.id).toLocalFile()));

        // Deleting the selected folder itself goes back to the root and shows everything.
        const CustomSymbolFolder fuel = model.folders().constLast();
        // Trips and Summer are gone by now, so the last folder in the list is Fuel, the only one
        // left.
        model.setSelectedFolderId(fuel.id);
        awaitTask(model.deleteFolder(fuel.id));
        QCOMPARE(model.selectedFolderId(), root);
        // "top" lies in the root itself, so no folder deletion touched it. The list is right
        // without a reload after the selection went back.
        QCOMPARE(names(model.symbolsInSelection()), (QStringList { u"top"_s }));
        QVERIFY(library.indexOnDisk().folders.isEmpty());
    }

    void symbolsAreRenamedMovedAndDeleted()
    {
        test::SymbolLibrary library;
        const CustomSymbolFolder fuel = library.addFolder(u"Fuel"_s);
        const CustomSymbolEntry pump = library.addSymbol(u"Pump"_s);
        const CustomSymbolEntry tank = library.addSymbol(u"Tank"_s);
        LibrarySymbolsViewModel model(library.folder);
        awaitTask(model.load());

        awaitTask(model.renameEntry(pump.id, u"Diesel"_s));
        QCOMPARE(names(model.symbolsInSelection()), (QStringList { u"Diesel"_s, u"Tank"_s }));
        awaitTask(model.moveEntry(tank.id, fuel.id));
        // Entries keep the order they were added in, so Tank is at position 1 after Pump. A move
        // changes the folder id in place and not the position.
        QCOMPARE(library.indexOnDisk().entries[1].folderId, fuel.id);
        model.setSelectedFolderId(fuel.id);
        awaitTask(model.reload());
        QCOMPARE(names(model.symbolsInSelection()), (QStringList { u"Tank"_s }));

        awaitTask(model.deleteEntries({ tank.id }));
        QVERIFY(model.symbolsInSelection().isEmpty());
        QVERIFY(!QFile::exists(library.store->pngURL(tank.id).toLocalFile()));
        // The one entry left is the renamed pump.
        QCOMPARE(library.indexOnDisk().entries.size(), 1);
        // An edit that works clears the message, so this speaks for the deletion; the rename and
        // the move are checked by their results above.
        QCOMPARE(model.errorMessage(), QString());
    }

    // A move never overwrites a symbol of the same name in the target; a batch goes on after
    // a failure and reports every one of them.
    void aBatchReportsEveryFailure()
    {
        test::SymbolLibrary library;
        const CustomSymbolFolder fuel = library.addFolder(u"Fuel"_s);
        const CustomSymbolEntry pumpInFuel = library.addSymbol(u"Pump"_s, fuel.id);
        const CustomSymbolEntry tankInFuel = library.addSymbol(u"TANK"_s, fuel.id);
        const CustomSymbolEntry pump = library.addSymbol(u"pump"_s);
        // Camp stands between the two symbols that clash. A batch that stopped at the first
        // failure would leave it in the root.
        const CustomSymbolEntry camp = library.addSymbol(u"Camp"_s);
        const CustomSymbolEntry tank = library.addSymbol(u"Tank"_s);
        LibrarySymbolsViewModel model(library.folder);
        awaitTask(model.load());
        // Made after load(), so that it counts only what the batch signals.
        QSignalSpy errors(&model, &LibrarySymbolsViewModel::errorMessageChanged);

        awaitTask(model.moveEntries({ pump.id, camp.id, tank.id }, fuel.id));
        // One line for each failure, in the order the ids were given, with the name of the symbol
        // that was to be moved: "Tank", not the "TANK" already in the folder.
        QCOMPARE(model.errorMessage(),
            u"A symbol or folder named \"pump\" already exists here.\n"
            "A symbol or folder named \"Tank\" already exists here."_s);
        // The messages are gathered and set once at the end, so a view sees one change and not one
        // per failed symbol.
        QCOMPARE(errors.count(), 1);
        const CustomSymbolIndex index = library.indexOnDisk();
        QCOMPARE(index.entries.size(), 5);
        // Looks entries up by id, because "Pump" and "pump" are told apart by case alone. The two
        // symbols that were in Fuel from the start match neither branch; their files are compared
        // below.
        for (const CustomSymbolEntry& entry : index.entries) {
            if (entry.id == camp.id)
                QCOMPARE(entry.folderId, fuel.id);
            else if (entry.id == pump.id || entry.id == tank.id)
                QCOMPARE(entry.folderId, root);
        }
        // The symbols that were in the way are untouched, files included.
        QCOMPARE(test::readFile(library.store->pngURL(pumpInFuel.id).toLocalFile()), QByteArray("png of Pump"));
        QCOMPARE(test::readFile(library.store->pngURL(tankInFuel.id).toLocalFile()), QByteArray("png of TANK"));

        // Deleting: one unknown id among known ones is reported, the others go.
        const QUuid unknown = QUuid::fromString(u"{00000000-0000-0000-0000-0000000000AB}"_s);
        // The unknown id stands in the middle, so that tank after it shows the batch going on.
        awaitTask(model.deleteEntries({ pump.id, unknown, tank.id }));
        // Ids appear in messages in upper case and without braces, whereas QUuid::toString() gives
        // lower case; the AB at the end makes the difference visible.
        QCOMPARE(model.errorMessage(), u"Symbol entry 00000000-0000-0000-0000-0000000000AB not found."_s);
        // Five entries less pump and tank leave the two in Fuel and Camp.
        QCOMPARE(library.indexOnDisk().entries.size(), 3);
        QVERIFY(!QFile::exists(library.store->pngURL(pump.id).toLocalFile()));
        QVERIFY(!QFile::exists(library.store->bmpURL(tank.id).toLocalFile()));
    }

    // A save that fails (here a folder stands where the new index is written, which refuses
    // the write also for root) leaves the file, the store's memory and the snapshot alone.
    void aFailedSaveChangesNothing()
    {
        test::SymbolLibrary library;
        const CustomSymbolFolder fuel = library.addFolder(u"Fuel"_s);
        const CustomSymbolEntry pump = library.addSymbol(u"Pump"_s);
        LibrarySymbolsViewModel model(library.folder);
        awaitTask(model.load());
        const QByteArray before = library.indexBytes();
        // The index is kept twice, as bytes on disk and as the store holds it in memory, because a
        // failed save could leave either one changed without the other.
        const CustomSymbolIndex memoryBefore = awaitTask(model.store().index());
        QVERIFY(library.blockSaves());

        awaitTask(model.renameEntry(pump.id, u"Diesel"_s));
        // Only the start of the message is compared, not the details that follow it.
        QVERIFY(model.errorMessage().startsWith(u"Could not write"_s));
        awaitTask(model.moveEntry(pump.id, fuel.id));
        QVERIFY(model.errorMessage().startsWith(u"Could not write"_s));
        // The outcome of this edit is not checked by its message but by the folder list below,
        // which has no Camp in it. In the same way Fuel still being listed shows that the deletion
        // did nothing.
        awaitTask(model.createFolder(u"Camp"_s, root));
        awaitTask(model.deleteFolder(fuel.id));
        QVERIFY(!model.errorMessage().isEmpty());

        QCOMPARE(library.indexBytes(), before);
        QCOMPARE(awaitTask(model.store().index()), memoryBefore);
        QCOMPARE(names(model.symbolsInSelection()), (QStringList { u"Pump"_s }));
        QCOMPARE(folderNames(model.folders()), (QStringList { u"Fuel"_s }));
        // A reload now shows what is on disk, which is what was shown.
        awaitTask(model.reload());
        QCOMPARE(names(model.symbolsInSelection()), (QStringList { u"Pump"_s }));
        // The name alone would not show a half-done move, so the folder is compared too.
        QCOMPARE(model.symbolsInSelection().first().folderId, root);

        QVERIFY(library.unblockSaves());
        // The same rename as the one that failed now goes through on the same model, so the
        // failure has not left the store stuck, and the success clears the old message.
        awaitTask(model.renameEntry(pump.id, u"Diesel"_s));
        QCOMPARE(model.errorMessage(), QString());
        QCOMPARE(library.indexOnDisk().entries.first().name, u"Diesel"_s);
    }

    void aFailedLoadIsReportedAndTriedAgain()
    {
        test::SymbolLibrary library;
        // A file where the library's folder belongs.
        test::writeFile(library.folder, "not a folder");
        LibrarySymbolsViewModel model(library.folder);
        awaitTask(model.load());
        QVERIFY(!model.errorMessage().isEmpty());
        // The loading flag has to fall on failure too, or a view would show loading without end.
        QVERIFY(!model.isLoading());
        QVERIFY(model.folders().isEmpty());

        // The file has to go first, since addSymbol needs a folder at this path.
        QVERIFY(QFile::remove(library.folder));
        library.addSymbol(u"Pump"_s);
        // The same model is used again: the failed load must not be remembered as done.
        awaitTask(model.load());
        QCOMPARE(names(model.symbolsInSelection()), (QStringList { u"Pump"_s }));
    }

    // Each name is tried for a symbol and for a folder, and the rules differ: a symbol keeps its
    // name exactly as typed, a folder's is trimmed first. " Riding " stays as it is for the symbol
    // and becomes "Riding" for the folder.
    void namesAreOnePlainComponent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        // The folder's name, trimmed of blanks as every name prompt does; empty: refused.
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << u"Fuel stop"_s << true << u"Fuel stop"_s;
        // The one row where the two part ways: three blanks are a valid symbol name, but trimmed
        // for a folder they leave nothing, which is refused.
        QTest::newRow("only blanks, as typed") << u"   "_s << true << QString();
        QTest::newRow("blanks around") << u" Riding "_s << true << u"Riding"_s;
        QTest::newRow("accents") << u"Café Ä"_s << true << u"Café Ä"_s;
        QTest::newRow("slash") << u"a/b"_s << false << QString();
        QTest::newRow("backslash") << u"a\\b"_s << false << QString();
        QTest::newRow("dot dot") << u".."_s << false << QString();
        QTest::newRow("dot") << u"."_s << false << QString();
        QTest::newRow("line break") << u"a\nb"_s << false << QString();
        // A string of length one holding the NUL character, so not the same case as the empty
        // string in the next row.
        QTest::newRow("NUL") << QString(QChar(0)) << false << QString();
        QTest::newRow("empty") << QString() << false << QString();
    }

    void namesAreOnePlainComponent()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QFETCH(QString, folder);
        test::SymbolLibrary library;
        const CustomSymbolEntry pump = library.addSymbol(u"Pump"_s);
        LibrarySymbolsViewModel model(library.folder);
        awaitTask(model.load());
        awaitTask(model.renameEntry(pump.id, name));
        QCOMPARE(model.errorMessage().isEmpty(), accepted);
        // A refused rename leaves the old name on disk.
        QCOMPARE(library.indexOnDisk().entries.first().name, accepted ? name : u"Pump"_s);
        // By now the symbol in the root may have this very name, and the folder is still accepted
        // there: a symbol and a folder do not clash with each other.
        awaitTask(model.createFolder(name, root));
        QCOMPARE(model.errorMessage().isEmpty(), !folder.isEmpty());
        QCOMPARE(folderNames(library.indexOnDisk().folders), folder.isEmpty() ? QStringList() : QStringList { folder });
        // Rows with a refused folder have no folder to rename, and first() on an empty list is not
        // allowed.
        if (!folder.isEmpty()) {
            // Trimmed, this is the name the folder already has, so it must not clash with itself.
            awaitTask(model.renameFolder(library.indexOnDisk().folders.first().id, u"  "_s + folder + u" "_s));
            QCOMPARE(folderNames(library.indexOnDisk().folders), QStringList { folder });
        }
    }

    // Every model of one library folder works through the one store of the process: an edit
    // of an earlier visit and one of a later visit both reach the index.
    void modelsOfOneFolderShareTheStore()
    {
        test::SymbolLibrary library;
        library.addSymbol(u"Pump"_s);
        auto earlier = std::make_unique<LibrarySymbolsViewModel>(library.folder);
        awaitTask(earlier->load());
        LibrarySymbolsViewModel later(library.folder);
        awaitTask(later.load());
        // Compares addresses: equal content would not do, it has to be the same object.
        QCOMPARE(&earlier->store(), &later.store());
        // A QCoro task starts running when it is called, not when it is awaited, so both edits are
        // under way before either is waited for.
        QCoro::Task<> first = earlier->createFolder(u"One"_s, root);
        QCoro::Task<> second = later.createFolder(u"Two"_s, root);
        // The model goes away before its task has been awaited; the edit still has to reach the
        // index.
        earlier.reset();
        awaitTask(std::move(first));
        awaitTask(std::move(second));
        // Both names in the order the edits were started. With a store for each model, the later
        // save could have replaced the index without the other's folder.
        QCOMPARE(folderNames(library.indexOnDisk().folders), (QStringList { u"One"_s, u"Two"_s }));
        QCOMPARE(library.indexOnDisk().entries.size(), 1);
    }
};

// Runs with a QCoreApplication, without a GUI, so nothing here may depend on QGuiApplication.
QTEST_GUILESS_MAIN(LibrarySymbolsViewModelTest)
#include "tst_LibrarySymbolsViewModel.moc"
