#pragma once

#include "model/RawEnum.h"

namespace wl {

// The POI generation window's grouping: one named category, or one per symbol type.
enum class POICategoryMode { named, perSymbolType };

template <> struct RawEnumTraits<POICategoryMode> {
    static constexpr std::array<std::pair<POICategoryMode, const char16_t*>, 2> cases { {
        { POICategoryMode::named, u"named" },
        { POICategoryMode::perSymbolType, u"perSymbolType" },
    } };
};

inline size_t qHash(POICategoryMode value, size_t seed = 0)
{
    return rawValueHash(value, seed);
}

} // namespace wl
