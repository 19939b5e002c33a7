#pragma once

#include <QStringList>

namespace wl::ThemeIcons {

// Every icon the theme screens show, for the test that checks the icon set has them.
QStringList iconNames();

} // namespace wl::ThemeIcons
