/*
 * Turns a POI file into a package folder and words what was lost on the way. convert() parses the
 * file, saves an empty package under a staging name, embeds the symbols and saves the points,
 * attaches pictures and sounds one by one, saves again and moves the folder to a free name. A
 * picture or sound that fails becomes a line in the result and a symbol that fails becomes a
 * standard one, while a failed read, save or move throws. Separate helpers propose names and tell
 * whether all sounds of a package are the same.
 */
#include "formats/poi/POIPackageConverter.h"

#include "formats/gpi/BMPEncoder.h"
#include "formats/gpi/GPIFileParser.h"
#include "formats/poi/FolderSwap.h"
#include "formats/poi/POIPackageAssetFailure.h"
#include "formats/poi/POIPackageStore.h"
#include "model/POIPackageStoreError.h"
#include "platform/ConcurrentTask.h"
#include "platform/GuardedImageRead.h"
#include "platform/SafeFileName.h"
#include "platform/SafePath.h"
#include "platform/StandardOutput.h"
#include "platform/UuidText.h"
#include "symbols/POISymbolBitmapCache.h"
#include "symbols/WaypointSymbolRegistry.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace wl::POIPackageConverter {

namespace {

const QString logTag = QStringLiteral("[POIPackageConverter] ");
// The log lines below spell this name out, so a change here has to be made there too.
const QString fallbackSymbol = QStringLiteral("Flag, Blue");
// The largest asset file the package store attaches.
constexpr qint64 maxHashedSoundSize = qint64(256) << 20;
const QString emDash = QStringLiteral(" \u2014 ");

QString describe(const std::exception& error)
{
    if (const auto* store = dynamic_cast<const POIPackageStoreError*>(&error))
        return store->errorDescription();
    return QString::fromUtf8(error.what());
}

// The failure is a std::exception: only those are caught into it.
QString describeFailure(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return describe(e);
    }
}

