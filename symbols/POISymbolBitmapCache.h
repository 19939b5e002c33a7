#pragma once

#include "model/RawEnum.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QImage>
#include <QString>
#include <QUrl>

#include <optional>

namespace wl {

// Where the symbol pictures, photos and alert sounds of GPI files that were read live
// as files, so that screens and the map can show and play them by URL:
//
//   <Caches>/WanderloomPOISymbols/<category>/<16 hex digits of the file URL's SHA-256>/
//
// Everything lives on disk; no operation reports an error (a failed write shows as a
// missing result, a failed removal leaves files for the next clearing). Safe on any thread.
namespace POISymbolBitmapCache {

// GPI files of the user's library, or read from the navigator during this run.
enum class Category { library, session };

// The files that came from one GPI file.
struct Scope {
    Category category = Category::session;
    QUrl fileURL;

    friend bool operator==(const Scope&, const Scope&) = default;
};

// The Caches folder (the temporary folder when there is none) with "WanderloomPOISymbols";
// not created here.
QString rootDirectory();
QString categoryDirectory(Category category);
// The first 8 bytes of the SHA-256 of the file URL's full text, in lower-case hex.
QString scopeFolderName(const Scope& scope);
QString scopeDirectory(const Scope& scope);

// An ID3v2 tag ("ID3") or an MPEG frame sync (0xFF, then 0xE0 or above).
bool looksLikeMP3(const QByteArray& data);
// Writes "poi_audio_<index>.mp3" atomically into the scope's folder, replacing an older
// one; nothing when the bytes are not MP3 (then no folder is made either) or the write
// fails.
std::optional<QUrl> storeAudio(qint64 index, const QByteArray& data, const Scope& scope);
// The picture of a GPI bitmap record's main part (from its identifier on): 8 bits per
// pixel, 1 to 256 palette entries, every pixel row inside the stated image data and the
// data; the palette entry equal to the transparent colour becomes fully transparent, an
// index past the palette opaque black. Nothing for anything else.
std::optional<QImage> decodeGPIBitmap(const QByteArray& body);

// Each also drops the affected pictures from POISymbolImageCache::shared().
void clear(const Scope& scope);
// Every scope folder of the category; the category folder itself stays.
void clearAll(Category category);
// Empties the root folder (which stays) and the image cache.
void cleanupAtTermination();

} // namespace POISymbolBitmapCache

template <> struct RawEnumTraits<POISymbolBitmapCache::Category> {
    static constexpr std::array<std::pair<POISymbolBitmapCache::Category, const char16_t*>, 2> cases { {
        { POISymbolBitmapCache::Category::library, u"library" },
        { POISymbolBitmapCache::Category::session, u"session" },
    } };
};

namespace POISymbolBitmapCache {

inline size_t qHash(Category category, size_t seed = 0)
{
    return rawValueHash(category, seed);
}

inline size_t qHash(const Scope& scope, size_t seed = 0)
{
    return ::qHash(scope.fileURL, rawValueHash(scope.category, seed));
}

} // namespace POISymbolBitmapCache

} // namespace wl
