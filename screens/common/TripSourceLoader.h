#pragma once

#include "model/TripSource.h"

#include <QString>

#include <optional>

namespace wl {

// What the source box hands a chosen source to, and whose state it shows: the trip list
// that loads it.
class TripSourceLoader {
public:
    virtual ~TripSourceLoader() = default;
    // Finds the connected navigator and loads its trips over MTP.
    virtual void loadFromMTP() = 0;
    // Loads the trips of a mounted volume, a directory or one trip file.
    virtual void loadSource(const TripSource& source) = 0;
    // Loads the active source again; without one, loads as "Load" would for the stored mode.
    virtual void refresh() = 0;
    // Drops the active source: no source, no trips, no error.
    virtual void disconnect() = 0;

    // The loaded source, if any.
    virtual const std::optional<TripSource>& activeSource() const = 0;
    // A load is under way.
    virtual bool isLoading() const = 0;
    // The failure of the last load, whether or not a source was active when it failed.
    virtual const std::optional<QString>& errorMessage() const = 0;
};

} // namespace wl
