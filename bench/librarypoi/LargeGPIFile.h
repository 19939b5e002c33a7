#pragma once

// The GPI file of 50,000 points the POI library is measured with (written by the
// application's GPI writer), for the benchmarks and for scripts/frame-gaps.sh: a grid of
// `perRow` points a row, `step` degrees apart.
#include "formats/gpi/GPIFileBuilder.h"
#include "symbols/WaypointSymbolRegistry.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace wl::bench {

constexpr int largeGPIPointCount = 50000;

inline void writeLargeGPI(const QString& path, int pointCount = largeGPIPointCount, int perRow = 500, double step = 0.002)
{
    QList<wl::POIImportEntry> entries;
    entries.reserve(pointCount);
    const QStringList symbols { QStringLiteral("Flag, Blue"), QStringLiteral("Restaurant"), QStringLiteral("Gas Station"),
        QStringLiteral("Lodging") };
    for (int i = 0; i < pointCount; ++i) {
        wl::POIImportEntry entry;
        entry.name = QStringLiteral("Point of interest %1").arg(i);
        entry.coordinate = { 45.0 + (i % perRow) * step, 6.0 + (i / perRow) * step };
        entry.symbol = symbols.at(i % symbols.size());
        if (i % 7 == 0)
            entry.comment = QStringLiteral("Open daily");
        entries.append(entry);
    }
    const auto registry = std::make_shared<const wl::WaypointSymbolRegistry>();
    const wl::GPIFileBuilder builder(wl::GPIFileBuilder::defaultEnvironment(registry));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(builder.buildNow(QStringLiteral("Bench"), entries, false)) < 0)
        throw std::runtime_error("cannot write the benchmark file");
}

} // namespace wl::bench
