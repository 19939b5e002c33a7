/*
 * Serves a flat list of theme folders and files to views by role, and replaces it as a whole
 * through setItems().
 */
#include "screens/themes/LibraryThemeItemListModel.h"

namespace wl {

int LibraryThemeItemListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant LibraryThemeItemListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const LibraryThemeItem& item = m_items.at(index.row());
    switch (role) {
    case itemIdRole:
        return item.id();
    case nameRole:
    case Qt::DisplayRole:
        return item.name();
    case isFolderRole:
        return item.kind() == LibraryThemeItem::Kind::folder;
    default:
        return {};
    }
}

QHash<int, QByteArray> LibraryThemeItemListModel::roleNames() const
{
    return { { itemIdRole, "itemId" }, { nameRole, "name" }, { isFolderRole, "isFolder" } };
}

void LibraryThemeItemListModel::setItems(QList<LibraryThemeItem> items)
{
    // An equal list causes no reset, so views keep their scroll position and current row when a
    // reload finds nothing new.
    if (items == m_items)
        return;
    // Compared before the move below, which overwrites the old size; countChanged then goes out
    // after the reset, when count() already gives the new number.
    const bool countChanges = items.size() != m_items.size();
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
    if (countChanges)
        emit countChanged();
}

} // namespace wl
