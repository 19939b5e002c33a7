#pragma once

#include "model/ImportProgress.h"

#include <QString>

#include <optional>

namespace wl {

// Where and why a single-sheet import failed.
struct ImportFailureInfo {
    ImportProgress::Phase phase;
    QString error;
    std::optional<QString> recoveryAction;
};

} // namespace wl
