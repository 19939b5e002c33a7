#include "symbols/POISymbolBitmapCache.h"

#include "platform/AtomicFileWrite.h"
#include "symbols/GPIBitmapLayout.h"

#include "platform/SafePath.h"
#include "symbols/POISymbolImage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace wl::POISymbolBitmapCache {

namespace {




// Removes what the folder holds, each item with everything below it; symbolic links are
// removed, never followed. The folder itself stays.
void removeContents(const QString& folder)
{
    QDir dir(folder);
    const QFileInfoList items
        = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& item : items) {
        if (item.isDir() && !item.isSymLink())
            QDir(item.filePath()).removeRecursively();
        else
            QFile::remove(item.filePath());
    }
}

} // namespace

QString rootDirectory()
{
    QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (caches.isEmpty())
        caches = QDir::tempPath();
    return QDir(caches).filePath(QStringLiteral("WanderloomPOISymbols"));
}

QString categoryDirectory(Category category)
{
    return QDir(rootDirectory()).filePath(rawValue(category));
}

QString scopeFolderName(const Scope& scope)
{
    const QByteArray digest
        = QCryptographicHash::hash(scope.fileURL.toString(QUrl::FullyEncoded).toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.first(8).toHex());
}

QString scopeDirectory(const Scope& scope)
{
    return QDir(categoryDirectory(scope.category)).filePath(scopeFolderName(scope));
}

bool looksLikeMP3(const QByteArray& data)
{
    if (data.size() >= 3 && data.startsWith("ID3"))
        return true;
    return data.size() >= 2 && uchar(data[0]) == 0xFF && uchar(data[1]) >= 0xE0;
}

std::optional<QUrl> storeAudio(qint64 index, const QByteArray& data, const Scope& scope)
{
    if (!looksLikeMP3(data))
        return std::nullopt;
    const QString folder = scopeDirectory(scope);
    QDir().mkpath(folder);
    const std::optional<QString> path = joinInside(folder, QStringLiteral("poi_audio_%1.mp3").arg(index));
    if (!path)
        return std::nullopt;
    if (writeFileAtomically(*path, data))
        return std::nullopt;
    return QUrl::fromLocalFile(*path);
}

std::optional<QImage> decodeGPIBitmap(const QByteArray& body)
{
    const std::optional<GPIBitmapLayout> layout = GPIBitmapLayout::parse(body);
    if (!layout)
        return std::nullopt;
    const qint64 width = layout->width;
    const qint64 height = layout->height;
    const qint64 entries = layout->paletteEntries;
    const uchar* palette = layout->palette;
    const std::optional<qint64> transparentEntry = layout->transparentEntry;

    QImage image(int(width), int(height), QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    for (qint64 r = 0; r < height; ++r) {
        uchar* out = image.scanLine(int(r));
        const uchar* row = layout->row(r);
        for (qint64 c = 0; c < width; ++c) {
            const qint64 index = row[c];
            uchar* p = out + 4 * c;
            if (transparentEntry && index == *transparentEntry) {
                p[0] = p[1] = p[2] = p[3] = 0;
            } else if (index < entries) {
                p[0] = palette[4 * index];
                p[1] = palette[4 * index + 1];
                p[2] = palette[4 * index + 2];
                p[3] = 255;
            } else {
                p[0] = p[1] = p[2] = 0;
                p[3] = 255;
            }
        }
    }
    return image;
}

void clear(const Scope& scope)
{
    const QString folder = scopeDirectory(scope);
    if (QFileInfo(folder).isDir()) {
        removeContents(folder);
        QDir().rmdir(folder);
    }
    POISymbolImageCache::shared().invalidateUnder(QUrl::fromLocalFile(folder));
}

void clearAll(Category category)
{
    const QString folder = categoryDirectory(category);
    if (QFileInfo(folder).isDir())
        removeContents(folder);
    POISymbolImageCache::shared().invalidateUnder(QUrl::fromLocalFile(folder));
}

void cleanupAtTermination()
{
    const QString root = rootDirectory();
    if (QFileInfo(root).isDir())
        removeContents(root);
    POISymbolImageCache::shared().removeAll();
}

} // namespace wl::POISymbolBitmapCache
