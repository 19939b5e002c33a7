#include "app/GeneratePOILauncher.h"

#include "model/GeneratePOISession.h"
#include "model/LibraryArea.h"
#include "screens/librarypoi/LibraryPOIAreaController.h"
#include "screens/librarypoi/POIAreaController.h"
#include "screens/poi/GeneratePOIWindowController.h"
#include "screens/poi/GeneratePOIWindowViewModel.h"
#include "screens/trips/TripListViewModel.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QVariantMap>

namespace wl {

GeneratePOILauncher::GeneratePOILauncher(QObject* parent)
    : QObject(parent)
    , m_model(std::make_unique<GeneratePOIWindowViewModel>())
    , m_controller(std::make_unique<GeneratePOIWindowController>(m_model.get()))
{
    m_model->setObjectName(QStringLiteral("generatePOIWindowViewModel"));
    m_controller->setObjectName(QStringLiteral("generatePOIWindowController"));
    // Shared with the window; QML never takes them over.
    QQmlEngine::setObjectOwnership(m_model.get(), QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(m_controller.get(), QQmlEngine::CppOwnership);
}

GeneratePOILauncher::~GeneratePOILauncher()
{
    // A run still going ends as if its window closed: nothing more is written, the
    // temporary files go.
    if (m_model) {
        m_model->cancelGeneration();
        m_model->cleanupTempFiles();
        m_model->releaseAssetScope();
    }
}

void GeneratePOILauncher::setWindowManager(WindowManager* windows)
{
    m_windows = windows;
    registerWindow();
}

void GeneratePOILauncher::componentComplete()
{
    registerWindow();
    observeSource();
    connectPOIAreas();
}

void GeneratePOILauncher::connectPOIAreas()
{
    if (!m_areas || !m_areas->poi() || !m_areas->libraryPOI())
        return;
    QPointer<POIListViewModel> device = m_areas->poi()->poiList();
    QPointer<LibraryPOIAreaViewModel> library = m_areas->libraryPOI()->area();
    setRefreshHooks(POIListRefreshHooks {
        [device]() -> QCoro::Task<> {
            if (device)
                co_await device->loadFiles();
        },
        [library] { return library ? library->currentPath() : QStringList(); },
        [library]() -> QCoro::Task<> {
            if (library)
                co_await library->reload();
        },
    });
    connect(m_areas->poi(), &POIAreaController::generateRequested, this,
        [this] { open(GeneratePOITarget::device, std::nullopt); });
    connect(m_areas->libraryPOI(), &LibraryPOIAreaController::generateRequested, this,
        [this](const QStringList& folder) { open(GeneratePOITarget::library, folder); });
    connect(this, &GeneratePOILauncher::refreshFinished, this, [this] {
        // The package or file just written into the library is shown there, once.
        const std::optional<QUrl> generated = m_model ? m_model->session()->lastGeneratedLibraryURL() : std::nullopt;
        if (!generated || !m_areas || !m_areas->libraryPOI())
            return;
        m_model->session()->setLastGeneratedLibraryURL(std::nullopt);
        // The map shows what the library area opens, so the sidebar shows that area too.
        // Entering it clears what it showed before, and so comes first. When the area shown
        // holds the rider (an unsaved edit), the file waits in the list.
        if (AreaSwitcher* switcher = m_areas->switcher()) {
            const AppState* state = switcher->appState();
            if (state && state->selectedLibraryArea() != LibraryArea::poi) {
                switcher->selectLibrary(rawValue(LibraryArea::poi));
                if (state->selectedLibraryArea() != LibraryArea::poi)
                    return;
            }
        }
        m_areas->libraryPOI()->reveal(*generated);
    });
}

void GeneratePOILauncher::clearCompletionMessage()
{
    if (m_completionMessage.isEmpty())
        return;
    m_completionMessage.clear();
    emit completionMessageChanged();
}

void GeneratePOILauncher::registerWindow()
{
    if (!m_windows)
        return;
    WindowManager::WindowLayout layout;
    layout.source = QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/Poi/GeneratePOIWindow.qml"));
    layout.size = generatePOIWindowSize;
    layout.minimumSize = generatePOIWindowMinimumSize;
    layout.initialProperties.insert(
        QStringLiteral("controller"), QVariant::fromValue<QObject*>(m_controller.get()));
    m_windows->registerWindow(generatePOIWindowId, layout);
}

std::optional<TripSource> GeneratePOILauncher::currentSource() const
{
    auto* trips = m_areas ? qobject_cast<TripListViewModel*>(m_areas->tripListObject()) : nullptr;
    return trips ? trips->activeSource() : std::nullopt;
}

std::optional<QString> GeneratePOILauncher::currentSerial() const
{
    auto* trips = m_areas ? qobject_cast<TripListViewModel*>(m_areas->tripListObject()) : nullptr;
    return trips ? trips->acceptedDeviceSerial() : std::nullopt;
}

void GeneratePOILauncher::openGeneratePOIWindow(const QString& target, const QStringList& libraryFolder)
{
    open(target == u"device" ? GeneratePOITarget::device : GeneratePOITarget::library, libraryFolder);
}

void GeneratePOILauncher::open(GeneratePOITarget target, std::optional<QStringList> libraryFolder)
{
    // A run in the open window is the rider's work: the window comes to the front, unchanged.
    QQuickWindow* window = m_windows ? m_windows->window(generatePOIWindowId) : nullptr;
    if (window && window->isVisible()) {
        m_windows->open(generatePOIWindowId);
        emit windowPresented();
        return;
    }
    auto* trips = m_areas ? qobject_cast<TripListViewModel*>(m_areas->tripListObject()) : nullptr;
    const std::optional<TripSource> source = currentSource();
    const bool isDevice
        = source && (source->kind() == TripSource::Kind::mtp || source->kind() == TripSource::Kind::volume);
    bool isSDCard = false;
    std::optional<QUrl> volumeURL;
    if (trips && isDevice) {
        const auto& scanned = trips->lastScannedDevice();
        isSDCard = scanned && scanned->storageInfo().size() > 1;
        if (source->kind() == TripSource::Kind::volume)
            volumeURL = trips->volumeURL();
    }
    const std::optional<QString> serial = isDevice && !volumeURL ? currentSerial() : std::nullopt;
    m_model->setDeviceSerial(serial);
    m_opening = Opening { source, serial };

    // The handler holds the model weakly: it is called by the model, and a refresh started
    // after the launcher is gone does nothing.
    auto onComplete = [self = QPointer<GeneratePOILauncher>(this), opening = *m_opening] {
        if (!self || !self->m_model)
            return;
        // The window closes at once: the main window says where the file went.
        if (const QString& message = self->m_model->completionMessage();
            !message.isEmpty() && message != self->m_completionMessage) {
            self->m_completionMessage = message;
            emit self->completionMessageChanged();
        }
        const QStringList written = self->m_model->session()->libraryTargetFolder().value_or(QStringList());
        refresh(self, opening, written);
    };
    m_model->prepareForWindow(target, isDevice, isSDCard, source, volumeURL, std::move(libraryFolder), onComplete);
    if (m_windows)
        m_windows->open(generatePOIWindowId);
    emit windowPresented();
}

QCoro::Task<> GeneratePOILauncher::refresh(QPointer<GeneratePOILauncher> self, Opening opening, QStringList written)
{
    if (!self)
        co_return;
    bool deviceReloaded = false;
    bool libraryReloaded = false;
    // Only while the main window still shows the source the window was opened for: the
    // list of another navigator (or none) is not the one the file went to.
    if (self->m_hooks.reloadDeviceList && self->currentSource() == opening.source
        && (!opening.serial || self->currentSerial() == opening.serial)) {
        const auto reload = self->m_hooks.reloadDeviceList;
        co_await reload();
        if (!self)
            co_return;
        deviceReloaded = true;
    }
    if (self->m_hooks.reloadLibraryFolder && self->m_hooks.libraryCurrentPath
        && self->m_hooks.libraryCurrentPath() == written) {
        const auto reload = self->m_hooks.reloadLibraryFolder;
        co_await reload();
        if (!self)
            co_return;
        libraryReloaded = true;
    }
    emit self->refreshFinished(deviceReloaded, libraryReloaded);
}

void GeneratePOILauncher::observeSource()
{
    if (m_observing || !m_areas)
        return;
    auto* trips = qobject_cast<TripListViewModel*>(m_areas->tripListObject());
    if (!trips)
        return;
    m_observing = true;
    connect(trips, &TripListViewModel::activeSourceChanged, this, &GeneratePOILauncher::checkSource);
    connect(trips, &TripListViewModel::acceptedDeviceSerialChanged, this, &GeneratePOILauncher::checkSource);
}

void GeneratePOILauncher::checkSource()
{
    GeneratePOISession* session = m_model->session();
    if (!m_opening || !session->isDeviceConnected())
        return;
    const bool stillThere = currentSource() == m_opening->source
        && (!m_opening->serial || currentSerial() == m_opening->serial);
    if (!stillThere)
        session->setIsDeviceConnected(false);
}

} // namespace wl
