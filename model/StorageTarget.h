#pragma once

#include "model/RawEnum.h"

namespace wl {

// The navigator storage that receives an import's output. Coded as its raw text.
enum class StorageTarget { internalStorage, sdCard };

template <> struct RawEnumTraits<StorageTarget> {
    static constexpr std::array<std::pair<StorageTarget, const char16_t*>, 2> cases { {
        { StorageTarget::internalStorage, u"internal" },
        { StorageTarget::sdCard, u"sd_card" },
    } };
};

inline size_t qHash(StorageTarget target, size_t seed = 0)
{
    return rawValueHash(target, seed);
}

} // namespace wl
