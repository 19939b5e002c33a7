/*
 * Walks a folder tree by a list of names: each listing joins the names to the root again and has
 * the result checked by LibraryFolders. Navigation changes the path first and then reloads, and
 * the listing that leaves decides which names may be entered next. The setters emit only on a real
 * change. A failed listing ends as a message with an empty list, while a failed folder creation is
 * thrown, or handed back as text.
 */
#include "screens/libraryfolders/LibraryFolderPickerViewModel.h"

#include <QDir>
#include <QFileInfo>

namespace wl {

LibraryFolderPickerViewModel::LibraryFolderPickerViewModel(
    LibraryFolderPickerArea area, QString root, QObject* parent)
    : QObject(parent)
    , m_area(area)
    , m_root(root.isEmpty() ? LibraryFolders::rootPath(area) : std::move(root))
{
    QDir().mkpath(m_root);
}

// Changes the path alone: the folders listed still belong to the old path until reload() runs.
void LibraryFolderPickerViewModel::setCurrentPath(const QStringList& path)
{
    if (m_currentPath == path)
        return;
    m_currentPath = path;
    emit currentPathChanged();
}

QStringList LibraryFolderPickerViewModel::breadcrumb() const
{
    return QStringList { LibraryFolders::title(m_area) } + m_currentPath;
}

std::optional<QString> LibraryFolderPickerViewModel::currentDirectory() const
{
    return LibraryFolders::folderInside(m_root, m_currentPath);
}

void LibraryFolderPickerViewModel::setListedFolders(QStringList folders)
{
    if (m_listedFolders == folders)
        return;
    m_listedFolders = std::move(folders);
    emit listedFoldersChanged();
}

void LibraryFolderPickerViewModel::setErrorMessage(const QString& message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

void LibraryFolderPickerViewModel::reload()
{
    const std::optional<QString> folder = currentDirectory();
    try {
        // Thrown inside the try so that a path leading out ends like a failed read: message set,
        // list emptied, nothing left to enter.
        if (!folder)
            throw std::runtime_error("The folder is not inside the library.");
        QStringList names = LibraryFolders::list(m_root, *folder).folders;
        LibraryFolders::sortLocalizedStandard(names);
        setListedFolders(std::move(names));
    } catch (const std::exception& error) {
        setErrorMessage(QString::fromStdString(error.what()));
        setListedFolders({});
    }
}

void LibraryFolderPickerViewModel::navigateInto(const QString& name)
{
    // Only a listed folder is entered: a name from elsewhere could lead out of the area.
    if (!m_listedFolders.contains(name))
        return;
    setCurrentPath(m_currentPath + QStringList { name });
    reload();
}

void LibraryFolderPickerViewModel::navigateToDepth(int depth)
{
    if (depth < 0)
        return;
    // `depth` counts the names kept: with the path Alps, 2024, depth 1 leaves Alps and 0 the
    // area's own folder; a depth past the end keeps the whole path.
    setCurrentPath(m_currentPath.mid(0, depth));
    reload();
}

void LibraryFolderPickerViewModel::createFolder(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    const std::optional<QString> folder = currentDirectory();
    if (!folder)
        throw LibraryFolderPickerError(
            LibraryFolderPickerError::Kind::fileSystemError, QStringLiteral("The folder is not inside the library."));
    if (const std::optional<QString> refusal = LibraryFolders::newFolderRefusal(*folder, trimmed))
        throw LibraryFolderPickerError(LibraryFolderPickerError::Kind::fileSystemError, *refusal);
    if (m_listedFolders.contains(trimmed))
        throw LibraryFolderPickerError::duplicateName(trimmed);
    // The dereference relies on the newFolderRefusal check above, which lets through only names
    // that folderInside accepts.
    const QString target = *LibraryFolders::folderInside(*folder, { trimmed });
    // The listing omits files and hidden entries and may be out of date, so the disk is asked too;
    // exists() follows links and is false for a dangling one, hence isSymLink().
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        throw LibraryFolderPickerError(LibraryFolderPickerError::Kind::fileSystemError,
            QStringLiteral("The file \"%1\" couldn't be saved because a file with the same name already exists.")
                .arg(trimmed));
    if (!QDir().mkdir(target))
        throw LibraryFolderPickerError(LibraryFolderPickerError::Kind::fileSystemError,
            QStringLiteral("The folder \"%1\" couldn't be created.").arg(trimmed));
    reload();
}

QString LibraryFolderPickerViewModel::createFolderReportingError(const QString& name)
{
    try {
        createFolder(name);
    } catch (const std::exception& error) {
        return QString::fromStdString(error.what());
    }
    return QString();
}

} // namespace wl
