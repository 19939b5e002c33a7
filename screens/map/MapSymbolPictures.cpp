/*
 * Turns a kind and a key into an id, reads the picture for it and answers with a URL that carries
 * the id. lookUp builds the id, and image either finds it in m_images or takes it apart again and
 * lets load choose the source. Point-of-interest files looked up on the window's thread go through
 * readAside instead, which calls image on the work pool and then tells the receivers. m_lock
 * guards the pictures, the ids being read and the receivers; the slow reading happens outside it.
 */
#include "screens/map/MapSymbolPictures.h"

#include "platform/ApplicationEnd.h"
#include "platform/CancellationToken.h"
#include "platform/WindowThread.h"
#include "platform/WorkPool.h"
#include "symbols/POISymbolImage.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThreadPool>

namespace wl {

namespace {

// Indexed by Kind, so the names must stand in the enum's order. image searches the same names to
// get the kind back, with poiFile as the last one.
QString kindName(int kind)
{
    static const QString names[] = { QStringLiteral("symbol"), QStringLiteral("iop"), QStringLiteral("resource"),
        QStringLiteral("role"), QStringLiteral("poi") };
    return names[kind];
}

} // namespace

// m_registry is declared before m_symbolSource, so it copies the sources before symbolSource is
// moved out of them.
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
    // The generation is part of every id, so the same name gets a new URL after a change. Raising
    // it under the lock lets image tell reliably whether a picture it has just read is still
    // current.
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
    // The symbol name "Flag" in generation 0 becomes "0/symbol/466c6167".
    const QString id = QStringLiteral("%1/%2/%3")
                           .arg(m_generation.load())
                           .arg(kindName(static_cast<int>(kind)), QString::fromLatin1(key.toUtf8().toHex()));
    const QUrl url(QStringLiteral("image://%1/%2").arg(providerId(), id));
    // A symbol file of a point of interest is a file of the rider's: on the window's thread it
    // is read aside, and the marker keeps its glyph until it has come.
    if (kind == Kind::poiFile && onWindowThread()) {
        {
            // Checking and marking the id under one lock means that several markers with the same
            // file start a single read. The lock is released before the job is started.
            const QMutexLocker locker(&m_lock);
            const auto found = m_images.constFind(id);
            if (found != m_images.constEnd())
                return found->isNull() ? QUrl() : url;
            if (m_reading.contains(id))
                return {};
            m_reading.insert(id);
        }
        readAside(id);
        return {};
    }
    const std::optional<QImage> picture = image(id);
    if (!picture)
        return {};
    return url;
}

void MapSymbolPictures::readAside(const QString& id)
{
    // A waiting job does not keep the store alive; if the store is gone by the time the job runs,
    // nothing is read.
    const std::weak_ptr<MapSymbolPictures> weak = weak_from_this();
    workPool()->start([weak, id] {
        const std::shared_ptr<MapSymbolPictures> self = weak.lock();
        if (!self)
            return;
        try {
            runEndable([&] { self->image(id); });
        } catch (const CancelledError&) {
            // The application ends: nobody waits for the picture.
            return;
        }
        std::vector<std::pair<QPointer<QObject>, std::function<void()>>> arrivals;
        {
            const QMutexLocker locker(&self->m_lock);
            self->m_reading.remove(id);
            // The receivers are copied so that they are called without the lock: they may look the
            // picture up again, which takes this non-recursive mutex.
            arrivals = self->m_arrivals;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [arrivals = std::move(arrivals)] {
                for (const auto& [receiver, arrived] : arrivals) {
                    // Tested just before the call, since a receiver may have been destroyed while
                    // the call was queued.
                    if (receiver)
                        arrived();
                }
            },
            Qt::QueuedConnection);
    });
}

void MapSymbolPictures::notifyOnArrival(QObject* receiver, std::function<void()> arrived)
{
    const QMutexLocker locker(&m_lock);
    // Entries of destroyed receivers are dropped here, so the list does not grow with them.
    std::erase_if(m_arrivals, [](const auto& arrival) { return !arrival.first; });
    m_arrivals.emplace_back(receiver, std::move(arrived));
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
    // fromHex skips characters that are not hex digits, so the key is encoded again and compared.
    // "466C" is refused too, because toHex writes lower case; each key thus has one spelling.
    if (!ok || kind < 0 || key.toHex() != hex)
        return std::nullopt;
    // Read without the lock, so other lookups are not held up. Two threads may read the same id at
    // once; the later result then replaces the earlier.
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
