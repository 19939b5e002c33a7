/*
 * Puts a fixed lead-in for the kind before the reason, so that what() carries the whole sentence
 * while reason() still gives the bare cause.
 */
#include "device/SafeWriteError.h"

namespace wl {

QString SafeWriteError::prefix(Kind kind)
{
    switch (kind) {
    case Kind::canaryFailed:
        return QStringLiteral("Pre-flight check failed: ");
    case Kind::backupFailed:
        return QStringLiteral("Safety backup failed: ");
    case Kind::criticalSwapFailed:
        return QStringLiteral("Critical update failed: ");
    case Kind::restorationFailed:
        return QStringLiteral("FATAL: Update and Restore both failed: ");
    case Kind::finalizationFailed:
        break;
    }
    return QStringLiteral("Update succeeded but finalization failed: ");
}

// The base class text is built first, while reason is still whole; only afterwards is it moved
// into m_reason.
SafeWriteError::SafeWriteError(Kind kind, QString reason)
    : std::runtime_error((prefix(kind) + reason).toStdString())
    , m_kind(kind)
    , m_reason(std::move(reason))
{
}

} // namespace wl
