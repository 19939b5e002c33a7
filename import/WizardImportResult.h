#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <variant>

namespace wl {

// How a wizard import ended. `transferredFiles` holds the text the delivery records for
// each delivered file (a display path in the library, the file name on a navigator), in
// delivery order. A delivery that stopped early also names the generated files it never
// got to (`notDelivered`), so the result says of every file whether it arrived.
struct WizardImportResult {
    struct FailedFile {
        QString name;
        QString error;
        friend bool operator==(const FailedFile&, const FailedFile&) = default;
    };
    struct Success {
        QStringList transferredFiles;
        friend bool operator==(const Success&, const Success&) = default;
    };
    struct PartialSuccess {
        QStringList transferredFiles;
        QList<FailedFile> failed;
        QStringList notDelivered;
        friend bool operator==(const PartialSuccess&, const PartialSuccess&) = default;
    };
    struct Cancelled {
        QStringList transferredFiles;
        QStringList notDelivered;
        friend bool operator==(const Cancelled&, const Cancelled&) = default;
    };
    struct Failure {
        QString error;
        friend bool operator==(const Failure&, const Failure&) = default;
    };
    using Outcome = std::variant<Success, PartialSuccess, Cancelled, Failure>;

    Outcome outcome;

    static WizardImportResult success(QStringList transferredFiles)
    {
        return { Success { std::move(transferredFiles) } };
    }
    static WizardImportResult partialSuccess(QStringList transferredFiles, QList<FailedFile> failed)
    {
        return { PartialSuccess { std::move(transferredFiles), std::move(failed), {} } };
    }
    static WizardImportResult cancelled(QStringList transferredFiles)
    {
        return { Cancelled { std::move(transferredFiles), {} } };
    }
    static WizardImportResult failure(QString error) { return { Failure { std::move(error) } }; }

    // The delivered files' texts; empty for a failure.
    QStringList transferredFiles() const;

    friend bool operator==(const WizardImportResult&, const WizardImportResult&) = default;
};

} // namespace wl
