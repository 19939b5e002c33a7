/*
 * Browses one folder tree of GPX files, shows a chosen file on the map and imports new ones. Slow
 * work (listing, copying, parsing) runs on pool threads, while members are changed on the object's
 * own thread. A coroutine that may be overtaken takes a generation number before it waits and
 * drops its result if a newer call has raised the number. A published listing starts the content
 * analyses, whose results are kept by file path and reach the rows in batches. Map drawing has two
 * sources, the quick look of the selected row and the full preview, and the full preview goes
 * first when redrawing.
 */
#include "screens/library/LibraryGPXFilesViewModel.h"

#include "device/GarminDeviceServiceError.h"
#include "formats/gpx/GPXPreviewParser.h"
#include "formats/gpx/GPXFileLimits.h"
#include "model/LibraryGPXStoreError.h"
#include "platform/ApplicationEnd.h"
#include "platform/ConcurrentTask.h"
#include "platform/GuardedFileRead.h"
#include "platform/UrlPath.h"
#include "platform/UuidText.h"
#include "screens/filemanager/GPXPreviewItemListModel.h"
#include "screens/filemanager/GPXPreviewOverlays.h"
#include "screens/libraryfolders/LibraryFolders.h"
#include "screens/map/MapViewModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QXmlStreamReader>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include <sys/stat.h>

namespace wl {

namespace {

// Both the default filter and the meaning of "all" in toggleFilter and isFilterActive.
// previewFilterList names the same three types itself, so a new type has to be added in both
// places.
const QSet<GPXPreviewItemType> allTypes { GPXPreviewItemType::waypoint, GPXPreviewItemType::track,
    GPXPreviewItemType::route };

// `size` is the file's size in bytes, or -1 where only the limit is known to be passed.
QString tooLargeToImport(qint64 size)
{
    // The C locale keeps the wording the same whatever the system language. The traditional format
    // divides by 1024, so 1073741824 bytes would read as 1 GB.
    const QString limit = QLocale::c().formattedDataSize(maxGPXFileSize, 0, QLocale::DataSizeTraditionalFormat);
    if (size < 0)
        return QStringLiteral("it is too large: it holds more than the library's limit of %1.").arg(limit);
    // The exact count is told beside the rounded limit, as a file one byte too long would
    // otherwise seem to match it. Digits are grouped in the US manner: 1073741825 reads
    // 1,073,741,825.
    return QStringLiteral("it is too large: it holds %1 bytes, more than the library's limit of %2.")
        .arg(QLocale(QLocale::English, QLocale::UnitedStates).toString(size), limit);
}

// Why the file is not a GPX document, or nothing when it is one: its first element must be
// a "gpx" element (with or without a prefix) in well-formed XML. Only the start is read; a
// document cut short further on is still GPX, and its reader says what is missing.
std::optional<QString> notGPXReason(const QString& path)
{
    QFile file;
    if (const std::optional<QString> refusal = openRegularFile(file, path))
        return *refusal;
    QXmlStreamReader xml(&file);
    // atEnd() also turns true on an XML error, so broken input ends the loop and is explained
    // below. Comments, the declaration and a DOCTYPE ahead of the first element are passed over.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            // name() leaves out a prefix, so "x:gpx" with a declared prefix passes, and the
            // comparison is case-sensitive. The refusal below uses qualifiedName() to tell the
            // element as it is written in the file.
            if (xml.name() == QLatin1String("gpx"))
                return std::nullopt;
            return QStringLiteral("it begins with the element \"%1\".").arg(xml.qualifiedName());
        }
    }
    // An empty file would otherwise be told with the parser's own words for a document that ends
    // too early.
    if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && file.size() == 0)
        return QStringLiteral("it is empty.");
    return xml.errorString().isEmpty() ? QStringLiteral("it holds no XML element.") : xml.errorString();
}

// What keeps the entry chosen for an import from being a library file, told as what the
// entry is; nothing for a regular file (or a link to one) of at most the library's limit,
// which the library can read whole.
std::optional<QString> importRefusal(const QString& path)
{
    struct stat entry { };
    // lstat looks at the entry itself, without following a link. That is what lets a dangling link
    // be told apart from a missing file further down.
    if (::lstat(QFile::encodeName(path).constData(), &entry) != 0)
        return QStringLiteral("there is no such file.");
    const bool isLink = S_ISLNK(entry.st_mode);
    // For an entry that is no link the first answer is used again; only a link costs a second
    // call, which asks about what it leads to.
    struct stat target = entry;
    if (isLink && ::stat(QFile::encodeName(path).constData(), &target) != 0)
        return QStringLiteral("it is a link to nothing.");
    const QString linkTo = isLink ? QStringLiteral("a link to ") : QString();
    if (S_ISDIR(target.st_mode))
        return QStringLiteral("it is %1a folder, not a file.").arg(linkTo);
    if (S_ISFIFO(target.st_mode))
        return QStringLiteral("it is %1a named pipe (FIFO), not a file.").arg(linkTo);
    if (S_ISSOCK(target.st_mode))
        return QStringLiteral("it is %1a socket, not a file.").arg(linkTo);
    if (S_ISCHR(target.st_mode) || S_ISBLK(target.st_mode))
        return QStringLiteral("it is %1a device, not a file.").arg(linkTo);
    // Catches what the named kinds above did not, so the size check below sees regular files only.
    // A file of exactly the limit passes.
    if (!S_ISREG(target.st_mode))
        return QStringLiteral("it is not a regular file.");
    if (qint64(target.st_size) > maxGPXFileSize)
        return tooLargeToImport(qint64(target.st_size));
    return std::nullopt;
}

