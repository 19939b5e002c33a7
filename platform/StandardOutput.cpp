/*
 * Encodes the line as UTF-8 and flushes at once, so piped output is not held back.
 */
#include "platform/StandardOutput.h"

#include <QByteArray>

#include <cstdio>

namespace wl {

void printLine(const QString& line)
{
    QByteArray bytes = line.toUtf8();
    bytes.append('\n');
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace wl
