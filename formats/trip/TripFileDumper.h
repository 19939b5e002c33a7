#pragma once

#include <QByteArray>
#include <QString>

namespace wl {

// A readable dump of any .trip file for people: title, decoded header, and every
// top-level record with its decoded value, its locations and route handles, and its raw
// bytes as hex rows. It walks the bytes itself, so damaged or unfamiliar files are shown
// as far as they go; nothing it cannot interpret is an error. Progress is logged under
// the category "Wanderloom.TripFileDumper".
class TripFileDumper {
public:
    // Larger inputs are refused: no trip file comes near this, and the dump text is
    // several times the input.
    static constexpr qint64 maxInputSize = 16 * 1024 * 1024;

    // Reads the file at `path` through the trip file service's guarded read and dumps it.
    // Throws TripDumpError when the file cannot be read, is no regular file (a FIFO is
    // never waited on) or is larger than maxInputSize.
    static QString dump(const QString& path);

    // Dumps bytes already in memory; `path` names the file in the title and the log.
    // Throws TripDumpError when the bytes are larger than maxInputSize.
    static QString dumpBytes(const QByteArray& data, const QString& path);
};

} // namespace wl
