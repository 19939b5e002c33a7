/*
 * Serves a list of labelled flags to a QML view and picks the least disruptive notice for each new
 * list. setItems resets the model and signals the count when the length differs; otherwise it
 * stores the list and announces at most one run of rows.
 */
#include "screens/import/ImportTabItemListModel.h"

#include "screens/import/ChangedRange.h"

namespace wl {

int ImportTabItemListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ImportTabItemListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ImportTabItem& item = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return item.name;
    case IsEnabledForImportRole:
        return item.isEnabledForImport;
    default:
        return {};
    }
}

QHash<int, QByteArray> ImportTabItemListModel::roleNames() const
{
    return { { NameRole, "name" }, { IsEnabledForImportRole, "isEnabledForImport" } };
}

void ImportTabItemListModel::setItems(QList<ImportTabItem> items)
{
    if (items.size() != m_items.size()) {
        beginResetModel();
        m_items = std::move(items);
        endResetModel();
        emit countChanged();
        return;
    }
    // The lists are compared before the move overwrites m_items. An empty result means that no tab
    // is announced.
    const auto changed = changedRange(m_items, items);
    m_items = std::move(items);
    if (changed)
        emit dataChanged(index(changed->first), index(changed->second));
}

} // namespace wl
