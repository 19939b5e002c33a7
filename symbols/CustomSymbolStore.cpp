/*
 * Keeps the symbol library's index in memory and on disk in step, and manages the two image files
 * of each symbol. Each public operation packs its work into a job and awaits it on one serial
 * executor, so the jobs share the index and the loaded flag without a lock. A change loads the
 * index if needed, checks its arguments, edits a copy, saves the copy and only then makes it the
 * current index; an exception before that last step leaves memory as it was. Image files are
 * written before the index names them and deleted after it has stopped naming them.
 */
#include "symbols/CustomSymbolStore.h"

#include "platform/AtomicFileWrite.h"

#include "platform/AppFolders.h"
#include "platform/SafePath.h"
#include "platform/UuidText.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMutex>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

namespace wl {

namespace {

[[noreturn]] void throwFileError(const QString& action, const QString& path, const QString& reason)
{
    throw CustomSymbolStoreError::fileSystemError(
        action + QStringLiteral(" \"") + path + QStringLiteral("\": ") + reason);
}

void writeAtomically(const QString& path, const QByteArray& bytes)
{
    if (const auto reason = writeFileAtomically(path, bytes))
        throwFileError(QStringLiteral("Could not write"), path, *reason);
}

// The pointer leads into the index's own list, so it holds only until that list changes.
const CustomSymbolFolder* findFolder(const CustomSymbolIndex& index, const QUuid& id)
{
    const auto it = std::find_if(
        index.folders.cbegin(), index.folders.cend(), [&](const CustomSymbolFolder& f) { return f.id == id; });
    return it == index.folders.cend() ? nullptr : &*it;
}

// Gives a position rather than a pointer so that a caller can find the record in m_index and edit
// the same place in a copy; -1 means no such folder.
qsizetype folderPosition(const CustomSymbolIndex& index, const QUuid& id)
{
    for (qsizetype i = 0; i < index.folders.size(); ++i)
        if (index.folders[i].id == id)
            return i;
    return -1;
}

qsizetype entryPosition(const CustomSymbolIndex& index, const QUuid& id)
{
    for (qsizetype i = 0; i < index.entries.size(); ++i)
        if (index.entries[i].id == id)
            return i;
    return -1;
}

} // namespace

QUuid CustomSymbolStore::rootFolderId()
{
    return CustomSymbolIndex::rootFolderId();
}

QString CustomSymbolStore::defaultStorageDirectory()
{
    return AppFolders::applicationSupport() + QStringLiteral("/CustomSymbols");
}

// Uses the same UUID text as the index does, so a record's id is enough to find its files.
QString CustomSymbolStore::filePath(const QString& storageDirectory, const QUuid& id, const QString& suffix)
{
    return storageDirectory + QLatin1Char('/') + uuidText(id) + suffix;
}

QUrl CustomSymbolStore::pngURL(const QString& storageDirectory, const QUuid& id)
{
    return QUrl::fromLocalFile(filePath(storageDirectory, id, QStringLiteral(".png")));
}

QUrl CustomSymbolStore::bmpURL(const QString& storageDirectory, const QUuid& id)
{
    return QUrl::fromLocalFile(filePath(storageDirectory, id, QStringLiteral("_80.bmp")));
}

CustomSymbolStore::CustomSymbolStore(Options options)
    : m_storageDirectory(options.storageDirectory.isEmpty() ? defaultStorageDirectory() : options.storageDirectory)
    , m_clock(options.clock ? std::move(options.clock) : [] { return QDateTime::currentDateTimeUtc(); })
    , m_makeId(options.makeId ? std::move(options.makeId) : [] { return QUuid::createUuid(); })
    , m_executor(QStringLiteral("CustomSymbolStore"))
{
    // This one setting governs both the duplicate-name checks and the sorting of entries.
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

std::shared_ptr<CustomSymbolStore> CustomSymbolStore::shared(const QString& storageDirectory)
{
    // Held weakly: a store lives while a screen or an edit still holds it, and every holder
    // of the same folder meanwhile gets that one store, so its edits queue behind each other.
    static QMutex mutex;
    static std::map<QString, std::weak_ptr<CustomSymbolStore>> stores;
    // Resolving links gives a folder reached directly and through a symbolic link the same key,
    // and so the same store.
    const QString key
        = resolveSymbolicLinks(storageDirectory.isEmpty() ? defaultStorageDirectory() : storageDirectory);
    // Held over both the lookup and the creation, so two threads asking at once cannot each make a
    // store. The constructor reads no files, so the wait is short.
    const QMutexLocker lock(&mutex);
    std::weak_ptr<CustomSymbolStore>& slot = stores[key];
    // lock() gives null both for a key just added to the map and for a store whose last holder has
    // gone; either way a new store takes the slot.
    if (std::shared_ptr<CustomSymbolStore> store = slot.lock())
        return store;
    auto store = std::make_shared<CustomSymbolStore>(Options { storageDirectory, {}, {} });
    slot = store;
    return store;
}

QString CustomSymbolStore::indexPath() const
{
    return m_storageDirectory + QStringLiteral("/index.json");
}

// Runs inside a job on the executor, and returns at once when the index is already in memory. The
// flag is set last, so an exception from any step leaves the store unloaded.
void CustomSymbolStore::loadOnExecutor()
{
    if (m_loaded)
        return;
    if (!QDir().mkpath(m_storageDirectory))
        throwFileError(
            QStringLiteral("Could not create the folder"), m_storageDirectory, QStringLiteral("mkdir failed"));
    const QString path = indexPath();
    // Only a missing file leads to an empty library. One that exists but cannot be read or decoded
    // throws, so it is not replaced by an empty index.
    if (QFile::exists(path)) {
        QString error;
        const std::optional<QByteArray> bytes = SymbolIndex::readFile(path, error);
        if (!bytes)
            throwFileError(QStringLiteral("Could not read"), path, error);
        m_index = SymbolIndex::decode(*bytes);
    } else {
        SymbolIndex empty;
        saveIndex(empty);
        m_index = empty;
    }
    m_loaded = true;
}

void CustomSymbolStore::saveIndex(const SymbolIndex& index) const
{
    const QString path = indexPath();
    // In the same folder as the index, because rename works only within one file system. The fixed
    // name is enough since saves in one store run one at a time.
    const QString temporary = m_storageDirectory + QStringLiteral("/index.json.tmp");
    writeAtomically(temporary, index.encode());
    // rename(2) replaces the old index in one step; readers see the old or the new file.
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(path);
    if (std::rename(from.constData(), to.constData()) != 0) {
        // Copied before the temporary file is removed, as that call may change errno.
        const int error = errno;
        QFile::remove(temporary);
        throwFileError(QStringLiteral("Could not replace"), path, QString::fromLocal8Bit(std::strerror(error)));
    }
}

// Equality as the collator sees it: "Harbour" and "harbour" count as one name.
bool CustomSymbolStore::sameName(const QString& a, const QString& b) const
{
    return m_collator.compare(a, b) == 0;
}

// The root has no record to find, so it is let through by its id.
void CustomSymbolStore::requireFolder(const SymbolIndex& index, const QUuid& id) const
{
    if (id != rootFolderId() && !findFolder(index, id))
        throw CustomSymbolStoreError::folderNotFound(id);
}

// No parent is treated as the root here, so a new folder without one is checked against the root's
// children. Folders in the index that have no parent are skipped, since an empty optional differs
// from any id. `excluding` is the folder being renamed, which lets "roads" become "Roads"; when it
// is empty, no folder is excluded.
void CustomSymbolStore::ensureUniqueFolderName(const SymbolIndex& index, const QString& name,
    const std::optional<QUuid>& parentId, const std::optional<QUuid>& excluding) const
{
    const QUuid parent = parentId.value_or(rootFolderId());
    for (const CustomSymbolFolder& folder : index.folders) {
        if (folder.parentId != parent || folder.id == excluding)
            continue;
        if (sameName(name, folder.name))
            throw CustomSymbolStoreError::duplicateName(name);
    }
}

// Names need to be unique only within one folder; the same name may stand in two folders.
void CustomSymbolStore::ensureUniqueEntryName(
    const SymbolIndex& index, const QString& name, const QUuid& folderId, const std::optional<QUuid>& excluding) const
{
    for (const CustomSymbolEntry& entry : index.entries) {
        if (entry.folderId != folderId || entry.id == excluding)
            continue;
        if (sameName(name, entry.name))
            throw CustomSymbolStoreError::duplicateName(name);
    }
}

// Searches breadth first. With B under A and C under B, starting at A takes A, queues B, takes B,
// queues C, and returns all three. The start id is included without needing a record, so the root
// works too. Ids already collected or queued are not added again, so the search ends.
QSet<QUuid> CustomSymbolStore::folderAndDescendants(const SymbolIndex& index, const QUuid& id) const
{
    QSet<QUuid> collected;
    QList<QUuid> queue { id };
    while (!queue.isEmpty()) {
        const QUuid current = queue.takeFirst();
        collected.insert(current);
        for (const CustomSymbolFolder& folder : index.folders)
            if (folder.parentId == current && !collected.contains(folder.id) && !queue.contains(folder.id))
                queue.append(folder.id);
    }
    return collected;
}

void CustomSymbolStore::deleteFiles(const QUuid& id) const
{
    // A file already removed by hand must not keep the entry alive.
    QFile::remove(pngURL(id).toLocalFile());
    QFile::remove(bmpURL(id).toLocalFile());
}

// Works on the index as it stands in memory. A folder id that no entry carries gives an empty
// list, not an error.
QList<CustomSymbolEntry> CustomSymbolStore::entriesOnExecutor(const QUuid& folderId, bool recursive) const
{
    QList<CustomSymbolEntry> result;
    if (recursive) {
        const QSet<QUuid> folders = folderAndDescendants(m_index, folderId);
        for (const CustomSymbolEntry& entry : m_index.entries)
            if (folders.contains(entry.folderId))
                result.append(entry);
    } else {
        for (const CustomSymbolEntry& entry : m_index.entries)
            if (entry.folderId == folderId)
                result.append(entry);
    }
    // A plain sort could swap names that compare equal, such as "Buoy" and "buoy" in two folders
    // of a recursive listing.
    std::stable_sort(result.begin(), result.end(), [this](const CustomSymbolEntry& a, const CustomSymbolEntry& b) {
        return m_collator.compare(a.name, b.name) < 0;
    });
    return result;
}

// Each job is a named local before it is awaited: GCC 12 destroys a temporary that
// lives in a co_await expression twice.

QCoro::Task<void> CustomSymbolStore::load()
{
    auto job = [this] { loadOnExecutor(); };
    co_await m_executor.run(std::move(job));
}

QCoro::Task<CustomSymbolFolder> CustomSymbolStore::createFolder(
    const QString& name, const std::optional<QUuid>& parentId)
{
    // The job owns copies of the arguments, since it runs on the executor and references taken by
    // a coroutine may no longer be valid after it suspends. The later jobs do the same.
    auto job = [this, name, parentId] {
        loadOnExecutor();
        requireFolder(m_index, parentId.value_or(rootFolderId()));
        ensureUniqueFolderName(m_index, name, parentId, std::nullopt);
        const CustomSymbolFolder folder { m_makeId(), name, parentId };
        SymbolIndex next = m_index;
        next.folders.append(folder);
        saveIndex(next);
        m_index = std::move(next);
        return folder;
    };
    co_return co_await m_executor.run(std::move(job));
}

QCoro::Task<void> CustomSymbolStore::renameFolder(const QUuid& id, const QString& name)
{
    auto job = [this, id, name] {
        loadOnExecutor();
        const qsizetype position = folderPosition(m_index, id);
        if (position < 0)
            throw CustomSymbolStoreError::folderNotFound(id);
        // Passing the folder's own id keeps its present name from counting as a duplicate.
        ensureUniqueFolderName(m_index, name, m_index.folders[position].parentId, id);
        SymbolIndex next = m_index;
        // `next` is a plain copy, so the position found in m_index fits it as well.
        next.folders[position].name = name;
        saveIndex(next);
        m_index = std::move(next);
    };
    co_await m_executor.run(std::move(job));
}

QCoro::Task<void> CustomSymbolStore::deleteFolder(const QUuid& id)
{
    auto job = [this, id] {
        loadOnExecutor();
        // The root has no record, so asking to delete it ends here and the library cannot be
        // emptied in one call.
        if (folderPosition(m_index, id) < 0)
            throw CustomSymbolStoreError::folderNotFound(id);
        // Collected before anything is removed, while the parent links to the subfolders are still
        // there.
        const QSet<QUuid> doomed = folderAndDescendants(m_index, id);
        SymbolIndex next = m_index;
        QList<QUuid> removedEntries;
        next.entries.removeIf([&](const CustomSymbolEntry& entry) {
            if (!doomed.contains(entry.folderId))
                return false;
            // The ids are noted while filtering because, once the new index is in place, nothing
            // else tells which files belonged to the removed entries.
            removedEntries.append(entry.id);
            return true;
        });
        next.folders.removeIf([&](const CustomSymbolFolder& folder) { return doomed.contains(folder.id); });
        // The index goes first: should it fail to save, every symbol keeps its files.
        saveIndex(next);
        m_index = std::move(next);
        for (const QUuid& entryId : removedEntries)
            deleteFiles(entryId);
    };
    co_await m_executor.run(std::move(job));
}

QCoro::Task<void> CustomSymbolStore::renameEntry(const QUuid& id, const QString& name)
{
    auto job = [this, id, name] {
        loadOnExecutor();
        const qsizetype position = entryPosition(m_index, id);
        if (position < 0)
            throw CustomSymbolStoreError::entryNotFound(id);
        ensureUniqueEntryName(m_index, name, m_index.entries[position].folderId, id);
        SymbolIndex next = m_index;
        next.entries[position].name = name;
        saveIndex(next);
        m_index = std::move(next);
    };
    co_await m_executor.run(std::move(job));
}

// Moves one symbol by changing its folder id; its files are named by symbol id and stay where they
// are. The name must be free in the target folder, and the symbol itself is left out of that
// check, so a move to its present folder succeeds.
QCoro::Task<void> CustomSymbolStore::moveEntries(const QUuid& id, const QUuid& toFolder)
{
    auto job = [this, id, toFolder] {
        loadOnExecutor();
        const qsizetype position = entryPosition(m_index, id);
        if (position < 0)
            throw CustomSymbolStoreError::entryNotFound(id);
        requireFolder(m_index, toFolder);
        ensureUniqueEntryName(m_index, m_index.entries[position].name, toFolder, id);
        SymbolIndex next = m_index;
        next.entries[position].folderId = toFolder;
        saveIndex(next);
        m_index = std::move(next);
    };
    co_await m_executor.run(std::move(job));
}

QCoro::Task<void> CustomSymbolStore::deleteEntries(const QUuid& id)
{
    auto job = [this, id] {
        loadOnExecutor();
        if (entryPosition(m_index, id) < 0)
            throw CustomSymbolStoreError::entryNotFound(id);
        SymbolIndex next = m_index;
        next.entries.removeIf([&](const CustomSymbolEntry& entry) { return entry.id == id; });
        // Saved before the files go, so a failed save leaves the symbol whole.
        saveIndex(next);
        m_index = std::move(next);
        deleteFiles(id);
    };
    co_await m_executor.run(std::move(job));
}

QCoro::Task<CustomSymbolEntry> CustomSymbolStore::addEntry(
    const QString& name, const QUuid& folderId, bool useWhiteOutline, const QByteArray& png, const QByteArray& bmp)
{
    // Holds the image bytes too, so the caller need not keep its arrays until the job runs.
    auto job = [this, name, folderId, useWhiteOutline, png, bmp] {
        loadOnExecutor();
        requireFolder(m_index, folderId);
        ensureUniqueEntryName(m_index, name, folderId, std::nullopt);
        const CustomSymbolEntry entry { m_makeId(), name, folderId, useWhiteOutline, m_clock() };
        SymbolIndex next = m_index;
        next.entries.append(entry);
        try {
            // Here the files come first, so a saved index does not name a symbol whose files were
            // never written.
            writeAtomically(pngURL(entry.id).toLocalFile(), png);
            writeAtomically(bmpURL(entry.id).toLocalFile(), bmp);
            saveIndex(next);
        } catch (...) {
            // Covers a failure at any of the three steps: if the PNG was written and the BMP
            // failed, the PNG is removed and the missing BMP is ignored. The bare throw passes the
            // original exception on.
            deleteFiles(entry.id);
            throw;
        }
        m_index = std::move(next);
        return entry;
    };
    co_return co_await m_executor.run(std::move(job));
}

// Does not load the index, so it gives an empty list until load() or a change has done so.
QCoro::Task<QList<CustomSymbolEntry>> CustomSymbolStore::entries(const QUuid& folderId, bool recursive)
{
    auto job = [this, folderId, recursive] { return entriesOnExecutor(folderId, recursive); };
    co_return co_await m_executor.run(std::move(job));
}

// Returns a copy made between jobs, so the caller never sees a half-made change and later changes
// do not reach it. Like entries(), it does not load.
QCoro::Task<CustomSymbolStore::SymbolIndex> CustomSymbolStore::index()
{
    auto job = [this] { return m_index; };
    co_return co_await m_executor.run(std::move(job));
}

QCoro::Task<bool> CustomSymbolStore::isLoaded()
{
    auto job = [this] { return m_loaded; };
    co_return co_await m_executor.run(std::move(job));
}

} // namespace wl
