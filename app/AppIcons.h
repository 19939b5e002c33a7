#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The icon set for QML: the views ask for icons by the names the screens use.
class AppIcons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit AppIcons(QObject* parent = nullptr);

    // The icon's resource URL, or an empty URL for a name the set lacks.
    Q_INVOKABLE QUrl url(const QString& name) const;

    // Every icon name the window frame's views use.
    static QStringList frameIconNames();
};

} // namespace wl
