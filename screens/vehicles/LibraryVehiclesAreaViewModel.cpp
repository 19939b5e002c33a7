/*
 * Holds one folder of the vehicle library as a path of names below the root, together with its
 * listing, the picked rows, the opened file and the state of an upload. Changes to the folder
 * (entering, creating, deleting, importing) end in refreshListing(), which reads the disk, drops
 * selections that are gone and starts the thumbnails. Three selection fields work together: the
 * picked ids, the single selected item and the opened file, which can outlast the other two.
 * Coroutines that wait for other work check that the model still exists before touching it again.
 */
#include "screens/vehicles/LibraryVehiclesAreaViewModel.h"

#include "device/DeviceErrorReason.h"
#include "device/GarminDeviceService.h"
#include "device/GarminDeviceServiceError.h"
#include "model/VehicleFileItem.h"
#include "platform/ConcurrentTask.h"
#include "platform/GuardedFileRead.h"
#include "screens/common/RowSelection.h"
#include "screens/libraryfolders/LibraryFolders.h"
#include "screens/vehicles/VehicleFileDelivery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QVariantMap>

namespace wl {

namespace {

bool isVehicleFileName(const QString& name)
{
    // Only the last suffix counts, in any case: "car.SRF" is listed, "car.srf.bak" is not.
    return QFileInfo(name).suffix().toLower() == QStringLiteral("srf");
}

QString displayName(const QString& fileName)
{
    return fileName.endsWith(QStringLiteral(".srf")) ? fileName.chopped(4) : fileName;
}

} // namespace

LibraryVehiclesAreaViewModel::LibraryVehiclesAreaViewModel(QString root, QObject* parent)
    : QObject(parent)
    , m_root(root.isEmpty() ? LibraryFolders::rootPath(LibraryFolderPickerArea::vehicles) : std::move(root))
{
    // Makes the root and any missing parents; an existing folder is left as it is.
    QDir().mkpath(m_root);
}

LibraryVehiclesAreaViewModel::~LibraryVehiclesAreaViewModel() = default;

void LibraryVehiclesAreaViewModel::setDeviceService(std::shared_ptr<GarminDeviceService> service, QString downloadDirectory)
{
    // Both may be left unset: the first upload then fills in the application's own service and
    // download directory.
    m_deviceService = std::move(service);
    m_downloadDirectory = std::move(downloadDirectory);
}

QStringList LibraryVehiclesAreaViewModel::breadcrumb() const
{
    return QStringList { LibraryFolders::title(LibraryFolderPickerArea::vehicles) } + m_currentPath;
}

std::optional<QString> LibraryVehiclesAreaViewModel::folderShown() const
{
    // Worked out anew on each call from the root and the current path. No value means the path
    // does not resolve to a folder inside the root, and callers must not touch the disk then.
    return LibraryFolders::folderInside(m_root, m_currentPath);
}

QVariantList LibraryVehiclesAreaViewModel::rows() const
{
    // Folders come before files, in the same order as rowIds(). The two must stay in step, because
    // clicks and the selection anchor count rows by that order.
    QVariantList rows;
    const std::optional<QString> folder = folderShown();
    for (const QString& name : m_listedFolders) {
        rows.append(QVariantMap { { QStringLiteral("id"), LibraryVehicleItem::folder(name).id() },
            { QStringLiteral("name"), name }, { QStringLiteral("isFolder"), true },
            { QStringLiteral("thumbnailKey"), QString() } });
    }
    for (const QString& name : m_listedFiles) {
        rows.append(QVariantMap { { QStringLiteral("id"), LibraryVehicleItem::file(name).id() },
            { QStringLiteral("name"), name }, { QStringLiteral("isFolder"), false },
            { QStringLiteral("thumbnailKey"),
                folder ? VehicleThumbnails::keyForLocalFile(*folder + QLatin1Char('/') + name) : QString() } });
    }
    return rows;
}

void LibraryVehiclesAreaViewModel::setErrorMessage(const QString& text)
{
    m_errorMessage = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    emit errorMessageChanged();
}

void LibraryVehiclesAreaViewModel::setUploadMessage(const QString& text)
{
    m_uploadMessage = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    emit uploadStateChanged();
}

QCoro::Task<> LibraryVehiclesAreaViewModel::refreshListing()
{
    // Nothing in here suspends, so the new listing is in place when the call returns; only the
    // thumbnails may arrive later.
    const std::optional<QString> folder = folderShown();
    LibraryFolders::Listing listing;
    try {
        if (!folder)
            throw std::runtime_error("The folder is not inside the vehicle library.");
        listing = LibraryFolders::list(m_root, *folder);
    } catch (const std::exception& error) {
        // On failure the previous rows and selection stay. listingFinished is still emitted, so it
        // marks the end of an attempt and not its success.
        setErrorMessage(QString::fromStdString(error.what()));
        emit listingFinished();
        co_return;
    }
    QStringList files;
    for (const QString& name : std::as_const(listing.files)) {
        if (isVehicleFileName(name))
            files.append(name);
    }
    LibraryFolders::sortLocalizedStandard(listing.folders);
    LibraryFolders::sortLocalizedStandard(files);
    // The new lists go in before the selection is checked, since rowIds() below reads them.
    m_listedFolders = listing.folders;
    m_listedFiles = files;
    // If the selected entry has left the folder, the opened file closes with it: for a selected
    // "Car.srf" that was renamed outside, both are cleared.
    if (m_selectedItem) {
        const bool present = m_selectedItem->kind() == LibraryVehicleItem::Kind::folder
            ? m_listedFolders.contains(m_selectedItem->name())
            : m_listedFiles.contains(m_selectedItem->name());
        if (!present)
            setSelection(std::nullopt, true);
    }
    // Rows picked together that are gone are no longer selected.
    const QStringList listedIds = rowIds();
    QSet<QString> stillListed;
    for (const QString& id : std::as_const(m_selectedIds)) {
        if (listedIds.contains(id))
            stillListed.insert(id);
    }
    // Signals only when a picked row has really gone, so a refresh without changes does not
    // disturb listeners.
    if (stillListed != m_selectedIds) {
        m_selectedIds = std::move(stillListed);
        emit selectionChanged();
    }
    emit listingChanged();
    startThumbnails();
    emit listingFinished();
}

void LibraryVehiclesAreaViewModel::startThumbnails()
{
    const std::optional<QString> folder = folderShown();
    if (!folder)
        return;
    QList<std::pair<QString, QString>> wanted;
    // Rebuilt for each listing. Loads still under way look their key up in this set when they
    // finish, which is how results for a folder left meanwhile are dropped.
    m_wantedThumbnailKeys.clear();
    for (const QString& name : std::as_const(m_listedFiles)) {
        const QString path = *folder + QLatin1Char('/') + name;
        const QString key = VehicleThumbnails::keyForLocalFile(path);
        m_wantedThumbnailKeys.insert(key);
        if (!m_thumbnails.contains(key))
            wanted.append({ path, key });
    }
    // A file of this folder gone or renamed since, or caught earlier while it was being
    // written, or replaced since, keeps no thumbnail of what it was.
    m_thumbnails.keepOnlyListed(*folder, m_wantedThumbnailKeys);
    // Each file on a worker of its own; the result lands only while the area lives.
    for (const auto& [path, key] : std::as_const(wanted))
        loadThumbnail(QPointer(this), path, key);
}

// Takes a guarded pointer, and path and key by value, because it goes on after the loop that
// started it has ended and perhaps after the model is gone.
QCoro::Task<> LibraryVehiclesAreaViewModel::loadThumbnail(QPointer<LibraryVehiclesAreaViewModel> self, QString path, QString key)
{
    QByteArray bytes;
    try {
        // The area is there until the first suspension: it called this.
        bytes = co_await VehicleFileDelivery::readLocalFile({ path, self->m_root });
    } catch (...) {
        // A file that cannot be read just has no thumbnail; no error is shown for it.
        co_return;
    }
    if (!self)
        co_return;
    // A second suspension, so the pointer has to be tested once more after it.
    VehicleThumbnails::Made made = co_await VehicleThumbnails::make(bytes);
    // A file changed since (or in a folder left meanwhile) lands no thumbnail.
    if (!self || !made.image || !self->m_wantedThumbnailKeys.contains(key))
        co_return;
    self->m_thumbnails.insert(key, *made.image);
    // Raised before the signal, so a listener that reads the revision sees the new number.
    ++self->m_thumbnailRevision;
    emit self->thumbnailsChanged();
}

void LibraryVehiclesAreaViewModel::setSelection(std::optional<LibraryVehicleItem> item, bool clearFile)
{
    // The id is taken first because the next line moves the item away. With clearFile the opened
    // file goes too, as when the folder changes or the entry has vanished; without it only the
    // rows change.
    m_selectedIds = item ? QSet<QString> { item->id() } : QSet<QString>();
    m_selectedItem = std::move(item);
    if (clearFile)
        m_selectedFile.reset();
    emit selectionChanged();
}

QCoro::Task<> LibraryVehiclesAreaViewModel::openFolder(QString name)
{
    // A folder another program named so that the library cannot use it is never entered:
    // the area would list, create and delete somewhere else.
    if (const std::optional<QString> refusal = LibraryFolders::enterRefusal(m_root, m_currentPath, name)) {
        setErrorMessage(*refusal);
        co_return;
    }
    m_currentPath.append(name);
    // The anchor is a row number of the folder being left and means nothing in the next one; -1
    // stands for no anchor.
    m_selectionAnchor = -1;
    setSelection(std::nullopt, true);
    // Announces the new path before the folder is read. refreshListing() emits this again only if
    // reading works.
    emit listingChanged();
    co_await refreshListing();
}

QCoro::Task<> LibraryVehiclesAreaViewModel::navigateToBreadcrumb(int depth)
{
    // The first crumb is the area's title, so depth counts the names kept after it: on A, B, C a
    // depth of 2 gives A, B. Zero or less goes to the root, and a depth past the end changes
    // nothing in the path.
    m_currentPath = m_currentPath.mid(0, std::max(0, depth));
    m_selectionAnchor = -1;
    setSelection(std::nullopt, true);
    emit listingChanged();
    co_await refreshListing();
}

void LibraryVehiclesAreaViewModel::openFile(const QString& name)
{
    const std::optional<QString> folder = folderShown();
    VehicleFileItem item;
    item.name = displayName(name);
    if (folder)
        item.fileURL = QUrl::fromLocalFile(*folder + QLatin1Char('/') + name);
    item.inside = m_root;
    // Must be set before setSelection(), whose signal makes the area controller read the opened
    // file. The false there keeps this file from being cleared again.
    m_selectedFile = item;
    setSelection(LibraryVehicleItem::file(name), false);
}

QStringList LibraryVehiclesAreaViewModel::rowIds() const
{
    QStringList ids;
    for (const QString& name : m_listedFolders)
        ids.append(LibraryVehicleItem::folder(name).id());
    for (const QString& name : m_listedFiles)
        ids.append(LibraryVehicleItem::file(name).id());
    return ids;
}

std::optional<LibraryVehicleItem> LibraryVehiclesAreaViewModel::listedItem(const QString& id) const
{
    // An id is a two-character prefix and the name: "f/Car.srf" gives "Car.srf". The prefix keeps
    // a file apart from a folder of the same name, and a name no longer listed gives no item.
    const QString name = id.mid(2);
    if (id.startsWith(QStringLiteral("f/")) && m_listedFiles.contains(name))
        return LibraryVehicleItem::file(name);
    if (id.startsWith(QStringLiteral("d/")) && m_listedFolders.contains(name))
        return LibraryVehicleItem::folder(name);
    return std::nullopt;
}

void LibraryVehiclesAreaViewModel::selectRow(const QString& id)
{
    // An empty id drops the rows but leaves the opened file. An id that is not listed changes
    // nothing, as selectOne() ignores it.
    if (id.isEmpty()) {
        setSelection(std::nullopt, false);
        return;
    }
    // Records the row as the anchor, so that a later clickRow() carries on from a selection made
    // this way.
    if (const qsizetype row = rowIds().indexOf(id); row >= 0)
        m_selectionAnchor = int(row);
    selectOne(id);
}

void LibraryVehiclesAreaViewModel::selectOne(const QString& id)
{
    const std::optional<LibraryVehicleItem> item = listedItem(id);
    if (!item)
        return;
    // Selecting a file also opens it. Selecting a folder only marks the row; the file opened
    // before stays open, and entering the folder is left to openRows().
    if (item->kind() == LibraryVehicleItem::Kind::file)
        openFile(item->name());
    else
        setSelection(item, false);
}

void LibraryVehiclesAreaViewModel::clickRow(const QString& id, int modifiers)
{
    const QStringList ids = rowIds();
    const int row = int(ids.indexOf(id));
    if (row < 0)
        return;
    // The click is worked out on a copy of the ids and the anchor. The model then takes the result
    // over by its size: none clears, one selects or opens, several only replace the picked ids.
    RowSelection selection { m_selectedIds, m_selectionAnchor };
    selection.click(row, int(ids.size()), Qt::KeyboardModifiers::fromInt(modifiers),
        [&ids](int at) { return ids.value(at); });
    m_selectionAnchor = selection.anchor;
    if (selection.ids.isEmpty()) {
        setSelection(std::nullopt, false);
    } else if (selection.ids.size() == 1) {
        selectOne(*selection.ids.cbegin());
    } else if (selection.ids != m_selectedIds) {
        // The selected item and the opened file are left alone here, so picking more rows does not
        // reload the detail.
        m_selectedIds = std::move(selection.ids);
        emit selectionChanged();
    }
}

QStringList LibraryVehiclesAreaViewModel::selectedIds() const
{
    // In the table's order, so that a menu and a test read them alike.
    QStringList ids;
    for (const QString& id : rowIds()) {
        if (m_selectedIds.contains(id))
            ids.append(id);
    }
    return ids;
}

bool LibraryVehiclesAreaViewModel::canOpen(const QStringList& ids) const
{
    if (ids.size() != 1)
        return false;
    const std::optional<LibraryVehicleItem> item = listedItem(ids.constFirst());
    return item && item->kind() == LibraryVehicleItem::Kind::folder;
}

void LibraryVehiclesAreaViewModel::openRows(const QStringList& ids)
{
    // canOpen() has made sure of exactly one listed folder, so the first id exists and its name
    // starts after the two-character prefix.
    if (canOpen(ids))
        openFolder(ids.constFirst().mid(2));
}

void LibraryVehiclesAreaViewModel::clearSelectedItem()
{
    if (m_selectedItem || !m_selectedIds.isEmpty())
        setSelection(std::nullopt, false);
}

QCoro::Task<> LibraryVehiclesAreaViewModel::createFolder(QString name)
{
    const QString trimmed = VehicleFileDelivery::trimmedName(name);
    // A name with nothing left after trimming is ignored without an error; every other refusal
    // here is thrown to the caller.
    if (trimmed.isEmpty())
        co_return;
    // Catches names visible in the table. Entries that are not listed, such as a file of another
    // type, are caught by the test on disk below.
    if (m_listedFolders.contains(trimmed) || m_listedFiles.contains(trimmed))
        throw LibraryVehiclesStoreError::duplicateName(trimmed);
    const std::optional<QString> folder = folderShown();
    if (!folder)
        throw LibraryVehiclesStoreError::fileSystemError(QStringLiteral("The folder is not inside the vehicle library."));
    // A typed name is one folder inside the one shown, never a path (":x" would otherwise
    // be made in the working directory).
    if (const std::optional<QString> refusal = LibraryFolders::newFolderRefusal(*folder, trimmed))
        throw LibraryVehiclesStoreError::fileSystemError(*refusal);
    // Taken without a test on the strength of the refusal check above, so the two functions must
    // agree on which names are usable.
    const QString path = *LibraryFolders::folderInside(*folder, { trimmed });
    // exists() follows links and is false for one whose target is missing, so links are tested for
    // separately.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink() || !QDir().mkdir(path)) {
        throw LibraryVehiclesStoreError::fileSystemError(
            QStringLiteral("The folder \"%1\" could not be created.").arg(trimmed));
    }
    co_await refreshListing();
}

