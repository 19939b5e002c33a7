/*
 * Converts in two steps: the waypoints become import entries held in memory, then the GPI writer
 * encodes the whole list at once. build and entry are thin fronts for buildReporting and
 * makeEntry, so both routes treat a waypoint alike. Sounds are read here, while pictures and
 * symbol bitmaps are handed on as locations. Entry number i belongs to waypoint number i, which is
 * how a picture failure from the writer finds its waypoint name.
 */
#include "formats/poi/POIPackageGPIBuilder.h"

#include "formats/gpi/GPIBuildError.h"
#include "platform/GuardedImageRead.h"
#include "platform/SafePath.h"
#include "platform/StandardOutput.h"
#include "platform/UuidText.h"
#include "symbols/CustomSymbolStore.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace wl {

namespace {

// Filled in when a waypoint has no distance of its own; the alert flag is off in that case.
const qint64 defaultAlertDistanceMeters = 500;

} // namespace

POIPackageGPIBuilder::Environment POIPackageGPIBuilder::defaultEnvironment(
    std::shared_ptr<const WaypointSymbolRegistry> symbols)
{
    return Environment { QString(), GPIFileBuilder(GPIFileBuilder::defaultEnvironment(std::move(symbols))),
        [](const QString& line) { printLine(line); } };
}

POIPackageGPIBuilder::POIPackageGPIBuilder(Environment environment)
    : m_environment(std::move(environment))
{
}

void POIPackageGPIBuilder::log(const QString& line) const
{
    if (m_environment.log)
        m_environment.log(line);
}

QCoro::Task<QByteArray> POIPackageGPIBuilder::build(POIPackage package) const
{
    Built built = co_await buildReporting(std::move(package));
    co_return std::move(built.bytes);
}

// The package is taken by value so that it lives in the coroutine frame: its waypoints are looked
// up again after the writer's co_await, when a caller's object might be gone.
QCoro::Task<POIPackageGPIBuilder::Built> POIPackageGPIBuilder::buildReporting(POIPackage package) const
{
    // Checked first so that no sound is read for a file that cannot be written.
    if (package.waypoints.isEmpty())
        throw GPIBuildError::noEntries();

    Built result;
    QList<POIImportEntry> entries;
    entries.reserve(package.waypoints.size());
    for (const POIPackageWaypoint& waypoint : std::as_const(package.waypoints)) {
        QString audioFailure;
        POIImportEntry made = makeEntry(waypoint, package, &audioFailure);
        // An empty sound is read, but the writer has nothing to put in for it.
        if (waypoint.audioRelativePath && made.audioData && made.audioData->isEmpty())
            audioFailure = QStringLiteral("The file is empty.");
        // A missing array means the read failed and audioFailure holds why; an empty one means a
        // file of 0 bytes, whose reason was set just above. A waypoint without a sound path is no
        // loss and is not listed.
        if (waypoint.audioRelativePath && (!made.audioData || made.audioData->isEmpty()))
            result.leftOut.append(
                { waypoint.name, POIPackageLeftOutFile::Kind::sound, *waypoint.audioRelativePath, audioFailure });
        // Appended even when the sound was lost, so the point still goes in and entries keeps the
        // same indexes as package.waypoints.
        entries.append(std::move(made));
    }
    const auto [categoryName, perSymbol] = categorySettings(package.categoryMode);
    GPIFileBuilder::Built built = co_await m_environment.writer.buildReporting(categoryName, entries, perSymbol);
    // Each number in imagesLeftOut is the index of an entry and so of a waypoint: 2 names the
    // third one. value(i) gives an empty reason should the list of reasons be shorter.
    for (qsizetype i = 0; i < built.imagesLeftOut.size(); ++i) {
        const POIPackageWaypoint& waypoint = package.waypoints[built.imagesLeftOut[i]];
        result.leftOut.append({ waypoint.name, POIPackageLeftOutFile::Kind::picture,
            waypoint.imageRelativePath.value_or(QString()), built.imageLeftOutReasons.value(i) });
    }
    result.bytes = std::move(built.bytes);
    co_return result;
}

POIImportEntry POIPackageGPIBuilder::entry(const POIPackageWaypoint& waypoint, const POIPackage& package) const
{
    return makeEntry(waypoint, package, nullptr);
}

POIImportEntry POIPackageGPIBuilder::makeEntry(
    const POIPackageWaypoint& waypoint, const POIPackage& package, QString* audioFailure) const
{
    POIImportEntry entry;
    entry.id = waypoint.id;
    entry.kind = POIPointKind::waypoint;
    // The package's own files are read only inside it: a link in it leads nowhere else.
    const QString folder = package.url.toLocalFile();
    if (waypoint.imageRelativePath) {
        entry.imageURL = package.assetURL(*waypoint.imageRelativePath);
        entry.imageInside = folder;
    }
    entry.audioData = readAudio(waypoint, package, audioFailure);
    auto [symbol, bitmap] = symbolText(waypoint.symbol, package);
    entry.symbol = std::move(symbol);
    // Only a bitmap of the package itself is tied to the package folder; a library picture comes
    // from the symbol store's directory instead.
    if (waypoint.symbol.kind() == POIPackageSymbolReference::Kind::packageEmbedded)
        entry.bitmapPayloadInside = folder;
    entry.bitmapPayloadURL = std::move(bitmap);
    // No distance gives off with 500, a distance of 0 gives off with 0, and 200 gives on with 200.
    entry.proximityAlertEnabled = waypoint.proximityDistanceMeters && *waypoint.proximityDistanceMeters > 0;
    entry.proximityAlertDistanceMeters = waypoint.proximityDistanceMeters.value_or(defaultAlertDistanceMeters);
    entry.name = waypoint.name;
    entry.coordinate = waypoint.coordinate;
    entry.includeInExport = true;
    entry.comment = waypoint.comment;
    entry.description = waypoint.description;
    return entry;
}

