#pragma once

// The files of the folder of 2,000 GPX files the library is measured with (about 20 KB each:
// a route and a track), for the benchmark and for scripts/frame-gaps.sh.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <stdexcept>

namespace wl::bench {

inline void writeSmallGPX(const QString& path, int number)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the benchmark file");
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"bench\" "
                      "xmlns=\"http://www.topografix.com/GPX/1/1\">\n<rte><name>Route "
        + QByteArray::number(number) + "</name>\n";
    for (int i = 0; i < 20; ++i)
        text += QStringLiteral("<rtept lat=\"%1\" lon=\"%2\"/>\n")
                    .arg(46.0 + number * 0.001 + i * 0.0005, 0, 'f', 6)
                    .arg(8.0 + i * 0.0005, 0, 'f', 6)
                    .toUtf8();
    text += "</rte>\n<trk><name>Ride</name><trkseg>\n";
    for (int i = 0; text.size() < 20 * 1024; ++i)
        text += QStringLiteral("<trkpt lat=\"%1\" lon=\"%2\"><ele>%3</ele></trkpt>\n")
                    .arg(46.0 + number * 0.001 + i * 0.00001, 0, 'f', 6)
                    .arg(8.0 + i * 0.00001, 0, 'f', 6)
                    .arg(500 + i % 700)
                    .toUtf8();
    text += "</trkseg></trk>\n</gpx>\n";
    file.write(text);
}

} // namespace wl::bench
