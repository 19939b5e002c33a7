/*
 * Carries out the calls of the C functions: takes the call lock, turns engine ids into a device
 * and that device's own ids, runs the back end, and turns the results back into engine ids or JSON
 * text. Unless a back end was passed in, init or scan must come first, because device calls fail
 * while m_backend is empty. A scan also fills the present list and the vendor ids that later calls
 * are checked against. Cancelling and freeing texts do not take the call lock.
 */
#include "engine/Engine.h"

#include "engine/JsonText.h"
#include "engine/LibmtpBackend.h"
#include "engine/SimulatedBackend.h"

#include <cstdio>
#include <cstdlib>

namespace wl::engine {

namespace {

constexpr const char* kSimulatedDeviceVariable = "DAZUDODA_SIMULATED_DEVICE";

// Removes the task id from the running transfers however the call ends.
class TransferScope {
public:
    // m_taskId is declared before m_control, so it already holds the moved text when begin reads
    // it.
    TransferScope(TransferRegistry& registry, std::string taskId)
        : m_registry(registry), m_taskId(std::move(taskId)), m_control(m_registry.begin(m_taskId))
    {
    }
    ~TransferScope() { m_registry.end(m_taskId); }
    // A copy would end the same task a second time, possibly while the transfer still runs.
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
    // C++ initialises a local static once even when several threads arrive together, so first
    // calls made in parallel get the same engine.
    static Engine* engine = new Engine();
    return *engine;
}

Engine::Engine(std::shared_ptr<Backend> backend)
    : m_backend(std::move(backend))
    , m_fixedBackend(true)
{
}

// Keeps the current back end when the choice has not changed and builds a new one otherwise. An
// unset variable and an empty one both choose libmtp.
void Engine::selectBackend()
{
    if (m_fixedBackend)
        return;
    const char* variable = std::getenv(kSimulatedDeviceVariable);
    const std::string folder = variable ? variable : "";
    std::shared_ptr<Backend> next;
    if (!folder.empty()) {
        if (m_backend && m_simulatedFolder == folder)
            return;
        next = std::make_shared<SimulatedBackend>(folder);
        m_simulatedFolder = folder;
        // The recorded pairs belong to the former back end's devices; if kept, they could lead an
        // id to an unrelated device of the new one.
        m_ids = {};
    } else {
        if (m_backend && !m_simulatedFolder)
            return;
        if (!m_libmtpInitialised) {
            LibmtpBackend::initialiseLibrary();
            m_libmtpInitialised = true;
        }
        next = std::make_shared<LibmtpBackend>();
        m_simulatedFolder.reset();
        m_ids = {};
    }
    // cancelTask copies this pointer without holding m_callMutex, so the swap needs its own lock.
    // The copy keeps the old back end alive until its noteCancel returns.
    std::lock_guard lock(m_backendMutex);
    m_backend = std::move(next);
}

std::shared_ptr<Backend> Engine::currentBackend() const
{
    std::lock_guard lock(m_backendMutex);
    return m_backend;
}

std::optional<DeviceIdSpaces::Local> Engine::storage(uint32_t storageId, const char* operation) const
{
    auto local = m_ids.storageFromEngine(storageId);
    if (!local)
        std::fprintf(stderr, "[dazudoda] %s: storage %u belongs to no device present\n", operation, storageId);
    return local;
}

std::optional<DeviceIdSpaces::Local> Engine::object(uint32_t objectId, const char* operation) const
{
    auto local = m_ids.objectFromEngine(objectId);
    if (!local) {
        std::fprintf(stderr,
            "[dazudoda] %s: object %u belongs to no device present, or could be on more than one "
            "of them\n",
            operation, objectId);
    }
    return local;
}

bool Engine::mayWrite(int64_t device, const char* operation) const
{
    // A device without an entry counts as vendor 0, which is not the navigator id, so writes are
    // refused until a scan has recorded the device.
    auto it = m_vendorIds.find(device);
    const uint16_t vendor = it == m_vendorIds.end() ? 0 : it->second;
    if (vendor == kNavigatorVendorId)
        return true;
    std::fprintf(stderr,
        "[dazudoda] %s refused: device %lld (USB vendor id 0x%04x) is not a navigator; only devices "
        "with vendor id 0x%04x are written to\n",
        operation, static_cast<long long>(device), unsigned(vendor), unsigned(kNavigatorVendorId));
    return false;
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
    // A failed scan returns before the present list and the vendor ids are touched, so ids from
    // the scan before it still resolve.
    if (!devices)
        return nullptr;
    std::vector<int64_t> present;
    m_vendorIds.clear();
    for (DeviceRecord& device : *devices) {
        present.push_back(device.id);
        m_vendorIds[device.id] = device.vendorId;
        // Replaced in the records themselves, so the JSON below carries engine ids: a second
        // device's storage 65537 can appear as 4026531840 (0xF0000000).
        for (StorageRecord& storage : device.storages)
            storage.id = m_ids.storageToEngine(device.id, storage.id);
    }
    m_ids.setPresent(std::move(present));
    return m_strings.allocate(devicesJson(*devices));
}

// Null means there is no back end or no reachable device. A refused parent or listing gives an
// error object, and an empty folder gives an empty array.
char* Engine::listFiles(uint32_t storageId, uint32_t parentId)
{
    std::lock_guard lock(m_callMutex);
    if (!m_backend)
        return nullptr;
    const auto owner = storage(storageId, "list");
    if (!owner)
        return nullptr;
    uint32_t localParent = parentId;
    if (!isRootParent(parentId)) {
        const auto parent = object(parentId, "list");
        // The parent may resolve and still sit on another device than the storage; its local id
        // would then name an unrelated object on the storage's device.
        if (!parent || parent->device != owner->device)
            return m_strings.allocate(listFailureJson({ "InvalidParent",
                "No folder with id " + std::to_string(parentId) + " on storage " + std::to_string(storageId) }));
        localParent = parent->id;
    }
    ListOutcome outcome = m_backend->listFiles(owner->device, owner->id, localParent);
    if (auto* files = std::get_if<std::vector<FileRecord>>(&outcome)) {
        for (FileRecord& file : *files) {
            file.id = m_ids.objectToEngine(owner->device, file.id);
            // Top-level entries that report parent 0 keep it, since toEngine passes reserved ids
            // through.
            file.parentId = m_ids.objectToEngine(owner->device, file.parentId);
            file.storageId = m_ids.storageToEngine(owner->device, file.storageId);
        }
        return m_strings.allocate(filesJson(*files));
    }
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
    const auto owner = storage(storageId, "createFolder");
    if (!owner || !mayWrite(owner->device, "createFolder"))
        return 0;
    uint32_t localParent = parentId;
    if (!isRootParent(parentId)) {
        const auto parent = object(parentId, "createFolder");
        if (!parent || parent->device != owner->device)
            return 0;
        localParent = parent->id;
    }
    const uint32_t id = m_backend->createFolder(owner->device, owner->id, localParent, name);
    // Both values mean the top folder when passed as a parent, so neither can be handed out as the
    // id of a new folder.
    if (id == 0 || id == 0xFFFFFFFFu)
        return 0;
    return m_ids.objectToEngine(owner->device, id);
}

int32_t Engine::deleteObject(uint32_t objectId)
{
    std::lock_guard lock(m_callMutex);
    if (!m_backend)
        return 0;
    const auto target = object(objectId, "delete");
    if (!target || !mayWrite(target->device, "delete"))
        return 0;
    return m_backend->deleteObject(target->device, target->id) ? 1 : 0;
}

int32_t Engine::downloadFile(uint32_t objectId, const char* destinationPath, const char* taskId)
{
    if (!destinationPath)
        return 0;
    std::lock_guard lock(m_callMutex);
    if (!m_backend)
        return 0;
    // Declared after the lock and so destroyed before it: the task is unregistered before another
    // device call can start.
    TransferScope transfer(m_transfers, taskId ? taskId : "");
    const auto source = object(objectId, "download");
    if (!source)
        return 0;
    return m_backend->downloadFile(source->device, source->id, destinationPath, transfer.control()) ? 1 : 0;
}

void Engine::cancelTask(const char* taskId)
{
    if (!taskId)
        return;
    // A running transfer holds m_callMutex for its whole length, so waiting for that lock here
    // would delay the cancel until nothing was left to stop.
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
    const auto owner = storage(storageId, "upload");
    if (!owner || !mayWrite(owner->device, "upload"))
        return 0;
    uint32_t localParent = parentId;
    if (!isRootParent(parentId)) {
        const auto parent = object(parentId, "upload");
        if (!parent || parent->device != owner->device)
            return 0;
        localParent = parent->id;
    }
    return m_backend->uploadFile(owner->device, owner->id, localParent, sourcePath, transfer.control()) ? 1 : 0;
}

int32_t Engine::refreshStorage(uint32_t storageId)
{
    std::lock_guard lock(m_callMutex);
    if (!m_backend)
        return 0;
    const auto owner = storage(storageId, "refresh");
    if (!owner)
        return 0;
    return m_backend->refreshStorage(owner->device, owner->id) ? 1 : 0;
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
    // Under the call lock, so no handle is closed while another call is using it.
    std::lock_guard lock(m_callMutex);
    if (m_backend)
        m_backend->cleanupDevicePool();
}

} // namespace wl::engine
