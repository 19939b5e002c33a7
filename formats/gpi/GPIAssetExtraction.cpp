// The last stage of GPIFileParser: symbol bitmaps, photos and spoken alerts of the file
// become files in the POI symbol bitmap cache, and the points get their symbols and file
// URLs. File names are made here from numbers; nothing of the file's own text reaches a
// path.
//
// A read writes many small files, so each is put in place by a rename from a fresh
// temporary name (readers never see half a file, an existing file or a planted link is
// replaced, never written through) without a sync per file; the folder is synced once at
// the end. The files are a cache that is rebuilt from the GPI file at every read.

#include "formats/gpi/GPIFileParser.h"

#include "platform/StandardOutput.h"
#include "symbols/POISymbolImage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wl::GPIFileParser {

namespace {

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

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

class AssetWriter {
public:
    AssetWriter(const POISymbolBitmapCache::Scope& scope, qint64 sourceSize)
        : m_folder(POISymbolBitmapCache::scopeDirectory(scope))
        , m_folderPrefix(QFile::encodeName(m_folder) + '/')
        , m_sourceSize(sourceSize)
        , m_limit(assetByteLimit(sourceSize))
    {
    }

    ~AssetWriter()
    {
        if (m_written > 0) {
            // One sync makes the renames of the whole read durable.
            const int fd = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd >= 0) {
                ::fsync(fd);
                ::close(fd);
            }
        }
        if (m_refused > 0)
            printLine(QStringLiteral("[GPI] Assets: %1 files (%2 bytes) not written: a read writes at most %3 "
                                     "bytes for a file of %4 bytes")
                          .arg(m_refused)
                          .arg(m_refusedBytes)
                          .arg(m_limit)
                          .arg(m_sourceSize));
    }

    AssetWriter(const AssetWriter&) = delete;
    AssetWriter& operator=(const AssetWriter&) = delete;

    std::optional<QUrl> writeSymbol(quint16 identifier, const QByteArray& body)
    {
        const std::optional<QImage> image = POISymbolBitmapCache::decodeGPIBitmap(body);
        if (!image)
            return std::nullopt;
        const std::optional<QByteArray> png = pngOf(*image);
        if (!png)
            return std::nullopt;
        return write(QStringLiteral("poi_symbol_%1.png").arg(identifier), *png);
    }

    std::optional<QUrl> writeImage(qsizetype waypointIndex, qsizetype imageIndex, const QByteArray& jpeg)
    {
        if (m_imagesWritten >= maximumImageFiles)
            return std::nullopt;
        std::optional<QUrl> url = write(QStringLiteral("poi_image_%1_%2.jpg").arg(waypointIndex).arg(imageIndex), jpeg);
        if (url)
            ++m_imagesWritten;
        return url;
    }

    std::optional<QUrl> writeAudio(qsizetype waypointIndex, const QByteArray& mp3)
    {
        if (!POISymbolBitmapCache::looksLikeMP3(mp3))
            return std::nullopt;
        return write(QStringLiteral("poi_audio_%1.mp3").arg(waypointIndex), mp3);
    }

private:
    bool makeFolder()
    {
        if (!m_folderMade)
            m_folderMade = QDir().mkpath(m_folder);
        return m_folderMade;
    }

    // A name for a new file next to `target` that nothing else uses.
    QByteArray temporaryName(const QByteArray& target) const
    {
        return target + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
    }

    std::optional<QUrl> write(const QString& name, const QByteArray& bytes)
    {
        if (!makeFolder())
            return std::nullopt;
        // The names are made here from numbers alone, so they stay in the folder; checking
        // that through the file system for every one of thousands of files cost most of a
        // read. A link planted under such a name is replaced by the rename, never followed.
        const QString path = m_folder + u'/' + name;
        const QByteArray target = QFile::encodeName(path);
        const std::optional<QByteArray> same = writtenName(bytes);
        if (!same || !linkInPlace(m_folderPrefix + *same, target)) {
            if (m_written + bytes.size() > m_limit) {
                ++m_refused;
                m_refusedBytes += bytes.size();
                return std::nullopt;
            }
            if (!writeInPlace(target, bytes))
                return std::nullopt;
            m_written += bytes.size();
            if (!same) {
                // The name alone, not the path: a file of tiny photos writes a file for
                // each point, and the folder's path repeated for each was most of the
                // memory of the read.
                const QByteArray written = QFile::encodeName(name);
                m_namesByContent.insert(bytes, written);
                m_namesByData.insert(bytes.constData(), { bytes.size(), written });
            }
        }
        const QUrl url = QUrl::fromLocalFile(path);
        POISymbolImageCache::shared().invalidate(url);
        return url;
    }

