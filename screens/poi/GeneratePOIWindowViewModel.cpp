/*
 * Turns the places of a GPX source into a GPI file for a navigator or a package in the library. A
 * load parses the source and builds rows on the work pool, then puts them into a session object;
 * edits replace that row list, and an export carries the included rows through sounds, checks of
 * linked files and writing. The steps are coroutines sharing the model's members, so each kind of
 * run takes a number from a counter when it starts and compares it after waiting, to see whether
 * it was cancelled or replaced. Linked files are admitted by one test, readablePath, which goes by
 * the files handed in, the sounds made here and the folders opened for reading. The window state
 * has to be prepared afresh for each opening.
 */
#include "screens/poi/GeneratePOIWindowViewModel.h"

#include "device/GarminDeviceService.h"
#include "device/GarminDeviceServiceError.h"
#include "device/GarminVolumeFileService.h"
#include "device/TransactionJournal.h"
#include "formats/audio/TTSPCMRecorder.h"
#include "formats/gpi/GPIBuildError.h"
#include "formats/gpi/GPIFileBuilder.h"
#include "formats/gpx/GPXImportParser.h"
#include "formats/poi/POIPackageAssetFailure.h"
#include "formats/poi/POIPackageConverter.h"
#include "formats/poi/POIPackageStore.h"
#include "model/ImportDefaults.h"
#include "model/POIImportEntry.h"
#include "model/POIPointName.h"
#include "mtp/MTPConfiguration.h"
#include "mtp/MTPTemporaryFileManager.h"
#include "platform/AppFolders.h"
#include "platform/AtomicFileWrite.h"
#include "platform/ConcurrentTask.h"
#include "platform/GuardedFileRead.h"
#include "platform/SafePath.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "platform/StandardOutput.h"
#include "screens/poi/GeneratePOIPackageBuilder.h"
#include "symbols/WaypointSymbolRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaProperty>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUuid>

#include <algorithm>
#include <stdexcept>

