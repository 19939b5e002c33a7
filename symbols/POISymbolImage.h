#pragma once

#include <QImage>
#include <QUrl>

#include <optional>

namespace wl {

// Symbol image files of points of interest as images: PNG files as they are, palette BMP
// files with magenta (255, 0, 255) turned transparent, the navigator's convention for
// symbol bitmaps. Stateless; safe on any thread.
namespace POISymbolImage {

// By the lower-cased extension: "png" or "bmp"; any other extension gives nothing.
std::optional<QImage> image(const QUrl& url);
// Every pixel whose red, green and blue are 255, 0, 255 becomes fully transparent,
// whatever its alpha.
std::optional<QImage> loadBMP(const QUrl& url);

} // namespace POISymbolImage

} // namespace wl