// exists() follows a link, so a link whose target is gone would pass for a free name; isSymLink()
// makes it count as taken.
bool existsAt(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Writes the bitmap into the package folder at once and refers to it by the name the store
// returns. A failure costs the point its own symbol, not the conversion.
POIPackageSymbolReference embedded(const QByteArray& bmp, const ParsedPOIWaypoint& point, const QUrl& packageURL)
{
    try {
        return POIPackageSymbolReference::packageEmbedded(
            POIPackageStore::embedSymbolBitmap(bmp, QStringLiteral("bmp"), packageURL));
    } catch (const std::exception& error) {
        printLine(logTag + QStringLiteral("symbol embedding failed for '") + point.name + QStringLiteral("': ")
            + describe(error) + emDash + QStringLiteral("falling back to standard 'Flag, Blue'"));
        return POIPackageSymbolReference::garminStandard(fallbackSymbol);
    }
}

// Tries the sources in a fixed order: the bitmap in the file's record, the picture file, the
// standard name, then the fallback. A source that does not convert to BMP gives way to the next.
// Once one has converted, the choice is final: if embedding it fails, embedded() returns the
// fallback and the point's symbol name is not tried.
POIPackageSymbolReference chooseSymbol(const ParsedPOIWaypoint& point, const QUrl& packageURL)
{
    if (point.symbolBitmapPayload()) {
        if (const auto bmp = BMPEncoder::bmpFromGPIBitmap(*point.symbolBitmapPayload()))
            return embedded(*bmp, point, packageURL);
    }
    if (point.symbolImageURL() && point.symbolImageURL()->isLocalFile()) {
        // The reason for a refusal is dropped, because the symbol name is still to be tried.
        QString ignored;
        if (const auto bytes = tryReadRegularFile(point.symbolImageURL()->toLocalFile(), maxSymbolPictureFileSize, ignored)) {
            if (const auto bmp = BMPEncoder::bmpFromImageData(*bytes))
                return embedded(*bmp, point, packageURL);
        }
    }
    if (!point.symbolName()) {
        printLine(logTag + QStringLiteral("no symbol for '") + point.name + QStringLiteral("'") + emDash
            + QStringLiteral("falling back to 'Flag, Blue'"));
        return POIPackageSymbolReference::garminStandard(fallbackSymbol);
    }
    if (WaypointSymbolRegistry::nameToIOPName().contains(point.symbolName()->trimmed()))
        return POIPackageSymbolReference::garminStandard(*point.symbolName());
    printLine(logTag + QStringLiteral("symbol '") + *point.symbolName() + QStringLiteral("' for '") + point.name
        + QStringLiteral("' is neither embedded nor standard") + emDash
        + QStringLiteral("falling back to 'Flag, Blue'"));
    return POIPackageSymbolReference::garminStandard(fallbackSymbol);
}

POIPackageWaypoint packageWaypoint(const ParsedPOIWaypoint& point, POIPackageSymbolReference symbol)
{
    POIPackageWaypoint waypoint;
    // A fresh id, under which convert() later finds the picture and sound meant for this waypoint.
    waypoint.id = QUuid::createUuid();
    waypoint.name = point.name;
    waypoint.coordinate = point.coordinate;
    waypoint.symbol = std::move(symbol);
    waypoint.comment = point.comment.toOptional();
    if (point.poiDescription())
        waypoint.description = point.poiDescription()->text;
    // Needs both the alert flag and a distance of at least 1: with 0.5 the waypoint gets no
    // distance, with 1 it keeps it.
    if (point.hasProximityAlert && point.proximityDistanceMeters && *point.proximityDistanceMeters >= 1)
        waypoint.proximityDistanceMeters = point.proximityDistanceMeters;
    return waypoint;
}

// Moves the finished package to the proposal or its first free variant; a name taken
// between the choice and the move is never replaced, the next free one is taken.
QUrl placeStaged(const QString& staging, const QString& proposalPath, const QString& folder)
{
    std::error_code ec;
    // Each round looks for a free name again, since the last one may have been taken since. Only
    // that case is tried again; a full disk or a missing permission would fail the same way each
    // time and throws at once.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QUrl destination = uniqueDestination(QUrl::fromLocalFile(proposalPath), folder);
        ec = FolderSwap::replace(destination.toLocalFile(), staging, FolderSwap::Expect::nothing);
        if (!ec)
            return destination;
        if (ec != std::errc::file_exists)
            throw POIPackageStoreError::fileSystemError(FolderSwap::describe(ec, destination.toLocalFile()));
    }
    // Reached only after eight names in a row were taken; the error is that of the last attempt.
    throw POIPackageStoreError::fileSystemError(FolderSwap::describe(ec, proposalPath));
}

QString pointsCount(qsizetype points)
{
    return points == 1 ? QStringLiteral("1 point") : QStringLiteral("%1 points").arg(points);
}

// What the file's points held that a package has no place for, counted by point.
QStringList notCarried(const QList<ParsedPOIWaypoint>& points)
{
    qsizetype addresses = 0;
    qsizetype contacts = 0;
    qsizetype furtherPictures = 0;
    qsizetype otherRecords = 0;
    for (const ParsedPOIWaypoint& point : points) {
        addresses += point.address() ? 1 : 0;
        contacts += point.contact() ? 1 : 0;
        // A point with four pictures adds one here, not three, as the line tells how many points
        // lost something.
        furtherPictures += point.images().size() > 1 ? 1 : 0;
        otherRecords += point.rawExtraRecords().isEmpty() ? 0 : 1;
    }
    QStringList lines;
    if (addresses > 0)
        lines.append(QStringLiteral("the addresses of ") + pointsCount(addresses));
    if (contacts > 0)
        lines.append(QStringLiteral("the contact data of ") + pointsCount(contacts));
    if (furtherPictures > 0)
        lines.append(QStringLiteral("the pictures after the first of ") + pointsCount(furtherPictures));
    if (otherRecords > 0)
        lines.append(QStringLiteral("other records of ") + pointsCount(otherRecords));
    return lines;
}

// Gives every std::exception from a save the same type, so that callers of convert() see a store
// error with the original text.
QCoro::Task<void> saveStep(POIPackageStore& store, const POIPackage& package, const QUrl& url)
{
    try {
        co_await store.save(package, url);
    } catch (const std::exception& error) {
        throw POIPackageStoreError::fileSystemError(describe(error));
    }
}

} // namespace

QCoro::Task<Conversion> convert(QUrl source, QUrl proposal)
{
    co_return co_await convert(std::move(source), std::move(proposal), POIPackageStore::shared());
}

