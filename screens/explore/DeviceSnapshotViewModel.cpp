/*
 * Copies the chosen folders of a device into a local directory and shows the progress.
 * startWithDestination retires any earlier run, resets what is shown and gives the new run a
 * generation number and a cancellation token. runSnapshot awaits the service, and both its
 * progress events and its end are queued to the GUI thread, where they count only while their
 * generation is current. A cancelled run can therefore finish late without changing the screen.
 */
#include "screens/explore/DeviceSnapshotViewModel.h"

#include "explore/FailureText.h"
#include "mtp/MTPConfiguration.h"
#include "mtp/MTPTemporaryFileManager.h"
#include "screens/trips/TripListViewModel.h"

#include <QCoreApplication>
#include <QTimer>
#include <QUrl>

#include <exception>

namespace wl {

namespace {

// Runs `step` on the GUI thread after everything queued there before it. Progress events and
// the run's end go through here in the order they happen, so the end never overtakes the
// events reported before it.
void queueOnGuiThread(std::function<void()> step)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(step), Qt::QueuedConnection);
}

const QString noDeviceText = QStringLiteral("No device available");

} // namespace

DeviceSnapshotViewModel::DeviceSnapshotViewModel(QObject* parent)
    : QObject(parent)
    , m_folders(new SnapshotFolderListModel(this))
{
}

DeviceSnapshotViewModel::~DeviceSnapshotViewModel()
{
    // A run goes on without its model only until its next checkpoint.
    if (m_cancellation)
        m_cancellation->cancel();
}

void DeviceSnapshotViewModel::setSelection(const SnapshotSelection& selection)
{
    m_selection = selection;
    emit selectionChanged();
}

// Tells whether at least one folder is switched on; the cut-off dates play no part.
// makeFolderStatuses lists the same eight switches, so a new one has to be added in both places.
bool DeviceSnapshotViewModel::hasSelection() const
{
    const SnapshotSelection& s = m_selection;
    return s.garmin || s.trips || s.sqlite || s.systemGPX || s.gpx || s.themes || s.poi || s.vehicle;
}

void DeviceSnapshotViewModel::setFlag(bool& field, bool on)
{
    if (field == on)
        return;
    field = on;
    emit selectionChanged();
}

// The day is taken in local time, which can differ from the day in UTC: 23:30 UTC on the 3rd is
// the 4th in UTC+2.
QDate DeviceSnapshotViewModel::themesCutoffDate() const
{
    return m_selection.themesDateCutoff.toLocalTime().date();
}

QDate DeviceSnapshotViewModel::poiCutoffDate() const
{
    return m_selection.poiDateCutoff.toLocalTime().date();
}

// The picker shows the day only: a new day keeps the cut-off's time of day.
void DeviceSnapshotViewModel::setCutoffDate(QDateTime& cutoff, const QDate& date)
{
    if (!date.isValid())
        return;
    // A cut-off at 14:20 on the 3rd becomes 14:20 on the 10th when the 10th is picked. The result
    // is stored in local time.
    QDateTime local = cutoff.toLocalTime();
    if (local.date() == date)
        return;
    local.setDate(date);
    cutoff = local;
    emit selectionChanged();
}

// The month counts from 1, as QDate expects, unlike the months of a JavaScript Date. An impossible
// day such as 31 April makes an invalid date, which setCutoffDate ignores. A folder name other
// than the two below changes nothing.
void DeviceSnapshotViewModel::pickCutoffDay(const QString& folder, int year, int month, int day)
{
    const QDate date(year, month, day);
    if (folder == QLatin1String("themes"))
        setThemesCutoffDate(date);
    else if (folder == QLatin1String("poi"))
        setPoiCutoffDate(date);
}

QString DeviceSnapshotViewModel::phaseName() const
{
    // There is no default case, so the compiler can warn when a new kind has no name here.
    switch (m_phase.kind) {
    case SnapshotPhase::Kind::idle:
        return QStringLiteral("idle");
    case SnapshotPhase::Kind::connecting:
        return QStringLiteral("connecting");
    case SnapshotPhase::Kind::transferring:
        return QStringLiteral("transferring");
    case SnapshotPhase::Kind::finished:
        return QStringLiteral("finished");
    case SnapshotPhase::Kind::failed:
        return QStringLiteral("failed");
    }
    return {};
}

QVariantList DeviceSnapshotViewModel::errorRows() const
{
    QVariantList rows;
    for (const SnapshotFileError& error : m_errors)
        rows.append(QVariantMap { { QStringLiteral("path"), error.path }, { QStringLiteral("message"), error.message } });
    return rows;
}

// An empty device is allowed; starting a snapshot then ends in the failed phase.
void DeviceSnapshotViewModel::setDevice(std::optional<dravon::MTPDevice> device)
{
    m_device = std::move(device);
    emit deviceChanged();
}

void DeviceSnapshotViewModel::takeScannedDevice(QObject* tripList)
{
    // The cast gives null for a null object or one of another type, and the device is then
    // cleared.
    const auto* list = qobject_cast<TripListViewModel*>(tripList);
    setDevice(list ? list->lastScannedDevice() : std::nullopt);
}

