#include "screens/import/GPXImportWizardViewModel.h"

#include "formats/gpx/GPXFileReadError.h"
#include "formats/gpx/GPXImportParser.h"
#include "formats/trip/ReferenceTripManager.h"
#include "model/GPXImportSession.h"
#include "platform/ConcurrentTask.h"
#include "platform/GuardedFileRead.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "platform/ThreadBoundShared.h"
#include "screens/import/RouteStepViewModel.h"
#include "screens/import/TrackStepViewModel.h"
#include "screens/import/WaypointStepViewModel.h"

#include <QFile>
#include <QFileInfo>
#include <QQmlEngine>
#include <QVariantMap>

#include <QCoro/QCoroTimer>

#include <algorithm>
#include <exception>
#include <type_traits>
#include <utility>
#include <variant>

namespace wl {

namespace {

const QString deviceDestination = QStringLiteral("device");
const QString libraryDestination = QStringLiteral("library");

QString describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// Reads through another device until a token is cancelled; then every read fails, so a
// parse nobody wants any more stops at its next piece instead of reading the file to its end.
class CancellableReader : public QIODevice {
public:
    CancellableReader(QIODevice& source, CancellationToken cancellation)
        : m_source(source)
        , m_cancellation(std::move(cancellation))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return m_source.size(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (m_cancellation.isCancelled())
            return -1;
        return m_source.read(data, maxSize);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice& m_source;
    CancellationToken m_cancellation;
};

} // namespace

GPXImportWizardViewModel::GPXImportWizardViewModel(Settings& settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_analysisService(std::make_shared<GPXAnalysisService>(settings))
    , m_importRunner([](std::shared_ptr<GPXImportSession> session, std::optional<QUrl> volumeURL, bool isMTPSource,
                         WizardImportExecutor::ProgressSink progress, CancellationToken cancellation,
                         std::optional<QString> deviceSerial) {
        // The executor copies what the import needs, so a temporary one may start it.
        return WizardImportExecutor().execute(std::move(session), std::move(volumeURL), isMTPSource,
            std::move(progress), std::move(cancellation), std::move(deviceSerial));
    })
{
    m_readPool.setObjectName(QStringLiteral("GPXImportWizardRead"));
    m_readPool.setMaxThreadCount(1);
    m_readPool.setExpiryTimeout(-1);
    setSession(makeThreadBoundShared<GPXImportSession>());
    for (auto change : { &GPXImportWizardViewModel::importResultChanged, &GPXImportWizardViewModel::destinationChanged,
             &GPXImportWizardViewModel::deviceChanged })
        connect(this, change, this, &GPXImportWizardViewModel::retryNoteChanged);
}

GPXImportWizardViewModel::~GPXImportWizardViewModel()
{
    // The checklist goes before the session, which may outlive the model.
    disconnect(m_session.get(), &GPXImportSession::analysisResultChanged, this,
        &GPXImportWizardViewModel::updateAnalysisChecklist);
    stopObservingDestination();
    if (m_importCancellation)
        m_importCancellation->cancel();
    stopLoading();
    // The import that made them may never be resumed to remove them.
    m_session->cleanupTemporaryFiles();
}

void GPXImportWizardViewModel::stopLoading()
{
    m_loadCancellation.cancel();
}

void GPXImportWizardViewModel::setFileChooser(QObject* chooser)
{
    if (chooser == m_fileChooser.object())
        return;
    m_fileChooser.set(chooser);
    QPointer<GPXImportWizardViewModel> self(this);
    if (m_fileChooser.get()) {
        m_filePanel = [self](const QString& message, const QStringList& filters,
                          std::function<void(std::optional<QUrl>)> done) {
            FileChooser* chooser = self ? self->m_fileChooser.get() : nullptr;
            if (!chooser)
                return;
            FileChooserRequest request;
            request.title = message;
            request.nameFilters = filters;
            chooser->choose(request, std::move(done));
        };
    } else {
        m_filePanel = {};
    }
    emit fileChooserChanged();
}

void GPXImportWizardViewModel::setCurrentStep(WizardStep step)
{
    if (m_currentStep == step)
        return;
    m_currentStep = step;
    emit currentStepChanged();
    emit canProceedChanged();
    // The notice of a navigator that left has been read once the rider moves on: it no longer
    // covers the steps' markers.
    setDeviceDisconnectedNotice(false);
}

void GPXImportWizardViewModel::setSession(std::shared_ptr<GPXImportSession> session)
{
    m_deliveredBefore.clear();
    m_attemptDestination.reset();
    m_attemptDelivered = 0;
    m_attemptCancelled = false;
    m_navigatorLeft = false;
    if (m_session)
        disconnect(m_session.get(), nullptr, this, nullptr);
    m_session = std::move(session);
    m_preparedWaypoints.reset();
    connect(
        m_session.get(), &GPXImportSession::analysisResultChanged, this, &GPXImportWizardViewModel::canProceedChanged);
    connect(
        m_session.get(), &GPXImportSession::analysisErrorChanged, this, &GPXImportWizardViewModel::canProceedChanged);
    for (auto signal : { &GPXImportSession::sourceFileURLChanged, &GPXImportSession::analysisResultChanged,
             &GPXImportSession::analysisErrorChanged })
        connect(m_session.get(), signal, this, &GPXImportWizardViewModel::fileStateChanged);
    connect(m_session.get(), &GPXImportSession::importDestinationChanged, this,
        &GPXImportWizardViewModel::destinationChanged);
    connect(m_session.get(), &GPXImportSession::analysisResultChanged, this,
        &GPXImportWizardViewModel::updateAnalysisChecklist);
    emit sessionChanged();
    emit canProceedChanged();
    emit destinationChanged();
    emit deviceChanged();
    emit fileStateChanged();
    updateAnalysisChecklist();
}

void GPXImportWizardViewModel::setIsAnalysing(bool on)
{
    if (m_isAnalysing == on)
        return;
    m_isAnalysing = on;
    emit isAnalysingChanged();
    emit fileStateChanged();
    emit canProceedChanged();
    emit commandStateChanged();
}

void GPXImportWizardViewModel::setIsImporting(bool on)
{
    if (m_isImporting == on)
        return;
    m_isImporting = on;
    emit isImportingChanged();
    emit commandStateChanged();
}

void GPXImportWizardViewModel::setImportProgress(std::optional<WizardImportProgress> progress)
{
    m_importProgress = std::move(progress);
    emit importProgressChanged();
}

void GPXImportWizardViewModel::setImportResult(std::optional<WizardImportResult> result)
{
    m_importResult = std::move(result);
    emit importResultChanged();
}

void GPXImportWizardViewModel::setDeviceDisconnectedNotice(bool on)
{
    if (m_deviceDisconnectedNotice == on)
        return;
    m_deviceDisconnectedNotice = on;
    emit deviceDisconnectedNoticeChanged();
}

QString GPXImportWizardViewModel::lastDestination() const
{
    return m_settings.string(SettingsKeys::gpxImportLastDestination).value_or(deviceDestination);
}

bool GPXImportWizardViewModel::canProceed() const
{
    if (m_currentStep != WizardStep::fileAndCheck)
        return true;
    // The analysis is published before the full read ends: leaving the step in between
    // would prepare the next steps from a document that is not there yet.
    return !m_isAnalysing && m_session->analysisResult().has_value() && !m_session->analysisError().has_value()
        && m_session->parsedDocument().has_value();
}

void GPXImportWizardViewModel::goToNextStep()
{
    if (!canProceed())
        return;
    switch (m_currentStep) {
    case WizardStep::fileAndCheck:
        setCurrentStep(WizardStep::dataAndPreparation);
        break;
    case WizardStep::dataAndPreparation:
        prepareStepConfigurations();
        setCurrentStep(WizardStep::summaryAndExecution);
        break;
    case WizardStep::summaryAndExecution:
        break;
    }
}

void GPXImportWizardViewModel::goToPreviousStep()
{
    switch (m_currentStep) {
    case WizardStep::fileAndCheck:
        break;
    case WizardStep::dataAndPreparation:
        setCurrentStep(WizardStep::fileAndCheck);
        break;
    case WizardStep::summaryAndExecution:
        commitSummaryStep();
        setCurrentStep(WizardStep::dataAndPreparation);
        break;
    }
}

std::optional<StartingWaypoints> GPXImportWizardViewModel::takeStartingWaypoints()
{
    std::optional<PreparedWaypoints> prepared = std::exchange(m_preparedWaypoints, std::nullopt);
    if (!prepared || prepared->session != m_session.get() || !m_session->parsedDocument())
        return std::nullopt;
    // A document set on the session by other means has other points.
    const GPXImportDocument& document = *m_session->parsedDocument();
    qsizetype count = document.waypoints.size();
    for (const auto& route : document.routes)
        count += route.points.size();
    if (count != prepared->list.waypoints.size())
        return std::nullopt;
    return std::move(prepared->list);
}

void GPXImportWizardViewModel::prepareStepConfigurations()
{
    const auto session = m_session;
    if (!session->waypointConfiguration())
        WaypointStepViewModel(session, m_settings, takeStartingWaypoints()).writeToSession();
    if (!session->routeConfiguration())
        session->setRouteConfiguration(GPXRouteImportConfig { RouteStepViewModel(session).routes() });
    if (!session->trackConfiguration())
        session->setTrackConfiguration(GPXTrackImportConfig { TrackStepViewModel(session).tracks() });
}

void GPXImportWizardViewModel::selectFile()
{
    if (!m_filePanel)
        return;
    if (refuseFileWhileImporting())
        return;
    QPointer<GPXImportWizardViewModel> self(this);
    m_filePanel(QStringLiteral("Select a GPX file to import"), { QStringLiteral("GPX files (*.gpx)") },
        [self](std::optional<QUrl> chosen) {
            if (!self || !chosen || chosen->isEmpty())
                return;
            // The panel may have stayed open while an import started from another window.
            if (self->refuseFileWhileImporting())
                return;
            self->m_session->setSourceFileURL(*chosen);
            self->loadFile();
        });
}

void GPXImportWizardViewModel::loadFile()
{
    const auto& source = m_session->sourceFileURL();
    if (!source)
        return;
    // Loading clears the configurations the running import reads from this session.
    if (refuseFileWhileImporting())
        return;
    setFileRefusalMessage(QString());
    const QUrl url = *source;
    setIsAnalysing(true);
    GPXImportSession& session = *m_session;
    session.setAnalysisResult(std::nullopt);
    session.setAnalysisError(std::nullopt);
    session.setParsedDocument(std::nullopt);
    m_preparedWaypoints.reset();
    session.setWaypointConfiguration(std::nullopt);
    session.setRouteConfiguration(std::nullopt);
    session.setTrackConfiguration(std::nullopt);
    session.setDestinationSettings(std::nullopt);
    session.setDeliveredFileCount(0);
    m_deliveredBefore.clear();
    setImportResult(std::nullopt);
    setCurrentStep(WizardStep::fileAndCheck);
    // The earlier file's read is not wanted any more.
    stopLoading();
    m_loadCancellation = CancellationToken();
    runLoad(QPointer<GPXImportWizardViewModel>(this), m_session, url, ++m_loadGeneration, m_loadCancellation);
}

QCoro::Task<> GPXImportWizardViewModel::runLoad(QPointer<GPXImportWizardViewModel> self,
    std::shared_ptr<GPXImportSession> session, QUrl url, quint64 generation, CancellationToken cancellation)
{
    // A load speaks only for the session it was started for, and only while no newer load
    // has begun: a late result of an earlier file never lands in a later one.
    // A load whose wizard run was closed meanwhile only ends the loading state.
    auto isCurrent = [&] {
        if (!self || self->m_loadGeneration != generation)
            return false;
        if (self->m_session != session) {
            self->setIsAnalysing(false);
            return false;
        }
        return true;
    };

    // A load always ends on a later turn of the event loop than the one that started it,
    // however quickly a small file is read: whoever started it sees it analysing first.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!isCurrent())
        co_return;

    // The full read of a large file takes a while too, so it also runs off the GUI thread,
    // and beside the analysis rather than after it: the two are separate reads of the file.
    // The document comes back behind a pointer: a future hands its result out as a copy,
    // and copying a large document would hold the GUI thread as long as reading it.
    const ImportDefaults defaults = importDefaults(self->m_settings);
    const StartingWaypoints startingSettings = WaypointStepViewModel::startingSettings(self->m_settings);
    struct Parsed {
        GPXImportDocument document;
        StartingWaypoints waypoints;
    };
    auto parse = [url, defaults, startingSettings, cancellation] {
        const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
        QFile file;
        if (const std::optional<QString> refusal = openRegularFile(file, path))
            throw GPXFileReadError(path, *refusal);
        // Read piece by piece: a large file never sits in memory whole beside its document.
        CancellableReader reader(file, cancellation);
        auto parsed = std::make_shared<Parsed>(Parsed { GPXImportParser(defaults).parse(reader), {} });
        cancellation.throwIfCancelled();
        // The parser sees a failed read as the end of the file; only the file can tell.
        if (file.error() != QFileDevice::NoError)
            throw GPXFileReadError(path, file.errorString());
        // The waypoints page's list too: made on the GUI thread, a file of tens of thousands
        // of route points would hold up the window when the page opens.
        parsed->waypoints = WaypointStepViewModel::startingList(parsed->document, startingSettings);
        return parsed;
    };
    StartedJob<std::shared_ptr<Parsed>> parsing(
        QtConcurrent::run(&self->m_readPool, detail::catchingJob(detail::endingJob(std::move(parse)))));

    std::shared_ptr<GPXAnalysisService> analysisService = self->m_analysisService;
    std::optional<GPXAnalysisResult> analysis;
    std::exception_ptr analysisError;
    try {
        analysis = co_await analysisService->analyze(url);
    } catch (...) {
        analysisError = std::current_exception();
    }
    if (!isCurrent()) {
        cancellation.cancel();
        co_return;
    }
    if (analysisError) {
        // Nothing will read what the parse makes.
        cancellation.cancel();
        session->setAnalysisError(describe(analysisError));
        self->setIsAnalysing(false);
        emit self->loadFinished();
        co_return;
    }
    session->setAnalysisResult(std::move(analysis));

    std::shared_ptr<Parsed> parsed;
    std::exception_ptr parseError;
    try {
        parsed = co_await parsing.result();
    } catch (...) {
        parseError = std::current_exception();
    }
    if (!isCurrent())
        co_return;
    if (parseError) {
        session->setAnalysisError(describe(parseError));
    } else {
        session->setParsedDocument(std::move(parsed->document));
        self->m_preparedWaypoints = PreparedWaypoints { session.get(), std::move(parsed->waypoints) };
    }
    self->setIsAnalysing(false);
    emit self->fileStateChanged();
    emit self->loadFinished();
}

void GPXImportWizardViewModel::startImport()
{
    // Return held down or pressed twice must not start a second import, nor one that reads
    // a file still being loaded.
    if (!canStartImport())
        return;
    // An edit of the last moment is still waiting for its commit; the import reads the session.
    commitSummaryStep();
    setDeviceDisconnectedNotice(false);
    // A retry sends only what has not arrived yet: deliveries stop at their first failure,
    // so what arrived is the head of the list the import makes again. That holds only for
    // the same place: a retry elsewhere (the navigator left, the destination became the
    // library) makes a list of another make-up, so it starts the run afresh.
    if (m_importResult && m_attemptDestination && *m_attemptDestination != m_session->importDestination()) {
        m_session->setDeliveredFileCount(0);
        m_deliveredBefore.clear();
    } else if (m_importResult) {
        // The result lists what every attempt delivered; only the files this last attempt
        // added are new to the count.
        const QStringList all = m_importResult->transferredFiles();
        if (all.size() > m_deliveredBefore.size()) {
            m_session->setDeliveredFileCount(
                m_session->deliveredFileCount() + (all.size() - m_deliveredBefore.size()));
            m_deliveredBefore = all;
        }
    }
    m_attemptDestination = m_session->importDestination();
    m_cancelRequested = false;
    m_navigatorLeft = false;
    setIsImporting(true);
    setImportProgress(std::nullopt);
    setImportResult(std::nullopt);
    CancellationToken cancellation;
    m_importCancellation = cancellation;
    runImport(QPointer<GPXImportWizardViewModel>(this), m_importRunner, m_session, m_volumeURL, m_isMTPSource,
        m_deviceSerial, cancellation, ++m_importRun);
}

QCoro::Task<> GPXImportWizardViewModel::runImport(QPointer<GPXImportWizardViewModel> self, ImportRunner runner,
    std::shared_ptr<GPXImportSession> session, std::optional<QUrl> volumeURL, bool isMTPSource,
    std::optional<QString> deviceSerial, CancellationToken cancellation, quint64 run)
{
    auto sink = [self, run](const WizardImportProgress& progress) {
        if (self && self->m_importRun == run)
            self->setImportProgress(progress);
    };
    WizardImportResult result;
    try {
        result = co_await runner(
            std::move(session), std::move(volumeURL), isMTPSource, sink, cancellation, std::move(deviceSerial));
    } catch (...) {
        // The executor reports every outcome as a result; anything else it lets through is
        // still a failed import, not a wizard stuck in "importing".
        result = WizardImportResult::failure(describe(std::current_exception()));
    }
    if (!self || self->m_importRun != run)
        co_return;
    self->m_attemptDelivered = result.transferredFiles().size();
    self->m_attemptCancelled = self->m_cancelRequested;
    self->m_cancelRequested = false;
    self->m_navigatorLeft = self->m_disconnectPending && self->m_attemptDestination == ImportDestination::device;
    // The result speaks for the whole run: what earlier attempts delivered stays listed.
    if (!self->m_deliveredBefore.isEmpty()) {
        std::visit(
            [&](auto& outcome) {
                using Outcome = std::decay_t<decltype(outcome)>;
                if constexpr (!std::is_same_v<Outcome, WizardImportResult::Failure>)
                    outcome.transferredFiles = self->m_deliveredBefore + outcome.transferredFiles;
            },
            result.outcome);
    }
    self->setImportResult(std::move(result));
    self->setIsImporting(false);
    if (self->m_disconnectPending)
        self->switchToLibraryAfterDisconnect();
    emit self->importFinished();
}

void GPXImportWizardViewModel::cancelImport()
{
    if (!m_importCancellation)
        return;
    m_importCancellation->cancel();
    m_importCancellation.reset();
    if (m_isImporting) {
        m_cancelRequested = true;
        emit commandStateChanged();
    }
}

void GPXImportWizardViewModel::cancel()
{
    // A file in transfer still lands: closing now would leave the rider without a word of
    // what arrived and what did not.
    if (m_isImporting) {
        cancelImport();
        return;
    }
    close();
}

void GPXImportWizardViewModel::close()
{
    cancelImport();
    stopLoading();
    m_session->cleanupTemporaryFiles();
    setSession(makeThreadBoundShared<GPXImportSession>());
    if (!m_shouldClose) {
        m_shouldClose = true;
        emit shouldCloseChanged();
    }
}

void GPXImportWizardViewModel::stopObservingDestination()
{
    if (m_destinationObserver)
        disconnect(m_destinationObserver);
    m_destinationObserver = {};
}

void GPXImportWizardViewModel::observeDestination()
{
    const bool library = lastDestination() == libraryDestination;
    m_session->setImportDestination(library ? ImportDestination::library : ImportDestination::device);
    stopObservingDestination();
    // Follows the session current now; the value just set is not written back.
    GPXImportSession* observed = m_session.get();
    QPointer<GPXImportWizardViewModel> self(this);
    m_destinationObserver = connect(observed, &GPXImportSession::importDestinationChanged, this, [self, observed] {
        if (!self)
            return;
        const bool toLibrary = observed->importDestination() == ImportDestination::library;
        self->m_settings.setValue(
            SettingsKeys::gpxImportLastDestination, toLibrary ? libraryDestination : deviceDestination);
    });
}

void GPXImportWizardViewModel::reset()
{
    stopObservingDestination();
    stopLoading();
    setCurrentStep(WizardStep::fileAndCheck);
    setSession(makeThreadBoundShared<GPXImportSession>());
    setIsAnalysing(false);
    if (m_shouldClose) {
        m_shouldClose = false;
        emit shouldCloseChanged();
    }
    // An import still running from the previous run is stopped, and whatever it reports
    // later is dropped: it belongs to a run the user has left.
    if (m_importCancellation)
        m_importCancellation->cancel();
    m_importCancellation.reset();
    ++m_importRun;
    setIsImporting(false);
    setImportProgress(std::nullopt);
    setImportResult(std::nullopt);
    setDeviceDisconnectedNotice(false);
    m_disconnectPending = false;
    setFileRefusalMessage(QString());
}

void GPXImportWizardViewModel::begin(const std::optional<WizardDeviceContext>& device)
{
    reset();
    GPXImportSession& session = *m_session;
    if (device) {
        session.setDeviceCapabilities(device->capabilities);
        session.setDeviceIdentity(device->identity);
        session.setIsSystemFolderAvailable(device->isSystemFolderAvailable);
        session.setIsSDCardAvailable(device->isSDCardAvailable);
        session.setExistingDeviceWaypoints(device->existingWaypoints);
        setVolumeURL(device->volumeURL);
        setIsMTPSource(!device->volumeURL.has_value());
        setDeviceSerial(device->serial);
    } else {
        setVolumeURL(std::nullopt);
        setIsMTPSource(false);
        setDeviceSerial(std::nullopt);
    }
    session.setIsDeviceConnected(device.has_value());
    if (device)
        observeDestination();
    else
        session.setImportDestination(ImportDestination::library);
    emit deviceChanged();
}

void GPXImportWizardViewModel::deviceDisconnected()
{
    if (!m_session->isDeviceConnected())
        return;
    m_session->setIsDeviceConnected(false);
    emit deviceChanged();
    // A transfer cut short by the unplug often fails before the app hears of the unplug:
    // the failure shown is then the navigator's leaving, not a refusal.
    if (!m_isImporting && lastAttemptFellShort()) {
        m_navigatorLeft = true;
        emit importResultChanged();
    }
    if (m_isImporting) {
        m_disconnectPending = true;
        return;
    }
    switchToLibraryAfterDisconnect();
}

void GPXImportWizardViewModel::switchToLibraryAfterDisconnect()
{
    m_disconnectPending = false;
    if (m_session->importDestination() != ImportDestination::device)
        return;
    // Not remembered as the rider's choice: the navigator left, the rider did not pick.
    stopObservingDestination();
    m_session->setImportDestination(ImportDestination::library);
    setDeviceDisconnectedNotice(true);
}

void GPXImportWizardViewModel::loadDroppedFile(const QUrl& url)
{
    if (url.isEmpty() || QFileInfo(url.path()).suffix().toLower() != QStringLiteral("gpx"))
        return;
    if (refuseFileWhileImporting())
        return;
    m_session->setSourceFileURL(url);
    loadFile();
}

QString GPXImportWizardViewModel::fileRefusedWhileImportingText()
{
    return QStringLiteral("An import is running. Wait until it has finished before choosing another file.");
}

bool GPXImportWizardViewModel::refuseFileWhileImporting()
{
    if (!m_isImporting)
        return false;
    setFileRefusalMessage(fileRefusedWhileImportingText());
    return true;
}

void GPXImportWizardViewModel::setFileRefusalMessage(const QString& message)
{
    if (m_fileRefusalMessage == message)
        return;
    m_fileRefusalMessage = message;
    emit fileRefusalMessageChanged();
}

void GPXImportWizardViewModel::dismissFileRefusal()
{
    setFileRefusalMessage(QString());
}

QString GPXImportWizardViewModel::destination() const
{
    return m_session->importDestination() == ImportDestination::library ? libraryDestination : deviceDestination;
}

void GPXImportWizardViewModel::chooseDestination(const QString& destination)
{
    if (destination != deviceDestination && destination != libraryDestination)
        return;
    // No navigator, no destination on it (the picker is disabled then, too).
    if (destination == deviceDestination && !m_session->isDeviceConnected())
        return;
    // Written after the update of the picker that asked for it, into the session it was
    // chosen for.
    QPointer<GPXImportWizardViewModel> self(this);
    std::weak_ptr<GPXImportSession> chosenFor = m_session;
    const ImportDestination value
        = destination == libraryDestination ? ImportDestination::library : ImportDestination::device;
    QMetaObject::invokeMethod(
        this,
        [self, chosenFor, value] {
            const auto session = chosenFor.lock();
            if (self && session && session == self->m_session)
                session->setImportDestination(value);
        },
        Qt::QueuedConnection);
}

QString GPXImportWizardViewModel::modelName(GarminDeviceType type)
{
    switch (type) {
    case GarminDeviceType::zumoXT:
        return QStringLiteral("zūmo XT");
    case GarminDeviceType::zumoXT2:
        return QStringLiteral("zūmo XT2");
    case GarminDeviceType::zumoXT3:
        return QStringLiteral("zūmo XT3");
    }
    return {};
}

QString GPXImportWizardViewModel::deviceModelName() const
{
    // A navigator that left is named no more.
    const auto& identity = m_session->deviceIdentity();
    return identity && m_session->isDeviceConnected() ? modelName(identity->detectedType) : QString();
}

QString GPXImportWizardViewModel::sourceFileName() const
{
    const auto& url = m_session->sourceFileURL();
    return url ? url->fileName() : QString();
}

QStringList GPXImportWizardViewModel::fileContentLines() const
{
    const auto& analysis = m_session->analysisResult();
    if (!analysis)
        return {};
    return {
        QStringLiteral("Waypoints: %1").arg(analysis->waypointCount),
        QStringLiteral("Routes: %1").arg(analysis->routes.size()),
        QStringLiteral("Tracks: %1").arg(analysis->tracks.size()),
    };
}

QString GPXImportWizardViewModel::fileDisplay() const
{
    const GPXImportSession& session = *m_session;
    if (!session.sourceFileURL())
        return QStringLiteral("selection");
    if (m_isAnalysing)
        return QStringLiteral("analysing");
    if (session.analysisError())
        return QStringLiteral("failed");
    if (session.analysisResult())
        return QStringLiteral("analysed");
    return QStringLiteral("selection");
}

QString GPXImportWizardViewModel::analysedFileName() const
{
    const auto& analysis = m_session->analysisResult();
    return analysis ? analysis->sourceFileName : QString();
}

void GPXImportWizardViewModel::updateAnalysisChecklist()
{
    const auto& analysis = m_session->analysisResult();
    m_analysisChecklist.setHints(analysis ? analysis->hints : QList<AnalysisHint>());
}

bool GPXImportWizardViewModel::showsReferenceTripWarning() const
{
    const auto& identity = m_session->deviceIdentity();
    if (!identity)
        return false;
    const std::optional<QString> folder = ReferenceTripManager::shared().deviceDirectory(identity->deviceId);
    return !folder || !QFileInfo::exists(*folder + QStringLiteral("/device_data.json"));
}

QString GPXImportWizardViewModel::importProgressText() const
{
    if (!m_importProgress)
        return QStringLiteral("Preparing import…");
    const bool library = m_attemptDestination.value_or(m_session->importDestination()) == ImportDestination::library;
    return std::visit(
        [library](const auto& phase) -> QString {
            using Phase = std::decay_t<decltype(phase)>;
            if constexpr (std::is_same_v<Phase, WizardImportProgress::Generating>)
                return QStringLiteral("Generating ") + phase.filename + QStringLiteral("…");
            else if constexpr (std::is_same_v<Phase, WizardImportProgress::Transferring>)
                return (library ? QStringLiteral("Writing") : QStringLiteral("Transferring"))
                    + QStringLiteral(" %1 — %2 of %3")
                          .arg(phase.filename, QString::number(phase.fileIndex), QString::number(phase.totalFiles));
            else if constexpr (std::is_same_v<Phase, WizardImportProgress::Cancelled>)
                return QStringLiteral("Cancelled");
            else if constexpr (std::is_same_v<Phase, WizardImportProgress::Failed>)
                return QStringLiteral("Failed: ") + phase.filename;
            else
                return QStringLiteral("Complete");
        },
        m_importProgress->phase);
}

QString GPXImportWizardViewModel::importProgressError() const
{
    if (!m_importProgress)
        return {};
    if (const auto* failed = std::get_if<WizardImportProgress::Failed>(&m_importProgress->phase))
        return failed->error;
    return {};
}

QString GPXImportWizardViewModel::importResultKind() const
{
    if (!m_importResult)
        return {};
    switch (m_importResult->outcome.index()) {
    case 0:
        return QStringLiteral("success");
    case 1:
        return QStringLiteral("partialSuccess");
    case 2:
        return QStringLiteral("cancelled");
    default:
        return QStringLiteral("failure");
    }
}

QString GPXImportWizardViewModel::importResultTitle() const
{
    if (!m_importResult)
        return {};
    // A delivery that stopped at its first file, in this attempt and every earlier one,
    // completed nothing.
    if (std::holds_alternative<WizardImportResult::PartialSuccess>(m_importResult->outcome)
        && transferredFiles().isEmpty())
        return QStringLiteral("Import failed");
    return std::visit(
        [](const auto& outcome) -> QString {
            using Outcome = std::decay_t<decltype(outcome)>;
            if constexpr (std::is_same_v<Outcome, WizardImportResult::Success>)
                return QStringLiteral("Import complete");
            else if constexpr (std::is_same_v<Outcome, WizardImportResult::PartialSuccess>)
                return QStringLiteral("Import partially completed");
            else if constexpr (std::is_same_v<Outcome, WizardImportResult::Cancelled>)
                return QStringLiteral("Import cancelled");
            else
                return QStringLiteral("Import failed");
        },
        m_importResult->outcome);
}

QString GPXImportWizardViewModel::importResultError() const
{
    if (!m_importResult)
        return {};
    if (const auto* failure = std::get_if<WizardImportResult::Failure>(&m_importResult->outcome))
        return m_navigatorLeft ? navigatorLeftText() + u' ' + failure->error : failure->error;
    return {};
}

QStringList GPXImportWizardViewModel::transferredFiles() const
{
    if (!m_importResult)
        return {};
    // A failed retry delivered nothing itself, but the run's earlier attempts did.
    if (std::holds_alternative<WizardImportResult::Failure>(m_importResult->outcome))
        return m_deliveredBefore;
    return m_importResult->transferredFiles();
}

QString GPXImportWizardViewModel::transferredFilesTitle() const
{
    const bool success = m_importResult && std::holds_alternative<WizardImportResult::Success>(m_importResult->outcome);
    // Where the files went, not where the run goes now (a navigator that left turns the
    // destination to the library after its files arrived).
    return success && m_attemptDestination == ImportDestination::library
        ? QStringLiteral("Written to Library")
        : QStringLiteral("Transferred files");
}

QVariantList GPXImportWizardViewModel::failedFiles() const
{
    QVariantList files;
    const auto* partial
        = m_importResult ? std::get_if<WizardImportResult::PartialSuccess>(&m_importResult->outcome) : nullptr;
    if (!partial)
        return files;
    for (const auto& failed : partial->failed)
        files.append(QVariantMap { { QStringLiteral("name"), failed.name },
            { QStringLiteral("error"), m_navigatorLeft ? navigatorLeftText() : failed.error } });
    // The files after the failure were never tried: they did not arrive either.
    for (const QString& name : partial->notDelivered)
        files.append(QVariantMap { { QStringLiteral("name"), name },
            { QStringLiteral("error"), QStringLiteral("Not transferred: the import stopped at the failure above.") } });
    return files;
}

QStringList GPXImportWizardViewModel::notWrittenFiles() const
{
    const auto* cancelled
        = m_importResult ? std::get_if<WizardImportResult::Cancelled>(&m_importResult->outcome) : nullptr;
    return cancelled ? cancelled->notDelivered : QStringList();
}

QString GPXImportWizardViewModel::importResultNote() const
{
    if (!m_importResult)
        return {};
    if (m_navigatorLeft)
        return transferredFiles().isEmpty() ? QStringLiteral("Nothing was written. ") + navigatorLeftText()
                                            : navigatorLeftText();
    // A delivery that stopped at its first file: why, under the title, and not only inside
    // the folded list of failed files.
    if (const auto* partial = std::get_if<WizardImportResult::PartialSuccess>(&m_importResult->outcome);
        partial && transferredFiles().isEmpty() && !partial->failed.isEmpty())
        return QStringLiteral("Nothing was written. ") + partial->failed.first().error;
    if (std::holds_alternative<WizardImportResult::Cancelled>(m_importResult->outcome) && transferredFiles().isEmpty())
        return QStringLiteral("The import was cancelled before any file was written: nothing was written.");
    if (std::holds_alternative<WizardImportResult::Success>(m_importResult->outcome) && m_attemptCancelled)
        return QStringLiteral("Cancel came while the last file was being written. It was finished, so every file "
                              "was written.");
    return {};
}

QString GPXImportWizardViewModel::navigatorLeftText() const
{
    // When the navigator went is not known, only what reached it: with nothing written it may
    // well have gone before Import was pressed.
    if (transferredFiles().isEmpty())
        return QStringLiteral("The navigator was disconnected before any file reached it.");
    return QStringLiteral("The navigator was disconnected during the import.");
}

bool GPXImportWizardViewModel::lastAttemptWroteToNavigator() const
{
    return m_importResult && m_attemptDestination == ImportDestination::device && m_attemptDelivered > 0;
}

bool GPXImportWizardViewModel::lastAttemptFellShort() const
{
    return m_importResult && m_attemptDestination == ImportDestination::device
        && (std::holds_alternative<WizardImportResult::PartialSuccess>(m_importResult->outcome)
            || std::holds_alternative<WizardImportResult::Failure>(m_importResult->outcome));
}

QString GPXImportWizardViewModel::retryNote() const
{
    if (!lastAttemptFellShort() || m_session->isDeviceConnected()
        || m_session->importDestination() != ImportDestination::library)
        return {};
    return QStringLiteral("The navigator is no longer connected: Retry writes the files into the library.");
}

bool GPXImportWizardViewModel::canRetryImport() const
{
    if (!m_importResult)
        return false;
    return std::holds_alternative<WizardImportResult::PartialSuccess>(m_importResult->outcome)
        || std::holds_alternative<WizardImportResult::Failure>(m_importResult->outcome);
}

SummaryStepViewModel* GPXImportWizardViewModel::makeSummaryStep(QObject* owner)
{
    auto* step = new SummaryStepViewModel(m_session, {}, owner);
    // The screen that asked owns it, never the script engine.
    QQmlEngine::setObjectOwnership(step, QQmlEngine::CppOwnership);
    m_summaryStep = step;
    return step;
}

void GPXImportWizardViewModel::commitSummaryStep()
{
    if (m_summaryStep && m_summaryStep->session() == m_session)
        m_summaryStep->commit();
}

RoutingMode GPXImportWizardViewModel::defaultRoutingMode(const Settings& settings)
{
    const qint64 raw = settings.integer(SettingsKeys::importDefaultRoutingMode).value_or(7);
    return fromNumericRawValue<RoutingMode>(raw).value_or(RoutingMode::adventurous);
}

quint8 GPXImportWizardViewModel::defaultAdventurousLevel(const Settings& settings)
{
    const qint64 stored = settings.integer(SettingsKeys::importDefaultAdventurousLevel).value_or(3);
    // Stored 1 to 4 stand for 0 to 3; held first, so that no subtraction can overflow.
    return quint8(std::clamp<qint64>(stored, 1, 4) - 1);
}

ImportDefaults GPXImportWizardViewModel::importDefaults(const Settings& settings)
{
    return ImportDefaults {
        settings.string(SettingsKeys::importDefaultSymbol).value_or(QStringLiteral("Waypoint")),
        defaultRoutingMode(settings),
        defaultAdventurousLevel(settings),
        settings.boolean(SettingsKeys::importDefaultScenicRoads).value_or(true),
        settings.boolean(SettingsKeys::importDefaultPopularPaths).value_or(true),
        settings.boolean(SettingsKeys::importDefaultHillsAndCurves).value_or(true),
        GPXTransportationMode::motorcycling,
    };
}

RouteStepViewModel* GPXImportWizardViewModel::makeRouteStepViewModel(QObject* owner)
{
    auto* model = new RouteStepViewModel(m_session, owner);
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    return model;
}

TrackStepViewModel* GPXImportWizardViewModel::makeTrackStepViewModel(QObject* owner)
{
    auto* model = new TrackStepViewModel(m_session, owner);
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    return model;
}

} // namespace wl
