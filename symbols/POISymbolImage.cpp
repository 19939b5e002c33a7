/*
 * Loads symbol pictures through size-limited, guarded reads and keeps them in two separate caches.
 * POISymbolImage::image() uses the inner one, keyed by URL, whose entries count only while the
 * file's stamp still matches. POISymbolImageCache is keyed by cleaned path and checks no stamp, so
 * a file changed on disk is served as first read until its entry is evicted or invalidated. A BMP
 * asked of the outer cache passes through both, and invalidating the outer one leaves the inner
 * one as it is.
 */
#include "symbols/POISymbolImage.h"

#include "platform/GuardedImageRead.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

namespace wl {

namespace {

std::optional<QImage> readImage(const GuardedPath& path)
{
    // toLocalFile() gives an empty path for a URL that is not a local file, so such URLs end here.
    if (path.path.isEmpty())
        return std::nullopt;
    // Symbol files come from packages and GPI files of anyone: a FIFO or a device under a
    // symbol's name is refused unopened, and no symbol file is read past its limit.
    return tryReadImageFile(path, maxSymbolPictureFileSize);
}

QString lowerExtension(const QUrl& url)
{
    return QFileInfo(url.path()).suffix().toLower();
}

// What a cached symbol file looked like when it was read.
struct FileStamp {
    // Marks a missing file. No existing file has this size, so an entry made from a real file
    // stops matching once that file is deleted.
    qint64 size = -1;
    QDateTime modified;

    static FileStamp of(const QString& path)
    {
        const QFileInfo info(path);
        if (!info.exists())
            return {};
        return { info.size(), info.lastModified() };
    }

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

struct StampedImage {
    QImage image;
    FileStamp stamp;
};

// The 64 symbol files loaded last, shared by the whole program.
class LoadedSymbolCache {
public:
    // Even a lookup needs the lock, because QCache::object() reorders the entries by last use. A
    // stale entry is left in place; the insert() after the fresh read replaces it under the same
    // key.
    std::optional<QImage> find(const QUrl& url, const FileStamp& stamp)
    {
        QMutexLocker locker(&m_lock);
        const StampedImage* entry = m_cache.object(url);
        if (!entry || !(entry->stamp == stamp))
            return std::nullopt;
        // Returned as a copy, which shares its pixels with the cached one and stays valid when the
        // entry is evicted.
        return entry->image;
    }

    void insert(const QUrl& url, const QImage& image, const FileStamp& stamp)
    {
        QMutexLocker locker(&m_lock);
        // The cache owns the entry and deletes it on replacement or eviction. Each costs 1 by
        // default, so the limit of 64 counts images, not bytes.
        m_cache.insert(url, new StampedImage { image, stamp });
    }

