#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace wl {

// The four areas of the library that keep free folder trees of their own.
enum class LibraryFolderPickerArea { gpxFiles, poi, themes, vehicles };

// Where the library areas keep their files and how their folders are named, listed and
// checked. Every library area (GPX files, POI, themes, vehicles) goes through these, so
// that a name typed by the user or found on disk never leads outside the area's folder.
namespace LibraryFolders {

// "LibraryGPX", "LibraryPOI", "LibraryThemes" or "LibraryVehicles".
QString rootFolderName(LibraryFolderPickerArea area);
// "GPX Files", "POI", "Themes" or "Vehicles".
QString title(LibraryFolderPickerArea area);
// The area's folder inside the application's library folder (not created).
QString rootPath(LibraryFolderPickerArea area);

// The library name order: letter case ignored, runs of digits by value, stable.
void sortLocalizedStandard(QStringList& names);

// Why a name typed for a new folder cannot be one folder inside the current one, or
// nothing when it can: it must be one component, without "/" or "\", not "." or "..",
// not hidden (a leading dot), since a hidden folder would never be listed, and without
// control characters or line and paragraph separators (see platform/NewFolderName.h).
std::optional<QString> folderNameRefusal(const QString& name);

// Why a folder `name` cannot be made directly inside `parent`, or nothing when it can: the
// name must pass folderNameRefusal and join to a folder inside `parent` through
// folderInside (a leading ":" would otherwise be read as a resource path and land in the
// working directory). The new folder's path is then folderInside(parent, { name }).
std::optional<QString> newFolderRefusal(const QString& parent, const QString& name);

// Why the listed folder `name` of the folder at `path` below `root` cannot be entered, or
// nothing when it can: a name that folderInside refuses (made by another program) is never
// entered, so that no area falls back to another folder and acts there.
std::optional<QString> enterRefusal(const QString& root, const QStringList& path, const QString& name);

// The folder `root` with the names of `path` appended; nothing when a name is not one
// safe component or the result leaves `root` (a symbolic link that points elsewhere).
std::optional<QString> folderInside(const QString& root, const QStringList& path);

// One listing of a library folder: its visible sub-folders and its visible files, in the
// order the file system gives them; "files" are regular files only, never a FIFO, socket or
// device. Hidden entries are skipped, and so is every entry that is a symbolic link to a
// place outside `root`; the names of those links are kept apart, so that an area can say why
// they are not shown. Throws std::runtime_error with the file system's words when the folder
// cannot be listed.
struct Listing {
    QStringList folders;
    QStringList files;
    QStringList linksLeadingOut;
};
Listing list(const QString& root, const QString& folder);

// Whether a folder holds anything at all, hidden entries included; an unreadable folder
// counts as empty.
bool folderHasEntries(const QString& folder);

// Removes one entry of a library folder for good: a file, a symbolic link (never what it
// points to), or a folder with everything inside it. Throws std::runtime_error with what
// went wrong; an entry outside `root` is refused.
void removeEntry(const QString& root, const QString& path);

} // namespace LibraryFolders

} // namespace wl
