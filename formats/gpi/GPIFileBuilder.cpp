#include "formats/gpi/GPIFileBuilder.h"

#include "platform/ConcurrentTask.h"
#include "platform/FinderOrder.h"
#include "platform/GuardedFileRead.h"
#include "platform/LittleEndian.h"
#include "symbols/CustomSymbolStore.h"
#include "symbols/WaypointSymbolRegistry.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <vector>

namespace wl {

namespace {

// Far beyond any photo of a point; a larger file is left out unread.
constexpr qint64 maxPhotoFileSize = qint64(256) << 20;

constexpr quint16 typeFileHeader = 0;
constexpr quint16 typePOIHeader = 1;
constexpr quint16 typeWaypoint = 2;
constexpr quint16 typeAlert = 3;
constexpr quint16 typeBitmapReference = 4;
constexpr quint16 typeBitmap = 5;
constexpr quint16 typeCategoryReference = 6;
constexpr quint16 typeCategory = 7;
constexpr quint16 typeArea = 8;
constexpr quint16 typePOIGroup = 9;
constexpr quint16 typeComment = 10;
constexpr quint16 typeAddress = 11;
constexpr quint16 typeContact = 12;
constexpr quint16 typeImage = 13;
constexpr quint16 typeDescription = 14;
constexpr quint16 typeEnd = 0xFFFF;

constexpr int maximumIdentifier = std::numeric_limits<quint16>::max();
constexpr int photoWidth = 480;
constexpr int photoHeight = 360;
constexpr int photoQuality = 82;

QString trimmedSpacesAndTabs(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

bool hasText(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

QByteArray u16(quint16 value)
{
    QByteArray bytes;
    appendUInt16LE(bytes, value);
    return bytes;
}

QByteArray fileHeaderMain(const QString& name)
{
    QByteArray main("GRMREC00", 8);
    appendUInt32LE(main, 0);
    main.append(char(0));
    main.append(char(0)); // not scrambled
    GPIFileBuilder::writePString(main, name);
    return main;
}

QByteArray poiHeaderMain()
{
    QByteArray main("POI\0", 4);
    appendUInt16LE(main, 0);
    main.append("00", 2);
    appendUInt16LE(main, 65001); // UTF-8
    appendUInt16LE(main, 0);
    return main;
}

// The JPEG block per entry, or why there is none; each photo file is converted once however
// many points show it.
struct LoadedImage {
    std::optional<QByteArray> jpeg;
    QString reason;
};

std::vector<LoadedImage> loadImages(const GPIFileBuilder& builder, const QList<POIImportEntry>& entries)
{
    std::vector<LoadedImage> images(entries.size());
    QHash<std::pair<QUrl, QString>, LoadedImage> byURL;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const std::optional<QUrl>& url = entries[i].imageURL;
        if (!url)
            continue;
        const std::pair<QUrl, QString> key { *url, entries[i].imageInside };
        auto found = byURL.constFind(key);
        if (found == byURL.constEnd()) {
            LoadedImage loaded;
            loaded.jpeg = builder.makeImageJPEG(*url, entries[i].imageInside, &loaded.reason);
            found = byURL.insert(key, loaded);
        }
        images[size_t(i)] = *found;
    }
    return images;
}

} // namespace

GPIFileBuilder::Environment GPIFileBuilder::defaultEnvironment(std::shared_ptr<const WaypointSymbolRegistry> symbols)
{
    Environment environment;
    environment.symbols = std::move(symbols);
    environment.customSymbolsDirectory = CustomSymbolStore::defaultStorageDirectory();
    environment.log = [](const QString& line) {
        std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
        std::fflush(stdout);
    };
    return environment;
}

GPIFileBuilder::GPIFileBuilder(Environment environment)
    : m_environment(std::move(environment))
{
}

void GPIFileBuilder::log(const QString& line) const
{
    if (m_environment.log)
        m_environment.log(line);
}

QString GPIFileBuilder::normalizeSymbol(const std::optional<QString>& symbol)
{
    const QString trimmed = symbol ? trimmedSpacesAndTabs(*symbol) : QString();
    if (trimmed.isEmpty())
        return WaypointSymbolRegistry::defaultSymbolName();
    if (trimmed.startsWith(WaypointSymbolRegistry::customReferencePrefix()))
        return trimmed;
    if (WaypointSymbolRegistry::nameToIOPName().contains(trimmed))
        return trimmed;
    return WaypointSymbolRegistry::defaultSymbolName();
}

QCoro::Task<QByteArray> GPIFileBuilder::build(QString name, QList<POIImportEntry> entries, bool perSymbolType) const
{
    Built built = co_await buildReporting(std::move(name), std::move(entries), perSymbolType);
    co_return std::move(built.bytes);
}

QCoro::Task<GPIFileBuilder::Built> GPIFileBuilder::buildReporting(
    QString name, QList<POIImportEntry> entries, bool perSymbolType) const
{
    struct Outcome {
        Built built;
        std::exception_ptr error;
    };
    // Everything the worker needs is copied now: the caller's arguments may be gone by
    // the time it runs.
    auto job = [builder = *this, name = std::move(name), entries = std::move(entries), perSymbolType]() -> Outcome {
        try {
            return Outcome { builder.buildNowReporting(name, entries, perSymbolType), nullptr };
        } catch (...) {
            return Outcome { Built(), std::current_exception() };
        }
    };
    Outcome outcome = co_await runConcurrently(std::move(job));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(outcome.built);
}

QByteArray GPIFileBuilder::buildNow(const QString& name, const QList<POIImportEntry>& entries, bool perSymbolType) const
{
    return buildNowReporting(name, entries, perSymbolType).bytes;
}

GPIFileBuilder::Built GPIFileBuilder::buildNowReporting(
    const QString& name, const QList<POIImportEntry>& entries, bool perSymbolType) const
{
    // An empty area cannot be written in the record layout readers expect.
    if (entries.isEmpty())
        throw GPIBuildError::noEntries();

    // Coordinates first: a point without a real position must not cost a photo conversion.
    for (const POIImportEntry& entry : entries) {
        for (double degrees : { entry.coordinate.latitude, entry.coordinate.longitude }) {
            if (!std::isfinite(degrees))
                throw GPIBuildError::invalidCoordinate(degrees, entry.name);
        }
    }

    std::vector<QString> normalized;
    normalized.reserve(size_t(entries.size()));
    for (const POIImportEntry& entry : entries)
        normalized.push_back(normalizeSymbol(entry.symbol));

    // Category table: distinct symbols in code point order, numbered from 1.
    QHash<QString, int> categoryIds;
    QStringList categories;
    if (perSymbolType) {
        for (const QString& symbol : normalized) {
            if (!categoryIds.contains(symbol)) {
                categoryIds.insert(symbol, 0);
                categories.append(symbol);
            }
        }
        if (categories.size() > maximumIdentifier)
            throw GPIBuildError::tooManyCategories(categories.size());
        std::sort(categories.begin(), categories.end(),
            [](const QString& a, const QString& b) { return compareUnicodeScalars(a, b) < 0; });
        for (qsizetype i = 0; i < categories.size(); ++i)
            categoryIds[categories[i]] = int(i) + 1;
    }

    BitmapAllocator allocator([](const QString& symbol) { return normalizeSymbol(symbol); });
    std::vector<int> bitmapIds;
    bitmapIds.reserve(size_t(entries.size()));
    for (const POIImportEntry& entry : entries)
        bitmapIds.push_back(allocator.allocate(entry));
    if (allocator.ordered().size() > maximumIdentifier)
        throw GPIBuildError::tooManyBitmaps(allocator.ordered().size());

    // Sounds: equal clips share one media record. Numbered before any output so that a
    // file with too many clips is refused, never numbered round.
    bool anyAudio = false;
    QList<QByteArray> sounds;
    QHash<QByteArray, int> soundNumbers;
    std::vector<int> soundOfEntry(size_t(entries.size()), 0);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const std::optional<QByteArray>& audio = entries[i].audioData;
        if (!audio)
            continue;
        anyAudio = true;
        if (audio->isEmpty())
            continue;
        const QByteArray digest = QCryptographicHash::hash(*audio, QCryptographicHash::Sha256);
        auto found = soundNumbers.constFind(digest);
        if (found == soundNumbers.constEnd()) {
            sounds.append(*audio);
            found = soundNumbers.insert(digest, int(sounds.size()));
        }
        soundOfEntry[size_t(i)] = *found;
    }
    if (sounds.size() > maximumSoundCount)
        throw GPIBuildError::tooManySounds(sounds.size());

