/*
 * Makes and checks the relative paths by which a package names its assets. imagePath() and
 * audioPath() write the forms that the patterns recognise, so each pair has to change together.
 * resolveAsset() is the step from a relative path to a real one: it tests the shape with
 * isAssetPath() before the path meets the folder.
 */
#include "formats/poi/POIPackageAssetPaths.h"

#include "platform/SafePath.h"
#include "platform/UuidText.h"

#include <QRegularExpression>

#include <algorithm>

namespace wl::POIPackageAssetPaths {

namespace {

const QRegularExpression& imagePattern()
{
    // \A and \z tie the pattern to the whole text; "$" would also let a final line break through.
    // The digits may be in either case, the folder and suffix only in lower case.
    static const QRegularExpression pattern(QStringLiteral(
        "\\Aimages/[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\.jpg\\z"));
    return pattern;
}

const QRegularExpression& audioPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        "\\Aaudio/[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\.mp3\\z"));
    return pattern;
}

const QRegularExpression& symbolPattern()
{
    // At least three digits: "symbol-12.png" fails, "SYMBOL-012.PNG" passes.
    static const QRegularExpression pattern(
        QStringLiteral("\\Asymbol-\\d{3,}\\.(png|bmp)\\z"), QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

} // namespace

QString imagePath(const QUuid& waypointID)
{
    return QStringLiteral("images/") + uuidText(waypointID) + QStringLiteral(".jpg");
}

QString audioPath(const QUuid& waypointID)
{
    return QStringLiteral("audio/") + uuidText(waypointID) + QStringLiteral(".mp3");
}

bool isImagePath(QStringView path)
{
    return imagePattern().match(path.toString()).hasMatch();
}

bool isAudioPath(QStringView path)
{
    return audioPattern().match(path.toString()).hasMatch();
}

bool isSymbolFileName(QStringView name)
{
    return symbolPattern().match(name.toString()).hasMatch();
}

QSet<QString> referencedAssets(const POIPackage& package)
{
    // A set, so a file that several waypoints share appears once.
    QSet<QString> paths;
    for (const POIPackageWaypoint& waypoint : package.waypoints) {
        if (waypoint.imageRelativePath && !waypoint.imageRelativePath->isEmpty())
            paths.insert(*waypoint.imageRelativePath);
        if (waypoint.audioRelativePath && !waypoint.audioRelativePath->isEmpty())
            paths.insert(*waypoint.audioRelativePath);
        if (const auto name = waypoint.symbol.packageFileName(); name && !name->isEmpty())
            paths.insert(QStringLiteral("symbols/") + *name);
    }
    return paths;
}

bool isPlainFileName(QStringView name)
{
    // A name that safeComponent() would alter is refused, not corrected.
    const auto component = safeComponent(name);
    return component && *component == name;
}

bool isAssetPath(QStringView path)
{
    // Empty parts are kept by the split, so "/a" and "images/" each have one and fail the name
    // check.
    const QList<QStringView> parts = path.split(u'/');
    if (parts.size() > 2)
        return false;
    return std::all_of(parts.begin(), parts.end(), [](QStringView part) { return isPlainFileName(part); });
}

std::optional<QString> resolveAsset(const QString& packageFolder, QStringView relativePath)
{
    if (!isAssetPath(relativePath))
        return std::nullopt;
    return resolveInside(packageFolder, relativePath);
}

} // namespace wl::POIPackageAssetPaths
