#include "model/GPXImportSession.h"
#include "screens/import/WizardImportExecutor.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <exception>

namespace wl {

// Generates the import's GPX files into a folder of its own, which is removed on every way
// out. Delivering them is not part of this build yet, so an import that generated files
// ends with a failure that says so, and nothing reaches a destination.
QCoro::Task<WizardImportResult> WizardImportExecutor::execute(std::shared_ptr<GPXImportSession> session,
    std::optional<QUrl> volumeURL, bool isMTPSource, ProgressSink progress, CancellationToken cancellation)
{
    Q_UNUSED(volumeURL);
    Q_UNUSED(isMTPSource);
    QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("WanderloomImport-XXXXXX")));
    if (!folder.isValid())
        co_return WizardImportResult::failure(
            QStringLiteral("Failed to create temporary directory: ") + folder.errorString());
    const auto& settings = session->destinationSettings();
    const auto splitting = settings ? settings->fileSplitting : GPXDestinationSettings::FileSplitting::singleFile;
    QList<QUrl> written;
    try {
        written = writeGPX(*session, splitting, folder.path());
    } catch (const std::exception& error) {
        co_return WizardImportResult::failure(
            QStringLiteral("File generation failed: ") + QString::fromUtf8(error.what()));
    }
    for (const QUrl& url : std::as_const(written)) {
        if (progress)
            progress(WizardImportProgress {
                WizardImportProgress::Phase::generating(QFileInfo(url.toLocalFile()).fileName()) });
    }
    if (cancellation.isCancelled())
        co_return WizardImportResult::cancelled({});
    if (written.isEmpty())
        co_return WizardImportResult::failure(QStringLiteral("No files to import with current settings."));
    co_return WizardImportResult::failure(
        QStringLiteral("The generated files could not be delivered: delivery is not available in this build."));
}

} // namespace wl
