/*
 * Lists the symbol names that the file manager's views draw; the first six are the ones
 * FileManagerItemTableModel::symbolName can return, so a symbol added there for a new file type
 * has to be added to this list as well.
 */
#include "screens/filemanager/FileManagerIcons.h"

namespace wl::FileManagerIcons {

QStringList iconNames()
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
        QStringLiteral("checkmark.circle.fill"),
        QStringLiteral("sdcard"),
        QStringLiteral("mappin"),
        QStringLiteral("shoeprints.fill"),
        QStringLiteral("square.grid.2x2"),
        QStringLiteral("xmark.circle.fill"),
    };
}

} // namespace wl::FileManagerIcons
