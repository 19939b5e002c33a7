#pragma once

#include <QHashFunctions>

#include <optional>

namespace wl {

// An optional value hashed as a presence mark followed by the value when present, so
// that an absent value and an empty one hash apart as they compare apart.
template <typename T> size_t qHashOptional(const std::optional<T>& value, size_t seed)
{
    seed = qHashMulti(seed, value.has_value());
    return value ? qHashMulti(seed, *value) : seed;
}

} // namespace wl