QCoro::Task<> LibraryVehiclesAreaViewModel::deleteSelected(LibraryVehicleItem item)
{
    const std::optional<QString> folder = folderShown();
    if (!folder)
        throw LibraryVehiclesStoreError::fileSystemError(QStringLiteral("The folder is not inside the vehicle library."));
    try {
        LibraryFolders::removeEntry(m_root, *folder + QLatin1Char('/') + item.name());
    } catch (const std::exception& error) {
        // Whatever the removal throws is turned into the store's own error, keeping its text.
        throw LibraryVehiclesStoreError::fileSystemError(QString::fromStdString(error.what()));
    }
    // Done before the refresh, so the deleted file is already closed when the folder is listed
    // again.
    if (m_selectedItem == item)
        setSelection(std::nullopt, true);
    co_await refreshListing();
}

QCoro::Task<> LibraryVehiclesAreaViewModel::importVehicle(QUrl url)
{
    const std::optional<QString> folder = folderShown();
    const QString source = url.toLocalFile();
    const QString fileName = QFileInfo(source).fileName();
    if (!folder)
        throw LibraryVehiclesStoreError::fileSystemError(QStringLiteral("The folder is not inside the vehicle library."));
    const QString destination = *folder + QLatin1Char('/') + fileName;
    // An import never replaces an entry: a taken name is refused, a dangling link included. The
    // error names the file without its last suffix, "Car" for "Car.srf".
    if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink())
        throw LibraryVehiclesStoreError::duplicateName(QFileInfo(fileName).completeBaseName());
    // The chosen entry may be anything with a file's name: it is copied through the guarded
    // read, off this thread, only when it is a regular file within the vehicle file limit.
    auto copy = [source, destination]() -> std::optional<QString> {
        try {
            copyRegularFile(source, destination, maxVehicleFileSize);
        } catch (const GuardedReadError& error) {
            return error.reason();
        } catch (const std::runtime_error& error) {
            return QString::fromUtf8(error.what());
        }
        return std::nullopt;
    };
    QPointer self(this);
    const std::optional<QString> failure = co_await runWholeConcurrently(std::move(copy));
    // Thrown before self is tested: it needs only local values, and the caller should learn of the
    // failure even if the model is gone.
    if (failure) {
        throw LibraryVehiclesStoreError::fileSystemError(
            QStringLiteral("The file \"%1\" could not be copied into the library: %2").arg(fileName, *failure));
    }
    if (!self)
        co_return;
    co_await refreshListing();
}

