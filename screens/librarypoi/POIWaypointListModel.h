#pragma once

#include "model/ParsedPOIWaypoint.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The waypoints of one opened POI file or package, in file order, for the waypoint list.
// Rows are read from the records on demand, so a file of tens of thousands of points is
// listed at once.
class POIWaypointListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a POI view model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        idRole = Qt::UserRole + 1,
        nameRole,
        latitudeRole,
        longitudeRole,
        symbolNameRole,
        symbolImageURLRole,
        hasProximityAlertRole,
        proximityDistanceRole,
        hasAudioRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_waypoints.size()); }
    const QList<ParsedPOIWaypoint>& waypoints() const { return m_waypoints; }
    void setWaypoints(QList<ParsedPOIWaypoint> waypoints);
    // The row of the point with this id, or -1.
    Q_INVOKABLE int rowOf(const QString& id) const;

signals:
    void countChanged();

private:
    QList<ParsedPOIWaypoint> m_waypoints;
};

} // namespace wl