// Returns nothing both for a waypoint without a sound and for a failed read; callers tell them
// apart by audioRelativePath, and failure is written only in the second case.
std::optional<QByteArray> POIPackageGPIBuilder::readAudio(
    const POIPackageWaypoint& waypoint, const POIPackage& package, QString* failure) const
{
    if (!waypoint.audioRelativePath)
        return std::nullopt;
    // Every failed read leaves through here, so the log line and the reason handed back carry the
    // same text.
    const auto fail = [&](const QString& path, const QString& reason) {
        if (failure)
            *failure = reason;
        log(QStringLiteral("[POIPackageGPIBuilder] audio read failed for '") + waypoint.name + QStringLiteral("' (")
            + path + QStringLiteral("): ") + reason);
        return std::nullopt;
    };
    const auto url = package.assetURL(*waypoint.audioRelativePath);
    if (!url)
        return fail(*waypoint.audioRelativePath, QStringLiteral("The path leads out of the package folder."));
    const QString path = url->toLocalFile();
    if (!QFileInfo::exists(path))
        return fail(path, QStringLiteral("The file does not exist."));
    QString reason;
    std::optional<QByteArray> bytes
        = tryReadRegularFile({ path, package.url.toLocalFile() }, maximumAudioFileSize, reason);
    if (!bytes) {
        // The size case is recognised by its text, so both calls must be given the same limit. 16
        // * 1024 * 1024 divided by 1024 * 1024 gives "larger than 16 MB".
        if (reason == fileTooLargeReason(maximumAudioFileSize))
            reason = QStringLiteral("The file is larger than %1 MB.").arg(maximumAudioFileSize / (1024 * 1024));
        return fail(path, reason);
    }
    return std::move(*bytes);
}

std::pair<QString, std::optional<QUrl>> POIPackageGPIBuilder::symbolText(
    const POIPackageSymbolReference& symbol, const POIPackage& package) const
{
    switch (symbol.kind()) {
    case POIPackageSymbolReference::Kind::garminStandard:
        return { *symbol.standardName(), std::nullopt };
    case POIPackageSymbolReference::Kind::libraryCustom: {
        const QUuid id = *symbol.customSymbolId();
        CustomSymbolStore::Options options;
        options.storageDirectory = m_environment.customSymbolsDirectory;
        const CustomSymbolStore store(options);
        const QUrl png = store.pngURL(id);
        const QString text = QStringLiteral("Custom:") + uuidText(id);
        if (QFileInfo::exists(png.toLocalFile()))
            return { text, png };
        log(QStringLiteral("[POIPackageGPIBuilder] No Library PNG for ") + uuidText(id)
            + QStringLiteral("; GPI builder falls back to default."));
        return { text, std::nullopt };
    }
    case POIPackageSymbolReference::Kind::packageEmbedded:
        // A name that is not one plain file name gets no file; the writer then falls back.
        return { QStringLiteral("Package:") + *symbol.packageFileName(), package.symbolFileURL(symbol) };
    }
    return { *symbol.standardName(), std::nullopt };
}

QStringList POIPackageGPIBuilder::unreadableSymbolFiles(const POIPackage& package) const
{
    const QString folder = package.url.toLocalFile();
    QStringList lines;
    QSet<QString> asked;
    for (const POIPackageWaypoint& waypoint : package.waypoints) {
        // A name that is not one plain file name never named a file; any other names one in
        // the "symbols" folder, which a link may have led out of the package.
        const std::optional<QString> name = waypoint.symbol.packageFileName();
        if (!name || safeComponent(*name) != *name)
            continue;
        const QString path = folder + QStringLiteral("/symbols/") + *name;
        // Ten waypoints with one shared symbol file ask the file system once and give at most one
        // line.
        if (asked.contains(path))
            continue;
        asked.insert(path);
        if (const std::optional<QString> refusal = regularFileRefusal({ path, folder }, maxSymbolPictureFileSize))
            lines.append(QString::fromStdString(GuardedReadError(path, *refusal).what()));
    }
    return lines;
}

// Surrounding blanks are cut, so " Fuel " becomes "Fuel", and a name of blanks alone becomes "POI"
// but stays one category. The per-symbol mode also returns "POI", with the flag set.
std::pair<QString, bool> POIPackageGPIBuilder::categorySettings(const POIPackageCategoryMode& mode)
{
    if (!mode.isNamed())
        return { QStringLiteral("POI"), true };
    const QString name = mode.name().trimmed();
    return { name.isEmpty() ? QStringLiteral("POI") : name, false };
}

} // namespace wl
