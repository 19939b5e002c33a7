#pragma once

#include "platform/StrictJson.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <utility>

namespace wl {

// Enumerations whose cases carry a raw text. A type opts in by specialising
// RawEnumTraits with `cases`, an array of {case, raw text} pairs in declaration order.
// Building from a text needs an exact, case-sensitive match; JSON codes the raw text
// as one string, and decoding any other text (or another kind of value) fails.
template <typename E>
struct RawEnumTraits;

template <typename E>
inline constexpr auto allCasesOf = [] {
    std::array<E, RawEnumTraits<E>::cases.size()> result{};
    for (std::size_t i = 0; i < result.size(); ++i)
        result[i] = RawEnumTraits<E>::cases[i].first;
    return result;
}();

// Every case, in declaration order.
template <typename E>
constexpr const auto& allCases()
{
    return allCasesOf<E>;
}

template <typename E>
QString rawValue(E value)
{
    for (const auto& [c, raw] : RawEnumTraits<E>::cases) {
        if (c == value)
            return QString::fromUtf16(raw);
    }
    return {};
}

template <typename E>
std::optional<E> fromRawValue(QStringView text)
{
    for (const auto& [c, raw] : RawEnumTraits<E>::cases) {
        if (text == QStringView(raw))
            return c;
    }
    return std::nullopt;
}

template <typename E>
QJsonValue rawValueToJson(E value)
{
    return rawValue(value);
}

template <typename E>
E rawValueFromJson(const QJsonValue& value, const QString& context)
{
    const QString text = json::toString(value, context);
    if (const auto result = fromRawValue<E>(text))
        return *result;
    throw JsonDecodeError(QStringLiteral("Cannot initialize %1 from invalid raw value \"%2\"").arg(context, text));
}

// The case stored under a required key of a JSON object.
template <typename E>
E requireRawValue(const QJsonObject& object, const QString& key)
{
    if (!object.contains(key))
        throw JsonDecodeError(QStringLiteral("Missing key \"%1\"").arg(key));
    return rawValueFromJson<E>(object.value(key), key);
}

// The hash of a raw-valued case is that of its raw text.
template <typename E>
size_t rawValueHash(E value, size_t seed = 0)
{
    return qHash(rawValue(value), seed);
}

} // namespace wl
