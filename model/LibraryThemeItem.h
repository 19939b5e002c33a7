#pragma once

#include "model/LibraryFolderOrFileItem.h"

namespace wl {

// An entry of the library theme area's folder listing.
using LibraryThemeItem = LibraryFolderOrFileItem<struct LibraryThemeItemTag>;

} // namespace wl
