#pragma once

#include "formats/gpx/CurrentGPXWaypoint.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The waypoints of Current.gpx as rows for the waypoint list; replaced as a whole at every load.
class CurrentGPXWaypointListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by WaypointListViewModel")

public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, LatitudeRole, LongitudeRole, SymbolRole };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<CurrentGPXWaypoint>& waypoints() const { return m_waypoints; }
    void setWaypoints(QList<CurrentGPXWaypoint> waypoints);

private:
    QList<CurrentGPXWaypoint> m_waypoints;
};

} // namespace wl
