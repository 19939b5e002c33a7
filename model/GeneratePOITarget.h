#pragma once

#include "model/RawEnum.h"

namespace wl {

// Where the POI generation window writes its file: the navigator or the library.
enum class GeneratePOITarget { device, library };

template <> struct RawEnumTraits<GeneratePOITarget> {
    static constexpr std::array<std::pair<GeneratePOITarget, const char16_t*>, 2> cases { {
        { GeneratePOITarget::device, u"device" },
        { GeneratePOITarget::library, u"library" },
    } };
};

inline size_t qHash(GeneratePOITarget value, size_t seed = 0)
{
    return rawValueHash(value, seed);
}

} // namespace wl