// A listed file of the library, read only where it lies inside the library: a link swapped in
// after the listing that leads out of it is refused.
GPXPreviewDocument readPreview(const GuardedPath& path, const QString& name)
{
    // No one looks at a preview once the application ends.
    const EndableRead endable;
    // Runs on a pool thread for both selectFile and loadPreview, so it works on its arguments
    // alone and touches no member of the view model. The whole file is held in memory, which the
    // limit bounds.
    const QByteArray data = readRegularFile(path, maxGPXFileSize);
    GPXPreviewParser parser;
    return parser.parse(data, name);
}

} // namespace

LibraryGPXFilesViewModel::LibraryGPXFilesViewModel(QString root, QObject* parent, QThreadPool* analysisPool)
    : QObject(parent)
    , m_root(root.isEmpty() ? LibraryFolders::rootPath(LibraryFolderPickerArea::gpxFiles) : std::move(root))
    , m_analyses(analysisPool)
    , m_filters(allTypes)
    , m_itemModel(new LibraryGPXItemListModel(this))
    , m_previewItemModel(new GPXPreviewItemListModel(this))
{
    // The root folder is made here, but nothing is listed yet: the rows stay empty until the first
    // reload().
    QDir().mkpath(m_root);
    // A timer of no interval fires once the events waiting now are handled: the results that
    // arrived meanwhile, hundreds while the window was busy, change their rows once.
    m_showResults.setSingleShot(true);
    // analysed() starts this timer for the first waiting result; publish() stops it when a new
    // listing makes the waiting results needless.
    m_showResults.setInterval(0);
    connect(&m_showResults, &QTimer::timeout, this, &LibraryGPXFilesViewModel::showAnalysedRows);
}

LibraryGPXFilesViewModel::~LibraryGPXFilesViewModel() = default;

void LibraryGPXFilesViewModel::setMapViewModel(MapViewModel* map)
{
    // Draws nothing by itself. A preview loaded earlier appears on the new map with the next
    // drawing call, such as redrawOnMap().
    m_map = map;
}

QStringList LibraryGPXFilesViewModel::breadcrumb() const
{
    // The title comes first, so the list is never empty, which shownFolderGone() relies on. A
    // crumb's index is also its depth for navigateToDepth(): with the path Alps, 2023 the title is
    // 0, Alps 1 and 2023 2.
    return QStringList { LibraryFolders::title(LibraryFolderPickerArea::gpxFiles) } + m_currentPath;
}

std::optional<QString> LibraryGPXFilesViewModel::currentDirectory() const
{
    // Nothing when the path no longer leads to a folder inside the root (a folder replaced
    // by a link meanwhile): the area then acts nowhere rather than in another folder.
    return LibraryFolders::folderInside(m_root, m_currentPath);
}

QString LibraryGPXFilesViewModel::requireCurrentDirectory() const
{
    // For work that must have a folder: the empty answer of currentDirectory() becomes an error
    // that names the folder shown.
    const std::optional<QString> folder = currentDirectory();
    if (!folder)
        throw LibraryGPXStoreError::fileSystemError(shownFolderGone());
    return *folder;
}

QString LibraryGPXFilesViewModel::shownFolderGone() const
{
    return QStringLiteral("The folder \"%1\" can no longer be opened here.").arg(breadcrumb().constLast());
}

QList<LibraryGPXItem> LibraryGPXFilesViewModel::items() const
{
    // Folders first, then files, each in listed order. publish() gives the same list to the row
    // model, so an index here is the row the user sees, and clickRow() counts on that for its
    // runs.
    QList<LibraryGPXItem> result;
    for (const QString& name : m_listedFolders)
        result.append(LibraryGPXItem::folder(name));
    for (const QString& name : m_listedFiles)
        result.append(LibraryGPXItem::file(name));
    return result;
}

// ---- Selection ----

