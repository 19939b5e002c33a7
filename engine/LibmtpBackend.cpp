/*
 * Drives real MTP devices through libmtp. scan matches the attached devices against a pool of
 * opened ones, gives new ones an id and records in m_present those whose storages could be read.
 * The other device operations start from that state: present turns an id into an open handle,
 * reopening it if it was closed for idleness, and hasStorage checks the storage against the list
 * read last. Errors collect on a stack inside the libmtp handle, which drainErrors logs and
 * empties. Nothing here locks, so calls that use the pool must not overlap.
 */
#include "engine/LibmtpBackend.h"

#include "engine/DestinationFile.h"
#include "engine/SafeName.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace wl::engine {

namespace fs = std::filesystem;

namespace {

// Takes ownership of a string that libmtp allocated with malloc: copies it, frees it, and turns
// null into an empty string.
std::string take(char* text)
{
    std::string result = text ? text : "";
    std::free(text);
    return result;
}

// libmtp asks after every chunk whether to go on; non-zero stops the transfer.
int progress(uint64_t const, uint64_t const, void const* const data)
{
    // data is the address of the TransferControl that downloadFile or uploadFile passed along, so
    // that object has to outlive the transfer call.
    return static_cast<const TransferControl*>(data)->cancelled() ? 1 : 0;
}

std::string locationKey(const LIBMTP_raw_device_t& raw)
{
    // Gives for example "usb:1:7" for bus 1, device 7. The device number usually changes when a
    // device is plugged in again, so this key is the fallback for devices without a serial number.
    return "usb:" + std::to_string(raw.bus_location) + ":" + std::to_string(raw.devnum);
}

} // namespace

void LibmtpBackend::initialiseLibrary()
{
    LIBMTP_Init();
}

LibmtpBackend::~LibmtpBackend()
{
    for (auto& device : m_pool)
        close(*device);
}

// Returns whether one of the errors came from the USB layer, which listFiles takes as a sign that
// the device is gone. With text given, the messages are joined by "; " for the caller.
bool LibmtpBackend::drainErrors(LIBMTP_mtpdevice_t* handle, std::string* text)
{
    bool usbFailure = false;
    for (LIBMTP_error_t* error = LIBMTP_Get_Errorstack(handle); error; error = error->next) {
        const char* message = error->error_text ? error->error_text : "unknown error";
        std::fprintf(stderr, "[dazudoda] libmtp: %s\n", message);
        if (text) {
            if (!text->empty())
                text->append("; ");
            text->append(message);
        }
        usbFailure = usbFailure || error->errornumber == LIBMTP_ERROR_USB_LAYER;
    }
    // The messages belong to the stack, so they are logged and copied before it is cleared.
    LIBMTP_Clear_Errorstack(handle);
    return usbFailure;
}

// A pooled device can be missing from m_present, when its storages could not be read at the last
// scan; it is refused here although it may be open. Callers must test the returned handle before
// using found, which stays unset for an unknown id.
LIBMTP_mtpdevice_t* LibmtpBackend::present(int64_t id, PooledDevice** found)
{
    if (std::find(m_present.begin(), m_present.end(), id) == m_present.end())
        return nullptr;
    for (auto& device : m_pool) {
        if (device->id != id)
            continue;
        if (found)
            *found = device.get();
        return use(*device);
    }
    return nullptr;
}

bool LibmtpBackend::hasStorage(const PooledDevice& device, uint32_t storageId) const
{
    return std::find(device.storageIds.begin(), device.storageIds.end(), storageId) != device.storageIds.end();
}

// Gives no value when the folder could not be read. Callers compare the result with != false,
// which holds for "taken" and for "unknown" alike, so they go on only when the name is known to be
// free.
std::optional<bool> LibmtpBackend::nameTaken(
    LIBMTP_mtpdevice_t* handle, uint32_t storageId, uint32_t parentId, const std::string& name)
{
    // Errors left by an earlier call would make this listing look failed, since the stack is what
    // tells success from failure.
    LIBMTP_Clear_Errorstack(handle);
    const uint32_t parent = isRootParent(parentId) ? LIBMTP_FILES_AND_FOLDERS_ROOT : parentId;
    LIBMTP_file_t* first = LIBMTP_Get_Files_And_Folders(handle, storageId, parent);
    const bool failed = LIBMTP_Get_Errorstack(handle) != nullptr;
    bool taken = false;
    // The loop runs on after a match because every entry must be freed, and next is read before
    // its entry is destroyed.
    for (LIBMTP_file_t* file = first; file;) {
        taken = taken || (file->filename && name == file->filename);
        LIBMTP_file_t* next = file->next;
        LIBMTP_destroy_file_t(file);
        file = next;
    }
    if (failed) {
        drainErrors(handle, nullptr);
        return std::nullopt;
    }
    return taken;
}

