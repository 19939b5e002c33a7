#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The icons of the settings window and the preparation sheet, from the application's one
// icon set, by the names the views use.
class SettingsIcons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit SettingsIcons(QObject* parent = nullptr);

    // The icon's resource URL, or an empty URL for a name the set lacks.
    Q_INVOKABLE QUrl url(const QString& name) const;

    // Every icon name the views of this module use.
    static QStringList iconNames();
};

} // namespace wl
