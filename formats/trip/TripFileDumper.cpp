#include "formats/trip/TripFileDumper.h"

#include "formats/trip/TripDumpError.h"
#include "formats/trip/TripDumpWriter.h"

#include <QFile>
#include <QFileInfo>

namespace wl {

QString TripFileDumper::dump(const QString& path)
{
    const QString fileName = QFileInfo(path).fileName();
    qCInfo(lcTripFileDumper).noquote() << QStringLiteral("[%1] Starting dump").arg(fileName);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TripDumpError(QStringLiteral("%1: %2").arg(path, file.errorString()));
    // One byte past the limit tells an oversized file (or an endless device) apart.
    const QByteArray data = file.read(maxInputSize + 1);
    if (file.error() != QFileDevice::NoError)
        throw TripDumpError(QStringLiteral("%1: %2").arg(path, file.errorString()));
    if (data.size() > maxInputSize)
        throw TripDumpError(QStringLiteral("%1 is too large to be a trip file (more than %2 MiB).")
                                .arg(fileName, QString::number(maxInputSize / (1024 * 1024))));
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