namespace wl {

namespace {

const QString logTag = QStringLiteral("[GeneratePOI] ");

// Far beyond any GPX file of places; a larger source is refused rather than read into memory.
constexpr qint64 maxSourceFileSize = qint64(256) << 20;
// Far beyond any spoken alert; the package holds every sound in memory at once.
constexpr qint64 maxAudioFileSize = qint64(64) << 20;

// Has to be called from inside a catch block: std::current_exception() holds nothing anywhere
// else.
QString currentErrorText()
{
    return errorDescription(std::current_exception());
}

ImportDefaults poiImportDefaults()
{
    return ImportDefaults { QStringLiteral("Waypoint"), RoutingMode::adventurous, 1, true, true, true,
        GPXTransportationMode::motorcycling };
}

// Both texts go in through one arg() call, which replaces the markers in a single pass: a file
// called "%2.png" is shown as it is and does not swallow the point's name.
QString refusalMessage(const GeneratePOIRows::RefusedLink& link)
{
    return QStringLiteral("The linked file \"%1\" of \"%2\" lies outside the GPX file's folder and the folders you "
                          "granted; it was not read.")
        .arg(link.target, link.pointName);
}

// The cleaned path is the key under which picked files, spoken sounds and sounds to export are
// stored and looked up: "/a/./b.mp3" and "/a/b.mp3" must come out alike. The cleaning works on the
// text alone and does not follow symbolic links.
QString cleanLocalPath(const QUrl& url)
{
    return QDir::cleanPath(url.toLocalFile());
}

// Why the file at `path` cannot be read, found without ever waiting on a FIFO or a device;
// nothing when it can be.
std::optional<QString> unreadableReason(const GuardedPath& path)
{
    // The file is opened just to learn the answer and closes with `file` on return. The real
    // reading happens later, so it can still fail after this test has passed.
    QFile file;
    return openRegularFile(file, path);
}

} // namespace

// ---- Creation ----

GeneratePOIWindowViewModel::Services GeneratePOIWindowViewModel::defaultServices()
{
    Services services;
    services.settings = std::make_shared<Settings>();
    // The journal is built from `*services.settings`, so the settings have to exist before this
    // line.
    services.deviceService = std::make_shared<GarminDeviceService>(dravon::MTPTemporaryFileManager::shared(),
        std::make_shared<TransactionJournal>(*services.settings, SettingsKeys::refinedSafeWriteTransactions));
    services.volumeService = std::make_shared<GarminVolumeFileService>();
    services.packageStore = &POIPackageStore::shared();
    // The registry decodes its built-in pictures once: one for the whole run.
    static const std::shared_ptr<const WaypointSymbolRegistry> symbols
        = std::make_shared<const WaypointSymbolRegistry>();
    services.gpiBuilder = std::make_shared<const GPIFileBuilder>(GPIFileBuilder::defaultEnvironment(symbols));
    services.applicationSupport = AppFolders::applicationSupport();
    services.downloadDirectory = dravon::MTPConfiguration::mtpDownloadDirectory();
    services.speech = [](QString text) { return TTSPCMRecorder::synthesizeMP3(std::move(text)); };
    return services;
}

GeneratePOIWindowViewModel::GeneratePOIWindowViewModel(QObject* parent)
    : GeneratePOIWindowViewModel(defaultServices(), parent)
{
}

// The bookmark store is built from m_services.settings, which must not be null. Members are
// initialised in the order the class declares them, whatever this list says, so m_services has to
// be declared before m_assetBookmarks. The session is a child of this object and is deleted with
// it.
GeneratePOIWindowViewModel::GeneratePOIWindowViewModel(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_session(new GeneratePOISession(this))
    , m_assetBookmarks(std::make_unique<GPXAssetBookmarkStore>(*m_services.settings))
{
    // Every change of the session is a change of the model, so that a view bound to the
    // model redraws with it.
    const QMetaObject& meta = GeneratePOISession::staticMetaObject;
    // The notify signals are known here just through the meta object, so they are joined by index.
    // A property added to the session later is forwarded without a change here, provided it has a
    // notify signal.
    const int forward = metaObject()->indexOfSignal("changed()");
    // Starting at propertyOffset() leaves out the properties of the base class, such as
    // objectName.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        if (property.hasNotifySignal())
            QMetaObject::connect(m_session, property.notifySignalIndex(), this, forward);
    }
}

GeneratePOIWindowViewModel::~GeneratePOIWindowViewModel() = default;

// Both limits are themselves allowed. The edits below clamp a distance before storing it, and
// makePOIImportEntries clamps once more, because the rows of a load reach the session without
// passing through these setters.
qint64 GeneratePOIWindowViewModel::clampAlertDistance(qint64 metres)
{
    return std::clamp(metres, minimumAlertDistance, maximumAlertDistance);
}

void GeneratePOIWindowViewModel::prepareForWindow(GeneratePOITarget defaultTarget, bool isDeviceConnected,
    bool isSDCardAvailable, std::optional<TripSource> tripSource, std::optional<QUrl> volumeURL,
    std::optional<QStringList> libraryTargetFolder, std::function<void()> onGenerateComplete)
{
    // Done before the session is reset: this also stops a run that is making sounds, which lowers
    // the session's busy flag and progress text on its way.
    cleanupTempFiles();
    releaseAssetScope();
    // A load still running belongs to the last opening, and so does an export still writing:
    // the session starts afresh and the old run no longer touches it.
    ++m_loadGeneration;
    // Zero stands for no export in progress. The old run still holds its own number, so its
    // progress callback and its releaseBusy() find no match and leave the new window alone.
    m_busyExport = 0;
    m_sourceCategoryName.reset();
    m_loadedRows.clear();
    m_generatedRows.reset();
    m_refusedLinks.clear();
    m_assetFolder.clear();
    m_pickedFiles.clear();
    setRefusedLinks({});
    setUnknownSymbolsNotice(QString());
    setExportWarning(std::nullopt);
    m_session->reset(defaultTarget, isDeviceConnected, isSDCardAvailable, std::move(tripSource), std::move(volumeURL),
        std::move(libraryTargetFolder));
    // The callback is looked up when an export ends, not when it starts: an older export that
    // finishes after this point calls the one set here.
    m_onGenerateComplete = std::move(onGenerateComplete);
}

// ---- Source ----

void GeneratePOIWindowViewModel::pickSourceFile()
{
    if (!m_fileChooser)
        return;
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::openFile;
    request.title = QStringLiteral("Select a GPX file to generate a POI file from");
    request.nameFilters = { QStringLiteral("GPX files (*.gpx)") };
    // The answer can come after this object is gone, hence the guarded pointer instead of a plain
    // `this`.
    m_fileChooser->choose(request, [self = QPointer<GeneratePOIWindowViewModel>(this)](std::optional<QUrl> chosen) {
        // A dialog that was dismissed gives no URL and leaves the present source as it is. The
        // task returned by loadSource is dropped on purpose: a QCoro task runs on without anyone
        // awaiting it.
        if (self && chosen)
            self->loadSource(*chosen);
    });
}

// Works in two jobs on the pool, first parsing and then building rows, and after each one looks
// whether it is still the current load. The URL is taken by value because the coroutine goes on
// after its caller has returned.
QCoro::Task<> GeneratePOIWindowViewModel::loadSource(QUrl url)
{
    cleanupTempFiles();
    releaseAssetScope();
    const quint64 generation = ++m_loadGeneration;
    QPointer<GeneratePOIWindowViewModel> self(this);
    // `self` is tested first, since the counter cannot be read once the model is gone. With two
    // quick picks numbered 4 and 5, the load numbered 4 resumes, finds 5 in the counter and leaves
    // without touching the rows of the newer one.
    auto isCurrent = [&self, generation] { return self && self->m_loadGeneration == generation; };

    // The session belongs to the model, so this reference is good for as long as `self` is. That
    // is why isCurrent() has to come before any use of it after an await.
    GeneratePOISession& session = *m_session;
    session.setIsLoadingFile(true);
    session.setErrorMessage(std::nullopt);
    session.setAssetAccessRequest(std::nullopt);
    session.setSourceFileURL(url);
    session.setEntries({});
    session.setParsedDocument(std::nullopt);
    m_loadedRows.clear();
    m_generatedRows.reset();
    m_refusedLinks.clear();
    m_pickedFiles.clear();
    setRefusedLinks({});
    setUnknownSymbolsNotice(QString());
    // Set before the rows are built, because readableFolders() puts this folder first in the list
    // that decides which links are taken.
    m_assetFolder = QFileInfo(url.toLocalFile()).absolutePath();

    const QString path = url.toLocalFile();
    // The job runs on another thread, so it holds its own copy of the path and hands back a value.
    // It touches no member of the model.
    auto readJob = [path]() -> GPXImportDocument {
        const QByteArray bytes = readRegularFile(path, maxSourceFileSize);
        GPXImportParser parser(poiImportDefaults());
        return parser.parse(bytes);
    };
    std::optional<GPXImportDocument> document;
    std::optional<QString> failure;
    // A failure is kept as text and shown after the isCurrent() check. Shown from the handler, the
    // failure of a replaced load would appear over the newer source.
    try {
        document = co_await runConcurrently(std::move(readJob));
    } catch (...) {
        failure = currentErrorText();
    }
    if (!isCurrent())
        co_return;
    if (failure) {
        session.setErrorMessage(failure);
        session.setSourceFileURL(std::nullopt);
        session.setIsLoadingFile(false);
        co_return;
    }
    // Has to come before the next step, which moves the contents out of `document`.
    session.setParsedDocument(document);

    // The folder list is worked out here, while the job is being made, so that the worker needs no
    // access to the model.
    auto buildJob = [document = std::move(*document), folder = m_assetFolder, readable = readableFolders()] {
        return GeneratePOIRows::build(document, folder, readable, GeneratePOIRows::knownSymbolNames());
    };
    GeneratePOIRows::Result built = co_await runConcurrently(std::move(buildJob));
    if (!isCurrent())
        co_return;

    session.setEntries(built.rows);
    // The window starts with one kind of point switched on: the first one present in the order
    // waypoints, route points, via points, shaping points. A source with route and via points but
    // no waypoints opens with its route points alone.
    session.setIncludeStandaloneWaypoints(false);
    session.setIncludeRoutePoints(false);
    session.setIncludeViaPoints(false);
    session.setIncludeShapingPoints(false);
    if (session.hasWaypointEntries())
        session.setIncludeStandaloneWaypoints(true);
    else if (session.hasRoutePointEntries())
        session.setIncludeRoutePoints(true);
    else if (session.hasViaPointEntries())
        session.setIncludeViaPoints(true);
    else if (session.hasShapingPointEntries())
        session.setIncludeShapingPoints(true);
    // Works on the visible rows, so it has to follow both the rows and the switches set above.
    if (session.fileType() == POIFileType::tourGuide)
        setProximityAlertForVisibleEntries(true);
    // A name the rider typed stays; one an earlier source gave (and nobody changed since) gives
    // way to this source's, as in a fresh window: it also names the file written.
    if (session.categoryName().isEmpty() || session.categoryName() == m_sourceCategoryName) {
        // Just the last suffix is cut off: "alps.north.gpx" gives "alps.north". A file named
        // ".gpx" leaves nothing, and the name becomes "POI".
        const QString base = QFileInfo(path).completeBaseName();
        session.setCategoryName(base.isEmpty() ? QStringLiteral("POI") : base);
        m_sourceCategoryName = session.categoryName();
    }
    // The links are grouped by row because a row can have both a refused picture and a refused
    // sound. A later grant of a folder and the list of export failures look them up by the row's
    // id.
    for (const GeneratePOIRows::RefusedLink& link : std::as_const(built.refused))
        m_refusedLinks[link.rowId].append(link);
    setRefusedLinks(built.refused);
    setUnknownSymbolsNotice(GeneratePOIRows::unknownSymbolsNotice(built.unknownSymbols));
    // The baseline for hasEditedRows() is taken here, after the alerts of a tour guide were
    // switched on, so that this automatic change does not count as an edit.
    m_loadedRows = session.entries();
    m_generatedRows.reset();
    requestAssetAccess(QUrl::fromLocalFile(m_assetFolder), built.rows);
    session.setIsLoadingFile(false);
}

void GeneratePOIWindowViewModel::clearSource()
{
    cleanupTempFiles();
    releaseAssetScope();
    // A load still running belongs to the source being cleared.
    ++m_loadGeneration;
    // The load that was just overtaken returns at its next check without lowering this flag, so it
    // has to be lowered here.
    m_session->setIsLoadingFile(false);
    m_session->setSourceFileURL(std::nullopt);
    m_session->setParsedDocument(std::nullopt);
    m_session->setEntries({});
    m_session->setErrorMessage(std::nullopt);
    m_session->setAssetAccessRequest(std::nullopt);
    // The name the cleared source gave goes with it; a name the rider typed stays.
    if (m_session->categoryName() == m_sourceCategoryName)
        m_session->setCategoryName(QString());
    m_sourceCategoryName.reset();
    m_loadedRows.clear();
    m_generatedRows.reset();
    m_refusedLinks.clear();
    m_assetFolder.clear();
    m_pickedFiles.clear();
    setRefusedLinks({});
    setUnknownSymbolsNotice(QString());
}

void GeneratePOIWindowViewModel::cleanupTempFiles()
{
    // Comes first: a run still waiting for a sound would otherwise store its file and point a row
    // at it after the lists were emptied.
    invalidateAudio();
    m_exportAlerts.clear();
    // Dropping the values deletes the files and their private folders.
    m_spokenAlerts.clear();
}

void GeneratePOIWindowViewModel::releaseAssetScope()
{
    // Takes the folder opened for this load out of readableFolders(). Bookmarks stored earlier are
    // not touched and go on counting there.
    m_activeAssetScopeURL.reset();
}

// Rows count as edited when they differ from those loaded and also from those of the last export
// that ended with a warning. Rename a point and export it with a warning, and nothing is pending;
// rename it again and the answer turns true. Putting a row back by hand to what was loaded turns
// it false as well.
bool GeneratePOIWindowViewModel::hasEditedRows() const
{
    const QList<GeneratePOIEntry>& rows = m_session->entries();
    return rows != m_loadedRows && (!m_generatedRows || rows != *m_generatedRows);
}

// Lists the sounds made by generateTTSAudio() for the rows. The sounds of a running export are
// held by that export and do not appear here.
QList<QUrl> GeneratePOIWindowViewModel::tempFilesToCleanUp() const
{
    QList<QUrl> urls;
    for (auto it = m_spokenAlerts.cbegin(); it != m_spokenAlerts.cend(); ++it)
        urls.append(QUrl::fromLocalFile(it.key()));
    return urls;
}

void GeneratePOIWindowViewModel::setUnknownSymbolsNotice(const QString& notice)
{
    if (notice == m_unknownSymbolsNotice)
        return;
    m_unknownSymbolsNotice = notice;
    emit changed();
}

void GeneratePOIWindowViewModel::setRefusedLinks(const QList<GeneratePOIRows::RefusedLink>& refused)
{
    QStringList messages;
    for (const GeneratePOIRows::RefusedLink& link : refused)
        messages.append(refusalMessage(link));
    if (messages == m_refusedAssetMessages)
        return;
    // The message shown for the earlier refusals gives way to the new ones (or to none).
    const bool showsOld = !m_refusedAssetMessages.isEmpty()
        && m_session->errorMessage() == std::optional<QString>(m_refusedAssetMessages.join(u'\n'));
    // `showsOld` compares the message on display with the earlier list, so it has to be worked out
    // before this assignment. A message from elsewhere, such as a failed sound, does not match it
    // and stays when there are no refusals.
    m_refusedAssetMessages = messages;
    if (!messages.isEmpty())
        m_session->setErrorMessage(messages.join(u'\n'));
    else if (showsOld)
        m_session->setErrorMessage(std::nullopt);
    emit refusedAssetMessagesChanged();
}

// ---- Linked files ----

QStringList GeneratePOIWindowViewModel::readableFolders() const
{
    // Holds the source's own folder, the folder opened for this load and the folders granted at
    // some earlier time. The same folder can appear twice, so the length says nothing about how
    // many folders there are.
    QStringList folders;
    if (!m_assetFolder.isEmpty())
        folders.append(m_assetFolder);
    if (m_activeAssetScopeURL)
        folders.append(m_activeAssetScopeURL->toLocalFile());
    for (auto it = m_assetBookmarks->bookmarks().cbegin(); it != m_assetBookmarks->bookmarks().cend(); ++it)
        folders.append(it.key());
    return folders;
}

// Answers by the place of the file alone. A file that may be read can still be missing or fail to
// open, which the export finds out separately.
bool GeneratePOIWindowViewModel::mayRead(const QUrl& file) const
{
    return readablePath(file).has_value();
}

std::optional<GuardedPath> GeneratePOIWindowViewModel::readablePath(const QUrl& file) const
{
    // A URL that is not a local file is turned down before a path is taken from it.
    if (!file.isLocalFile())
        return std::nullopt;
    const QString path = cleanLocalPath(file);
    // Files handed in one by one and sounds made here are matched by their exact path and need no
    // folder. Any other file has to lie in a readable folder, and that folder travels with the
    // path: for "/trips/a/pic.png" with "/trips" readable, the result carries both, so that the
    // reader can hold itself to the folder.
    if (m_pickedFiles.contains(path) || m_spokenAlerts.contains(path) || m_exportAlerts.contains(path))
        return GuardedPath(path);
    if (const std::optional<QString> folder = GeneratePOIRows::folderHolding(file, readableFolders()))
        return GuardedPath(path, *folder);
    return std::nullopt;
}

QString GeneratePOIWindowViewModel::readFolder(const QUrl& file) const
{
    const std::optional<GuardedPath> readable = readablePath(file);
    // A file that may not be read gets the source's folder as its limit, not the lack of one.
    return readable ? readable->inside : m_assetFolder;
}

void GeneratePOIWindowViewModel::requestAssetAccess(const QUrl& assetFolder, const QList<GeneratePOIEntry>& rows)
{
    // A source whose rows link no files leads to no question, even if its folder was never
    // granted.
    const QStringList names = GeneratePOIRows::referencedAssetBasenames(rows);
    if (names.isEmpty())
        return;
    // A grant that was stored earlier is taken up again without asking the rider.
    if (const std::optional<QUrl> resolved = m_assetBookmarks->resolveAccess(assetFolder)) {
        m_activeAssetScopeURL = resolved;
        return;
    }
    // The request names at most the first four files: with seven linked files the rider sees four
    // of them, with two both.
    m_session->setAssetAccessRequest(AssetAccessRequest { assetFolder, names.mid(0, 4) });
}

void GeneratePOIWindowViewModel::grantAssetFolderAccess(const QUrl& folder)
{
    // When the grant cannot be stored, the request is withdrawn along with the error message, and
    // the refused links stay refused.
    try {
        m_assetBookmarks->storeBookmark(folder);
    } catch (const GPXAssetBookmarkError& error) {
        m_session->setErrorMessage(QStringLiteral("Failed to save folder access: ") + error.errorDescription());
        m_session->setAssetAccessRequest(std::nullopt);
        return;
    }
    if (const std::optional<QUrl> resolved = m_assetBookmarks->resolveAccess(folder))
        m_activeAssetScopeURL = resolved;
    else
        printLine(logTag + QStringLiteral("Saved bookmark but could not start access on ") + folder.toLocalFile()
            + QStringLiteral("."));
    m_session->setAssetAccessRequest(std::nullopt);

    // Links of this load that were refused for their place and lie in the granted folder
    // are taken now, where their row has no file of that kind yet.
    if (m_refusedLinks.isEmpty())
        return;
    // Holds just the folder granted now, in the form the bookmark store uses for its keys. Links
    // that lie anywhere else stay refused.
    const QStringList granted { GPXAssetBookmarkStore::folderKey(folder) };
    // The rows are changed in a copy and handed back in one go, and then just when a link was
    // really taken.
    QList<GeneratePOIEntry> entries = m_session->entries();
    QList<GeneratePOIRows::RefusedLink> stillRefused;
    bool rowsChanged = false;
    for (GeneratePOIEntry& row : entries) {
        const auto found = m_refusedLinks.find(row.id);
        if (found == m_refusedLinks.end())
            continue;
        QList<GeneratePOIRows::RefusedLink> kept;
        for (const GeneratePOIRows::RefusedLink& link : std::as_const(*found)) {
            std::optional<QUrl>& slot = link.isAudio ? row.audioURL : row.imageURL;
            if (GeneratePOIRows::isInsideAny(link.url, granted)) {
                // A row that already has a file of this kind keeps it. The link counts as settled
                // all the same, for it does not go into `kept`, and its refusal disappears from
                // the message.
                if (!slot) {
                    slot = link.url;
                    rowsChanged = true;
                }
            } else {
                kept.append(link);
            }
        }
        stillRefused.append(kept);
        // Erasing does not disturb the loop, which walks the rows and looks the hash up anew for
        // each of them.
        if (kept.isEmpty())
            m_refusedLinks.erase(found);
        else
            *found = kept;
    }
    if (rowsChanged) {
        // The links taken now are the file's own, no edit of the rider's.
        for (GeneratePOIEntry& loaded : m_loadedRows) {
            const auto granted = std::find_if(entries.cbegin(), entries.cend(),
                [&loaded](const GeneratePOIEntry& row) { return row.id == loaded.id; });
            if (granted != entries.cend()) {
                loaded.imageURL = loaded.imageURL ? loaded.imageURL : granted->imageURL;
                loaded.audioURL = loaded.audioURL ? loaded.audioURL : granted->audioURL;
            }
        }
        // The baseline was adjusted above before the session receives the new rows. A view that
        // asks hasEditedRows() in answer to this change then does not mistake the newly taken
        // links for edits.
        m_session->setEntries(entries);
    }
    setRefusedLinks(stillRefused);
}

void GeneratePOIWindowViewModel::chooseAssetFolder()
{
    const std::optional<AssetAccessRequest> request = m_session->assetAccessRequest();
    if (!m_fileChooser || !request)
        return;
    FileChooserRequest panel;
    panel.kind = FileChooserRequest::Kind::openFolder;
    panel.title = QStringLiteral("Grant access to the folder with the linked images and audio");
    panel.folder = request->suggestedDirectory;
    m_fileChooser->choose(panel, [self = QPointer<GeneratePOIWindowViewModel>(this)](std::optional<QUrl> chosen) {
        if (!self)
            return;
        // Leaving the dialog without a choice is an answer too: the request goes away and the
        // links stay refused.
        if (chosen)
            self->grantAssetFolderAccess(*chosen);
        else
            self->m_session->setAssetAccessRequest(std::nullopt);
    });
}

// ---- Row edits ----

template <typename Edit> void GeneratePOIWindowViewModel::editEntry(const QUuid& id, Edit edit)
{
    // The row is searched by id, since positions mean nothing once the list has been replaced. An
    // id that is no longer there, such as one from an earlier source, changes nothing.
    const QList<GeneratePOIEntry>& current = m_session->entries();
    const auto found = std::find_if(
        current.cbegin(), current.cend(), [&id](const GeneratePOIEntry& row) { return row.id == id; });
    if (found == current.cend())
        return;
    QList<GeneratePOIEntry> entries = current;
    // The position is carried over to the copy because `found` points into the session's own list,
    // which must not be changed behind the session's back.
    edit(entries[found - current.cbegin()]);
    m_session->setEntries(std::move(entries));
}

// First gathers the ids of the visible rows, then applies the edit to those rows in the full list.
// Setting the visible rows alone would throw the hidden ones away. However many rows are edited,
// the session receives one new list.
template <typename Edit> void GeneratePOIWindowViewModel::editVisible(Edit edit)
{
    QSet<QUuid> visible;
    for (const GeneratePOIEntry& row : m_session->visibleEntries())
        visible.insert(row.id);
    QList<GeneratePOIEntry> entries = m_session->entries();
    for (GeneratePOIEntry& row : entries) {
        if (visible.contains(row.id))
            edit(row);
    }
    m_session->setEntries(std::move(entries));
}

void GeneratePOIWindowViewModel::setEntryIncluded(const QUuid& id, bool included)
{
    editEntry(id, [included](GeneratePOIEntry& row) { row.isIncluded = included; });
}

void GeneratePOIWindowViewModel::setEntryName(const QUuid& id, const QString& name)
{
    editEntry(id, [&name](GeneratePOIEntry& row) { row.name = name; });
}

void GeneratePOIWindowViewModel::setEntrySymbol(const QUuid& id, const QString& symbol)
{
    editEntry(id, [&symbol](GeneratePOIEntry& row) { row.symbol = symbol; });
}

void GeneratePOIWindowViewModel::setEntryProximityAlert(const QUuid& id, bool enabled, qint64 distance)
{
    editEntry(id, [enabled, distance](GeneratePOIEntry& row) {
        // The distance is stored even when the alert is switched off, so it is still there when
        // the alert is switched on again.
        row.proximityAlertEnabled = enabled;
        row.proximityAlertDistanceMeters = clampAlertDistance(distance);
    });
}

void GeneratePOIWindowViewModel::setEntryImage(const QUuid& id, std::optional<QUrl> url)
{
    // Makes the file readable wherever it lies, until a load, a clearing or a new opening empties
    // the list. An empty `url` takes the picture off the row.
    if (url && url->isLocalFile())
        m_pickedFiles.insert(cleanLocalPath(*url));
    editEntry(id, [&url](GeneratePOIEntry& row) { row.imageURL = url; });
}

void GeneratePOIWindowViewModel::setEntryAudio(const QUuid& id, std::optional<QUrl> url)
{
    // The path is noted before the row changes, so a view that asks mayRead() in answer to the
    // change already gets the right reply.
    if (url && url->isLocalFile())
        m_pickedFiles.insert(cleanLocalPath(*url));
    editEntry(id, [&url](GeneratePOIEntry& row) { row.audioURL = url; });
}

void GeneratePOIWindowViewModel::setIncludedForVisible(bool included)
{
    editVisible([included](GeneratePOIEntry& row) { row.isIncluded = included; });
}

void GeneratePOIWindowViewModel::selectAllVisible()
{
    setIncludedForVisible(true);
}

void GeneratePOIWindowViewModel::deselectAllVisible()
{
    setIncludedForVisible(false);
}

void GeneratePOIWindowViewModel::setProximityAlertForVisibleEntries(bool enabled)
{
    editVisible([enabled](GeneratePOIEntry& row) { row.proximityAlertEnabled = enabled; });
}

void GeneratePOIWindowViewModel::applyAlertDistanceToVisible(qint64 distance)
{
    // Clamped once before the loop, so that the visible rows receive the same value.
    const qint64 clamped = clampAlertDistance(distance);
    editVisible([clamped](GeneratePOIEntry& row) { row.proximityAlertDistanceMeters = clamped; });
}

void GeneratePOIWindowViewModel::applySymbolToVisible(const QString& symbol)
{
    editVisible([&symbol](GeneratePOIEntry& row) { row.symbol = symbol; });
}

void GeneratePOIWindowViewModel::applyAudioToVisible(std::optional<QUrl> url)
{
    if (url && url->isLocalFile())
        m_pickedFiles.insert(cleanLocalPath(*url));
    // One note of the path is enough for all the rows that will share the sound.
    editVisible([&url](GeneratePOIEntry& row) { row.audioURL = url; });
}

void GeneratePOIWindowViewModel::setFileType(POIFileType type)
{
    m_session->setFileType(type);
    // Changing to another type later does not switch these alerts off again; they stay as the rows
    // have them.
    if (type == POIFileType::tourGuide)
        setProximityAlertForVisibleEntries(true);
}

// ---- Spoken alerts ----

void GeneratePOIWindowViewModel::setAudioRunning(bool running)
{
    if (m_audioRunning == running)
        return;
    m_audioRunning = running;
    emit audioGenerationRunningChanged();
}

void GeneratePOIWindowViewModel::invalidateAudio()
{
    // The number moves on even when nothing is running, which costs nothing. A run that started as
    // 7 finds 8 when it resumes and stops. Once an export has its sounds, m_audioRunning is
    // already false, so the window is then freed by releaseBusy() and not by this method.
    ++m_audioGeneration;
    if (!m_audioRunning)
        return;
    // The run awaiting a rendering ends itself when it resumes; the window is free now.
    setAudioRunning(false);
    m_session->setIsGenerating(false);
    m_session->setGenerationProgress(std::nullopt);
}

void GeneratePOIWindowViewModel::cancelAudioGeneration()
{
    // While an export is making its sounds this ends the whole export, since generate() gives up
    // when the sounds are not delivered. Once the export has gone on to building and writing, this
    // no longer affects it.
    invalidateAudio();
}

void GeneratePOIWindowViewModel::cancelGeneration()
{
    // Seen by the part of an export that builds and writes. The call below deals with the part
    // that makes sounds, so the two together cover an export at whatever step it is.
    ++m_exportGeneration;
    invalidateAudio();
}

QCoro::Task<> GeneratePOIWindowViewModel::generateTTSAudio()
{
    GeneratePOISession& session = *m_session;
    // generate() raises the same flag, so sounds for the rows and an export cannot run side by
    // side.
    if (session.isGenerating())
        co_return;
    // Ids and names are copied up front because the rows may change while a sound is being made. A
    // point renamed meanwhile is still spoken by its former name.
    struct Target {
        QUuid id;
        QString name;
    };
    QList<Target> targets;
    // Goes by what is visible, not by what is included, and leaves alone rows that already have a
    // sound.
    for (const GeneratePOIEntry& row : session.visibleEntries()) {
        if (!row.audioURL)
            targets.append(Target { row.id, row.name });
    }
    if (targets.isEmpty())
        co_return;

    session.setIsGenerating(true);
    session.setErrorMessage(std::nullopt);
    setAudioRunning(true);
    const quint64 generation = ++m_audioGeneration;
    QPointer<GeneratePOIWindowViewModel> self(this);
    const SpeechRenderer speech = m_services.speech;
    const qsizetype total = targets.size();
    for (qsizetype i = 0; i < total; ++i) {
        session.setGenerationProgress(QStringLiteral("Generating audio %1/%2…").arg(i + 1).arg(total));
        std::optional<TemporaryAudioFile> mp3;
        std::optional<QString> failure;
        try {
            mp3 = co_await speech(targets[i].name);
        } catch (...) {
            failure = currentErrorText();
        }
        // A run that was cancelled, or whose rows were replaced by a load or a clear, takes
        // nothing more: the file just made goes away with `mp3`.
        if (!self || self->m_audioGeneration != generation)
            co_return;
        if (failure) {
            // The first failure ends the run, unlike in an export, where the other points still
            // get their sounds. Sounds made before the failure stay on their rows.
            session.setErrorMessage(
                QStringLiteral("TTS failed for \"") + targets[i].name + QStringLiteral("\": ") + *failure);
            break;
        }
        const QString path = QDir::cleanPath(mp3->path());
        // The stored value keeps the file on disk once `mp3` is gone, and its key lets
        // readablePath() accept the file. Both have to be in place before a row points to it.
        m_spokenAlerts.insert(path, *mp3);
        const QUrl url = QUrl::fromLocalFile(path);
        editEntry(targets[i].id, [&url](GeneratePOIEntry& row) { row.audioURL = url; });
    }
    setAudioRunning(false);
    session.setIsGenerating(false);
    session.setGenerationProgress(std::nullopt);
}

// Finds the sound for each row of an export. An empty return value means that the run was
// cancelled, while a map with few or no sounds is a proper result. A refusal for too many sounds
// is thrown and reaches the rider through generate().
QCoro::Task<std::optional<GeneratePOIWindowViewModel::AudioMap>> GeneratePOIWindowViewModel::resolveExportAudio(
    QList<GeneratePOIEntry> rows, quint64 audioGeneration)
{
    AudioMap map;
    GeneratePOISession& session = *m_session;
    // A standard file goes out without sounds, even where the rows carry some.
    if (session.fileType() == POIFileType::standard)
        co_return map;
    if (!session.autoGenerateTTS()) {
        for (const GeneratePOIEntry& row : std::as_const(rows)) {
            if (row.audioURL)
                map.urls.insert(row.id, *row.audioURL);
        }
        co_return map;
    }
    // Equal names are spoken once and share the sound, so the file holds one sound per name:
    // a GPI file that cannot hold that many is refused before any speaking starts.
    QSet<QString> names;
    for (const GeneratePOIEntry& row : std::as_const(rows))
        names.insert(row.name);
    // The limit is tested for the navigator alone; a package for the library passes this point
    // with any number. Three hundred rows with three different names count as three sounds.
    if (session.target() == GeneratePOITarget::device && names.size() > GPIFileBuilder::maximumSoundCount)
        throw GPIBuildError::tooManySounds(names.size());
    QPointer<GeneratePOIWindowViewModel> self(this);
    const SpeechRenderer speech = m_services.speech;
    const qsizetype total = rows.size();
    QHash<QString, QUrl> spoken;
    for (qsizetype i = 0; i < total; ++i) {
        session.setGenerationProgress(QStringLiteral("Generating audio %1/%2…").arg(i + 1).arg(total));
        // For the names "Fuel", "Cafe", "Fuel" the third row takes the first one's sound, giving
        // three entries in `urls` but two files. A name that failed is not stored, so another row
        // with that name is tried again and reports its own failure.
        if (const auto found = spoken.constFind(rows[i].name); found != spoken.constEnd()) {
            map.urls.insert(rows[i].id, *found);
            continue;
        }
        // A name the synthesiser speaks as silence ("", "...", a lone symbol) costs that
        // point its sound only; the other points still go out with theirs.
        std::optional<TemporaryAudioFile> rendered;
        std::exception_ptr failure;
        try {
            rendered = co_await speech(rows[i].name);
        } catch (...) {
            failure = std::current_exception();
        }
        // Compares with the number generate() drew for this export. On leaving, `map` goes out of
        // scope with the sounds gathered so far.
        if (!self || self->m_audioGeneration != audioGeneration)
            co_return std::nullopt;
        if (!rendered) {
            printLine(logTag + QStringLiteral("TTS failed for \"") + rows[i].name + QStringLiteral("\": ")
                + errorDescription(failure));
            map.failures.append(
                describePOIPackageAssetFailure(subjectOf(rows[i].id, rows[i].name), POIPackageAsset::audio, failure));
            continue;
        }
        TemporaryAudioFile mp3 = std::move(*rendered);
        const QString path = QDir::cleanPath(mp3.path());
        // Made by this export: the export reads it wherever the temporary folder lies.
        m_exportAlerts.insert(path);
        spoken.insert(rows[i].name, QUrl::fromLocalFile(path));
        map.urls.insert(rows[i].id, QUrl::fromLocalFile(path));
        // Moved last, since the path was still needed above. The map holds the files, and
        // generate() keeps the map until the export has ended, so the URLs stay usable for that
        // long.
        map.made.append(std::move(mp3));
    }
    co_return map;
}

// ---- Export ----

QString GeneratePOIWindowViewModel::resolvedCategoryName() const
{
    // Blank text counts as no name. "  Castles " gives "Castles", a blank name with the source
    // "alps.gpx" gives "alps", and without a source the result is "POI".
    const QString name = m_session->categoryName().trimmed();
    if (!name.isEmpty())
        return name;
    if (const auto& source = m_session->sourceFileURL()) {
        const QString base = QFileInfo(source->toLocalFile()).completeBaseName();
        if (!base.isEmpty())
            return base;
    }
    return QStringLiteral("POI");
}

QString GeneratePOIWindowViewModel::exportBaseName() const
{
    QString text;
    // With one category per symbol the typed name does not describe the file, so the source's name
    // is used. In the other mode a blank name goes on to packageBaseName() as empty text.
    if (m_session->categoryMode() == POICategoryMode::perSymbolType) {
        if (const auto& source = m_session->sourceFileURL())
            text = QFileInfo(source->toLocalFile()).completeBaseName();
        if (text.isEmpty())
            text = QStringLiteral("POI");
    } else {
        text = m_session->categoryName().trimmed();
    }
    return POIPackageConverter::packageBaseName(text);
}

QString GeneratePOIWindowViewModel::partialExportMessage(
    const QString& place, int written, int total, const QStringList& failures)
{
    QString text = place.isEmpty() ? QString() : place + u' ';
    // Equal counts mean that every point is there and just pictures or sounds are missing. With 48
    // written out of 50 the text reads "It holds 48 of 50 points", followed by one failure on each
    // line.
    text += written == total ? QStringLiteral("It holds all %1 points, but not everything went in:").arg(total)
                             : QStringLiteral("It holds %1 of %2 points; not everything went in:").arg(written).arg(total);
    for (const QString& failure : failures)
        text += QStringLiteral("\n") + failure;
    return text;
}

QString GeneratePOIWindowViewModel::failureSubject(const QString& name, int row)
{
    const QString shown = shownPOIPointName(name);
    // A blank name cannot tell the rider which point is meant, so the row number is added. Rows
    // count from 1, and 0 means that the row is not known.
    if (!name.trimmed().isEmpty() || row <= 0)
        return shown;
    return QStringLiteral("%1 in row %2").arg(shown).arg(row);
}

QString GeneratePOIWindowViewModel::subjectOf(const QUuid& id, const QString& name) const
{
    // An id missing from the table yields 0, which failureSubject() takes as no row number.
    return failureSubject(name, m_exportRows.value(id));
}

QStringList GeneratePOIWindowViewModel::refusedLinkFailures(const QList<GeneratePOIEntry>& rows, bool withSounds) const
{
    QStringList failures;
    for (const GeneratePOIEntry& row : rows) {
        const auto found = m_refusedLinks.constFind(row.id);
        if (found == m_refusedLinks.cend())
            continue;
        for (const GeneratePOIRows::RefusedLink& link : *found) {
            // A row that has received a file of that kind since the load lacks nothing and is not
            // reported. A refused sound is also passed over when the export does not use the rows'
            // own sounds.
            const bool replaced = link.isAudio ? row.audioURL.has_value() : row.imageURL.has_value();
            if (replaced || (link.isAudio && !withSounds))
                continue;
            failures.append(describePOIPackageAssetFailure(subjectOf(row.id, row.name),
                link.isAudio ? POIPackageAsset::audio : POIPackageAsset::image, link.url.fileName(),
                QStringLiteral("lies outside the folders that may be read")));
        }
    }
    return failures;
}

void GeneratePOIWindowViewModel::setExportWarning(std::optional<QString> warning)
{
    if (m_exportWarning == warning)
        return;
    m_exportWarning = std::move(warning);
    emit changed();
}

void GeneratePOIWindowViewModel::dismissExportWarning()
{
    setExportWarning(std::nullopt);
}

QString GeneratePOIWindowViewModel::libraryFolder() const
{
    // Works out the path and creates nothing. The names are added one at a time, so ["Alps",
    // "Passes"] leads to "LibraryPOI/Alps/Passes", and a name that joinInside() turns down stops
    // the export instead of being skipped.
    QString folder = QDir(m_services.applicationSupport).filePath(QStringLiteral("LibraryPOI"));
    for (const QString& name : m_session->libraryTargetFolder().value_or(QStringList())) {
        const std::optional<QString> joined = joinInside(folder, name);
        if (!joined)
            throw std::runtime_error(
                QStringLiteral("The library folder name \"%1\" cannot be used.").arg(name).toStdString());
        folder = *joined;
    }
    return folder;
}

// Decides on the model's side which sounds the worker will read. They are keyed by path, so a
// sound shared by many rows is read once. WAV files and files that may not be read are left out
// here without a word, because makePOIImportEntries() reports them.
QHash<QString, GuardedPath> GeneratePOIWindowViewModel::soundFilesToRead(
    const QList<GeneratePOIEntry>& rows, const QHash<QUuid, QUrl>& audio) const
{
    QHash<QString, GuardedPath> files;
    for (const GeneratePOIEntry& row : rows) {
        const auto found = audio.constFind(row.id);
        if (found == audio.constEnd())
            continue;
        const QString path = cleanLocalPath(*found);
        if (path.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive) || files.contains(path))
            continue;
        if (const std::optional<GuardedPath> readable = readablePath(*found))
            files.insert(path, *readable);
    }
    return files;
}

