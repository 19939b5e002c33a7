#include "screens/library/LibraryGPXItemListModel.h"

#include <QDir>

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

void LibraryGPXItemListModel::updateContentType(const QString& path, const GPXContentTypes& types)
{
    m_contentTypes.insert(path, types);
    if (const auto row = m_fileRows.constFind(path); row != m_fileRows.cend())
        emit dataChanged(index(*row), index(*row), { contentSymbolsRole });
}

void LibraryGPXItemListModel::updateUnreadable(const QString& path, const std::optional<QString>& reason)
{
    if (reason)
        m_unreadable.insert(path, *reason);
    else if (!m_unreadable.remove(path))
        return;
    if (const auto row = m_fileRows.constFind(path); row != m_fileRows.cend())
        emit dataChanged(index(*row), index(*row), { unreadableReasonRole });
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
