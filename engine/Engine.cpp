#include "engine/Engine.h"

#include "engine/JsonText.h"
#include "engine/LibmtpBackend.h"
#include "engine/SimulatedBackend.h"

#include <cstdlib>

namespace wl::engine {

namespace {

constexpr const char* kSimulatedDeviceVariable = "DAZUDODA_SIMULATED_DEVICE";

// Removes the task id from the running transfers however the call ends.
class TransferScope {
public:
    TransferScope(TransferRegistry& registry, std::string taskId)
        : m_registry(registry), m_taskId(std::move(taskId)), m_control(m_registry.begin(m_taskId))
    {
    }
    ~TransferScope() { m_registry.end(m_taskId); }
    TransferScope(const TransferScope&) = delete;
    TransferScope& operator=(const TransferScope&) = delete;
    const TransferControl& control() const { return m_control; }

private:
    TransferRegistry& m_registry;
    std::string m_taskId;
    TransferControl m_control;
};

} // namespace

Engine& Engine::instance()
{
    static Engine* engine = new Engine();
    return *engine;
}

void Engine::selectBackend()
{
    const char* variable = std::getenv(kSimulatedDeviceVariable);
    const std::string folder = variable ? variable : "";
    std::shared_ptr<Backend> next;
    if (!folder.empty()) {
        if (m_backend && m_simulatedFolder == folder)
            return;
        next = std::make_shared<SimulatedBackend>(folder);
        m_simulatedFolder = folder;
    } else {
        if (m_backend && !m_simulatedFolder)
            return;
        if (!m_libmtpInitialised) {
            LibmtpBackend::initialiseLibrary();
            m_libmtpInitialised = true;
        }
        next = std::make_shared<LibmtpBackend>();
        m_simulatedFolder.reset();
    }
    std::lock_guard lock(m_backendMutex);
    m_backend = std::move(next);
}

std::shared_ptr<Backend> Engine::currentBackend() const
{
    std::lock_guard lock(m_backendMutex);
    return m_backend;
}

void Engine::init()
{
    std::lock_guard lock(m_callMutex);
    selectBackend();
}

char* Engine::scan()
{
    std::lock_guard lock(m_callMutex);
    selectBackend();
    auto devices = m_backend->scan();
    if (!devices)
        return nullptr;
    return m_strings.allocate(devicesJson(*devices));
}

char* Engine::listFiles(uint32_t storageId, uint32_t parentId)
{
    std::lock_guard lock(m_callMutex);
    if (!m_backend)
        return nullptr;
    ListOutcome outcome = m_backend->listFiles(storageId, parentId);
    if (auto* files = std::get_if<std::vector<FileRecord>>(&outcome))
        return m_strings.allocate(filesJson(*files));
    if (auto* failure = std::get_if<ListFailure>(&outcome))
        return m_strings.allocate(listFailureJson(*failure));
    return nullptr;
}

void Engine::freeString(char* text)
{
    m_strings.release(text);
}

uint32_t Engine::createFolder(uint32_t storageId, uint32_t parentId, const char* name)
{
    if (!name)
        return 0;
    std::lock_guard lock(m_callMutex);
    if (!m_backend)
        return 0;
    const uint32_t id = m_backend->createFolder(storageId, parentId, name);
    return id == 0xFFFFFFFFu ? 0 : id;
}

int32_t Engine::deleteObject(uint32_t objectId)
{
    std::lock_guard lock(m_callMutex);
    if (!m_backend)
        return 0;
    return m_backend->deleteObject(objectId) ? 1 : 0;
}

int32_t Engine::downloadFile(uint32_t objectId, const char* destinationPath, const char* taskId)
{
    if (!destinationPath)
        return 0;
    std::lock_guard lock(m_callMutex);
    if (!m_backend)
        return 0;
    TransferScope transfer(m_transfers, taskId ? taskId : "");
    return m_backend->downloadFile(objectId, destinationPath, transfer.control()) ? 1 : 0;
}

void Engine::cancelTask(const char* taskId)
{
    if (!taskId)
        return;
    m_transfers.cancel(taskId);
    if (auto backend = currentBackend())
        backend->noteCancel(taskId);
}

int32_t Engine::uploadFile(uint32_t storageId, uint32_t parentId, const char* sourcePath, const char* taskId)
{
    if (!sourcePath)
        return 0;
    std::lock_guard lock(m_callMutex);
    if (!m_backend)
        return 0;
    TransferScope transfer(m_transfers, taskId ? taskId : "");
    return m_backend->uploadFile(storageId, parentId, sourcePath, transfer.control()) ? 1 : 0;
}

int32_t Engine::refreshStorage(uint32_t storageId)
{
    std::lock_guard lock(m_callMutex);
    if (!m_backend)
        return 0;
    return m_backend->refreshStorage(storageId) ? 1 : 0;
}

int32_t Engine::resetDeviceCache()
{
    std::lock_guard lock(m_callMutex);
    if (!m_backend)
        return 0;
    return m_backend->resetDeviceCache() ? 1 : 0;
}

void Engine::cleanupLeakedStrings()
{
    m_strings.reclaimAbandoned();
}

void Engine::cleanupDevicePool()
{
    std::lock_guard lock(m_callMutex);
    if (m_backend)
        m_backend->cleanupDevicePool();
}

} // namespace wl::engine
