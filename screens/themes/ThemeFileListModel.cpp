/*
 * Feeds theme items to a list view in the order setItems() received them. Rows carry the item's id
 * as text, and item() turns that text back into the full item.
 */
#include "screens/themes/ThemeFileListModel.h"

#include "platform/UuidText.h"

namespace wl {

int ThemeFileListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a valid parent, which would be a row, has no children.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ThemeFileListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const ThemeFileItem& item = m_items.at(index.row());
    switch (role) {
    case themeIdRole:
        return uuidText(item.id);
    case nameRole:
    case Qt::DisplayRole:
        return item.name;
    default:
        return {};
    }
}

QHash<int, QByteArray> ThemeFileListModel::roleNames() const
{
    return { { themeIdRole, "themeId" }, { nameRole, "name" } };
}

void ThemeFileListModel::setItems(QList<ThemeFileItem> items)
{
    // Compared before m_items is replaced. Swapping three items for three others resets the rows
    // without countChanged.
    const bool countChanges = items.size() != m_items.size();
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
    if (countChanges)
        emit countChanged();
}

std::optional<ThemeFileItem> ThemeFileListModel::item(const QString& id) const
{
    for (const ThemeFileItem& item : m_items) {
        if (uuidText(item.id) == id)
            return item;
    }
    return std::nullopt;
}

} // namespace wl
