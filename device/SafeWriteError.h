#pragma once

#include <QString>

#include <stdexcept>

namespace wl {

// The errors of SafeWriteCoordinator: a fixed lead-in per case followed by the reason.
class SafeWriteError : public std::runtime_error {
public:
    enum class Kind { canaryFailed, backupFailed, criticalSwapFailed, restorationFailed, finalizationFailed };

    SafeWriteError(Kind kind, QString reason);

    Kind kind() const { return m_kind; }
    const QString& reason() const { return m_reason; }
    QString description() const { return QString::fromStdString(what()); }

    static QString prefix(Kind kind);

private:
    Kind m_kind;
    QString m_reason;
};

} // namespace wl
