#include "screens/library/LibraryGPXItemListModel.h"

#include <QDir>

#include <algorithm>
#include <vector>

namespace wl {

LibraryGPXItemListModel::LibraryGPXItemListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int LibraryGPXItemListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QStringList LibraryGPXItemListModel::contentSymbols(const GPXContentTypes& types)
{
    QStringList symbols;
    if (types.hasWaypoints)
        symbols << QStringLiteral("mappin.and.ellipse");
    if (types.hasRoutes)
        symbols << QStringLiteral("point.topright.arrow.triangle.backward.to.point.bottomleft.scurvepath.fill");
    if (types.hasTracks)
        symbols << QStringLiteral("shoeprints.fill");
    return symbols;
}

QVariant LibraryGPXItemListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const LibraryGPXItem& item = m_items.at(index.row());
    const bool isFolder = item.kind() == LibraryGPXItem::Kind::folder;
    switch (role) {
    case itemIdRole:
        return item.id();
    case Qt::DisplayRole:
    case nameRole:
        return item.name();
    case isFolderRole:
        return isFolder;
    case contentSymbolsRole: {
        const auto found = m_contentTypes.constFind(QDir(m_folder).filePath(item.name()));
        return isFolder || found == m_contentTypes.cend() ? QStringList() : contentSymbols(*found);
    }
    case unreadableReasonRole:
        return isFolder ? QString() : m_unreadable.value(QDir(m_folder).filePath(item.name()));
    default:
        return {};
    }
}

QHash<int, QByteArray> LibraryGPXItemListModel::roleNames() const
{
    return { { itemIdRole, "itemId" }, { nameRole, "name" }, { isFolderRole, "isFolder" },
        { contentSymbolsRole, "contentSymbols" }, { unreadableReasonRole, "unreadableReason" } };
}

void LibraryGPXItemListModel::setItems(QList<LibraryGPXItem> items, const QString& folder,
    const QHash<QString, GPXContentTypes>& contentTypes, const QHash<QString, QString>& unreadable)
{
    const bool countChanges = items.size() != m_items.size();
    if (folder != m_folder) {
        // Another folder is another list, shown from its top.
        beginResetModel();
        m_items = std::move(items);
        m_folder = folder;
        m_contentTypes = contentTypes;
        m_unreadable = unreadable;
        indexFileRows();
        endResetModel();
        if (countChanges)
            emit countChanged();
        return;
    }
    // The folder listed again (each time the area is shown, after each import or deletion):
    // a reset would make every delegate of a folder of thousands of files again for the few
    // rows that changed, if any.
    const QDir dir(m_folder);
    const auto shows = [&](const QString& path, const QHash<QString, GPXContentTypes>& types,
                           const QHash<QString, QString>& reasons) {
        const auto found = types.constFind(path);
        return std::pair(
            found == types.cend() ? std::nullopt : std::optional<GPXContentTypes>(*found), reasons.value(path));
    };
    // The rows that stay whose content changes, by their row in the new list.
    std::vector<bool> contentChanges(std::size_t(items.size()), false);
    {
        QHash<QString, int> newRows;
        newRows.reserve(items.size());
        for (qsizetype row = 0; row < items.size(); ++row)
            newRows.insert(items.at(row).id(), int(row));
        for (const LibraryGPXItem& item : std::as_const(m_items)) {
            const auto found = newRows.constFind(item.id());
            if (found == newRows.cend() || item.kind() != LibraryGPXItem::Kind::file)
                continue;
            const QString path = dir.filePath(item.name());
            if (shows(path, m_contentTypes, m_unreadable) != shows(path, contentTypes, unreadable))
                contentChanges[std::size_t(*found)] = true;
        }
    }
    // The inserted rows read the new content as they are made.
    m_contentTypes = contentTypes;
    m_unreadable = unreadable;
    if (m_items != items) {
        moveRowsTo(items);
        indexFileRows();
    }
    std::vector<int> changed;
    for (std::size_t row = 0; row < contentChanges.size(); ++row) {
        if (contentChanges[row])
            changed.push_back(int(row));
    }
    emitContentChanged(changed);
    if (countChanges)
        emit countChanged();
}

void LibraryGPXItemListModel::moveRowsTo(const QList<LibraryGPXItem>& items)
{
    QHash<QString, int> newRows;
    newRows.reserve(items.size());
    for (qsizetype row = 0; row < items.size(); ++row)
        newRows.insert(items.at(row).id(), int(row));
    // The rows kept are those still listed that keep their order; both lists are in the same
    // order, so that is every row still listed, but for names that collate alike and came in
    // another order (those go and come back in their new place).
    std::vector<bool> kept(std::size_t(m_items.size()), false);
    std::vector<bool> stays(std::size_t(items.size()), false);
    int lastKept = -1;
    for (qsizetype row = 0; row < m_items.size(); ++row) {
        const auto found = newRows.constFind(m_items.at(row).id());
        if (found != newRows.cend() && *found > lastKept) {
            kept[std::size_t(row)] = true;
            stays[std::size_t(*found)] = true;
            lastKept = *found;
        }
    }
    // Each run of rows that went, from the last, so that the rows above keep their numbers.
    for (int last = int(m_items.size()) - 1; last >= 0;) {
        if (kept[std::size_t(last)]) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && !kept[std::size_t(first - 1)])
            --first;
        beginRemoveRows({}, first, last);
        m_items.remove(first, last - first + 1);
        endRemoveRows();
        last = first - 1;
    }
    // The rows left are the new list but for the rows that come: each run of those goes in at
    // its own place, from the first.
    for (int first = 0; first < int(items.size());) {
        if (stays[std::size_t(first)]) {
            ++first;
            continue;
        }
        int last = first;
        while (last + 1 < int(items.size()) && !stays[std::size_t(last + 1)])
            ++last;
        beginInsertRows({}, first, last);
        m_items.insert(first, last - first + 1, LibraryGPXItem::folder(QString()));
        std::copy(items.cbegin() + first, items.cbegin() + last + 1, m_items.begin() + first);
        endInsertRows();
        first = last + 1;
    }
    Q_ASSERT(m_items == items);
}

void LibraryGPXItemListModel::indexFileRows()
{
    m_fileRows.clear();
    m_fileRows.reserve(m_items.size());
    const QDir dir(m_folder);
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).kind() == LibraryGPXItem::Kind::file)
            m_fileRows.insert(dir.filePath(m_items.at(i).name()), int(i));
    }
}

void LibraryGPXItemListModel::emitContentChanged(const std::vector<int>& rows)
{
    const QList<int> roles { contentSymbolsRole, unreadableReasonRole };
    for (std::size_t first = 0; first < rows.size();) {
        std::size_t last = first;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1)
            ++last;
        emit dataChanged(index(rows[first]), index(rows[last]), roles);
        first = last + 1;
    }
}

void LibraryGPXItemListModel::applyResults(const QList<LibraryGPXRowResult>& results)
{
    std::vector<int> rows;
    rows.reserve(std::size_t(results.size()));
    for (const LibraryGPXRowResult& result : results) {
        if (result.contentTypes)
            m_contentTypes.insert(result.path, *result.contentTypes);
        if (result.unreadableReason)
            m_unreadable.insert(result.path, *result.unreadableReason);
        if (const auto row = m_fileRows.constFind(result.path); row != m_fileRows.cend())
            rows.push_back(*row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    emitContentChanged(rows);
}

int LibraryGPXItemListModel::rowOf(const QString& id) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).id() == id)
            return int(i);
    }
    return -1;
}

} // namespace wl
