#pragma once

#include <QStringList>

namespace wl::VehicleIcons {

// Every icon the vehicle screens show, for the test that checks the icon set has them.
QStringList iconNames();

} // namespace wl::VehicleIcons
