/*
 * Serves preview items to a view as a flat list of rows that is swapped as a whole and never
 * edited row by row. For each query, data() picks the item and takes its texts from
 * GPXPreviewOverlays, while symbolImage() looks the picture up in the symbol registry. Nothing is
 * cached, so a row's values are worked out again each time they are asked for.
 */
#include "screens/filemanager/GPXPreviewItemListModel.h"

#include "platform/UuidText.h"
#include "screens/filemanager/GPXPreviewOverlays.h"

namespace wl {

GPXPreviewItemListModel::GPXPreviewItemListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int GPXPreviewItemListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is itself a row, and rows have no children here.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant GPXPreviewItemListModel::data(const QModelIndex& index, int role) const
{
    // Past the end, such as row 4 of three rows, the answer is an invalid QVariant.
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const GPXPreviewItem& item = m_items[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case nameRole:
        return item.name;
    case itemIdRole:
        return uuidText(item.id);
    case summaryRole:
        return GPXPreviewOverlays::summaryLine(item);
    case typeRole:
        return GPXPreviewOverlays::rawName(item.type);
    case symbolNameRole:
        // Waypoints show a plain pin here, not the circled one symbolName() gives for the type.
        return item.type == GPXPreviewItemType::waypoint ? QStringLiteral("mappin")
                                                         : GPXPreviewOverlays::symbolName(item.type);
    case symbolColorRole:
        return item.type == GPXPreviewItemType::track ? QStringLiteral("teal") : QStringLiteral("blue");
    case symbolImageRole:
        return symbolImage(item);
    default:
        return {};
    }
}

QHash<int, QByteArray> GPXPreviewItemListModel::roleNames() const
{
    return {
        { itemIdRole, "itemId" },
        { nameRole, "name" },
        { summaryRole, "summary" },
        { typeRole, "type" },
        { symbolNameRole, "symbolName" },
        { symbolColorRole, "symbolColor" },
        { symbolImageRole, "symbolImage" },
    };
}

void GPXPreviewItemListModel::setItems(QList<GPXPreviewItem> items)
{
    // Compared before the move, since afterwards the old size is gone.
    const bool countChanges = items.size() != m_items.size();
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
    if (countChanges)
        emit countChanged();
}

int GPXPreviewItemListModel::rowOf(const QString& id) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        // Matches the text form of the id exactly, so callers must pass what itemIdRole returned.
        if (uuidText(m_items[i].id) == id)
            return int(i);
    }
    return -1;
}

QUrl GPXPreviewItemListModel::symbolImage(const GPXPreviewItem& item) const
{
    if (item.type != GPXPreviewItemType::waypoint || !item.symbol)
        return {};
    // A symbol name the registry has no picture for ends as an empty URL.
    return m_registry.imageURLForSymbolName(*item.symbol).value_or(QUrl());
}

} // namespace wl
