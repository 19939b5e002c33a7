#pragma once

#include "formats/gpx/CurrentGPXListing.h"
#include "model/GPXRoute.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace wl {

// Where the screens get the navigator's Current.gpx, whether the navigator is a mounted
// volume or reached over MTP. Providers hold no mutable state; callers keep one as a
// shared pointer (none when the source has no navigator file) and replace it when the
// source changes. Operations start and end on the caller's thread (the GUI thread); the
// provider must outlive the tasks it hands out.
class GPXDataProvider {
public:
    virtual ~GPXDataProvider() = default;

    // The first route of Current.gpx, in file order, whose name equals `name` exactly
    // (letter case counts); none when there is no file or no such route. Throws
    // GPXFileReadError when the file cannot be read and GPXParserError when it does not parse.
    virtual QCoro::Task<std::optional<GPXRoute>> route(QString name) const = 0;
    // The bytes of Current.gpx; none when the navigator has none. Throws GPXFileReadError.
    virtual QCoro::Task<std::optional<QByteArray>> currentGPXData() const = 0;
    // What Current.gpx lists, read on the work pool in pieces and never held whole (see
    // CurrentGPXListing::readFile); none when the navigator has none. Throws
    // GPXFileReadError when the file cannot be read, and CancelledError when the
    // application ends.
    virtual QCoro::Task<std::optional<CurrentGPXListing>> currentGPXListing() const = 0;
};

} // namespace wl