void LibraryGPXFilesViewModel::clickRow(const QString& id, int modifiers)
{
    const QList<LibraryGPXItem> listed = items();
    const auto rowOf = [&](const QString& wanted) {
        for (qsizetype i = 0; i < listed.size(); ++i) {
            if (listed[i].id() == wanted)
                return i;
        }
        return qsizetype(-1);
    };
    const qsizetype row = rowOf(id);
    if (row < 0)
        return;
    // The anchor is kept as an id and looked up again for each click, since a reload may have
    // moved or removed its row. Without a row it gives -1, and a Shift click is then handled like
    // one without Shift.
    const qsizetype anchor = m_selectionAnchor.isEmpty() ? -1 : rowOf(m_selectionAnchor);
    if ((modifiers & Qt::ShiftModifier) && anchor >= 0) {
        QSet<QString> run;
        // The run includes both ends in either direction. With the anchor on row 5, a Shift click
        // on row 2 selects rows 2 to 5; the anchor stays, so a further one on row 7 selects 5 to
        // 7.
        for (qsizetype i = std::min(anchor, row); i <= std::max(anchor, row); ++i)
            run.insert(listed[i].id());
        setSelectedItemIds(run);
        return;
    }
    m_selectionAnchor = id;
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) {
        QSet<QString> ids = m_selectedItemIds;
        // remove() tells whether the id was there, so one call both takes out a selected row and
        // finds out that an unselected one has to be added.
        if (!ids.remove(id))
            ids.insert(id);
        setSelectedItemIds(ids);
    } else {
        setSelectedItemIds({ id });
    }
}

void LibraryGPXFilesViewModel::setSelectedItemIds(const QSet<QString>& ids)
{
    // Also ends the round trip with a view that writes the selection back when it hears of the
    // change: the same set raises no signal and starts no second quick look.
    if (m_selectedItemIds == ids)
        return;
    const bool wasEmpty = m_selectedItemIds.isEmpty();
    m_selectedItemIds = ids;
    emit selectedItemIdsChanged();
    // The table's selection handler: one file is looked at on the map; nothing selected or
    // one folder empties the map's preview, so the map never shows a file that is not
    // selected; several rows leave the map as it is.
    if (ids.isEmpty()) {
        if (!wasEmpty)
            clearMapPreview();
        return;
    }
    // resolve() answers only for a single id that is still listed, so several rows or an unknown
    // id end here with the map untouched.
    if (const std::optional<LibraryGPXItem> item = resolve(ids)) {
        if (item->kind() == LibraryGPXItem::Kind::file)
            selectFile(item->name());
        else
            clearMapPreview();
    }
}

QList<LibraryGPXItem> LibraryGPXFilesViewModel::selectedItems() const
{
    QList<LibraryGPXItem> selected;
    for (const LibraryGPXItem& item : items()) {
        if (m_selectedItemIds.contains(item.id()))
            selected.append(item);
    }
    return selected;
}

QStringList LibraryGPXFilesViewModel::selectedItemIdList() const
{
    // A QSet has no fixed order, so the ids are sorted to give equal selections equal lists.
    QStringList ids(m_selectedItemIds.begin(), m_selectedItemIds.end());
    ids.sort();
    return ids;
}

void LibraryGPXFilesViewModel::setSelectedItemIdList(const QStringList& ids)
{
    setSelectedItemIds(QSet<QString>(ids.begin(), ids.end()));
}

std::optional<LibraryGPXItem> LibraryGPXFilesViewModel::resolve(const QSet<QString>& ids) const
{
    // Exactly one id counts. It is also checked against the current rows, because a selected id
    // can outlive its row after a reload.
    if (ids.size() != 1)
        return std::nullopt;
    const QString& id = *ids.begin();
    for (const LibraryGPXItem& item : items()) {
        if (item.id() == id)
            return item;
    }
    return std::nullopt;
}

std::optional<LibraryGPXItem> LibraryGPXFilesViewModel::selectedItem() const
{
    return resolve(m_selectedItemIds);
}

std::optional<QString> LibraryGPXFilesViewModel::selectedFilePath() const
{
    const std::optional<LibraryGPXItem> item = selectedItem();
    if (!item || item->kind() != LibraryGPXItem::Kind::file)
        return std::nullopt;
    return listedFilePath(item->name());
}

std::optional<QString> LibraryGPXFilesViewModel::listedFilePath(const QString& name) const
{
    // A name gets a path only when the listing belongs to the folder shown and holds that name.
    // During navigation the old rows' names would otherwise be joined to the new folder.
    if (!listingIsCurrent() || !m_listedFiles.contains(name))
        return std::nullopt;
    // Asked again on each call and not taken from the last listing, so a folder that has gone or
    // been replaced since then yields no path.
    const std::optional<QString> folder = currentDirectory();
    if (!folder)
        return std::nullopt;
    return QDir(*folder).filePath(name);
}

std::optional<GPXContentTypes> LibraryGPXFilesViewModel::listedContentTypes(const QString& name) const
{
    const std::optional<QString> path = listedFilePath(name);
    if (!path)
        return std::nullopt;
    // The key is the full path put together as in publish(), from the folder and the listed name.
    // Both places must keep building it alike, or results would no longer be found.
    const auto found = m_contentTypes.constFind(*path);
    return found == m_contentTypes.cend() ? std::nullopt : std::optional<GPXContentTypes>(*found);
}

std::optional<QString> LibraryGPXFilesViewModel::listedUnreadableReason(const QString& name) const
{
    const std::optional<QString> path = listedFilePath(name);
    if (!path)
        return std::nullopt;
    const auto found = m_unreadableReasons.constFind(*path);
    return found == m_unreadableReasons.cend() ? std::nullopt : std::optional<QString>(*found);
}