// Gives one entry for each row, in the same order, which the caller relies on when the builder
// reports by position. A picture or sound that cannot be used is dropped and added to `failures`;
// the point itself stays in.
QList<POIImportEntry> GeneratePOIWindowViewModel::makePOIImportEntries(const QList<GeneratePOIEntry>& rows,
    const QHash<QUuid, QUrl>& audio, const QHash<QString, ExportSound>& sounds, QStringList& failures) const
{
    // Each sound that could not be read is told in the log once, however many rows carry it.
    QSet<QString> told;
    QList<POIImportEntry> entries;
    entries.reserve(rows.size());
    for (const GeneratePOIEntry& row : rows) {
        POIImportEntry entry;
        entry.id = row.id;
        entry.kind = row.kind;
        entry.name = row.name;
        entry.coordinate = row.coordinate;
        entry.symbol = row.symbol;
        // The rows passed in were already picked by their own inclusion mark, so nothing is
        // filtered here a second time.
        entry.includeInExport = true;
        entry.proximityAlertEnabled = row.proximityAlertEnabled;
        entry.proximityAlertDistanceMeters = clampAlertDistance(row.proximityAlertDistanceMeters);
        entry.comment = row.comment;
        entry.description = row.poiDescription;
        if (row.imageURL) {
            const std::optional<GuardedPath> image = readablePath(*row.imageURL);
            if (!image) {
                failures.append(describePOIPackageAssetFailure(subjectOf(row.id, row.name), POIPackageAsset::image,
                    row.imageURL->fileName(), QStringLiteral("lies outside the folders that may be read")));
            } else if (const std::optional<QString> reason = unreadableReason(*image)) {
                failures.append(describePOIPackageAssetFailure(subjectOf(row.id, row.name), POIPackageAsset::image,
                    row.imageURL->fileName(), QStringLiteral("cannot be read: ") + *reason));
            } else {
                entry.imageURL = row.imageURL;
                // The folder goes along with the picture, since it is the builder that reads the
                // file later.
                entry.imageInside = image->inside;
            }
        }
        if (const auto found = audio.constFind(row.id); found != audio.constEnd()) {
            const QUrl url = *found;
            const QString path = cleanLocalPath(url);
            const std::optional<GuardedPath> readable = readablePath(url);
            if (!readable) {
                failures.append(describePOIPackageAssetFailure(subjectOf(row.id, row.name), POIPackageAsset::audio,
                    url.fileName(), QStringLiteral("lies outside the folders that may be read")));
            } else if (path.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive)) {
                // The file stores every sound as MP3; a WAV would play as noise or not at all.
                failures.append(describePOIPackageAssetFailure(subjectOf(row.id, row.name), POIPackageAsset::audio,
                    url.fileName(), QStringLiteral("is a WAV sound; GPI files carry MP3 sounds only")));
            } else {
                const auto sound = sounds.constFind(path);
                // soundFilesToRead() applies the same tests for place and for WAV, so a path that
                // gets this far is expected in `sounds`. If a test is changed in one of the two
                // methods, it has to be changed in the other, or exports stop with this error.
                if (sound == sounds.constEnd())
                    throw std::logic_error("a sound of the export was not read");
                if (!sound->bytes && !told.contains(path)) {
                    told.insert(path);
                    printLine(logTag + QStringLiteral("Audio load failed for \"") + row.name + QStringLiteral("\" (")
                        + path + QStringLiteral("): ") + sound->reason);
                }
                if (sound->bytes)
                    entry.audioData = *sound->bytes;
                else
                    failures.append(describePOIPackageAssetFailure(subjectOf(row.id, row.name), POIPackageAsset::audio,
                        url.fileName(), QStringLiteral("cannot be read: ") + sound->reason));
            }
        }
        entries.append(std::move(entry));
    }
    return entries;
}

