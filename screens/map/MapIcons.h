#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The application's icon set for the map's views: icons by the names the map uses
// ("magnifyingglass", "location.fill", ...), black on transparent for the views to tint.
class MapIcons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit MapIcons(QObject* parent = nullptr);

    // The icon's resource URL, or an empty URL for a name the set lacks.
    Q_INVOKABLE QUrl url(const QString& name) const;

    // Every icon name the map's views and markers use.
    static QStringList iconNames();
};

} // namespace wl
