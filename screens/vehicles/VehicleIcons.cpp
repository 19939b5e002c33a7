/*
 * Returns a fixed list of names, built anew on each call. Nothing collects them from the screens,
 * so an icon added to a screen has to be added here by hand too.
 */
#include "screens/vehicles/VehicleIcons.h"

namespace wl::VehicleIcons {

QStringList iconNames()
{
    return {
        QStringLiteral("car.fill"),
        QStringLiteral("checkmark.circle.fill"),
        QStringLiteral("cube"),
        QStringLiteral("cube.transparent"),
        QStringLiteral("paintbrush"),
        QStringLiteral("photo"),
        QStringLiteral("folder"),
        QStringLiteral("folder.fill"),
        QStringLiteral("square.and.arrow.down"),
        QStringLiteral("tray.and.arrow.down"),
        QStringLiteral("tray.and.arrow.up"),
        QStringLiteral("xmark.circle.fill"),
        QStringLiteral("chevron.right"),
    };
}

} // namespace wl::VehicleIcons
