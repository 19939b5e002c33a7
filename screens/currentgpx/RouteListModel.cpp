#include "screens/currentgpx/RouteListModel.h"

#include "platform/UuidText.h"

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
    };
}

void RouteListModel::setRoutes(QList<GPXPreviewItem> routes)
{
    beginResetModel();
    m_routes = std::move(routes);
    endResetModel();
}

} // namespace wl
