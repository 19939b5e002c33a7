#pragma once

#include "model/GeneratePOIEntry.h"
#include "model/POIPackage.h"
#include "model/ParsedPOIWaypoint.h"
#include "screens/common/MapRecords.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace wl {

class MapViewModel;
class WaypointSymbolRegistry;

// How the points of a POI package become the records the POI lists, the detail overlay and
// the map show, and how a package point becomes the draft the editor works on. Stateless;
// safe on any thread.
namespace LibraryPOIWaypoints {

// Where symbol pictures come from: the catalogue (none in tests that do not need it) and the
// folder of the user's custom symbols.
struct SymbolSources {
    const WaypointSymbolRegistry* registry = nullptr;
    QString customSymbolsDirectory;
};

struct SymbolDisplay {
    std::optional<QString> symbolName;
    std::optional<QUrl> symbolImageURL;
};

// Package files are taken only from inside the package: a path that leads out of it gives
// no file.
SymbolDisplay packageSymbolDisplay(
    const POIPackageSymbolReference& symbol, const POIPackage& package, const SymbolSources& sources);
ParsedPOIWaypoint parsedPOIWaypoint(
    const POIPackageWaypoint& waypoint, const POIPackage& package, const SymbolSources& sources);
QList<ParsedPOIWaypoint> parsedPOIWaypoints(const POIPackage& package, const SymbolSources& sources);

// The draft of an existing package point.
GeneratePOIEntry generatePOIEntry(const POIPackageWaypoint& waypoint, const POIPackage& package);

// The map marker of a point.
POIAnnotation annotation(const ParsedPOIWaypoint& waypoint);
QList<POIAnnotation> annotations(const QList<ParsedPOIWaypoint>& waypoints);

// The selection a focused point gives: centred on it, 0.01° by 0.01°.
inline constexpr double focusSpanDegrees = 0.01;
// Remembers that region as the map's last one and flies the map there.
void focusMap(MapViewModel& map, const Coordinate& coordinate);

// {id, name, latitude, longitude, hasProximityAlert, proximityDistanceMeters, symbolName,
// symbolImageURL, comment, description, descriptionURL, images, audioURL, address, contact}
// of a point, for the views.
QVariantMap waypointValue(const ParsedPOIWaypoint& waypoint);

} // namespace LibraryPOIWaypoints

} // namespace wl