    // The name of the file this read already wrote with these bytes. Points that share a
    // sound hand over the same bytes, found by their address without hashing them again.
    std::optional<QByteArray> writtenName(const QByteArray& bytes) const
    {
        const auto byData = m_namesByData.constFind(bytes.constData());
        if (byData != m_namesByData.cend() && byData->size == bytes.size())
            return byData->name;
        const auto byContent = m_namesByContent.constFind(bytes);
        if (byContent != m_namesByContent.cend())
            return *byContent;
        return std::nullopt;
    }

    bool writeInPlace(const QByteArray& target, const QByteArray& bytes) const
    {
        for (int attempt = 0; attempt < 8; ++attempt) {
            const QByteArray temporary = temporaryName(target);
            const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0) {
                if (errno == EEXIST)
                    continue;
                return false;
            }
            const bool whole = writeAll(fd, bytes);
            const bool closed = ::close(fd) == 0;
            if (whole && closed && ::rename(temporary.constData(), target.constData()) == 0)
                return true;
            ::unlink(temporary.constData());
            return false;
        }
        return false;
    }

    // A further name for a file this read wrote, replacing what stood under `target`.
    bool linkInPlace(const QByteArray& source, const QByteArray& target) const
    {
        if (source == target)
            return true;
        for (int attempt = 0; attempt < 8; ++attempt) {
            const QByteArray temporary = temporaryName(target);
            if (::link(source.constData(), temporary.constData()) != 0) {
                if (errno == EEXIST)
                    continue;
                return false;
            }
            if (::rename(temporary.constData(), target.constData()) == 0)
                return true;
            ::unlink(temporary.constData());
            return false;
        }
        return false;
    }

    const QString m_folder;
    const QByteArray m_folderPrefix;
    const qint64 m_sourceSize;
    const qint64 m_limit;
    bool m_folderMade = false;
    qint64 m_written = 0;
    qsizetype m_refused = 0;
    qint64 m_refusedBytes = 0;
    qsizetype m_imagesWritten = 0;
    // Content of each file written so far (shared with the read's tables, not copied)
    // to its name in the folder.
    QHash<QByteArray, QByteArray> m_namesByContent;
    struct WrittenData {
        qsizetype size = 0;
        QByteArray name;
    };
    QHash<const char*, WrittenData> m_namesByData;
};

// The symbols of one read, one for each pair of category and bitmap that points use,
// shared by the points of the pair.
class SymbolTable {
public:
    SymbolTable(const QHash<quint16, QString>& symbolNames, const QHash<quint16, QUrl>& bitmapURLs,
        const QHash<quint16, QByteArray>& bitmapsById)
        : m_symbolNames(symbolNames)
        , m_bitmapURLs(bitmapURLs)
        , m_bitmapsById(bitmapsById)
    {
    }

    // Null when the references name nothing that the file holds.
    QExplicitlySharedDataPointer<const GPIPointSymbol> symbolOf(const AssetReferences& references)
    {
        const quint64 key
            = (references.categoryRefId ? (quint64(1) << 40) | (quint64(*references.categoryRefId) << 24) : 0)
            | (references.bitmapRefId ? (quint64(1) << 16) | *references.bitmapRefId : 0);
        const auto known = m_symbols.constFind(key);
        if (known != m_symbols.cend())
            return *known;
        GPIPointSymbol symbol;
        if (references.categoryRefId) {
            const auto name = m_symbolNames.constFind(*references.categoryRefId);
            if (name != m_symbolNames.cend())
                symbol.name = *name;
        }
        if (references.bitmapRefId) {
            const auto url = m_bitmapURLs.constFind(*references.bitmapRefId);
            if (url != m_bitmapURLs.cend())
                symbol.imageURL = *url;
            const auto body = m_bitmapsById.constFind(*references.bitmapRefId);
            if (body != m_bitmapsById.cend())
                symbol.bitmapPayload = *body;
        }
        QExplicitlySharedDataPointer<const GPIPointSymbol> shared;
        if (symbol.name || symbol.imageURL || symbol.bitmapPayload)
            shared = new GPIPointSymbol(std::move(symbol));
        m_symbols.insert(key, shared);
        return shared;
    }

private:
    const QHash<quint16, QString>& m_symbolNames;
    const QHash<quint16, QUrl>& m_bitmapURLs;
    const QHash<quint16, QByteArray>& m_bitmapsById;
    QHash<quint64, QExplicitlySharedDataPointer<const GPIPointSymbol>> m_symbols;
};

