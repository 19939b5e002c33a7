/*
 * Serves a list of routes to QML, one row per route, and replaces it as a whole inside a model
 * reset. Ids and the via point text are made when data is asked for them, the latter by chaining
 * viaPointCount and viaPointText.
 */
#include "screens/currentgpx/RouteListModel.h"

#include "platform/CLocale.h"
#include "platform/UuidText.h"

#include <algorithm>

namespace wl {

int RouteListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_routes.size());
}

QVariant RouteListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const GPXPreviewItem& route = m_routes.at(index.row());
    switch (role) {
    case IdRole:
        return uuidText(route.id);
    case Qt::DisplayRole:
    case NameRole:
        return route.name;
    case PointCountRole:
        return route.pointCount;
    case ViaPointTextRole:
        return viaPointText(viaPointCount(route));
    default:
        return {};
    }
}

QHash<int, QByteArray> RouteListModel::roleNames() const
{
    return {
        { IdRole, "routeId" },
        { NameRole, "name" },
        { PointCountRole, "pointCount" },
        { ViaPointTextRole, "viaPointText" },
    };
}

void RouteListModel::setRoutes(QList<GPXPreviewItem> routes)
{
    beginResetModel();
    m_routes = std::move(routes);
    endResetModel();
}

qint64 RouteListModel::viaPointCount(const GPXPreviewItem& route)
{
    // Walks the route's points at each call, as the count is not stored; shaping points are left
    // out, so it can be smaller than the row's point count.
    return std::count_if(route.routePoints.cbegin(), route.routePoints.cend(),
        [](const GPXPreviewRoutePoint& point) { return point.isViaPoint; });
}

QString RouteListModel::viaPointText(qint64 count)
{
    // Gives "0 via points", "1 via point" and "2 via points".
    return cformat("%lld", static_cast<long long>(count)) + QStringLiteral(" via point")
        + (count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace wl
