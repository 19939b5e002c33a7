#pragma once

#include "model/LibraryFolderOrFileItem.h"

namespace wl {

// An entry of the library GPX area's folder listing.
using LibraryGPXItem = LibraryFolderOrFileItem<struct LibraryGPXItemTag>;

} // namespace wl
