/*
 * Gives QML an icon's URL and a tint colour, the tint being either fixed or read from the palette
 * object passed in, with no state kept between calls.
 */
#include "screens/common/AppIcons.h"

#include "symbols/IconSet.h"

namespace wl {

AppIcons::AppIcons(QObject* parent)
    : QObject(parent)
{
}

QUrl AppIcons::url(const QString& name) const
{
    return IconSet::iconURL(name).value_or(QUrl());
}

QColor AppIcons::tint(const QString& name, const QVariant& palette) const
{
    if (name == u"blue")
        return QColor(0, 122, 255);
    if (name == u"white")
        return QColor(Qt::white);
    if (name == u"teal")
        return QColor(48, 176, 199);
    const QObject* colours = palette.value<QObject*>();
    // A variant holding no QObject, or a property that cannot convert to a colour, gives the
    // fallback.
    const auto role = [&](const char* property, QColor fallback) {
        const QVariant value = colours ? colours->property(property) : QVariant();
        return value.canConvert<QColor>() ? value.value<QColor>() : fallback;
    };
    if (name == u"accent")
        return role("highlight", QColor(0, 122, 255));
    if (name == u"secondary")
        return role("placeholderText", QColor(128, 128, 128));
    // Any name not matched above ends here, "primary" included.
    return role("windowText", QColor(0, 0, 0));
}

} // namespace wl
