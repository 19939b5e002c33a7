/*
 * Returns a list of icon names kept by hand and built anew on each call; nothing here looks an
 * icon up, so a misspelt name shows only when a caller checks the list against the icon set.
 */
#include "screens/settings/SettingsIcons.h"

namespace wl::SettingsIcons {

QStringList iconNames()
{
    return { QStringLiteral("map"), QStringLiteral("arrow.triangle.turn.up.right.diamond"),
        QStringLiteral("doc.badge.gearshape"), QStringLiteral("slider.horizontal.3"), QStringLiteral("mappin.circle"),
        QStringLiteral("arrow.up.forward.app"), QStringLiteral("mappin.square"), QStringLiteral("arrow.clockwise"),
        QStringLiteral("trash"), QStringLiteral("externaldrive.badge.questionmark"),
        QStringLiteral("externaldrive.badge.checkmark"), QStringLiteral("checkmark.circle.fill"),
        QStringLiteral("xmark.circle.fill"), QStringLiteral("lock.open.fill"), QStringLiteral("car.fill"),
        QStringLiteral("checkmark.shield") };
}

} // namespace wl::SettingsIcons
