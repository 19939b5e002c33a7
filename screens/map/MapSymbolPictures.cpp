#include "screens/map/MapSymbolPictures.h"

#include "symbols/POISymbolImage.h"

#include <QMutexLocker>

namespace wl {

namespace {

QString kindName(int kind)
{
    static const QString names[] = { QStringLiteral("symbol"), QStringLiteral("iop"), QStringLiteral("resource"),
        QStringLiteral("role"), QStringLiteral("poi") };
    return names[kind];
}

} // namespace

MapSymbolPictures::MapSymbolPictures(WaypointSymbolRegistry::Sources sources)
    : m_registry(sources)
    , m_symbolSource(std::move(sources.symbolSource))
{
    if (m_symbolSource)
        m_source = m_symbolSource();
}

void MapSymbolPictures::refresh()
{
    const QString source = m_symbolSource ? m_symbolSource() : QString();
    if (source == m_source)
        return;
    m_source = source;
    const QMutexLocker locker(&m_lock);
    m_images.clear();
    ++m_generation;
    m_registry.clearExtractedImageCache();
}

QUrl MapSymbolPictures::forSymbolName(const QString& displayName)
{
    return lookUp(Kind::symbolName, displayName);
}

QUrl MapSymbolPictures::forIOPName(const QString& iopName)
{
    return lookUp(Kind::iopName, iopName);
}

QUrl MapSymbolPictures::forResource(const QString& name)
{
    return lookUp(Kind::resource, name);
}

QUrl MapSymbolPictures::forRole(WaypointRole role)
{
    return lookUp(Kind::role, waypointRoleText(role));
}

QUrl MapSymbolPictures::forPOIFile(const QUrl& file)
{
    if (!file.isLocalFile())
        return {};
    return lookUp(Kind::poiFile, file.toString(QUrl::FullyEncoded));
}

// Ids are "<generation>/<kind>/<key as hexadecimal UTF-8>": no character of a name or a path
// can reach the URL as a separator or an escape.
QUrl MapSymbolPictures::lookUp(Kind kind, const QString& key)
{
    if (key.isEmpty())
        return {};
    const QString id = QStringLiteral("%1/%2/%3")
                           .arg(m_generation.load())
                           .arg(kindName(static_cast<int>(kind)), QString::fromLatin1(key.toUtf8().toHex()));
    const std::optional<QImage> picture = image(id);
    if (!picture)
        return {};
    return QUrl(QStringLiteral("image://%1/%2").arg(providerId(), id));
}

std::optional<QImage> MapSymbolPictures::image(const QString& id)
{
    {
        const QMutexLocker locker(&m_lock);
        const auto found = m_images.constFind(id);
        if (found != m_images.constEnd())
            return found->isNull() ? std::nullopt : std::optional<QImage>(*found);
    }
    const QStringList parts = id.split(QLatin1Char('/'));
    if (parts.size() != 3)
        return std::nullopt;
    bool ok = false;
    const int generation = parts[0].toInt(&ok);
    int kind = -1;
    for (int k = 0; k <= static_cast<int>(Kind::poiFile); ++k) {
        if (kindName(k) == parts[1])
            kind = k;
    }
    const QByteArray hex = parts[2].toLatin1();
    const QByteArray key = QByteArray::fromHex(hex);
    if (!ok || kind < 0 || key.toHex() != hex)
        return std::nullopt;
    const std::optional<QImage> loaded = load(static_cast<Kind>(kind), QString::fromUtf8(key));
    const QMutexLocker locker(&m_lock);
    // A picture of an earlier symbol set is not kept.
    if (generation == m_generation)
        m_images.insert(id, loaded.value_or(QImage()));
    return loaded;
}

std::optional<QImage> MapSymbolPictures::load(Kind kind, const QString& key) const
{
    switch (kind) {
    case Kind::symbolName:
        return m_registry.imageForSymbolName(key);
    case Kind::iopName:
        return m_registry.imageForIOPName(key);
    case Kind::resource:
        return m_registry.resourceImage(key);
    case Kind::role:
        if (const std::optional<WaypointRole> role = waypointRoleFromText(key))
            return m_registry.routePointMarkerImage(*role);
        return std::nullopt;
    case Kind::poiFile:
        return POISymbolImageCache::shared().image(QUrl(key));
    }
    return std::nullopt;
}

} // namespace wl
