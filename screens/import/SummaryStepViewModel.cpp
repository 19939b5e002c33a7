/*
 * Holds the name, storage, folder and file splitting chosen for an import and works out what the
 * import will produce. A setter stores its value, emits `changed` at once and restarts a
 * debouncer, whose action `commit` writes cleaned values into the session. Session changes come
 * back through `sessionChanged`, which ignores those that `commit` itself causes. Counts, summary
 * rows and the file list are not cached: each call reads the session's configurations afresh,
 * together with this model's own, perhaps not yet committed, fields.
 */
#include "screens/import/SummaryStepViewModel.h"

#include "model/GPXImportSession.h"
#include "platform/SafeFileName.h"
#include "import/WizardImportExecutor.h"
#include "formats/trip/DeviceTime.h"

#include <QFileInfo>
#include <QQmlEngine>
#include <QVariantMap>

namespace wl {

namespace {

// Last resort when the session, the file's metadata and the file name give no import name.
const QString defaultImportName = QStringLiteral("GPXImport");
const QString libraryStorage = QStringLiteral("Library");
const QString gpxFileIcon = QStringLiteral("doc.text");
const QString poiFileIcon = QStringLiteral("mappin.circle");

// The source file's name without its extension, as a safe base name.
std::optional<QString> fileDerivedName(const GPXImportSession& session)
{
    if (!session.sourceFileURL())
        return std::nullopt;
    // Only the last extension is cut, so "tour.day1.gpx" gives "tour.day1" before the name is
    // cleaned.
    return baseFileName(QFileInfo(session.sourceFileURL()->path()).completeBaseName());
}

// Folders "Alps" and "Passes" under "GPX Files" give "GPX Files / Alps / Passes"; without chosen
// folders the root stands alone. `directoryComponents` takes such a text apart again.
QString joinedPath(const QString& root, const std::optional<QStringList>& folders)
{
    QStringList parts { root };
    if (folders)
        parts += *folders;
    return parts.join(QStringLiteral(" / "));
}

// A route point needs two switches: the one for route points in general and the one for its own
// kind. With route points off, the via and shaping switches have no effect.
bool admits(const GPXWaypointImportConfig& configuration, const GPXImportWaypoint& waypoint)
{
    switch (waypoint.sourceType) {
    case WaypointSourceType::standalone:
        return configuration.includeStandaloneWaypoints;
    case WaypointSourceType::routePointVia:
        return configuration.includeRoutePoints && configuration.includeViaPoints;
    case WaypointSourceType::routePointShaping:
        return configuration.includeRoutePoints && configuration.includeShapingPoints;
    }
    // The switch has no default label, so a compiler can warn when a source type is added. A value
    // not handled above is not admitted.
    return false;
}

// Picks the word only; the number is not part of the result. Zero takes the plural.
QString counted(qint64 count, const QString& singular, const QString& plural)
{
    return count == 1 ? singular : plural;
}

} // namespace

// Accepts both spellings used for folders: "Garmin/GPX" and "Garmin / POI" each give two
// components. Empty or blank pieces are dropped, so an empty path gives an empty list.
QStringList OutputFileEntry::directoryComponents() const
{
    QStringList components;
    for (const QString& piece : directoryPath.split(u'/')) {
        // Narrows the piece from both ends past spaces and tabs. Blanks inside stay, which keeps
        // "GPX Files" one component.
        qsizetype start = 0;
        qsizetype end = piece.size();
        while (start < end && (piece.at(start) == u' ' || piece.at(start) == u'\t'))
            ++start;
        while (end > start && (piece.at(end - 1) == u' ' || piece.at(end - 1) == u'\t'))
            --end;
        if (end > start)
            components.append(piece.mid(start, end - start));
    }
    return components;
}

// The session must not be null. The fields are read first, then the debouncer is made, then the
// session is observed and last the values are committed; `commit` uses the debouncer, so it cannot
// come earlier.
SummaryStepViewModel::SummaryStepViewModel(
    std::shared_ptr<GPXImportSession> session, DebouncerFactory debouncer, QObject* parent)
    : QObject(parent)
    , m_session(std::move(session))
    , m_deviceClock(&currentDeviceTimestamp)
{
    const GPXImportSession& s = *m_session;
    const std::optional<QString> fromFile = fileDerivedName(s);

    // The first name that is not empty wins: the session's, then the metadata's, then the file's,
    // then the default. The session's name is taken as it is, while the metadata's is cleaned
    // first.
    QString name;
    if (s.importName() && !s.importName()->isEmpty())
        name = *s.importName();
    else if (s.parsedDocument() && s.parsedDocument()->metadata && s.parsedDocument()->metadata->name
        && !s.parsedDocument()->metadata->name->isEmpty())
        name = baseFileName(*s.parsedDocument()->metadata->name);
    else if (fromFile)
        name = *fromFile;
    else
        name = defaultImportName;

    // The folder suggestion follows the source file alone, not the metadata name, and is empty
    // when there is no file.
    const QString folderDefault = fromFile.value_or(QString());
    if (const auto& settings = s.destinationSettings()) {
        const bool custom = settings->folderMode.kind() == GPXDestinationSettings::FolderMode::Kind::custom;
        m_customFolderName = custom ? settings->folderMode.folderName() : folderDefault;
        // A card chosen earlier may be gone by now. The choice then falls back to internal
        // storage, and the commit below stores that fallback.
        m_storageTarget = settings->storageTarget == StorageTarget::sdCard && !s.isSDCardAvailable()
            ? StorageTarget::internalStorage
            : settings->storageTarget;
        m_folderMode = settings->folderMode;
        m_fileSplitting = settings->fileSplitting;
    } else {
        m_customFolderName = folderDefault;
    }
    m_importName = name;

    // A caller may pass its own factory, for instance to control the delay; an empty one is
    // replaced by the timer-based debouncer.
    DebouncerFactory makeDebouncer = debouncer ? std::move(debouncer) : DebouncerFactory(makeTimerDebouncer);
    m_debouncer = makeDebouncer(commitDelay, [this] { commit(); });

    GPXImportSession* observed = m_session.get();
    for (auto signal : { &GPXImportSession::sourceFileURLChanged, &GPXImportSession::analysisResultChanged,
             &GPXImportSession::analysisErrorChanged, &GPXImportSession::waypointConfigurationChanged,
             &GPXImportSession::routeConfigurationChanged, &GPXImportSession::trackConfigurationChanged,
             &GPXImportSession::destinationSettingsChanged, &GPXImportSession::importNameChanged,
             &GPXImportSession::importDestinationChanged })
        connect(observed, signal, this, &SummaryStepViewModel::sessionChanged);

    // Committed without delay, so the session has a name and settings even if the user changes
    // nothing on this step.
    commit();
}

// An edit still waiting for its delay is dropped here and not committed.
SummaryStepViewModel::~SummaryStepViewModel()
{
    // The debouncer's action refers to this model.
    m_debouncer->cancel();
}

// The screen hears of the edit at once, the session only after the delay. Restarting on each edit
// lets a run of keystrokes end in a single commit.
void SummaryStepViewModel::edited()
{
    emit changed();
    m_debouncer->restart();
}

// `commit` writes into the session, whose signals arrive here while it is still running. Without
// this test each commit would schedule the next one. Changes from elsewhere count as edits, so
// they refresh the step and lead to a commit as well.
void SummaryStepViewModel::sessionChanged()
{
    if (m_isCommitting)
        return;
    edited();
}

// The text is kept as typed and cleaned only where it is used, in `commit` and `outputFiles`, so
// the field does not change under the user's cursor.
void SummaryStepViewModel::setImportName(QString name)
{
    m_importName = std::move(name);
    emit importNameChanged();
    edited();
}

void SummaryStepViewModel::setStorageTarget(StorageTarget target)
{
    m_storageTarget = target;
    emit storageTargetChanged();
    edited();
}

void SummaryStepViewModel::setFolderMode(GPXDestinationSettings::FolderMode mode)
{
    m_folderMode = std::move(mode);
    emit folderModeChanged();
    edited();
}

// Does not touch a folder name held inside `m_folderMode`. That copy may lag behind, because
// `commit` and `gpxFolderPath` take the name from `m_customFolderName`.
void SummaryStepViewModel::setCustomFolderName(QString name)
{
    m_customFolderName = std::move(name);
    emit customFolderNameChanged();
    edited();
}

void SummaryStepViewModel::setFileSplitting(GPXDestinationSettings::FileSplitting splitting)
{
    m_fileSplitting = splitting;
    emit fileSplittingChanged();
    edited();
}

void SummaryStepViewModel::setUseSDCard(bool on)
{
    setStorageTarget(on ? StorageTarget::sdCard : StorageTarget::internalStorage);
}

// Switching the custom folder off leaves `m_customFolderName` alone, so switching it on again
// brings the same name back.
void SummaryStepViewModel::setUseCustomFolder(bool on)
{
    setFolderMode(on ? GPXDestinationSettings::FolderMode::custom(m_customFolderName)
                     : GPXDestinationSettings::FolderMode::standard());
}

void SummaryStepViewModel::setSplitPerContentType(bool on)
{
    setFileSplitting(
        on ? GPXDestinationSettings::FileSplitting::perContentType : GPXDestinationSettings::FileSplitting::singleFile);
}

void SummaryStepViewModel::commit()
{
    // Stays set across both session setters below, since either may announce a change that must
    // not be taken for an edit.
    m_isCommitting = true;
    // This commit covers all edits so far, so a pending one would only repeat it.
    m_debouncer->cancel();
    // The mode is built anew from the current name, cleaned, and not taken from `m_folderMode`.
    const auto folderMode = useCustomFolder()
        ? GPXDestinationSettings::FolderMode::custom(baseFileName(m_customFolderName))
        : GPXDestinationSettings::FolderMode::standard();
    m_session->setDestinationSettings(GPXDestinationSettings { m_storageTarget, folderMode, m_fileSplitting });
    m_session->setImportName(baseFileName(m_importName));
    m_isCommitting = false;
}

bool SummaryStepViewModel::isLibraryDestination() const
{
    return m_session->importDestination() == ImportDestination::library;
}

bool SummaryStepViewModel::hasDeviceCapabilities() const
{
    return m_session->deviceCapabilities().has_value();
}

// A device with unknown capabilities counts as one without custom folders.
bool SummaryStepViewModel::canUseCustomFolder() const
{
    const auto& capabilities = m_session->deviceCapabilities();
    return capabilities && capabilities->canUseCustomFolder;
}

bool SummaryStepViewModel::isSDCardAvailable() const
{
    return m_session->isSDCardAvailable();
}

QString SummaryStepViewModel::libraryGPXFolderText() const
{
    return joinedPath(QStringLiteral("GPX Files"), m_session->libraryGPXTargetFolder());
}

QString SummaryStepViewModel::libraryPOIFolderText() const
{
    return joinedPath(QStringLiteral("POI"), m_session->libraryPOITargetFolder());
}

// Each area gets its picker on first use and keeps it, so the returned pointer remains valid as
// long as this model lives and the screen must not delete it.
LibraryFolderPickerViewModel* SummaryStepViewModel::openLibraryFolderPicker(bool poi)
{
    std::unique_ptr<LibraryFolderPickerViewModel>& picker = poi ? m_poiFolderPicker : m_gpxFolderPicker;
    if (!picker) {
        picker = std::make_unique<LibraryFolderPickerViewModel>(
            poi ? LibraryFolderPickerArea::poi : LibraryFolderPickerArea::gpxFiles);
        // Handed to the screen, but this model keeps it.
        QQmlEngine::setObjectOwnership(picker.get(), QQmlEngine::CppOwnership);
    }
    const std::optional<QStringList>& chosen
        = poi ? m_session->libraryPOITargetFolder() : m_session->libraryGPXTargetFolder();
    // The path is set at every opening, so a reused picker starts from the session's choice and
    // not from where it was last left. No choice means the empty path. Reloading follows, once the
    // path is in place.
    picker->setCurrentPath(chosen.value_or(QStringList()));
    picker->reload();
    return picker.get();
}

// An empty path stands for the area's root and is stored as no folder, which the folder texts show
// as the root alone.
void SummaryStepViewModel::chooseLibraryFolder(bool poi, const QStringList& path)
{
    std::optional<QStringList> folder;
    if (!path.isEmpty())
        folder = path;
    if (poi)
        m_session->setLibraryPOITargetFolder(std::move(folder));
    else
        m_session->setLibraryGPXTargetFolder(std::move(folder));
    // The session does not announce its target folders; the step's texts and file list do.
    emit changed();
}

// A waypoint counts when its own mark is set and its type is admitted. With 10 marked waypoints, 4
// of them shaping points and those switched off, the result is 6. A missing or disabled
// configuration gives 0.
int SummaryStepViewModel::selectedWaypointCount() const
{
    const auto& configuration = m_session->waypointConfiguration();
    if (!configuration || !configuration->isEnabled)
        return 0;
    int count = 0;
    for (const auto& waypoint : configuration->waypoints) {
        if (waypoint.shouldImport && admits(*configuration, waypoint))
            ++count;
    }
    return count;
}

// `isEnabled` needs no test of its own, since the count is 0 for a disabled configuration.
bool SummaryStepViewModel::writesGPXWaypoints() const
{
    const auto& configuration = m_session->waypointConfiguration();
    return configuration && configuration->exportAsWaypoints && selectedWaypointCount() > 0;
}

bool SummaryStepViewModel::writesPOI() const
{
    const auto& configuration = m_session->waypointConfiguration();
    return configuration && configuration->isEnabled && configuration->exportAsPOI && selectedWaypointCount() > 0;
}

// Formats are counted apart, so a route exported both ways counts here and in `tripRouteCount`.
int SummaryStepViewModel::gpxRouteCount() const
{
    int count = 0;
    if (const auto& configuration = m_session->routeConfiguration()) {
        for (const auto& route : configuration->routes)
            count += route.shouldImport && route.exportAsGPXRoute ? 1 : 0;
    }
    return count;
}

// Counts the choices alone. Whether trip files are possible at the destination is tested by
// `summaryRows` and `outputFiles`, so a figure above 0 does not promise a file.
int SummaryStepViewModel::tripRouteCount() const
{
    int count = 0;
    if (const auto& configuration = m_session->routeConfiguration()) {
        for (const auto& route : configuration->routes)
            count += route.shouldImport && route.exportAsTripFile ? 1 : 0;
    }
    return count;
}

int SummaryStepViewModel::selectedTrackCount() const
{
    int count = 0;
    if (const auto& configuration = m_session->trackConfiguration()) {
        for (const auto& track : configuration->tracks)
            count += track.shouldImport ? 1 : 0;
    }
    return count;
}

// Waypoints, routes or tracks suffice, each alone. POI and trip files do not count, as they are
// written separately from GPX.
bool SummaryStepViewModel::hasGPXContent() const
{
    return writesGPXWaypoints() || gpxRouteCount() > 0 || selectedTrackCount() > 0;
}

bool SummaryStepViewModel::needsLibraryGPXFolder() const
{
    return m_session->importDestination() == ImportDestination::library && hasGPXContent();
}

bool SummaryStepViewModel::needsLibraryPOIFolder() const
{
    return m_session->importDestination() == ImportDestination::library && writesPOI();
}

// For device destinations; `outputFiles` builds the library path itself. A custom folder applies
// only if the device allows it and the user chose it, and then the storage target makes no
// difference to the path.
QString SummaryStepViewModel::gpxFolderPath() const
{
    const auto& capabilities = m_session->deviceCapabilities();
    if (capabilities && capabilities->canUseCustomFolder && useCustomFolder())
        return baseFileName(m_customFolderName);
    return m_storageTarget == StorageTarget::sdCard ? QStringLiteral("Garmin/GPX") : QStringLiteral("GPX");
}

// Rows appear in a fixed order and only for content that is present. Ids are made anew on each
// call, so they cannot be used to match rows between two calls.
QList<SummaryRow> SummaryStepViewModel::summaryRows() const
{
    QList<SummaryRow> rows;
    const auto& waypoints = m_session->waypointConfiguration();
    const int selected = selectedWaypointCount();
    if (waypoints && waypoints->isEnabled && waypoints->exportAsWaypoints && selected > 0)
        rows.append({ QUuid::createUuid(), QStringLiteral("mappin.and.ellipse"),
            counted(selected, QStringLiteral("Waypoint"), QStringLiteral("Waypoints")), selected });
    if (const int routes = gpxRouteCount(); routes > 0)
        rows.append({ QUuid::createUuid(),
            QStringLiteral("point.topright.arrow.triangle.backward.to.point.bottomleft.scurvepath.fill"),
            counted(routes, QStringLiteral("Route"), QStringLiteral("Routes")), routes });
    // The same conditions as for trips in `outputFiles`; change both together or the summary and
    // the file list will disagree.
    if (const int trips = tripRouteCount(); m_session->routeConfiguration() && m_session->isSystemFolderAvailable()
        && m_session->deviceIdentity() && m_session->importDestination() != ImportDestination::library && trips > 0)
        rows.append({ QUuid::createUuid(), QStringLiteral("suitcase.fill"),
            counted(trips, QStringLiteral("Trip file"), QStringLiteral("Trip files")), trips });
    if (const int tracks = selectedTrackCount(); tracks > 0)
        rows.append({ QUuid::createUuid(), QStringLiteral("shoeprints.fill"),
            counted(tracks, QStringLiteral("Track"), QStringLiteral("Tracks")), tracks });
    // All selected waypoints go into one POI file, so the row's count is 1 and the number moves
    // into the label: 5 waypoints give "POI file (5 Waypoints)".
    if (waypoints && waypoints->isEnabled && waypoints->exportAsPOI && selected > 0) {
        const QString inner
            = selected == 1 ? QStringLiteral("1 Waypoint") : QStringLiteral("%1 Waypoints").arg(selected);
        rows.append({ QUuid::createUuid(), QStringLiteral("mappin.circle.fill"),
            QStringLiteral("POI file (") + inner + u')', 1 });
    }
    return rows;
}

QList<OutputFileEntry> SummaryStepViewModel::outputFiles() const
{
    QList<OutputFileEntry> files;
    // Taken from the field and not from the session, so the list follows the typing before the
    // commit.
    const QString base = baseFileName(m_importName);
    const bool library = m_session->importDestination() == ImportDestination::library;
    // The library comes first, so a storage target left from a device choice does not show there.
    const QString storage = library                ? libraryStorage
        : m_storageTarget == StorageTarget::sdCard ? QStringLiteral("SD Card")
                                                   : QStringLiteral("Internal Storage");
    const QString gpxFolder
        = library ? joinedPath(QStringLiteral("GPX Files"), m_session->libraryGPXTargetFolder()) : gpxFolderPath();

    auto add = [&](const QString& icon, const QString& storageName, const QString& folder, const QString& name) {
        files.append({ QUuid::createUuid(), icon, storageName, folder, name });
    };
    // The names the import generates and delivers, by the same rule.
    const ImportDestination destination = m_session->importDestination();
    auto gpxName = [&](QStringView suffix) { return WizardImportExecutor::gpxFileName(base, suffix, destination); };
    // A single file needs GPX content of some kind. Otherwise each kind present gets its own file,
    // told apart by the suffix: waypoints and tracks without routes give two files.
    if (m_fileSplitting == GPXDestinationSettings::FileSplitting::singleFile) {
        if (hasGPXContent())
            add(gpxFileIcon, storage, gpxFolder, gpxName(u""));
    } else {
        if (writesGPXWaypoints())
            add(gpxFileIcon, storage, gpxFolder, gpxName(u"-waypoints"));
        if (gpxRouteCount() > 0)
            add(gpxFileIcon, storage, gpxFolder, gpxName(u"-route"));
        if (selectedTrackCount() > 0)
            add(gpxFileIcon, storage, gpxFolder, gpxName(u"-track"));
    }
    if (writesPOI()) {
        const QString poiFolder = library ? joinedPath(QStringLiteral("POI"), m_session->libraryPOITargetFolder())
            : m_storageTarget == StorageTarget::sdCard ? QStringLiteral("Garmin / POI")
                                                       : QStringLiteral("POI");
        add(poiFileIcon, storage, poiFolder, base + QStringLiteral(".gpi"));
    }
    // Trips as the import makes them: for a navigator known by its identity only.
    if (!library && m_session->isSystemFolderAvailable() && m_session->deviceIdentity()) {
        if (const auto& configuration = m_session->routeConfiguration()) {
            // Advances only for routes that become trips. If the first of three routes is skipped,
            // the other two get 0 and 1, which keeps the names free of gaps.
            int position = 0;
            for (const auto& route : configuration->routes) {
                if (!route.shouldImport || !route.exportAsTripFile)
                    continue;
                // The clock is read again for each entry; the written files take their numbers
                // from the clock when they are made, so the list shows the form of their names.
                add(QStringLiteral("suitcase"), QStringLiteral("Internal Storage"), QStringLiteral(".System / Trips"),
                    tripFileName(m_deviceClock(), position++));
            }
        }
    }
    return files;
}

// The clock must be callable, as `outputFiles` calls it for each trip entry. `changed` makes the
// screen fetch the list with the new names.
void SummaryStepViewModel::setDeviceClock(DeviceClock clock)
{
    m_deviceClock = std::move(clock);
    emit changed();
}

// Adding the position keeps trips made in the same second apart: 1000 with positions 0 and 1 gives
// "1000.trip" and "1001.trip". The sum is unsigned 32 bit and wraps to 0 after 4294967295.
QString SummaryStepViewModel::tripFileName(quint32 deviceSeconds, int position)
{
    return QString::number(quint32(deviceSeconds + quint32(position))) + QStringLiteral(".trip");
}

// Derived from the finished list, so the note appears exactly when a trip file is listed;
// otherwise the text is empty.
QString SummaryStepViewModel::outputFilesNote() const
{
    for (const OutputFileEntry& file : outputFiles()) {
        if (file.fileName.endsWith(QStringLiteral(".trip")))
            return QStringLiteral("A trip file's number comes from the clock when it is written.");
    }
    return {};
}

// Repacks the rows as maps whose keys QML can read by name. The ids are left out.
QVariantList SummaryStepViewModel::summaryRowList() const
{
    QVariantList list;
    for (const auto& row : summaryRows())
        list.append(QVariantMap {
            { QStringLiteral("iconName"), row.iconName },
            { QStringLiteral("label"), row.label },
            { QStringLiteral("count"), row.count },
        });
    return list;
}

// The folder is given twice, as one text and split into components, so a screen can show either
// without parsing.
QVariantList SummaryStepViewModel::outputFileList() const
{
    QVariantList list;
    for (const auto& file : outputFiles())
        list.append(QVariantMap {
            { QStringLiteral("iconName"), file.iconName },
            { QStringLiteral("storageName"), file.storageName },
            { QStringLiteral("directoryPath"), file.directoryPath },
            { QStringLiteral("directoryComponents"), file.directoryComponents() },
            { QStringLiteral("fileName"), file.fileName },
        });
    return list;
}

} // namespace wl