    static LoadedSymbolCache& shared()
    {
        static LoadedSymbolCache cache;
        return cache;
    }

private:
    QMutex m_lock;
    QCache<QUrl, StampedImage> m_cache { 64 };
};

} // namespace

std::optional<QImage> POISymbolImage::image(const QUrl& url, const QString& inside)
{
    const QString extension = lowerExtension(url);
    const bool png = extension == QLatin1String("png");
    if (!png && extension != QLatin1String("bmp"))
        return std::nullopt;
    const QString path = url.toLocalFile();
    // Asked before the cache: the same file may have been read for a caller without a folder.
    if (!inside.isEmpty() && regularFileRefusal({ path, inside }, maxSymbolPictureFileSize))
        return std::nullopt;
    // Taken before the read: if the file changes meanwhile, the picture is stored with the old
    // stamp and the next call reads again. A stamp taken afterwards could tie old pixels to the
    // new file.
    const FileStamp stamp = FileStamp::of(path);
    if (std::optional<QImage> cached = LoadedSymbolCache::shared().find(url, stamp))
        return cached;
    std::optional<QImage> loaded = png ? readImage({ path, inside }) : loadBMP(url, inside);
    if (loaded)
        LoadedSymbolCache::shared().insert(url, *loaded, stamp);
    return loaded;
}

bool POISymbolImage::isSymbolFile(const QUrl& url, const QString& inside)
{
    const QString extension = lowerExtension(url);
    if (!url.isLocalFile() || (extension != QLatin1String("png") && extension != QLatin1String("bmp")))
        return false;
    // A value from regularFileRefusal() means the file is refused. The contents are not examined,
    // so image() may still give nothing for a file accepted here.
    return !regularFileRefusal({ url.toLocalFile(), inside }, maxSymbolPictureFileSize);
}

std::optional<QImage> POISymbolImage::loadBMP(const QUrl& url, const QString& inside)
{
    std::optional<QImage> source = readImage({ url.toLocalFile(), inside });
    if (!source || source->width() <= 0 || source->height() <= 0)
        return std::nullopt;
    // Brings any source depth to four bytes per pixel in the fixed order red, green, blue, alpha,
    // which the comparison below relies on.
    QImage pixels = source->convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (pixels.isNull())
        return std::nullopt;
    for (int y = 0; y < pixels.height(); ++y) {
        uchar* row = pixels.scanLine(y);
        for (int x = 0; x < pixels.width(); ++x) {
            uchar* p = row + 4 * x;
            // The match is exact: 254, 0, 255 stays visible. All four bytes are cleared because in
            // a premultiplied format no colour may exceed its alpha.
            if (p[0] == 255 && p[1] == 0 && p[2] == 255)
                p[0] = p[1] = p[2] = p[3] = 0;
        }
    }
    return pixels;
}

POISymbolImageCache::POISymbolImageCache(int countLimit)
    : m_cache(countLimit)
{
}

POISymbolImageCache& POISymbolImageCache::shared()
{
    static POISymbolImageCache cache;
    return cache;
}

QString POISymbolImageCache::standardizedPath(const QUrl& url)
{
    const QString local = url.isLocalFile() ? url.toLocalFile() : url.path();
    // Works on the text alone: "/a/./b/../c.bmp" becomes "/a/c.bmp", while symbolic links are not
    // resolved.
    return QDir::cleanPath(local);
}

std::optional<QImage> POISymbolImageCache::image(const QUrl& url)
{
    const QString key = standardizedPath(url);
    {
        QMutexLocker locker(&m_lock);
        // Copied while the lock is held, as the pointer belongs to the cache and another thread's
        // insert could delete its image.
        if (const QImage* cached = m_cache.object(key))
            return *cached;
    }
    // The lock is free during the read, so two threads may load the same file at once; the later
    // insert simply replaces the earlier one.
    std::optional<QImage> loaded
        = lowerExtension(url) == QLatin1String("bmp") ? POISymbolImage::image(url) : readImage(url.toLocalFile());
    if (!loaded)
        return std::nullopt;
    QMutexLocker locker(&m_lock);
    m_cache.insert(key, new QImage(*loaded));
    // Recorded under the same lock as the insert, so invalidateUnder() cannot meet a new picture
    // whose path is not yet listed.
    m_trackedPaths.insert(key);
    return loaded;
}

void POISymbolImageCache::invalidate(const QUrl& url)
{
    const QString key = standardizedPath(url);
    QMutexLocker locker(&m_lock);
    m_cache.remove(key);
    m_trackedPaths.remove(key);
}

void POISymbolImageCache::invalidateUnder(const QUrl& folder)
{
    const QString prefix = standardizedPath(folder);
    QMutexLocker locker(&m_lock);
    // erase() already returns the next element, so the iterator is advanced by hand only when
    // nothing was removed.
    for (auto it = m_trackedPaths.begin(); it != m_trackedPaths.end();) {
        if (it->startsWith(prefix)) {
            m_cache.remove(*it);
            it = m_trackedPaths.erase(it);
        } else {
            ++it;
        }
    }
}

void POISymbolImageCache::removeAll()
{
    QMutexLocker locker(&m_lock);
    m_cache.clear();
    m_trackedPaths.clear();
}

bool POISymbolImageCache::contains(const QUrl& url) const
{
    QMutexLocker locker(&m_lock);
    return m_cache.contains(standardizedPath(url));
}

qsizetype POISymbolImageCache::trackedCount() const
{
    QMutexLocker locker(&m_lock);
    return m_trackedPaths.size();
}

} // namespace wl