// The URLs are copied into the coroutine, but the store is held by reference and has to live until
// the task has finished.
QCoro::Task<Conversion> convert(QUrl source, QUrl proposal, POIPackageStore& store)
{
    const QString sourcePath = source.toLocalFile();
    const QFileInfo sourceInfo(sourcePath);
    // Checked before anything is read or created, so a wrong file leaves no trace.
    if (sourceInfo.suffix().toLower() != QLatin1String("gpi"))
        throw POIPackageStoreError::invalidPackage(
            QStringLiteral("Source file does not have a .gpi extension: ") + sourceInfo.fileName());

    // Read and parse off the caller's thread: a navigator's POI file can be large.
    const POISymbolBitmapCache::Scope scope { POISymbolBitmapCache::Category::session,
        QUrl::fromLocalFile(QDir::cleanPath(sourceInfo.absoluteFilePath())) };
    // Holds copies of the path and scope, as it runs on another thread.
    auto parse = [sourcePath, scope]() -> GPIFileParser::Result {
        QFile file;
        // The parser reads the file opened here and does not open the path a second time, so what
        // was checked is what gets parsed.
        if (const std::optional<QString> refusal = openRegularFile(file, sourcePath))
            throw POIPackageStoreError::fileSystemError(GuardedReadError(sourcePath, *refusal).what());
        std::optional<GPIFileParser::Result> result = GPIFileParser::parseFile(file, scope);
        // No result means that reading failed, and the file has the reason. A file that was read
        // but cannot be used comes back as a result with unsupportedReason set, which is handled
        // after the await.
        if (!result)
            throw POIPackageStoreError::fileSystemError(file.errorString());
        return std::move(*result);
    };
    GPIFileParser::Result parsed = co_await runConcurrently(std::move(parse));
    // A scrambled or oversized file must not become an empty package that looks like a success.
    if (parsed.unsupportedReason)
        throw POIPackageStoreError::invalidPackage(QStringLiteral("Failed to parse GPI: ") + *parsed.unsupportedReason);

    const QString proposalPath = QDir::cleanPath(proposal.toLocalFile());
    const QString folder = QFileInfo(proposalPath).path();
    // The package is built under a hidden name of its own and takes its place only when it
    // is complete: a conversion that fails part-way leaves nothing in the folder.
    const FolderSwap::StagedItem staged(FolderSwap::stagingPath(proposalPath, QStringLiteral("convert")));
    const QUrl building = QUrl::fromLocalFile(staged.path());

    // The package's URL is the staging folder throughout; the final place is known only after the
    // move and goes into the result. The file type depends on the parsed points, so it is set
    // before makePoints empties them.
    POIPackage package;
    package.url = building;
    package.fileType = ParsedPOIWaypoint::anyHasAudio(parsed.waypoints, parsed.areaAlertByte)
        ? POIPackageFileType::tourGuide
        : POIPackageFileType::poi;
    package.categoryMode = POIPackageCategoryMode::named(sourceInfo.completeBaseName());
    // Saved once without points, before chooseSymbol() puts bitmaps into the same folder.
    co_await saveStep(store, package, building);

    Conversion conversion;
    // Both of these read the parsed points and so must come before makePoints, which clears them.
    conversion.pointShortfall = GPIFileParser::shortfall(parsed);
    conversion.notCarried = notCarried(parsed.waypoints);

    // Keeps the source files by waypoint id until the points are saved; the attaching itself is
    // done further down, through the store.
    QHash<QUuid, PendingAssets> pending;
    // The points' symbols are read and written into the package on the work pool: the caller
    // may be the window's thread. The job is awaited here, so what it refers to outlives it.
    auto makePoints = [&] {
        pending.reserve(parsed.waypoints.size());
        package.waypoints.reserve(parsed.waypoints.size());
        for (const ParsedPOIWaypoint& point : std::as_const(parsed.waypoints)) {
            if (point.address())
                printLine(logTag + QStringLiteral("dropped Address for '") + point.name + QStringLiteral("'"));
            if (point.contact())
                printLine(logTag + QStringLiteral("dropped Contact for '") + point.name + QStringLiteral("'"));
            if (!point.rawExtraRecords().isEmpty())
                printLine(logTag
                    + QStringLiteral("dropped %1 raw GPI extra record(s) for '").arg(point.rawExtraRecords().size())
                    + point.name + QStringLiteral("'"));
            POIPackageWaypoint waypoint = packageWaypoint(point, chooseSymbol(point, building));
            PendingAssets assets;
            // A waypoint takes one picture; notCarried() has counted the points that had more.
            if (!point.images().isEmpty())
                assets.imageURL = point.images().first();
            assets.audioURL = point.audioURL();
            pending.insert(waypoint.id, assets);
            package.waypoints.append(std::move(waypoint));
        }
        // The package holds all it needs of the points now.
        parsed.waypoints = {};
    };
    co_await runConcurrently(std::move(makePoints));
    // Puts the points on disk, still without pictures and sounds, before the first file is
    // attached.
    co_await saveStep(store, package, building);

    // Goes by index and copies the id and name, so that no reference into the list is held across
    // the awaits below, which hand the package to the store.
    for (qsizetype index = 0; index < package.waypoints.size(); ++index) {
        const QUuid id = package.waypoints[index].id;
        const QString name = package.waypoints[index].name;
        const PendingAssets assets = pending.value(id);
        if (assets.imageURL) {
            // A failed picture is logged and listed, and the point's sound is still tried. An
            // exception that is no std::exception is not caught here: it ends the conversion, and
            // the staging folder is removed with its owner.
            std::exception_ptr failure;
            try {
                // Pictures and sounds of the file were written by its read a moment ago,
                // into a folder of this program's own.
                co_await store.attachImage(id, GuardedPath(assets.imageURL->toLocalFile()), package);
            } catch (const std::exception&) {
                failure = std::current_exception();
            }
            if (failure) {
                printLine(logTag + QStringLiteral("image attach failed for '") + name + QStringLiteral("': ")
                    + describeFailure(failure));
                conversion.failures.append(describePOIPackageAssetFailure(name, POIPackageAsset::image, failure));
            }
        }
        if (assets.audioURL) {
            std::exception_ptr failure;
            try {
                co_await store.attachAudio(id, GuardedPath(assets.audioURL->toLocalFile()), package);
            } catch (const std::exception&) {
                failure = std::current_exception();
            }
            if (failure) {
                printLine(logTag + QStringLiteral("audio attach failed for '") + name + QStringLiteral("': ")
                    + describeFailure(failure));
                conversion.failures.append(describePOIPackageAssetFailure(name, POIPackageAsset::audio, failure));
            }
        }
    }
    // Brings the package on disk up to date after the last attachment; once moved, it is not
    // written again here.
    co_await saveStep(store, package, building);
    // The destination was free, so no old item is exchanged into the staging path, and the owner
    // of that path has nothing left to remove.
    conversion.url = placeStaged(staged.path(), proposalPath, folder);
    co_return conversion;
}

