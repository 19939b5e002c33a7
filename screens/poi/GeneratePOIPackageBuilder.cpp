/*
 * Builds a package in a staging folder and moves it into place as the last step. The rows become
 * waypoints, a first save writes them, then pictures, sounds and library symbols are added one at
 * a time, and a second save writes the package as those steps left it. Errors fall into two kinds:
 * one from a single picture, sound or symbol is caught and becomes a failure line, while one from
 * a save or the final move ends the whole build. The final name may differ from the requested one,
 * so callers must use the returned URL.
 */
#include "screens/poi/GeneratePOIPackageBuilder.h"

#include "device/GarminDeviceServiceError.h"
#include "formats/poi/FolderSwap.h"
#include "formats/poi/POIPackageAssetFailure.h"
#include "formats/poi/POIPackageStore.h"
#include "model/POIPackage.h"
#include "model/POIPackageStoreError.h"
#include "platform/StandardOutput.h"
#include "platform/UuidText.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace wl {

namespace {

const QString logTag = QStringLiteral("[GeneratePOIPackageBuilder] ");
const QString emDash = QString::fromUtf8(" \u2014 ");

// Works only inside a catch block, where there is a current exception to describe.
QString errorText()
{
    return errorDescription(std::current_exception());
}

} // namespace

QUrl GeneratePOIPackageBuilder::placeUnderFreeName(const QString& staging, const QUrl& proposal)
{
    // Cleaning drops a trailing slash, which would otherwise leave the file name empty.
    const QString proposalPath = QDir::cleanPath(proposal.toLocalFile());
    const QFileInfo info(proposalPath);
    const QDir folder = info.dir();
    // Only the last suffix is split off: "My.Trip.wlpoi" is numbered as "My.Trip 2.wlpoi".
    const QString base = info.completeBaseName();
    const QString dottedExt = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();

    // Every name already in the folder, in lower case, so that "poi.wlpoi" counts as taken
    // beside "POI.wlpoi" even on a disk that tells the two apart.
    QSet<QString> taken;
    for (const QString& name : folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        taken.insert(name.toLower());

    // The move refuses a name that exists (in any case on a case-insensitive disk), so a
    // name made meanwhile by someone else is passed over, never replaced.
    auto place = [&](const QString& name) -> bool {
        if (taken.contains(name.toLower()))
            return false;
        const QString path = folder.filePath(name);
        const std::error_code ec = FolderSwap::replace(path, staging, FolderSwap::Expect::nothing);
        if (!ec)
            return true;
        // Systems differ in which of these two they report when a folder is in the way.
        if (ec == std::errc::file_exists || ec == std::errc::directory_not_empty)
            return false;
        throw POIPackageStoreError::fileSystemError(FolderSwap::describe(ec, path));
    };
    if (place(info.fileName()))
        return QUrl::fromLocalFile(folder.filePath(info.fileName()));
    // With "POI.wlpoi" and "poi 2.wlpoi" present, the package becomes "POI 3.wlpoi".
    for (int n = 2; n <= 9999; ++n) {
        const QString name = base + u' ' + QString::number(n) + dottedExt;
        if (place(name))
            return QUrl::fromLocalFile(folder.filePath(name));
    }
    const QString name = base + u'-' + uuidText(QUuid::createUuid()) + dottedExt;
    if (place(name))
        return QUrl::fromLocalFile(folder.filePath(name));
    throw POIPackageStoreError::fileSystemError(
        QStringLiteral("Could not put the package in place in ") + folder.path());
}

POIPackageSymbolReference GeneratePOIPackageBuilder::symbolReference(const QString& text)
{
    const QString trimmed = text.trimmed();
    static const QString custom = QStringLiteral("Custom:");
    // The prefix is matched with its exact case, after outer spaces are trimmed; the log line
    // quotes the text as it came.
    if (trimmed.startsWith(custom)) {
        const std::optional<QUuid> uuid = parseUuid(QStringView(trimmed).mid(custom.size()));
        if (uuid)
            return POIPackageSymbolReference::libraryCustom(*uuid);
        printLine(logTag + QStringLiteral("symbol '") + text + QStringLiteral("' has malformed UUID after 'Custom:'")
            + emDash + QStringLiteral("falling back to 'Flag, Blue'"));
        return POIPackageSymbolReference::garminStandard(QStringLiteral("Flag, Blue"));
    }
    return POIPackageSymbolReference::fromEncoded(trimmed);
}

// A coroutine, so its arguments are taken by value to stay alive across each co_await. The store
// is a bare pointer and must outlive the task.
QCoro::Task<GeneratePOIPackageBuilder::Output> GeneratePOIPackageBuilder::build(QList<GeneratePOIEntry> rows,
    POIFileType fileType, POICategoryMode categoryMode, QString categoryName, QHash<QUuid, QUrl> audioMap,
    QUrl packageURL, Progress progress, POIPackageStore* store, Subject subject, Source source)
{
    if (rows.isEmpty())
        throw POIPackageStoreError::invalidPackage(QStringLiteral("Cannot build a POI package with zero entries."));
    auto report = [&progress](const QString& text) {
        if (progress)
            progress(text);
    };
    const auto sourceOf = [&source](const QUrl& url) { return source ? source(url) : GuardedPath(url.toLocalFile()); };

    // Stays in scope until the function ends, so the staged path is held through both saves and
    // the final move.
    const FolderSwap::StagedItem staged(
        FolderSwap::stagingPath(QDir::cleanPath(packageURL.toLocalFile()), QStringLiteral("generate")));
    POIPackage package;
    package.url = QUrl::fromLocalFile(staged.path());
    package.fileType = fileType == POIFileType::tourGuide ? POIPackageFileType::tourGuide : POIPackageFileType::poi;
    if (categoryMode == POICategoryMode::perSymbolType) {
        package.categoryMode = POIPackageCategoryMode::perSymbolType();
    } else {
        // A name of spaces alone counts as none and becomes "POI".
        const QString name = categoryName.trimmed();
        package.categoryMode = POIPackageCategoryMode::named(name.isEmpty() ? QStringLiteral("POI") : name);
    }

    report(QStringLiteral("Writing package…"));

    struct Pending {
        std::optional<QUrl> imageURL;
        std::optional<QUrl> audioURL;
    };
    // Keyed by the id of the new waypoint, not of the row, because the loop that attaches files
    // walks the package.
    QHash<QUuid, Pending> pending;
    package.waypoints.reserve(rows.size());
    for (const GeneratePOIEntry& row : std::as_const(rows)) {
        POIPackageWaypoint waypoint;
        waypoint.name = row.name;
        waypoint.coordinate = row.coordinate;
        waypoint.symbol = symbolReference(row.symbol);
        waypoint.comment = row.comment;
        waypoint.description = row.poiDescription;
        // A distance below 1 is left out, so such a point is written without an alert even when
        // its switch is on.
        if (row.proximityAlertEnabled && row.proximityAlertDistanceMeters >= 1)
            waypoint.proximityDistanceMeters = row.proximityAlertDistanceMeters;
        Pending assets { row.imageURL, std::nullopt };
        // Sounds come from the map alone, looked up by the row's id; the row's own audioURL is not
        // read here.
        if (const auto audio = audioMap.constFind(row.id); audio != audioMap.constEnd())
            assets.audioURL = *audio;
        pending.insert(waypoint.id, assets);
        package.waypoints.append(std::move(waypoint));
    }
    // Writes the points before any file is attached to them.
    co_await store->save(package, package.url);

    int imageTotal = 0;
    int audioTotal = 0;
    // Counted ahead, so that the first progress line can already say "1/3".
    for (const Pending& assets : std::as_const(pending)) {
        imageTotal += assets.imageURL ? 1 : 0;
        audioTotal += assets.audioURL ? 1 : 0;
    }

    Output output;
    output.pointCount = int(package.waypoints.size());
    int imageCount = 0;
    int audioCount = 0;
    QSet<QUuid> handledSymbols;
    for (qsizetype index = 0; index < package.waypoints.size(); ++index) {
        // The id and name are copied, so that no reference into the waypoint list is held while
        // the store works on the package.
        const QUuid id = package.waypoints[index].id;
        const QString name = package.waypoints[index].name;
        const QString subjectName = subject ? subject(id, name) : name;
        const Pending assets = pending.value(id);
        if (assets.imageURL) {
            // Raised before the attempt, so a picture that fails still counts and the progress
            // ends at the total.
            ++imageCount;
            report(QStringLiteral("Attaching image %1/%2…").arg(imageCount).arg(imageTotal));
            std::exception_ptr failure;
            try {
                co_await store->attachImage(id, sourceOf(*assets.imageURL), package);
            } catch (...) {
                // Kept beyond the handler, because both the log line and the failure line are made
                // from it. Catching everything here lets the sound and the remaining points go on.
                failure = std::current_exception();
            }
            if (failure) {
                printLine(logTag + QStringLiteral("image attach failed for '") + name + QStringLiteral("': ")
                    + errorDescription(failure));
                output.failures.append(describePOIPackageAssetFailure(subjectName, POIPackageAsset::image, failure));
            }
        }
        if (assets.audioURL) {
            ++audioCount;
            report(QStringLiteral("Attaching audio %1/%2…").arg(audioCount).arg(audioTotal));
            std::exception_ptr failure;
            try {
                co_await store->attachAudio(id, sourceOf(*assets.audioURL), package);
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                printLine(logTag + QStringLiteral("audio attach failed for '") + name + QStringLiteral("': ")
                    + errorDescription(failure));
                output.failures.append(describePOIPackageAssetFailure(subjectName, POIPackageAsset::audio, failure));
            }
        }
        const std::optional<QUuid> custom = package.waypoints[index].symbol.customSymbolId();
        if (custom && !handledSymbols.contains(*custom)) {
            // Marked before the attempt, so a symbol shared by three points is embedded once, and
            // if that fails it is reported once, under the first point's name.
            handledSymbols.insert(*custom);
            report(QStringLiteral("Embedding library symbol…"));
            std::optional<QString> failure;
            try {
                co_await store->embedLibrarySymbol(*custom, package);
            } catch (...) {
                // The text must be taken here, as the current exception is gone once the handler
                // ends.
                failure = errorText();
            }
            if (failure) {
                printLine(logTag + QStringLiteral("library symbol embed failed for ") + uuidText(*custom)
                    + QStringLiteral(": ") + *failure + emDash + QStringLiteral("leaving reference unembedded"));
                output.failures.append(subjectName + QStringLiteral(": symbol (") + *failure + u')');
            }
        }
    }

    report(QStringLiteral("Finalising package…"));
    // Must come after the last attachment and before the move, so that the folder is complete when
    // it gets its visible name.
    co_await store->save(package, package.url);
    output.url = placeUnderFreeName(staged.path(), packageURL);
    co_return output;
}

} // namespace wl
