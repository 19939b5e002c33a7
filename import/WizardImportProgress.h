#pragma once

#include <QString>
#include <QStringList>

#include <variant>

namespace wl {

// What a wizard import is doing right now, for the progress screen. The executor and the
// deliveries publish `Generating`, `Transferring` and `Complete`; the other two phases are
// for screens that show an outcome in the same place.
struct WizardImportProgress {
    struct Generating {
        QString filename;
        friend bool operator==(const Generating&, const Generating&) = default;
    };
    struct Transferring {
        QString filename;
        qint64 fileIndex = 0; // from 1
        qint64 totalFiles = 0;
        friend bool operator==(const Transferring&, const Transferring&) = default;
    };
    struct Cancelled {
        QStringList transferredFiles;
        friend bool operator==(const Cancelled&, const Cancelled&) = default;
    };
    struct Failed {
        QString filename;
        QString error;
        QStringList transferredFiles;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    struct Complete {
        friend bool operator==(const Complete&, const Complete&) = default;
    };
    using Phase = std::variant<Generating, Transferring, Cancelled, Failed, Complete>;

    Phase phase;

    friend bool operator==(const WizardImportProgress&, const WizardImportProgress&) = default;
};

} // namespace wl
