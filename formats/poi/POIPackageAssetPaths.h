#pragma once

#include "model/POIPackage.h"

#include <QSet>
#include <QString>
#include <QStringView>

#include <optional>

namespace wl {

// The only asset paths a package may name: the forms the store itself writes
// ("images/<UUID>.jpg", "audio/<UUID>.mp3", "symbols/symbol-NNN.bmp|png"). A package that
// came from someone else can name nothing else, so it can never make the application read,
// copy or remove a file outside its own folder.
namespace POIPackageAssetPaths {

inline constexpr char16_t waypointsFileName[] = u"waypoints.gpx";

QString imagePath(const QUuid& waypointID);
QString audioPath(const QUuid& waypointID);

bool isImagePath(QStringView path);
bool isAudioPath(QStringView path);
// A file name inside "symbols" as the store numbers them ("symbol-001.bmp", "symbol-1000.png").
bool isSymbolFileName(QStringView name);

// The relative paths that the package's waypoints refer to: pictures, sounds and
// "symbols/" + the file of each embedded symbol; empty paths are left out.
QSet<QString> referencedAssets(const POIPackage& package);

// The absolute path of an asset of the folder, when the relative path has one of the
// forms above and resolves inside the folder (symbolic links included).
std::optional<QString> resolveAsset(const QString& packageFolder, QStringView relativePath);

} // namespace POIPackageAssetPaths

} // namespace wl
