#include "screens/currentgpx/CurrentGPXWaypointListModel.h"

#include "platform/UuidText.h"

namespace wl {

int CurrentGPXWaypointListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_waypoints.size());
}

QVariant CurrentGPXWaypointListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CurrentGPXWaypoint& waypoint = m_waypoints.at(index.row());
    switch (role) {
    case IdRole:
        return uuidText(waypoint.id);
    case Qt::DisplayRole:
    case NameRole:
        return waypoint.name;
    case LatitudeRole:
        return waypoint.coordinate.latitude;
    case LongitudeRole:
        return waypoint.coordinate.longitude;
    case SymbolRole:
        return waypoint.symbol;
    default:
        return {};
    }
}

QHash<int, QByteArray> CurrentGPXWaypointListModel::roleNames() const
{
    return {
        { IdRole, "waypointId" },
        { NameRole, "name" },
        { LatitudeRole, "latitude" },
        { LongitudeRole, "longitude" },
        { SymbolRole, "symbol" },
    };
}

void CurrentGPXWaypointListModel::setWaypoints(QList<CurrentGPXWaypoint> waypoints)
{
    beginResetModel();
    m_waypoints = std::move(waypoints);
    endResetModel();
}

} // namespace wl