// Each use renews lastUsed, from which cleanupDevicePool measures idleness. The raw device
// description kept in the pool is enough to reopen a closed handle without a new detection.
LIBMTP_mtpdevice_t* LibmtpBackend::use(PooledDevice& device)
{
    if (!device.handle) {
        device.handle = LIBMTP_Open_Raw_Device_Uncached(&device.raw);
        if (!device.handle) {
            std::fprintf(stderr, "[dazudoda] cannot open the MTP device on USB bus %u, device %u again\n",
                         device.raw.bus_location, unsigned(device.raw.devnum));
            return nullptr;
        }
    }
    device.lastUsed = std::chrono::steady_clock::now();
    return device.handle;
}

void LibmtpBackend::close(PooledDevice& device)
{
    if (device.handle) {
        LIBMTP_Release_Device(device.handle);
        // Cleared so that a second close does nothing and use knows to reopen. The pool entry
        // keeps its id and storage list.
        device.handle = nullptr;
    }
}

bool LibmtpBackend::readStorages(PooledDevice& device)
{
    LIBMTP_mtpdevice_t* handle = use(device);
    if (!handle)
        return false;
    // Refreshes handle->storage, which describe and the free-space check in uploadFile read
    // afterwards. On failure storageIds keeps its former contents.
    if (LIBMTP_Get_Storage(handle, LIBMTP_STORAGE_SORTBY_NOTSORTED) != 0) {
        drainErrors(handle, nullptr);
        return false;
    }
    device.storageIds.clear();
    for (LIBMTP_devicestorage_t* storage = handle->storage; storage; storage = storage->next)
        device.storageIds.push_back(storage->id);
    return true;
}

// Keyed by serial number where there is one, so a device keeps its id when it returns on another
// port.
int64_t LibmtpBackend::idFor(const LIBMTP_raw_device_t& raw, const std::string& serial)
{
    const std::string key = serial.empty() ? locationKey(raw) : "serial:" + serial;
    // emplace leaves an existing entry alone and returns it, so m_nextId advances only when the
    // key is new.
    auto [it, inserted] = m_ids.emplace(key, m_nextId);
    if (inserted)
        ++m_nextId;
    return it->second;
}

// Needs an open handle and a fresh storage list; scan calls it straight after readStorages has
// succeeded.
DeviceRecord LibmtpBackend::describe(PooledDevice& device)
{
    LIBMTP_mtpdevice_t* handle = device.handle;
    DeviceRecord record;
    record.id = device.id;
    record.manufacturer = take(LIBMTP_Get_Manufacturername(handle));
    record.model = take(LIBMTP_Get_Modelname(handle));
    record.name = take(LIBMTP_Get_Friendlyname(handle));
    if (record.name.empty())
        record.name = record.model;
    record.serialNumber = take(LIBMTP_Get_Serialnumber(handle));
    record.deviceVersion = take(LIBMTP_Get_Deviceversion(handle));
    record.vendorId = device.raw.device_entry.vendor_id;
    for (LIBMTP_device_extension_t* extension = handle->extensions; extension; extension = extension->next) {
        const std::string name = extension->name ? extension->name : "";
        const std::string version = std::to_string(extension->major) + "." + std::to_string(extension->minor);
        if (!record.vendorExtension.empty())
            record.vendorExtension += "; ";
        // An extension microsoft.com with major 1 and minor 0 adds "microsoft.com: 1.0" here and
        // sets mtpVersion to "1.0" below.
        record.vendorExtension += name + ": " + version;
        // MTP itself is announced as Microsoft's vendor extension.
        if (name == "microsoft.com")
            record.mtpVersion = version;
    }
    for (LIBMTP_devicestorage_t* storage = handle->storage; storage; storage = storage->next) {
        record.storages.push_back({storage->id, storage->StorageDescription ? storage->StorageDescription : "",
                                   storage->FreeSpaceInBytes, storage->MaxCapacity});
    }
    // Some of the queries above may have failed and merely left fields empty; their errors are
    // cleared so that they are not blamed on a later call.
    drainErrors(handle, nullptr);
    return record;
}

