#include "screens/filemanager/FileManagerIcons.h"

#include "symbols/IconSet.h"

namespace wl {

FileManagerIcons::FileManagerIcons(QObject* parent)
    : QObject(parent)
{
}

QUrl FileManagerIcons::url(const QString& name) const
{
    return IconSet::iconURL(name).value_or(QUrl());
}

QColor FileManagerIcons::color(const QString& name, const QVariant& palette) const
{
    if (name == u"blue")
        return QColor(0, 122, 255);
    if (name == u"white")
        return QColor(Qt::white);
    if (name == u"teal")
        return QColor(48, 176, 199);
    const QObject* colours = palette.value<QObject*>();
    const auto role = [&](const char* property, QColor fallback) {
        const QVariant value = colours ? colours->property(property) : QVariant();
        return value.canConvert<QColor>() ? value.value<QColor>() : fallback;
    };
    if (name == u"accent")
        return role("highlight", QColor(0, 122, 255));
    if (name == u"secondary")
        return role("placeholderText", QColor(128, 128, 128));
    return role("windowText", QColor(0, 0, 0));
}

QStringList FileManagerIcons::iconNames()
{
    return {
        QStringLiteral("folder.fill"),
        QStringLiteral("point.topright.arrow.triangle.backward.to.point.bottomleft.scurvepath.fill"),
        QStringLiteral("location.north.line.fill"),
        QStringLiteral("mappin.circle.fill"),
        QStringLiteral("paintpalette.fill"),
        QStringLiteral("doc.fill"),
        QStringLiteral("chevron.left"),
        QStringLiteral("chevron.right"),
        QStringLiteral("exclamationmark.triangle"),
        QStringLiteral("sdcard"),
        QStringLiteral("mappin"),
        QStringLiteral("shoeprints.fill"),
        QStringLiteral("square.grid.2x2"),
        QStringLiteral("xmark.circle.fill"),
    };
}

} // namespace wl
