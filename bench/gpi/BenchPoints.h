#pragma once

// The points both GPI benchmarks work on: `count` points in `categoryCount` categories,
// drawing two symbol pictures (written into `folder`), with comments on every third point
// and proximity alerts on every fourth. Points lie on a grid `rowLength` points wide.

#include "model/POIImportEntry.h"
#include "symbols/WaypointSymbolRegistry.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QList>
#include <QUrl>

namespace wl::bench {

inline QList<POIImportEntry> makeBenchPoints(const QString& folder, int count, int categoryCount, int rowLength)
{
    const QString pictures[2]
        = { QDir(folder).filePath(QStringLiteral("fuel.png")), QDir(folder).filePath(QStringLiteral("camp.png")) };
    for (int i = 0; i < 2; ++i) {
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        for (int y = 8; y < 56; ++y)
            for (int x = 8; x < 56; ++x)
                image.setPixelColor(x, y, QColor::fromHsv((x * 5 + y * 3 + i * 90) % 360, 200, 220));
        image.save(pictures[i]);
    }
    QStringList symbols = WaypointSymbolRegistry::nameToIOPName().keys();
    symbols.sort();
    // Each point a little off the grid, so that no two coincide.
    const double jitter = 0.01 / count;
    QList<POIImportEntry> entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        POIImportEntry entry;
        entry.name = QStringLiteral("Point %1").arg(i);
        entry.coordinate = { 45.0 + (i % rowLength) * 0.01 + i * jitter, 7.0 + (i / rowLength) * 0.01 };
        entry.symbol = symbols[i % categoryCount];
        entry.bitmapPayloadURL = QUrl::fromLocalFile(pictures[i % 2]);
        if (i % 3 == 0)
            entry.comment = QStringLiteral("Comment of point %1").arg(i);
        if (i % 4 == 0) {
            entry.proximityAlertEnabled = true;
            entry.proximityAlertDistanceMeters = 100 + i % 900;
        }
        entries.append(entry);
    }
    return entries;
}

} // namespace wl::bench