// No value means detection itself failed, and the pool and m_present are then left as they were.
// An empty list means that detection ran and found nothing usable.
std::optional<std::vector<DeviceRecord>> LibmtpBackend::scan()
{
    LIBMTP_raw_device_t* raws = nullptr;
    int count = 0;
    const LIBMTP_error_number_t result = LIBMTP_Detect_Raw_Devices(&raws, &count);
    // libmtp allocates the array with malloc; the owner frees it on each return path, and freeing
    // null does nothing.
    std::unique_ptr<LIBMTP_raw_device_t, decltype(&std::free)> owned(raws, &std::free);
    if (result != LIBMTP_ERROR_NONE && result != LIBMTP_ERROR_NO_DEVICE_ATTACHED) {
        // Without a usable USB layer (no bus, no access) no device can be attached.
        if (result == LIBMTP_ERROR_USB_LAYER) {
            std::fprintf(stderr, "[dazudoda] USB is not available; no MTP device can be found\n");
            count = 0;
        } else {
            std::fprintf(stderr, "[dazudoda] MTP device detection failed (libmtp error %d)\n", int(result));
            return std::nullopt;
        }
    }
    if (result != LIBMTP_ERROR_NONE)
        count = 0;

    std::vector<std::unique_ptr<PooledDevice>> kept;
    for (int i = 0; i < count; ++i) {
        const LIBMTP_raw_device_t& raw = raws[i];
        // Bus and device number identify a device that stayed plugged in, so its handle, id and
        // storage list are carried over instead of opening it again.
        auto same = std::find_if(m_pool.begin(), m_pool.end(), [&](const auto& device) {
            return device->raw.bus_location == raw.bus_location && device->raw.devnum == raw.devnum;
        });
        if (same != m_pool.end()) {
            kept.push_back(std::move(*same));
            // Known devices leave m_pool as they move to kept, so what remains after the loop is
            // exactly the devices that are gone, and those are closed.
            m_pool.erase(same);
            continue;
        }
        auto device = std::make_unique<PooledDevice>();
        // A copy, because raws is freed when the scan ends while use may need the description
        // later.
        device->raw = raw;
        device->handle = LIBMTP_Open_Raw_Device_Uncached(&device->raw);
        if (!device->handle) {
            std::fprintf(stderr,
                         "[dazudoda] cannot open the MTP device %04x:%04x on USB bus %u, device %u; another "
                         "program (such as the desktop's own MTP mounter) may hold it, or USB access is denied\n",
                         unsigned(raw.device_entry.vendor_id), unsigned(raw.device_entry.product_id),
                         raw.bus_location, unsigned(raw.devnum));
            // A device that cannot be opened stays out of the pool, so the next scan tries it
            // afresh.
            continue;
        }
        char* serial = LIBMTP_Get_Serialnumber(device->handle);
        device->id = idFor(raw, serial ? serial : "");
        std::free(serial);
        kept.push_back(std::move(device));
    }
    for (auto& gone : m_pool)
        close(*gone);
    m_pool = std::move(kept);

    std::vector<DeviceRecord> devices;
    std::vector<int64_t> present;
    // A device whose storages cannot be read stays open in the pool but is left out of the result
    // and of m_present; a later scan tries it again.
    for (auto& device : m_pool) {
        if (!readStorages(*device))
            continue;
        devices.push_back(describe(*device));
        present.push_back(device->id);
    }
    m_present = std::move(present);
    return devices;
}

