#pragma once

#include "symbols/WaypointRole.h"
#include "symbols/WaypointSymbolRegistry.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace wl {

// The pictures the map's markers show instead of their glyphs: the navigator's waypoint
// symbols (by catalogue name, by bitmap name or by code through the registry), the
// application's own pictures by file name, the route-point flags and the symbol files of
// points of interest.
//
// A lookup answers with an "image://" URL that the map's image provider (MapSymbolImageProvider)
// serves from this object, or with an empty URL when there is no picture, so the marker keeps
// its glyph. Each picture is read once and kept, so drawing never decodes a file; when the
// chosen symbol set (the user default "symbolSource") changes, `refresh` forgets the pictures
// and the URLs change with it, so nothing shows a picture of the set no longer chosen.
// Lookups run on the GUI thread, except `forPOIFile`, which (like `image`, called from the
// image provider's thread) is safe on any thread: the pictures of points of interest are
// looked up where their markers are made, off the GUI thread. One looked up on the window's
// thread that was not read yet is read on the work pool, the marker keeping its glyph
// meanwhile; the receivers given to notifyOnArrival are told when it is there.
class MapSymbolPictures : public std::enable_shared_from_this<MapSymbolPictures> {
public:
    static QString providerId() { return QStringLiteral("wlmapsymbols"); }

    explicit MapSymbolPictures(WaypointSymbolRegistry::Sources sources = WaypointSymbolRegistry::defaultSources());

    // Reads the chosen symbol set once before a round of lookups.
    void refresh();

    QUrl forSymbolName(const QString& displayName);
    QUrl forIOPName(const QString& iopName);
    // A picture among the application's own, by file name without ".png".
    QUrl forResource(const QString& name);
    QUrl forRole(WaypointRole role);
    // A point of interest's symbol file (PNG, or BMP with magenta transparent).
    QUrl forPOIFile(const QUrl& file);

    // The picture of an id as the provider receives it (the URL after "image://<provider>/").
    std::optional<QImage> image(const QString& id);

    // Calls `arrived` on the window's thread, while `receiver` lives, each time a picture read
    // aside for a lookup on the window's thread has come: a lookup now finds it.
    void notifyOnArrival(QObject* receiver, std::function<void()> arrived);

private:
    enum class Kind { symbolName, iopName, resource, role, poiFile };
    QUrl lookUp(Kind kind, const QString& key);
    std::optional<QImage> load(Kind kind, const QString& key) const;

    WaypointSymbolRegistry m_registry;
    std::function<QString()> m_symbolSource;
    QString m_source;
    std::atomic<int> m_generation = 0;
    mutable QMutex m_lock;
    // By id; a null image remembers that there is no picture.
    QHash<QString, QImage> m_images;
    // The ids being read aside, and who is told when one comes.
    QSet<QString> m_reading;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_arrivals;

    void readAside(const QString& id);
};

} // namespace wl
