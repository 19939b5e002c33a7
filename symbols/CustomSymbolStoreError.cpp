/*
 * Builds the exceptions of the custom symbol library: a factory picks the kind, a detail string
 * that code can inspect and a full sentence for the user. The private constructor stores that
 * sentence as UTF-8 in std::runtime_error, and errorDescription() decodes it again from what().
 */
#include "symbols/CustomSymbolStoreError.h"

#include "platform/UuidText.h"

namespace wl {

CustomSymbolStoreError::CustomSymbolStoreError(Kind kind, QString detail, const QString& description)
    : std::runtime_error(description.toStdString())
    , m_kind(kind)
    , m_detail(std::move(detail))
{
}

CustomSymbolStoreError CustomSymbolStoreError::duplicateName(const QString& name)
{
    return { Kind::duplicateName, name,
        QStringLiteral("A symbol or folder named \"") + name + QStringLiteral("\" already exists here.") };
}

CustomSymbolStoreError CustomSymbolStoreError::folderNotFound(const QUuid& id)
{
    // Converted once, so that detail() and the sentence carry the same id text.
    const QString text = uuidText(id);
    return { Kind::folderNotFound, text, QStringLiteral("Folder ") + text + QStringLiteral(" not found.") };
}

CustomSymbolStoreError CustomSymbolStoreError::entryNotFound(const QUuid& id)
{
    const QString text = uuidText(id);
    return { Kind::entryNotFound, text, QStringLiteral("Symbol entry ") + text + QStringLiteral(" not found.") };
}

CustomSymbolStoreError CustomSymbolStoreError::fileSystemError(const QString& description)
{
    // No name or id exists here, so the description serves as both detail and message.
    return { Kind::fileSystemError, description, description };
}

} // namespace wl
