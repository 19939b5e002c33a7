/*
 * Composes the message once, at construction, as UTF-8, which errorDescription decodes again.
 */
#include "import/WizardImportFileError.h"

namespace wl {

WizardImportFileError::WizardImportFileError(const QString& fileName, const QString& reason)
    : std::runtime_error((QStringLiteral("Could not write ") + fileName + QStringLiteral(": ") + reason).toStdString())
{
}

} // namespace wl
