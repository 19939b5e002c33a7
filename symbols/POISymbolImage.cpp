#include "symbols/POISymbolImage.h"

#include <QFileInfo>
#include <QImageReader>

namespace wl::POISymbolImage {

namespace {

std::optional<QImage> readImage(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace

std::optional<QImage> image(const QUrl& url)
{
    const QString extension = QFileInfo(url.path()).suffix().toLower();
    if (extension == QLatin1String("png"))
        return readImage(url.toLocalFile());
    if (extension == QLatin1String("bmp"))
        return loadBMP(url);
    return std::nullopt;
}

std::optional<QImage> loadBMP(const QUrl& url)
{
    std::optional<QImage> source = readImage(url.toLocalFile());
    if (!source || source->width() <= 0 || source->height() <= 0)
        return std::nullopt;
    QImage pixels = source->convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (pixels.isNull())
        return std::nullopt;
    for (int y = 0; y < pixels.height(); ++y) {
        uchar* row = pixels.scanLine(y);
        for (int x = 0; x < pixels.width(); ++x) {
            uchar* p = row + 4 * x;
            if (p[0] == 255 && p[1] == 0 && p[2] == 255)
                p[0] = p[1] = p[2] = p[3] = 0;
        }
    }
    return pixels;
}

} // namespace wl::POISymbolImage
