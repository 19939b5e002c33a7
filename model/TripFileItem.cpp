/*
 * Turns the decoded records of a trip file into display text. A value goes through std::visit to
 * the visitor overload for the alternative it holds, which formats it directly or hands its codes
 * and arrays to the helpers. The type name takes a separate path from the raw datatype byte and
 * never looks at the value. A code without a name here still yields a text that carries its
 * number, so an unfamiliar record stays readable. Nothing is kept between calls.
 */
#include "model/TripFileItem.h"

#include "platform/CLocale.h"
#include "platform/DateStyleText.h"
#include "platform/HexBytes.h"

#include <QStringList>

namespace wl {

namespace {

// Up to eight values are listed in full; a longer array shows its first four and last two around
// the total. The numbers 1 to 10 give "1, 2, 3, 4, ... (10 items), 9, 10".
QString arrayText(const std::vector<quint32>& values)
{
    const auto join = [](auto begin, auto end) {
        QStringList texts;
        for (auto it = begin; it != end; ++it)
            texts.append(QString::number(*it));
        return texts.join(QStringLiteral(", "));
    };
    if (values.size() <= 8)
        return join(values.begin(), values.end());
    // At least nine values are left here, so both iterator offsets stay inside the vector and the
    // two ranges cannot overlap.
    return join(values.begin(), values.begin() + 4) + QStringLiteral(", ... (%1 items), ").arg(values.size())
        + join(values.end() - 2, values.end());
}

QString calculationStatusText(quint32 status)
{
    switch (status) {
    case 0:
        return QStringLiteral("Uncalculated");
    case 0x0538FEFF:
        return QStringLiteral("XT Calculated");
    case 0x0574FEFF:
        return QStringLiteral("Tread 2 Calculated");
    case 0x05D8FEFF:
        return QStringLiteral("XT2 Calculated");
    default:
        // Padded to all eight digits, so a status of 0x1A reads "Status 0x0000001A".
        return QStringLiteral("Status 0x") + cformat("%08X", unsigned(status));
    }
}

QString pointKindText(quint8 pointType)
{
    switch (pointType) {
    case 0:
        return QStringLiteral("Via point");
    case 3:
        return QStringLiteral("Route point");
    case 31:
        return QStringLiteral("Intermediate");
    case 33:
        return QStringLiteral("Segment boundary");
    default:
        return QStringLiteral("Point 0x") + cformat("%02X", unsigned(pointType));
    }
}

QString routePreferenceText(quint8 value, RoutePreferenceType type)
{
    switch (type) {
    case RoutePreferenceType::routingType:
        switch (value) {
        case 0:
            return QStringLiteral("Faster Time");
        case 1:
            return QStringLiteral("Shorter Distance");
        case 4:
            return QStringLiteral("Direct");
        case 7:
            return QStringLiteral("Adventurous");
        }
        // Only a routing type without a name gets here. Without this break it would fall into the
        // adventurous mode test, where a routing type of 2 would read "Level 3" instead of
        // "Unknown (0x02)".
        break;
    case RoutePreferenceType::adventurousMode:
        // Levels are stored from 0 and shown from 1: 0 gives "Level 1", 3 gives "Level 4", and 4
        // or more ends in the unknown text.
        if (value <= 3)
            return QStringLiteral("Level %1").arg(value + 1);
        break;
    case RoutePreferenceType::adventurousOption:
        if (value == 0)
            return QStringLiteral("Disabled");
        if (value == 100)
            return QStringLiteral("Enabled");
        break;
    }
    return QStringLiteral("Unknown (0x") + cformat("%02X", unsigned(value)) + u')';
}

QString locationTypeText(quint32 value)
{
    switch (value) {
    case 0:
        return QStringLiteral("Via Point");
    case 1:
    case 2:
        return QStringLiteral("Shaping Point");
    default:
        return QStringLiteral("Unknown (%1)").arg(value);
    }
}

// std::visit needs an overload for each alternative of TripValue::Variant, so a new alternative
// without one here stops the build instead of showing nothing.
struct ValueTextVisitor {
    QString operator()(const TripValue::Bool& v) const
    {
        return v.value ? QStringLiteral("true") : QStringLiteral("false");
    }
    QString operator()(const TripValue::Byte& v) const { return QString::number(v.value); }
    QString operator()(const TripValue::Cardinal& v) const { return QString::number(v.value); }
    QString operator()(const TripValue::CardinalDate& v) const
    {
        return formatDateTime(v.value, DateStyle::mediumStyle, DateStyle::mediumStyle);
    }
    QString operator()(const TripValue::Single& v) const { return cformat("%.6f", double(v.value)); }
    QString operator()(const TripValue::String& v) const { return v.value; }
    QString operator()(const TripValue::CardinalArray& v) const { return arrayText(v.values); }
    QString operator()(const TripValue::List& v) const
    {
        // Expanded items are counted themselves, whatever count the file declares; the declared
        // count is shown only when there are none. A list declared with 0 items therefore reads
        // "List (0 items, not expanded)".
        if (!v.items.empty())
            return QStringLiteral("List (%1 items)").arg(v.items.size());
        return QStringLiteral("List (%1 items, not expanded)").arg(v.count);
    }
    QString operator()(const TripValue::MapType& v) const
    {
        if (v.data.isEmpty())
            return QStringLiteral("(empty map)");
        return QStringLiteral("Map data (%1 bytes)").arg(v.data.size());
    }
    QString operator()(const TripValue::Prefix& v) const
    {
        return QStringLiteral("Prefix (%1 bytes)").arg(v.data.size());
    }
    QString operator()(const TripValue::UdbHandle& v) const
    {
        return QStringLiteral("UdbHandle (%1 bytes)").arg(v.data.size());
    }
    QString operator()(const TripValue::UdbHandleWithItems& v) const
    {
        // The index counts from 0 and is shown from 1; metres become kilometres and seconds become
        // minutes. Index 0, status 0, distance 12500, time 90 and three items give "Segment 1:
        // Uncalculated, 12.50 km, 1.5 min, 3 points".
        return QStringLiteral("Segment %1: ").arg(v.segmentIndex + 1) + calculationStatusText(v.calculationStatus)
            + QStringLiteral(", ") + cformat("%.2f", double(v.distance) / 1000.0) + QStringLiteral(" km, ")
            + cformat("%.1f", double(v.time) / 60.0) + QStringLiteral(" min, %1 points").arg(v.items.size());
    }
    QString operator()(const TripValue::UdbDir& v) const
    {
        // The number is put into its own short literal before the parts are joined, so a "%1"
        // inside an address is never taken for a placeholder.
        return pointKindText(v.pointType) + QStringLiteral(" %1: ").arg(v.index + 1)
            + cformat("%.6f, %.6f", v.lat, v.lon) + QStringLiteral(" - ")
            + (v.address.isEmpty() ? QStringLiteral("(no address)") : v.address);
    }
    QString operator()(const TripValue::RoutePreference& v) const
    {
        return routePreferenceText(v.value, v.preferenceType);
    }
    QString operator()(const TripValue::LocationType& v) const { return locationTypeText(v.value); }
    QString operator()(const TripValue::Coordinates& v) const { return cformat("Lat: %.6f, Lon: %.6f", v.lat, v.lon); }
    QString operator()(const TripValue::Bytes& v) const { return hexPreview(v.data); }
    QString operator()(const TripValue::Unknown& v) const
    {
        return QStringLiteral("Unknown type 0x") + cformat("%02X", unsigned(v.type))
            + QStringLiteral(" (%1 bytes): ").arg(v.data.size()) + hexPreview(v.data);
    }
};

} // namespace

QString tripTypeName(quint8 rawType)
{
    switch (rawType) {
    case 0x01:
        return QStringLiteral("Byte");
    case 0x03:
        return QStringLiteral("Cardinal");
    case 0x04:
        return QStringLiteral("Single");
    case 0x07:
        return QStringLiteral("Boolean");
    case 0x08:
        return QStringLiteral("Cardinal[]");
    case 0x0A:
        return QStringLiteral("Prefix");
    case 0x0B:
        return QStringLiteral("UdbHandle");
    case 0x0C:
        return QStringLiteral("MapType");
    case 0x0E:
        return QStringLiteral("String");
    case 0x80:
        return QStringLiteral("List");
    default:
        return QStringLiteral("Unknown (0x") + cformat("%02X", unsigned(rawType)) + u')';
    }
}

QString tripValueText(const TripValue& value)
{
    // A default-built TripValue holds empty Bytes, so it takes the hexPreview path like other raw
    // bytes.
    return std::visit(ValueTextVisitor {}, value.variant());
}

QString TripFileItem::typeName() const
{
    return tripTypeName(rawType);
}

QString TripFileItem::valueText() const
{
    return tripValueText(value);
}

} // namespace wl
