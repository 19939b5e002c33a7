#pragma once

#include <QStringList>

// Every icon name the library's views use (from the app's one icon set), so that a test
// sees each of them exists.
namespace wl::LibraryIcons {

QStringList iconNames();

} // namespace wl::LibraryIcons
