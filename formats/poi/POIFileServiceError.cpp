/*
 * Builds the two errors of a folder listing, each pairing a kind with a message that ends in the
 * path; the path is also stored by itself, apart from the message.
 */
#include "formats/poi/POIFileServiceError.h"

namespace wl {

POIFileServiceError::POIFileServiceError(Kind kind, const QString& path, const QString& description)
    : std::runtime_error(description.toStdString())
    , m_kind(kind)
    , m_path(path)
{
}

POIFileServiceError POIFileServiceError::directoryNotFound(const QString& path)
{
    return { Kind::directoryNotFound, path, QStringLiteral("POI directory not found: ") + path };
}

POIFileServiceError POIFileServiceError::listingFailed(const QString& path)
{
    return { Kind::listingFailed, path, QStringLiteral("The POI directory could not be read: ") + path };
}

} // namespace wl
