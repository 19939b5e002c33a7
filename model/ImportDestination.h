#pragma once

#include "model/RawEnum.h"

namespace wl {

// Whether an import goes to the navigator or into the library.
enum class ImportDestination { device, library };

template <> struct RawEnumTraits<ImportDestination> {
    static constexpr std::array<std::pair<ImportDestination, const char16_t*>, 2> cases { {
        { ImportDestination::device, u"device" },
        { ImportDestination::library, u"library" },
    } };
};

inline size_t qHash(ImportDestination destination, size_t seed = 0)
{
    return rawValueHash(destination, seed);
}

} // namespace wl