ListOutcome LibmtpBackend::listFiles(int64_t deviceId, uint32_t storageId, uint32_t parentId)
{
    PooledDevice* device = nullptr;
    LIBMTP_mtpdevice_t* handle = present(deviceId, &device);
    if (!handle || !hasStorage(*device, storageId))
        return DeviceUnreachable{};
    // The check below treats any entry on the stack as a failure of this listing, so older ones
    // have to go first.
    LIBMTP_Clear_Errorstack(handle);
    const uint32_t parent = isRootParent(parentId) ? LIBMTP_FILES_AND_FOLDERS_ROOT : parentId;
    LIBMTP_file_t* first = LIBMTP_Get_Files_And_Folders(handle, storageId, parent);
    std::string errors;
    // An empty folder also gives no entries; only the error stack tells a failure apart.
    if (LIBMTP_Get_Errorstack(handle)) {
        const bool gone = drainErrors(handle, &errors);
        // A failed listing may still have returned some entries, which are freed and not reported.
        for (LIBMTP_file_t* file = first; file;) {
            LIBMTP_file_t* next = file->next;
            LIBMTP_destroy_file_t(file);
            file = next;
        }
        if (gone)
            return DeviceUnreachable{};
        return ListFailure{"ListFailed", "Listing folder " + std::to_string(parentId) + " of storage " +
                                             std::to_string(storageId) + " failed: " + errors};
    }
    std::vector<FileRecord> files;
    for (LIBMTP_file_t* file = first; file;) {
        files.push_back({file->item_id, file->parent_id, file->storage_id, file->filename ? file->filename : "",
                         file->filesize, file->filetype == LIBMTP_FILETYPE_FOLDER,
                         static_cast<int64_t>(file->modificationdate)});
        LIBMTP_file_t* next = file->next;
        LIBMTP_destroy_file_t(file);
        file = next;
    }
    return files;
}

uint32_t LibmtpBackend::createFolder(int64_t deviceId, uint32_t storageId, uint32_t parentId, const std::string& name)
{
    if (!isSafeComponent(name))
        return 0;
    PooledDevice* device = nullptr;
    LIBMTP_mtpdevice_t* handle = present(deviceId, &device);
    if (!handle || !hasStorage(*device, storageId))
        return 0;
    // MTP lets a folder hold two objects of one name; the navigator's software does not expect it.
    if (nameTaken(handle, storageId, parentId, name) != false) {
        std::fprintf(stderr, "[dazudoda] cannot create folder \"%s\": the name is taken or the parent unreadable\n",
            name.c_str());
        return 0;
    }
    // libmtp takes the name as a non-const char*, so it gets a writable copy with its own
    // terminator.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    // libmtp names the top folder of a storage 0 when creating.
    const uint32_t id = LIBMTP_Create_Folder(handle, buffer.data(), isRootParent(parentId) ? 0 : parentId, storageId);
    if (id == 0)
        drainErrors(handle, nullptr);
    return id;
}

bool LibmtpBackend::deleteObject(int64_t deviceId, uint32_t objectId)
{
    LIBMTP_mtpdevice_t* handle = present(deviceId);
    // In MTP's delete operation the handle 0xFFFFFFFF stands for all objects, so passing it on
    // could empty the device.
    if (!handle || objectId == 0 || objectId == 0xFFFFFFFFu)
        return false;
    if (LIBMTP_Delete_Object(handle, objectId) != 0) {
        drainErrors(handle, nullptr);
        return false;
    }
    return true;
}

bool LibmtpBackend::downloadFile(
    int64_t deviceId, uint32_t objectId, const std::string& destinationPath, const TransferControl& control)
{
    LIBMTP_mtpdevice_t* handle = present(deviceId);
    if (!handle || control.cancelled())
        return false;
    DestinationFile destination(destinationPath);
    if (!destination.valid())
        return false;
    // The data goes to the partial path; commit is reached only after a complete transfer that was
    // not cancelled.
    if (LIBMTP_Get_File_To_File(handle, objectId, destination.partialPath().c_str(), progress, &control) != 0) {
        drainErrors(handle, nullptr);
        return false;
    }
    // A cancel can arrive after libmtp's last progress call, when the transfer still reports
    // success.
    if (control.cancelled())
        return false;
    return destination.commit();
}

