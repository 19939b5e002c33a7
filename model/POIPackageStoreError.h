#pragma once

#include <QString>
#include <QUrl>

#include <stdexcept>

namespace wl {

// A failure of the POI package store. The underlying errors are carried as their
// user-readable descriptions.
class POIPackageStoreError : public std::runtime_error {
public:
    enum class Kind { invalidPackage, invalidGPX, assetEncodeFailed, fileSystemError };

    static POIPackageStoreError invalidPackage(const QString& reason);
    static POIPackageStoreError invalidGPX(const QString& underlyingDescription);
    static POIPackageStoreError assetEncodeFailed(const QUrl& asset, const QString& underlyingDescription);
    // An assetEncodeFailed whose sound has more than one channel: the rider can mend that
    // file, so it is told apart from the other failures of the encoding.
    static POIPackageStoreError soundNotMono(const QUrl& asset, const QString& underlyingDescription);
    // An assetEncodeFailed whose picture could not be read as one (not a picture, or one the
    // decoder cannot read): the rider can mend that file too.
    static POIPackageStoreError pictureNotReadable(const QUrl& asset, const QString& underlyingDescription);
    static POIPackageStoreError fileSystemError(const QString& underlyingDescription);

    Kind kind() const { return m_kind; }
    // The reason of invalidPackage, or the underlying error's description of the others.
    const QString& detail() const { return m_detail; }
    // The asset of assetEncodeFailed; empty for the others.
    const QUrl& assetURL() const { return m_asset; }
    bool isSoundNotMono() const { return m_soundNotMono; }
    bool isPictureNotReadable() const { return m_pictureNotReadable; }

    QString errorDescription() const { return QString::fromStdString(what()); }

private:
    POIPackageStoreError(Kind kind, const QString& detail, const QUrl& asset, const QString& description);

    Kind m_kind;
    QString m_detail;
    QUrl m_asset;
    bool m_soundNotMono = false;
    bool m_pictureNotReadable = false;
};

} // namespace wl
