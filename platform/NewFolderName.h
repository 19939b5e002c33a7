#pragma once

#include <QString>

#include <optional>

namespace wl {

// The names a user may type for a new folder, wherever one is made (the library areas, the
// file chooser).

// Why `name` cannot name a new folder, or nothing when it can: it must be one component,
// without "/" or "\", not "." or "..", not hidden (a leading dot), since a hidden folder
// would never be listed, and without control characters or line and paragraph separators,
// which would show as blanks.
std::optional<QString> folderNameRefusal(const QString& name);

// Why `name` cannot name a new folder made from the rider's text, here or on a navigator,
// or nothing when it can: it must pass folderNameRefusal and safeFileNameRefusal (no
// formatting characters, no blank or dot at its start), and the name as given, blanks
// around it included, must not be too long.
std::optional<QString> newFolderNameRefusal(const QString& name);

// Why a folder `name` cannot be made directly inside `parent`, or nothing when it can: the
// name must pass newFolderNameRefusal, and the joined path must stay inside `parent` (a
// leading ":" would otherwise be read as a resource path and land in the working directory).
std::optional<QString> newFolderRefusal(const QString& parent, const QString& name);

// The path of the new folder `name` inside `parent`; nothing when newFolderRefusal refuses.
std::optional<QString> newFolderPath(const QString& parent, const QString& name);

} // namespace wl
