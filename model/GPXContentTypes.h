#pragma once

namespace wl {

// Which kinds of content a library GPX file holds.
struct GPXContentTypes {
    bool hasWaypoints = false;
    bool hasRoutes = false;
    bool hasTracks = false;

    friend bool operator==(const GPXContentTypes&, const GPXContentTypes&) = default;
};

} // namespace wl
