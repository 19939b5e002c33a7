/*
 * Returns a fixed, hand-kept list of icon names. Nothing here derives it from the screens, so an
 * icon added to or dropped from a screen has to be changed here as well.
 */
#include "screens/themes/ThemeIcons.h"

namespace wl::ThemeIcons {

QStringList iconNames()
{
    return {
        QStringLiteral("paintpalette"),
        QStringLiteral("paintpalette.fill"),
        QStringLiteral("pencil"),
        QStringLiteral("doc.on.doc"),
        QStringLiteral("tray.and.arrow.down"),
        QStringLiteral("tray.and.arrow.up"),
        QStringLiteral("xmark.circle.fill"),
        QStringLiteral("xmark"),
        QStringLiteral("exclamationmark.triangle.fill"),
        QStringLiteral("square.and.arrow.down"),
        QStringLiteral("folder.fill"),
        QStringLiteral("chevron.right"),
        QStringLiteral("tv"),
        QStringLiteral("sdcard"),
    };
}

} // namespace wl::ThemeIcons
