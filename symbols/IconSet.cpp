/*
 * Finds icons among the pictures compiled into the program: resourcePath() checks the name and
 * that its PNG exists, and the public methods turn that path into a URL or a decoded image.
 */
#include "symbols/IconSet.h"

#include "platform/SafePath.h"
#include "symbols/SymbolResources.h"

#include <QFile>

namespace wl {

namespace {

std::optional<QString> resourcePath(const QString& name)
{
    ensureSymbolResourcesRegistered();
    const auto component = safeComponent(name);
    // A name that safeComponent() would alter is refused, not corrected.
    if (!component || *component != name)
        return std::nullopt;
    const QString path = QStringLiteral(":/wl/icons/") + name + QStringLiteral(".png");
    if (!QFile::exists(path))
        return std::nullopt;
    return path;
}

} // namespace

std::optional<QUrl> IconSet::iconURL(const QString& name)
{
    const auto path = resourcePath(name);
    if (!path)
        return std::nullopt;
    // The path begins with ":/", so "mappin" gives "qrc:/wl/icons/mappin.png".
    return QUrl(QStringLiteral("qrc") + *path);
}

std::optional<QImage> IconSet::icon(const QString& name)
{
    const auto path = resourcePath(name);
    QImage image;
    if (!path || !image.load(*path))
        return std::nullopt;
    return image;
}

} // namespace wl
