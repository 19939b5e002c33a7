#pragma once

#include "model/GPXAnalysisResult.h"
#include "platform/SerialExecutor.h"

#include <QUrl>

#include <QCoro/QCoroTask>

namespace wl {

class Settings;

// Analyses GPX files for the import wizard, one at a time and away from the caller's
// thread. Holds no state of its own.
class GPXAnalysisService {
public:
    static constexpr double defaultToleranceMetres = 10.0;

    explicit GPXAnalysisService(const Settings& settings);

    // The analysis of a local file, with the tolerance of the user's settings. Throws
    // GPXFileReadError when the file cannot be read (before any parsing) and
    // GPXImportParserError when it is not well-formed XML.
    QCoro::Task<GPXAnalysisResult> analyze(QUrl fileUrl);

    // import.coordinateTolerance, or 10 metres when it is missing or not above 0.
    static double coordinateTolerance(const Settings& settings);

private:
    const Settings& m_settings;
    SerialExecutor m_executor { QStringLiteral("GPXAnalysisService") };
};

} // namespace wl