// Checks the source first, then the device, the free space and the name, so that a refusal comes
// before anything is created on the device. The file keeps its own name: /tmp/maps/a.img is stored
// as a.img.
bool LibmtpBackend::uploadFile(int64_t deviceId, uint32_t storageId, uint32_t parentId, const std::string& sourcePath,
    const TransferControl& control)
{
    std::error_code error;
    const fs::path source(sourcePath);
    if (sourcePath.empty() || !fs::is_regular_file(fs::status(source, error)))
        return false;
    const uint64_t size = fs::file_size(source, error);
    const std::string name = source.filename().string();
    // error is looked at here because file_size reports failure through it, and size is then not
    // usable.
    if (error || !isSafeComponent(name))
        return false;
    PooledDevice* device = nullptr;
    LIBMTP_mtpdevice_t* handle = present(deviceId, &device);
    if (!handle || control.cancelled() || !hasStorage(*device, storageId))
        return false;
    // Free space as the device reports it now, not as at the scan.
    if (!readStorages(*device) || !hasStorage(*device, storageId))
        return false;
    for (LIBMTP_devicestorage_t* storage = handle->storage; storage; storage = storage->next) {
        // A file of exactly the free size passes: with 100 bytes free, 100 are accepted and 101
        // refused.
        if (storage->id == storageId && storage->FreeSpaceInBytes < size) {
            std::fprintf(stderr, "[dazudoda] cannot upload \"%s\": %llu bytes do not fit in the %llu bytes free\n",
                name.c_str(), static_cast<unsigned long long>(size),
                static_cast<unsigned long long>(storage->FreeSpaceInBytes));
            return false;
        }
    }
    if (nameTaken(handle, storageId, parentId, name) != false) {
        std::fprintf(
            stderr, "[dazudoda] cannot upload \"%s\": the name is taken or the parent unreadable\n", name.c_str());
        return false;
    }
    LIBMTP_file_t* file = LIBMTP_new_file_t();
    if (!file)
        return false;
    // LIBMTP_destroy_file_t frees the name with free, so it has to come from strdup. If that
    // fails, the send below is skipped and counts as failed.
    file->filename = strdup(name.c_str());
    file->filesize = size;
    file->filetype = LIBMTP_FILETYPE_UNKNOWN;
    file->parent_id = isRootParent(parentId) ? 0 : parentId;
    file->storage_id = storageId;
    // libmtp fills in the id once the device accepts the object, so a 0 left here afterwards means
    // there is nothing to remove.
    file->item_id = 0;
    const int result = file->filename ? LIBMTP_Send_File_From_File(handle, sourcePath.c_str(), file, progress, &control)
                                      : -1;
    // The object exists on the device from the moment its description was accepted, before any
    // data: a failed or cancelled transfer would leave a truncated file the navigator then reads.
    const uint32_t created = file->item_id;
    LIBMTP_destroy_file_t(file);
    if (result != 0) {
        drainErrors(handle, nullptr);
        if (created != 0 && created != 0xFFFFFFFFu && LIBMTP_Delete_Object(handle, created) != 0) {
            std::fprintf(
                stderr, "[dazudoda] cannot remove the incomplete upload \"%s\" (object %u)\n", name.c_str(), created);
            drainErrors(handle, nullptr);
        }
        return false;
    }
    return true;
}

// The storage is checked twice: against the list known so far, and against the new one, from which
// it may be missing, for instance after a memory card was taken out.
bool LibmtpBackend::refreshStorage(int64_t deviceId, uint32_t storageId)
{
    PooledDevice* device = nullptr;
    if (!present(deviceId, &device) || !hasStorage(*device, storageId) || !readStorages(*device))
        return false;
    return hasStorage(*device, storageId);
}

// Handles are opened uncached, so the state to renew is the storage list of the present devices.
// With none present the result is false.
bool LibmtpBackend::resetDeviceCache()
{
    bool any = false;
    bool ok = true;
    for (auto& device : m_pool) {
        if (std::find(m_present.begin(), m_present.end(), device->id) == m_present.end())
            continue;
        any = true;
        // readStorages stands before ok, so one device's failure does not keep the remaining ones
        // from being read again.
        ok = readStorages(*device) && ok;
    }
    return any && ok;
}

// Closes handles unused for at least kIdleLimit. Their entries stay in the pool and the ids stay
// valid, so the next call for such a device reopens it through use.
void LibmtpBackend::cleanupDevicePool()
{
    const auto now = std::chrono::steady_clock::now();
    for (auto& device : m_pool) {
        if (device->handle && now - device->lastUsed >= kIdleLimit)
            close(*device);
    }
}

} // namespace wl::engine
