/*
 * Runs one extraction of a navigator's data and turns its outcome into a state for the sheet. The
 * extract method picks the source, then run does the work, either directly or as the operation
 * handed to a session runner. In run, the data passes through a staging manager and reaches the
 * real one only with the final commit. The working coroutines are static and take copies plus a
 * QPointer, so they can finish after the model is gone and touch its state only when it still
 * exists.
 */
#include "screens/settings/AcquireReferenceViewModel.h"

#include "device/GarminDeviceService.h"
#include "device/GarminDeviceServiceError.h"
#include "device/TransactionJournal.h"
#include "formats/trip/ReferenceTripManager.h"
#include "mtp/MTPTemporaryFileManager.h"
#include "platform/ConcurrentTask.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "screens/settings/ReferenceDataStaging.h"

#include <QDir>

namespace wl {

namespace {

// An extraction service with the settings store its journal writes to.
struct ExtractionBundle {
    explicit ExtractionBundle(ReferenceTripManager& manager)
        : service(manager,
            GarminDeviceService(dravon::MTPTemporaryFileManager::shared(),
                std::make_shared<TransactionJournal>(settings, SettingsKeys::refinedSafeWriteTransactions)),
            QDir::tempPath())
    {
    }
    // Declared before the service because members are built in this order and the constructor
    // hands the settings to the service's journal. Destruction runs in reverse, so the settings
    // also outlast the service.
    Settings settings;
    DeviceDataExtractionService service;
};

} // namespace

AcquireReferenceViewModel::AcquireReferenceViewModel(GarminDeviceIdentity deviceIdentity, QObject* parent)
    : AcquireReferenceViewModel(
        std::move(deviceIdentity), ReferenceTripManager::shared(), defaultExtractionServices(), parent)
{
}

AcquireReferenceViewModel::AcquireReferenceViewModel(GarminDeviceIdentity deviceIdentity,
    ReferenceTripManager& referenceTripManager, ExtractionServiceFactory extractionServices, QObject* parent)
    : QObject(parent)
    , m_deviceIdentity(std::move(deviceIdentity))
    , m_referenceTripManager(referenceTripManager)
    , m_extractionServices(std::move(extractionServices))
{
}

AcquireReferenceViewModel::~AcquireReferenceViewModel() = default;

AcquireReferenceViewModel::ExtractionServiceFactory AcquireReferenceViewModel::defaultExtractionServices()
{
    // The returned pointer shares ownership of the whole bundle while pointing at its service. A
    // caller that holds only the service therefore keeps the settings alive too.
    return [](ReferenceTripManager& manager) {
        auto bundle = std::make_shared<ExtractionBundle>(manager);
        return std::shared_ptr<DeviceDataExtractionService>(bundle, &bundle->service);
    };
}

// Both fields are set before the one signal, so a listener never sees a new state beside an old
// message. Leaving out the message clears the previous error, as happens on a retry.
void AcquireReferenceViewModel::setState(State state, QString errorMessage)
{
    m_state = state;
    m_errorMessage = std::move(errorMessage);
    emit stateChanged();
}

// The returned task is dropped on purpose: a QCoro task starts at once and carries on without its
// handle.
void AcquireReferenceViewModel::startExtraction()
{
    extract();
}

QCoro::Task<> AcquireReferenceViewModel::extract()
{
    setState(State::extracting);
    std::optional<DeviceDataSource> source;
    if (volumeURL)
        source = VolumeSource { *volumeURL };
    else if (mtpDevice && mtpClient)
        source = MTPSource { *mtpDevice, *mtpClient };
    // Reached with no source when there is neither a volume nor a complete MTP pair, so a lone
    // device or client also leads to the session runner.
    if (!source && mtpSessionRunner) {
        co_await extractInSession(QPointer(this), mtpSessionRunner, &m_referenceTripManager, m_extractionServices,
            m_deviceIdentity);
        co_return;
    }
    if (!source) {
        setState(State::error, noConnectionMessage());
        co_return;
    }
    co_await run(QPointer(this), &m_referenceTripManager, m_extractionServices, m_deviceIdentity, *source);
}

QCoro::Task<> AcquireReferenceViewModel::extractInSession(QPointer<AcquireReferenceViewModel> self,
    MTPSessionRunner runner, ReferenceTripManager* manager, ExtractionServiceFactory services,
    GarminDeviceIdentity identity)
{
    // This lambda is not itself a coroutine: it returns the task of run, which copies the captures
    // into its own frame. The task therefore does not depend on the closure staying alive.
    MTPOperation operation = [self, manager, services, identity](
                                 dravon::MTPDevice device, dravon::MTPClient client) -> QCoro::Task<> {
        return run(self, manager, services, identity, MTPSource { std::move(device), std::move(client) });
    };
    std::exception_ptr failure;
    try {
        co_await runner(std::move(operation));
    } catch (...) {
        failure = std::current_exception();
    }
    // Failures inside run have already become a state there, so what arrives here comes from the
    // runner itself, such as a session that could not be opened. If the runner throws after run
    // succeeded, the error replaces the success.
    if (self && failure)
        self->setState(State::error, errorDescription(failure));
}

QCoro::Task<> AcquireReferenceViewModel::run(QPointer<AcquireReferenceViewModel> self, ReferenceTripManager* manager,
    ExtractionServiceFactory services, GarminDeviceIdentity identity, DeviceDataSource source)
{
    std::exception_ptr failure;
    try {
        // Owned here alone, so that the staging folder goes on this thread as soon as the
        // preparation is over; the jobs borrow it while this frame awaits them.
        std::unique_ptr<ReferenceDataStaging> staging;
        const QString deviceId = identity.deviceId;
        auto prepare
            = [&staging, manager, deviceId] { staging = std::make_unique<ReferenceDataStaging>(*manager, deviceId); };
        co_await runConcurrently(std::move(prepare));
        const std::shared_ptr<DeviceDataExtractionService> service = services(staging->manager());
        const ExtractedDeviceData data = co_await service->extractDeviceData(source, identity.detectedType, deviceId);
        co_await staging->manager().storeDeviceData(
            data, identity.deviceId, identity.displayName, identity.detectedType, std::nullopt);
        ReferenceDataStaging* prepared = staging.get();
        auto commit = [prepared] { prepared->commit(); };
        // Must stay the last step: an exception from any earlier one skips it, and the staging
        // object is then destroyed with the earlier data still in place.
        co_await runWholeConcurrently(std::move(commit));
    } catch (...) {
        failure = std::current_exception();
    }
    // The staging object is already gone here, since its scope ended with the try block. Only the
    // reporting depends on the model.
    if (!self)
        co_return;
    if (failure)
        self->setState(State::error, errorDescription(failure));
    else
        self->setState(State::success);
}

} // namespace wl
