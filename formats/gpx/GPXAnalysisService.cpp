#include "formats/gpx/GPXAnalysisService.h"

#include "formats/gpx/GPXAnalysisParser.h"
#include "formats/gpx/GPXFileLimits.h"
#include "formats/gpx/GPXFileReadError.h"
#include "formats/gpx/GPXImportParserError.h"
#include "platform/ApplicationEnd.h"
#include "platform/GuardedFileRead.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QFile>

#include <cmath>

namespace wl {

GPXAnalysisService::GPXAnalysisService(const Settings& settings)
    : m_settings(settings)
{
}

double GPXAnalysisService::coordinateTolerance(const Settings& settings)
{
    const auto value = settings.number(SettingsKeys::importCoordinateTolerance);
    if (!value || !(*value > 0) || !std::isfinite(*value))
        return defaultToleranceMetres;
    return *value;
}

QCoro::Task<GPXAnalysisResult> GPXAnalysisService::analyze(QUrl fileUrl)
{
    // Settings belong to the caller's thread, so the tolerance is read before the hop.
    const double tolerance = coordinateTolerance(m_settings);
    auto job = [fileUrl, tolerance] {
        // No one waits for an analysis once the application ends.
        const EndableRead endable;
        const QString path = fileUrl.isLocalFile() ? fileUrl.toLocalFile() : fileUrl.path();
        GuardedFileStream file(maxGPXFileSize);
        if (const std::optional<QString> refusal = file.openFile(path))
            throw GPXFileReadError(path, *refusal);
        // Streamed from the file, so a large ride is never held in memory whole, and never
        // read past the GPX files' limit, however long the file keeps growing.
        try {
            return GPXAnalysisParser(fileUrl.fileName(), tolerance).parse(file);
        } catch (const GPXImportParserError&) {
            // A read failure part-way looks like a truncated document to the XML reader;
            // the stream says what really happened.
            if (file.refusal())
                throw GPXFileReadError(path, *file.refusal());
            throw;
        }
    };
    co_return co_await m_executor.run(std::move(job));
}

} // namespace wl
