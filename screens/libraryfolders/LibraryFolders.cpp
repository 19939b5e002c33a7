/*
 * Turns lists of folder names into paths below a root, and reads or removes what lies there.
 * folderInside is the gate: it checks the names one by one, then the joined path as a whole, and
 * enterRefusal is the same test with a message. Listing tests only the links it meets, and so
 * expects a folder that folderInside has passed; removal does its own check against the root.
 * Refusals come back as optional text, while failures of listing and removal are thrown.
 */
#include "screens/libraryfolders/LibraryFolders.h"

#include "platform/AppFolders.h"
#include "platform/FinderOrder.h"
#include "platform/NewFolderName.h"
#include "platform/SafePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <stdexcept>

namespace wl::LibraryFolders {

QString rootFolderName(LibraryFolderPickerArea area)
{
    switch (area) {
    case LibraryFolderPickerArea::gpxFiles:
        return QStringLiteral("LibraryGPX");
    case LibraryFolderPickerArea::poi:
        return QStringLiteral("LibraryPOI");
    case LibraryFolderPickerArea::themes:
        return QStringLiteral("LibraryThemes");
    case LibraryFolderPickerArea::vehicles:
        return QStringLiteral("LibraryVehicles");
    }
    return QStringLiteral("LibraryGPX");
}

QString title(LibraryFolderPickerArea area)
{
    switch (area) {
    case LibraryFolderPickerArea::gpxFiles:
        return QStringLiteral("GPX Files");
    case LibraryFolderPickerArea::poi:
        return QStringLiteral("POI");
    case LibraryFolderPickerArea::themes:
        return QStringLiteral("Themes");
    case LibraryFolderPickerArea::vehicles:
        return QStringLiteral("Vehicles");
    }
    return QString();
}

QString rootPath(LibraryFolderPickerArea area)
{
    return QDir(AppFolders::applicationSupport()).filePath(rootFolderName(area));
}

void sortLocalizedStandard(QStringList& names)
{
    FinderOrder().sort(names);
}

std::optional<QString> folderNameRefusal(const QString& name)
{
    // The `wl::` is needed: without it the name would resolve to this very function and recurse
    // without end. The same holds for newFolderRefusal below.
    return wl::folderNameRefusal(name);
}

std::optional<QString> newFolderRefusal(const QString& parent, const QString& name)
{
    return wl::newFolderRefusal(parent, name);
}

std::optional<QString> enterRefusal(const QString& root, const QStringList& path, const QString& name)
{
    if (folderInside(root, path + QStringList { name }))
        return std::nullopt;
    return QStringLiteral("The folder \"%1\" cannot be opened here: its name cannot be used in the library, or it "
                          "leads outside it. Rename or move it with the file manager of the system.")
        .arg(name);
}

std::optional<QString> folderInside(const QString& root, const QStringList& path)
{
    QString folder = root;
    for (const QString& name : path) {
        // Checked before joining, because QDir::filePath returns an absolute name unchanged and
        // would drop the folder built so far. Root /L with Alps and 2024 gives /L/Alps/2024; with
        // .. as the first name the loop ends there.
        if (name.isEmpty() || folderNameRefusal(name))
            return std::nullopt;
        folder = QDir(folder).filePath(name);
    }
    if (!isInside(root, folder))
        return std::nullopt;
    return folder;
}

Listing list(const QString& root, const QString& folder)
{
    QDir dir(folder);
    // QDir lists a missing folder as an empty one, so this test comes first to keep the two apart.
    if (!QFileInfo(folder).isDir())
        throw std::runtime_error(
            QStringLiteral("The folder \"%1\" doesn't exist.").arg(QFileInfo(folder).fileName()).toStdString());
    if (!QFileInfo(folder).isReadable())
        throw std::runtime_error(QStringLiteral("You don't have permission to view the folder \"%1\".")
                                     .arg(QFileInfo(folder).fileName())
                                     .toStdString());
    Listing listing;
    // FIFOs, sockets and devices are never listed (nor links to them): a library file is
    // read, previewed and copied, and reading one of those would wait for good.
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName().startsWith(QLatin1Char('.')) || entry.isHidden())
            continue;
        // A link that leads out of the library is never offered: entering, previewing or
        // deleting through it would reach files the library does not own.
        if (entry.isSymLink() && !isInside(root, entry.absoluteFilePath())) {
            listing.linksLeadingOut.append(entry.fileName());
            continue;
        }
        // Both tests follow links, so a link that stays inside the library is listed as what it
        // points to; an entry that is neither is left out.
        if (entry.isDir())
            listing.folders.append(entry.fileName());
        else if (entry.isFile())
            listing.files.append(entry.fileName());
    }
    return listing;
}

bool folderHasEntries(const QString& folder)
{
    // Hidden and System take in what list() skips: a folder holding only .hidden lists as empty
    // yet counts as filled here.
    return !QDir(folder)
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
                .isEmpty();
}

void removeEntry(const QString& root, const QString& path)
{
    const QFileInfo info(path);
    const QString parent = info.absolutePath();
    // Only the parent is tested for being inside, so that a link leading out can still be removed
    // itself. The second test guards the root: for /L/ the parent is /L, so the first test alone
    // would not be enough to rely on.
    if (!isInside(root, parent) || QDir::cleanPath(info.absoluteFilePath()) == QDir::cleanPath(root))
        throw std::runtime_error("The item is not inside the library.");
    if (!info.exists() && !info.isSymLink())
        throw std::runtime_error(
            QStringLiteral("\"%1\" couldn't be removed because it doesn't exist.").arg(info.fileName()).toStdString());
    // The link test is needed beside isDir(), which is true for a link to a folder; the recursive
    // removal below is for real folders only.
    if (info.isSymLink() || !info.isDir()) {
        // Removed by name, never opened: a link goes, not what it leads to.
        std::error_code error;
        // remove() returns false with no error set when nothing was there, hence the second
        // wording.
        if (!std::filesystem::remove(std::filesystem::path(QFile::encodeName(path).toStdString()), error))
            throw std::runtime_error(QStringLiteral("\"%1\" couldn't be removed: %2")
                                         .arg(info.fileName(),
                                             error ? QString::fromStdString(error.message())
                                                   : QStringLiteral("it no longer exists"))
                                         .toStdString());
        return;
    }
    // Goes on after an entry it cannot delete, so on failure part of the folder may already be
    // gone.
    if (!QDir(path).removeRecursively())
        throw std::runtime_error(
            QStringLiteral("\"%1\" couldn't be removed completely.").arg(info.fileName()).toStdString());
}

} // namespace wl::LibraryFolders
