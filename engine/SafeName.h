#pragma once

#include <string_view>

namespace wl::engine {

// A name that becomes one component of a path on the simulated device or of a new object on
// a real one: not empty, not "." or "..", no '/', '\' or NUL. The engine links no Qt, so it
// cannot use the app's path helpers.
bool isSafeComponent(std::string_view name);

} // namespace wl::engine
