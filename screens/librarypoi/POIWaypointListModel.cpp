/*
 * Holds the waypoint records of a list and turns one field of one record into a value each time a
 * view asks. setWaypoints replaces all records at once under a model reset, together with an
 * optional precomputed name order. nameOrder computes such an order as row numbers and touches no
 * member, so it can run before the records are handed over. The records themselves stay in the
 * order given.
 */
#include "screens/librarypoi/POIWaypointListModel.h"

#include "model/POIPointName.h"

#include <QCollator>

#include <algorithm>
#include <numeric>

namespace wl {

int POIWaypointListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_waypoints.size());
}

QVariant POIWaypointListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_waypoints.size())
        return {};
    const ParsedPOIWaypoint& waypoint = m_waypoints.at(index.row());
    switch (role) {
    case idRole:
        // Upper case without braces is only the text form; rowOf parses the text back to a UUID,
        // so case makes no difference there.
        return waypoint.id.toString(QUuid::WithoutBraces).toUpper();
    case Qt::DisplayRole:
    case nameRole:
        return shownPOIPointName(waypoint.name);
    case latitudeRole:
        return waypoint.coordinate.latitude;
    case longitudeRole:
        return waypoint.coordinate.longitude;
    case symbolNameRole:
        return waypoint.symbolName().value_or(QString());
    case symbolImageURLRole:
        return waypoint.symbolImageURL().value_or(QUrl());
    case hasProximityAlertRole:
        return waypoint.hasProximityAlert;
    case proximityDistanceRole:
        // A point without a distance gives an invalid QVariant, which differs from a distance of
        // 0. The conversion to int cuts a fraction off and does not round.
        return waypoint.proximityDistanceMeters ? QVariant(int(*waypoint.proximityDistanceMeters)) : QVariant();
    case hasAudioRole:
        return waypoint.audioURL().has_value();
    default:
        return {};
    }
}

QHash<int, QByteArray> POIWaypointListModel::roleNames() const
{
    return { { idRole, "waypointId" }, { nameRole, "name" }, { latitudeRole, "latitude" },
        { longitudeRole, "longitude" }, { symbolNameRole, "symbolName" }, { symbolImageURLRole, "symbolImageURL" },
        { hasProximityAlertRole, "hasProximityAlert" }, { proximityDistanceRole, "proximityDistanceMeters" },
        { hasAudioRole, "hasAudio" } };
}

void POIWaypointListModel::setWaypoints(QList<ParsedPOIWaypoint> waypoints, std::vector<int> nameOrder)
{
    // Emptying an empty list changes nothing; a view that saw a reset would give up the
    // delegates it keeps for reuse, and the next file's rows would be made anew.
    if (waypoints.isEmpty() && m_waypoints.isEmpty())
        return;
    // Compared before the move below, which leaves the argument without its records.
    const bool countChanges = waypoints.size() != m_waypoints.size();
    beginResetModel();
    m_waypoints = std::move(waypoints);
    // An order of the wrong length is dropped: two row numbers for three waypoints leave
    // m_nameOrder empty, and the sorted list then works out its own. Only the length is checked,
    // so the caller must pass the order of these same waypoints.
    m_nameOrder = nameOrder.size() == size_t(m_waypoints.size()) ? std::move(nameOrder) : std::vector<int>();
    endResetModel();
    if (countChanges)
        emit countChanged();
}

std::vector<int> POIWaypointListModel::nameOrder(const QList<ParsedPOIWaypoint>& waypoints)
{
    QCollator collator;
    // Digit runs compare as numbers, so "Point 2" comes before "Point 10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setIgnorePunctuation(false);
    // keys[i] belongs to row i. The sort moves only row numbers and compares finished keys, which
    // spares a full collation of two names at each comparison.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(waypoints.size()));
    for (const ParsedPOIWaypoint& waypoint : waypoints)
        keys.push_back(collator.sortKey(waypoint.name));
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    // For the names "B10", "a", "b2" the order becomes {1, 2, 0}. Names that compare equal, such
    // as "Camp" and "camp", keep their file order because the sort is stable.
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) {
        return keys[size_t(a)].compare(keys[size_t(b)]) < 0;
    });
    return order;
}

int POIWaypointListModel::rowOf(const QString& id) const
{
    // Text that is no UUID parses to the null UUID, so it finds a row only if a point has a null
    // id. The first match wins.
    const QUuid uuid(id);
    for (qsizetype row = 0; row < m_waypoints.size(); ++row) {
        if (m_waypoints.at(row).id == uuid)
            return int(row);
    }
    return -1;
}

} // namespace wl
