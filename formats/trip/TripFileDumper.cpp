#include "formats/trip/TripFileDumper.h"

#include "formats/trip/TripDumpError.h"
#include "formats/trip/TripDumpWriter.h"
#include "formats/trip/TripFileService.h"
#include "formats/trip/TripFileServiceError.h"

#include <QFileInfo>

namespace wl {

QString TripFileDumper::dump(const QString& path)
{
    const QString fileName = QFileInfo(path).fileName();
    qCInfo(lcTripFileDumper).noquote() << QStringLiteral("[%1] Starting dump").arg(fileName);
    // The file may be anything the user pointed at: the guarded read never waits on a FIFO
    // or device and reads no more than the dump accepts.
    QByteArray data;
    try {
        data = TripFileService::readTripFile(path, maxInputSize);
    } catch (const TripFileServiceError& error) {
        throw TripDumpError(error.description());
    }
    return TripDumpWriter(data, QFileInfo(path).absoluteFilePath()).run();
}

QString TripFileDumper::dumpBytes(const QByteArray& data, const QString& path)
{
    const QString fileName = QFileInfo(path).fileName();
    qCInfo(lcTripFileDumper).noquote() << QStringLiteral("[%1] Starting dump").arg(fileName);
    if (data.size() > maxInputSize)
        throw TripDumpError(QStringLiteral("%1 is too large to be a trip file (more than %2 MiB).")
                                .arg(fileName, QString::number(maxInputSize / (1024 * 1024))));
    return TripDumpWriter(data, path).run();
}

} // namespace wl
