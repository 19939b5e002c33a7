#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <QUuid>

#include <concepts>
#include <type_traits>
#include <variant>
#include <vector>

namespace wl {

// The kind of preference a route-preference byte belongs to.
enum class RoutePreferenceType { routingType, adventurousMode, adventurousOption };

inline size_t qHash(RoutePreferenceType type, size_t seed = 0)
{
    return qHashMulti(seed, int(type));
}

struct TripFileItem;

// The decoded value of one trip file record. Lists and route segments hold further
// records, so the type is recursive through their item arrays.
class TripValue {
public:
    struct Bool {
        bool value = false;
    };
    struct Byte {
        quint8 value = 0;
    };
    struct Cardinal {
        quint32 value = 0;
    };
    // The file's device time, already converted to a moment.
    struct CardinalDate {
        QDateTime value;
    };
    struct Single {
        float value = 0;
    };
    struct String {
        QString value;
    };
    struct CardinalArray {
        std::vector<quint32> values;
    };
    // `count` is what the file declares; `items` what the reader expanded (may be empty).
    struct List {
        qint64 count = 0;
        std::vector<TripFileItem> items;
    };
    struct MapType {
        QByteArray data;
    };
    struct Prefix {
        QByteArray data;
    };
    // A route handle the reader did not take apart.
    struct UdbHandle {
        QByteArray data;
    };
    // One route segment: 0-based index, status word of its calculation, metres, seconds.
    struct UdbHandleWithItems {
        qint64 segmentIndex = 0;
        quint32 calculationStatus = 0;
        quint32 distance = 0;
        quint32 time = 0;
        std::vector<TripFileItem> items;
    };
    // One point of a route segment.
    struct UdbDir {
        qint64 index = 0;
        double lat = 0;
        double lon = 0;
        QString address;
        quint8 pointType = 0;
    };
    struct RoutePreference {
        quint8 value = 0;
        RoutePreferenceType preferenceType = RoutePreferenceType::routingType;
    };
    struct LocationType {
        quint32 value = 0;
    };
    // Degrees, converted from the file's semicircles.
    struct Coordinates {
        double lat = 0;
        double lon = 0;
    };
    struct Bytes {
        QByteArray data;
    };
    // A record of a datatype the reader does not know: that byte and the raw value bytes.
    struct Unknown {
        quint8 type = 0;
        QByteArray data;
    };

    // The cases in this order; Case is the index of the alternative.
    using Variant = std::variant<Bool, Byte, Cardinal, CardinalDate, Single, String, CardinalArray, List, MapType,
        Prefix, UdbHandle, UdbHandleWithItems, UdbDir, RoutePreference, LocationType, Coordinates, Bytes, Unknown>;
    enum class Case {
        boolValue,
        byte,
        cardinal,
        cardinalDate,
        single,
        string,
        cardinalArray,
        list,
        mapType,
        prefix,
        udbHandle,
        udbHandleWithItems,
        udbDir,
        routePreference,
        locationType,
        coordinates,
        bytes,
        unknown,
    };

    // Defined below TripFileItem: making the variant needs its destructor, and so the
    // destructor of the item vectors, which some compilers instantiate on the spot.
    TripValue();
    template <typename T>
    requires(!std::same_as<std::remove_cvref_t<T>, TripValue> && std::is_constructible_v<Variant, T&&>)
        TripValue(T&& value)
        : m_value(std::forward<T>(value))
    {
    }

    Case kind() const { return Case(m_value.index()); }
    const Variant& variant() const { return m_value; }

    template <typename T> const T* get() const { return std::get_if<T>(&m_value); }

private:
    Variant m_value;
};

// One record of a trip file as the reader found it.
struct TripFileItem {
    QUuid id = QUuid::createUuid(); // fresh for every record of every reading
    QString name; // as stored, e.g. "mTripName"
    quint8 rawType = 0; // the datatype byte as stored
    TripValue value;
    QByteArray rawData; // the value bytes the reader kept (may be empty)
    qint64 nestingLevel = 0; // 0 top level, 1 a list item, 2 a record inside an item

    // The datatype's display name; it follows rawType alone, whatever the value case.
    QString typeName() const;
    // The value's display text; dates in the user's locale and time zone.
    QString valueText() const;
};

inline TripValue::TripValue()
    : m_value(Bytes {})
{
}

// The display name of a datatype byte ("Cardinal", "Unknown (0x02)").
QString tripTypeName(quint8 rawType);
// The display text of a value, as the technical view of a trip shows it.
QString tripValueText(const TripValue& value);

} // namespace wl