    QByteArray out;
    writeRecord(out, typeFileHeader, 0, fileHeaderMain(name));
    writeRecord(out, typePOIHeader, 0, poiHeaderMain());

    const std::vector<LoadedImage> images = loadImages(*this, entries);
    Built built;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i].imageURL && !images[size_t(i)].jpeg) {
            built.imagesLeftOut.append(i);
            built.imageLeftOutReasons.append(images[size_t(i)].reason);
        }
    }

    QString groupName = name;
    if (!perSymbolType && name.trimmed().isEmpty())
        groupName = QStringLiteral("POI");

    // The bounds are taken over the semicircles the waypoints are written with: a longitude
    // that rounds to +180 is stored as -180, and bounds taken in degrees would then leave
    // that point (or, as the maximum, every point) outside its own area.
    qint32 maxLatitude = semicircles(entries.front().coordinate.latitude);
    qint32 minLatitude = maxLatitude;
    qint32 maxLongitude = semicircles(entries.front().coordinate.longitude);
    qint32 minLongitude = maxLongitude;
    bool anyAlert = false;
    for (const POIImportEntry& entry : entries) {
        const qint32 latitude = semicircles(entry.coordinate.latitude);
        const qint32 longitude = semicircles(entry.coordinate.longitude);
        maxLatitude = std::max(maxLatitude, latitude);
        minLatitude = std::min(minLatitude, latitude);
        maxLongitude = std::max(maxLongitude, longitude);
        minLongitude = std::min(minLongitude, longitude);
        anyAlert = anyAlert || (entry.proximityAlertEnabled && entry.proximityAlertDistanceMeters > 0);
    }

    QByteArray areaMain;
    for (const qint32 bound : { maxLatitude, maxLongitude, minLatitude, minLongitude })
        appendUInt32LE(areaMain, quint32(bound));
    appendUInt32LE(areaMain, 0);
    appendUInt16LE(areaMain, 1);
    areaMain.append(char((anyAlert ? 1 : 0) + (anyAudio ? 4 : 0)));

    QByteArray waypoints;
    waypoints.reserve(entries.size() * 80);
    QByteArray main;
    QByteArray subRecords;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const POIImportEntry& entry = entries[i];
        const bool hasAlert = entry.proximityAlertEnabled && entry.proximityAlertDistanceMeters > 0;
        const bool writesAlert = hasAlert || anyAudio;
        const int sound = soundOfEntry[size_t(i)];

        main.clear();
        writeCoordinate(main, entry.coordinate.latitude);
        writeCoordinate(main, entry.coordinate.longitude);
        appendUInt16LE(main, 1);
        main.append(char(writesAlert ? 1 : 0));
        writeLString(main, entry.name);

        subRecords.clear();
        const int category = perSymbolType ? categoryIds.value(normalized[size_t(i)], 1) : 1;
        writeRecord(subRecords, typeCategoryReference, 0, u16(quint16(category)));
        writeRecord(subRecords, typeBitmapReference, 0, u16(quint16(bitmapIds[size_t(i)])));
        if (writesAlert) {
            QByteArray alert;
            const qint64 distance = hasAlert ? std::clamp<qint64>(entry.proximityAlertDistanceMeters, 1, 65535) : 0;
            appendUInt16LE(alert, quint16(distance));
            appendUInt16LE(alert, 0);
            appendUInt16LE(alert, 0x0100);
            appendUInt16LE(alert, 0x0100);
            alert.append(char(1));
            alert.append(char(sound ? 2 : 1));
            alert.append(char(sound ? sound : (anyAudio ? 0 : 4)));
            alert.append(char(sound ? 0x20 : (anyAudio ? 0 : 0x10)));
            writeRecord(subRecords, typeAlert, 0, alert);
        }
        if (hasText(entry.comment)) {
            QByteArray comment;
            writeLString(comment, *entry.comment);
            writeRecord(subRecords, typeComment, 0, comment);
        }
        if (entry.address) {
            if (std::optional<QByteArray> payload = makeAddressPayload(*entry.address))
                writeRecord(subRecords, typeAddress, 0, *payload);
        }
        if (entry.contact) {
            if (std::optional<QByteArray> payload = makeContactPayload(*entry.contact))
                writeRecord(subRecords, typeContact, 0, *payload);
        }
        if (const std::optional<QByteArray>& jpeg = images[size_t(i)].jpeg; jpeg && !jpeg->isEmpty()) {
            QByteArray image;
            image.append(char(0));
            appendUInt32LE(image, quint32(jpeg->size()));
            image.append(*jpeg);
            writeRecord(subRecords, typeImage, 0, image);
        }
        if (hasText(entry.description)) {
            QByteArray description;
            description.append(char(1));
            writeLString(description, *entry.description);
            writeRecord(subRecords, typeDescription, 0, description);
        }
        // Records kept from a file that was read go back exactly as they came.
        for (const GPIRawExtraRecord& kept : entry.rawExtraRecords)
            subRecords.append(kept.data);
        writeRecord(waypoints, typeWaypoint, flagHasExtraPart, main, subRecords);
    }

    QByteArray groupMain;
    writeLString(groupMain, groupName);
    writeRecord(groupMain, typeArea, flagHasExtraPart, areaMain, waypoints);
    waypoints = QByteArray();

    QByteArray groupExtra;
    if (perSymbolType) {
        for (qsizetype i = 0; i < categories.size(); ++i) {
            QByteArray category = u16(quint16(i + 1));
            writeLString(category, QStringLiteral("Symbol:") + categories[i]);
            writeRecord(groupExtra, typeCategory, 0, category);
        }
    } else {
        QByteArray category = u16(1);
        writeLString(category, groupName);
        writeRecord(groupExtra, typeCategory, 0, category);
    }
    // Made last, once per distinct symbol, so a missing one is reported with every
    // point already checked and no partial file returned.
    for (const BitmapAllocator::Allocated& allocated : allocator.ordered()) {
        std::optional<QByteArray> payload = bitmapFor(allocated.source, quint16(allocated.id));
        if (!payload)
            throw GPIBuildError::missingSymbolAsset(allocated.source.description());
        writeRecord(groupExtra, typeBitmap, 0, *payload);
    }
    for (qsizetype i = 0; i < sounds.size(); ++i)
        writeMediaRecord(groupExtra, quint8(i + 1), sounds[i]);

    writeRecord(out, typePOIGroup, flagHasExtraPart, groupMain, groupExtra);
    writeRecord(out, typeEnd, 0, QByteArray());
    built.bytes = std::move(out);
    return built;
}

