/*
 * Browses the theme files of one library folder tree and carries out what is done with them: open,
 * save, duplicate, import, delete and copy to a navigator. The place shown is the root plus a list
 * of folder names; a move changes that list, clears the selection and makes the listing again, and
 * the listed names then decide what may be entered or deleted. Choosing a file starts a read off
 * the GUI thread, and a generation number drops its result once something else is chosen. Failed
 * listings, entries and reads end in the error message, while the operations that change files
 * throw to their caller.
 */
#include "screens/themes/LibraryThemesAreaViewModel.h"

#include "device/GarminDeviceService.h"
#include "device/GarminDeviceServiceError.h"
#include "device/GarminVolumeFileService.h"
#include "device/StandaloneDeviceService.h"
#include "model/LibraryThemesStoreError.h"
#include "model/ThemeFileItem.h"
#include "mtp/MTPConfiguration.h"
#include "mtp/MTPTemporaryFileManager.h"
#include "platform/ApplicationEnd.h"
#include "platform/AtomicFileWrite.h"
#include "platform/BackgroundFileRead.h"
#include "platform/ConcurrentTask.h"
#include "platform/GuardedFileRead.h"
#include "platform/SafePath.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "platform/UuidText.h"
#include "screens/libraryfolders/LibraryFolders.h"
#include "screens/themes/ThemeText.h"
#include "screens/themes/ThemeUploadCheck.h"
#include "themes/ThemeFileParser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <stdexcept>

