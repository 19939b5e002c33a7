#pragma once

#include "mtp/DravonExport.h"

#include <QString>

#include <functional>

namespace dravon {

// Where Dravon's bracketed diagnostic lines go: one call per line, without the newline.
using LineSink = std::function<void(const QString& line)>;

// Standard output, one whole line per write, so lines of different threads never interleave.
DRAVON_EXPORT LineSink standardOutputSink();

} // namespace dravon
