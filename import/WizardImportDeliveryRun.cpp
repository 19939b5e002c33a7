/*
 * Tracks the delivery of a list of named items and builds the result for each way the run can end.
 * begin() and delivered() move a shared position through the names, from which cancelled() tells
 * what is left.
 */
#include "import/WizardImportDeliveryRun.h"

namespace wl {

WizardImportDeliveryRun::WizardImportDeliveryRun(
    QStringList names, WizardImportExecutor::ProgressSink progress, CancellationToken cancellation)
    : m_names(std::move(names))
    , m_progress(std::move(progress))
    , m_cancellation(std::move(cancellation))
{
}

bool WizardImportDeliveryRun::begin(qsizetype index)
{
    // Set before the check, so that when true (stop) is returned, cancelled() still lists this
    // item as remaining.
    m_next = index;
    if (m_cancellation.isCancelled())
        return true;
    if (m_progress)
        m_progress(WizardImportProgress {
            WizardImportProgress::Transferring { m_names.at(index), index + 1, m_names.size() } });
    return false;
}

void WizardImportDeliveryRun::delivered(qsizetype index, const QString& text)
{
    m_transferred.append(text);
    m_next = index + 1;
}

WizardImportResult WizardImportDeliveryRun::cancelled() const
{
    return WizardImportResult { WizardImportResult::Cancelled { m_transferred, m_names.mid(m_next) } };
}

WizardImportResult WizardImportDeliveryRun::failed(qsizetype index, const QString& error) const
{
    // With three names and index 1, the second carries the error and the third is left over; at
    // the last index mid() gives an empty list.
    return WizardImportResult { WizardImportResult::PartialSuccess {
        m_transferred, { { m_names.at(index), error } }, m_names.mid(index + 1) } };
}

WizardImportResult WizardImportDeliveryRun::finished() const
{
    if (m_progress)
        m_progress(WizardImportProgress { WizardImportProgress::Complete {} });
    return WizardImportResult { WizardImportResult::Success { m_transferred } };
}

} // namespace wl
