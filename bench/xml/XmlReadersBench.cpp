// The two readers of small XML files, a map theme (.kmtf) and a navigator's
// GarminDevice.xml, on crafted files of 256 KB and 1 MB: one element carrying tens of
// thousands of attributes. A time that grows 4x more than the file from 256 KB to 1 MB
// shows a quadratic path.
//
//   bench_xml_readers [--write-crafted=<folder>] [--read=<theme|device>:<path>] [benchmark options]
//
// --write-crafted saves the crafted files; --read reads one file once and exits, for the
// time and peak memory of a whole process (/usr/bin/time -v). The theme reader logs a few
// lines per read to standard output: run with `| grep -v '^\[Theme\]'`.

#include "bench/SaveFile.h"
#include "device/DeviceIdentityError.h"
#include "device/GarminDeviceXMLParser.h"
#include "themes/ThemeFileParser.h"
#include "themes/ThemeFileParserError.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstring>

using namespace wl;

namespace {

// ` a0="0" a1="1" ...` up to about `size` bytes.
QByteArray attributes(qint64 size)
{
    QByteArray out;
    out.reserve(size + 32);
    for (int i = 0; out.size() < size; ++i)
        out += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + '"';
    return out;
}

// A theme whose one style carries the attributes before its field.
QByteArray themeFlood(qint64 size)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GARMIN_MAP_THEME><PRESENTATION><STYLELIST><STYLE"
        + attributes(size) + " field=\"road\"><COLOR><PRIMARY day=\"#010203\" night=\"#040506\"/></COLOR></STYLE>"
        + "</STYLELIST></PRESENTATION></GARMIN_MAP_THEME>\n";
}

// A device description whose Device element carries the attributes.
QByteArray deviceFlood(qint64 size)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Device" + attributes(size)
        + "><Model><Description>zumo XT2</Description></Model><Id>3923456789</Id></Device>\n";
}

bool readTheme(const QByteArray& bytes)
{
    try {
        const std::optional<ThemeDocument> document = ThemeFileParser::parse(bytes);
        return document && document->styles.size() == 1;
    } catch (const ThemeFileParserError&) {
        return false;
    }
}

bool readDevice(const QByteArray& bytes)
{
    try {
        GarminDeviceXMLParser parser;
        return parser.parse(bytes, QDateTime::currentDateTimeUtc()).deviceId == u"3923456789";
    } catch (const DeviceIdentityError&) {
        return false;
    }
}

void BM_ThemeAttributeFlood(benchmark::State& state)
{
    const QByteArray file = themeFlood(state.range(0));
    for (auto _ : state) {
        if (!readTheme(file))
            state.SkipWithError("the theme should read");
    }
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_ThemeAttributeFlood)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_DeviceAttributeFlood(benchmark::State& state)
{
    const QByteArray file = deviceFlood(state.range(0));
    for (auto _ : state) {
        if (!readDevice(file))
            state.SkipWithError("the description should read");
    }
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_DeviceAttributeFlood)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const char* equals = std::strchr(argv[i], '=');
        const QString value = QString::fromLocal8Bit(equals ? equals + 1 : "");
        if (std::strncmp(argv[i], "--write-crafted=", 16) == 0) {
            for (qint64 size : { qint64(256) * 1024, qint64(1024) * 1024 }) {
                if (!bench::saveFile(QDir(value).filePath(QStringLiteral("theme-flood-%1k.kmtf").arg(size / 1024)), themeFlood(size))
                    || !bench::saveFile(QDir(value).filePath(QStringLiteral("device-flood-%1k.xml").arg(size / 1024)),
                        deviceFlood(size)))
                    return 1;
            }
            return 0;
        }
        if (std::strncmp(argv[i], "--read=", 7) == 0) {
            const QString kind = value.section(u':', 0, 0);
            QFile in(value.section(u':', 1));
            if (!in.open(QIODevice::ReadOnly))
                return 1;
            const QByteArray bytes = in.readAll();
            return (kind == u"theme" ? readTheme(bytes) : readDevice(bytes)) ? 0 : 1;
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