QString LibraryGPXFilesViewModel::primaryActionFor(const QStringList& ids) const
{
    const std::optional<LibraryGPXItem> item = resolve(QSet<QString>(ids.begin(), ids.end()));
    if (!item)
        return QString();
    // These words have to match what runPrimaryAction() does: a file is previewed, a folder
    // entered. Several rows have no primary action.
    return item->kind() == LibraryGPXItem::Kind::file ? QStringLiteral("preview") : QStringLiteral("open");
}

void LibraryGPXFilesViewModel::runPrimaryAction(const QStringList& ids)
{
    const std::optional<LibraryGPXItem> item = resolve(QSet<QString>(ids.begin(), ids.end()));
    if (!item)
        return;
    if (item->kind() == LibraryGPXItem::Kind::file)
        openPreview(item->name());
    else
        navigateInto(item->name());
}

// ---- Listing ----

void LibraryGPXFilesViewModel::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void LibraryGPXFilesViewModel::setErrorMessage(const QString& message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

QCoro::Task<> LibraryGPXFilesViewModel::reload()
{
    QPointer<LibraryGPXFilesViewModel> self(this);
    // Each call outdates those still waiting. If call 1 is running when call 2 starts, call 1
    // finds 2 in the member and leaves without publishing, whichever finishes first; the loading
    // state then stays on until call 2 ends.
    const quint64 generation = ++m_listingGeneration;
    const QStringList path = m_currentPath;
    setLoading(true);
    // Listing, checking and sorting thousands of names (and asking whether the files that
    // failed have changed) is done on the pool; only the publishing is left to this thread.
    auto job = [root = m_root, path, gone = shownFolderGone(), failed = m_unreadableStamps]() -> FolderListing {
        const std::optional<QString> folder = LibraryFolders::folderInside(root, path);
        if (!folder)
            throw LibraryGPXStoreError::fileSystemError(gone);
        const LibraryFolders::Listing listing = LibraryFolders::list(root, *folder);
        FolderListing result;
        result.folder = *folder;
        result.folders = listing.folders;
        const QDir dir(*folder);
        for (const QString& name : listing.files) {
            if (!name.endsWith(QLatin1String(".gpx"), Qt::CaseInsensitive))
                continue;
            result.files.append(name);
            const QString file = dir.filePath(name);
            // Compares the stamp kept at the failure with the file's present one. A file that
            // failed at 0 bytes and now holds 2048 counts as changed; with no stamp on either side
            // it counts as unchanged. Files that never failed are not asked about.
            if (const auto failure = failed.constFind(file);
                failure != failed.cend() && LibraryGPXFileStamp::of(file) != *failure)
                result.changedSinceFailure.insert(file);
        }
        LibraryFolders::sortLocalizedStandard(result.folders);
        LibraryFolders::sortLocalizedStandard(result.files);
        return result;
    };
    std::optional<FolderListing> listing;
    std::optional<QString> failure;
    try {
        listing = co_await runConcurrently(std::move(job));
    } catch (...) {
        // Only noted here and told after the check below, so that an overtaken listing reports
        // neither its names nor its error.
        failure = errorDescription(std::current_exception());
    }
    if (!self || generation != self->m_listingGeneration)
        co_return;
    if (failure) {
        // The rows of the last listing that worked stay in the model; only the message and the
        // loading state change.
        self->setErrorMessage(*failure);
        self->setLoading(false);
        co_return;
    }
    // Published before the loading state ends, so whoever waits for isLoading to turn false finds
    // the new rows in place.
    self->publish(std::move(*listing), path);
    self->setLoading(false);
}

void LibraryGPXFilesViewModel::publish(FolderListing listing, const QStringList& path)
{
    // Refers into `listing`, of which only the two name lists are moved out below; the folder must
    // stay unmoved while this is in use.
    const QString& folder = listing.folder;
    // Has to come before the rows are set and the files to analyse are chosen: while the old
    // reason is kept, the row shows it and the file is skipped.
    for (const QString& changed : std::as_const(listing.changedSinceFailure)) {
        m_unreadableReasons.remove(changed);
        m_unreadableStamps.remove(changed);
    }
    m_listedFolders = std::move(listing.folders);
    m_listedFiles = std::move(listing.files);
    m_listedPath = path;
    // The new rows show every result kept so far.
    m_unshownResults.clear();
    m_showResults.stop();
    m_itemModel->setItems(items(), folder, m_contentTypes, m_unreadableReasons);
    emit listingChanged();
    // The analyses of a folder left behind are no longer wanted.
    if (folder != m_analysedFolder) {
        // Leaving the round and emptying the set belong together. Dropped analyses are never
        // delivered, so nothing would take their paths out again, and those files would be skipped
        // on return to the folder. Listing the same folder again keeps both, so a running analysis
        // is not queued twice.
        m_analysedFolder = folder;
        m_analyses.moveOn();
        m_analysing.clear();
    }
    // A file that failed is not read again until it changes: the same file fails the same
    // way, and a folder listed again and again would otherwise read it again and again.
    // One analysis per file at a time; the whole list goes to the queue in one hand-over.
    QList<LibraryGPXAnalysisFile> toAnalyse;
    const QDir dir(folder);
    for (const QString& name : std::as_const(m_listedFiles)) {
        QString file = dir.filePath(name);
        if (m_contentTypes.contains(file) || m_unreadableReasons.contains(file) || m_analysing.contains(file))
            continue;
        // Recorded before the next statement moves the path away.
        m_analysing.insert(file);
        toAnalyse.append({ std::move(file), name, m_root });
    }
    // Counted while the list still holds its files, as the next call moves it into the queue.
    m_analysesStarted += quint64(toAnalyse.size());
    // Capturing `this` relies on the queue being a member that delivers on this thread and only
    // while it lives.
    m_analyses.analyseAll(std::move(toAnalyse),
        [this](const QString& path, const LibraryGPXAnalysis& analysis) { analysed(path, analysis); });
}

void LibraryGPXFilesViewModel::analysed(const QString& path, const LibraryGPXAnalysis& analysis)
{
    m_analysing.remove(path);
    if (analysis.failure) {
        m_unreadableReasons.insert(path, *analysis.failure);
        // Reason and stamp are stored and removed as a pair: the reason keeps the file from being
        // read again, the stamp lets reload() find out when that should end.
        m_unreadableStamps.insert(path, analysis.failedStamp);
    } else if (analysis.contentTypes) {
        m_contentTypes.insert(path, *analysis.contentTypes);
    } else {
        // A dropped analysis leaves no result, and its path is out of the set by now, so the next
        // listing can queue the file again.
        return;
    }
    // Only the rows of the files analysed change, in one change per batch: a folder of
    // thousands of files gets thousands of these.
    m_unshownResults.append({ path, analysis.contentTypes, analysis.failure });
    // Results that come while the timer waits join the batch: 300 of them handled before it fires
    // make one applyResults() call with 300 entries.
    if (!m_showResults.isActive())
        m_showResults.start();
    // Sent for each file at once, failures included, ahead of the batched row change. The maps are
    // already filled, so a listener can ask for the result right away.
    emit contentTypesChanged(path);
}

void LibraryGPXFilesViewModel::showAnalysedRows()
{
    // The member is emptied as the batch is handed over, so no result is applied twice.
    m_itemModel->applyResults(std::exchange(m_unshownResults, {}));
}

void LibraryGPXFilesViewModel::navigateInto(const QString& name)
{
    // The names listed are those of the folder shown only once its listing has arrived.
    if (!listingIsCurrent() || !m_listedFolders.contains(name))
        return;
    // The folder may have changed on disk since it was listed, so entering it is checked again; a
    // refusal leaves path, selection and rows as they are.
    if (const std::optional<QString> refusal = LibraryFolders::enterRefusal(m_root, m_currentPath, name)) {
        setErrorMessage(*refusal);
        return;
    }
    m_currentPath.append(name);
    emit currentPathChanged();
    setSelectedItemIds({});
    // The returned task is not awaited: a QCoro coroutine starts at once and runs on without its
    // task object. reload() tells its outcome through signals and the error message.
    reload();
}

void LibraryGPXFilesViewModel::navigateToDepth(int depth)
{
    if (depth < 0)
        return;
    // With the path A, B, C, depth 1 leaves A and depth 0 leads to the root. Depth 3 or more keeps
    // the path, but the selection is still cleared and the folder listed again.
    if (depth < m_currentPath.size()) {
        m_currentPath = m_currentPath.mid(0, depth);
        emit currentPathChanged();
    }
    setSelectedItemIds({});
    reload();
}

void LibraryGPXFilesViewModel::createFolder(const QString& name)
{
    // Takes spaces and tabs off both ends and leaves inner ones: " Alps 2024" followed by a tab
    // becomes "Alps 2024". Other white space stays part of the name.
    const QString trimmed = [&] {
        qsizetype begin = 0;
        qsizetype end = name.size();
        const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
        while (begin < end && blank(name.at(begin)))
            ++begin;
        while (end > begin && blank(name.at(end - 1)))
            --end;
        return name.mid(begin, end - begin);
    }();
    // A blank name is no error; nothing is made and nothing is told. The other refusals below are
    // thrown to the caller.
    if (trimmed.isEmpty())
        return;
    const QString folder = requireCurrentDirectory();
    if (const std::optional<QString> refusal = LibraryFolders::newFolderRefusal(folder, trimmed))
        throw LibraryGPXStoreError::fileSystemError(*refusal);
    if (m_listedFolders.contains(trimmed) || m_listedFiles.contains(trimmed))
        throw LibraryGPXStoreError::duplicateName(trimmed);
    const QString path = *LibraryFolders::folderInside(folder, { trimmed });
    // The listing leaves out files that do not end in .gpx, so the disk is asked as well. exists()
    // follows links and is false for a dangling one, hence the separate question about a link.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        throw LibraryGPXStoreError::fileSystemError(
            QStringLiteral("The file \"%1\" couldn't be saved because a file with the same name already exists.")
                .arg(trimmed));
    // mkdir() also fails when the folder has come into being since the check above, so that case
    // ends in an error too.
    if (!QDir().mkdir(path))
        throw LibraryGPXStoreError::fileSystemError(
            QStringLiteral("The folder \"%1\" couldn't be created.").arg(trimmed));
    reload();
}

