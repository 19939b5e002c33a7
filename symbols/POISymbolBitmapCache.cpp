/*
 * Keeps the files taken from GPI files in one folder per scope, and decodes GPI bitmap records
 * into images. Every path is built from the root down through category and scope, so storing and
 * clearing agree on the place without any shared record. The clearing functions work on the disk
 * first and then drop the matching pictures from the shared image cache, which would otherwise go
 * on serving deleted files.
 */
#include "symbols/POISymbolBitmapCache.h"

#include "platform/SafePath.h"
#include "symbols/POISymbolImage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace wl::POISymbolBitmapCache {

namespace {

// Bytes before the first pixel. The last field decodeGPIBitmap() reads ends at byte 28, so its
// check against this size covers every header read.
constexpr qsizetype bitmapHeaderSize = 36;

// Little-endian: the bytes 0x34 0x12 give 0x1234. Neither this nor u32() checks the range, so the
// caller must have checked the size.
quint16 u16(const QByteArray& data, qsizetype at)
{
    return quint16(uchar(data[at]) | (uchar(data[at + 1]) << 8));
}

quint32 u32(const QByteArray& data, qsizetype at)
{
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return quint32(uchar(data[at])) | (quint32(uchar(data[at + 1])) << 8) | (quint32(uchar(data[at + 2])) << 16)
        | (quint32(uchar(data[at + 3])) << 24);
}

// Removes what the folder holds, each item with everything below it; symbolic links are
// removed, never followed. The folder itself stays.
void removeContents(const QString& folder)
{
    QDir dir(folder);
    // Hidden and System bring in dot files and broken links too; one left behind would make the
    // rmdir() in clear() fail.
    const QFileInfoList items
        = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& item : items) {
        // isDir() answers for the target of a link, so a link to a folder needs the second test to
        // be removed as a mere link.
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
    // The category is not part of the digest: the same URL in both categories gives the same
    // folder name under different parents.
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
    // The sync is eleven set bits, hence 0xE0 as the lowest second byte: FF FB passes, while FF
    // D8, the start of a JPEG, does not.
    return data.size() >= 2 && uchar(data[0]) == 0xFF && uchar(data[1]) >= 0xE0;
}

std::optional<QUrl> storeAudio(qint64 index, const QByteArray& data, const Scope& scope)
{
    if (!looksLikeMP3(data))
        return std::nullopt;
    const QString folder = scopeDirectory(scope);
    // The result is not looked at, because a folder that could not be made shows up as a failed
    // open() below.
    QDir().mkpath(folder);
    const std::optional<QString> path = joinInside(folder, QStringLiteral("poi_audio_%1.mp3").arg(index));
    if (!path)
        return std::nullopt;
    QSaveFile file(*path);
    // Data goes to a temporary file that commit() renames into place. On an earlier return
    // QSaveFile discards it, and an older recording stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return std::nullopt;
    return QUrl::fromLocalFile(*path);
}

std::optional<QImage> decodeGPIBitmap(const QByteArray& body)
{
    if (body.size() < bitmapHeaderSize)
        return std::nullopt;
    // Held in 64 bits so that the sums and products below cannot overflow, whatever the header
    // states.
    const qint64 height = u16(body, 2);
    const qint64 width = u16(body, 4);
    const qint64 lineSize = u16(body, 6);
    const quint16 bitsPerPixel = u16(body, 8);
    const qint64 imageSize = u32(body, 12);
    const qint64 entries = u32(body, 20);
    const quint32 transparent = u32(body, 24);
    if (bitsPerPixel != 8 || width == 0 || height == 0 || lineSize < width || entries < 1 || entries > 256)
        return std::nullopt;
    // The layout is header, pixels, then four bytes per palette entry: 1024 pixel bytes and 256
    // entries need 36 + 1024 + 1024 = 2084 bytes.
    if (bitmapHeaderSize + imageSize + 4 * entries > body.size())
        return std::nullopt;
    // The rows must lie inside the stated pixel area, or the last rows would be taken
    // from the palette.
    if ((height - 1) * lineSize + width > imageSize)
        return std::nullopt;

    const uchar* pixels = reinterpret_cast<const uchar*>(body.constData()) + bitmapHeaderSize;
    const uchar* palette = pixels + imageSize;
    std::optional<qint64> transparentEntry;
    // The low byte of the transparent colour is compared with an entry's first byte, and the
    // fourth byte of the entry is ignored. The first match wins; a later entry of the same colour
    // stays opaque.
    for (qint64 i = 0; i < entries; ++i) {
        const uchar* e = palette + 4 * i;
        if (e[0] == (transparent & 0xFF) && e[1] == ((transparent >> 8) & 0xFF)
            && e[2] == ((transparent >> 16) & 0xFF)) {
            transparentEntry = i;
            break;
        }
    }

    QImage image(int(width), int(height), QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    for (qint64 r = 0; r < height; ++r) {
        uchar* out = image.scanLine(int(r));
        const uchar* row = pixels + r * lineSize;
        for (qint64 c = 0; c < width; ++c) {
            // With 16 entries an index of 200 would point past the palette, so it is compared with
            // the count before any palette byte is read.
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
    // Done even when the folder is gone, since its pictures may still be cached, and after the
    // removal, so that a picture read while the files were being deleted is dropped too.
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
    // Working from the root takes the library folder along with the session folder.
    if (QFileInfo(root).isDir())
        removeContents(root);
    POISymbolImageCache::shared().removeAll();
}

} // namespace wl::POISymbolBitmapCache
