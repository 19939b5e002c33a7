#pragma once

#include "screens/libraryfolders/LibraryFolders.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <stdexcept>

namespace wl {

// A folder that could not be made in the folder picker; what() is the text the sheet shows.
class LibraryFolderPickerError : public std::runtime_error {
public:
    enum class Kind { duplicateName, fileSystemError };
    LibraryFolderPickerError(Kind kind, const QString& description)
        : std::runtime_error(description.toStdString())
        , m_kind(kind)
    {
    }
    static LibraryFolderPickerError duplicateName(const QString& name)
    {
        return { Kind::duplicateName, QStringLiteral("A folder named \"%1\" already exists.").arg(name) };
    }
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// The model of the folder picker of one library area: where the picker stands (the folder
// names from the area's folder downwards), the sub-folders there in library name order,
// and new folders made there. Its owner takes `currentPath` when the user picks.
// Everything runs on the GUI thread; listings are short reads of this computer's disk.
class LibraryFolderPickerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the window that saves into the library")
    Q_PROPERTY(QStringList currentPath READ currentPath WRITE setCurrentPath NOTIFY currentPathChanged)
    Q_PROPERTY(QStringList listedFolders READ listedFolders NOTIFY listedFoldersChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QStringList breadcrumb READ breadcrumb NOTIFY currentPathChanged)

public:
    // Makes the area's folder (and the library's) when missing; a failure shows later as a
    // failed listing. `root` replaces the area's folder where a test gives one.
    explicit LibraryFolderPickerViewModel(
        LibraryFolderPickerArea area, QString root = QString(), QObject* parent = nullptr);

    LibraryFolderPickerArea area() const { return m_area; }
    const QString& rootPath() const { return m_root; }
    const QStringList& currentPath() const { return m_currentPath; }
    void setCurrentPath(const QStringList& path);
    const QStringList& listedFolders() const { return m_listedFolders; }
    const QString& errorMessage() const { return m_errorMessage; }
    // The area's title, then the names of the path.
    QStringList breadcrumb() const;
    // The folder shown; nothing when the path does not stay inside the area's folder.
    std::optional<QString> currentDirectory() const;

    Q_INVOKABLE void reload();
    Q_INVOKABLE void navigateInto(const QString& name);
    Q_INVOKABLE void navigateToDepth(int depth);
    // Makes a sub-folder of the folder shown, under the name trimmed; a blank name makes
    // nothing. Throws LibraryFolderPickerError.
    void createFolder(const QString& name);
    // For the sheet: the error's text, or empty on success.
    Q_INVOKABLE QString createFolderReportingError(const QString& name);

signals:
    void currentPathChanged();
    void listedFoldersChanged();
    void errorMessageChanged();

private:
    void setListedFolders(QStringList folders);
    void setErrorMessage(const QString& message);

    LibraryFolderPickerArea m_area;
    QString m_root;
    QStringList m_currentPath;
    QStringList m_listedFolders;
    QString m_errorMessage;
};

} // namespace wl
