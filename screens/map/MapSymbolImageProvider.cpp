/*
 * Hands the engine's image requests to the shared picture store and scales the answer when another
 * size is asked for.
 */
#include "screens/map/MapSymbolImageProvider.h"

#include <QQmlEngine>

namespace wl {

MapSymbolImageProvider::MapSymbolImageProvider(std::shared_ptr<MapSymbolPictures> pictures)
    : QQuickImageProvider(QQmlImageProviderBase::Image)
    , m_pictures(std::move(pictures))
{
}

std::shared_ptr<MapSymbolPictures> MapSymbolImageProvider::picturesOf(QQmlEngine& engine)
{
    if (auto* provider = dynamic_cast<MapSymbolImageProvider*>(engine.imageProvider(MapSymbolPictures::providerId())))
        return provider->m_pictures;
    // The store must be held by a shared_ptr, because its background reads start from
    // weak_from_this. The engine owns the provider.
    auto pictures = std::make_shared<MapSymbolPictures>();
    engine.addImageProvider(MapSymbolPictures::providerId(), new MapSymbolImageProvider(pictures));
    return pictures;
}

QImage MapSymbolImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    std::optional<QImage> image = m_pictures->image(id);
    if (!image)
        return {};
    // Symbol bitmaps are small; a larger size asked for is scaled here once, smoothly, rather
    // than by every marker each frame.
    if (requestedSize.isValid() && !requestedSize.isEmpty() && requestedSize != image->size())
        image = image->scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // This is the size after scaling, which can be smaller than asked: a 32 by 32 picture asked
    // for at 64 by 48 comes out 48 by 48.
    if (size)
        *size = image->size();
    return *image;
}

} // namespace wl
