#pragma once

#include <QStringList>

// The icons of this module come from the app's one icon set (Wanderloom.Common's AppIcons);
// this list names them, so that a test sees every one of them exists.
namespace wl::CurrentGPXIcons {

// Every fixed icon name the routes and waypoints views use.
QStringList iconNames();

} // namespace wl::CurrentGPXIcons
