#pragma once

#include "model/ParsedPOIWaypoint.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <vector>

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
    // `nameOrder`, when given, is nameOrder(waypoints) worked out beforehand (off the GUI
    // thread, for a large file): the sorted list takes it instead of sorting again.
    void setWaypoints(QList<ParsedPOIWaypoint> waypoints, std::vector<int> nameOrder = {});
    // The rows in the file browser's name order (letters without regard to case, digit runs
    // by value; stable). Safe on any thread.
    static std::vector<int> nameOrder(const QList<ParsedPOIWaypoint>& waypoints);
    // The order handed in with the waypoints; empty when none was.
    const std::vector<int>& givenNameOrder() const { return m_nameOrder; }
    // The row of the point with this id, or -1.
    Q_INVOKABLE int rowOf(const QString& id) const;

signals:
    void countChanged();

private:
    QList<ParsedPOIWaypoint> m_waypoints;
    std::vector<int> m_nameOrder;
};

} // namespace wl
