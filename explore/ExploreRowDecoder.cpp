/*
 * Builds Explore items from database rows, one row at a time. Each row's type code selects which
 * columns are interpreted: coordinates and icon for a waypoint, the point bytes for a track, two
 * JSON texts for a route. Small helpers check every JSON value's kind before using it, so
 * malformed input shrinks to an empty list or an unset optional. Track bytes are only wrapped
 * together with their layout here; decoding them is left to ExploreTrackData.
 */
#include "explore/ExploreRowDecoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>

namespace wl::ExploreRowDecoder {

namespace {

// 2^31 - 1 units per 180 degrees in this database (not 2^31 as in trip files).
constexpr double degreesPerUnit = 180.0 / 2147483647.0;

// A JSON number that is a whole number a double holds exactly.
std::optional<qint64> wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The limit is 2^53. Checking it before the cast also matters because converting a double
    // outside the qint64 range is undefined behaviour.
    if (std::floor(number) != number || std::abs(number) > 9007199254740992.0)
        return std::nullopt;
    return qint64(number);
}

std::optional<QJsonDocument> parseJson(const QString& text)
{
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

QList<quint8> lowBytes(const QJsonObject& object, const QString& key)
{
    QList<quint8> result;
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return result;
    for (const QJsonValue& element : value.toArray()) {
        const std::optional<qint64> number = wholeNumber(element);
        // One bad element empties the whole list. Entries belong to via points by position, so
        // skipping just that element would shift all later ones onto the wrong point.
        if (!number)
            return {};
        // Wider or negative numbers are cut to their low eight bits: 257 becomes 1 and -1 becomes
        // 255.
        result.append(quint8(quint64(*number) & 0xFF));
    }
    return result;
}

QList<bool> booleans(const QJsonObject& object, const QString& key)
{
    QList<bool> result;
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return result;
    for (const QJsonValue& element : value.toArray()) {
        // Only JSON true and false count; a 0 or 1 empties the list, for the same positional
        // reason as in lowBytes.
        if (!element.isBool())
            return {};
        result.append(element.toBool());
    }
    return result;
}

std::optional<ExploreRoutePoint> decodeRoutePoint(const QJsonObject& object)
{
    const QJsonValue lat = object.value(QStringLiteral("Lat"));
    const QJsonValue lon = object.value(QStringLiteral("Lon"));
    if (!lat.isDouble() || !lon.isDouble())
        return std::nullopt;
    ExploreRoutePoint point;
    point.coordinate = { lat.toDouble(), lon.toDouble() };
    if (const QJsonValue name = object.value(QStringLiteral("Name")); name.isString())
        point.name = name.toString();
    // A missing or non-numeric Type yields an empty optional, which compares unequal to 1, so such
    // a point counts as a shaping point.
    point.isViaPoint = wholeNumber(object.value(QStringLiteral("Type"))) == 1;
    return point;
}

std::optional<Coordinate> waypointCoordinate(qint64 lat, qint64 lon)
{
    // The stored values are 32-bit: only the low half of a wider integer counts.
    const qint32 latitude = qint32(quint32(quint64(lat)));
    // A value stored unsigned regains its sign this way: 4294967295 becomes -1.
    const qint32 longitude = qint32(quint32(quint64(lon)));
    // Only the pair 0, 0 means "no position"; a point on the equator or the prime meridian has one
    // nonzero value and is kept.
    if (latitude == 0 && longitude == 0)
        return std::nullopt;
    // For example, 1073741824 units come out as about 90 degrees, and -1073741824 as about -90.
    return Coordinate { latitude * degreesPerUnit, longitude * degreesPerUnit };
}

} // namespace

QString textReading(const SQLiteValue& value)
{
    switch (value.kind()) {
    case SQLiteValue::Kind::text:
        return *value.text();
    case SQLiteValue::Kind::integer:
        return QString::number(*value.integer());
    case SQLiteValue::Kind::blob:
        return QString::fromLatin1(value.blob()->toHex().toUpper());
    case SQLiteValue::Kind::real:
    case SQLiteValue::Kind::null:
        break;
    }
    return QString();
}

std::optional<QString> uuidString(const QByteArray& bytes)
{
    if (bytes.size() != 16)
        return std::nullopt;
    // Sixteen bytes give 32 hex digits, cut at offsets 8, 12, 16 and 20. The bytes keep their
    // stored order; no group is byte-swapped.
    const QByteArray hex = bytes.toHex();
    return QString::fromLatin1(
        hex.mid(0, 8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' + hex.mid(16, 4) + '-' + hex.mid(20, 12));
}

QList<ExploreRoutePoint> decodeRoutePoints(const QString& json)
{
    QList<ExploreRoutePoint> points;
    if (json.isEmpty())
        return points;
    const std::optional<QJsonDocument> document = parseJson(json);
    if (!document || !document->isArray())
        return points;
    const QJsonArray array = document->array();
    // A separate pass runs first because a non-object anywhere voids the whole array, whereas an
    // object lacking numbers costs only itself. So [{"Lat":1,"Lon":2}, 5] gives no points, but
    // [{"Lat":1,"Lon":2}, {}] gives one.
    for (const QJsonValue& element : array) {
        if (!element.isObject())
            return {};
    }
    for (const QJsonValue& element : array) {
        if (std::optional<ExploreRoutePoint> point = decodeRoutePoint(element.toObject()))
            points.append(std::move(*point));
    }
    return points;
}

std::optional<ExploreRoutePrefData> decodeRoutePreferences(const std::optional<QString>& metadata)
{
    // A NULL metadata column arrives here as an empty string from textReading, so both forms of
    // absence are caught.
    if (!metadata || metadata->isEmpty())
        return std::nullopt;
    const std::optional<QJsonDocument> document = parseJson(*metadata);
    if (!document || !document->isObject())
        return std::nullopt;
    const QJsonValue prefs = document->object().value(QStringLiteral("RoutePrefData"));
    if (!prefs.isObject())
        return std::nullopt;
    const QJsonObject object = prefs.toObject();
    ExploreRoutePrefData data;
    // Each list is read independently: a missing or malformed one stays empty while the others
    // keep their values, so the lengths can differ and need checking before indexing in parallel.
    data.routingMethods = lowBytes(object, QStringLiteral("RoutePrefUdbMethods"));
    data.adventurousModes = lowBytes(object, QStringLiteral("RoutePrefAdventurousModes"));
    data.scenicRoads = booleans(object, QStringLiteral("RoutePrefAdventurousScenicRoads"));
    data.popularPaths = booleans(object, QStringLiteral("RoutePrefAdventurousPopularPaths"));
    data.hillsAndCurves = booleans(object, QStringLiteral("RoutePrefAdventurousHillsAndCurves"));
    return data;
}

std::optional<ExploreItem> decodeItemRow(const SQLiteDatabase::Row& row, std::optional<TrackPointsFormat> deviceHint)
{
    // The first nine columns are required; uuid and metadata are looked up only when the row is
    // long enough to have them.
    if (row.size() < 9)
        return std::nullopt;
    ExploreItem item;
    item.id = row[0].int64Value();
    item.type = [&] {
        switch (row[1].int64Value()) {
        case 1:
            return ExploreItemType::waypoint;
        case 2:
            return ExploreItemType::track;
        case 4:
            return ExploreItemType::route;
        // An unlisted code keeps the row as an unknown item with its name and colour, unlike
        // exploreItemTypeFromRaw, which returns nothing for it.
        default:
            return ExploreItemType::unknown;
        }
    }();
    item.name = textReading(row[2]);
    item.color = row[7].int64Value();
    if (row.size() >= 10) {
        if (const std::optional<QByteArray> bytes = row[9].blob())
            item.uuid = uuidString(*bytes);
    }
    std::optional<QString> metadata;
    if (row.size() >= 11)
        metadata = textReading(row[10]);

    switch (item.type) {
    case ExploreItemType::waypoint:
        item.coordinate = waypointCoordinate(row[3].int64Value(), row[4].int64Value());
        // NULL leaves the icon unset, which keeps it distinct from symbol number 0.
        if (!row[8].isNull())
            item.icon = row[8].int64Value();
        break;
    case ExploreItemType::track: {
        QByteArray blob = row[5].blob().value_or(QByteArray());
        // The device's layout wins without looking at the bytes. Detection has to happen before
        // the next line moves the blob away.
        const std::optional<TrackPointsFormat> format = deviceHint ? deviceHint : TrackPoints::detect(blob);
        item.trackPoints = ExploreTrackData(std::move(blob), format);
        break;
    }
    case ExploreItemType::route:
        item.routePoints = decodeRoutePoints(textReading(row[6]));
        item.routePrefData = decodeRoutePreferences(metadata);
        break;
    case ExploreItemType::unknown:
        break;
    }
    return item;
}

QList<ExploreItem> decodeItemRows(
    const std::vector<SQLiteDatabase::Row>& rows, std::optional<TrackPointsFormat> deviceHint)
{
    QList<ExploreItem> items;
    items.reserve(qsizetype(rows.size()));
    for (const SQLiteDatabase::Row& row : rows) {
        // Rows that are too short are dropped, so the result can be smaller than the input and its
        // indexes need not match the rows.
        if (std::optional<ExploreItem> item = decodeItemRow(row, deviceHint))
            items.append(std::move(*item));
    }
    return items;
}

} // namespace wl::ExploreRowDecoder
