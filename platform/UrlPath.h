#pragma once

#include <QStringList>
#include <QUrl>

namespace wl {

// The URL with each name appended as one more path component ("/Volumes/NAV" + {"Garmin",
// "POI"} gives "/Volumes/NAV/Garmin/POI"). It only builds the URL: the file system is not
// consulted, and the names are taken as given (callers pass fixed folder names or names
// already made safe).
QUrl appendingPathComponents(const QUrl& url, const QStringList& names);

} // namespace wl
