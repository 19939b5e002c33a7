// Writes the files scripts/frame-gaps.sh drives the app with, from the benchmarks' own
// generators, into the folder given:
//   Large.gpi                 50,000 points (the POI library's benchmark file)
//   Rides/ride-NNNN.gpx       a folder of 2,000 files of about 20 KB (the GPX library's)
//   Long-ride.gpx             about 50 MB: 1,000 waypoints, 50 routes, one track of 500,000 points
//   Route-40000.gpx           one route of 40,000 points winding through the Alps
#include "bench/library/FolderGPXFile.h"
#include "bench/librarypoi/LargeGPIFile.h"
#include "bench/wizard/WizardFiles.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLatin1Char>
#include <QString>

#include <cmath>
#include <cstdio>
#include <exception>

namespace {

constexpr int folderFileCount = 2000;
constexpr int rideTrackPoints = 500000;
constexpr int routePoints = 40000;

QByteArray longRoute()
{
    QByteArray gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"bench\">\n"
                     "<rte><name>Route 40000</name>\n";
    for (int i = 0; i < routePoints; ++i) {
        const double t = double(i) / routePoints;
        gpx += QStringLiteral("<rtept lat=\"%1\" lon=\"%2\"><name>Point %3</name></rtept>\n")
                   .arg(46.0 + 1.5 * std::sin(t * 40.0) + 0.01 * std::sin(t * 9000.0), 0, 'f', 7)
                   .arg(6.0 + 8.0 * t + 0.01 * std::cos(t * 7000.0), 0, 'f', 7)
                   .arg(i)
                   .toUtf8();
    }
    gpx += "</rte>\n</gpx>\n";
    return gpx;
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    try {
        const QDir folder(QString::fromLocal8Bit(argv[1]));
        if (!folder.mkpath(QStringLiteral("Rides")))
            throw std::runtime_error("cannot make the folders");
        wl::bench::writeLargeGPI(folder.filePath(QStringLiteral("Large.gpi")));
        for (int i = 0; i < folderFileCount; ++i)
            wl::bench::writeSmallGPX(
                folder.filePath(QStringLiteral("Rides/ride-%1.gpx").arg(i, 4, 10, QLatin1Char('0'))), i);
        write(folder.filePath(QStringLiteral("Long-ride.gpx")), wl::bench::largeFile(rideTrackPoints));
        write(folder.filePath(QStringLiteral("Route-40000.gpx")), longRoute());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
