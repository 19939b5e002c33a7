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
    beginResetModel();
    m_items = std::move(items);
    m_folder = folder;
    m_contentTypes = contentTypes;
    m_unreadable = unreadable;
    m_fileRows.clear();
    m_fileRows.reserve(m_items.size());
    const QDir dir(m_folder);
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).kind() == LibraryGPXItem::Kind::file)
            m_fileRows.insert(dir.filePath(m_items.at(i).name()), int(i));
    }
    endResetModel();
    if (countChanges)
        emit countChanged();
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
    const QList<int> roles { contentSymbolsRole, unreadableReasonRole };
    for (std::size_t first = 0; first < rows.size();) {
        std::size_t last = first;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1)
            ++last;
        emit dataChanged(index(rows[first]), index(rows[last]), roles);
        first = last + 1;
    }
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
