#pragma once

#include "formats/gpx/GPXFileLimits.h"
#include "model/Coordinate.h"
#include "platform/GuardedFileRead.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace wl {

// What the navigator's Current.gpx lists: its waypoints and the names of its routes, as
// GPXEventReader::readDocument reads the document. The Waypoints area and the import's
// duplicate checks all take the file from here, so they find the same waypoints as every
// other reader of the file: whatever the order and quoting of the attributes, the prefix
// the file gives GPX's namespace, or the file's encoding; never one inside a comment, a
// route, extensions or metadata; a name as its own name element holds it (entities and
// CDATA resolved, blanks at its ends trimmed).
struct CurrentGPXListing {
    struct Waypoint {
        // None without a name element, or with an empty one.
        std::optional<QString> name;
        Coordinate coordinate;
        // None without a sym element, or with an empty one.
        std::optional<QString> symbol;
        friend bool operator==(const Waypoint&, const Waypoint&) = default;
    };

    // The document's waypoints with a position (latitude and longitude in range), in file
    // order.
    QList<Waypoint> waypoints;
    // The names of the document's named routes, in file order.
    QList<QString> routeNames;
    // Why the read ended before the document did (it is not well-formed, or is refused),
    // in the reader's words ("Failed to parse GPX file: ..."); what stood before that
    // place is listed. None for a whole read.
    std::optional<QString> failure;

    friend bool operator==(const CurrentGPXListing&, const CurrentGPXListing&) = default;

    // The listing of the regular file at `path`, read in pieces straight into the parser:
    // the file is never held whole, so a large one costs no more memory than its entries and
    // is read about as fast as the parser goes. An empty file lists nothing. Throws GPXFileReadError when the file cannot be opened or
    // read, or holds more than `maxSize` bytes (however far it grows while it is read), and
    // CancelledError when the application ends inside an endable read.
    static CurrentGPXListing readFile(const GuardedPath& path, qint64 maxSize = maxGPXFileSize);
    // readFile() on the work pool, as a read that stops when the application ends (no one
    // waits for a listing then).
    static QCoro::Task<CurrentGPXListing> readFileInBackground(GuardedPath path);
};

} // namespace wl