namespace wl {

namespace {

// Decides by the name alone, in any letter case. Only the part after the last dot counts:
// "Night.v2.KMTF" is a theme file, "Night.kmtf.bak" is not.
bool isThemeFile(const QString& name)
{
    return QFileInfo(name).suffix().toLower() == QLatin1String("kmtf");
}

// A path relative to the volume's root, without a leading slash; uploadToDevice looks it up there
// without regard to letter case.
QString themesFolderPath(ThemeStorageLocation location)
{
    return location == ThemeStorageLocation::sdCard ? QStringLiteral("Garmin/Themes/Map")
                                                    : QStringLiteral("Themes/Map");
}

// Copies the theme file `source` to the new file `destination`, off the GUI thread: the file
// chosen may be a FIFO, a device or a file of gigabytes, none of which is a theme. Only a
// regular file within the theme limit is copied, else GuardedReadError says why; nothing is
// left at `destination` then, nor when the app ends during the copy.
QCoro::Task<> copyTheme(GuardedPath source, QString destination)
{
    // Both paths are moved into the job, so it owns what it reads on the other thread and depends
    // on nothing of the caller.
    auto job = [source = std::move(source), destination = std::move(destination)] {
        const EndableRead endable;
        copyRegularFile(source, destination, maxThemeFileSize);
    };
    co_await runConcurrently(std::move(job));
}

} // namespace

// An empty root stands for the standard themes folder of the library. The folder is made if need
// be, but not listed: the item model stays empty until refreshListing runs.
LibraryThemesAreaViewModel::LibraryThemesAreaViewModel(QString root, QObject* parent)
    : QObject(parent)
    , m_root(root.isEmpty() ? LibraryFolders::rootPath(LibraryFolderPickerArea::themes) : std::move(root))
    , m_items(new LibraryThemeItemListModel(this))
{
    m_items->setObjectName(QStringLiteral("libraryThemeItemListModel"));
    QDir().mkpath(m_root);
}

LibraryThemesAreaViewModel::~LibraryThemesAreaViewModel() = default;

// Replaces the whole set. A field left empty is filled in by services() when an upload first needs
// it.
void LibraryThemesAreaViewModel::setServices(Services services)
{
    m_services = std::move(services);
}

// Fills only the fields still empty and keeps what it made, so later calls get the same objects.
// The settings come first because the device service is built from them.
LibraryThemesAreaViewModel::Services& LibraryThemesAreaViewModel::services()
{
    if (!m_services.settings) {
        m_ownSettings = std::make_unique<Settings>();
        m_services.settings = m_ownSettings.get();
    }
    if (!m_services.deviceService) {
        m_services.deviceService = makeStandaloneDeviceService(*m_services.settings);
    }
    if (m_services.downloadDirectory.isEmpty())
        m_services.downloadDirectory = dravon::MTPConfiguration::mtpDownloadDirectory();
    return m_services;
}

// Starts with the area's title, so the list has an entry even at the root; refreshListing relies
// on that when it takes the last one. The path {"Bikes", "Night"} gives three entries.
QStringList LibraryThemesAreaViewModel::breadcrumb() const
{
    return QStringList { LibraryFolders::title(LibraryFolderPickerArea::themes) } + m_currentPath;
}

// Worked out anew on each call, since the folder can vanish from the disk between two calls. Every
// caller has to deal with an empty result.
std::optional<QString> LibraryThemesAreaViewModel::currentFolder() const
{
    return LibraryFolders::folderInside(m_root, m_currentPath);
}

// Empty both when the folder shown cannot be opened and when the name cannot be joined to it, so a
// caller cannot tell the two cases apart.
std::optional<QString> LibraryThemesAreaViewModel::joinShown(const QString& name) const
{
    const std::optional<QString> folder = currentFolder();
    return folder ? joinInside(*folder, name) : std::nullopt;
}

// A message equal to the one held emits nothing: the same failure twice in a row is signalled
// once, unless the message was changed in between.
void LibraryThemesAreaViewModel::setErrorMessage(const QString& message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

// The selection holds a name, not a path, and is joined to whatever folder is shown now. Whoever
// changes m_currentPath must therefore clear the selection too, or the name would point into the
// wrong folder.
std::optional<QString> LibraryThemesAreaViewModel::selectedFilePath() const
{
    if (!m_selectedItem || m_selectedItem->kind() != LibraryThemeItem::Kind::file)
        return std::nullopt;
    return joinShown(m_selectedItem->name());
}

// Makes the listing again from the disk. When that fails, the error message is set and the former
// listing, notice and selection stay as they were.
void LibraryThemesAreaViewModel::refreshListing()
{
    LibraryFolders::Listing listing;
    try {
        const std::optional<QString> folder = currentFolder();
        // Thrown only to reach the handler below, so that a folder gone and a failed listing are
        // reported the same way.
        if (!folder)
            throw std::runtime_error(QStringLiteral("The folder \"%1\" can no longer be opened here.")
                                         .arg(breadcrumb().constLast())
                                         .toStdString());
        listing = LibraryFolders::list(m_root, *folder);
    } catch (const std::exception& error) {
        setErrorMessage(QString::fromStdString(error.what()));
        return;
    }
    QStringList files;
    for (const QString& name : std::as_const(listing.files)) {
        if (isThemeFile(name))
            files.append(name);
    }
    // Folders and files are sorted apart, because the rows below put all folders ahead of the
    // files.
    LibraryFolders::sortLocalizedStandard(listing.folders);
    LibraryFolders::sortLocalizedStandard(files);
    QStringList leadingOut;
    for (const QString& name : std::as_const(listing.linksLeadingOut)) {
        if (isThemeFile(name))
            leadingOut.append(QStringLiteral("\u201c%1\u201d").arg(name));
    }
    // Told in place, not as an alert: the listing is made again each time the area is shown.
    LibraryFolders::sortLocalizedStandard(leadingOut);
    // Two such links give the plural sentence with both names joined by a comma; none clears the
    // notice left by an earlier listing.
    if (leadingOut.size() == 1)
        m_listingNotice
            = QStringLiteral("The theme %1 is not shown: it is a link to a place outside the library\u2019s "
                             "Themes folder.")
                  .arg(leadingOut.first());
    else if (leadingOut.size() > 1)
        m_listingNotice = QStringLiteral("The themes %1 are not shown: they are links to places outside the "
                                         "library\u2019s Themes folder.")
                              .arg(leadingOut.join(QStringLiteral(", ")));
    else
        m_listingNotice.clear();
    // Stored before listingChanged is emitted, so a handler that enters a folder or deletes an
    // item is checked against the new names.
    m_listedFolders = listing.folders;
    m_listedFiles = files;
    QList<LibraryThemeItem> items;
    for (const QString& name : std::as_const(m_listedFolders))
        items.append(LibraryThemeItem::folder(name));
    for (const QString& name : std::as_const(m_listedFiles))
        items.append(LibraryThemeItem::file(name));
    m_items->setItems(items);
    emit listingChanged();
    // A selection still listed survives with its document, so a refresh does not close the theme
    // being shown. One that is gone takes its document and any running read with it.
    if (m_selectedItem && !items.contains(*m_selectedItem))
        clearSelection();
}

void LibraryThemesAreaViewModel::enterFolder(const QString& name)
{
    // Only a folder of the listing: a name never leads out of the library.
    if (!m_listedFolders.contains(name))
        return;
    // Asked before the path changes, so a refusal leaves the browser where it was with its
    // selection intact.
    if (const std::optional<QString> refusal = LibraryFolders::enterRefusal(m_root, m_currentPath, name)) {
        setErrorMessage(*refusal);
        return;
    }
    m_currentPath.append(name);
    emit currentPathChanged();
    clearSelection();
    refreshListing();
}

// The depth is the number of folder names kept, with 0 for the root. With three names in the path,
// 1 keeps the first, 7 keeps all three and -1 goes to the root. Asking for the present depth still
// clears the selection and lists again, but does not signal a path change.
void LibraryThemesAreaViewModel::navigateToDepth(int depth)
{
    const int keep = std::clamp(depth, 0, int(m_currentPath.size()));
    if (keep != m_currentPath.size()) {
        m_currentPath = m_currentPath.mid(0, keep);
        emit currentPathChanged();
    }
    clearSelection();
    refreshListing();
}

void LibraryThemesAreaViewModel::setSelection(std::optional<LibraryThemeItem> item)
{
    if (m_selectedItem == item)
        return;
    m_selectedItem = std::move(item);
    emit selectedItemChanged();
}

// Does not compare, unlike the setters beside it: every call is signalled, even when an empty
// document replaces an empty one.
void LibraryThemesAreaViewModel::setLoadedDocument(std::optional<ThemeDocument> document)
{
    m_loadedDocument = std::move(document);
    emit loadedDocumentChanged();
}

void LibraryThemesAreaViewModel::setLoadingContent(bool loading)
{
    if (m_isLoadingContent == loading)
        return;
    m_isLoadingContent = loading;
    emit isLoadingContentChanged();
}

// The new generation makes a read still running drop its result. Such a read returns before it
// resets the loading flag, so the flag has to be reset here.
void LibraryThemesAreaViewModel::clearSelection()
{
    ++m_openGeneration;
    setSelection(std::nullopt);
    setLoadedDocument(std::nullopt);
    setLoadingContent(false);
}

// Returns a copy, because entering a folder replaces the model's items while the caller's name is
// still in use.
std::optional<LibraryThemeItem> LibraryThemesAreaViewModel::itemById(const QString& id) const
{
    for (const LibraryThemeItem& item : m_items->items()) {
        if (item.id() == id)
            return item;
    }
    return std::nullopt;
}

// An empty id clears the selection; an id not in the listing changes nothing. A folder is only
// marked here, and activateItem is what enters it.
void LibraryThemesAreaViewModel::selectItem(const QString& id)
{
    if (id.isEmpty()) {
        clearSelection();
        return;
    }
    const std::optional<LibraryThemeItem> item = itemById(id);
    if (!item)
        return;
    if (item->kind() == LibraryThemeItem::Kind::folder) {
        // A folder has nothing to load, but a file chosen just before may still be read; the new
        // generation keeps its document from appearing beside the folder.
        ++m_openGeneration;
        setSelection(item);
        setLoadedDocument(std::nullopt);
        setLoadingContent(false);
    } else {
        openFile(item->name());
    }
}

// Files are passed over, since selecting one already opens it.
void LibraryThemesAreaViewModel::activateItem(const QString& id)
{
    const std::optional<LibraryThemeItem> item = itemById(id);
    if (item && item->kind() == LibraryThemeItem::Kind::folder)
        enterFolder(item->name());
}

void LibraryThemesAreaViewModel::openFile(const QString& name)
{
    // Taken before anything else, so each earlier read is out of date from here on, even when the
    // same file is opened again.
    const quint64 generation = ++m_openGeneration;
    setSelection(LibraryThemeItem::file(name));
    setLoadedDocument(std::nullopt);
    setLoadingContent(true);
    // Joined as written, not with its links resolved: a theme that is a link leading out of the
    // library is then refused by the read, which says why, instead of showing nothing.
    const std::optional<QString> folder = currentFolder();
    // The name has to come back unchanged. One that would have to be altered to be a plain file
    // name is refused, not opened under another name.
    const std::optional<QString> component = safeComponent(name);
    const std::optional<QString> path
        = folder && component == name ? std::optional<QString>(QDir(*folder).filePath(name)) : std::nullopt;
    if (!path) {
        setLoadingContent(false);
        return;
    }
    // Not awaited: loadFile carries on by itself and puts its outcome into the model, so openFile
    // returns while the read is running.
    loadFile(*path, generation);
}

// Takes its arguments by value because openFile has returned, and its strings are gone, by the
// time the coroutine resumes.
QCoro::Task<> LibraryThemesAreaViewModel::loadFile(QString path, quint64 generation)
{
    QPointer<LibraryThemesAreaViewModel> self(this);
    struct Outcome {
        std::optional<ThemeDocument> document;
        // Why the file could not be read; a file that is no theme leaves no message.
        QString refusal;
    };
    // The root is copied into the job, so the work off the GUI thread touches no member of the
    // model.
    auto job = [path, root = m_root]() -> Outcome {
        QString error;
        const std::optional<QByteArray> bytes = tryReadRegularFile({ path, root }, maxThemeFileSize, error);
        // A file gone meanwhile is simply not shown; one that is there but refused is told.
        if (!bytes && error == qt_error_string(ENOENT))
            return {};
        if (!bytes)
            return { std::nullopt, QString::fromStdString(GuardedReadError(path, error).what()) };
        try {
            return { ThemeFileParser::parse(*bytes), {} };
        } catch (...) {
            return {};
        }
    };
    Outcome outcome = co_await runConcurrently(std::move(job));
    // The pointer is tested first, as reading m_openGeneration needs a living model. If file A
    // starts as generation 5 and file B as 6, A's result fails the comparison and is dropped, and
    // the loading flag is left to B.
    if (!self || generation != m_openGeneration)
        co_return;
    if (outcome.document)
        setLoadedDocument(std::move(outcome.document));
    if (!outcome.refusal.isEmpty())
        setErrorMessage(outcome.refusal);
    // Reset last, so a view never finds loading finished while a theme that was read is still
    // missing.
    setLoadingContent(false);
}

// A blank name is ignored without an error; every other failure is thrown. The name is trimmed
// first, so " Bikes " makes "Bikes".
void LibraryThemesAreaViewModel::createFolder(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    const std::optional<QString> folder = currentFolder();
    if (!folder)
        throw LibraryThemesStoreError::fileSystemError(QStringLiteral("The folder shown can no longer be opened."));
    if (const std::optional<QString> refusal = LibraryFolders::newFolderRefusal(*folder, trimmed))
        throw std::runtime_error(refusal->toStdString());
    if (m_listedFolders.contains(trimmed) || m_listedFiles.contains(trimmed))
        throw LibraryThemesStoreError::duplicateName(trimmed);
    const QString path = *LibraryFolders::folderInside(*folder, { trimmed });
    // The disk is asked as well as the listing, which leaves out files that are not themes. The
    // link test is separate because exists() is false for a link whose target is missing.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink() || !QDir().mkdir(path))
        throw LibraryThemesStoreError::fileSystemError(QStringLiteral("The folder \"%1\" could not be created.").arg(trimmed));
    refreshListing();
}

// The item must be in the present listing under its own kind, so a row from an earlier listing
// cannot remove something else in the folder now shown.
void LibraryThemesAreaViewModel::deleteItem(const LibraryThemeItem& item)
{
    const std::optional<QString> path = joinShown(item.name());
    if (!path || (item.kind() == LibraryThemeItem::Kind::folder ? !m_listedFolders.contains(item.name())
                                                              : !m_listedFiles.contains(item.name())))
        throw LibraryThemesStoreError::fileSystemError(QStringLiteral("\"%1\" is not in this folder.").arg(item.name()));
    try {
        LibraryFolders::removeEntry(m_root, *path);
    } catch (const std::exception& error) {
        throw LibraryThemesStoreError::fileSystemError(QString::fromStdString(error.what()));
    }
    // Not left to refreshListing, which returns early when the folder cannot be listed and would
    // keep the deleted item selected.
    if (m_selectedItem == item)
        clearSelection();
    refreshListing();
}

// Only for a file in the folder shown now. A save that may come after the browser has moved on
// needs the full path and saveDocumentToFile.
void LibraryThemesAreaViewModel::saveDocument(const ThemeDocument& document, const QString& fileName)
{
    const std::optional<QString> path = joinShown(fileName);
    if (!path)
        throw std::runtime_error(QStringLiteral("\"%1\" cannot name a theme file.").arg(fileName).toStdString());
    saveDocumentToFile(document, *path);
}

void LibraryThemesAreaViewModel::saveDocumentToFile(const ThemeDocument& document, const QString& path)
{
    if (!isInside(m_root, path) || QFileInfo(path).isDir())
        throw std::runtime_error(QStringLiteral("The theme file is not in the library.").toStdString());
    if (const std::optional<QString> failure = writeFileAtomically(path, ThemeFileParser::write(document)))
        throw std::runtime_error(failure->toStdString());
    // The loaded document follows only if the saved file is still the selected one; otherwise the
    // save would put its theme in place of another file's.
    if (selectedFilePath() == path)
        setLoadedDocument(ThemeFileParser::asWritten(document));
}

// The target path lists folder names from the library's root, and an empty list is the root
// itself. All checks come before the copy starts, so a refusal leaves the disk untouched.
QCoro::Task<> LibraryThemesAreaViewModel::duplicateTheme(QString fileName, QString newName, QStringList targetPath)
{
    if (const std::optional<QString> refusal = ThemeText::nameRefusal(newName))
        throw std::runtime_error(refusal->toStdString());
    // Joined as written, not with its links resolved: a theme that is a link leading out of the
    // library is then refused by the guarded read, which says why.
    const std::optional<QString> shown = currentFolder();
    if (!shown || safeComponent(fileName) != fileName)
        throw LibraryThemesStoreError::fileSystemError(QStringLiteral("\"%1\" is not in this folder.").arg(fileName));
    const QString source = QDir(*shown).filePath(fileName);
    const std::optional<QString> folder = LibraryFolders::folderInside(m_root, targetPath);
    if (!folder)
        throw LibraryThemesStoreError::fileSystemError(QStringLiteral("The destination folder is not in the library."));
    // The extension is added here, so the new name comes without it: "Night" becomes "Night.kmtf".
    const std::optional<QString> destination = joinInside(*folder, newName + QStringLiteral(".kmtf"));
    if (!destination)
        throw std::runtime_error(QStringLiteral("\"%1\" cannot name a theme file.").arg(newName).toStdString());
    if (QFileInfo::exists(*destination) || QFileInfo(*destination).isSymLink())
        throw LibraryThemesStoreError::duplicateName(newName);
    QPointer<LibraryThemesAreaViewModel> self(this);
    // The library's theme is read like any other: a link leading out of the library is not
    // followed, and a file larger than any theme is refused rather than copied.
    co_await copyTheme({ source, m_root }, *destination);
    // The model may be gone after the copy, and the browser may have moved during it; a listing is
    // only needed when the copy landed in the folder shown by now.
    if (self && targetPath == m_currentPath)
        refreshListing();
}

QCoro::Task<> LibraryThemesAreaViewModel::importTheme(QString sourcePath)
{
    const QString name = QFileInfo(sourcePath).fileName();
    const std::optional<QString> destination = joinShown(name);
    if (!destination)
        throw std::runtime_error(QStringLiteral("\"%1\" cannot name a theme file.").arg(name).toStdString());
    // An existing theme is not replaced. The error carries the name without its last extension,
    // "Night.v2" for "Night.v2.kmtf".
    if (QFileInfo::exists(*destination) || QFileInfo(*destination).isSymLink())
        throw LibraryThemesStoreError::duplicateName(QFileInfo(name).completeBaseName());
    QPointer<LibraryThemesAreaViewModel> self(this);
    // No root goes with the source, unlike in duplicateTheme, because the chosen file may lie
    // anywhere on the disk.
    co_await copyTheme({ sourcePath }, *destination);
    if (self)
        refreshListing();
}

// With a volume root the theme is written straight into the mounted volume; without one it goes
// through the device service from a staging folder. With no file selected it ends without an
// error.
QCoro::Task<> LibraryThemesAreaViewModel::uploadToDevice(
    ThemeStorageLocation storage, std::optional<QUrl> volumeRoot, std::optional<QString> deviceSerial)
{
    const std::optional<QString> path = selectedFilePath();
    if (!path)
        co_return;
    // Name and path are taken before the first wait, so a change of selection during the upload
    // does not change which file is sent.
    const QString fileName = m_selectedItem->name();
    const GuardedPath source { *path, m_root };
    if (volumeRoot) {
        // Read and written on the work pool: the window does not wait for the disk or the
        // volume. A write is written whole, even when the application ends meanwhile.
        auto save = [source, root = volumeRoot->toLocalFile(), volume = *volumeRoot, storage, fileName] {
            // Read before the volume is touched, so a theme that is refused leaves no new folder
            // there.
            const QByteArray bytes = readRegularFile(source, maxThemeFileSize);
            // A volume pulled meanwhile has left no folder under its path: its folders are not
            // made anew there, on the computer's own disk.
            GarminVolumeFileService::requireVolumeFolder(root);
            // An existing folder is used as it is spelt on the volume, such as
            // "GARMIN/THEMES/MAP", which avoids a second one beside it where case matters.
            // Otherwise the usual path is made.
            QString folder = findPathCaseInsensitive(root, themesFolderPath(storage))
                                 .value_or(directoryURL(storage, volume).toLocalFile());
            if (!QDir().mkpath(folder))
                throw std::runtime_error(QStringLiteral("Could not create the folder %1.").arg(folder).toStdString());
            const std::optional<QString> target = joinInside(folder, fileName);
            if (!target)
                throw std::runtime_error(
                    QStringLiteral("\"%1\" cannot name a theme file.").arg(fileName).toStdString());
            if (const std::optional<QString> failure = writeFileAtomically(*target, bytes))
                throw std::runtime_error(failure->toStdString());
        };
        co_await runWholeConcurrently(std::move(save));
        co_return;
    }
    // A copy, since setServices may replace the set while the upload waits. After the waits below
    // only this copy and other locals are used, no member of the model.
    const Services svc = services();
    // Read before the staging folder is made, so a refused theme leaves no folder to remove.
    const QByteArray bytes = co_await readRegularFileOnPool(source, maxThemeFileSize);
    // A fresh folder for each upload lets the file keep its own name without meeting one from
    // another upload.
    const QString staging
        = QDir(svc.downloadDirectory).filePath(QStringLiteral("library-theme-") + uuidText(QUuid::createUuid()));
    if (!QDir().mkpath(staging))
        throw std::runtime_error(QStringLiteral("Could not create the folder %1.").arg(staging).toStdString());
    const std::optional<QString> local = joinInside(staging, fileName);
    // Held instead of passed on at once, so the staging folder is removed after success and
    // failure alike.
    std::exception_ptr failure;
    try {
        if (!local)
            throw std::runtime_error(QStringLiteral("\"%1\" cannot name a theme file.").arg(fileName).toStdString());
        if (const std::optional<QString> written = writeFileAtomically(*local, bytes))
            throw std::runtime_error(written->toStdString());
        // A theme of the same name on the navigator is replaced: it stays as it was when the
        // navigator does not take the new file.
        co_await svc.deviceService->uploadThemeFile(*local, storage, svc.downloadDirectory, std::nullopt, deviceSerial);
    } catch (...) {
        failure = std::current_exception();
    }
    // Only once the upload has ended, as the device service reads the file from this folder.
    QDir(staging).removeRecursively();
    if (failure)
        rethrowThemeUploadFailure(failure);
}

} // namespace wl
