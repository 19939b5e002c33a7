#pragma once

#include "model/GPXImportWaypoint.h"

#include <QList>
#include <QString>

namespace wl {

// The waypoint step's choices in the import wizard.
struct GPXWaypointImportConfig {
    // How POI output is grouped: all points in one category of a name, or one category
    // per waypoint symbol.
    class POICategoryMode {
    public:
        enum class Kind { namedCategory, perSymbolType };

        static POICategoryMode namedCategory(QString name) { return { Kind::namedCategory, std::move(name) }; }
        static POICategoryMode perSymbolType() { return { Kind::perSymbolType, {} }; }

        Kind kind() const { return m_kind; }
        // The category name (namedCategory only).
        const QString& name() const { return m_name; }

        friend bool operator==(const POICategoryMode&, const POICategoryMode&) = default;

    private:
        POICategoryMode(Kind kind, QString name)
            : m_kind(kind)
            , m_name(std::move(name))
        {
        }

        Kind m_kind;
        QString m_name;
    };

    bool isEnabled;
    bool includeStandaloneWaypoints;
    bool includeRoutePoints;
    bool includeViaPoints;
    bool includeShapingPoints;
    QList<GPXImportWaypoint> waypoints;
    bool exportAsWaypoints;
    bool exportAsPOI;
    POICategoryMode poiCategoryMode;
    qint64 defaultProximityAlertDistance; // metres
};

} // namespace wl
