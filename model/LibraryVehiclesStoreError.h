#pragma once

#include "model/LibraryStoreError.h"

namespace wl {

using LibraryVehiclesStoreError = LibraryStoreError<struct LibraryVehiclesStoreTag>;

} // namespace wl
