/*
 * Flattens a provider's folder hierarchy into a list of rows with depths. Every change of
 * expansion or selection made here, and each finished create or delete, ends in refresh, which
 * rebuilds all rows from the provider. Rename and delete take two steps: a begin call stores the
 * folder's id and a confirm or cancel call clears it, with alertsChanged telling the view to open
 * or close its question. Creating and deleting are coroutines that may outlast the model.
 */
#include "screens/library/LibraryFolderTreeModel.h"

#include <QCollator>
#include <QPointer>

#include <algorithm>

namespace wl {

namespace {

std::optional<QUuid> parseId(const QString& text)
{
    // Text that is no UUID parses to the null id, so the callers' single check covers malformed
    // and null ids alike. Braces are optional, which lets the brace-less text of folderIdRole come
    // back in here.
    const QUuid id = QUuid::fromString(text);
    if (id.isNull())
        return std::nullopt;
    return id;
}

} // namespace

LibraryFolderTreeModel::LibraryFolderTreeModel(LibraryFolderProvider* provider, QObject* parent)
    : QAbstractListModel(parent)
    , m_provider(provider)
    , m_newSubfolder(new NameDialogViewModel(this))
{
    m_newSubfolder->setObjectName(QStringLiteral("folderTreeNewFolderDialog"));
    QPointer<LibraryFolderTreeModel> self(this);
    m_newSubfolder->setCreateOperation([self](QString name) -> QCoro::Task<void> {
        // The parent is read when the prompt is accepted, so it is the one beginNewSubfolder
        // stored last.
        if (self && self->m_provider)
            co_await self->create(self->m_newSubfolderParent, name);
    });
    refresh();
}

int LibraryFolderTreeModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: rows have no child rows, and nesting shows only through depthRole.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LibraryFolderTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case folderIdRole:
        return row.id.toString(QUuid::WithoutBraces);
    case Qt::DisplayRole:
    case titleRole:
        return row.folder ? row.folder->name : QStringLiteral("Symbols");
    case depthRole:
        return row.depth;
    case hasChildrenRole:
        return row.hasChildren;
    case isExpandedRole:
        return m_expanded.contains(row.id);
    case isSelectedRole:
        return m_provider && m_provider->selectedFolderId() == row.id;
    case isRootRole:
        return !row.folder.has_value();
    default:
        return {};
    }
}

QHash<int, QByteArray> LibraryFolderTreeModel::roleNames() const
{
    return { { folderIdRole, "folderId" }, { titleRole, "title" }, { depthRole, "depth" },
        { hasChildrenRole, "hasChildren" }, { isExpandedRole, "isExpanded" }, { isSelectedRole, "isSelected" },
        { isRootRole, "isRoot" } };
}

