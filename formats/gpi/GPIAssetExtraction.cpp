// The last stage of GPIFileParser: symbol bitmaps, photos and spoken alerts of the file
// become files in the POI symbol bitmap cache, and the pending points ParsedPOIWaypoints.
// File names are made here from numbers; nothing of the file's own text reaches a path.

#include "formats/gpi/GPIFileParser.h"

#include "platform/SafePath.h"
#include "symbols/POISymbolImage.h"

#include <QBuffer>
#include <QDir>
#include <QSaveFile>

namespace wl::GPIFileParser {

namespace {

bool writeAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

std::optional<QByteArray> pngOf(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}

bool isJPEG(const QByteArray& bytes)
{
    return bytes.size() >= 2 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xD8;
}

class AssetWriter {
public:
    explicit AssetWriter(const POISymbolBitmapCache::Scope& scope)
        : m_scope(scope)
        , m_folder(POISymbolBitmapCache::scopeDirectory(scope))
    {
    }

    std::optional<QUrl> writeSymbol(quint16 identifier, const QByteArray& body)
    {
        const std::optional<QImage> image = POISymbolBitmapCache::decodeGPIBitmap(body);
        if (!image)
            return std::nullopt;
        const std::optional<QByteArray> png = pngOf(*image);
        if (!png || !QDir().mkpath(m_folder))
            return std::nullopt;
        return write(QStringLiteral("poi_symbol_%1.png").arg(identifier), *png);
    }

    std::optional<QUrl> writeImage(qsizetype waypointIndex, qsizetype imageIndex, const QByteArray& jpeg)
    {
        if (m_imagesWritten >= maximumImageFiles)
            return std::nullopt;
        QDir().mkpath(m_folder);
        std::optional<QUrl> url = write(QStringLiteral("poi_image_%1_%2.jpg").arg(waypointIndex).arg(imageIndex), jpeg);
        if (url)
            ++m_imagesWritten;
        return url;
    }

    const POISymbolBitmapCache::Scope& scope() const { return m_scope; }

private:
    std::optional<QUrl> write(const QString& name, const QByteArray& bytes)
    {
        const std::optional<QString> path = joinInside(m_folder, name);
        if (!path || !writeAtomically(*path, bytes))
            return std::nullopt;
        const QUrl url = QUrl::fromLocalFile(*path);
        POISymbolImageCache::shared().invalidate(url);
        return url;
    }

    const POISymbolBitmapCache::Scope& m_scope;
    const QString m_folder;
    qsizetype m_imagesWritten = 0;
};

// Fills `waypoint`, a fresh record in the result list (built in place: the records are large).
void materializeWaypoint(ParsedPOIWaypoint& waypoint, qsizetype index, const PendingWaypoint& pending,
    const QHash<quint16, QString>& categoriesById, const QHash<quint16, QUrl>& bitmapURLs, AssetWriter& writer,
    const QHash<quint8, QByteArray>& soundsByNumber, const QHash<quint16, QByteArray>& bitmapsById)
{
    waypoint.name = pending.name;
    waypoint.coordinate = pending.coordinate;
    waypoint.hasProximityAlert = pending.hasProximityAlert;
    waypoint.proximityDistanceMeters = pending.proximityDistanceMeters;
    waypoint.comment = pending.comment;
    waypoint.address = pending.address;
    waypoint.contact = pending.contact;
    waypoint.poiDescription = pending.poiDescription;
    waypoint.rawExtraRecords = pending.rawExtraRecords;

    if (pending.categoryRefId) {
        const auto category = categoriesById.constFind(*pending.categoryRefId);
        if (category != categoriesById.cend()) {
            static const QString symbolPrefix = QStringLiteral("Symbol:");
            waypoint.symbolName = category->startsWith(symbolPrefix) ? category->mid(symbolPrefix.size()) : *category;
        }
    }
    if (pending.bitmapRefId) {
        const auto url = bitmapURLs.constFind(*pending.bitmapRefId);
        if (url != bitmapURLs.cend())
            waypoint.symbolImageURL = *url;
        const auto body = bitmapsById.constFind(*pending.bitmapRefId);
        if (body != bitmapsById.cend())
            waypoint.symbolBitmapPayload = *body;
    }
    for (qsizetype j = 0; j < pending.imageDataList.size(); ++j) {
        const QByteArray& bytes = pending.imageDataList[j];
        if (!isJPEG(bytes))
            continue;
        if (std::optional<QUrl> url = writer.writeImage(index, j, bytes))
            waypoint.images.append(*url);
    }
    if (pending.soundNbr && *pending.soundNbr != 0) {
        const auto sound = soundsByNumber.constFind(*pending.soundNbr);
        if (sound != soundsByNumber.cend())
            waypoint.audioURL = POISymbolBitmapCache::storeAudio(index, *sound, writer.scope());
    }
}

} // namespace

QList<ParsedPOIWaypoint> materializeWaypoints(const std::vector<PendingWaypoint>& pending,
    const QHash<quint16, QString>& categoriesById, const QHash<quint16, QByteArray>& bitmapsById,
    const QHash<quint8, QByteArray>& soundsByNumber, const POISymbolBitmapCache::Scope& scope)
{
    QList<ParsedPOIWaypoint> waypoints;
    if (pending.empty())
        return waypoints;
    AssetWriter writer(scope);

    // Each referenced symbol is written once per parse, however many points share it; one
    // that failed is tried again for the next point that refers to it.
    QHash<quint16, QUrl> bitmapURLs;
    for (const PendingWaypoint& waypoint : pending) {
        if (!waypoint.bitmapRefId || bitmapURLs.contains(*waypoint.bitmapRefId))
            continue;
        const auto body = bitmapsById.constFind(*waypoint.bitmapRefId);
        if (body == bitmapsById.cend())
            continue;
        if (std::optional<QUrl> url = writer.writeSymbol(*waypoint.bitmapRefId, *body))
            bitmapURLs.insert(*waypoint.bitmapRefId, *url);
    }

    waypoints.resize(qsizetype(pending.size()));
    for (qsizetype i = 0; i < waypoints.size(); ++i)
        materializeWaypoint(
            waypoints[i], i, pending[size_t(i)], categoriesById, bitmapURLs, writer, soundsByNumber, bitmapsById);
    return waypoints;
}

} // namespace wl::GPIFileParser
