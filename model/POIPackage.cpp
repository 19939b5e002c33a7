/*
 * Hashes packages and their points, and turns the file references of a package into local file
 * URLs. Both URL functions need a package whose url is a local file, and both end in
 * resolveInside() with the package folder as the root, returning nothing when it yields no path.
 * symbolFileURL() gets there through the static symbolFilePath(), which needs only a folder path
 * and a name.
 */
#include "model/POIPackage.h"

#include "model/OptionalHash.h"
#include "platform/SafePath.h"

namespace wl {

size_t qHash(const POIPackageWaypoint& w, size_t seed)
{
    seed = qHash(w.id, seed);
    seed = qHash(w.name, seed);
    seed = qHash(w.coordinate, seed);
    seed = qHash(w.symbol, seed);
    seed = qHashOptional(w.comment, seed);
    seed = qHashOptional(w.description, seed);
    seed = qHashOptional(w.proximityDistanceMeters, seed);
    seed = qHashOptional(w.imageRelativePath, seed);
    return qHashOptional(w.audioRelativePath, seed);
}

QString notAFileOfThePackageReason()
{
    return QStringLiteral("It is not a file of the package.");
}

// leftOutFiles stays out of the hash because operator== ignores it, and equal packages must hash
// alike.
size_t qHash(const POIPackage& package, size_t seed)
{
    seed = qHash(package.url, seed);
    seed = qHash(package.fileType, seed);
    seed = qHash(package.categoryMode, seed);
    seed = qHashMulti(seed, package.waypoints.size());
    for (const POIPackageWaypoint& waypoint : package.waypoints)
        seed = qHash(waypoint, seed);
    return seed;
}

std::optional<QUrl> POIPackage::assetURL(QStringView relativePath) const
{
    if (!url.isLocalFile())
        return std::nullopt;
    const auto path = resolveInside(url.toLocalFile(), relativePath);
    if (!path)
        return std::nullopt;
    return QUrl::fromLocalFile(*path);
}

std::optional<QUrl> POIPackage::symbolFileURL(const POIPackageSymbolReference& symbol) const
{
    const auto name = symbol.packageFileName();
    if (!name || !url.isLocalFile())
        return std::nullopt;
    const auto path = symbolFilePath(url.toLocalFile(), *name);
    if (!path)
        return std::nullopt;
    return QUrl::fromLocalFile(*path);
}

std::optional<QString> POIPackage::symbolFilePath(const QString& packageFolder, QStringView fileName)
{
    const auto component = safeComponent(fileName);
    // A name that safeComponent() would change is refused, not used in its changed form, so a
    // reference cannot silently lead to a differently named file.
    if (!component || *component != fileName)
        return std::nullopt;
    // Checked against the package folder itself, not against "symbols": a "symbols" folder
    // that is a link leads out of the package.
    return resolveInside(packageFolder, QStringLiteral("symbols/") + *component);
}

} // namespace wl
