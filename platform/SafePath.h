#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace wl {

// Names that come from a device, a file or a user become paths only through these helpers.

// Reduces a name to one safe path component: separators ('/' and '\') and NUL become
// '_'; the result is refused (nothing) when it is empty, "." or "..".
std::optional<QString> safeComponent(QStringView name);

// The absolute, cleaned path with every symbolic link resolved; for a path that does not
// exist (yet), its deepest existing ancestor is resolved and the rest appended unchanged.
QString resolveSymbolicLinks(const QString& path);

// True when `path` lies inside `folder` (or is the folder itself) after the paths are
// cleaned and, where they exist, symbolic links resolved.
bool isInside(const QString& folder, const QString& path);

// The folder joined with the name reduced to a safe component; nothing when the name is
// refused or the result would leave the folder.
std::optional<QString> joinInside(const QString& folder, QStringView name);

// Resolves a relative path ("images/a.jpg") below `folder`; every component must be
// safe as written and the result must stay inside the folder. Absolute paths are refused.
std::optional<QString> resolveInside(const QString& folder, QStringView relativePath);

// The child of `folder` named `name` without regard to case: an exact match wins,
// otherwise the first case-insensitive match in byte order of the names. Nothing when
// no child matches or the name is not a safe component.
std::optional<QString> findChildCaseInsensitive(const QString& folder, QStringView name);

// Walks `relativePath` ("Garmin/POI") below `root` one component at a time with
// findChildCaseInsensitive.
std::optional<QString> findPathCaseInsensitive(const QString& root, QStringView relativePath);

} // namespace wl