// Fills the asset fields of `waypoint`, whose other fields the walk has set.
void materializeWaypoint(ParsedPOIWaypoint& waypoint, qsizetype index, const AssetReferences& references,
    SymbolTable& symbols, AssetWriter& writer, const QHash<quint8, QByteArray>& soundsByNumber)
{
    waypoint.setSymbol(symbols.symbolOf(references));
    for (qsizetype j = 0; j < references.imageDataList.size(); ++j) {
        const QByteArray& bytes = references.imageDataList[j];
        if (!isJPEG(bytes))
            continue;
        if (std::optional<QUrl> url = writer.writeImage(index, j, bytes))
            waypoint.editDetails().images.append(*url);
    }
    if (references.soundNbr && *references.soundNbr != 0) {
        const auto sound = soundsByNumber.constFind(*references.soundNbr);
        if (sound != soundsByNumber.cend()) {
            if (std::optional<QUrl> url = writer.writeAudio(index, *sound))
                waypoint.editDetails().audioURL = std::move(url);
        }
    }
}

} // namespace

qint64 assetByteLimit(qint64 fileSize)
{
    // Every asset is a copy of bytes of the file, or a symbol re-encoded as PNG; distinct
    // assets of an honest file add up to less than the file itself.
    return 2 * std::max<qint64>(fileSize, 0) + (qint64(1) << 20);
}

void extractAssets(QList<ParsedPOIWaypoint>& waypoints, const std::vector<AssetReferences>& references,
    const QHash<quint16, QString>& categoriesById, const QHash<quint16, QByteArray>& bitmapsById,
    const QHash<quint8, QByteArray>& soundsByNumber, const POISymbolBitmapCache::Scope& scope, qint64 sourceSize)
{
    // A point without references gets no assets.
    const auto referencesAt = [&references](qsizetype index) {
        return size_t(index) < references.size() ? references[size_t(index)] : AssetReferences {};
    };
    extractAssets(waypoints, referencesAt, categoriesById, bitmapsById, soundsByNumber, scope, sourceSize);
}

void extractAssets(QList<ParsedPOIWaypoint>& waypoints, const std::function<AssetReferences(qsizetype)>& referencesAt,
    const QHash<quint16, QString>& categoriesById, const QHash<quint16, QByteArray>& bitmapsById,
    const QHash<quint8, QByteArray>& soundsByNumber, const POISymbolBitmapCache::Scope& scope, qint64 sourceSize)
{
    if (waypoints.isEmpty())
        return;
    AssetWriter writer(scope, sourceSize);

    // Each referenced symbol is written once per parse, however many points share it; one
    // that failed is tried again for the next point that refers to it.
    QHash<quint16, QUrl> bitmapURLs;
    for (qsizetype i = 0; i < waypoints.size(); ++i) {
        const AssetReferences point = referencesAt(i);
        if (!point.bitmapRefId || bitmapURLs.contains(*point.bitmapRefId))
            continue;
        const auto body = bitmapsById.constFind(*point.bitmapRefId);
        if (body == bitmapsById.cend())
            continue;
        if (std::optional<QUrl> url = writer.writeSymbol(*point.bitmapRefId, *body))
            bitmapURLs.insert(*point.bitmapRefId, *url);
    }

    // The symbol name of each category, made once: the points of a category share its text
    // instead of holding a copy each.
    QHash<quint16, QString> symbolNames;
    static const QString symbolPrefix = QStringLiteral("Symbol:");
    for (auto category = categoriesById.cbegin(); category != categoriesById.cend(); ++category)
        symbolNames.insert(
            category.key(), category->startsWith(symbolPrefix) ? category->mid(symbolPrefix.size()) : category.value());

    SymbolTable symbols(symbolNames, bitmapURLs, bitmapsById);
    for (qsizetype i = 0; i < waypoints.size(); ++i)
        materializeWaypoint(waypoints[i], i, referencesAt(i), symbols, writer, soundsByNumber);
}

} // namespace wl::GPIFileParser
