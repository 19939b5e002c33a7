/*
 * Keeps the description as UTF-8, which errorDescription() turns back into a QString.
 */
#include "vehicles/SRFWriteError.h"

namespace wl {

SRFWriteError::SRFWriteError(Kind kind, const QString& description)
    : std::runtime_error(description.toStdString())
    , m_kind(kind)
{
}

} // namespace wl
