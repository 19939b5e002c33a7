#include "screens/currentgpx/CurrentGPXIcons.h"

#include "symbols/IconSet.h"

namespace wl {

CurrentGPXIcons::CurrentGPXIcons(QObject* parent)
    : QObject(parent)
{
}

QUrl CurrentGPXIcons::url(const QString& name) const
{
    return IconSet::iconURL(name).value_or(QUrl());
}

QStringList CurrentGPXIcons::iconNames()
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

} // namespace wl
