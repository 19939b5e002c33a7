#pragma once

#include "model/TripSource.h"

namespace wl {

// What the source box hands a chosen source to: the trip list that loads it.
class TripSourceLoader {
public:
    virtual ~TripSourceLoader() = default;
    // Finds the connected navigator and loads its trips over MTP.
    virtual void loadFromMTP() = 0;
    // Loads the trips of a mounted volume, a directory or one trip file.
    virtual void loadSource(const TripSource& source) = 0;
};

} // namespace wl
