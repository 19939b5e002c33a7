#pragma once

#include <QString>

#include <optional>

namespace wl {

// The result of matching a route against the file's tracks: whether the route's road
// shapes (route point extensions) can be generated from a track, and from which.
struct RPXCorrelationResult {
    std::optional<QString> matchedTrackName {};
    bool canGenerateRPX = false;
};

} // namespace wl
