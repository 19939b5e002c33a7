#pragma once

#include "import/WizardImportExecutor.h"

#include <QStringList>

namespace wl {

class GPXImportSession;

// Lists a folder of this import with the session's temporary files, which closing the
// wizard removes whether or not the import gets to remove it itself.
void keepWithSession(GPXImportSession& session, const QString& folder);

// The bookkeeping every delivery shares: the cancellation check and the progress before
// each file, and the result texts of what arrived, what failed and what was never tried.
class WizardImportDeliveryRun {
public:
    WizardImportDeliveryRun(
        QStringList names, WizardImportExecutor::ProgressSink progress, CancellationToken cancellation);

    // Before file `index` (from 0): true when the import was cancelled; otherwise reports
    // `transferring` for it.
    bool begin(qsizetype index);
    void delivered(qsizetype index, const QString& text);

    WizardImportResult cancelled() const;
    // The first error ends a delivery: what arrived stays, the rest is named as not delivered.
    WizardImportResult failed(qsizetype index, const QString& error) const;
    // Reports `complete`.
    WizardImportResult finished() const;

private:
    QStringList m_names;
    WizardImportExecutor::ProgressSink m_progress;
    CancellationToken m_cancellation;
    QStringList m_transferred;
    qsizetype m_next = 0;
};

} // namespace wl
