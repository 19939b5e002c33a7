#include "app/GPXImportLauncher.h"

#include "device/GarminDeviceService.h"
#include "mtp/MTPClient.h"
#include "platform/StandardOutput.h"
#include "platform/UrlPath.h"
#include "screens/currentgpx/WaypointListViewModel.h"
#include "screens/currentgpx/WaypointsAreaController.h"
#include "screens/import/GPXImportViewModel.h"
#include "screens/import/GPXImportWizardViewModel.h"
#include "screens/settings/AcquireReferenceViewModel.h"
#include "screens/trips/TripListViewModel.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QVariantMap>

#include <exception>

namespace wl {

namespace {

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

// Identifies the navigator inside the session the device service opened for it.
QCoro::Task<> identifyOverMTP(QPointer<GPXImportViewModel> model, dravon::MTPDevice device, dravon::MTPClient client)
{
    if (model)
        co_await model->loadDeviceData(std::move(device), std::move(client));
}

// The sheet's extraction over MTP: in a session of its own with the navigator the user
// accepted (never another one attached beside it), after the MTP operations queued before it.
QCoro::Task<> runWithAcceptedNavigator(std::shared_ptr<GarminDeviceService> service, QString downloadDirectory,
    std::optional<QString> serial, AcquireReferenceViewModel::MTPOperation operation)
{
    const std::optional<dravon::MTPDevice> device = co_await service->findDevice(downloadDirectory, serial);
    if (!device)
        throw std::runtime_error(AcquireReferenceViewModel::noConnectionMessage().toStdString());
    auto inSession = [operation = std::move(operation), found = *device](dravon::MTPClient client) {
        return operation(found, std::move(client));
    };
    co_await service->withSession(*device, downloadDirectory, std::move(inSession));
}

} // namespace

GPXImportLauncher::GPXImportLauncher(QObject* parent)
    : QObject(parent)
    , m_wizard(std::make_unique<GPXImportWizardViewModel>(m_settings))
    , m_importViewModel(std::make_unique<GPXImportViewModel>())
{
    m_wizard->setObjectName(QStringLiteral("gpxImportWizardViewModel"));
    // Shared with the wizard's window; QML never takes it over.
    QQmlEngine::setObjectOwnership(m_wizard.get(), QQmlEngine::CppOwnership);
    connect(m_wizard.get(), &GPXImportWizardViewModel::importFinished, this, &GPXImportLauncher::showImportedFiles);
}

GPXImportLauncher::~GPXImportLauncher()
{
    // The window goes with its manager; a run still open ends as if the window closed.
    if (m_wizard)
        m_wizard->close();
}

void GPXImportLauncher::setWindowManager(WindowManager* windows)
{
    m_windows = windows;
    registerWindow();
}

void GPXImportLauncher::componentComplete()
{
    registerWindow();
    observeSource();
}

void GPXImportLauncher::registerWindow()
{
    if (!m_windows)
        return;
    WindowManager::WindowLayout layout;
    layout.source = QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/Import/GPXImportWizardWindow.qml"));
    layout.size = gpxImportWizardWindowSize;
    layout.minimumSize = gpxImportWizardContentMinimumSize;
    layout.initialProperties.insert(QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(m_wizard.get()));
    m_windows->registerWindow(gpxImportWizardWindowId, layout);
}

QObject* GPXImportLauncher::acquireReferenceObject() const
{
    return m_acquireReference.get();
}

void GPXImportLauncher::setShowAcquireReferenceSheet(bool show)
{
    if (m_showAcquireReferenceSheet == show)
        return;
    m_showAcquireReferenceSheet = show;
    emit acquireReferenceChanged();
}

bool GPXImportLauncher::isWindowOpen() const
{
    QQuickWindow* window = m_windows ? m_windows->window(gpxImportWizardWindowId) : nullptr;
    return window && window->isVisible();
}

void GPXImportLauncher::start()
{
    // The run in the open window is the rider's work: it is brought to the front, never
    // reset under their hands.
    if (isWindowOpen()) {
        m_windows->open(gpxImportWizardWindowId);
        emit wizardPresented();
        return;
    }
    // The navigator is being prepared for a run already: the press that started it opens
    // the window, a second one would prepare it again and reset the run it opened.
    if (m_preparing)
        return;
    prepare(QPointer<GPXImportLauncher>(this));
}

void GPXImportLauncher::openWithDevice()
{
    setShowAcquireReferenceSheet(false);
    present(QPointer<GPXImportLauncher>(this), true, m_preparedIdentity);
}

void GPXImportLauncher::showImportedFiles()
{
    auto* trips = m_areas ? qobject_cast<TripListViewModel*>(m_areas->tripListObject()) : nullptr;
    // A delivery onto a mounted volume that did not arrive whole may have met the volume gone:
    // the window looks, as the failed work of an MTP navigator makes it look.
    if (trips && m_runSource && m_runSource->volume && m_wizard->lastAttemptFellShort())
        trips->checkNavigatorPresence();
    // The lists of the navigator the files went onto show them, without "Refresh Device".
    if (!m_wizard->lastAttemptWroteToNavigator() || !m_runSource || !m_wizard->session()->isDeviceConnected())
        return;
    if (trips && !trips->isLoading())
        trips->refresh();
}

QCoro::Task<> GPXImportLauncher::prepare(QPointer<GPXImportLauncher> self)
{
    // Ends with the preparation however it ends.
    struct Preparing {
        QPointer<GPXImportLauncher> launcher;
        explicit Preparing(QPointer<GPXImportLauncher> l)
            : launcher(std::move(l))
        {
            launcher->m_preparing = true;
        }
        ~Preparing()
        {
            if (launcher)
                launcher->m_preparing = false;
        }
    } preparing(self);

    TripListViewModel* trips = self->m_areas ? qobject_cast<TripListViewModel*>(self->m_areas->tripListObject()) : nullptr;
    const std::optional<TripSource> source = trips ? trips->activeSource() : std::nullopt;
    if (!source || source->kind() == TripSource::Kind::directory || source->kind() == TripSource::Kind::singleFile) {
        co_await present(self, false, std::nullopt);
        co_return;
    }
    GPXImportViewModel* identify = self->m_importViewModel.get();
    // Only what this preparation identified: a failed identification leaves the model with
    // the navigator of an earlier one, whose identity must not go with this run.
    bool identified = false;
    if (source->kind() == TripSource::Kind::mtp) {
        const std::shared_ptr<GarminDeviceService> service = trips->garminService();
        const QString downloadDirectory = trips->downloadDirectory();
        // Only the navigator the user accepted, never another one attached beside it.
        const std::optional<QString> serial = trips->acceptedDeviceSerial();
        std::optional<dravon::MTPDevice> device;
        std::exception_ptr scanFailure;
        try {
            device = co_await service->findDevice(downloadDirectory, serial);
        } catch (...) {
            scanFailure = std::current_exception();
        }
        if (!self)
            co_return;
        if (scanFailure)
            printLine(QStringLiteral("[ContentView] Failed to prepare MTP import: ") + describe(scanFailure));
        if (!device) {
            co_await present(self, false, std::nullopt);
            co_return;
        }
        auto operation = [model = QPointer<GPXImportViewModel>(identify), found = *device](dravon::MTPClient client) {
            return identifyOverMTP(model, found, std::move(client));
        };
        std::exception_ptr failure;
        try {
            co_await service->withSession(*device, downloadDirectory, std::move(operation));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure)
            printLine(QStringLiteral("[ContentView] Failed to prepare MTP import: ") + describe(failure));
        identified = !failure && identify->lastIdentificationSucceeded();
    } else {
        const std::optional<QUrl> volume = trips->volumeURL();
        if (volume)
            co_await identify->loadDeviceIdentity(*volume);
        if (!self)
            co_return;
        identified = volume && identify->lastIdentificationSucceeded();
    }

    const std::optional<GarminDeviceIdentity> identity
        = identified ? identify->deviceIdentity() : std::optional<GarminDeviceIdentity>();
    if (!identity || !identify->needsDeviceData()) {
        co_await present(self, true, identity);
        co_return;
    }
    self->m_preparedIdentity = identity;
    auto sheet = std::make_unique<AcquireReferenceViewModel>(*identity);
    if (source->kind() == TripSource::Kind::volume && trips->volumeURL()) {
        sheet->volumeURL = localPathOf(*trips->volumeURL());
    } else if (source->kind() == TripSource::Kind::mtp) {
        sheet->mtpSessionRunner = [service = trips->garminService(), directory = trips->downloadDirectory(),
                                      serial = trips->acceptedDeviceSerial()](
                                      AcquireReferenceViewModel::MTPOperation operation) {
            return runWithAcceptedNavigator(service, directory, serial, std::move(operation));
        };
    }
    self->m_acquireReference = std::move(sheet);
    self->m_showAcquireReferenceSheet = true;
    emit self->acquireReferenceChanged();
}

QCoro::Task<> GPXImportLauncher::present(
    QPointer<GPXImportLauncher> self, bool withDevice, std::optional<GarminDeviceIdentity> identity)
{
    // The run in an open window is never reset under the rider's hands.
    if (self->isWindowOpen()) {
        self->m_windows->open(gpxImportWizardWindowId);
        emit self->wizardPresented();
        co_return;
    }
    GPXImportWizardViewModel* wizard = self->m_wizard.get();
    TripListViewModel* trips = self->m_areas ? qobject_cast<TripListViewModel*>(self->m_areas->tripListObject()) : nullptr;
    std::optional<WizardDeviceContext> device;
    if (withDevice && trips) {
        WizardDeviceContext context;
        context.identity = identity;
        if (identity)
            context.capabilities = GPXImportDeviceCapabilities::forDeviceType(identity->detectedType);
        context.isSystemFolderAvailable = trips->isSystemFolderAvailable();
        const auto& scanned = trips->lastScannedDevice();
        context.isSDCardAvailable = scanned && scanned->storageInfo().size() > 1;
        const std::optional<TripSource>& source = trips->activeSource();
        if (source && source->kind() == TripSource::Kind::volume)
            context.volumeURL = trips->volumeURL();
        else
            context.serial = trips->acceptedDeviceSerial();
        device = std::move(context);
    }
    wizard->begin(device);
    self->m_runSource = device ? std::optional<RunSource>(RunSource { device->serial, device->volumeURL }) : std::nullopt;

    if (device && self->m_areas && self->m_areas->waypoints()) {
        WaypointListViewModel* list = self->m_areas->waypoints()->waypoints();
        const std::shared_ptr<GPXImportSession> session = wizard->session();
        if (list->waypoints().isEmpty()) {
            list->setProviderFrom(trips);
            co_await list->loadWaypoints();
            if (!self)
                co_return;
        }
        // Only into the run it was loaded for.
        if (session == wizard->session()) {
            QList<ExistingDeviceWaypoint> existing;
            for (const CurrentGPXWaypoint& waypoint : list->waypoints())
                existing.append({ waypoint.name, waypoint.coordinate.latitude, waypoint.coordinate.longitude });
            session->setExistingDeviceWaypoints(std::move(existing));
        }
    }
    if (self->m_windows)
        self->m_windows->open(gpxImportWizardWindowId);
    emit self->wizardPresented();
}

void GPXImportLauncher::observeSource()
{
    if (m_observing || !m_areas)
        return;
    auto* trips = qobject_cast<TripListViewModel*>(m_areas->tripListObject());
    if (!trips)
        return;
    m_observing = true;
    connect(trips, &TripListViewModel::activeSourceChanged, this, &GPXImportLauncher::checkRunSource);
    connect(trips, &TripListViewModel::acceptedDeviceSerialChanged, this, &GPXImportLauncher::checkRunSource);
}

void GPXImportLauncher::checkRunSource()
{
    if (!m_runSource || !m_wizard->session()->isDeviceConnected())
        return;
    auto* trips = qobject_cast<TripListViewModel*>(m_areas->tripListObject());
    const std::optional<TripSource> source = trips ? trips->activeSource() : std::nullopt;
    bool stillThere = false;
    if (source && m_runSource->volume)
        stillThere = source->kind() == TripSource::Kind::volume && trips->volumeURL() == m_runSource->volume;
    else if (source && source->kind() == TripSource::Kind::mtp)
        stillThere = !m_runSource->serial || trips->acceptedDeviceSerial() == m_runSource->serial;
    if (stillThere)
        return;
    m_runSource.reset();
    m_wizard->deviceDisconnected();
}

} // namespace wl