// Affects the next run only, since a run in progress holds its own shared_ptr to the service it
// started with.
void DeviceSnapshotViewModel::setService(std::shared_ptr<DeviceSnapshotService> service)
{
    m_service = std::move(service);
}

// Makes the default service on first use, unless setService has supplied one.
DeviceSnapshotService& DeviceSnapshotViewModel::service()
{
    if (!m_service) {
        m_service = std::make_shared<DeviceSnapshotService>(
            dravon::MTPConfiguration::mtpDownloadDirectory(), dravon::MTPTemporaryFileManager::shared());
    }
    return *m_service;
}

void DeviceSnapshotViewModel::setFileChooser(QObject* chooser)
{
    if (chooser == m_chooser.object())
        return;
    m_chooser.set(chooser);
    emit fileChooserChanged();
}

void DeviceSnapshotViewModel::setPhase(const SnapshotPhase& phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    emit phaseChanged();
}

// Emits without comparing, unlike the setters around it, so each call refreshes the rows.
void DeviceSnapshotViewModel::setErrors(QList<SnapshotFileError> errors)
{
    m_errors = std::move(errors);
    emit errorsChanged();
}

void DeviceSnapshotViewModel::setCurrentFileName(const QString& name)
{
    if (m_currentFileName == name)
        return;
    m_currentFileName = name;
    emit currentFileNameChanged();
}

void DeviceSnapshotViewModel::setFilesTransferred(qint64 count)
{
    if (m_filesTransferred == count)
        return;
    m_filesTransferred = count;
    emit filesTransferredChanged();
}

void DeviceSnapshotViewModel::setTotalFilesScanned(qint64 count)
{
    if (m_totalFilesScanned == count)
        return;
    m_totalFilesScanned = count;
    emit totalFilesScannedChanged();
}

void DeviceSnapshotViewModel::chooseDestinationAndStart()
{
    FileChooser* chooser = m_chooser.get();
    if (!chooser)
        return;
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::openFolder;
    // The panel has no line of its own for a message: its title carries it.
    request.title = QStringLiteral("Select the folder where the device snapshot will be saved.");
    request.acceptLabel = QStringLiteral("Choose Destination");
    // The answer may come after the model is gone, hence the QPointer. No choice, or a URL that is
    // not a local file, starts nothing, as the run needs a path on disk.
    chooser->choose(request, [self = QPointer(this)](std::optional<QUrl> chosen) {
        if (!self || !chosen || !chosen->isLocalFile())
            return;
        self->startWithDestination(chosen->toLocalFile());
    });
}

void DeviceSnapshotViewModel::startWithDestination(const QString& destination)
{
    if (!m_device) {
        setPhase(SnapshotPhase::failed(noDeviceText));
        return;
    }
    // A run still going is left to end on its own, but nothing of it is shown any more.
    retireRun();
    // The rows must be there before the run starts, because progress events only change the state
    // of rows by id.
    m_folders->setRows(makeFolderStatuses());
    setErrors({});
    setFilesTransferred(0);
    setTotalFilesScanned(0);
    setCurrentFileName(QString());
    setPhase(SnapshotPhase::connecting());

    // Taken after retireRun has raised the counter, so this number belongs to the new run alone.
    const quint64 generation = m_generation;
    CancellationToken cancellation;
    // The model keeps one copy of the token to cancel with, and the run carries another.
    m_cancellation = cancellation;
    service(); // made now, on the GUI thread
    // The run starts from the event loop, after the caller has returned with the phase at
    // connecting. With this as context the timer does not fire once the model is destroyed. The
    // device is copied, so a later setDevice does not touch this run.
    QTimer::singleShot(0, this,
        [self = QPointer(this), generation, service = m_service, device = *m_device, destination, cancellation] {
            runSnapshot(self, generation, service, device, destination, cancellation);
        });
}

