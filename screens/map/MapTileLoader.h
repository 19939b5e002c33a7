#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

namespace wl {

struct TileKey {
    int zoom = 0;
    int x = 0;
    int y = 0;

    friend bool operator==(const TileKey&, const TileKey&) = default;
};

inline size_t qHash(const TileKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.zoom, key.x, key.y);
}

// Fetches raster map tiles from a tile server given by a URL template with "{z}", "{x}" and
// "{y}" in it, and keeps them in a disk cache (so tiles seen once are there offline) and a
// small memory cache. Requests go out with an identifying User-Agent, as public tile
// servers require. A tile that failed is not asked for again until the template changes,
// so a map without network does not retry on every frame.
class MapTileLoader : public QObject {
    Q_OBJECT
public:
    static QString defaultUrlTemplate();
    static QByteArray userAgent();
    // An http or https URL with all three placeholders.
    static bool isValidUrlTemplate(const QString& urlTemplate);

    // Without a cache folder nothing is kept on disk and every tile is asked of the server
    // first (for live layers such as traffic, where a copy from yesterday would mislead).
    explicit MapTileLoader(const QString& cacheFolder, QObject* parent = nullptr);
    ~MapTileLoader() override;

    QString urlTemplate() const { return m_urlTemplate; }
    // False (template unchanged) for a template that is not an http or https URL with all
    // three placeholders.
    bool setUrlTemplate(const QString& urlTemplate);

    // The tile if it is in memory; otherwise starts loading it (once) and returns a null image.
    QImage tile(const TileKey& key);
    bool hasFailed(const TileKey& key) const { return m_failed.contains(key); }
    // Asks for every tile again as it is next shown; until the new one arrives the one held
    // stays in use, so a refresh never blanks the layer. Failed tiles are tried again.
    void refresh();

signals:
    void tileLoaded(wl::TileKey key);
    void tileFailed(wl::TileKey key, QString message);

private:
    void finished(QNetworkReply* reply, TileKey key);

    QNetworkAccessManager* m_network;
    QString m_urlTemplate;
    QCache<TileKey, QImage> m_images;
    QHash<TileKey, QNetworkReply*> m_pending;
    QSet<TileKey> m_failed;
    QSet<TileKey> m_stale;
    bool m_live = false;
};

} // namespace wl
