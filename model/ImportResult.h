#pragma once

#include "model/ImportFailureInfo.h"
#include "model/ImportPartialSuccessInfo.h"
#include "model/ImportSuccessInfo.h"

#include <variant>

namespace wl {

// The outcome of a single-sheet import: success, partial success or failure.
using ImportResult = std::variant<ImportSuccessInfo, ImportPartialSuccessInfo, ImportFailureInfo>;

} // namespace wl
