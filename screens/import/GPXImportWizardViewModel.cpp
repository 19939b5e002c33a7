#include "screens/import/GPXImportWizardViewModel.h"

#include "formats/gpx/GPXFileReadError.h"
#include "formats/gpx/GPXImportParser.h"
#include "model/GPXImportSession.h"
#include "platform/ConcurrentTask.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "platform/ThreadBoundShared.h"
#include "screens/import/RouteStepViewModel.h"
#include "screens/import/TrackStepViewModel.h"
#include "screens/import/WaypointStepViewModel.h"

#include <QFile>

#include <algorithm>
#include <exception>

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
    setSession(makeThreadBoundShared<GPXImportSession>());
}

GPXImportWizardViewModel::~GPXImportWizardViewModel()
{
    stopObservingDestination();
    if (m_importCancellation)
        m_importCancellation->cancel();
}

void GPXImportWizardViewModel::setCurrentStep(WizardStep step)
{
    if (m_currentStep == step)
        return;
    m_currentStep = step;
    emit currentStepChanged();
    emit canProceedChanged();
}

void GPXImportWizardViewModel::setSession(std::shared_ptr<GPXImportSession> session)
{
    if (m_session)
        disconnect(m_session.get(), nullptr, this, nullptr);
    m_session = std::move(session);
    connect(
        m_session.get(), &GPXImportSession::analysisResultChanged, this, &GPXImportWizardViewModel::canProceedChanged);
    connect(
        m_session.get(), &GPXImportSession::analysisErrorChanged, this, &GPXImportWizardViewModel::canProceedChanged);
    emit sessionChanged();
    emit canProceedChanged();
}

void GPXImportWizardViewModel::setIsAnalysing(bool on)
{
    if (m_isAnalysing == on)
        return;
    m_isAnalysing = on;
    emit isAnalysingChanged();
    emit canProceedChanged();
}

void GPXImportWizardViewModel::setIsImporting(bool on)
{
    if (m_isImporting == on)
        return;
    m_isImporting = on;
    emit isImportingChanged();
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
        setCurrentStep(WizardStep::dataAndPreparation);
        break;
    }
}

void GPXImportWizardViewModel::prepareStepConfigurations()
{
    const auto session = m_session;
    if (!session->waypointConfiguration())
        WaypointStepViewModel(session, m_settings).writeToSession();
    if (!session->routeConfiguration())
        session->setRouteConfiguration(GPXRouteImportConfig { RouteStepViewModel(session).routes() });
    if (!session->trackConfiguration())
        session->setTrackConfiguration(GPXTrackImportConfig { TrackStepViewModel(session).tracks() });
}

void GPXImportWizardViewModel::selectFile()
{
    if (!m_filePanel)
        return;
    QPointer<GPXImportWizardViewModel> self(this);
    m_filePanel(QStringLiteral("Select a GPX file to import"), { QStringLiteral("GPX files (*.gpx)") },
        [self](std::optional<QUrl> chosen) {
            if (!self || !chosen || chosen->isEmpty())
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
    const QUrl url = *source;
    setIsAnalysing(true);
    GPXImportSession& session = *m_session;
    session.setAnalysisResult(std::nullopt);
    session.setAnalysisError(std::nullopt);
    session.setParsedDocument(std::nullopt);
    session.setWaypointConfiguration(std::nullopt);
    session.setRouteConfiguration(std::nullopt);
    session.setTrackConfiguration(std::nullopt);
    session.setDestinationSettings(std::nullopt);
    setCurrentStep(WizardStep::fileAndCheck);
    runLoad(QPointer<GPXImportWizardViewModel>(this), m_session, url, ++m_loadGeneration);
}

QCoro::Task<> GPXImportWizardViewModel::runLoad(
    QPointer<GPXImportWizardViewModel> self, std::shared_ptr<GPXImportSession> session, QUrl url, quint64 generation)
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

    std::shared_ptr<GPXAnalysisService> analysisService = self->m_analysisService;
    std::optional<GPXAnalysisResult> analysis;
    std::exception_ptr analysisError;
    try {
        analysis = co_await analysisService->analyze(url);
    } catch (...) {
        analysisError = std::current_exception();
    }
    if (!isCurrent())
        co_return;
    if (analysisError) {
        session->setAnalysisError(describe(analysisError));
        self->setIsAnalysing(false);
        emit self->loadFinished();
        co_return;
    }
    session->setAnalysisResult(std::move(analysis));

    // The full read of a large file takes a while too, so it also runs off the GUI thread.
    // The document comes back behind a pointer: a future hands its result out as a copy,
    // and copying a large document would hold the GUI thread as long as reading it.
    const ImportDefaults defaults = importDefaults(self->m_settings);
    auto parse = [url, defaults] {
        const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw GPXFileReadError(path, file.errorString());
        const QByteArray data = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw GPXFileReadError(path, file.errorString());
        return std::make_shared<GPXImportDocument>(GPXImportParser(defaults).parse(data));
    };
    std::shared_ptr<GPXImportDocument> document;
    std::exception_ptr parseError;
    try {
        document = co_await runConcurrently(std::move(parse));
    } catch (...) {
        parseError = std::current_exception();
    }
    if (!isCurrent())
        co_return;
    if (parseError)
        session->setAnalysisError(describe(parseError));
    else
        session->setParsedDocument(std::move(*document));
    self->setIsAnalysing(false);
    emit self->loadFinished();
}

void GPXImportWizardViewModel::startImport()
{
    if (m_isImporting)
        return;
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
    self->setImportResult(std::move(result));
    self->setIsImporting(false);
    emit self->importFinished();
}

void GPXImportWizardViewModel::cancelImport()
{
    if (!m_importCancellation)
        return;
    m_importCancellation->cancel();
    m_importCancellation.reset();
}

void GPXImportWizardViewModel::close()
{
    cancelImport();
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

} // namespace wl
