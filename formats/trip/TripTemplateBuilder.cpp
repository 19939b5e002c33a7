/*
 * Turns route points, preferences and device data into a complete trip file: a header followed by
 * a flat run of records. build picks a builder by deviceType; each builder lists its records in a
 * fixed order, encodes their values through the small helpers and TripRecordEncoder, and hands the
 * list to assembleFile to be joined. The fields must be filled before that, with routePreferences
 * and locations describing the same route, because the route handles are cut from locations while
 * the preference lists are written as given.
 */
#include "formats/trip/TripTemplateBuilder.h"

#include "formats/trip/TripBytes.h"
#include "formats/trip/TripDatatype.h"
#include "formats/trip/TripRecordEncoder.h"
#include "model/GPXImportRoute.h"
#include "model/NumericRawEnum.h"

namespace wl {

using Enc = TripRecordEncoder;
namespace dt = tripdatatype;

namespace {

// Used when there is no routing mode to take, both in makeRoutePreferences and in
// routePreferenceRecordValue.
constexpr quint8 adventurousCode = 7;
// Written for a road option that is on in an adventurous segment; otherwise the option gets 0.
constexpr quint8 optionEnabled = 100;

// True must stay exactly 1, because readImportedFlag accepts no other value as true.
QByteArray boolValue(bool v)
{
    return QByteArray(1, v ? '\x01' : '\x00');
}

// The constructor takes a count and then a fill byte, so 0xFF becomes one byte FF.
QByteArray byteValue(quint8 v)
{
    return QByteArray(1, char(v));
}

QByteArray cardinalValue(quint32 v)
{
    QByteArray out;
    tripbytes::appendU32BE(out, v);
    return out;
}

QByteArray singleValue(float v)
{
    QByteArray out;
    tripbytes::appendFloatBE(out, v);
    return out;
}

// Built from a count and a fill byte because a C string of zero bytes would end at the first one
// and give an empty array.
const QByteArray emptyMap(4, '\0');

QByteArray rec(const char* name, quint8 datatype, const QByteArray& value)
{
    return Enc::encodeRecord(QString::fromLatin1(name), datatype, value);
}

// Empty text still produces a record, as for mParentTripName in the three builders.
QByteArray str(const char* name, const QString& text)
{
    return rec(name, dt::string, Enc::encodeString(text));
}

} // namespace

// vehicleProfileGuid is not assigned here, so it keeps the default that VehicleProfileEntry gives
// it.
VehicleProfileEntry TripTemplateBuilder::fallbackVehicleProfile()
{
    VehicleProfileEntry profile;
    profile.vehicleId = 0;
    profile.vehicleProfileHash = 0;
    profile.vehicleProfileName = QStringLiteral("Motorcycle");
    profile.vehicleProfileTruckType = 0;
    profile.vehicleTransportMode = 0;
    profile.vehicleAdventurousLevel = 2;
    return profile;
}

// buildXT2 and buildXT3 call this once and keep the result, so the id, hash, guid, name and truck
// type in one file come from the same profile. buildXT writes no profile records and does not need
// it.
VehicleProfileEntry TripTemplateBuilder::effectiveVehicleProfile() const
{
    if (vehicleProfile)
        return *vehicleProfile;
    // The map is ordered by id, so the same stored data always yields the same profile.
    if (!deviceData.vehicleProfiles.empty())
        return deviceData.vehicleProfiles.begin()->second;
    return fallbackVehicleProfile();
}

// Via flags 1, 0, 1, 0, 1 give (0, 2) and (2, 4); flags 1, 1, 0 give (0, 1) and leave the last
// point out. Fewer than two points give no segment.
std::vector<std::pair<qsizetype, qsizetype>> TripTemplateBuilder::segmentBounds(const std::vector<bool>& isViaPoint)
{
    std::vector<std::pair<qsizetype, qsizetype>> bounds;
    qsizetype start = 0;
    for (qsizetype i = 0; i < qsizetype(isViaPoint.size()); ++i) {
        // The test i > start keeps a via point at index 0 from closing a one-point segment (0, 0).
        // From then on start is below i, so each later via point closes a segment.
        if (isViaPoint[size_t(i)] && i > start) {
            bounds.emplace_back(start, i);
            start = i;
        }
    }
    return bounds;
}

std::vector<std::vector<LocationData>> TripTemplateBuilder::segments() const
{
    std::vector<bool> via;
    via.reserve(locations.size());
    for (const LocationData& location : locations)
        via.push_back(location.isViaPoint);
    std::vector<std::vector<LocationData>> result;
    // The bounds are inclusive but the vector constructor takes a half-open range, hence last + 1.
    // With (0, 2) and (2, 4), the point at index 2 is copied into both segments.
    for (const auto& [first, last] : segmentBounds(via))
        result.emplace_back(locations.begin() + first, locations.begin() + last + 1);
    return result;
}

RoutePreferencesData TripTemplateBuilder::makeRoutePreferences(const GPXImportRoute& route, GarminDeviceType deviceType)
{
    RoutePreferencesData data;
    if (deviceType == GarminDeviceType::zumoXT) {
        // The starting value survives only if no via point is found; otherwise the first one
        // replaces it and the break stops later ones from doing so. The other preference lists
        // stay empty, and buildXT does not write them.
        quint8 code = adventurousCode;
        for (const GPXImportRoutePoint& point : route.points) {
            if (point.isViaPoint) {
                code = numericRawValue(point.routingMode);
                break;
            }
        }
        data.routePreferences.append(char(code));
        return data;
    }

    std::vector<bool> via;
    via.reserve(size_t(route.points.size()));
    for (const GPXImportRoutePoint& point : route.points)
        via.push_back(point.isViaPoint);
    // Each pass adds one byte to each of five arrays, so index i in all of them describes segment
    // i. Points A (via), B and C (via) give one entry, taken from A; C starts no segment, so its
    // settings are not used. Without segments all five stay empty.
    for (const auto& bounds : segmentBounds(via)) {
        const GPXImportRoutePoint& start = route.points.at(bounds.first);
        const bool adventurous = start.routingMode == RoutingMode::adventurous;
        // An option that is on gives 100 under adventurous routing and 0 under any other mode. The
        // adventurous level, by contrast, is stored whatever the mode.
        auto option = [adventurous](bool on) { return char(adventurous && on ? optionEnabled : 0); };
        data.routePreferences.append(char(numericRawValue(start.routingMode)));
        data.adventurousMode.append(char(start.adventurousLevel));
        data.scenicRoads.append(option(start.scenicRoads));
        data.popularPaths.append(option(start.popularPaths));
        data.hillsAndCurves.append(option(start.hillsAndCurves));
    }
    return data;
}

QByteArray TripTemplateBuilder::allRoutesRecord() const
{
    return Enc::encodeAllRoutes(segments(), deviceType);
}

QByteArray TripTemplateBuilder::locationsRecord() const
{
    QByteArray value;
    // The count precedes the entries and must equal the number appended below; with no locations
    // the value is just four zero bytes.
    tripbytes::appendU32BE(value, quint32(locations.size()));
    for (const LocationData& location : locations)
        value.append(Enc::encodeLocation(location.name, location.isViaPoint, deviceType, location.additionalFields,
            location.coordinate.latitude, location.coordinate.longitude));
    return rec("mLocations", dt::list, value);
}

// Gives the first segment's mode, or the single preference of a zumo XT. at(0) needs a non-empty
// array, so the empty case is settled first.
quint8 TripTemplateBuilder::routePreferenceRecordValue() const
{
    return routePreferences.routePreferences.isEmpty() ? adventurousCode
                                                       : quint8(routePreferences.routePreferences.at(0));
}

QByteArray TripTemplateBuilder::versionNumber() const
{
    // An array of one element: the zumo XT has its own number, while XT2 and XT3 share the other.
    return Enc::encodeCardinalArray({deviceType == GarminDeviceType::zumoXT ? 0x07000000u : 0x10000000u});
}

QString TripTemplateBuilder::writtenTripName() const
{
    // An empty name record is read as no name at all (a string record of no bytes is
    // refused), so a nameless route is written under the name its import gives it.
    return tripName.isEmpty() ? QStringLiteral("Unnamed Route") : tripName;
}

// The stored text is a full path, so 1135000000.trip becomes 0:/.System/Trips/1135000000.trip.
QString TripTemplateBuilder::fileNameText() const
{
    return QStringLiteral("0:/.System/Trips/") + tripFilename;
}

QByteArray TripTemplateBuilder::assembleFile(const std::vector<QByteArray>& records)
{
    // This total only reserves the buffer, to spare repeated reallocation while appending; the
    // bytes written do not depend on it.
    qsizetype size = Enc::headerSize;
    for (const QByteArray& record : records)
        size += record.size();
    // The count comes from the list itself, so a record added to a builder is counted without
    // further change. buildXT passes 18.
    QByteArray file = Enc::encodeHeader(quint32(records.size()));
    file.reserve(size);
    for (const QByteArray& record : records)
        file.append(record);
    // Works on the complete file, so it has to stay after the last append.
    Enc::patchSubLength(file);
    return file;
}

// Writes the preference only as the single byte mRoutePreference. detectDeviceType relies on this:
// with a mRoutePreferences list added here, the file would be reported as a zumo XT2.
QByteArray TripTemplateBuilder::buildXT() const
{
    return assembleFile({
        rec("mIsDisplayable", dt::boolean, boolValue(true)),
        rec("mIsDeviceRoute", dt::boolean, boolValue(true)),
        rec("mDayNumber", dt::byte, byteValue(0xFF)),
        rec("mTripDate", dt::cardinal, cardinalValue(0xFFFFFFFF)),
        rec("mOptimized", dt::boolean, boolValue(false)),
        rec("mTotalTripTime", dt::cardinal, cardinalValue(0)),
        str("mTripName", writtenTripName()),
        rec("mParentTripId", dt::cardinal, cardinalValue(0)),
        rec("mIsRoundTrip", dt::boolean, boolValue(false)),
        str("mParentTripName", QString()),
        rec("mImported", dt::boolean, boolValue(false)),
        str("mFileName", fileNameText()),
        str("mExploreUuid", exploreUuid),
        rec("mVersionNumber", dt::cardinalArray, versionNumber()),
        rec("mTotalTripDistance", dt::single, singleValue(0.0f)),
        rec("mRoutePreference", dt::byte, byteValue(routePreferenceRecordValue())),
        allRoutesRecord(),
        locationsRecord(),
    });
}

// Carries the preference in both forms: mRoutePreferences has one byte per segment and
// mRoutePreference repeats the first. Preference bytes 7 and 0 give the list 7, 0 and the single
// value 7.
QByteArray TripTemplateBuilder::buildXT2() const
{
    const VehicleProfileEntry profile = effectiveVehicleProfile();
    // The five lists are as long as each other only if makeRoutePreferences ran for a model other
    // than the zumo XT; its XT result has one preference byte and four empty lists.
    const RoutePreferencesData& prefs = routePreferences;
    return assembleFile({
        rec("mGreatRidesInfoMap", dt::mapType, emptyMap),
        rec("mAvoidancesChangedTimeAtSave", dt::cardinal, cardinalValue(deviceData.avoidancesChangedTimeAtSave)),
        rec("mTrackToRouteInfoMap", dt::mapType, emptyMap),
        rec("mIsDisplayable", dt::boolean, boolValue(true)),
        rec("mIsDeviceRoute", dt::boolean, boolValue(true)),
        rec("mDayNumber", dt::byte, byteValue(0xFF)),
        rec("mTripDate", dt::cardinal, cardinalValue(0xFFFFFFFF)),
        rec("mOptimized", dt::boolean, boolValue(false)),
        rec("mTotalTripTime", dt::cardinal, cardinalValue(0)),
        str("mTripName", writtenTripName()),
        str("mVehicleProfileGuid", profile.vehicleProfileGuid),
        rec("mParentTripId", dt::cardinal, cardinalValue(0)),
        rec("mIsRoundTrip", dt::boolean, boolValue(false)),
        str("mVehicleProfileName", profile.vehicleProfileName),
        rec("mAvoidancesChanged", dt::boolean, boolValue(false)),
        str("mParentTripName", QString()),
        rec("mVehicleProfileTruckType", dt::byte, byteValue(profile.vehicleProfileTruckType)),
        rec("mVehicleProfileHash", dt::cardinal, cardinalValue(profile.vehicleProfileHash)),
        rec("mRoutePreferences", dt::list, Enc::encodeByteList(prefs.routePreferences)),
        rec("mImported", dt::boolean, boolValue(false)),
        str("mFileName", fileNameText()),
        str("mExploreUuid", exploreUuid),
        rec("mVersionNumber", dt::cardinalArray, versionNumber()),
        rec("mRoutePreferencesAdventurousHillsAndCurves", dt::list, Enc::encodeByteList(prefs.hillsAndCurves)),
        rec("mTotalTripDistance", dt::single, singleValue(0.0f)),
        rec("mVehicleId", dt::cardinal, cardinalValue(profile.vehicleId)),
        rec("mRoutePreferencesAdventurousScenicRoads", dt::list, Enc::encodeByteList(prefs.scenicRoads)),
        allRoutesRecord(),
        rec("mRoutePreferencesAdventurousPopularPaths", dt::list, Enc::encodeByteList(prefs.popularPaths)),
        rec("mPartOfSplitRoute", dt::boolean, boolValue(false)),
        rec("mRoutePreference", dt::byte, byteValue(routePreferenceRecordValue())),
        rec("mShowLastStopAsShapingPoint", dt::boolean, boolValue(false)),
        rec("mRoutePreferencesAdventurousMode", dt::list, Enc::encodeByteList(prefs.adventurousMode)),
        rec("mTransportationMode", dt::byte, byteValue(9)),
        locationsRecord(),
    });
}

// Writes the same records as buildXT2 in a different order, plus five
// mSerializedRoutePrefRoundTrip lists. A record added for both models must be added in both
// places.
QByteArray TripTemplateBuilder::buildXT3() const
{
    const VehicleProfileEntry profile = effectiveVehicleProfile();
    const RoutePreferencesData& prefs = routePreferences;
    // The round-trip lists get one entry per segment to match the preference lists. With three
    // segments, repeated(2) encodes 2, 2, 2 and the length list holds -1 three times; with none, n
    // is 0 and they are empty.
    const qsizetype n = prefs.routePreferences.size();
    auto repeated = [n](quint8 v) { return Enc::encodeByteList(QByteArray(n, char(v))); };
    return assembleFile({
        rec("mGreatRidesInfoMap", dt::mapType, emptyMap),
        rec("mAvoidancesChangedTimeAtSave", dt::cardinal, cardinalValue(deviceData.avoidancesChangedTimeAtSave)),
        rec("mTrackToRouteInfoMap", dt::mapType, emptyMap),
        rec("mIsDisplayable", dt::boolean, boolValue(true)),
        rec("mShowLastStopAsShapingPoint", dt::boolean, boolValue(false)),
        str("mExploreUuid", exploreUuid),
        rec("mOptimized", dt::boolean, boolValue(false)),
        rec("mDayNumber", dt::byte, byteValue(0xFF)),
        str("mParentTripName", QString()),
        rec("mTotalTripDistance", dt::single, singleValue(0.0f)),
        rec("mTotalTripTime", dt::cardinal, cardinalValue(0)),
        rec("mVehicleProfileTruckType", dt::byte, byteValue(profile.vehicleProfileTruckType)),
        rec("mAvoidancesChanged", dt::boolean, boolValue(false)),
        str("mVehicleProfileName", profile.vehicleProfileName),
        rec("mVehicleProfileHash", dt::cardinal, cardinalValue(profile.vehicleProfileHash)),
        rec("mParentTripId", dt::cardinal, cardinalValue(0)),
        rec("mVehicleId", dt::cardinal, cardinalValue(profile.vehicleId)),
        rec("mTripDate", dt::cardinal, cardinalValue(0xFFFFFFFF)),
        rec("mImported", dt::boolean, boolValue(false)),
        rec("mSerializedRoutePrefRoundTripRoadType", dt::list, repeated(2)),
        rec("mSerializedRoutePrefRoundTripDirection", dt::list, repeated(5)),
        rec("mSerializedRoutePrefRoundTripMethod", dt::list, repeated(3)),
        rec("mSerializedRoutePrefRoundTripUnits", dt::list, repeated(2)),
        rec("mIsRoundTrip", dt::boolean, boolValue(false)),
        rec("mRoutePreferencesAdventurousHillsAndCurves", dt::list, Enc::encodeByteList(prefs.hillsAndCurves)),
        rec("mSerializedRoutePrefRoundTripLength", dt::list, Enc::encodeSingleList(std::vector<float>(size_t(n), -1.0f))),
        rec("mRoutePreference", dt::byte, byteValue(routePreferenceRecordValue())),
        rec("mTransportationMode", dt::byte, byteValue(9)),
        str("mFileName", fileNameText()),
        locationsRecord(),
        rec("mPartOfSplitRoute", dt::boolean, boolValue(false)),
        rec("mRoutePreferencesAdventurousPopularPaths", dt::list, Enc::encodeByteList(prefs.popularPaths)),
        allRoutesRecord(),
        rec("mRoutePreferencesAdventurousScenicRoads", dt::list, Enc::encodeByteList(prefs.scenicRoads)),
        str("mVehicleProfileGuid", profile.vehicleProfileGuid),
        rec("mIsDeviceRoute", dt::boolean, boolValue(true)),
        rec("mRoutePreferences", dt::list, Enc::encodeByteList(prefs.routePreferences)),
        str("mTripName", writtenTripName()),
        rec("mRoutePreferencesAdventurousMode", dt::list, Enc::encodeByteList(prefs.adventurousMode)),
        rec("mVersionNumber", dt::cardinalArray, versionNumber()),
    });
}

QByteArray TripTemplateBuilder::build() const
{
    // There is no default label, so a compiler that checks enum switches can report a new model
    // that has no case.
    switch (deviceType) {
    case GarminDeviceType::zumoXT:
        return buildXT();
    case GarminDeviceType::zumoXT2:
        return buildXT2();
    case GarminDeviceType::zumoXT3:
        return buildXT3();
    }
    // Reached only when deviceType holds a value outside the three cases; the result is then an
    // XT2 file, matching the field's default.
    return buildXT2();
}

} // namespace wl
