#pragma once

#include "model/GPXPreviewRoutePoint.h"
#include "symbols/WaypointRole.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace wl {

// One row of a route's point table: a point of the route as the table shows it.
struct RoutePointRow {
    // The point's name, or "%.4f, %.4f" of its position when it has none.
    QString name;
    WaypointRole role = WaypointRole::via;
    // "%.5f, %.5f" of latitude and longitude.
    QString coordinates;
    // Routing choices belong to via points; a shaping point has none.
    std::optional<QString> routingMethod;
    std::optional<QString> adventurousLevel;
    bool isScenic = false;
    bool isPopular = false;
    bool isHills = false;

    friend bool operator==(const RoutePointRow&, const RoutePointRow&) = default;
};

// The points of the selected route as read-only table rows, made anew for every route.
class RoutePointRowModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by RoutesViewModel")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        RoleTextRole,
        CoordinatesRole,
        RoutingMethodRole,
        AdventurousLevelRole,
        IsScenicRole,
        IsPopularRole,
        IsHillsRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<RoutePointRow>& rows() const { return m_rows; }
    void setRoutePoints(const QList<GPXPreviewRoutePoint>& points);

    // A via point is the start when it is the first via point, the end when it is the last
    // of two or more, a via otherwise; every other point is a shaping point.
    static QList<RoutePointRow> rowsForGPXRoute(const QList<GPXPreviewRoutePoint>& points);
    static QString roleText(WaypointRole role);

signals:
    void countChanged();

private:
    QList<RoutePointRow> m_rows;
};

} // namespace wl
