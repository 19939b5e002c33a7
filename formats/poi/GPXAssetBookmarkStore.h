#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace wl {

class Settings;

// Why a folder could not be remembered.
class GPXAssetBookmarkError : public std::runtime_error {
public:
    explicit GPXAssetBookmarkError(const QString& description)
        : std::runtime_error(description.toStdString())
    {
    }
    QString errorDescription() const { return QString::fromStdString(what()); }
};

// Remembers the folders of images and sounds next to a GPX file that the rider has chosen
// once, so that a later POI generation reads them without asking again. A bookmark is the
// folder's canonical path, kept under "GeneratePOIAssetBookmarks" in the user defaults.
//
// A bookmark whose folder is gone (or is no folder any more) fails to resolve and is
// dropped so that the rider is asked again;
// a folder that exists but cannot be read keeps its bookmark and is reported as no access.
//
// Belongs to the main thread.
class GPXAssetBookmarkStore {
public:
    explicit GPXAssetBookmarkStore(Settings& settings);

    // The folder's path with links resolved and "." and ".." steps removed; one folder
    // reached two ways has one key.
    static QString folderKey(const QUrl& folder);

    // The remembered folder, ready to read, or nothing (the caller then asks the rider).
    std::optional<QUrl> resolveAccess(const QUrl& folder);
    // Remembers a folder the rider has just chosen; replaces an older bookmark of it.
    // Throws GPXAssetBookmarkError when the folder is not an existing local folder.
    void storeBookmark(const QUrl& folder);
    void removeBookmark(const QString& key);

    const QMap<QString, QByteArray>& bookmarks() const { return m_bookmarks; }

private:
    void persist();

    Settings& m_settings;
    QMap<QString, QByteArray> m_bookmarks;
};

} // namespace wl