void LibraryGPXFilesViewModel::deleteItem(const LibraryGPXItem& item)
{
    const bool isFolder = item.kind() == LibraryGPXItem::Kind::folder;
    // Only what the folder's listing offered is removed.
    if (!listingIsCurrent() || !(isFolder ? m_listedFolders : m_listedFiles).contains(item.name()))
        throw LibraryGPXStoreError::fileSystemError(
            QStringLiteral("\"%1\" is no longer in this folder.").arg(item.name()));
    try {
        LibraryFolders::removeEntry(m_root, QDir(requireCurrentDirectory()).filePath(item.name()));
    } catch (const std::exception& error) {
        throw LibraryGPXStoreError::fileSystemError(QString::fromStdString(error.what()));
    }
    // A deleted row leaves the selection; when it was the last one, the map's preview goes too.
    if (m_selectedItemIds.remove(item.id())) {
        emit selectedItemIdsChanged();
        if (m_selectedItemIds.isEmpty())
            clearMapPreview();
    }
    reload();
}

QCoro::Task<> LibraryGPXFilesViewModel::importFile(QString sourcePath)
{
    QPointer<LibraryGPXFilesViewModel> self(this);
    const QFileInfo source(sourcePath);
    const QString name = source.fileName();
    const QString folder = requireCurrentDirectory();
    const QString destination = QDir(folder).filePath(name);
    // QFileInfo gives an empty file name for a path that ends in a slash, such as "/tmp/tour/";
    // the destination would then be the library folder itself.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        throw LibraryGPXStoreError::fileSystemError(QStringLiteral("The file name cannot be used in the library."));
    // An import never replaces an entry; a dangling link of that name counts as one too. The error
    // names the file without its last suffix: "day.1.gpx" is told as "day.1".
    if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink())
        throw LibraryGPXStoreError::duplicateName(source.completeBaseName());
    // Holds copies only and no pointer to the view model, which may be gone before the copying
    // ends. What it throws comes out at the co_await below and so reaches importAll().
    auto copy = [sourcePath, destination, name] {
        const auto refused = [&name](const QString& reason) {
            return std::runtime_error(
                QStringLiteral("The file \"%1\" couldn't be imported because %2").arg(name, reason).toStdString());
        };
        // Kind and size are checked before the content, so a folder or an oversized file is told
        // as what it is and not as faulty XML.
        if (const std::optional<QString> refusal = importRefusal(sourcePath))
            throw refused(*refusal);
        if (const std::optional<QString> refusal = notGPXReason(sourcePath))
            throw refused(QStringLiteral("it is not a GPX file: %1").arg(*refusal));
        // The limit holds for the copy too: a file that grows past it meanwhile is refused,
        // and its partial copy removed, rather than copied whole.
        try {
            copyRegularFile(sourcePath, destination, maxGPXFileSize);
        } catch (const GuardedReadError& error) {
            // The passed limit is recognised by the text of the reason, so it must go on being
            // built by fileTooLargeReason() with the same limit. The size is not known at that
            // point, hence -1.
            throw refused(error.reason() == fileTooLargeReason(maxGPXFileSize) ? tooLargeToImport(-1)
                                                                              : QStringLiteral("it could not be read: %1")
                                                                                    .arg(error.reason()));
        }
    };
    co_await runWholeConcurrently(std::move(copy));
    // The copy is already in the library by now; without a view model only the new listing is left
    // out.
    if (!self)
        co_return;
    QCoro::Task<> listing = self->reload();
    co_await std::move(listing);
}