QString packageBaseName(QStringView text)
{
    // Room for the longer of the two suffixes: ".wlpoi" and ".gpi".
    constexpr qsizetype suffixBytes = 6;
    static const SafeFileNameRule rule { QStringLiteral("_"), 0, QStringLiteral("POI") };
    return safeFileBaseName(text, rule, suffixBytes);
}

std::optional<QString> proposedPackagePath(const QString& folder, const QString& source)
{
    // Only the last suffix goes: "Alps.v2.gpi" hands "Alps.v2" to packageBaseName(). There is no
    // path when joinInside() gives none.
    return joinInside(folder, packageBaseName(QFileInfo(source).completeBaseName()) + QStringLiteral(".wlpoi"));
}

QString packageLimitsNotice()
{
    // Names the same four kinds of loss that notCarried() counts, so the two have to change
    // together.
    return QStringLiteral("A package cannot hold everything a POI file can: the points' addresses and contact "
                          "data, pictures after the first of a point and other records of the file are not "
                          "carried over.");
}

QStringList leftOut(const Conversion& conversion)
{
    // Goes from the whole to the detail: missing points, kinds of data, then single files. The
    // list is empty when nothing was lost.
    QStringList lines;
    if (!conversion.pointShortfall.isEmpty())
        lines.append(QStringLiteral("Not every point went in: ") + conversion.pointShortfall);
    // For example: "A package cannot hold the addresses of 3 points, other records of 1 point;
    // they were left out."
    if (!conversion.notCarried.isEmpty())
        lines.append(QStringLiteral("A package cannot hold ") + conversion.notCarried.join(QStringLiteral(", "))
            + QStringLiteral("; they were left out."));
    lines.append(conversion.failures);
    return lines;
}