// Reads the sounds, builds the file in memory, looks for a cancel and then writes. Failures of
// single pictures and sounds are collected in the result, while anything that prevents the file is
// thrown and caught by generate().
QCoro::Task<GeneratePOIWindowViewModel::ExportResult> GeneratePOIWindowViewModel::exportGPI(
    QList<GeneratePOIEntry> rows, QHash<QUuid, QUrl> audio, quint64 run)
{
    ExportResult result;
    QPointer<GeneratePOIWindowViewModel> self(this);
    // The sounds are read on the work pool: the window does not wait for the disk.
    auto readSounds = [files = soundFilesToRead(rows, audio)] {
        QHash<QString, ExportSound> read;
        for (auto file = files.cbegin(); file != files.cend(); ++file) {
            ExportSound sound;
            sound.bytes = tryReadRegularFile(file.value(), maxAudioFileSize, sound.reason);
            read.insert(file.key(), std::move(sound));
        }
        return read;
    };
    const QHash<QString, ExportSound> sounds = co_await runConcurrently(std::move(readSounds));
    // The model may have been deleted while the sounds were read. The empty result does no harm,
    // since generate() makes the same test before it looks at it.
    if (!self)
        co_return result;
    QList<POIImportEntry> entries = makePOIImportEntries(rows, audio, sounds, result.failures);
    m_session->setGenerationProgress(QStringLiteral("Building POI file…"));
    const bool perSymbol = m_session->categoryMode() == POICategoryMode::perSymbolType;
    // A reference of its own keeps the builder alive through the await, even if the model goes
    // away meanwhile.
    const std::shared_ptr<const GPIFileBuilder> builder = m_services.gpiBuilder;
    GPIFileBuilder::Built built = co_await builder->buildReporting(resolvedCategoryName(), entries, perSymbol);
    if (!self)
        co_return result;
    // The builder names the pictures by their position in `entries`, which is why that list is
    // still held here.
    for (const qsizetype index : std::as_const(built.imagesLeftOut))
        result.failures.append(
            describePOIPackageAssetFailure(subjectOf(entries[index].id, entries[index].name), POIPackageAsset::image,
                entries[index].imageURL->fileName(), QStringLiteral("could not be read as a picture")));
    // The last point at which a cancel leaves the navigator and the library untouched.
    if (m_exportGeneration != run) {
        result.cancelled = true;
        co_return result;
    }
    m_session->setGenerationProgress(QStringLiteral("Writing file…"));
    result.place = co_await writeGPIFile(std::move(built.bytes), exportBaseName() + QStringLiteral(".gpi"));
    // Every row became an entry, so the count of rows is also the count of points written.
    result.written = int(rows.size());
    co_return result;
}

