#pragma once

#include "model/GarminDeviceType.h"
#include "model/TripFileItem.h"
#include "symbols/WaypointRole.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace wl {

struct ExploreItem;

// A trip's transport mode with its byte in the trip file.
enum class TransportationMode : quint8 { unknown = 0, automotive = 1, motorcycling = 9, offroad = 10 };

// One route point as route-point tables and the map show it.
struct WaypointDisplayItem {
    QUuid id = QUuid::createUuid();
    QString name;
    WaypointRole role = WaypointRole::via;
    // "%.5f, %.5f" of latitude and longitude; "Invalid Pos" or "Unknown" without a position.
    QString coordinates;
    std::optional<QString> routingMethod;
    // "Level " + the level, only for adventurous routing.
    std::optional<QString> adventurousLevel;
    bool isScenic = false;
    bool isPopular = false;
    bool isHills = false;
    // Index among the trip's via points (into the per-via-point preference lists).
    std::optional<qint64> viaPointIndex;
    std::optional<quint8> routingMethodByte;
    std::optional<quint8> adventurousLevelByte;
    std::optional<quint8> scenicByte;
    std::optional<quint8> popularByte;
    std::optional<quint8> hillsByte;

    // The rows of a route of the navigator's Explore collections, one per route point in
    // route order; a via point's routing choices come from the route's stored preferences.
    static QList<WaypointDisplayItem> rowsForExploreRoute(const ExploreItem& item);

    // The name a point without one of its own reads as in the lists.
    static QString unnamedText() { return QStringLiteral("Unnamed Waypoint"); }
    // A shaping point that carries no name of its own: none in the file, a blank one, or the
    // "Waypoint" that trips built from routes get for their unnamed points. Such points are
    // many along a road; the map leaves them without a title and the lists call them unnamed.
    bool isUnnamedShapingPoint() const;
};

// The header values of a trip.
struct TripHeaderInfo {
    QString tripName;
    std::optional<QString> vehicleProfile;
    TransportationMode transportMode = TransportationMode::automotive;
    bool isImported = false;
    std::optional<QString> routePreference;
    std::optional<GarminDeviceType> deviceType;
};

// One point of the trip's calculated route line, in degrees.
struct TripRoutePoint {
    double latitude = 0;
    double longitude = 0;
    friend bool operator==(const TripRoutePoint&, const TripRoutePoint&) = default;
};

// One decoded trip as the screens show it. Decoding is a pure computation: missing or
// malformed records give defaults, never errors.
struct TripDetails {
    TripHeaderInfo header;
    QList<WaypointDisplayItem> waypoints;
    std::optional<GarminDeviceType> deviceType;

    // The model comes from the records when none is given.
    static TripDetails decode(
        const std::vector<TripFileItem>& items, std::optional<GarminDeviceType> deviceType = std::nullopt);
    static QList<WaypointDisplayItem> waypointItems(const std::vector<TripFileItem>& items, GarminDeviceType type);
    static QList<TripRoutePoint> routeCoordinates(const std::vector<TripFileItem>& items);

    // The record lookups: the first record of the name with the expected value case.
    static std::optional<QString> stringValue(const QString& name, const std::vector<TripFileItem>& items);
    static std::optional<quint8> byteValue(const QString& name, const std::vector<TripFileItem>& items);
    static std::optional<bool> boolValue(const QString& name, const std::vector<TripFileItem>& items);
    static std::optional<quint32> attributeValue(const QString& name, const std::vector<TripFileItem>& items);
    static QList<quint8> routePreferenceBytes(const QString& name, const std::vector<TripFileItem>& items);
    static QString positionText(const std::vector<TripFileItem>& items);

    static QString routingMethodText(quint8 byte);
    static QString transportModeText(TransportationMode mode);
    static QString transportModeSymbol(TransportationMode mode);
};

} // namespace wl
