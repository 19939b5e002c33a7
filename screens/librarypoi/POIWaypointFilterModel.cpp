/*
 * Keeps a sorted, searchable view of another waypoint list without copying its records. Each
 * change of the source runs sortSource, which fills m_sorted with source row numbers and then
 * calls applyFilter; a new search text runs applyFilter alone. That step picks the matching
 * numbers into m_rows under a model reset, and data maps a shown row through m_rows back to the
 * source. Both vectors are positions in the source's current list, so they have to be rebuilt
 * whenever that list changes.
 */
#include "screens/librarypoi/POIWaypointFilterModel.h"

namespace wl {

POIWaypointFilterModel::POIWaypointFilterModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void POIWaypointFilterModel::setSource(POIWaypointListModel* source)
{
    if (m_source == source)
        return;
    // Drops every connection from the old source to this model, so its later changes no longer
    // sort the rows of the new one.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source) {
        connect(m_source, &QAbstractItemModel::modelReset, this, &POIWaypointFilterModel::sortSource);
        connect(m_source, &QAbstractItemModel::rowsInserted, this, &POIWaypointFilterModel::sortSource);
        connect(m_source, &QAbstractItemModel::rowsRemoved, this, &POIWaypointFilterModel::sortSource);
        connect(m_source, &QAbstractItemModel::dataChanged, this, &POIWaypointFilterModel::sortSource);
        connect(m_source, &QObject::destroyed, this, [this] { setSource(nullptr); });
    }
    sortSource();
    emit sourceChanged();
}

void POIWaypointFilterModel::setSearchText(const QString& text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    applyFilter();
    emit searchTextChanged();
}

void POIWaypointFilterModel::sortSource()
{
    // A named list lets both branches below yield a reference, so choosing between them copies no
    // waypoints.
    const QList<ParsedPOIWaypoint> empty;
    const QList<ParsedPOIWaypoint>& waypoints = m_source ? m_source->waypoints() : empty;
    // A large file's order is worked out on the pool while it is read; sorting it here would
    // hold up the window.
    if (m_source && m_source->givenNameOrder().size() == size_t(waypoints.size()))
        m_sorted = m_source->givenNameOrder();
    else
        m_sorted = POIWaypointListModel::nameOrder(waypoints);
    applyFilter();
}

void POIWaypointFilterModel::applyFilter()
{
    // Taken before the rows change, so that countChanged goes out only when the number of rows
    // differs. With m_sorted {2, 0, 1} and matches in source rows 1 and 2, m_rows becomes {2, 1}:
    // the name order is kept.
    const int before = count();
    beginResetModel();
    if (m_searchText.isEmpty() || !m_source) {
        m_rows = m_source ? m_sorted : std::vector<int>();
    } else {
        const QList<ParsedPOIWaypoint>& waypoints = m_source->waypoints();
        m_rows.clear();
        for (const int row : m_sorted) {
            // The stored name is searched, while the row shows what shownPOIPointName makes of it.
            if (waypoints.at(row).name.contains(m_searchText, Qt::CaseInsensitive))
                m_rows.push_back(row);
        }
    }
    endResetModel();
    if (count() != before)
        emit countChanged();
}

int POIWaypointFilterModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant POIWaypointFilterModel::data(const QModelIndex& index, int role) const
{
    if (!m_source || !index.isValid() || index.row() < 0 || size_t(index.row()) >= m_rows.size())
        return {};
    const int sourceRow = m_rows[size_t(index.row())];
    // While the source is replacing its list, m_rows still holds the old positions until
    // modelReset arrives; a row asked for in between may lie past the new end.
    if (sourceRow >= m_source->waypoints().size())
        return {};
    const ParsedPOIWaypoint& waypoint = m_source->waypoints().at(sourceRow);
    switch (role) {
    case imageCountRole:
        return int(waypoint.images().size());
    default:
        return m_source->data(m_source->index(sourceRow), role);
    }
}

QHash<int, QByteArray> POIWaypointFilterModel::roleNames() const
{
    // The names come from a temporary list model, so they are complete even while no source is
    // set.
    QHash<int, QByteArray> names = POIWaypointListModel().roleNames();
    names.insert(imageCountRole, "imageCount");
    return names;
}

} // namespace wl
