/*
 * Builds the two folder-listing errors. Each factory pairs a kind with a sentence ending in the
 * path, and the path is also kept by itself so that callers need not parse what().
 */
#include "themes/ThemeFileServiceError.h"

namespace wl {

ThemeFileServiceError::ThemeFileServiceError(Kind kind, const QString& path, const QString& description)
    : std::runtime_error(description.toStdString())
    , m_kind(kind)
    , m_path(path)
{
}

ThemeFileServiceError ThemeFileServiceError::directoryNotFound(const QString& path)
{
    return { Kind::directoryNotFound, path, QStringLiteral("Theme directory not found: ") + path };
}

ThemeFileServiceError ThemeFileServiceError::listingFailed(const QString& path)
{
    return { Kind::listingFailed, path, QStringLiteral("The theme directory could not be read: ") + path };
}

} // namespace wl
