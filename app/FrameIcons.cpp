/*
 * Collects icon names from the enum-driven symbol functions of the sidebar and the source box,
 * then adds names fixed here, so a new enum case is picked up by itself while a new fixed icon
 * must be added by hand.
 */
#include "app/FrameIcons.h"

#include "app/SidebarViewModel.h"
#include "app/SourceBoxViewModel.h"

namespace wl::FrameIcons {

QStringList iconNames()
{
    QStringList names;
    for (const DeviceArea area : allCases<DeviceArea>())
        names << systemImage(area);
    for (const LibraryArea area : allCases<LibraryArea>())
        names << SidebarViewModel::symbol(area);
    for (const TripLoadingMode mode : allCases<TripLoadingMode>())
        names << SourceBoxViewModel::symbol(mode);
    names << QStringLiteral("chevron.down") << QStringLiteral("exclamationmark.triangle.fill")
          << QStringLiteral("sparkles") << QStringLiteral("square.and.arrow.down")
          << QStringLiteral("xmark.circle.fill") << QStringLiteral("map") << QStringLiteral("map.fill")
          << QStringLiteral("rectangle.split.2x1") << QStringLiteral("rectangle.split.1x2");
    // Different areas or modes may share a symbol; each name is listed once.
    names.removeDuplicates();
    return names;
}

} // namespace wl::FrameIcons
