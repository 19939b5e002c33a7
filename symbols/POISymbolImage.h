#pragma once

#include <QCache>
#include <QImage>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

namespace wl {

// Symbol image files of points of interest as images: PNG files as they are, palette BMP
// files with magenta (255, 0, 255) turned transparent, the navigator's convention for
// symbol bitmaps. Safe on any thread.
namespace POISymbolImage {

// By the lower-cased extension: "png" or "bmp"; any other extension gives nothing.
// What was loaded is kept in a program-wide cache of 64 images keyed by the URL as
// given; an entry is used only while its file keeps the size and modification time it
// had when loaded, so a symbol file replaced in place is read again. Where `inside` is given,
// a file whose links lead out of that folder gives nothing, cached or not.
std::optional<QImage> image(const QUrl& url, const QString& inside = {});
// Every pixel whose red, green and blue are 255, 0, 255 becomes fully transparent,
// whatever its alpha. Not cached.
std::optional<QImage> loadBMP(const QUrl& url, const QString& inside = {});
// Whether `url` names a file that image() may give a picture of: a local "png" or "bmp" file
// that is a regular file within the limit of a symbol file (inside `inside`, where given),
// asked of the file system without opening the file. Quick enough for the GUI thread, where
// image() is not: it reads and decodes the file.
bool isSymbolFile(const QUrl& url, const QString& inside = {});

} // namespace POISymbolImage

// The program-wide cache of symbol pictures that the map and the POI screens draw, most
// of them files the GPI reader left in the POI symbol bitmap cache. It remembers which
// files it holds so that a folder's images can be dropped when the folder is cleared.
// Keys are standardised file URLs (cleaned paths), so two spellings of one file share an
// entry. Safe on any thread; loading happens outside the lock.
class POISymbolImageCache {
public:
    explicit POISymbolImageCache(int countLimit = 400);
    POISymbolImageCache(const POISymbolImageCache&) = delete;
    POISymbolImageCache& operator=(const POISymbolImageCache&) = delete;

    static POISymbolImageCache& shared();

    // "bmp" through POISymbolImage::image (magenta transparent); anything else is read as
    // a general image. A file that cannot be read gives nothing and is not remembered.
    std::optional<QImage> image(const QUrl& url);
    void invalidate(const QUrl& url);
    // Drops every remembered file whose path begins with the folder's path.
    void invalidateUnder(const QUrl& folder);
    // Drops every image and forgets every remembered file.
    void removeAll();

    bool contains(const QUrl& url) const;
    qsizetype trackedCount() const;

    // The cleaned local path that identifies a file URL here.
    static QString standardizedPath(const QUrl& url);

private:
    mutable QMutex m_lock;
    QCache<QString, QImage> m_cache;
    QSet<QString> m_trackedPaths;
};

} // namespace wl