// Puts the finished file in one of three places: the library folder, the navigator's mounted
// volume, or the navigator over MTP. It returns the sentence that tells the rider where the file
// went, and throws when the file could not be placed.
QCoro::Task<QString> GeneratePOIWindowViewModel::writeGPIFile(QByteArray bytes, QString fileName)
{
    GeneratePOISession& session = *m_session;
    // These two texts serve the message to the rider. The services below are given the storage
    // value itself.
    const QString poiFolder
        = session.storage() == POIStorageLocation::sdCard ? QStringLiteral("Garmin/POI") : QStringLiteral("POI");
    const QString storageName
        = session.storage() == POIStorageLocation::sdCard ? QStringLiteral("SD Card") : QStringLiteral("Internal Storage");
    // The target is tested before the volume, so an export to the library stays in the library
    // even when a volume is set.
    if (session.target() != GeneratePOITarget::device) {
        const QString folder = libraryFolder();
        if (!QDir().mkpath(folder))
            throw std::runtime_error(QStringLiteral("The folder \"%1\" could not be created.").arg(folder).toStdString());
        if (const std::optional<QString> failure = writeFileAtomically(QDir(folder).filePath(fileName), bytes))
            throw std::runtime_error(failure->toStdString());
        const QStringList below = session.libraryTargetFolder().value_or(QStringList());
        co_return below.isEmpty()
            ? QStringLiteral("\"%1\" was saved in the library's POI folder.").arg(fileName)
            : QStringLiteral("\"%1\" was saved in the library's POI folder \"%2\".")
                  .arg(fileName, below.join(QLatin1Char('/')));
    }
    if (const auto& volume = session.volumeURL()) {
        // The volume service writes beside the old file and renames over it: the old file
        // stays whole until the new one is complete.
        const std::unique_ptr<QTemporaryDir> staging = AppFolders::makeTemporaryFolder(QStringLiteral("poi-export"));
        if (!staging || !staging->isValid())
            throw std::runtime_error("No temporary folder could be made for the POI file.");
        // `staging` removes its folder when it goes out of scope, after a failure too, so it has
        // to live until the upload awaited below is over.
        const QString staged = staging->filePath(fileName);
        if (const std::optional<QString> failure = writeFileAtomically(staged, bytes))
            throw std::runtime_error(failure->toStdString());
        // Held here so that the service outlives the upload whatever happens to the model. The
        // message after the await is likewise made from local copies and reads nothing from the
        // session.
        const std::shared_ptr<GarminVolumeFileService> volumeService = m_services.volumeService;
        const QString root = volume->toLocalFile();
        co_await volumeService->uploadPOIFile(staged, root, session.storage());
        co_return QStringLiteral("\"%1\" was saved in the folder %2 of the navigator's volume (%3).")
            .arg(fileName, poiFolder, root);
    }
    // Over MTP the device service keeps the old file on this computer and puts it back when
    // the new one does not arrive.
    const QString stagingFolder = m_services.downloadDirectory;
    if (!QDir().mkpath(stagingFolder))
        throw std::runtime_error(
            QStringLiteral("The folder \"%1\" could not be created.").arg(stagingFolder).toStdString());
    // Nothing comes back for a name that does not stay inside the staging folder, and the export
    // stops before a file is touched.
    const std::optional<QString> stagedPath = joinInside(stagingFolder, fileName);
    if (!stagedPath)
        throw std::runtime_error(QStringLiteral("\"%1\" cannot be used as a file name.").arg(fileName).toStdString());
    if (QFileInfo::exists(*stagedPath) && !QFile::remove(*stagedPath))
        throw std::runtime_error(QStringLiteral("The old staging file \"%1\" could not be removed.")
                                     .arg(*stagedPath)
                                     .toStdString());
    if (const std::optional<QString> failure = writeFileAtomically(*stagedPath, bytes))
        throw std::runtime_error(failure->toStdString());
    const std::shared_ptr<GarminDeviceService> deviceService = m_services.deviceService;
    // The failure is held back so that the staged file is removed whether or not the upload
    // worked. After that it is thrown on to generate().
    std::exception_ptr uploadFailure;
    try {
        co_await deviceService->uploadPOIFile(*stagedPath, session.storage(), stagingFolder, m_deviceSerial);
    } catch (...) {
        uploadFailure = std::current_exception();
    }
    QFile::remove(*stagedPath);
    if (uploadFailure)
        std::rethrow_exception(uploadFailure);
    co_return QStringLiteral("\"%1\" was saved on the navigator in %2 (%3).").arg(fileName, poiFolder, storageName);
}

