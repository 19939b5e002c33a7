/*
 * Turns the record list of a trip file into the values the screens show: a header, one row per
 * route point and the calculated route line. decode fills the header through the record lookups
 * and hands the same records to waypointItems; routeCoordinates is a separate entry that reads
 * another record. The lookups search by name and give an empty optional or list when nothing fits,
 * so the caller picks the default. rowsForExploreRoute builds the same kind of row from an Explore
 * route and shares only routingMethodText with the trip side. No state is kept between calls.
 */
#include "screens/trips/TripDetails.h"

#include "explore/ExploreItem.h"
#include "formats/trip/TripFileParser.h"
#include "platform/CLocale.h"

namespace wl {

namespace {

// Stops at the first record with the name, whatever kind of value it holds, so callers can tell a
// missing record from one of the wrong kind. The pointer leads into items and is good only while
// that vector is unchanged.
const TripFileItem* firstNamed(const QString& name, const std::vector<TripFileItem>& items)
{
    for (const TripFileItem& item : items) {
        if (item.name == name)
            return &item;
    }
    return nullptr;
}

// Unlike firstNamed, this passes over a record whose name fits but whose value is of another kind:
// when asked for a String, a Byte record followed by a String record of the same name gives the
// second one.
template <typename T> const T* firstValue(const QString& name, const std::vector<TripFileItem>& items)
{
    for (const TripFileItem& item : items) {
        if (item.name != name)
            continue;
        if (const T* value = item.value.get<T>())
            return value;
    }
    return nullptr;
}

// Rounds to five decimals and pads with zeros: 48.123456 and 11.5 give "48.12346, 11.50000".
QString fixed5(double latitude, double longitude)
{
    return QString::asprintf("%.5f, %.5f", latitude, longitude);
}

} // namespace

std::optional<QString> TripDetails::stringValue(const QString& name, const std::vector<TripFileItem>& items)
{
    if (const auto* value = firstValue<TripValue::String>(name, items))
        return value->value;
    return std::nullopt;
}

std::optional<quint8> TripDetails::byteValue(const QString& name, const std::vector<TripFileItem>& items)
{
    if (const auto* value = firstValue<TripValue::Byte>(name, items))
        return value->value;
    return std::nullopt;
}

std::optional<bool> TripDetails::boolValue(const QString& name, const std::vector<TripFileItem>& items)
{
    if (const auto* value = firstValue<TripValue::Bool>(name, items))
        return value->value;
    return std::nullopt;
}

// Accepts two value cases in one pass, so the earliest record of the name holding either one wins.
// Two firstValue calls would favour one case over the record order.
std::optional<quint32> TripDetails::attributeValue(const QString& name, const std::vector<TripFileItem>& items)
{
    for (const TripFileItem& item : items) {
        if (item.name != name)
            continue;
        if (const auto* type = item.value.get<TripValue::LocationType>())
            return type->value;
        if (const auto* cardinal = item.value.get<TripValue::Cardinal>())
            return cardinal->value;
    }
    return std::nullopt;
}

// Positions in the result matter: waypointItems reads entry k as the choice for via point k. An
// absent record, or one that is not a list, gives an empty list, which leaves those row fields at
// their defaults.
QList<quint8> TripDetails::routePreferenceBytes(const QString& name, const std::vector<TripFileItem>& items)
{
    QList<quint8> bytes;
    const TripFileItem* record = firstNamed(name, items);
    const auto* list = record ? record->value.get<TripValue::List>() : nullptr;
    if (!list)
        return bytes;
    for (const TripFileItem& element : list->items) {
        if (const auto* preference = element.value.get<TripValue::RoutePreference>())
            bytes.append(preference->value);
    }
    return bytes;
}

QString TripDetails::positionText(const std::vector<TripFileItem>& items)
{
    const TripFileItem* record = firstNamed(QStringLiteral("mScPosn"), items);
    if (!record)
        return QStringLiteral("Unknown");
    if (const auto* position = record->value.get<TripValue::Coordinates>())
        return fixed5(position->lat, position->lon);
    return QStringLiteral("Invalid Pos");
}

// Serves the trip-wide preference in decode and the rows of both sources. Unlisted bytes, such as
// 2, read as "Unknown".
QString TripDetails::routingMethodText(quint8 byte)
{
    switch (byte) {
    case 0:
        return QStringLiteral("Faster Time");
    case 1:
        return QStringLiteral("Shorter Distance");
    case 4:
        return QStringLiteral("Direct");
    case 7:
        return QStringLiteral("Adventurous");
    default:
        return QStringLiteral("Unknown");
    }
}

// The switch has no default label, so a compiler can warn when a new mode is missing here;
// unknown, or a value cast from outside the enumerators, reaches the final return.
QString TripDetails::transportModeText(TransportationMode mode)
{
    switch (mode) {
    case TransportationMode::automotive:
        return QStringLiteral("Automotive");
    case TransportationMode::motorcycling:
        return QStringLiteral("Motorcycling");
    case TransportationMode::offroad:
        return QStringLiteral("Off Road");
    case TransportationMode::unknown:
        break;
    }
    return QStringLiteral("Unknown");
}

// A new mode needs a case here as well as in transportModeText, or it shows the question mark.
QString TripDetails::transportModeSymbol(TransportationMode mode)
{
    switch (mode) {
    case TransportationMode::automotive:
        return QStringLiteral("car.fill");
    case TransportationMode::motorcycling:
        return QStringLiteral("motorcycle.fill");
    case TransportationMode::offroad:
        return QStringLiteral("mountain.2.fill");
    case TransportationMode::unknown:
        break;
    }
    return QStringLiteral("questionmark.circle");
}

// With an empty record list the header falls back to "Unknown Trip", automotive and not imported,
// and there are no waypoints.
TripDetails TripDetails::decode(const std::vector<TripFileItem>& items, std::optional<GarminDeviceType> deviceType)
{
    const GarminDeviceType type = deviceType.value_or(TripFileParser::detectDeviceType(items));
    // Separates the two layouts read here: zumoXT is read with one mRoutePreference for the whole
    // trip, other models with a vehicle profile and lists that have an entry per via point.
    const bool perViaPoint = type != GarminDeviceType::zumoXT;
    TripDetails details;
    details.deviceType = type;
    TripHeaderInfo& header = details.header;
    header.deviceType = type;
    header.tripName = stringValue(QStringLiteral("mTripName"), items).value_or(QStringLiteral("Unknown Trip"));
    if (perViaPoint)
        header.vehicleProfile = stringValue(QStringLiteral("mVehicleProfileName"), items);
    // An absent byte counts as 1, automotive, while a byte that is present but not listed, such as
    // 2, gives unknown. The numbers repeat the enum's values, so both places must change together.
    switch (byteValue(QStringLiteral("mTransportationMode"), items).value_or(1)) {
    case 1:
        header.transportMode = TransportationMode::automotive;
        break;
    case 9:
        header.transportMode = TransportationMode::motorcycling;
        break;
    case 10:
        header.transportMode = TransportationMode::offroad;
        break;
    default:
        header.transportMode = TransportationMode::unknown;
        break;
    }
    header.isImported = boolValue(QStringLiteral("mImported"), items).value_or(false);
    if (!perViaPoint) {
        // An absent byte leaves routePreference empty; an unlisted one gives the text "Unknown".
        if (const std::optional<quint8> preference = byteValue(QStringLiteral("mRoutePreference"), items))
            header.routePreference = routingMethodText(*preference);
    }
    details.waypoints = waypointItems(items, type);
    return details;
}

// Works in two passes, because the last via point can be recognised only once their number is
// known. With mAttr values 0, 1, 0 the rows become start, shaping and end, with via indexes 0,
// none and 1.
QList<WaypointDisplayItem> TripDetails::waypointItems(const std::vector<TripFileItem>& items, GarminDeviceType type)
{
    QList<WaypointDisplayItem> rows;
    const TripFileItem* locationsRecord = firstNamed(QStringLiteral("mLocations"), items);
    const auto* locations = locationsRecord ? locationsRecord->value.get<TripValue::List>() : nullptr;
    if (!locations)
        return rows;

    QList<quint8> methods;
    QList<quint8> modes;
    QList<quint8> scenic;
    QList<quint8> popular;
    QList<quint8> hills;
    // For zumoXT the lists stay empty, so the bounds checks below fail and the rows keep their
    // default preferences.
    if (type != GarminDeviceType::zumoXT) {
        methods = routePreferenceBytes(QStringLiteral("mRoutePreferences"), items);
        modes = routePreferenceBytes(QStringLiteral("mRoutePreferencesAdventurousMode"), items);
        scenic = routePreferenceBytes(QStringLiteral("mRoutePreferencesAdventurousScenicRoads"), items);
        popular = routePreferenceBytes(QStringLiteral("mRoutePreferencesAdventurousPopularPaths"), items);
        hills = routePreferenceBytes(QStringLiteral("mRoutePreferencesAdventurousHillsAndCurves"), items);
    }

    std::vector<const std::vector<TripFileItem>*> points;
    for (const TripFileItem& element : locations->items) {
        const std::vector<TripFileItem>* own = nullptr;
        if (const auto* list = element.value.get<TripValue::List>())
            own = &list->items;
        else if (const auto* handle = element.value.get<TripValue::UdbHandleWithItems>())
            own = &handle->items;
        // An element without records of its own makes no row and is left out of both passes, so it
        // cannot shift the via numbering.
        if (own && !own->empty())
            points.push_back(own);
    }
    qint64 viaCount = 0;
    for (const auto* records : points) {
        // An empty optional does not equal 0u, so a point without the attribute counts as shaping.
        // This test must agree with the one in the row loop, or the end role lands on the wrong
        // point.
        if (attributeValue(QStringLiteral("mAttr"), *records) == 0u)
            ++viaCount;
    }

    // Advances only at via points, so shaping points in between do not use up preference entries.
    qint64 k = 0;
    for (const auto* records : points) {
        WaypointDisplayItem row;
        row.name = stringValue(QStringLiteral("mName"), *records).value_or(WaypointDisplayItem::unnamedText());
        row.coordinates = positionText(*records);
        if (attributeValue(QStringLiteral("mAttr"), *records) != 0u) {
            row.role = WaypointRole::shaping;
            rows.append(row);
            continue;
        }
        // Start is tested first, so a lone via point is the start and the trip then has no end.
        row.role = k == 0 ? WaypointRole::start : (k == viaCount - 1 ? WaypointRole::end : WaypointRole::via);
        if (k < methods.size()) {
            row.routingMethodByte = methods.at(k);
            row.routingMethod = routingMethodText(methods.at(k));
        }
        // The raw byte is kept whatever the method, but the text appears only for method 7. Levels
        // are stored from zero: byte 0 reads as "Level 1", byte 2 as "Level 3".
        if (k < modes.size()) {
            row.adventurousLevelByte = modes.at(k);
            if (row.routingMethodByte == 7)
                row.adventurousLevel = QStringLiteral("Level ") + QString::number(int(modes.at(k)) + 1);
        }
        // Only the value 100 sets the flag; the byte is kept beside it, so other values are not
        // lost. The next two lists follow the same rule.
        if (k < scenic.size()) {
            row.scenicByte = scenic.at(k);
            row.isScenic = scenic.at(k) == 100;
        }
        if (k < popular.size()) {
            row.popularByte = popular.at(k);
            row.isPopular = popular.at(k) == 100;
        }
        if (k < hills.size()) {
            row.hillsByte = hills.at(k);
            row.isHills = hills.at(k) == 100;
        }
        row.viaPointIndex = k;
        ++k;
        rows.append(row);
    }
    return rows;
}

bool WaypointDisplayItem::isUnnamedShapingPoint() const
{
    if (role != WaypointRole::shaping)
        return false;
    // Trimming lets " Waypoint " match, but the comparison is otherwise exact: "Waypoint 2" and
    // "waypoint" count as names. The unnamedText case catches the fallback that waypointItems puts
    // in for a missing name.
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() || trimmed == QLatin1String("Waypoint") || trimmed == unnamedText();
}

// Follows the two passes and role rules of waypointItems, but leaves viaPointIndex and the raw
// preference bytes empty.
QList<WaypointDisplayItem> WaypointDisplayItem::rowsForExploreRoute(const ExploreItem& item)
{
    qsizetype viaCount = 0;
    for (const ExploreRoutePoint& point : item.routePoints)
        viaCount += point.isViaPoint ? 1 : 0;

    QList<WaypointDisplayItem> rows;
    rows.reserve(item.routePoints.size());
    qsizetype k = 0;
    for (const ExploreRoutePoint& point : item.routePoints) {
        WaypointDisplayItem row;
        const Coordinate& c = point.coordinate;
        // A point without a name is titled by its position at four decimals, so
        // isUnnamedShapingPoint is false for it.
        row.name = point.name.value_or(cformat("%.4f, %.4f", c.latitude, c.longitude));
        row.coordinates = cformat("%.5f, %.5f", c.latitude, c.longitude);
        if (!point.isViaPoint) {
            row.role = WaypointRole::shaping;
            rows.append(std::move(row));
            continue;
        }
        row.role = k == 0 ? WaypointRole::start : (k == viaCount - 1 ? WaypointRole::end : WaypointRole::via);
        if (const std::optional<ExploreRoutePrefData>& prefs = item.routePrefData) {
            if (k < prefs->routingMethods.size()) {
                const quint8 method = prefs->routingMethods.at(k);
                row.routingMethod = TripDetails::routingMethodText(method);
                if (method == 7 && k < prefs->adventurousModes.size())
                    row.adventurousLevel
                        = QStringLiteral("Level ") + QString::number(int(prefs->adventurousModes.at(k)) + 1);
            }
            // The size check comes first, so a list shorter than the number of via points gives
            // false instead of an out-of-range read.
            row.isScenic = k < prefs->scenicRoads.size() && prefs->scenicRoads.at(k);
            row.isPopular = k < prefs->popularPaths.size() && prefs->popularPaths.at(k);
            row.isHills = k < prefs->hillsAndCurves.size() && prefs->hillsAndCurves.at(k);
        }
        ++k;
        rows.append(std::move(row));
    }
    return rows;
}

// Joins the points of all handles into one line in record order, with no mark where one handle
// ends and the next begins. Elements of other kinds are skipped.
QList<TripRoutePoint> TripDetails::routeCoordinates(const std::vector<TripFileItem>& items)
{
    QList<TripRoutePoint> line;
    const TripFileItem* record = firstNamed(QStringLiteral("mAllRoutes"), items);
    const auto* routes = record ? record->value.get<TripValue::List>() : nullptr;
    if (!routes)
        return line;
    for (const TripFileItem& element : routes->items) {
        const auto* handle = element.value.get<TripValue::UdbHandleWithItems>();
        if (!handle)
            continue;
        for (const TripFileItem& point : handle->items) {
            if (const auto* dir = point.value.get<TripValue::UdbDir>())
                line.append({ dir->lat, dir->lon });
        }
    }
    return line;
}

} // namespace wl
