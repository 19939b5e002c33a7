#pragma once

#include "model/LibraryFolderOrFileItem.h"

namespace wl {

// An entry of the library vehicle area's folder listing.
using LibraryVehicleItem = LibraryFolderOrFileItem<struct LibraryVehicleItemTag>;

} // namespace wl
