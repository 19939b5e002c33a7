#include "engine/Backend.h"

namespace wl::engine {

Backend::~Backend() = default;

} // namespace wl::engine
