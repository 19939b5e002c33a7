#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace wl {

// The outcome of one wizard import; an import never throws to its caller.
struct WizardImportResult {
    enum class Kind { success, partialSuccess, cancelled, failure };

    struct FailedFile {
        QString name;
        QString error;

        friend bool operator==(const FailedFile&, const FailedFile&) = default;
    };

    Kind kind = Kind::failure;
    // success, partialSuccess, cancelled: what the delivery recorded for each delivered file.
    QStringList transferredFiles {};
    // partialSuccess
    QList<FailedFile> failed {};
    // failure
    QString error {};

    static WizardImportResult success(QStringList transferredFiles)
    {
        return { Kind::success, std::move(transferredFiles), {}, {} };
    }
    static WizardImportResult partialSuccess(QStringList transferredFiles, QList<FailedFile> failed)
    {
        return { Kind::partialSuccess, std::move(transferredFiles), std::move(failed), {} };
    }
    static WizardImportResult cancelled(QStringList transferredFiles)
    {
        return { Kind::cancelled, std::move(transferredFiles), {}, {} };
    }
    static WizardImportResult failure(QString error) { return { Kind::failure, {}, {}, std::move(error) }; }

    friend bool operator==(const WizardImportResult&, const WizardImportResult&) = default;
};

} // namespace wl
