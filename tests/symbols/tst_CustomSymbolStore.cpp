/*
 * Runs CustomSymbolStore on a temporary directory and checks both what it answers and what it
 * leaves on disk. A Fixture builds the store with a fixed clock and counted ids; the tests start
 * an operation, wait for it with awaitTask, then decode index.json again or look at the image
 * files. Expected refusals go through failureOf, which turns the thrown error into a kind that can
 * be compared. Tests of refused changes also compare the index bytes from before and after. The
 * last test lets CustomSymbolNameCache read the index file that the store writes.
 */
#include "platform/StrictJson.h"
#include "symbols/CustomSymbolNameCache.h"
#include "symbols/CustomSymbolStore.h"
#include "tests/support/TestSupport.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/WarningGuard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace wl;

namespace {

// Ids 00000000-0000-0000-0000-0000000000NN in order of creation.
struct Fixture {
    // Must stay the first member: folder is built from its path, and as members are destroyed in
    // reverse order the store is gone before the directory is deleted.
    QTemporaryDir root;
    // Lies two levels below the temporary directory and does not exist at first, so the store has
    // to create the whole path itself.
    QString folder;
    // Starts at 0x10 and thus stays clear of the root folder's id, which ends in 1.
    int nextId = 0x10;
    std::unique_ptr<CustomSymbolStore> store;

    Fixture()
        : folder(root.path() + QStringLiteral("/Wanderloom/CustomSymbols"))
    {
        store = makeStore();
    }

    // Can be called again for a second store on the same folder, as after a restart. The id
    // function holds a pointer to this Fixture, so both stores draw from one counter and never
    // repeat an id; no store may outlive the Fixture, nor may the Fixture be copied or moved.
    std::unique_ptr<CustomSymbolStore> makeStore()
    {
        CustomSymbolStore::Options options;
        options.storageDirectory = folder;
        // The time stands still, so createdAt can be compared with an exact value.
        options.clock = [] { return json::referenceDate().addSecs(800000000); };
        options.makeId = [this] {
            // Pads to 12 hexadecimal digits: 0x10 gives 000000000010, the next id ends in 11, and
            // the one after 1f ends in 20.
            return QUuid::fromString(
                QStringLiteral("00000000-0000-0000-0000-%1").arg(nextId++, 12, 16, QLatin1Char('0')));
        };
        return std::make_unique<CustomSymbolStore>(options);
    }

    // Both images get contents made from the name, such as "png of Pump", so a test can tell whose
    // file it reads. An error of the store passes out through awaitTask, which lets failureOf wrap
    // this call as well.
    CustomSymbolEntry add(const QString& name, const QUuid& folderId)
    {
        return wl::test::awaitTask(store->addEntry(
            name, folderId, false, QByteArray("png of ") + name.toUtf8(), QByteArray("bmp of ") + name.toUtf8()));
    }

    QByteArray indexBytes() const { return wl::test::readFile(folder + QStringLiteral("/index.json")); }
    // Decodes the file afresh on each call and bypasses the store's memory, so it shows what was
    // really saved.
    CustomSymbolIndex indexOnDisk() const { return CustomSymbolIndex::decode(indexBytes()); }
};

QStringList names(const QList<CustomSymbolEntry>& entries)
{
    QStringList result;
    for (const CustomSymbolEntry& entry : entries)
        result.append(entry.name);
    return result;
}

// Catches errors of the store only; another exception, such as JsonDecodeError, passes through and
// fails the test. If the operation succeeds, the runtime_error below is thrown outside the try
// block, so a missing refusal cannot be taken for one.
template <typename F> CustomSymbolStoreError::Kind failureOf(F operation)
{
    try {
        operation();
    } catch (const CustomSymbolStoreError& error) {
        return error.kind();
    }
    throw std::runtime_error("the operation did not fail");
}

// Inside Fixture this name is hidden by the member root, the temporary directory; in the tests it
// means the id of the top folder.
const QUuid root = CustomSymbolStore::rootFolderId();

} // namespace

class CustomSymbolStoreTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        wl::test::failOnWarnings();
    }

    void firstLoadCreatesFolderAndEmptyIndex()
    {
        Fixture f;
        // Building a store touches nothing on disk; the folder appears with the first load.
        QVERIFY(!QFileInfo::exists(f.folder));
        QVERIFY(!wl::test::awaitTask(f.store->isLoaded()));
        wl::test::awaitTask(f.store->load());
        QVERIFY(wl::test::awaitTask(f.store->isLoaded()));
        // Even an empty array is spread over two lines, and the file ends in a line break.
        QCOMPARE(f.indexBytes(), QByteArray("{\n    \"entries\": [\n    ],\n    \"folders\": [\n    ]\n}\n"));
        // The index is first written under this temporary name, which must not remain after a
        // successful save.
        QVERIFY(!QFileInfo::exists(f.folder + QStringLiteral("/index.json.tmp")));
    }

    void loadReadsExistingIndexOnce()
    {
        Fixture f;
        // The store has not run yet, so the folder for the prepared index has to be made here.
        QVERIFY(QDir().mkpath(f.folder));
        CustomSymbolIndex index;
        index.folders.append({ QUuid::createUuid(), QStringLiteral("Kept"), root });
        wl::test::writeFile(f.folder + QStringLiteral("/index.json"), index.encode());
        wl::test::awaitTask(f.store->load());
        QCOMPARE(wl::test::awaitTask(f.store->index()), index);
        // A later change by someone else is not seen by a loaded store.
        wl::test::writeFile(f.folder + QStringLiteral("/index.json"), CustomSymbolIndex().encode());
        // Loading again is allowed and does nothing: the index in memory still holds "Kept" while
        // the file is now empty.
        wl::test::awaitTask(f.store->load());
        QCOMPARE(wl::test::awaitTask(f.store->index()), index);
    }

    void brokenIndexFailsLoadAndIsNotOverwritten()
    {
        Fixture f;
        QVERIFY(QDir().mkpath(f.folder));
        // Well-formed JSON with a bad record: the id is a number and the other keys are absent.
        const QByteArray broken("{\"folders\": [], \"entries\": [{\"id\": 3}]}");
        wl::test::writeFile(f.folder + QStringLiteral("/index.json"), broken);
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, wl::test::awaitTask(f.store->load()));
        // The failed load leaves the store unloaded. That is what lets the load further down try
        // the file again.
        QVERIFY(!wl::test::awaitTask(f.store->isLoaded()));
        // A change on an unloaded store loads first, so it fails too instead of writing over the library.
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, wl::test::awaitTask(f.store->createFolder(QStringLiteral("A"), root)));
        QCOMPARE(f.indexBytes(), broken);
        // Repaired by hand, the next load succeeds.
        wl::test::writeFile(f.folder + QStringLiteral("/index.json"), CustomSymbolIndex().encode());
        wl::test::awaitTask(f.store->load());
        QVERIFY(wl::test::awaitTask(f.store->isLoaded()));
    }

    void changeBeforeLoadKeepsExistingEntries()
    {
        Fixture f;
        const CustomSymbolEntry first = f.add(QStringLiteral("Pump"), root);
        // This store starts with nothing in memory. Had createFolder saved without reading the
        // file first, the new index would hold only "Later" and "Pump" would be lost.
        auto second = f.makeStore();
        wl::test::awaitTask(second->createFolder(QStringLiteral("Later"), root));
        QVERIFY(f.indexOnDisk().entries.contains(first));
    }

    void folderNamesAreUniquePerParentWithoutRegardToCase()
    {
        Fixture f;
        wl::test::awaitTask(f.store->load());
        // No explicit load is needed before a change in general, as the other tests show; here it
        // is done first so that only the name checks are at work.
        const CustomSymbolFolder fuel = wl::test::awaitTask(f.store->createFolder(QStringLiteral("Fuel"), root));
        QCOMPARE(fuel.parentId, std::optional<QUuid>(root));
        QCOMPARE(failureOf([&] { wl::test::awaitTask(f.store->createFolder(QStringLiteral("fUEL"), root)); }),
            CustomSymbolStoreError::Kind::duplicateName);
        // A top-level folder asked for with no parent is checked among the root's children too.
        QCOMPARE(failureOf([&] { wl::test::awaitTask(f.store->createFolder(QStringLiteral("FUEL"), std::nullopt)); }),
            CustomSymbolStoreError::Kind::duplicateName);
        // The same name is free again under another parent, here inside "Fuel" itself.
        const CustomSymbolFolder nested = wl::test::awaitTask(f.store->createFolder(QStringLiteral("Fuel"), fuel.id));
        QCOMPARE(nested.parentId, std::optional<QUuid>(fuel.id));
        QCOMPARE(failureOf([&] { wl::test::awaitTask(f.store->createFolder(QStringLiteral("X"), QUuid::createUuid())); }),
            CustomSymbolStoreError::Kind::folderNotFound);
        // Memory and file must agree after a mix of accepted and refused calls. The two folders
        // are "Fuel" and the one nested in it; the three refusals added none.
        QCOMPARE(f.indexOnDisk(), wl::test::awaitTask(f.store->index()));
        QCOMPARE(f.indexOnDisk().folders.size(), 2);
    }

    void renames()
    {
        Fixture f;
        const CustomSymbolFolder a = wl::test::awaitTask(f.store->createFolder(QStringLiteral("Alpha"), root));
        wl::test::awaitTask(f.store->createFolder(QStringLiteral("Beta"), root));
        const CustomSymbolEntry pump = f.add(QStringLiteral("Pump"), a.id);
        f.add(QStringLiteral("Tank"), a.id);

        // Changing only the case of a name must work, so the check for duplicates has to leave out
        // the folder being renamed.
        wl::test::awaitTask(f.store->renameFolder(a.id, QStringLiteral("ALPHA")));
        QCOMPARE(failureOf([&] { wl::test::awaitTask(f.store->renameFolder(a.id, QStringLiteral("beta"))); }),
            CustomSymbolStoreError::Kind::duplicateName);
        // The root has no record in the index, so renaming it is answered like an unknown folder.
        QCOMPARE(failureOf([&] { wl::test::awaitTask(f.store->renameFolder(root, QStringLiteral("Top"))); }),
            CustomSymbolStoreError::Kind::folderNotFound);

        // As with folders, an entry does not clash with its own old name; "TANK" below does clash,
        // with the other entry in the folder.
        wl::test::awaitTask(f.store->renameEntry(pump.id, QStringLiteral("pump")));
        QCOMPARE(failureOf([&] { wl::test::awaitTask(f.store->renameEntry(pump.id, QStringLiteral("TANK"))); }),
            CustomSymbolStoreError::Kind::duplicateName);
        QCOMPARE(failureOf([&] { wl::test::awaitTask(f.store->renameEntry(QUuid::createUuid(), QStringLiteral("x"))); }),
            CustomSymbolStoreError::Kind::entryNotFound);

        const CustomSymbolIndex disk = f.indexOnDisk();
        // Position 0 still belongs to the record created first, so renaming changes a record in
        // place and does not move it in the list.
        QCOMPARE(disk.folders[0].name, QStringLiteral("ALPHA"));
        QCOMPARE(disk.entries[0].name, QStringLiteral("pump"));
        QCOMPARE(disk.entries[0].createdAt, json::referenceDate().addSecs(800000000));
    }

    void moves()
    {
        Fixture f;
        const CustomSymbolFolder a = wl::test::awaitTask(f.store->createFolder(QStringLiteral("A"), root));
        const CustomSymbolEntry pump = f.add(QStringLiteral("Pump"), a.id);
        // Differs from the first entry only in case and is allowed, since it lies in another
        // folder. It is the obstacle for the move to the root below.
        f.add(QStringLiteral("PUMP"), root);
        const QByteArray before = f.indexBytes();

        QCOMPARE(failureOf([&] { wl::test::awaitTask(f.store->moveEntries(pump.id, root)); }),
            CustomSymbolStoreError::Kind::duplicateName);
        QCOMPARE(failureOf([&] { wl::test::awaitTask(f.store->moveEntries(pump.id, QUuid::createUuid())); }),
            CustomSymbolStoreError::Kind::folderNotFound);
        QCOMPARE(failureOf([&] { wl::test::awaitTask(f.store->moveEntries(QUuid::createUuid(), root)); }),
            CustomSymbolStoreError::Kind::entryNotFound);
        // The bytes are unchanged, so none of the three refused moves altered the saved index.
        QCOMPARE(f.indexBytes(), before);

        // Moving an entry to the folder it is already in succeeds; its own name there does not
        // count as a duplicate.
        wl::test::awaitTask(f.store->moveEntries(pump.id, a.id));
        const CustomSymbolFolder b = wl::test::awaitTask(f.store->createFolder(QStringLiteral("B"), a.id));
        wl::test::awaitTask(f.store->moveEntries(pump.id, b.id));
        // The moved entry keeps its place at the front of the list; only its folderId changes.
        QCOMPARE(f.indexOnDisk().entries[0].folderId, b.id);
    }

    void deleteFolderRemovesDescendantsEntriesAndFiles()
    {
        Fixture f;
        // The tree is A with B inside and C inside B, and "Other" beside A. One entry lies at the
        // top of the branch and one at its deepest level, so a delete that reached only direct
        // children would leave "2" behind.
        const CustomSymbolFolder a = wl::test::awaitTask(f.store->createFolder(QStringLiteral("A"), root));
        const CustomSymbolFolder b = wl::test::awaitTask(f.store->createFolder(QStringLiteral("B"), a.id));
        const CustomSymbolFolder c = wl::test::awaitTask(f.store->createFolder(QStringLiteral("C"), b.id));
        const CustomSymbolFolder other = wl::test::awaitTask(f.store->createFolder(QStringLiteral("Other"), root));
        const CustomSymbolEntry inA = f.add(QStringLiteral("1"), a.id);
        const CustomSymbolEntry inC = f.add(QStringLiteral("2"), c.id);
        const CustomSymbolEntry kept = f.add(QStringLiteral("3"), other.id);
        QFile::remove(f.store->bmpURL(inC.id).toLocalFile()); // removed by hand earlier: must not stop the delete

        wl::test::awaitTask(f.store->deleteFolder(a.id));
        const CustomSymbolIndex disk = f.indexOnDisk();
        // Comparing whole lists shows both that the branch is gone and that the folder beside it
        // was left alone.
        QCOMPARE(disk.folders, QList<CustomSymbolFolder> { other });
        QCOMPARE(disk.entries, QList<CustomSymbolEntry> { kept });
        for (const CustomSymbolEntry& gone : { inA, inC }) {
            QVERIFY(!QFileInfo::exists(f.store->pngURL(gone.id).toLocalFile()));
            QVERIFY(!QFileInfo::exists(f.store->bmpURL(gone.id).toLocalFile()));
        }
        // Files of entries outside the deleted branch must remain with their contents intact.
        QCOMPARE(wl::test::readFile(f.store->pngURL(kept.id).toLocalFile()), QByteArray("png of 3"));
        // The root cannot be deleted, empty or not; like a rename, the attempt reports
        // folderNotFound.
        QCOMPARE(failureOf([&] { wl::test::awaitTask(f.store->deleteFolder(root)); }), CustomSymbolStoreError::Kind::folderNotFound);
    }

    void deleteEntry()
    {
        Fixture f;
        const CustomSymbolEntry pump = f.add(QStringLiteral("Pump"), root);
        // The first id drawn in a Fixture ends in 10, and the BMP's file name is that id followed
        // by _80.
        QCOMPARE(QFileInfo(f.store->bmpURL(pump.id).toLocalFile()).fileName(),
            QStringLiteral("00000000-0000-0000-0000-000000000010_80.bmp"));
        QCOMPARE(wl::test::readFile(f.store->bmpURL(pump.id).toLocalFile()), QByteArray("bmp of Pump"));
        wl::test::awaitTask(f.store->deleteEntries(pump.id));
        QVERIFY(f.indexOnDisk().entries.isEmpty());
        QVERIFY(!QFileInfo::exists(f.store->pngURL(pump.id).toLocalFile()));
        // The id is unknown after the first delete, so a repeated delete is an error and not
        // silently accepted.
        QCOMPARE(
            failureOf([&] { wl::test::awaitTask(f.store->deleteEntries(pump.id)); }), CustomSymbolStoreError::Kind::entryNotFound);
    }

    void addEntryChecksFolderAndName()
    {
        Fixture f;
        f.add(QStringLiteral("Pump"), root);
        QCOMPARE(failureOf([&] { f.add(QStringLiteral("pump"), root); }), CustomSymbolStoreError::Kind::duplicateName);
        QCOMPARE(failureOf([&] { f.add(QStringLiteral("X"), QUuid::createUuid()); }),
            CustomSymbolStoreError::Kind::folderNotFound);
        // Nothing of the refused symbols was written.
        QCOMPARE(QDir(f.folder).entryList(QDir::Files).size(), 3);
    }

    void listsSortedAndRecursively()
    {
        Fixture f;
        const CustomSymbolFolder a = wl::test::awaitTask(f.store->createFolder(QStringLiteral("A"), root));
        const CustomSymbolFolder b = wl::test::awaitTask(f.store->createFolder(QStringLiteral("B"), a.id));
        // Without a parent this folder does not hang below the root, so its entry must be missing
        // from the root's recursive list, yet appear when the folder itself is asked for.
        const CustomSymbolFolder orphan = wl::test::awaitTask(f.store->createFolder(QStringLiteral("Orphan"), std::nullopt));
        // Added before "A" on purpose of the check below: in index order "b" would come first, in
        // name order it comes second.
        f.add(QStringLiteral("b"), root);
        f.add(QStringLiteral("A"), root);
        f.add(QStringLiteral("a"), a.id);
        f.add(QStringLiteral("c"), b.id);
        f.add(QStringLiteral("lost"), orphan.id);

        QCOMPARE(names(wl::test::awaitTask(f.store->entries(root, false))), (QStringList { "A", "b" }));
        // The recursive list is sorted as a whole and not folder by folder: "a" from folder A
        // stands between the root's own "A" and "b".
        QCOMPARE(names(wl::test::awaitTask(f.store->entries(root, true))), (QStringList { "A", "a", "b", "c" }));
        QCOMPARE(names(wl::test::awaitTask(f.store->entries(a.id, true))), (QStringList { "a", "c" }));
        QCOMPARE(names(wl::test::awaitTask(f.store->entries(orphan.id, false))), (QStringList { "lost" }));
    }

    void equalNamesKeepIndexOrder()
    {
        Fixture f;
        const CustomSymbolFolder a = wl::test::awaitTask(f.store->createFolder(QStringLiteral("A"), root));
        f.add(QStringLiteral("b"), root);
        f.add(QStringLiteral("A"), root);
        f.add(QStringLiteral("a"), a.id); // same name as "A" without regard to case, another folder
        // The index order is b, A, a. "A" and "a" count as equal in the sort, so they have to stay
        // in that order; an unstable sort could swap them.
        const QList<CustomSymbolEntry> listed = wl::test::awaitTask(f.store->entries(root, true));
        QCOMPARE(names(listed), (QStringList { "A", "a", "b" }));
        // The folder ids confirm which entry is which, independently of the spelling of the names.
        QVERIFY(listed[0].folderId == root && listed[1].folderId == a.id);
    }

    void failedSaveChangesNothing()
    {
        Fixture f;
        const CustomSymbolFolder a = wl::test::awaitTask(f.store->createFolder(QStringLiteral("A"), root));
        const CustomSymbolEntry pump = f.add(QStringLiteral("Pump"), a.id);
        const QByteArray before = f.indexBytes();
        const CustomSymbolIndex memoryBefore = wl::test::awaitTask(f.store->index());
        // A folder where the temporary index must go makes every save fail.
        QVERIFY(QDir().mkpath(f.folder + QStringLiteral("/index.json.tmp/blocker")));

        QCOMPARE(failureOf([&] { wl::test::awaitTask(f.store->renameFolder(a.id, QStringLiteral("B"))); }),
            CustomSymbolStoreError::Kind::fileSystemError);
        // Deleting has to save the index before it removes image files. In the other order this
        // failure would leave entries whose images are gone.
        QCOMPARE(failureOf([&] { wl::test::awaitTask(f.store->deleteFolder(a.id)); }), CustomSymbolStoreError::Kind::fileSystemError);
        QCOMPARE(failureOf([&] { f.add(QStringLiteral("New"), root); }), CustomSymbolStoreError::Kind::fileSystemError);

        QCOMPARE(f.indexBytes(), before);
        // The change must not stay in memory after a failed save, or the next successful save
        // would write it after all.
        QCOMPARE(wl::test::awaitTask(f.store->index()), memoryBefore);
        // The failed delete kept the symbol's files; the failed import left none behind.
        QCOMPARE(wl::test::readFile(f.store->pngURL(pump.id).toLocalFile()), QByteArray("png of Pump"));
        // Counts files only, so the blocking folder is left out: index.json and the two images of
        // "Pump" remain.
        QCOMPARE(QDir(f.folder).entryList(QDir::Files).size(), 3);

        QVERIFY(QDir(f.folder + QStringLiteral("/index.json.tmp")).removeRecursively());
        // The same rename that failed above now goes through, so a failed save does not leave the
        // store unusable.
        wl::test::awaitTask(f.store->renameFolder(a.id, QStringLiteral("B")));
        QCOMPARE(f.indexOnDisk().folders[0].name, QStringLiteral("B"));
    }

    void nameCacheFollowsTheIndex()
    {
        Fixture f;
        // The cache is given only the path and is never told of changes by the store. The file
        // does not exist yet, and asking for a name then gives nothing instead of an error.
        CustomSymbolNameCache cache(f.folder + QStringLiteral("/index.json"));
        const QUuid unknown = QUuid::createUuid();
        QCOMPARE(cache.name(unknown), std::nullopt);

        const CustomSymbolEntry pump = f.add(QStringLiteral("Pump"), root);
        // The same cache object finds the new name, so the earlier miss was not kept as a final
        // answer.
        QCOMPARE(cache.name(pump.id), std::optional<QString>(QStringLiteral("Pump")));
        QCOMPARE(cache.name(unknown), std::nullopt);

        wl::test::awaitTask(f.store->renameEntry(pump.id, QStringLiteral("Fuel pump")));
        QCOMPARE(cache.name(pump.id), std::optional<QString>(QStringLiteral("Fuel pump")));

        // An unreadable index keeps the names read last.
        const QString index = f.folder + QStringLiteral("/index.json");
        wl::test::writeFile(index, "{ broken");
        QCOMPARE(cache.name(pump.id), std::optional<QString>(QStringLiteral("Fuel pump")));

        // A missing file is treated differently from an unreadable one: the names read last are
        // dropped, not kept.
        QVERIFY(QFile::remove(index));
        QCOMPARE(cache.name(pump.id), std::nullopt);
    }
};

WL_TEST_MAIN(CustomSymbolStoreTest)
#include "tst_CustomSymbolStore.moc"
