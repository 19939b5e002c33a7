/*
 * Builds the same fixed list of icon names at each call, as plain text that is not checked here
 * against the icon set.
 */
#include "screens/currentgpx/CurrentGPXIcons.h"

namespace wl::CurrentGPXIcons {

QStringList iconNames()
{
    return {
        QStringLiteral("exclamationmark.triangle"),
        QStringLiteral("point.topright.arrow.triangle.backward.to.point.bottomleft.scurvepath"),
        QStringLiteral("point.topright.arrow.triangle.backward.to.point.bottomleft.scurvepath.fill"),
        QStringLiteral("mappin.slash"),
        QStringLiteral("magnifyingglass"),
        QStringLiteral("xmark.circle.fill"),
    };
}

} // namespace wl::CurrentGPXIcons
