#pragma once

#include <QString>
#include <QStringList>

namespace wl {

// One progress report of a wizard import. The executor and the deliveries report only
// generating, transferring and complete; cancelled and failed are for the screens.
struct WizardImportProgress {
    struct Phase {
        enum class Kind { generating, transferring, cancelled, failed, complete };

        Kind kind = Kind::complete;
        // generating, transferring, failed
        QString filename {};
        // transferring: position counted from 1, and the number of files delivered.
        qint64 fileIndex = 0;
        qint64 totalFiles = 0;
        // failed
        QString error {};
        // cancelled, failed
        QStringList transferredFiles {};

        static Phase generating(QString filename) { return { Kind::generating, std::move(filename), 0, 0, {}, {} }; }
        static Phase transferring(QString filename, qint64 fileIndex, qint64 totalFiles)
        {
            return { Kind::transferring, std::move(filename), fileIndex, totalFiles, {}, {} };
        }
        static Phase cancelled(QStringList transferredFiles)
        {
            return { Kind::cancelled, {}, 0, 0, {}, std::move(transferredFiles) };
        }
        static Phase failed(QString filename, QString error, QStringList transferredFiles)
        {
            return { Kind::failed, std::move(filename), 0, 0, std::move(error), std::move(transferredFiles) };
        }
        static Phase complete() { return {}; }

        friend bool operator==(const Phase&, const Phase&) = default;
    };

    Phase phase;

    friend bool operator==(const WizardImportProgress&, const WizardImportProgress&) = default;
};

} // namespace wl
