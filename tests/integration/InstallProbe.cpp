// Installed beside the app (bin/) by the installed-layout test: finds Dravon through its run
// path, lets Dravon's default runtime find the engine library, scans and lists the top folder
// of the first storage. Prints one JSON line with what it found and where the libraries came
// from; any failure ends it with status 1 and the reason on standard error.
#include "mtp/MTPConfiguration.h"
#include "mtp/MTPDeviceMonitor.h"
#include "mtp/MTPSession.h"
#include "tests/support/AwaitTask.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <exception>

namespace {

// The file each library was mapped from, by its name's start.
QString mappedFrom(const QByteArray& fileNamePrefix)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash >= 0 && line.mid(line.lastIndexOf('/') + 1).startsWith(fileNamePrefix))
            return QFile::decodeName(line.mid(slash));
    }
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <download folder>\n", argv[0]);
        return 2;
    }
    try {
        const QString downloads = QFile::decodeName(argv[1]);
        auto monitor = dravon::MTPDeviceMonitor::create(downloads);
        const std::vector<dravon::MTPDevice> devices = wl::test::awaitTask(monitor->scanOnce());
        QJsonArray names;
        for (const dravon::MTPDevice& device : devices)
            names.append(device.name());
        QJsonArray top;
        if (!devices.empty()) {
            dravon::MTPSession session(downloads, nullptr);
            for (const dravon::MTPFile& file : wl::test::awaitTask(session.getRootFiles(devices.front())))
                top.append(file.name());
            wl::test::awaitTask(session.disconnect());
        }
        const QJsonObject result{{"engine", mappedFrom("libdazudoda.so")},
                                 {"dravon", mappedFrom("libdravon.so")},
                                 {"devices", names},
                                 {"root", top}};
        std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "probe failed: %s\n", error.what());
        return 1;
    }
}