QCoro::Task<GeneratePOIWindowViewModel::ExportResult> GeneratePOIWindowViewModel::exportPackageToLibrary(
    QList<GeneratePOIEntry> rows, QHash<QUuid, QUrl> audio, quint64 run)
{
    // The one test for a cancel before the package is written. Past this point the package is
    // finished even if the window closes.
    if (m_exportGeneration != run) {
        ExportResult cancelled;
        cancelled.cancelled = true;
        co_return cancelled;
    }
    const QString folder = libraryFolder();
    if (!QDir().mkpath(folder))
        throw std::runtime_error(QStringLiteral("The folder \"%1\" could not be created.").arg(folder).toStdString());
    const QUrl packageURL = QUrl::fromLocalFile(QDir(folder).filePath(exportBaseName() + QStringLiteral(".wlpoi")));

    ExportResult result;
    // Only files that may be read go to the package store, each read inside the folder that
    // holds it.
    QHash<QString, GuardedPath> sources;
    // Notes a file that may be read along with the folder that limits it, and tells the loop below
    // whether the row may keep it.
    const auto take = [this, &sources](const QUrl& url) {
        const std::optional<GuardedPath> readable = readablePath(url);
        if (readable)
            sources.insert(readable->path, *readable);
        return readable.has_value();
    };
    // `rows` and `audio` are copies owned by this run, so dropping a file here does not change
    // what the window shows. The point itself still goes into the package.
    for (GeneratePOIEntry& row : rows) {
        if (row.imageURL && !take(*row.imageURL)) {
            result.failures.append(describePOIPackageAssetFailure(subjectOf(row.id, row.name), POIPackageAsset::image,
                row.imageURL->fileName(), QStringLiteral("lies outside the folders that may be read")));
            row.imageURL.reset();
        }
        if (const auto found = audio.find(row.id); found != audio.end() && !take(*found)) {
            result.failures.append(describePOIPackageAssetFailure(subjectOf(row.id, row.name), POIPackageAsset::audio,
                found->fileName(), QStringLiteral("lies outside the folders that may be read")));
            audio.erase(found);
        }
    }
    // Every file handed to the builder was taken above; anything else keeps to the GPX
    // file's folder.
    GeneratePOIPackageBuilder::Source source = [sources, folder = m_assetFolder](const QUrl& url) {
        // The same cleaning as in readablePath(), so that the lookup finds the keys made there.
        // Map and folder are captured by value, and the builder can call this without reaching
        // into the model.
        const QString path = cleanLocalPath(url);
        return sources.value(path, GuardedPath(path, folder));
    };

    GeneratePOISession& session = *m_session;
    session.setGenerationProgress(QStringLiteral("Writing package…"));
    QPointer<GeneratePOIWindowViewModel> self(this);
    // Only while this run owns the window's progress: after a close it may belong to another.
    auto progress = [self, run](const QString& text) {
        if (self && self->m_busyExport == run)
            self->m_session->setGenerationProgress(text);
    };
    // Uses a copy of the row numbers instead of subjectOf(), which would need the model to be
    // alive when the builder reports a failure.
    GeneratePOIPackageBuilder::Subject subject = [rowsById = m_exportRows](const QUuid& id, const QString& name) {
        return failureSubject(name, rowsById.value(id));
    };
    const GeneratePOIPackageBuilder::Output output = co_await GeneratePOIPackageBuilder::build(std::move(rows),
        session.fileType(), session.categoryMode(), resolvedCategoryName(), std::move(audio), packageURL,
        std::move(progress), m_services.packageStore, std::move(subject), std::move(source));
    if (!self)
        co_return result;
    // A run whose window was closed (and perhaps opened again for another run) shows nothing.
    if (m_exportGeneration == run)
        session.setLastGeneratedLibraryURL(output.url);
    // Can be lower than the number of rows handed in, and generate() then shows a warning instead
    // of closing the window.
    result.written = output.pointCount;
    result.failures.append(output.failures);
    // Taken from the address the builder reports back, not from the one it was asked to use.
    const QString packageName = QFileInfo(output.url.toLocalFile()).fileName();
    const QStringList below = session.libraryTargetFolder().value_or(QStringList());
    result.place = below.isEmpty()
        ? QStringLiteral("\"%1\" was saved in the library's POI folder.").arg(packageName)
        : QStringLiteral("\"%1\" was saved in the library's POI folder \"%2\".")
              .arg(packageName, below.join(QLatin1Char('/')));
    co_return result;
}

