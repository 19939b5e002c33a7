#pragma once

#include "formats/gpx/CurrentGPXWaypoint.h"
#include "symbols/WaypointSymbolRegistry.h"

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
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        LatitudeRole,
        LongitudeRole,
        SymbolRole,
        // "%.6f, %.6f" of latitude and longitude.
        PositionTextRole,
        // The catalogue picture of the symbol name; empty for a name the catalogue lacks.
        SymbolImageRole,
        // The picture of the symbol reference (catalogue, "Custom:" or "Package:"), when its
        // file exists; empty otherwise.
        ThumbnailImageRole,
        // The icon chosen from the symbol name when there is no picture.
        IconNameRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<CurrentGPXWaypoint>& waypoints() const { return m_waypoints; }
    void setWaypoints(QList<CurrentGPXWaypoint> waypoints);
    // The row of the waypoint with that id text; -1 when none has it.
    int rowOf(const QString& waypointId) const;
    // The waypoint's values by role name, as the detail card reads them; empty for a row
    // outside the list.
    QVariantMap rowValues(int row) const;

    static QString positionText(const Coordinate& coordinate);

private:
    QUrl thumbnailImage(const QString& symbol) const;

    WaypointSymbolRegistry m_registry;
    QList<CurrentGPXWaypoint> m_waypoints;
};

} // namespace wl
