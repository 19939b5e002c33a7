#pragma once

#include <QStringList>
#include <QUrl>

#include <optional>

namespace wl {

// The URL with each name appended as one more path component ("/Volumes/NAV" + {"Garmin",
// "POI"} gives "/Volumes/NAV/Garmin/POI"). It only builds the URL: the file system is not
// consulted, and the names are taken as given (callers pass fixed folder names or names
// already made safe).
QUrl appendingPathComponents(const QUrl& url, const QStringList& names);

// The local path `url` names: a file URL's path, or the path of a URL without a scheme
// (a bare "/media/NAV"). Nothing for any other URL: its text ("file:///…", "https://…") is
// never a path, and taken as one it names a relative path in the working folder.
std::optional<QString> localPathOf(const QUrl& url);

} // namespace wl
