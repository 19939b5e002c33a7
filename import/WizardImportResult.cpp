/*
 * Reads the delivered files out of whichever outcome is held; `if constexpr` is needed because
 * `Failure` has no `transferredFiles` member.
 */
#include "import/WizardImportResult.h"

namespace wl {

QStringList WizardImportResult::transferredFiles() const
{
    return std::visit(
        [](const auto& value) -> QStringList {
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, Failure>)
                return {};
            else
                return value.transferredFiles;
        },
        outcome);
}

} // namespace wl