// Takes everything by value, since the timer's lambda that calls it is gone once the coroutine
// suspends, and reaches the model through self, which may become null at any await.
QCoro::Task<> DeviceSnapshotViewModel::runSnapshot(QPointer<DeviceSnapshotViewModel> self, quint64 generation,
    std::shared_ptr<DeviceSnapshotService> service, dravon::MTPDevice device, QString destination,
    CancellationToken cancellation)
{
    // cancel(), reset() or another start may have come between the timer being set and this call.
    if (!self || !self->isCurrent(generation))
        co_return;
    self->setPhase(SnapshotPhase::transferring());
    // A copy, so switches changed during the run do not alter what is being copied.
    const SnapshotSelection selection = self->m_selection;

    const auto progress = [self, generation](const SnapshotProgressEvent& event) {
        // The event is copied, as the reference is good only during the call. The generation is
        // checked on delivery and not when queued, so events already waiting when the user cancels
        // are dropped as well.
        queueOnGuiThread([self, generation, event] {
            if (self && self->isCurrent(generation))
                self->handleProgress(event);
        });
    };
    std::optional<SnapshotResult> result;
    std::exception_ptr failure;
    try {
        QCoro::Task<SnapshotResult> running = service->run(device, selection, destination, progress, cancellation);
        result = co_await std::move(running);
    } catch (...) {
        // Kept whole, so the queued step below can tell a cancellation from a failure. Exactly one
        // of result and failure is set at this point.
        failure = std::current_exception();
    }

    queueOnGuiThread([self, generation, result, failure, cancellation] {
        if (!self || !self->isCurrent(generation))
            return;
        if (result) {
            // A result whose token was cancelled is not shown as finished. retireRun cancels the
            // token and raises the generation together, so runs it ended are already stopped by
            // the check above.
            if (cancellation.isCancelled())
                return;
            // The service's final list replaces the errors gathered from events. It is set before
            // the phase, so a listener to phaseChanged finds the list complete.
            self->setErrors(result->errors);
            self->setPhase(SnapshotPhase::finished(result->fileCount, result->errors.size()));
            // The run is over, and retireRun or the destructor has nothing left to cancel.
            self->m_cancellation.reset();
            return;
        }
        // Rethrowing is how the type inside an exception_ptr is found out. A cancelled run goes
        // back to idle, and any other exception becomes the text of the failed phase.
        bool cancelled = false;
        try {
            std::rethrow_exception(failure);
        } catch (const CancelledError&) {
            cancelled = true;
        } catch (...) {
        }
        self->setPhase(cancelled ? SnapshotPhase::idle() : SnapshotPhase::failed(wl::failureText(failure)));
        self->m_cancellation.reset();
    });
}

// Asks the current run to stop and, without waiting for it, makes its number stale. If the run had
// number 4, the counter is now 5, and whatever still arrives with 4 is ignored.
void DeviceSnapshotViewModel::retireRun()
{
    if (m_cancellation)
        m_cancellation->cancel();
    m_cancellation.reset();
    ++m_generation;
}

// Leaves the folder rows, errors and counts as they were, so the screen can still show how far the
// run came; reset() clears them too.
void DeviceSnapshotViewModel::cancel()
{
    retireRun();
    setPhase(SnapshotPhase::idle());
}

void DeviceSnapshotViewModel::reset()
{
    retireRun();
    setPhase(SnapshotPhase::idle());
    m_folders->setRows({});
    setErrors({});
    setCurrentFileName(QString());
    setFilesTransferred(0);
    setTotalFilesScanned(0);
}

// Runs on the GUI thread, one event at a time in the order reported, so the model's fields need no
// lock.
void DeviceSnapshotViewModel::handleProgress(const SnapshotProgressEvent& event)
{
    using Kind = SnapshotProgressEvent::Kind;
    switch (event.kind) {
    case Kind::folderStarted:
        updateFolderState(event.id, FolderTransferState::inProgress);
        break;
    case Kind::folderCompleted:
        updateFolderState(event.id, FolderTransferState::completed);
        break;
    case Kind::folderSkipped:
        updateFolderState(event.id, FolderTransferState::skipped);
        break;
    case Kind::folderFailed:
        updateFolderState(event.id, FolderTransferState::failed);
        break;
    case Kind::folderSized:
        break;
    case Kind::fileStarted:
        setCurrentFileName(event.name);
        break;
    case Kind::fileError: {
        SnapshotFileError error;
        error.path = event.path;
        error.message = event.message;
        // Appends to a copy and goes through setErrors, so every error is announced as it happens.
        QList<SnapshotFileError> errors = m_errors;
        errors.append(error);
        setErrors(std::move(errors));
        break;
    }
    case Kind::fileCompleted:
        // Only completed files count here; an error alone does not raise the number.
        setFilesTransferred(m_filesTransferred + 1);
        break;
    }
}

// The id in an event has to equal one of the ids given out by makeFolderStatuses for its row to be
// found.
void DeviceSnapshotViewModel::updateFolderState(const QString& id, FolderTransferState state)
{
    m_folders->setState(id, state);
}

// Builds one pending row for each folder switched on, in the fixed order of the table. With only
// garmin and gpx on, that is "Garmin/" followed by "GPX/". The first string is the id that
// progress events refer to, the second is what the user sees.
QList<SnapshotFolderStatus> DeviceSnapshotViewModel::makeFolderStatuses() const
{
    const SnapshotSelection& s = m_selection;
    const QList<std::tuple<bool, const char*, const char*>> table { { s.garmin, "garmin", "Garmin/" },
        { s.trips, "trips", ".System/Trips/" }, { s.sqlite, "sqlite", ".System/SQLite/" },
        { s.systemGPX, "systemGPX", ".System/GPX/" }, { s.gpx, "gpx", "GPX/" }, { s.themes, "themes", "Themes/" },
        { s.poi, "poi", "POI/" }, { s.vehicle, "vehicle", "Vehicle/" } };
    QList<SnapshotFolderStatus> rows;
    for (const auto& [on, id, displayName] : table) {
        if (on)
            rows.append({ QString::fromLatin1(id), QString::fromLatin1(displayName), FolderTransferState::pending });
    }
    return rows;
}

} // namespace wl
