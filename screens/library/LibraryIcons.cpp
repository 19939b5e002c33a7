/*
 * Writes the icon names out by hand as one literal list, so the list does not follow the views by
 * itself: a view that takes up another icon needs that name added here as well.
 */
#include "screens/library/LibraryIcons.h"

namespace wl::LibraryIcons {

QStringList iconNames()
{
    return {
        QStringLiteral("folder"),
        QStringLiteral("folder.fill"),
        QStringLiteral("folder.badge.plus"),
        QStringLiteral("doc.text"),
        QStringLiteral("chevron.right"),
        QStringLiteral("chevron.down"),
        QStringLiteral("square.and.arrow.down"),
        QStringLiteral("tray.and.arrow.up"),
        QStringLiteral("trash"),
        QStringLiteral("mappin.and.ellipse"),
        QStringLiteral("point.topright.arrow.triangle.backward.to.point.bottomleft.scurvepath.fill"),
        QStringLiteral("shoeprints.fill"),
        QStringLiteral("exclamationmark.triangle"),
    };
}

} // namespace wl::LibraryIcons
