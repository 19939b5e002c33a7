#pragma once

#include "screens/map/MapSymbolPictures.h"

#include <QQuickImageProvider>

#include <memory>

class QQmlEngine;

namespace wl {

// Serves the map markers' pictures to QML from one MapSymbolPictures, which reads each
// picture once. One provider per QML engine, installed by the first map canvas.
class MapSymbolImageProvider : public QQuickImageProvider {
public:
    explicit MapSymbolImageProvider(std::shared_ptr<MapSymbolPictures> pictures);

    // The engine's pictures, installing the provider on first use.
    static std::shared_ptr<MapSymbolPictures> picturesOf(QQmlEngine& engine);

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

private:
    std::shared_ptr<MapSymbolPictures> m_pictures;
};

} // namespace wl
