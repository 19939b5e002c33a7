#pragma once

#include "model/POIPackage.h"

#include <QSet>
#include <QString>
#include <QStringView>

#include <optional>

namespace wl {

// The asset paths of a package. The store writes its own forms ("images/<UUID>.jpg",
// "audio/<UUID>.mp3", "symbols/symbol-NNN.bmp|png"); a package made by hand or by another
// tool may name its files freely, as long as each path stays one plain file name, or one
// folder and one file name, inside the package. So a package can never make the
// application read, copy or remove a file outside its own folder, and whatever it names
// survives the next save.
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

// True for a name that is one path component exactly as written: not empty, not "." or
// "..", without '/', '\\' or NUL.
bool isPlainFileName(QStringView name);
// True for "name" or "folder/name", each part a plain file name. Deeper paths are refused:
// a save prunes the subfolders' direct entries and would remove their folders.
bool isAssetPath(QStringView path);

// The absolute path of an asset of the folder, when the relative path is an asset path
// and resolves inside the folder (symbolic links included).
std::optional<QString> resolveAsset(const QString& packageFolder, QStringView relativePath);

} // namespace POIPackageAssetPaths

} // namespace wl
