/*
 * Pairs each kind of failure with its finished sentence; the text is held as UTF-8 in the base
 * exception, where description() reads it back.
 */
#include "device/GPXImportServiceError.h"

namespace wl {

GPXImportServiceError::GPXImportServiceError(Kind kind, const QString& description)
    : std::runtime_error(description.toStdString())
    , m_kind(kind)
{
}

GPXImportServiceError GPXImportServiceError::writeFailed(const QString& path, const QString& reason)
{
    // Both strings go in with one arg() call, so a "%2" inside a path is not mistaken for the
    // reason's placeholder.
    return { Kind::writeFailed, QStringLiteral("Could not write %1: %2").arg(path, reason) };
}

GPXImportServiceError GPXImportServiceError::tripExists(const QString& name)
{
    return { Kind::tripExists, QStringLiteral("A trip file named %1 already exists on the navigator").arg(name) };
}

GPXImportServiceError GPXImportServiceError::notUploaded(const QString& name)
{
    return { Kind::notUploaded, QStringLiteral("The trip %1 did not arrive on the navigator").arg(name) };
}

} // namespace wl