// Returns the proposal when its name is free, otherwise a numbered variant in the given folder:
// with "Alps.wlpoi" taken, "Alps 2.wlpoi", then "Alps 3.wlpoi". It only looks and reserves
// nothing, so the name can be taken before it is used; placeStaged() covers that by expecting
// nothing at the target.
QUrl uniqueDestination(const QUrl& proposal, const QString& folder)
{
    const QString proposalPath = QDir::cleanPath(proposal.toLocalFile());
    if (!existsAt(proposalPath))
        return proposal;
    const QFileInfo info(proposalPath);
    const QString base = info.completeBaseName();
    const QString ext = info.suffix();
    const QString dottedExt = ext.isEmpty() ? QString() : QLatin1Char('.') + ext;
    const QDir directory(folder);
    for (int n = 2; n <= 9999; ++n) {
        const QString candidate = directory.filePath(base + QLatin1Char(' ') + QString::number(n) + dottedExt);
        if (!existsAt(candidate))
            return QUrl::fromLocalFile(candidate);
    }
    // After 9999 a random UUID takes the number's place, and this name is not looked up, as a
    // clash is practically impossible.
    return QUrl::fromLocalFile(directory.filePath(base + QLatin1Char('-') + uuidText(QUuid::createUuid()) + dottedExt));
}

// Gives the SHA-256 of a local file as lower-case hex, or nothing when the file is refused, cannot
// be read or is over the limit of 256 × 1,048,576 = 268,435,456 bytes.
QCoro::Task<std::optional<QString>> contentHash(QUrl file)
{
    auto job = [file]() -> std::optional<QString> {
        if (!file.isLocalFile())
            return std::nullopt;
        // No sound larger than a package takes is worth comparing: it has no digest.
        QString ignored;
        const std::optional<QByteArray> digest
            = tryHashRegularFile(file.toLocalFile(), QCryptographicHash::Sha256, maxHashedSoundSize, ignored);
        if (!digest)
            return std::nullopt;
        return QString::fromLatin1(digest->toHex());
    };
    co_return co_await runConcurrently(std::move(job));
}

// Answers perFile, with the first waypoint's sound, only if every waypoint has a sound and all
// have the same content; in any other case perWaypoint and no URL. The package is taken by value
// because soundOf refers to it across the awaits. A package with a single waypoint whose sound can
// be hashed is perFile, as the loop then has nothing to compare.
QCoro::Task<std::pair<std::optional<QUrl>, POIPackageEditAudioMode>> prepareWaypointAssets(POIPackage package)
{
    using Result = std::pair<std::optional<QUrl>, POIPackageEditAudioMode>;
    const Result perWaypoint { std::nullopt, POIPackageEditAudioMode::perWaypoint };
    const auto soundOf = [&package](const POIPackageWaypoint& waypoint) -> std::optional<QUrl> {
        if (!waypoint.audioRelativePath)
            return std::nullopt;
        return package.assetURL(*waypoint.audioRelativePath);
    };
    if (package.waypoints.isEmpty())
        co_return perWaypoint;
    const auto firstSound = soundOf(package.waypoints.first());
    if (!firstSound)
        co_return perWaypoint;
    const auto firstDigest = co_await contentHash(*firstSound);
    if (!firstDigest)
        co_return perWaypoint;
    // Stops at the first sound that is missing or differs, so later files are not read: if the
    // third of ten differs, three are hashed.
    for (qsizetype index = 1; index < package.waypoints.size(); ++index) {
        const auto sound = soundOf(package.waypoints[index]);
        if (!sound)
            co_return perWaypoint;
        const auto digest = co_await contentHash(*sound);
        // A sound without a digest counts as different, since equal content cannot be shown for
        // it.
        if (!digest || *digest != *firstDigest)
            co_return perWaypoint;
    }
    co_return Result { firstSound, POIPackageEditAudioMode::perFile };
}

} // namespace wl::POIPackageConverter