// Runs an export in two parts, first the sounds and then the building and writing, each with its
// own counter. The result ends in one of four ways: a cancelled run stays quiet, a failure shows
// an error, an incomplete file shows a warning and keeps the window open, and a complete one
// closes it.
QCoro::Task<> GeneratePOIWindowViewModel::generate()
{
    GeneratePOISession& session = *m_session;
    if (session.isGenerating())
        co_return;
    const QList<GeneratePOIEntry> rows = session.includedEntries();
    if (rows.isEmpty()) {
        session.setErrorMessage(QStringLiteral("No entries selected for export."));
        co_return;
    }
    session.setIsGenerating(true);
    session.setErrorMessage(std::nullopt);
    setExportWarning(std::nullopt);
    m_completionMessage.clear();
    m_exportRows.clear();
    // The numbers follow the rows as shown, starting at 1 and counting those left out of the
    // export: if the first two visible rows are not included, the third is still row 3. This
    // matches what the rider sees in the window.
    const QList<GeneratePOIEntry> shown = session.visibleEntries();
    for (qsizetype row = 0; row < shown.size(); ++row)
        m_exportRows.insert(shown[row].id, int(row + 1));
    setAudioRunning(true);
    // cancelAudioGeneration() moves the first of these two numbers and cancelGeneration() moves
    // both, so either can stop the sound step, while only the second is asked once the building
    // has begun.
    const quint64 audioGeneration = ++m_audioGeneration;
    const quint64 run = ++m_exportGeneration;
    m_busyExport = run;
    QPointer<GeneratePOIWindowViewModel> self(this);

    // The sounds made for this export live until it ends.
    std::optional<AudioMap> audio;
    ExportResult result;
    std::optional<QString> failure;
    try {
        audio = co_await resolveExportAudio(rows, audioGeneration);
    } catch (...) {
        failure = currentErrorText();
    }
    if (!self)
        co_return;
    if (!failure && !audio) // cancelled before anything was written; the state is reset
        co_return;
    if (m_audioGeneration != audioGeneration) // cancelled as the last sound arrived
        co_return;
    // From here on the busy state belongs to the writing part and is ended by releaseBusy();
    // invalidateAudio() no longer lowers it.
    setAudioRunning(false);
    if (!failure) {
        try {
            if (session.target() == GeneratePOITarget::library)
                result = co_await exportPackageToLibrary(rows, audio->urls, run);
            else
                result = co_await exportGPI(rows, audio->urls, run);
        } catch (...) {
            failure = currentErrorText();
        }
        if (!self)
            co_return;
        // The points that went out silent come first: their sound was the first step. Before
        // them, the files the rows linked that were not read at all.
        const bool ownSounds = session.fileType() != POIFileType::standard && !session.autoGenerateTTS();
        result.failures = refusedLinkFailures(rows, ownSounds) + audio->failures + result.failures;
    }
    if (audio) {
        // The paths leave the set of readable files before the files themselves go, so a different
        // file that later gets the same path is not accepted by mistake.
        for (const TemporaryAudioFile& made : std::as_const(audio->made))
            m_exportAlerts.remove(QDir::cleanPath(made.path()));
    }
    audio.reset();

    if (m_exportGeneration != run) {
        // Cancelled (the window was closed): whatever was written is complete, and the lists
        // that show it are told; the closed window hears of nothing else, and a window opened
        // since (with a run of its own) keeps its state.
        if (!result.cancelled && !failure && result.written > 0 && m_onGenerateComplete)
            m_onGenerateComplete();
        releaseBusy(run);
        co_return;
    }
    if (failure) {
        // The rows and their sounds stay as they are, so the export can be started again from the
        // same window.
        session.setErrorMessage(failure);
    } else if (!result.failures.isEmpty() || result.written < rows.size()) {
        // The file is there, but not as asked: the window stays open and says where it went
        // and what is missing.
        setExportWarning(partialExportMessage(result.place, result.written, int(rows.size()), result.failures));
        // The rows as they stand are in the written file: closing now drops no edit.
        m_generatedRows = session.entries();
        if (m_onGenerateComplete)
            m_onGenerateComplete();
    } else {
        // The sounds made for the rows are dropped just on this path, where the window is about to
        // close. After a warning or an error they are kept, because the rows on display still
        // point to them.
        cleanupTempFiles();
        releaseAssetScope();
        m_completionMessage = result.place;
        if (m_onGenerateComplete)
            m_onGenerateComplete();
        // Comes after the message and the callback, so a window that closes at once finds both
        // done.
        session.setShouldClose(true);
    }
    releaseBusy(run);
}

// Ends the busy state for the run that owns it. If run 3 finishes after the window was opened
// again and run 4 has started, it finds 4 here and leaves the newer run's progress alone.
void GeneratePOIWindowViewModel::releaseBusy(quint64 run)
{
    if (m_busyExport != run)
        return;
    m_busyExport = 0;
    m_session->setIsGenerating(false);
    m_session->setGenerationProgress(std::nullopt);
}

} // namespace wl
