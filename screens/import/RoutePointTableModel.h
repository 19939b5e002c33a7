#pragma once

#include "model/GPXImportRoutePoint.h"
#include "symbols/WaypointRole.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <array>

namespace wl {

// The points of the route shown in the wizard's route tab, one row per point in file order,
// with the columns "#", "Type", "Name", "Position", "Routing" and, where a routing mode per
// segment can be imported, "Level", "Scenic", "Popular" and "Hills". Each cell says what it
// shows (`cellKind`): a text, the role with its marker, a routing or level picker, an
// option box, a dash or nothing. The model is fed the route anew after every edit; while
// it is the same route with the same points it only announces the rows that changed.
class RoutePointTableModel : public QAbstractTableModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by RouteStepViewModel")
    Q_PROPERTY(int routeIndex READ routeIndex NOTIFY layoutChangedForRoute)
    Q_PROPERTY(bool fullTable READ fullTable NOTIFY layoutChangedForRoute)
    Q_PROPERTY(int count READ count NOTIFY layoutChangedForRoute)

public:
    enum Column { numberColumn, typeColumn, nameColumn, positionColumn, routingColumn, levelColumn, scenicColumn,
        popularColumn, hillsColumn };
    static constexpr int shortColumnCount = routingColumn + 1;
    static constexpr int fullColumnCount = hillsColumn + 1;

    enum Role {
        CellKindRole = Qt::UserRole + 1,
        PointIDRole,
        // The routing mode's or level's position among the choices; an option's state.
        ChoiceRole,
        MarkerSourceRole,
        MarkerSizeRole,
    };

    // What a row shows of its point.
    struct Row {
        QUuid id;
        WaypointRole role = WaypointRole::via;
        QString name;
        QString position;
        bool isViaPoint = true;
        RoutingMode routingMode = RoutingMode::fasterTime;
        quint8 adventurousLevel = 0;
        bool scenicRoads = false;
        bool popularPaths = false;
        bool hillsAndCurves = false;

        bool isAdventurousViaPoint() const { return isViaPoint && routingMode == RoutingMode::adventurous; }
        friend bool operator==(const Row&, const Row&) = default;
    };

    explicit RoutePointTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int routeIndex() const { return m_routeIndex; }
    bool fullTable() const { return m_fullTable; }
    int count() const { return int(m_rows.size()); }
    const QList<Row>& rows() const { return m_rows; }

    // The route at `routeIndex` (no rows for a position outside the list).
    void setRoute(int routeIndex, const QList<GPXImportRoutePoint>& points, bool fullTable);

    // Roles as shown: the first via point starts, the last of two or more ends, other via
    // points are vias, every other point shapes the road.
    static QList<Row> rowsFor(const QList<GPXImportRoutePoint>& points);
    static QString roleName(WaypointRole role);
    static QString columnTitle(int column);
    // "Faster Time", "Shorter Distance", "Direct", "Adventurous": the pickers' order.
    static QStringList routingModeTitles();
    static RoutingMode routingModeAt(int choice);
    static int choiceOf(RoutingMode mode);

signals:
    // The route, the columns or the number of rows changed.
    void layoutChangedForRoute();

private:
    QString cellKind(const Row& row, int column) const;
    QVariant cellText(const Row& row, int rowNumber, int column) const;

    int m_routeIndex = -1;
    bool m_fullTable = false;
    QList<Row> m_rows;
    std::array<QUrl, 4> m_markers;
};

} // namespace wl
