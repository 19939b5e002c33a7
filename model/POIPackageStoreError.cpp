/*
 * Builds the exceptions of the POI package store. Each failure gets a message made of a fixed
 * English prefix and the caller's text, while that text alone is kept as the detail. The two asset
 * failures the rider can mend are made through assetEncodeFailed() and then flagged, so code that
 * looks only at the kind treats them as encoding failures.
 */
#include "model/POIPackageStoreError.h"

namespace wl {

// The base class keeps the message as UTF-8, which errorDescription() turns back into a QString.
POIPackageStoreError::POIPackageStoreError(
    Kind kind, const QString& detail, const QUrl& asset, const QString& description)
    : std::runtime_error(description.toStdString())
    , m_kind(kind)
    , m_detail(detail)
    , m_asset(asset)
{
}

POIPackageStoreError POIPackageStoreError::invalidPackage(const QString& reason)
{
    return { Kind::invalidPackage, reason, {}, QStringLiteral("Invalid POI package: ") + reason };
}

POIPackageStoreError POIPackageStoreError::invalidGPX(const QString& underlyingDescription)
{
    return { Kind::invalidGPX, underlyingDescription, {},
        QStringLiteral("Failed to read package GPX: ") + underlyingDescription };
}

POIPackageStoreError POIPackageStoreError::assetEncodeFailed(const QUrl& asset, const QString& underlyingDescription)
{
    // The plain path, not the URL's text with its scheme.
    return { Kind::assetEncodeFailed, underlyingDescription, asset,
        QStringLiteral("Failed to encode asset at ") + asset.path(QUrl::FullyDecoded) + QStringLiteral(": ")
            + underlyingDescription };
}

POIPackageStoreError POIPackageStoreError::soundNotMono(const QUrl& asset, const QString& underlyingDescription)
{
    // Kind, message, detail and asset are those of a plain encoding failure; only the flag set
    // next tells them apart.
    POIPackageStoreError error = assetEncodeFailed(asset, underlyingDescription);
    error.m_soundNotMono = true;
    return error;
}

POIPackageStoreError POIPackageStoreError::pictureNotReadable(const QUrl& asset, const QString& underlyingDescription)
{
    POIPackageStoreError error = assetEncodeFailed(asset, underlyingDescription);
    error.m_pictureNotReadable = true;
    return error;
}

POIPackageStoreError POIPackageStoreError::fileSystemError(const QString& underlyingDescription)
{
    return { Kind::fileSystemError, underlyingDescription, {},
        QStringLiteral("Filesystem error: ") + underlyingDescription };
}

} // namespace wl
