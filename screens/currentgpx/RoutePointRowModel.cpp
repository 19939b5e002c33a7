/*
 * Turns the points of one route into finished table rows and serves them to QML. setRoutePoints
 * builds the rows with rowsForGPXRoute, which needs no model, and swaps them in under a reset;
 * data then hands out the stored values and puts the role into words on the way.
 */
#include "screens/currentgpx/RoutePointRowModel.h"

#include "platform/CLocale.h"

namespace wl {

int RoutePointRowModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RoutePointRowModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const RoutePointRow& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return row.name;
    case RoleTextRole:
        return roleText(row.role);
    case CoordinatesRole:
        return row.coordinates;
    case RoutingMethodRole:
        // A missing choice reaches QML as an empty text, not as undefined.
        return row.routingMethod.value_or(QString());
    case AdventurousLevelRole:
        return row.adventurousLevel.value_or(QString());
    case IsScenicRole:
        return row.isScenic;
    case IsPopularRole:
        return row.isPopular;
    case IsHillsRole:
        return row.isHills;
    default:
        return {};
    }
}

QHash<int, QByteArray> RoutePointRowModel::roleNames() const
{
    return {
        { NameRole, "name" },
        { RoleTextRole, "roleText" },
        { CoordinatesRole, "coordinates" },
        { RoutingMethodRole, "routingMethod" },
        { AdventurousLevelRole, "adventurousLevel" },
        { IsScenicRole, "isScenic" },
        { IsPopularRole, "isPopular" },
        { IsHillsRole, "isHills" },
    };
}

void RoutePointRowModel::setRoutePoints(const QList<GPXPreviewRoutePoint>& points)
{
    const int before = rowCount();
    beginResetModel();
    m_rows = rowsForGPXRoute(points);
    endResetModel();
    // Sent after the reset, so a listener reads the new count; going from five points to five
    // others sends nothing.
    if (rowCount() != before)
        emit countChanged();
}

QList<RoutePointRow> RoutePointRowModel::rowsForGPXRoute(const QList<GPXPreviewRoutePoint>& points)
{
    // Which via point is the last can't be told before they are counted, hence this first pass.
    qsizetype viaCount = 0;
    for (const GPXPreviewRoutePoint& point : points)
        viaCount += point.isViaPoint ? 1 : 0;

    QList<RoutePointRow> rows;
    rows.reserve(points.size());
    qsizetype viaIndex = 0;
    for (const GPXPreviewRoutePoint& point : points) {
        RoutePointRow row;
        const Coordinate& c = point.coordinate;
        // The position stands in for a missing name; a name that is present but empty stays empty.
        row.name = point.name.value_or(cformat("%.4f, %.4f", c.latitude, c.longitude));
        row.coordinates = cformat("%.5f, %.5f", c.latitude, c.longitude);
        // The points via, shaping, via, via give a viaCount of 3 and via indexes 0, 1 and 2, so
        // the roles are start, shaping, via, end. The start test comes first, so a lone via point,
        // which is both first and last, is a start.
        if (point.isViaPoint) {
            if (viaIndex == 0)
                row.role = WaypointRole::start;
            else if (viaIndex == viaCount - 1)
                row.role = WaypointRole::end;
            else
                row.role = WaypointRole::via;
            ++viaIndex;
            row.routingMethod = point.routingMode;
            row.adventurousLevel = point.adventurousLevel;
            row.isScenic = point.isScenic;
            row.isPopular = point.isPopular;
            row.isHills = point.isHills;
        } else {
            // The routing fields keep their defaults here, even when the point itself carries
            // values.
            row.role = WaypointRole::shaping;
        }
        rows.append(std::move(row));
    }
    return rows;
}

QString RoutePointRowModel::roleText(WaypointRole role)
{
    switch (role) {
    case WaypointRole::start:
        return QStringLiteral("Start");
    case WaypointRole::via:
        return QStringLiteral("Via");
    case WaypointRole::shaping:
        return QStringLiteral("Shaping");
    case WaypointRole::end:
        return QStringLiteral("End");
    }
    // A value without a case above gives an empty text.
    return {};
}

} // namespace wl
