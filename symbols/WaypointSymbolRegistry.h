#pragma once

#include "model/PointOfInterestCategory.h"
#include "symbols/WaypointRole.h"
#include "symbols/WaypointSymbolCatalogue.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QString>
#include <QUrl>

#include <array>
#include <functional>
#include <mutex>
#include <optional>

namespace wl {

// The navigator's waypoint symbols as names, codes, bitmap names and pictures, and the
// resolution of a waypoint's symbol reference to a picture file.
//
// The tables are fixed and shared (static). Pictures come from one registry object that
// the application keeps for the whole run: the built-in set (the application's own
// pictures, the default) or the set extracted from the navigator maker's app, chosen by
// the user default "symbolSource" at every lookup. A picture missing from the extracted
// set falls back to the built-in one. Lookups never fail: anything missing gives
// nothing. Every function may be called from any thread.
class WaypointSymbolRegistry {
public:
    // Put in place of an empty or unknown symbol name wherever a catalogue name must be written.
    static QString defaultSymbolName() { return QStringLiteral("Flag, Blue"); }
    static QString customReferencePrefix() { return QStringLiteral("Custom:"); }
    static QString packageReferencePrefix() { return QStringLiteral("Package:"); }

    // Display name → bitmap name; a text is a catalogue name exactly when it is a key.
    static const QHash<QString, QString>& nameToIOPName();
    static const QHash<qint64, QString>& codeToIOPName();

    // A small icon name of the application's icon set for any symbol name; never empty.
    static QString sfSymbolName(const QString& symbolName);
    // The waypoint symbol for a place found by the map's place search.
    static QString symbolName(std::optional<PointOfInterestCategory> category);

    // A picture URL as a path that QFile and QImage read (":/…" for built-in pictures).
    static QString filePath(const QUrl& url);

    struct Sources {
        // The current value of the user default "symbolSource"; read at every lookup.
        std::function<QString()> symbolSource;
        // Where extracted pictures live; nothing when there is no library folder.
        std::optional<QString> garminSymbolsDirectory;
        QString customSymbolsDirectory;
        // The built-in pictures, named by bitmap or marker name followed by ".png".
        QString resourceDirectory;
    };
    // The application's places and the user defaults.
    static Sources defaultSources();

    explicit WaypointSymbolRegistry(Sources sources = defaultSources());

    std::optional<QString> garminSymbolsDirectory() const { return m_sources.garminSymbolsDirectory; }
    // The extracted picture of a bitmap name, when its file exists.
    std::optional<QUrl> extractedImageURL(const QString& iopName) const;
    std::optional<QImage> imageForIOPName(const QString& iopName) const;
    std::optional<QImage> imageForSymbolName(const QString& displayName) const;
    std::optional<QUrl> imageURLForSymbolName(const QString& displayName) const;
    // A built-in picture named by its file (without ".png"), read on every call.
    std::optional<QImage> resourceImage(const QString& name) const;
    std::optional<QImage> routePointMarkerImage(WaypointRole role) const;
    // The built-in marker picture of a role, when the application has one.
    std::optional<QUrl> routePointMarkerURL(WaypointRole role) const;
    // "Package:<file>" (inside the package folder's "symbols" folder), "Custom:<UUID>"
    // (the custom symbol's picture) or a catalogue name. The file need not exist.
    std::optional<QUrl> resolveImage(const QString& reference, const std::optional<QString>& packageFolder) const;

    // Forgets the extracted pictures read so far; the symbol settings call it whenever
    // the extracted set or the choice of set changes.
    void clearExtractedImageCache() const;

private:
    bool usesExtractedSet() const;
    QUrl resourceURL(const QString& name) const;
    const QHash<QString, QImage>& resourceImages() const;
    const std::array<std::optional<QImage>, 4>& routePointMarkers() const;

    Sources m_sources;
    mutable std::once_flag m_resourceImagesOnce;
    mutable QHash<QString, QImage> m_resourceImages;
    mutable std::once_flag m_markersOnce;
    mutable std::array<std::optional<QImage>, 4> m_markers;
    mutable QMutex m_extractedLock;
    mutable QHash<QString, QImage> m_extractedImageCache;
};

} // namespace wl
