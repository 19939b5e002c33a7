#pragma once

#include "symbols/WaypointSymbolRegistry.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace wl {

// What the picture of a POI symbol reference is: a "Package:<file>" reference draws the
// PNG or BMP file of that name in the open package's "symbols" folder, "Custom:<UUID>" the
// custom symbol's PNG, a catalogue name the catalogue's picture; anything that yields no
// picture falls back to an icon of the app's set chosen from keywords of the name. The
// prefixes are exact ("custom:" is no custom reference) and the UUID is read untrimmed.
// Nothing fails: every reference gives something to draw. Safe on any thread.
namespace POISymbolThumbnail {

enum class Kind { packageImage, customImage, catalogueImage, icon };

struct Picture {
    Kind kind = Kind::icon;
    // The picture file (packageImage, customImage) or the catalogue's picture URL.
    QUrl file;
    // The icon of the app's set (kind icon).
    QString iconName;
};

struct Sources {
    const WaypointSymbolRegistry* registry = nullptr;
    QString customSymbolsDirectory;
};

// `packageFolder`: the open package's folder, or nothing.
Picture resolve(const QString& symbolName, const std::optional<QString>& packageFolder, const Sources& sources);

} // namespace POISymbolThumbnail

// The thumbnails' source of pictures for QML: one per engine, serving package and list
// symbol files through its image provider ("image://wlpoisymbols/..."), so BMP files get
// their magenta made transparent and files come from the shared 64-picture cache.
class POISymbolThumbnails : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static QString providerId() { return QStringLiteral("wlpoisymbols"); }

    // Not default-constructible: Qt 6.4 would make the singleton with a default constructor
    // and never call create(), which registers the image provider.
    explicit POISymbolThumbnails(QObject* parent);
    ~POISymbolThumbnails() override;
    static POISymbolThumbnails* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    // {source: the picture's URL (empty when an icon stands in), iconName: the icon's name,
    // reload: whether the file is read again at every showing (custom symbols, which change
    // in place)} of a reference; `packageURL` is the open package's folder or empty.
    Q_INVOKABLE QVariantMap picture(const QString& symbolName, const QUrl& packageURL) const;
    // A point's own symbol file (PNG or BMP) as an image URL, or empty when it gives no picture.
    Q_INVOKABLE QUrl symbolFile(const QUrl& file) const;

    // The provider's URL of a local PNG or BMP file, read following no link out of the folder
    // `inside` where one is given.
    static QUrl providerURL(const QUrl& file, const QString& inside = {});

private:
    void ensureProvider() const;

    std::unique_ptr<WaypointSymbolRegistry> m_registry;
    QString m_customSymbolsDirectory;
};

} // namespace wl