void LibraryGPXFilesViewModel::importFiles(const QList<QUrl>& files)
{
    importAll(files);
}

QCoro::Task<> LibraryGPXFilesViewModel::importAll(QList<QUrl> files)
{
    // The list is taken by value because the caller's may be gone after the first wait, and this
    // pointer is asked again after each wait before a member is used.
    QPointer<LibraryGPXFilesViewModel> self(this);
    QStringList refused;
    for (const QUrl& url : files) {
        if (!self)
            co_return;
        std::optional<QString> failure;
        try {
            const std::optional<QString> path = localPathOf(url);
            if (!path)
                throw std::runtime_error(
                    QStringLiteral("\"%1\" is not a file on this computer.").arg(url.toDisplayString()).toStdString());
            QCoro::Task<> import = self->importFile(*path);
            co_await std::move(import);
        } catch (...) {
            // Caught for each file, so a refused one does not stop the rest. Of three files with a
            // bad second one, the first and third are imported, importFailed comes once, and
            // importsRefused brings one message at the end.
            failure = errorDescription(std::current_exception());
        }
        if (failure && self) {
            refused.append(*failure);
            emit self->importFailed(*failure);
        }
    }
    if (self && !refused.isEmpty())
        emit self->importsRefused(refused);
}

// ---- Quick look ----

