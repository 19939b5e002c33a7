#pragma once

#include "model/GPXDestinationSettings.h"
#include "model/GPXImportRoute.h"
#include "model/GPXImportTrack.h"
#include "model/GPXImportWaypoint.h"
#include "platform/CancellationToken.h"
#include "screens/import/WizardImportProgress.h"
#include "screens/import/WizardImportResult.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace wl {

class GPXImportSession;

// Carries out a prepared wizard import. So far: the GPX files of an import, read from the
// session alone and written synchronously on the caller's thread.
class WizardImportExecutor {
public:
    // Receives each progress report of an import, on the GUI thread.
    using ProgressSink = std::function<void(const WizardImportProgress&)>;

    // Carries out the import prepared in `session` and delivers it: to the library, to the
    // mounted navigator volume `volumeURL`, or over MTP when `isMTPSource`. Never throws:
    // every outcome is a result. Stops at its next checkpoint once `cancellation` is cancelled.
    static QCoro::Task<WizardImportResult> execute(std::shared_ptr<GPXImportSession> session,
        std::optional<QUrl> volumeURL, bool isMTPSource, ProgressSink progress, CancellationToken cancellation);

    // Writes the import's GPX output into `directory`: one file named after the base name,
    // or one per kind of content ("-waypoints.gpx", "-route.gpx", "-track.gpx", in that
    // order, a kind with nothing selected gets none). Returns the files written, in order;
    // empty when nothing is selected. Each file is written whole or not at all. Throws
    // WizardImportFileError at the first file that cannot be written; files written
    // before it stay.
    static QList<QUrl> writeGPX(
        const GPXImportSession& session, GPXDestinationSettings::FileSplitting fileSplitting, const QString& directory);

    // The items that go into GPX output, in the order of the step configurations.
    static QList<GPXImportWaypoint> selectedWaypoints(const GPXImportSession& session);
    static QList<GPXImportRoute> selectedRoutes(const GPXImportSession& session);
    static QList<GPXImportTrack> selectedTracks(const GPXImportSession& session);

    // The base of the GPX file names: the import name made safe by baseFileName, else the
    // source file's name without its extension, else "import". Always one path component.
    static QString gpxBaseName(const GPXImportSession& session);
};

} // namespace wl
