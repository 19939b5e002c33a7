#pragma once

#include "model/RawEnum.h"

namespace wl {

// How a list-and-detail area lays out its columns; stored per area as its raw text.
enum class LayoutMode { sideBySide, stacked, detailsOnly };

template <> struct RawEnumTraits<LayoutMode> {
    static constexpr std::array<std::pair<LayoutMode, const char16_t*>, 3> cases { {
        { LayoutMode::sideBySide, u"sideBySide" },
        { LayoutMode::stacked, u"stacked" },
        { LayoutMode::detailsOnly, u"detailsOnly" },
    } };
};

inline size_t qHash(LayoutMode mode, size_t seed = 0)
{
    return rawValueHash(mode, seed);
}

} // namespace wl