void LibraryGPXFilesViewModel::clearMapPreview()
{
    // Outdates a quick look still being read; without this its file would appear on the map after
    // the map was emptied.
    ++m_quickLookGeneration;
    m_quickLookItems.clear();
    GPXPreviewOverlays::showOnMap(m_map, {}, false);
}

void LibraryGPXFilesViewModel::redrawOnMap()
{
    // An open preview goes first, then the quick look already read; both leave the camera alone.
    // With neither, a single selected file is read again, and that fits the camera to it.
    if (m_gpxPreview)
        showPreviewOnMap(filteredPreviewItems(), false);
    else if (!m_quickLookItems.isEmpty())
        GPXPreviewOverlays::showOnMap(m_map, m_quickLookItems, false);
    else if (const std::optional<LibraryGPXItem> item = resolve(m_selectedItemIds);
             item && item->kind() == LibraryGPXItem::Kind::file)
        selectFile(item->name());
}

QCoro::Task<> LibraryGPXFilesViewModel::selectFile(QString name)
{
    QPointer<LibraryGPXFilesViewModel> self(this);
    const QSet<QString> ids { LibraryGPXItem::file(name).id() };
    // Set directly, since setSelectedItemIds() would call back into this method. When that is
    // where the call comes from, the ids already match and no second signal is sent.
    if (m_selectedItemIds != ids) {
        m_selectedItemIds = ids;
        emit selectedItemIdsChanged();
    }
    const std::optional<QString> path = listedFilePath(name);
    const quint64 generation = ++m_quickLookGeneration;
    std::optional<GPXPreviewDocument> document;
    // With no path nothing is awaited: the code below runs at once, empties the map and still
    // reports the end.
    if (path) {
        try {
            auto job = [path = GuardedPath(*path, m_root), name] { return readPreview(path, name); };
            document = co_await runConcurrently(std::move(job));
        } catch (...) {
        }
    }
    // A newer quick look, a cleared selection or a closed window has taken over.
    if (!self || generation != self->m_quickLookGeneration)
        co_return;
    // A file that could not be read gives an empty list, so the map shows nothing rather than the
    // file selected before. No error is told for a quick look.
    self->m_quickLookItems = document ? document->items : QList<GPXPreviewItem> {};
    GPXPreviewOverlays::showOnMap(self->m_map, self->m_quickLookItems, true);
    emit self->quickLookFinished();
}

void LibraryGPXFilesViewModel::clearSelection()
{
    if (!m_selectedItemIds.isEmpty()) {
        m_selectedItemIds.clear();
        emit selectedItemIdsChanged();
    }
    // Done even when no row was selected, unlike setSelectedItemIds() with an empty set, which
    // returns early in that case.
    clearMapPreview();
}

// ---- Full preview ----

void LibraryGPXFilesViewModel::setLoadingPreview(bool loading)
{
    if (m_isLoadingPreview == loading)
        return;
    m_isLoadingPreview = loading;
    emit isLoadingPreviewChanged();
}

void LibraryGPXFilesViewModel::setPreview(std::optional<GPXPreviewDocument> document)
{
    m_gpxPreview = std::move(document);
    // The rows are renewed before the signal, so a listener finds document and rows in agreement.
    // setFilters() keeps the same order.
    m_previewItemModel->setItems(filteredPreviewItems());
    emit gpxPreviewChanged();
}

void LibraryGPXFilesViewModel::setFilters(QSet<GPXPreviewItemType> filters)
{
    if (m_filters == filters)
        return;
    m_filters = std::move(filters);
    m_previewItemModel->setItems(filteredPreviewItems());
    emit gpxPreviewFiltersChanged();
}

void LibraryGPXFilesViewModel::setSelectedPreviewItem(std::optional<GPXPreviewItem> item)
{
    m_selectedPreviewItem = std::move(item);
    emit selectedPreviewItemChanged();
}

QCoro::Task<> LibraryGPXFilesViewModel::loadPreview(QString name)
{
    QPointer<LibraryGPXFilesViewModel> self(this);
    // If a second file is opened while the first is being read, the first finds a newer number on
    // its return and leaves the preview and the loading state to the second.
    const quint64 generation = ++m_previewGeneration;
    setLoadingPreview(true);
    // The old document goes before the wait, so its items are not shown under the new file's
    // loading state. The filters start again with all types for each file opened.
    setPreview(std::nullopt);
    setSelectedPreviewItem(std::nullopt);
    setFilters(allTypes);
    const std::optional<QString> path = listedFilePath(name);
    std::optional<GPXPreviewDocument> document;
    if (path) {
        try {
            // Read and parsed on the pool: a file of a hundred megabytes keeps the window
            // responsive while it is read.
            auto job = [path = GuardedPath(*path, m_root), name] { return readPreview(path, name); };
            document = co_await runConcurrently(std::move(job));
        } catch (...) {
        }
    }
    if (!self || generation != self->m_previewGeneration)
        co_return;
    if (!document) {
        self->setLoadingPreview(false);
        // A name that is no longer listed, a refused read and a failed parse all end in this one
        // message.
        self->setErrorMessage(QStringLiteral("Could not parse GPX file \"%1\".").arg(name));
        co_return;
    }
    self->setPreview(std::move(document));
    self->setLoadingPreview(false);
    // Drawn from the member, because `document` has been moved from. The camera is fitted, as this
    // file is new on the map.
    self->showPreviewOnMap(self->m_gpxPreview->items, true);
}

