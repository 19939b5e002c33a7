#pragma once

#include <QColor>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The icon set for the file manager's views, by the names the screens use.
class FileManagerIcons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit FileManagerIcons(QObject* parent = nullptr);

    // The icon's resource URL, or an empty URL for a name the set lacks.
    Q_INVOKABLE QUrl url(const QString& name) const;

    // A colour the views name: "blue", "teal", "accent", "secondary" or "primary" (the
    // last three follow the given palette, the desktop's light or dark one).
    Q_INVOKABLE QColor color(const QString& name, const QVariant& palette) const;

    // Every icon name the file manager's views use.
    static QStringList iconNames();
};

} // namespace wl
