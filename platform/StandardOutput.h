#pragma once

#include <QString>

namespace wl {

// Writes one bracketed log line ("[Component] ...") to standard output, the place riders
// and support read the application's own log lines from. The line and its line feed are
// written in one call so that lines of different threads never interleave.
void printLine(const QString& line);

} // namespace wl
