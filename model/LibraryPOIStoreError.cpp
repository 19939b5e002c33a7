/*
 * Builds the POI area's errors, each with a kind, a payload for code to read and a text for
 * what().
 */
#include "model/LibraryPOIStoreError.h"

#include "model/LibraryStoreError.h"

namespace wl {

// The text is held as UTF-8, which errorDescription() turns back into a QString.
LibraryPOIStoreError::LibraryPOIStoreError(Kind kind, QString payload, const QString& description)
    : std::runtime_error(description.toStdString())
    , m_kind(kind)
    , m_payload(std::move(payload))
{
}

LibraryPOIStoreError LibraryPOIStoreError::duplicateName(const QString& name)
{
    return { Kind::duplicateName, name, duplicateNameDescription(name) };
}

LibraryPOIStoreError LibraryPOIStoreError::fileSystemError(const QString& description)
{
    return { Kind::fileSystemError, description, description };
}

LibraryPOIStoreError LibraryPOIStoreError::packageLoadFailed(const QString& message)
{
    // The payload keeps the bare message; only the text of what() gets the prefix.
    return { Kind::packageLoadFailed, message, QStringLiteral("Failed to load POI package: ") + message };
}

LibraryPOIStoreError LibraryPOIStoreError::invalidName()
{
    return { Kind::invalidName, QString(), QStringLiteral("Enter a name for the new POI package.") };
}

} // namespace wl
