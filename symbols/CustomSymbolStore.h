#pragma once

#include "platform/SerialExecutor.h"
#include "symbols/CustomSymbolRecords.h"
#include "symbols/CustomSymbolStoreError.h"

#include <QByteArray>
#include <QCollator>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace wl {

// The user's custom symbol library on disk: the index "index.json" and, per symbol,
// "<UUID>.png" for screens and "<UUID>_80.bmp" for the navigator.
//
// The application keeps one store for the whole process: two stores writing one index
// would each write their own copy and lose what the other added. Operations run one at
// a time on the store's own executor. A change reaches the index in memory only after
// it has been saved, so memory and file never disagree.
class CustomSymbolStore {
public:
    using SymbolIndex = CustomSymbolIndex;

    struct Options {
        // Empty: "CustomSymbols" in the application's library folder.
        QString storageDirectory;
        std::function<QDateTime()> clock;
        std::function<QUuid()> makeId;
    };

    // The library's top level; it has no folder record of its own.
    static QUuid rootFolderId();
    static QString defaultStorageDirectory();
    // The files of a symbol in a given library folder ("<UUID>.png", "<UUID>_80.bmp");
    // they need not exist.
    static QUrl pngURL(const QString& storageDirectory, const QUuid& id);
    static QUrl bmpURL(const QString& storageDirectory, const QUuid& id);

    // Does no file input or output.
    explicit CustomSymbolStore(Options options = {});

    // The one store of the process on a library folder (empty: the default folder): every
    // screen that reads or edits that library goes through it, so that no edit is lost to
    // another store's save. A store stays as long as anyone holds it.
    static std::shared_ptr<CustomSymbolStore> shared(const QString& storageDirectory = {});

    const QString& storageDirectory() const { return m_storageDirectory; }
    QString indexPath() const;
    // Callable from any thread without awaiting the store.
    QUrl pngURL(const QUuid& id) const { return pngURL(m_storageDirectory, id); }
    QUrl bmpURL(const QUuid& id) const { return bmpURL(m_storageDirectory, id); }

    // Reads the index once; creates the folder and an empty index when there is none.
    // A failure leaves the store unloaded so that the next call tries again.
    QCoro::Task<void> load();

    // Each change loads the index first if that has not happened yet, so that a change
    // never writes over a library it has not read.
    QCoro::Task<CustomSymbolFolder> createFolder(const QString& name, const std::optional<QUuid>& parentId);
    QCoro::Task<void> renameFolder(const QUuid& id, const QString& name);
    QCoro::Task<void> deleteFolder(const QUuid& id);
    QCoro::Task<void> renameEntry(const QUuid& id, const QString& name);
    QCoro::Task<void> moveEntries(const QUuid& id, const QUuid& toFolder);
    QCoro::Task<void> deleteEntries(const QUuid& id);
    // The import of a new symbol: writes both files, then records the entry. When the
    // index cannot be saved the two new files are removed again.
    QCoro::Task<CustomSymbolEntry> addEntry(
        const QString& name, const QUuid& folderId, bool useWhiteOutline, const QByteArray& png, const QByteArray& bmp);

    // Sorted by name without regard to case; names that compare equal keep index order.
    QCoro::Task<QList<CustomSymbolEntry>> entries(const QUuid& folderId, bool recursive);
    QCoro::Task<SymbolIndex> index();
    QCoro::Task<bool> isLoaded();

    // Where the store's operations run, one at a time: work queued here runs between them.
    SerialExecutor& executor() { return m_executor; }

private:
    void loadOnExecutor();
    void saveIndex(const SymbolIndex& index) const;
    void requireFolder(const SymbolIndex& index, const QUuid& id) const;
    void ensureUniqueFolderName(const SymbolIndex& index, const QString& name, const std::optional<QUuid>& parentId,
        const std::optional<QUuid>& excluding) const;
    void ensureUniqueEntryName(const SymbolIndex& index, const QString& name, const QUuid& folderId,
        const std::optional<QUuid>& excluding) const;
    QSet<QUuid> folderAndDescendants(const SymbolIndex& index, const QUuid& id) const;
    QList<CustomSymbolEntry> entriesOnExecutor(const QUuid& folderId, bool recursive) const;
    static QString filePath(const QString& storageDirectory, const QUuid& id, const QString& suffix);
    void deleteFiles(const QUuid& id) const;
    bool sameName(const QString& a, const QString& b) const;

    QString m_storageDirectory;
    std::function<QDateTime()> m_clock;
    std::function<QUuid()> m_makeId;
    // Used on the executor only.
    QCollator m_collator;
    SymbolIndex m_index;
    bool m_loaded = false;
    SerialExecutor m_executor;
};

} // namespace wl
