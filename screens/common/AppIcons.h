#pragma once

#include <QColor>
#include <QObject>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The app's one icon set for QML: every view asks for its icons by the names the screens use.
class AppIcons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit AppIcons(QObject* parent = nullptr);

    // The icon's resource URL, or an empty URL for a name the set lacks.
    Q_INVOKABLE QUrl url(const QString& name) const;

    // The tint of an icon by name: "blue", "white", "teal", or "accent", "secondary" and
    // "primary", which follow the given palette (the desktop's light or dark one).
    Q_INVOKABLE QColor tint(const QString& name, const QVariant& palette) const;
};

} // namespace wl
