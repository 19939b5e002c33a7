#pragma once

#include "model/TripSource.h"

#include <optional>

namespace wl {

// Whether the source is a navigator, over MTP or as a mounted volume: what every write onto
// the navigator needs (a folder or file of trips on this computer is no navigator).
inline bool isNavigatorSource(const std::optional<TripSource>& source)
{
    return source && (source->kind() == TripSource::Kind::mtp || source->kind() == TripSource::Kind::volume);
}

} // namespace wl
