#include "platform/NewFolderName.h"

#include "platform/SafeFileName.h"
#include "platform/SafePath.h"

#include <QDir>

namespace wl {

std::optional<QString> folderNameRefusal(const QString& name)
{
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        return QStringLiteral("A folder name cannot contain \"/\" or \"\\\".");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("\"%1\" cannot be used as a folder name.").arg(name);
    if (name.startsWith(QLatin1Char('.')))
        return QStringLiteral("A folder name cannot begin with a dot.");
    for (const QChar c : name) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            return QStringLiteral("A folder name cannot contain control characters.");
    }
    return std::nullopt;
}

std::optional<QString> newFolderNameRefusal(const QString& name)
{
    if (std::optional<QString> refusal = folderNameRefusal(name))
        return refusal;
    // A new folder's name is made from the rider's text like a file's; blanks around it are
    // the area's business (some keep them).
    if (std::optional<QString> refusal = safeFileNameRefusal(QStringView(name).trimmed(), 0))
        return refusal;
    // The folder is made under the name as given, blanks and all: that name must fit.
    if (fileNameBytes(name) > maxSafeFileNameBytes)
        return nameTooLongRefusal(maxSafeFileNameBytes);
    return std::nullopt;
}

std::optional<QString> newFolderRefusal(const QString& parent, const QString& name)
{
    if (std::optional<QString> refusal = newFolderNameRefusal(name))
        return refusal;
    if (!newFolderPath(parent, name))
        return QStringLiteral("\"%1\" cannot be used as a folder name.").arg(name);
    return std::nullopt;
}

std::optional<QString> newFolderPath(const QString& parent, const QString& name)
{
    if (name.isEmpty() || folderNameRefusal(name))
        return std::nullopt;
    // QDir takes a name that reads as an absolute or resource path (":x") as it is, so
    // the joined path is checked, not trusted.
    const QString path = QDir(parent).filePath(name);
    if (!isInside(parent, path))
        return std::nullopt;
    return path;
}

} // namespace wl
