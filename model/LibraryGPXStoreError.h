#pragma once

#include "model/LibraryStoreError.h"

namespace wl {

using LibraryGPXStoreError = LibraryStoreError<struct LibraryGPXStoreTag>;

} // namespace wl