std::optional<QByteArray> GPIFileBuilder::bitmapFor(const BitmapAllocator::Source& source, quint16 identifier) const
{
    if (source.kind == BitmapAllocator::Source::Kind::pngURL)
        return makeFileBitmapPayload(source.url, identifier, source.inside);
    const QString& reference = source.symbolName;
    if (reference.startsWith(WaypointSymbolRegistry::customReferencePrefix()))
        return makeCustomSymbolBitmapPayload(reference, identifier);
    if (!m_environment.symbols)
        return std::nullopt;
    const auto iopName = WaypointSymbolRegistry::nameToIOPName().constFind(reference);
    if (iopName == WaypointSymbolRegistry::nameToIOPName().constEnd())
        return std::nullopt;
    const std::optional<QImage> image = m_environment.symbols->imageForIOPName(*iopName);
    if (!image)
        return std::nullopt;
    return makeBitmapPayload(*image, identifier, QStringLiteral("symbol '") + reference + QLatin1Char('\''));
}

std::optional<QByteArray> GPIFileBuilder::makeImageJPEG(const QUrl& url, const QString& inside, QString* why) const
{
    QString unused;
    QString& reason = why ? *why : unused;
    reason = QStringLiteral("It could not be made into a picture for the navigator.");
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    // Read through the guarded read: a FIFO or a device under the picture's name would hold
    // the build for good.
    const std::optional<QByteArray> bytes = tryReadRegularFile({ path, inside }, maxPhotoFileSize, reason);
    QBuffer input;
    input.setData(bytes.value_or(QByteArray()));
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    reader.setAutoTransform(true);
    const QImage photo = bytes ? reader.read() : QImage();
    if (bytes && photo.isNull())
        reason = QStringLiteral("It is not a picture that can be read.");
    if (photo.isNull()) {
        log(QStringLiteral("[GPIFileBuilder] NSImage load failed for ") + path
            + QStringLiteral(" \u2014 image record will be skipped."));
        return std::nullopt;
    }
    if (photo.width() < 1 || photo.height() < 1)
        return std::nullopt;
    QImage canvas(photoWidth, photoHeight, QImage::Format_RGBA8888_Premultiplied);
    if (canvas.isNull())
        return std::nullopt;
    canvas.fill(Qt::transparent);
    {
        // The picture fills the frame; what overflows is cut equally on both sides.
        const double scale = std::max(double(photoWidth) / photo.width(), double(photoHeight) / photo.height());
        const QSizeF drawn(photo.width() * scale, photo.height() * scale);
        const QRectF target(QPointF((photoWidth - drawn.width()) / 2, (photoHeight - drawn.height()) / 2), drawn);
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, photo);
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(photoQuality);
    if (!writer.write(canvas) || jpeg.isEmpty())
        return std::nullopt;
    return jpeg;
}

} // namespace wl
