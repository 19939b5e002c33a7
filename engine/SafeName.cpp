/*
 * Decides whether a string can stand as one path component.
 */
#include "engine/SafeName.h"

namespace wl::engine {

bool isSafeComponent(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // The explicit length keeps the NUL in the set.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

} // namespace wl::engine
