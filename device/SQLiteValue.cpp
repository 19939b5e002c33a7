/*
 * Gives typed access to a value held in a variant. A getter returns the content only when its own
 * alternative is stored, without converting, while int64Value() turns integers, numeric texts and
 * reals into one integer type.
 */
#include "device/SQLiteValue.h"

#include "platform/CLocale.h"

#include <cmath>

namespace wl {

std::optional<qint64> SQLiteValue::integer() const
{
    // The variant's index doubles as the Kind, so these positions and the enum's order must change
    // together.
    if (const auto* v = std::get_if<0>(&m_storage))
        return *v;
    return std::nullopt;
}

std::optional<double> SQLiteValue::real() const
{
    if (const auto* v = std::get_if<1>(&m_storage))
        return *v;
    return std::nullopt;
}

std::optional<QString> SQLiteValue::text() const
{
    if (const auto* v = std::get_if<2>(&m_storage))
        return *v;
    return std::nullopt;
}

std::optional<QByteArray> SQLiteValue::blob() const
{
    if (const auto* v = std::get_if<3>(&m_storage))
        return *v;
    return std::nullopt;
}

qint64 SQLiteValue::int64Value() const
{
    switch (kind()) {
    case Kind::integer:
        return *integer();
    case Kind::text:
        return parseInt64(*text()).value_or(0);
    case Kind::real: {
        const double d = *real();
        // 2^63 itself is out of range; -2^63 is exactly representable and in range.
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
            return 0;
        // Safe to cast only after the range check; -2.9 gives -2.
        return qint64(std::trunc(d));
    }
    case Kind::blob:
    case Kind::null:
        break;
    }
    return 0;
}

} // namespace wl
