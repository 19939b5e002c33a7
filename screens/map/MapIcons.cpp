/*
 * Supplies a fixed list of icon names, built anew on each call, with no lookup or shared state
 * behind it.
 */
#include "screens/map/MapIcons.h"

namespace wl::MapIcons {

// The list is kept by hand: a name newly used by a view or marker appears in it only once it is
// added here.
QStringList iconNames()
{
    return { QStringLiteral("magnifyingglass"), QStringLiteral("location.fill"), QStringLiteral("location.slash"),
        QStringLiteral("location.north.fill"), QStringLiteral("plus"), QStringLiteral("minus"), QStringLiteral("map"),
        QStringLiteral("globe.europe.africa.fill"), QStringLiteral("car.2"),
        QStringLiteral("arrow.up.left.and.arrow.down.right.rectangle"), QStringLiteral("xmark.circle.fill"),
        QStringLiteral("plus.circle.fill"), QStringLiteral("exclamationmark.triangle.fill"),
        QStringLiteral("gauge.with.dots.needle.67percent"), QStringLiteral("arrow.turn.up.left"),
        QStringLiteral("arrow.turn.up.right"), QStringLiteral("mountain.2.fill"), QStringLiteral("arrow.down.to.line"),
        QStringLiteral("flag.circle.fill"), QStringLiteral("mappin.circle.fill") };
}

} // namespace wl::MapIcons
