/*
 * Turns what the wizard session has selected into GPX files on disk. writeGPX is where it comes
 * together: it derives one base name, filters waypoints, routes and tracks through the selection
 * methods, has WizardGPXWriter produce the bytes and writes them atomically. The session is only
 * read; each selection is a new list in the configuration's order. The import destination decides
 * both the file naming and the extensions flag, and a write error leaves writeGPX as an exception.
 */
#include "import/WizardImportExecutor.h"

#include "model/GPXImportSession.h"
#include "platform/AtomicFileWrite.h"
#include "platform/SafeFileName.h"
#include "import/WizardGPXWriter.h"
#include "import/WizardImportFileError.h"

#include <QDir>

namespace wl {

namespace {

using namespace Qt::StringLiterals;

// The URL is appended only after the write succeeded, so the list never names the file that
// failed.
void writeFile(QList<QUrl>& written, const QString& directory, const QString& fileName, const QByteArray& bytes)
{
    const QString path = QDir(directory).filePath(fileName);
    if (const auto error = writeFileAtomically(path, bytes))
        throw WizardImportFileError(fileName, *error);
    written.append(QUrl::fromLocalFile(path));
}

} // namespace

QList<GPXImportWaypoint> WizardImportExecutor::selectedWaypoints(const GPXImportSession& session)
{
    QList<GPXImportWaypoint> selected;
    const auto& config = session.waypointConfiguration();
    if (!config || !config->isEnabled || !config->exportAsWaypoints)
        return selected;
    for (const GPXImportWaypoint& waypoint : config->waypoints) {
        if (!waypoint.shouldImport)
            continue;
        // A waypoint stays out unless a case below takes it.
        bool taken = false;
        switch (waypoint.sourceType) {
        case WaypointSourceType::standalone:
            taken = config->includeStandaloneWaypoints;
            break;
        case WaypointSourceType::routePointVia:
            // Points of a route need two switches: with includeRoutePoints off, a via point is
            // left out even when includeViaPoints is on.
            taken = config->includeRoutePoints && config->includeViaPoints;
            break;
        case WaypointSourceType::routePointShaping:
            taken = config->includeRoutePoints && config->includeShapingPoints;
            break;
        }
        if (taken)
            selected.append(waypoint);
    }
    return selected;
}

// The flag is passed as a pointer to member, so one loop serves each kind of route output. A route
// needs both the flag and shouldImport.
QList<GPXImportRoute> WizardImportExecutor::routesExportedAs(
    const GPXImportSession& session, bool GPXImportRoute::*exportFlag)
{
    QList<GPXImportRoute> selected;
    if (const auto& config = session.routeConfiguration()) {
        for (const GPXImportRoute& route : config->routes) {
            if (route.shouldImport && route.*exportFlag)
                selected.append(route);
        }
    }
    return selected;
}

QList<GPXImportRoute> WizardImportExecutor::selectedRoutes(const GPXImportSession& session)
{
    return routesExportedAs(session, &GPXImportRoute::exportAsGPXRoute);
}

QList<GPXImportTrack> WizardImportExecutor::selectedTracks(const GPXImportSession& session)
{
    QList<GPXImportTrack> selected;
    if (const auto& config = session.trackConfiguration()) {
        for (const GPXImportTrack& track : config->tracks) {
            // Unlike routes, tracks have no export flag to pass here; shouldImport alone decides.
            if (track.shouldImport)
                selected.append(track);
        }
    }
    return selected;
}

QString WizardImportExecutor::importBaseName(const GPXImportSession& session)
{
    if (session.importName() && !session.importName()->isEmpty())
        return baseFileName(*session.importName());
    if (session.sourceFileURL()) {
        QString base = session.sourceFileURL()->fileName();
        // Only the last extension is cut: "tour.day1.gpx" gives "tour.day1". A file named just
        // ".gpx" leaves nothing and ends at "import" below.
        const qsizetype dot = base.lastIndexOf(u'.');
        if (dot >= 0)
            base.truncate(dot);
        if (!base.isEmpty())
            return baseFileName(base);
    }
    return u"import"_s;
}

QString WizardImportExecutor::gpxFileName(const QString& baseName, QStringView suffix, ImportDestination destination)
{
    QString name = baseName;
    name += suffix;
    name += ".gpx"_L1;
    return destination == ImportDestination::library ? name : navigatorGPXName(name);
}

QList<QUrl> WizardImportExecutor::writeGPX(
    const GPXImportSession& session, GPXDestinationSettings::FileSplitting fileSplitting, const QString& directory)
{
    const QString base = importBaseName(session);
    const ImportDestination destination = session.importDestination();
    // Only a navigator detected as zumoXT turns this off; without a device identity it is on.
    const bool tripExtensionsV2
        = !session.deviceIdentity() || session.deviceIdentity()->detectedType != GarminDeviceType::zumoXT;
    const bool ownExtensions = session.importDestination() == ImportDestination::library;
    const QList<GPXImportWaypoint> waypoints = selectedWaypoints(session);
    const QList<GPXImportRoute> routes = selectedRoutes(session);
    const QList<GPXImportTrack> tracks = selectedTracks(session);
    // Both stay empty when the session has no parsed document, and the writer is then called
    // without them.
    std::optional<QString> openTag;
    std::optional<GPXImportMetadata> metadata;
    if (const auto& document = session.parsedDocument()) {
        openTag = document->gpxOpenTag;
        metadata = document->metadata;
    }

    QList<QUrl> written;
    // Each kind gets its own document, with empty lists for the other two. If the track file
    // fails, the waypoint and route files are already on disk.
    if (fileSplitting == GPXDestinationSettings::FileSplitting::perContentType) {
        if (!waypoints.isEmpty()) {
            writeFile(written, directory, gpxFileName(base, u"-waypoints", destination),
                WizardGPXWriter::documentBytes(
                    openTag, metadata, base, waypoints, {}, {}, tripExtensionsV2, u" - Waypoints"_s, ownExtensions));
        }
        if (!routes.isEmpty()) {
            writeFile(written, directory, gpxFileName(base, u"-route", destination),
                WizardGPXWriter::documentBytes(
                    openTag, metadata, base, {}, routes, {}, tripExtensionsV2, u" - Route"_s, ownExtensions));
        }
        if (!tracks.isEmpty()) {
            writeFile(written, directory, gpxFileName(base, u"-track", destination),
                WizardGPXWriter::documentBytes(
                    openTag, metadata, base, {}, {}, tracks, tripExtensionsV2, u" - Track"_s, ownExtensions));
        }
        return written;
    }
    // Without this check an empty selection would still write a GPX file with no content.
    if (waypoints.isEmpty() && routes.isEmpty() && tracks.isEmpty())
        return written;
    // The combined file has neither a name suffix nor the extra text, such as " - Route", that the
    // split files pass.
    writeFile(written, directory, gpxFileName(base, u"", destination),
        WizardGPXWriter::documentBytes(
            openTag, metadata, base, waypoints, routes, tracks, tripExtensionsV2, std::nullopt, ownExtensions));
    return written;
}

} // namespace wl
