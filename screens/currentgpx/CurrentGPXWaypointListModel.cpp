/*
 * Serves a list of waypoints to QML, one row per waypoint, and works out texts and pictures when a
 * role is read rather than when the list is set. setWaypoints swaps the list inside a model reset;
 * data, rowOf and rowValues read whatever it left. rowValues goes through roleNames and data, so a
 * role added to both appears in its map without further change.
 */
#include "screens/currentgpx/CurrentGPXWaypointListModel.h"

#include "platform/CLocale.h"
#include "platform/UuidText.h"

#include <QFile>

namespace wl {

int CurrentGPXWaypointListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_waypoints.size());
}

QVariant CurrentGPXWaypointListModel::data(const QModelIndex& index, int role) const
{
    // Turns away an invalid index, a row past the end and an index with a parent, so at() below
    // stays in range.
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
    case PositionTextRole:
        return positionText(waypoint.coordinate);
    case SymbolImageRole:
        // Looks the symbol up by name without checking for a file, unlike the thumbnail below.
        return m_registry.imageURLForSymbolName(waypoint.symbol).value_or(QUrl());
    case ThumbnailImageRole:
        return thumbnailImage(waypoint.symbol);
    case IconNameRole:
        return WaypointSymbolRegistry::sfSymbolName(waypoint.symbol);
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
        { PositionTextRole, "positionText" },
        { SymbolImageRole, "symbolImage" },
        { ThumbnailImageRole, "thumbnailImage" },
        { IconNameRole, "iconName" },
    };
}

void CurrentGPXWaypointListModel::setWaypoints(QList<CurrentGPXWaypoint> waypoints)
{
    beginResetModel();
    m_waypoints = std::move(waypoints);
    endResetModel();
}

int CurrentGPXWaypointListModel::rowOf(const QString& waypointId) const
{
    for (qsizetype row = 0; row < m_waypoints.size(); ++row) {
        // Ids are compared in the form uuidText writes, so the argument must have that form too;
        // the first match wins.
        if (uuidText(m_waypoints.at(row).id) == waypointId)
            return int(row);
    }
    return -1;
}

QVariantMap CurrentGPXWaypointListModel::rowValues(int row) const
{
    // The -1 that rowOf gives for an unknown id ends here as an empty map.
    if (row < 0 || row >= rowCount())
        return {};
    const QHash<int, QByteArray> roles = roleNames();
    QVariantMap values;
    for (auto it = roles.cbegin(); it != roles.cend(); ++it)
        values.insert(QString::fromLatin1(it.value()), data(index(row), it.key()));
    return values;
}

QString CurrentGPXWaypointListModel::positionText(const Coordinate& coordinate)
{
    return cformat("%.6f, %.6f", coordinate.latitude, coordinate.longitude);
}

QUrl CurrentGPXWaypointListModel::thumbnailImage(const QString& symbol) const
{
    // A package reference has no package here, so it resolves to nothing.
    const std::optional<QUrl> url = m_registry.resolveImage(symbol, std::nullopt);
    // The file is looked for at each read, so a picture that has gone missing since gives an empty
    // URL at the next read.
    if (!url || !QFile::exists(WaypointSymbolRegistry::filePath(*url)))
        return {};
    return *url;
}

} // namespace wl
