#pragma once

#include "model/LibraryStoreError.h"

namespace wl {

using LibraryThemesStoreError = LibraryStoreError<struct LibraryThemesStoreTag>;

} // namespace wl