void LibraryFolderTreeModel::addChildren(const QUuid& parent, int depth, QList<Row>& rows, QSet<QUuid>& shown) const
{
    QList<CustomSymbolFolder> children = m_provider->childFolders(parent);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(children.begin(), children.end(), [&collator](const auto& a, const auto& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    for (const CustomSymbolFolder& child : children) {
        // A damaged index can list a folder twice or make a folder its own ancestor: each
        // folder gets one line, so the tree ends.
        if (shown.contains(child.id))
            continue;
        shown.insert(child.id);
        // Children are looked up even for a collapsed folder, so its row can tell that there is
        // something to expand.
        rows.append({ child, depth, child.id, !m_provider->childFolders(child.id).isEmpty() });
        if (m_expanded.contains(child.id))
            addChildren(child.id, depth + 1, rows, shown);
    }
}

// With the root and "a" expanded, where the root holds "B" and "a", and "a" holds "c", the rows
// are root (0), a (1), c (2), B (1). A collapsed root leaves its own row only.
void LibraryFolderTreeModel::refresh()
{
    QList<Row> rows;
    if (m_provider) {
        const QUuid root = m_provider->rootFolderId();
        const bool rootHasChildren = !m_provider->childFolders(root).isEmpty();
        rows.append({ std::nullopt, 0, root, rootHasChildren });
        QSet<QUuid> shown { root };
        if (m_expanded.contains(root))
            addChildren(root, 1, rows, shown);
    }
    // The new rows are complete before the reset starts, so a view never reads a half-built list.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void LibraryFolderTreeModel::appeared()
{
    // Collapsing the root when nothing else is expanded empties the set too, so the root opens
    // again the next time the view appears.
    if (m_expanded.isEmpty() && m_provider)
        m_expanded.insert(m_provider->rootFolderId());
    refresh();
}

void LibraryFolderTreeModel::toggleExpanded(const QString& id)
{
    const std::optional<QUuid> parsed = parseId(id);
    if (!parsed)
        return;
    // remove returns false when the id was not in the set, and only then is it inserted; one call
    // therefore flips the state either way.
    if (!m_expanded.remove(*parsed))
        m_expanded.insert(*parsed);
    refresh();
}

void LibraryFolderTreeModel::select(const QString& id)
{
    const std::optional<QUuid> parsed = parseId(id);
    if (!parsed || !m_provider)
        return;
    m_provider->setSelectedFolderId(*parsed);
    // isSelectedRole asks the provider live, but views read it again only when the model announces
    // a change.
    refresh();
}

void LibraryFolderTreeModel::createSubfolder(const QString& parentId, const QString& name)
{
    const std::optional<QUuid> parent = parseId(parentId);
    if (!parent || name.isEmpty() || !m_provider)
        return;
    create(*parent, name);
}

void LibraryFolderTreeModel::beginNewSubfolder(const QString& parentId)
{
    const std::optional<QUuid> parent = parseId(parentId);
    if (!parent || !m_provider)
        return;
    m_newSubfolderParent = *parent;
    m_newSubfolder->present();
}

QCoro::Task<> LibraryFolderTreeModel::create(QUuid parent, QString name)
{
    // The model can be destroyed while the provider works, so members are touched after the wait
    // only if this pointer still holds. The parent and name are taken by value to live as long as
    // the coroutine.
    QPointer<LibraryFolderTreeModel> self(this);
    QCoro::Task<> creation = m_provider->createFolder(name, parent);
    co_await std::move(creation);
    if (!self)
        co_return;
    // The parent shows its new child, whatever the provider made of the request.
    self->m_expanded.insert(parent);
    self->refresh();
}

void LibraryFolderTreeModel::beginRename(const QString& id)
{
    const std::optional<QUuid> parsed = parseId(id);
    // The root has no folder record, so it can be neither renamed nor, in beginDelete, deleted.
    if (!parsed || !m_provider || *parsed == m_provider->rootFolderId())
        return;
    m_renaming = parsed;
    emit alertsChanged();
}

QString LibraryFolderTreeModel::renamingName() const
{
    return m_renaming && m_provider ? m_provider->folderTitle(*m_renaming) : QString();
}

void LibraryFolderTreeModel::confirmRename(const QString& name)
{
    if (!m_renaming || name.isEmpty() || !m_provider)
        return;
    // The id is copied before the reset clears it, and the question is closed before the provider
    // starts its work.
    const QUuid id = *m_renaming;
    m_renaming.reset();
    emit alertsChanged();
    m_provider->renameFolder(id, name);
}

void LibraryFolderTreeModel::cancelRename()
{
    m_renaming.reset();
    emit alertsChanged();
}

void LibraryFolderTreeModel::beginDelete(const QString& id)
{
    const std::optional<QUuid> parsed = parseId(id);
    if (!parsed || !m_provider || *parsed == m_provider->rootFolderId())
        return;
    m_deleting = parsed;
    emit alertsChanged();
}

QString LibraryFolderTreeModel::deleteQuestion() const
{
    if (!m_deleting || !m_provider)
        return QString();
    return QStringLiteral("Delete folder \"%1\" and all its contents?").arg(m_provider->folderTitle(*m_deleting));
}

void LibraryFolderTreeModel::confirmDelete()
{
    if (!m_deleting || !m_provider)
        return;
    const QUuid id = *m_deleting;
    m_deleting.reset();
    emit alertsChanged();
    remove(id);
}

QCoro::Task<> LibraryFolderTreeModel::remove(QUuid id)
{
    QPointer<LibraryFolderTreeModel> self(this);
    QCoro::Task<> deletion = m_provider->deleteFolder(id);
    co_await std::move(deletion);
    if (!self)
        co_return;
    // The provider returns no status. If the folder survived a failed deletion, it is listed
    // again, but collapsed.
    self->m_expanded.remove(id);
    self->refresh();
}

void LibraryFolderTreeModel::cancelDelete()
{
    m_deleting.reset();
    emit alertsChanged();
}

} // namespace wl