void LibraryGPXFilesViewModel::openPreview(const QString& name)
{
    loadPreview(name);
}

void LibraryGPXFilesViewModel::clearPreview()
{
    ++m_previewGeneration;
    setPreview(std::nullopt);
    setSelectedPreviewItem(std::nullopt);
    setFilters(allTypes);
    // Needed here because a load outdated by the raised number returns without ending the loading
    // state itself.
    setLoadingPreview(false);
    clearMapPreview();
}

QStringList LibraryGPXFilesViewModel::previewFilterList() const
{
    QStringList names;
    // A fixed order, as the set of filters has none of its own.
    for (GPXPreviewItemType type : { GPXPreviewItemType::waypoint, GPXPreviewItemType::track, GPXPreviewItemType::route }) {
        if (m_filters.contains(type))
            names.append(GPXPreviewOverlays::rawName(type));
    }
    return names;
}

QList<GPXPreviewItem> LibraryGPXFilesViewModel::filteredPreviewItems() const
{
    QList<GPXPreviewItem> result;
    if (!m_gpxPreview)
        return result;
    // Keeps the document's order; with every filter off, the result is empty although a preview is
    // open.
    for (const GPXPreviewItem& item : m_gpxPreview->items) {
        if (m_filters.contains(item.type))
            result.append(item);
    }
    return result;
}

QString LibraryGPXFilesViewModel::selectedPreviewItemId() const
{
    return m_selectedPreviewItem ? uuidText(m_selectedPreviewItem->id) : QString();
}

QVariantMap LibraryGPXFilesViewModel::selectedPreviewDetail() const
{
    if (!m_selectedPreviewItem)
        return {};
    return GPXPreviewOverlays::detail(*m_selectedPreviewItem, m_previewItemModel->symbolImage(*m_selectedPreviewItem));
}

void LibraryGPXFilesViewModel::selectPreviewItem(std::optional<GPXPreviewItem> item)
{
    setSelectedPreviewItem(item);
    if (!m_gpxPreview)
        return;
    // The chosen item is stored first and the items redrawn without a fit, then the camera turns
    // to the item. Choosing nothing keeps the camera where it is.
    showPreviewOnMap(filteredPreviewItems(), false);
    if (item)
        GPXPreviewOverlays::focusOnMap(m_map, *item);
}

void LibraryGPXFilesViewModel::selectPreviewItemById(const QString& id)
{
    if (!m_gpxPreview)
        return;
    // Searches the whole document, items hidden by the filters included. An unknown id leaves the
    // present choice alone.
    for (const GPXPreviewItem& item : m_gpxPreview->items) {
        if (uuidText(item.id) == id) {
            selectPreviewItem(item);
            return;
        }
    }
}

void LibraryGPXFilesViewModel::refreshPreviewOnMap()
{
    // The chosen item is dropped with or without a document; the redraw that follows fits the
    // camera to all items the filters let through.
    setSelectedPreviewItem(std::nullopt);
    if (m_gpxPreview)
        showPreviewOnMap(filteredPreviewItems(), true);
}

void LibraryGPXFilesViewModel::showPreviewOnMap(const QList<GPXPreviewItem>& items, bool fitCamera)
{
    GPXPreviewOverlays::showOnMap(m_map, items, fitCamera);
}

void LibraryGPXFilesViewModel::toggleFilter(const QString& type)
{
    if (type == u"all") {
        showAllTypes();
        return;
    }
    const std::optional<GPXPreviewItemType> parsed = GPXPreviewOverlays::typeFromRawName(type);
    if (!parsed)
        return;
    QSet<GPXPreviewItemType> filters = m_filters;
    // Switches one type: from all three, toggling tracks leaves waypoints and routes, and toggling
    // again brings tracks back. Switching off the last one leaves an empty set, which shows no
    // items.
    if (!filters.remove(*parsed))
        filters.insert(*parsed);
    setFilters(std::move(filters));
    // setFilters() renews only the rows, so the map has to be redrawn here with the same filtered
    // items.
    showPreviewOnMap(filteredPreviewItems(), true);
}

void LibraryGPXFilesViewModel::showAllTypes()
{
    setFilters(allTypes);
    // Runs even when all types were on already and setFilters() returned early, so the camera is
    // fitted again.
    showPreviewOnMap(filteredPreviewItems(), true);
}

bool LibraryGPXFilesViewModel::isFilterActive(const QString& type) const
{
    // "all" is active only with the complete set; each single type then counts as active too. An
    // unknown name is never active.
    if (type == u"all")
        return m_filters == allTypes;
    const std::optional<GPXPreviewItemType> parsed = GPXPreviewOverlays::typeFromRawName(type);
    return parsed && m_filters.contains(*parsed);
}

} // namespace wl
