#pragma once

#include "model/RawEnum.h"

namespace wl {

// The areas of the library section of the sidebar, in sidebar order.
enum class LibraryArea { gpxFiles, poi, themes, vehicles, symbols };

template <> struct RawEnumTraits<LibraryArea> {
    static constexpr std::array<std::pair<LibraryArea, const char16_t*>, 5> cases { {
        { LibraryArea::gpxFiles, u"gpxFiles" },
        { LibraryArea::poi, u"poi" },
        { LibraryArea::themes, u"themes" },
        { LibraryArea::vehicles, u"vehicles" },
        { LibraryArea::symbols, u"symbols" },
    } };
};

// The area's identity in lists: its raw text.
inline QString id(LibraryArea area)
{
    return rawValue(area);
}

inline size_t qHash(LibraryArea area, size_t seed = 0)
{
    return rawValueHash(area, seed);
}

} // namespace wl
