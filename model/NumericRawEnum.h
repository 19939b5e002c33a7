#pragma once

#include "model/RawEnum.h"

#include <QHashFunctions>
#include <QJsonValue>

#include <optional>

namespace wl {

// Enumerations whose cases carry a raw number instead of a text. A type opts in by
// specialising RawEnumTraits with `cases` as {case, number} pairs, so allCases<E>()
// serves both kinds; the text functions of RawEnum.h do not apply to them.
// Building from a number needs an exact match; JSON codes the raw number as one value.
template <typename E> using NumericRaw = std::remove_cvref_t<decltype(RawEnumTraits<E>::cases[0].second)>;

template <typename E> NumericRaw<E> numericRawValue(E value)
{
    for (const auto& [c, raw] : RawEnumTraits<E>::cases) {
        if (c == value)
            return raw;
    }
    return {};
}

template <typename E> std::optional<E> fromNumericRawValue(qint64 number)
{
    for (const auto& [c, raw] : RawEnumTraits<E>::cases) {
        if (qint64(raw) == number)
            return c;
    }
    return std::nullopt;
}

template <typename E> QJsonValue numericRawValueToJson(E value)
{
    return QJsonValue(qint64(numericRawValue(value)));
}

template <typename E> E numericRawValueFromJson(const QJsonValue& value, const QString& context)
{
    using Raw = NumericRaw<E>;
    const qint64 number = json::toInteger(
        value, qint64(std::numeric_limits<Raw>::min()), qint64(std::numeric_limits<Raw>::max()), context);
    if (const auto result = fromNumericRawValue<E>(number))
        return *result;
    throw JsonDecodeError(QStringLiteral("Cannot initialize %1 from invalid raw value %2").arg(context).arg(number));
}

} // namespace wl
