/*
 * Filters the waypoint rows by name and offers the number of rows that pass as a property.
 * setSearchText() must store the text before it invalidates the filter, since filterAcceptsRow()
 * reads the member while the rows are tested again.
 */
#include "screens/currentgpx/WaypointSearchFilterModel.h"

#include "screens/currentgpx/CurrentGPXWaypointListModel.h"

namespace wl {

WaypointSearchFilterModel::WaypointSearchFilterModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    // count is computed from rowCount(), so the proxy's own structural signals have to announce
    // it. It may be announced without having changed.
    connect(this, &QAbstractItemModel::rowsInserted, this, &WaypointSearchFilterModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &WaypointSearchFilterModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &WaypointSearchFilterModel::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &WaypointSearchFilterModel::countChanged);
}

void WaypointSearchFilterModel::setSearchText(const QString& text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    invalidateRowsFilter();
    emit searchTextChanged();
    emit countChanged();
}

bool WaypointSearchFilterModel::matches(const QString& name, const QString& searchText)
{
    return searchText.isEmpty() || name.contains(searchText, Qt::CaseInsensitive);
}

bool WaypointSearchFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (m_searchText.isEmpty())
        return true;
    // With the search text "lake", a row named "Blue Lake" passes.
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    return matches(index.data(CurrentGPXWaypointListModel::NameRole).toString(), m_searchText);
}

} // namespace wl
