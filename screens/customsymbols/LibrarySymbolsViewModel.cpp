/*
 * Keeps a snapshot of the library's folders and of the symbols in the selected folder, and passes
 * edits to a shared store. Each edit is a coroutine: it awaits the store, checks that the model
 * still exists, then reloads and updates the error message. Single edits go through settle and
 * succeed, batches through finishBatch. The coroutines hold a QPointer to the model and their own
 * shared_ptr to the store, because the model may be destroyed while they are suspended. The start
 * methods launch them from QML with ids as text.
 */
#include "screens/customsymbols/LibrarySymbolsViewModel.h"

#include "platform/UuidText.h"
#include "screens/common/NameDialogViewModel.h"

#include <QCollator>

#include <exception>

namespace wl {

namespace {

QString describe(const std::exception& error)
{
    return QString::fromStdString(error.what());
}

std::optional<QUuid> idFrom(const QString& text)
{
    return parseUuid(text);
}

} // namespace

LibrarySymbolsViewModel::LibrarySymbolsViewModel(const QString& storageDirectory, QObject* parent)
    : LibrarySymbolsViewModel(CustomSymbolStore::shared(storageDirectory), parent)
{
}

// The selection starts at the root, and nothing is read from the store until load() or reload()
// runs.
LibrarySymbolsViewModel::LibrarySymbolsViewModel(std::shared_ptr<CustomSymbolStore> store, QObject* parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_selectedFolderId(CustomSymbolStore::rootFolderId())
{
}

LibrarySymbolsViewModel::~LibrarySymbolsViewModel() = default;

void LibrarySymbolsViewModel::setShowImportSheet(bool shown)
{
    if (m_showImportSheet == shown)
        return;
    m_showImportSheet = shown;
    emit showImportSheetChanged();
}

// No parent means the root. A folder without a parentId is nobody's child, not even the root's.
QList<CustomSymbolFolder> LibrarySymbolsViewModel::childFolders(std::optional<QUuid> parent) const
{
    const QUuid target = parent.value_or(rootFolderId());
    QList<CustomSymbolFolder> children;
    for (const CustomSymbolFolder& folder : m_folders)
        if (folder.parentId && *folder.parentId == target)
            children.append(folder);
    return children;
}

// The root has a fixed title and is not looked up among the folders. An id that has vanished from
// the snapshot gives "Unknown".
QString LibrarySymbolsViewModel::folderTitle(const QUuid& id) const
{
    if (id == rootFolderId())
        return QStringLiteral("Symbols");
    for (const CustomSymbolFolder& folder : m_folders)
        if (folder.id == id)
            return folder.name;
    return QStringLiteral("Unknown");
}

QString LibrarySymbolsViewModel::folderTitleText(const QString& id) const
{
    const std::optional<QUuid> parsed = idFrom(id);
    return parsed ? folderTitle(*parsed) : QStringLiteral("Unknown");
}

// Changes the selection without reading its symbols: the caller has to start a reload, as the
// symbols list still belongs to the previous folder. snapshotChanged is emitted too because
// selectedFolderTitle notifies through it.
void LibrarySymbolsViewModel::setSelectedFolderId(const QUuid& id)
{
    if (m_selectedFolderId == id)
        return;
    m_selectedFolderId = id;
    emit selectedFolderIdChanged();
    emit snapshotChanged();
}

QString LibrarySymbolsViewModel::selectedFolderIdText() const
{
    return uuidText(m_selectedFolderId);
}

void LibrarySymbolsViewModel::setSelectedFolderIdText(const QString& id)
{
    if (const std::optional<QUuid> parsed = idFrom(id))
        setSelectedFolderId(*parsed);
}

// Climbs from the folder to its ancestors and puts each name in front. For Coast in Summer in
// Trips the label grows from "Coast" to "Summer › Coast" to "Trips › Summer › Coast".
QString LibrarySymbolsViewModel::folderPath(const QUuid& id) const
{
    const CustomSymbolFolder* current = nullptr;
    for (const CustomSymbolFolder& folder : m_folders)
        if (folder.id == id)
            current = &folder;
    // Without an entry of its own, the root gets "Symbols" here and an unknown id gets "Unknown".
    if (!current)
        return folderTitle(id);
    QString label = current->name;
    // The index is edited only through the store, which never makes a loop; a file edited by
    // hand might, so the walk stops at the first folder met twice.
    QSet<QUuid> seen { current->id };
    while (current->parentId) {
        const CustomSymbolFolder* parent = nullptr;
        for (const CustomSymbolFolder& folder : m_folders) {
            if (folder.id == *current->parentId) {
                parent = &folder;
                break;
            }
        }
        // A parent id with no entry in the snapshot also ends the walk, so the label starts at the
        // topmost folder found.
        if (!parent || seen.contains(parent->id))
            break;
        seen.insert(parent->id);
        label = parent->name + QStringLiteral(" \u203A ") + label;
        current = parent;
    }
    return label;
}

QVariantList LibrarySymbolsViewModel::folderChoices() const
{
    QVariantList choices;
    for (const CustomSymbolFolder& folder : m_folders)
        choices.append(QVariantMap { { QStringLiteral("id"), uuidText(folder.id) },
            { QStringLiteral("name"), folder.name }, { QStringLiteral("path"), folderPath(folder.id) } });
    return choices;
}

// Checks the name exactly as given and trims nothing; the folder edits trim first, so a folder
// name of spaces alone arrives here empty and is refused.
std::optional<QString> LibrarySymbolsViewModel::nameRefusal(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("A name cannot be empty.");
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return QStringLiteral("A name cannot contain \"/\" or \"\\\".");
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("A name cannot contain control characters.");
    }
    // Only the whole name counts: ".." is refused, "..a" is not.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("\"%1\" cannot be used as a name.").arg(name);
    return std::nullopt;
}

// Stays silent when the text is unchanged, which suits clearing a message that is already empty.
// Failures go through fail instead, which always emits.
void LibrarySymbolsViewModel::setErrorMessage(const QString& text)
{
    if (m_errorMessage == text)
        return;
    m_errorMessage = text;
    emit errorMessageChanged();
}

void LibrarySymbolsViewModel::fail(const QString& text)
{
    m_errorMessage = text;
    emit errorMessageChanged();
}

// Loads the store, then takes the first snapshot. A store failure is shown as a message and skips
// the snapshot, so the folders and symbols stay as they were.
QCoro::Task<> LibrarySymbolsViewModel::load()
{
    QPointer<LibrarySymbolsViewModel> self(this);
    std::shared_ptr<CustomSymbolStore> store = m_store;
    m_isLoading = true;
    emit isLoadingChanged();
    // Carried out of the catch block so that one check of self covers success and failure before
    // any member is used.
    std::optional<QString> failure;
    try {
        co_await store->load();
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (!self)
        co_return;
    if (failure) {
        fail(*failure);
    } else {
        co_await reload();
        // The model can also disappear during the reload, so it is checked again before the
        // loading flag is cleared.
        if (!self)
            co_return;
    }
    m_isLoading = false;
    emit isLoadingChanged();
}

// Reads folders and symbols, then publishes them together. Each call takes a number, and only the
// latest may publish: if reload 1 is still waiting when reload 2 starts, reload 1 finds the
// counter at 2 and drops its result. A slow read of an earlier folder therefore cannot replace the
// symbols of a later one.
QCoro::Task<> LibrarySymbolsViewModel::reload()
{
    QPointer<LibrarySymbolsViewModel> self(this);
    std::shared_ptr<CustomSymbolStore> store = m_store;
    const quint64 generation = ++m_reloadGeneration;
    const CustomSymbolStore::SymbolIndex index = co_await store->index();
    if (!self)
        co_return;
    // Read after the first await, so a selection made while the index was being fetched is the one
    // used.
    const QUuid folder = m_selectedFolderId;
    QList<CustomSymbolEntry> entries = co_await store->entries(folder, true);
    if (!self || generation != m_reloadGeneration)
        co_return;
    // Both parts are replaced before the signal, so a listener never sees new folders beside old
    // symbols.
    m_folders = index.folders;
    m_symbols.setEntries(store->storageDirectory(), std::move(entries));
    emit snapshotChanged();
}

// The message is cleared only after the new snapshot is in place.
QCoro::Task<> LibrarySymbolsViewModel::succeed()
{
    QPointer<LibrarySymbolsViewModel> self(this);
    co_await reload();
    if (self)
        setErrorMessage(QString());
}

// Awaits an edit and reduces it to a yes or no, dropping the value it returns. False means either
// that the edit failed, with the message already shown, or that the model is gone, so a caller
// must not touch members after false. It is static and works through self for the same reason.
template <typename Result>
QCoro::Task<bool> LibrarySymbolsViewModel::settle(QPointer<LibrarySymbolsViewModel> self, QCoro::Task<Result> edit)
{
    std::optional<QString> failure;
    try {
        co_await std::move(edit);
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (!self)
        co_return false;
    if (failure) {
        self->fail(*failure);
        co_return false;
    }
    co_return true;
}

// The parameters are taken by value because the caller's strings may be gone when the coroutine
// resumes. A refused name never reaches the store.
QCoro::Task<> LibrarySymbolsViewModel::createFolder(QString name, std::optional<QUuid> parentId)
{
    QPointer<LibrarySymbolsViewModel> self(this);
    name = NameDialogViewModel::trimmedName(name);
    if (const std::optional<QString> refusal = nameRefusal(name)) {
        fail(*refusal);
        co_return;
    }
    std::shared_ptr<CustomSymbolStore> store = m_store;
    if (co_await settle(self, store->createFolder(name, parentId)))
        co_await succeed();
}

QCoro::Task<> LibrarySymbolsViewModel::renameFolder(QUuid id, QString name)
{
    QPointer<LibrarySymbolsViewModel> self(this);
    name = NameDialogViewModel::trimmedName(name);
    if (const std::optional<QString> refusal = nameRefusal(name)) {
        fail(*refusal);
        co_return;
    }
    std::shared_ptr<CustomSymbolStore> store = m_store;
    if (co_await settle(self, store->renameFolder(id, name)))
        co_await succeed();
}

QCoro::Task<> LibrarySymbolsViewModel::deleteFolder(QUuid id)
{
    QPointer<LibrarySymbolsViewModel> self(this);
    std::shared_ptr<CustomSymbolStore> store = m_store;
    if (!co_await settle(self, store->deleteFolder(id)))
        co_return;
    // Only the folder itself: a selected folder below it keeps its (vanished) id.
    if (m_selectedFolderId == id)
        setSelectedFolderId(rootFolderId());
    // Runs after the selection has moved off the deleted folder, because reload reads the symbols
    // of whatever is selected.
    co_await succeed();
}

QCoro::Task<> LibrarySymbolsViewModel::renameEntry(QUuid id, QString name)
{
    QPointer<LibrarySymbolsViewModel> self(this);
    if (const std::optional<QString> refusal = nameRefusal(name)) {
        fail(*refusal);
        co_return;
    }
    std::shared_ptr<CustomSymbolStore> store = m_store;
    if (co_await settle(self, store->renameEntry(id, name)))
        co_await succeed();
}

QCoro::Task<> LibrarySymbolsViewModel::finishBatch(bool changed, QStringList failures)
{
    QPointer<LibrarySymbolsViewModel> self(this);
    // When every edit failed the store has not changed, and the current snapshot is kept.
    if (changed)
        co_await reload();
    if (!self)
        co_return;
    if (failures.isEmpty())
        setErrorMessage(QString());
    else
        fail(failures.join(QLatin1Char('\n')));
}

// A batch of one, so a single move reports failures and refreshes in the same way as many.
QCoro::Task<> LibrarySymbolsViewModel::moveEntry(QUuid id, QUuid to)
{
    QList<QUuid> ids;
    ids.append(id);
    co_await moveEntries(std::move(ids), to);
}

// Moves one symbol at a time, and a failure does not stop the rest: with three ids and the second
// failing, the result is 2, one message line and one reload. The loop touches no member, so the
// batch runs to its end even if the model is destroyed meanwhile.
QCoro::Task<int> LibrarySymbolsViewModel::moveEntries(QList<QUuid> ids, QUuid to)
{
    QPointer<LibrarySymbolsViewModel> self(this);
    std::shared_ptr<CustomSymbolStore> store = m_store;
    QStringList failures;
    int moved = 0;
    for (const QUuid& id : ids) {
        try {
            co_await store->moveEntries(id, to);
            // Reached only when the store's edit did not throw.
            ++moved;
        } catch (const std::exception& error) {
            failures.append(describe(error));
        }
    }
    if (!self)
        co_return moved;
    co_await finishBatch(moved > 0, std::move(failures));
    co_return moved;
}

QCoro::Task<> LibrarySymbolsViewModel::deleteEntries(QList<QUuid> ids)
{
    QPointer<LibrarySymbolsViewModel> self(this);
    std::shared_ptr<CustomSymbolStore> store = m_store;
    QStringList failures;
    bool anyDeleted = false;
    for (const QUuid& id : ids) {
        try {
            co_await store->deleteEntries(id);
            anyDeleted = true;
        } catch (const std::exception& error) {
            failures.append(describe(error));
        }
    }
    if (!self)
        co_return;
    // One reload for the whole batch, and only if at least one symbol was deleted.
    co_await finishBatch(anyDeleted, std::move(failures));
}

void LibrarySymbolsViewModel::startLoad()
{
    // The returned task is dropped; a QCoro task starts at once and runs on without its handle.
    load();
}

void LibrarySymbolsViewModel::startReload()
{
    reload();
}

// A parent id that cannot be parsed means the root. The rename and delete forms below do nothing
// with such an id, so a bad one cannot hit the wrong folder.
void LibrarySymbolsViewModel::startCreateFolder(const QString& name, const QString& parentId)
{
    createFolder(name, idFrom(parentId).value_or(rootFolderId()));
}

void LibrarySymbolsViewModel::startRenameFolder(const QString& id, const QString& name)
{
    if (const std::optional<QUuid> parsed = idFrom(id))
        renameFolder(*parsed, name);
}

void LibrarySymbolsViewModel::startDeleteFolder(const QString& id)
{
    if (const std::optional<QUuid> parsed = idFrom(id))
        deleteFolder(*parsed);
}

void LibrarySymbolsViewModel::startRenameEntry(const QString& id, const QString& name)
{
    if (const std::optional<QUuid> parsed = idFrom(id))
        renameEntry(*parsed, name);
}

} // namespace wl
