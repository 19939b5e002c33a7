/*
 * Answers tile requests from memory and fetches what is not there. tile returns the image held or
 * starts a request and notes it in m_pending; finished then moves the key on to m_images or
 * m_failed and emits the matching signal, upon which a caller can ask again. The sets are not
 * locked, so calls belong on the object's own thread.
 */
#include "screens/map/MapTileLoader.h"

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace wl {

namespace {

constexpr qint64 diskCacheBytes = 512LL * 1024 * 1024;
// Each image is inserted at QCache's default cost of 1, so this counts tiles. At 256 by 256 pixels
// and 4 bytes each, 512 tiles take 128 MiB.
constexpr int memoryCacheTiles = 512;

} // namespace

QString MapTileLoader::defaultUrlTemplate()
{
    return QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png");
}

QByteArray MapTileLoader::userAgent()
{
    return QByteArrayLiteral("Wanderloom/0.1 (desktop route planner for motorcycle navigators)");
}

MapTileLoader::MapTileLoader(const QString& cacheFolder, QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_urlTemplate(defaultUrlTemplate())
    , m_images(memoryCacheTiles)
{
    m_live = cacheFolder.isEmpty();
    if (m_live)
        return;
    auto* cache = new QNetworkDiskCache(m_network);
    cache->setCacheDirectory(cacheFolder);
    cache->setMaximumCacheSize(diskCacheBytes);
    m_network->setCache(cache);
}

void MapTileLoader::refresh()
{
    m_failed.clear();
    const QList<TileKey> held = m_images.keys();
    m_stale = QSet<TileKey>(held.cbegin(), held.cend());
}

MapTileLoader::~MapTileLoader()
{
    for (QNetworkReply* reply : std::as_const(m_pending)) {
        // abort emits finished at once; still connected, that would remove the reply from
        // m_pending while this loop walks it.
        reply->disconnect(this);
        reply->abort();
    }
}

bool MapTileLoader::isValidUrlTemplate(const QString& urlTemplate)
{
    if (!urlTemplate.contains(QLatin1String("{z}")) || !urlTemplate.contains(QLatin1String("{x}"))
        || !urlTemplate.contains(QLatin1String("{y}")))
        return false;
    const QUrl url(QString(urlTemplate)
                       .replace(QLatin1String("{z}"), QLatin1String("0"))
                       .replace(QLatin1String("{x}"), QLatin1String("0"))
                       .replace(QLatin1String("{y}"), QLatin1String("0")));
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        && !url.host().isEmpty();
}

bool MapTileLoader::setUrlTemplate(const QString& urlTemplate)
{
    if (!isValidUrlTemplate(urlTemplate))
        return false;
    if (urlTemplate == m_urlTemplate)
        return true;
    m_urlTemplate = urlTemplate;
    for (QNetworkReply* reply : std::as_const(m_pending)) {
        reply->disconnect(this);
        reply->abort();
        // finished normally does this, but it has just been disconnected.
        reply->deleteLater();
    }
    // Keys do not name their server, so anything left here would pass for a tile of the new
    // template.
    m_pending.clear();
    m_failed.clear();
    m_stale.clear();
    m_images.clear();
    return true;
}

QImage MapTileLoader::tile(const TileKey& key)
{
    if (key.zoom < 0 || key.zoom > 30)
        return {};
    // Zoom 3 has 8 tiles each way, so x and y run from 0 to 7. The limit of 30 above keeps the
    // shift within an int.
    const int count = 1 << key.zoom;
    if (key.x < 0 || key.y < 0 || key.x >= count || key.y >= count)
        return {};
    QImage held;
    if (QImage* image = m_images.object(key)) {
        if (!m_stale.contains(key) || m_pending.contains(key))
            return *image;
        // A stale tile is returned once more while its replacement loads. Taking the key out of
        // m_stale keeps later calls from asking again, and if the request fails the old image
        // stays in use.
        held = *image;
        m_stale.remove(key);
    } else if (m_pending.contains(key) || m_failed.contains(key)) {
        return {};
    }
    QString text = m_urlTemplate;
    text.replace(QLatin1String("{z}"), QString::number(key.zoom));
    text.replace(QLatin1String("{x}"), QString::number(key.x));
    text.replace(QLatin1String("{y}"), QString::number(key.y));
    QNetworkRequest request { QUrl(text) };
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    // Map tiles change rarely; a cached copy, even a stale one, beats a blank square.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
        m_live ? QNetworkRequest::AlwaysNetwork : QNetworkRequest::PreferCache);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(15000);
    QNetworkReply* reply = m_network->get(request);
    m_pending.insert(key, reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply, key] { finished(reply, key); });
    return held;
}

void MapTileLoader::finished(QNetworkReply* reply, TileKey key)
{
    reply->deleteLater();
    // Settled before any signal goes out, so a slot that calls tile does not find the key still
    // pending.
    m_pending.remove(key);
    if (reply->error() != QNetworkReply::NoError) {
        m_failed.insert(key);
        emit tileFailed(key, reply->errorString());
        return;
    }
    QImage image;
    if (!image.loadFromData(reply->readAll()) || image.isNull()) {
        m_failed.insert(key);
        emit tileFailed(key, QStringLiteral("The tile server sent something that is not an image."));
        return;
    }
    // The cache owns the image, deletes the one it replaces and may evict others to make room.
    m_images.insert(key, new QImage(image.convertToFormat(QImage::Format_RGBA8888_Premultiplied)));
    emit tileLoaded(key);
}

} // namespace wl
