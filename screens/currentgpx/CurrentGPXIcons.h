#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The icon set for the routes and waypoints views, by the names the screens use.
class CurrentGPXIcons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit CurrentGPXIcons(QObject* parent = nullptr);

    // The icon's resource URL, or an empty URL for a name the set lacks.
    Q_INVOKABLE QUrl url(const QString& name) const;

    // Every fixed icon name the routes and waypoints views use.
    static QStringList iconNames();
};

} // namespace wl
