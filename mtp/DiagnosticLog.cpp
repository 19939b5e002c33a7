/*
 * Writes each line as UTF-8 in a single fwrite, then flushes so it appears at once.
 */
#include "mtp/DiagnosticLog.h"

#include <cstdio>

namespace dravon {

LineSink standardOutputSink()
{
    return [](const QString& line) {
        const QByteArray bytes = line.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fflush(stdout);
    };
}

} // namespace dravon