QCoro::Task<> LibraryVehiclesAreaViewModel::refreshIfShowing(QUrl savedFileURL)
{
    const std::optional<QString> folder = folderShown();
    if (!folder)
        co_return;
    const QString savedFolder = QFileInfo(savedFileURL.toLocalFile()).absolutePath();
    // Both sides are made absolute and cleaned, so "/lib/B/../A" equals "/lib/A". The comparison
    // is of text: a file saved into a subfolder of the one shown causes no refresh.
    if (QDir::cleanPath(savedFolder) == QDir::cleanPath(QFileInfo(*folder).absoluteFilePath()))
        co_await refreshListing();
}

QCoro::Task<> LibraryVehiclesAreaViewModel::uploadToDevice(std::optional<QUrl> volumeURL, std::optional<QString> deviceSerial)
{
    // One upload at a time, and only for a selected file; otherwise the call ends without a
    // message.
    if (!m_selectedItem || m_selectedItem->kind() != LibraryVehicleItem::Kind::file || m_isUploading)
        co_return;
    const std::optional<QString> folder = folderShown();
    if (!folder)
        co_return;
    QPointer self(this);
    // Copied because the selection may change while the file is read and sent.
    const QString name = m_selectedItem->name();
    m_isUploading = true;
    m_uploadMessage.reset();
    m_lastUploadLostNavigator = false;
    // The last result is cleared before this signal, so listeners do not see an old message beside
    // the running upload.
    emit uploadStateChanged();
    std::optional<QString> failure;
    bool navigatorGone = false;
    try {
        // Looked up inside the try, so a failure to get the service is reported like a failed
        // upload.
        if (!m_deviceService)
            m_deviceService = VehicleFileDelivery::applicationDeviceService();
        if (m_downloadDirectory.isEmpty())
            m_downloadDirectory = VehicleFileDelivery::applicationDownloadDirectory();
        // Local copies let the sending run to its end even if the model is deleted after the file
        // has been read.
        std::shared_ptr<GarminDeviceService> service = m_deviceService;
        const QString downloads = m_downloadDirectory;
        const QByteArray bytes
            = co_await VehicleFileDelivery::readLocalFile({ *folder + QLatin1Char('/') + name, m_root });
        co_await VehicleFileDelivery::sendToNavigator(bytes, name, volumeURL, service, downloads, deviceSerial);
    } catch (...) {
        // Both questions are put inside the handler, as std::current_exception() gives the
        // exception only while it is being handled.
        failure = errorDescription(std::current_exception());
        navigatorGone = tellsNavigatorGone(std::current_exception());
    }
    if (!self)
        co_return;
    // All three results are set before the one signal, so listeners see them together. The area
    // controller reads the lost navigator flag once this coroutine has ended.
    m_isUploading = false;
    m_lastUploadLostNavigator = navigatorGone;
    m_uploadMessage = failure ? QStringLiteral("Save failed: ") + *failure : QStringLiteral("Vehicle file saved to device.");
    emit uploadStateChanged();
}

} // namespace wl
