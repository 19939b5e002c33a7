#pragma once

#include "model/ImportValidationError.h"
#include "model/ImportValidationWarning.h"

#include <QList>

namespace wl {

// The check of a document before a single-sheet import.
struct ImportValidation {
    QList<ImportValidationError> errors;
    QList<ImportValidationWarning> warnings;
};

} // namespace wl
