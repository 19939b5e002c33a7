#pragma once

#include <QStringList>

// The icons of this module come from the app's one icon set (Wanderloom.Common's AppIcons);
// this list names them, so that a test sees every one of them exists.
namespace wl::SettingsIcons {

// Every icon name the views of the settings window and the preparation sheet use.
QStringList iconNames();

} // namespace wl::SettingsIcons
