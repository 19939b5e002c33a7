/*
 * Builds the exception: the message goes to std::runtime_error as UTF-8, which errorDescription()
 * reads back, and the folder name is kept beside it.
 */
#include "import/ImportExecutorError.h"

namespace wl {

ImportExecutorError::ImportExecutorError(Kind kind, QString folderName, const QString& text)
    : std::runtime_error(text.toStdString())
    , m_kind(kind)
    , m_folderName(std::move(folderName))
{
}

ImportExecutorError ImportExecutorError::folderNotFound(const QString& name)
{
    return ImportExecutorError(Kind::folderNotFound, name,
        QStringLiteral("Required folder '") + name + QStringLiteral("' not found on device."));
}

} // namespace wl
