/*
 * Replaces the libmtp functions with an in-memory version, so that code calling libmtp can be
 * tested without hardware. Tests fill FakeLibmtp::instance() with devices, storages and objects,
 * and the extern "C" functions read and change that same data. Opening a device allocates a real
 * libmtp handle and records its bus and device number, by which later calls find the fake device
 * again. Most failures are reported as in libmtp, by a return value plus an entry on the handle's
 * error stack. Flags and hooks on the fakes trigger refusals, broken transfers and cancellation.
 */
#include "FakeLibmtp.h"

#include <libmtp.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unordered_map>

namespace wl::test {

namespace {

// Which fake device an open handle stands for: its position at opening, found again by bus
// location so that the test may change the list between calls.
std::unordered_map<LIBMTP_mtpdevice_t*, std::pair<uint32_t, uint8_t>>& handles()
{
    static std::unordered_map<LIBMTP_mtpdevice_t*, std::pair<uint32_t, uint8_t>> map;
    return map;
}

// Searches the list anew on each call and keeps no pointer to a device in the handle map. The
// result is null for a handle that is not open, or when the test has taken the device off the
// list.
FakeMtpDevice* deviceOf(LIBMTP_mtpdevice_t* handle)
{
    auto it = handles().find(handle);
    if (it == handles().end())
        return nullptr;
    for (FakeMtpDevice& device : FakeLibmtp::instance().devices) {
        if (device.bus == it->second.first && device.devnum == it->second.second)
            return &device;
    }
    return nullptr;
}

// Appends at the end, so the stack reads from oldest to newest. The entry and its text come from
// calloc and strdup because LIBMTP_Clear_Errorstack releases both with free; the zeroed next
// pointer ends the list.
void pushError(LIBMTP_mtpdevice_t* handle, LIBMTP_error_number_t number, const char* text)
{
    auto* error = static_cast<LIBMTP_error_t*>(std::calloc(1, sizeof(LIBMTP_error_t)));
    error->errornumber = number;
    error->error_text = strdup(text);
    LIBMTP_error_t** tail = &handle->errorstack;
    while (*tail)
        tail = &(*tail)->next;
    *tail = error;
}

// The device, or null with a USB error on the stack when it is gone.
FakeMtpDevice* reachable(LIBMTP_mtpdevice_t* handle)
{
    FakeMtpDevice* device = deviceOf(handle);
    if (!device || device->unplugged) {
        pushError(handle, LIBMTP_ERROR_USB_LAYER, "fake: the device is gone");
        return nullptr;
    }
    return device;
}

void freeStorages(LIBMTP_mtpdevice_t* handle)
{
    for (LIBMTP_devicestorage_t* storage = handle->storage; storage;) {
        // The next pointer must be read before its node is freed.
        LIBMTP_devicestorage_t* next = storage->next;
        std::free(storage->StorageDescription);
        std::free(storage);
        storage = next;
    }
    // Without this reset, a later LIBMTP_Get_Storage or LIBMTP_Release_Device would free the same
    // nodes again.
    handle->storage = nullptr;
}

// Folder 0 stands for the root of a storage and has no object of its own, so only the storage has
// to exist. Any other id must be a folder, not a file, and must lie on the storage asked for.
bool isFolderOn(const FakeMtpDevice& device, uint32_t storage, uint32_t folder)
{
    if (folder == 0)
        return std::any_of(
            device.storages.begin(), device.storages.end(), [&](const FakeMtpStorage& s) { return s.id == storage; });
    auto it = device.objects.find(folder);
    return it != device.objects.end() && it->second.folder && it->second.storage == storage;
}

void removeTree(FakeMtpDevice& device, uint32_t id)
{
    // The ids are collected before anything is deleted, because the recursive calls erase from the
    // very map being walked here.
    std::vector<uint32_t> children;
    for (const auto& [child, object] : device.objects) {
        if (object.parent == id)
            children.push_back(child);
    }
    for (uint32_t child : children)
        removeTree(device, child);
    device.objects.erase(id);
}

} // namespace

// Does not look for an object of the same name, so a folder can hold duplicates; count() lets a
// test detect them.
uint32_t FakeMtpDevice::add(uint32_t storage, uint32_t parent, const std::string& name, bool folder, std::string data)
{
    const uint32_t id = nextObject++;
    objects[id] = FakeMtpObject { parent, storage, name, folder, std::move(data) };
    return id;
}

// Walks the path one component at a time from the root, and returns 0 when a component is missing.
// For "A/B" the first pass takes characters 0 to 1 and finds "A", then start becomes 2 and "B" is
// sought with "A" as parent; start is then 4, past the size of 3, and the loop ends. A trailing
// slash adds an empty component, which matches only an object with an empty name.
uint32_t FakeMtpDevice::find(uint32_t storage, const std::string& path) const
{
    uint32_t parent = 0;
    std::size_t start = 0;
    while (start <= path.size()) {
        // Without a further slash, find() gives npos, and min() turns that into the end of the
        // path.
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string component = path.substr(start, end - start);
        uint32_t found = 0;
        for (const auto& [id, object] : objects) {
            if (object.storage == storage && object.parent == parent && object.name == component) {
                found = id;
                break;
            }
        }
        if (found == 0)
            return 0;
        parent = found;
        start = end + 1;
    }
    return parent;
}

int FakeMtpDevice::count(uint32_t storage, uint32_t parent, const std::string& name) const
{
    int n = 0;
    for (const auto& [id, object] : objects)
        n += object.storage == storage && object.parent == parent && object.name == name;
    return n;
}

FakeLibmtp& FakeLibmtp::instance()
{
    static FakeLibmtp fake;
    return fake;
}

// openHandles and the handle map are left as they are, so a handle that is still open keeps
// counting until it is released.
void FakeLibmtp::reset()
{
    devices.clear();
    sendCalls = 0;
    midTransfer = nullptr;
}

} // namespace wl::test

using wl::test::FakeLibmtp;
using wl::test::FakeMtpDevice;

extern "C" {

void LIBMTP_Init(void)
{
}

// With no devices, the caller gets an error code, a null list and a count of 0. Otherwise the
// array is the caller's to free. Unplugged devices are still listed; only opening them fails.
LIBMTP_error_number_t LIBMTP_Detect_Raw_Devices(LIBMTP_raw_device_t** devices, int* count)
{
    const auto& fakes = FakeLibmtp::instance().devices;
    *count = 0;
    *devices = nullptr;
    if (fakes.empty())
        return LIBMTP_ERROR_NO_DEVICE_ATTACHED;
    *devices = static_cast<LIBMTP_raw_device_t*>(std::calloc(fakes.size(), sizeof(LIBMTP_raw_device_t)));
    for (std::size_t i = 0; i < fakes.size(); ++i) {
        (*devices)[i].device_entry.vendor_id = fakes[i].vendorId;
        (*devices)[i].device_entry.product_id = fakes[i].productId;
        (*devices)[i].bus_location = fakes[i].bus;
        (*devices)[i].devnum = fakes[i].devnum;
    }
    *count = static_cast<int>(fakes.size());
    return LIBMTP_ERROR_NONE;
}

LIBMTP_mtpdevice_t* LIBMTP_Open_Raw_Device_Uncached(LIBMTP_raw_device_t* raw)
{
    for (const FakeMtpDevice& device : FakeLibmtp::instance().devices) {
        if (device.bus == raw->bus_location && device.devnum == raw->devnum && !device.unplugged) {
            // A zeroed handle starts with an empty storage list and an empty error stack, which
            // the other functions here rely on.
            auto* handle = static_cast<LIBMTP_mtpdevice_t*>(std::calloc(1, sizeof(LIBMTP_mtpdevice_t)));
            wl::test::handles()[handle] = { device.bus, device.devnum };
            // Balanced by the decrement in LIBMTP_Release_Device, so a test can check that each
            // opened handle was released.
            ++FakeLibmtp::instance().openHandles;
            return handle;
        }
    }
    return nullptr;
}

void LIBMTP_Release_Device(LIBMTP_mtpdevice_t* handle)
{
    // Both lists hang off the handle and must be freed before it. The map entry goes as well, or a
    // later handle at the same address could be taken for this one.
    wl::test::freeStorages(handle);
    LIBMTP_Clear_Errorstack(handle);
    wl::test::handles().erase(handle);
    --FakeLibmtp::instance().openHandles;
    std::free(handle);
}

LIBMTP_error_t* LIBMTP_Get_Errorstack(LIBMTP_mtpdevice_t* handle)
{
    return handle->errorstack;
}

void LIBMTP_Clear_Errorstack(LIBMTP_mtpdevice_t* handle)
{
    for (LIBMTP_error_t* error = handle->errorstack; error;) {
        LIBMTP_error_t* next = error->next;
        std::free(error->error_text);
        std::free(error);
        error = next;
    }
    handle->errorstack = nullptr;
}

// Returns a copy that the caller frees. Like the manufacturer and model queries, it uses
// deviceOf() and not reachable(), so it still answers for an unplugged device and pushes no error.
char* LIBMTP_Get_Serialnumber(LIBMTP_mtpdevice_t* handle)
{
    const FakeMtpDevice* device = wl::test::deviceOf(handle);
    return device ? strdup(device->serialNumber.c_str()) : nullptr;
}

char* LIBMTP_Get_Manufacturername(LIBMTP_mtpdevice_t* handle)
{
    const FakeMtpDevice* device = wl::test::deviceOf(handle);
    return device ? strdup(device->manufacturer.c_str()) : nullptr;
}

char* LIBMTP_Get_Modelname(LIBMTP_mtpdevice_t* handle)
{
    const FakeMtpDevice* device = wl::test::deviceOf(handle);
    return device ? strdup(device->model.c_str()) : nullptr;
}

char* LIBMTP_Get_Friendlyname(LIBMTP_mtpdevice_t*)
{
    // Null here means that the device reports no friendly name, so callers have to cope without
    // one.
    return nullptr;
}

char* LIBMTP_Get_Deviceversion(LIBMTP_mtpdevice_t*)
{
    return strdup("7.20");
}

int LIBMTP_Get_Storage(LIBMTP_mtpdevice_t* handle, int const)
{
    const FakeMtpDevice* device = wl::test::reachable(handle);
    if (!device)
        return -1;
    // The list is rebuilt on every call, so pointers into the previous one end here. An
    // unreachable device returns earlier and leaves the old list in place.
    wl::test::freeStorages(handle);
    LIBMTP_devicestorage_t* previous = nullptr;
    for (const auto& fake : device->storages) {
        auto* storage = static_cast<LIBMTP_devicestorage_t*>(std::calloc(1, sizeof(LIBMTP_devicestorage_t)));
        storage->id = fake.id;
        storage->MaxCapacity = fake.maxCapacity;
        storage->FreeSpaceInBytes = fake.freeSpace;
        storage->StorageDescription = strdup(fake.description.c_str());
        // Links the nodes both ways in the order of the fake's storages; the first one has no
        // predecessor and becomes the head on the handle.
        storage->prev = previous;
        if (previous)
            previous->next = storage;
        else
            handle->storage = storage;
        previous = storage;
    }
    return 0;
}

LIBMTP_file_t* LIBMTP_new_file_t(void)
{
    return static_cast<LIBMTP_file_t*>(std::calloc(1, sizeof(LIBMTP_file_t)));
}

void LIBMTP_destroy_file_t(LIBMTP_file_t* file)
{
    if (!file)
        return;
    std::free(file->filename);
    std::free(file);
}

// Null means either an empty folder or a failure, and only the error stack tells them apart. The
// caller owns the returned list and must free every node.
LIBMTP_file_t* LIBMTP_Get_Files_And_Folders(LIBMTP_mtpdevice_t* handle, uint32_t const storage, uint32_t const parent)
{
    const FakeMtpDevice* device = wl::test::reachable(handle);
    if (!device)
        return nullptr;
    // Objects directly below a storage record parent 0, so libmtp's root constant is translated
    // before the comparison.
    const uint32_t folder = parent == LIBMTP_FILES_AND_FOLDERS_ROOT ? 0 : parent;
    if (!wl::test::isFolderOn(*device, storage, folder)) {
        wl::test::pushError(handle, LIBMTP_ERROR_GENERAL, "fake: no such folder");
        return nullptr;
    }
    // The refusal goes by folder name and cannot apply to the root, which has none. The check
    // above has established that the object exists, so at() will not throw.
    if (folder != 0 && device->listFailsIn.contains(device->objects.at(folder).name)) {
        wl::test::pushError(handle, LIBMTP_ERROR_GENERAL, "fake: the device refused the listing");
        return nullptr;
    }
    LIBMTP_file_t* first = nullptr;
    // The tail points at the link to fill next, first the head and then each node's next, so the
    // first entry needs no special case.
    LIBMTP_file_t** tail = &first;
    for (const auto& [id, object] : device->objects) {
        if (object.storage != storage || object.parent != folder)
            continue;
        LIBMTP_file_t* file = LIBMTP_new_file_t();
        file->item_id = id;
        file->parent_id = object.parent;
        file->storage_id = object.storage;
        file->filename = strdup(object.name.c_str());
        file->filesize = object.data.size();
        file->filetype = object.folder ? LIBMTP_FILETYPE_FOLDER : LIBMTP_FILETYPE_UNKNOWN;
        file->modificationdate = 1700000000;
        *tail = file;
        tail = &file->next;
    }
    return first;
}

// Here the root is given as parent 0. LIBMTP_FILES_AND_FOLDERS_ROOT is not translated as it is for
// listings, but looked up as an ordinary object id. A name that already exists is accepted and
// gives a second folder with a new id.
uint32_t LIBMTP_Create_Folder(LIBMTP_mtpdevice_t* handle, char* name, uint32_t parent, uint32_t storage)
{
    FakeMtpDevice* device = wl::test::reachable(handle);
    if (!device)
        return 0;
    if (!wl::test::isFolderOn(*device, storage, parent)) {
        wl::test::pushError(handle, LIBMTP_ERROR_GENERAL, "fake: no such parent folder");
        return 0;
    }
    return device->add(storage, parent, name, true);
}

int LIBMTP_Delete_Object(LIBMTP_mtpdevice_t* handle, uint32_t id)
{
    FakeMtpDevice* device = wl::test::reachable(handle);
    if (!device)
        return -1;
    if (!device->objects.contains(id)) {
        wl::test::pushError(handle, LIBMTP_ERROR_GENERAL, "fake: no such object");
        return -1;
    }
    // Deleting a folder takes everything below it along.
    wl::test::removeTree(*device, id);
    return 0;
}

// Copies in two halves with a pause between them for the test's hook and the progress callback.
// With 5 bytes, 2 are written, the callback hears 2 of 5, and the other 3 follow. A non-zero
// answer cancels, and the partial file stays on disk for the caller to deal with.
int LIBMTP_Get_File_To_File(LIBMTP_mtpdevice_t* handle, uint32_t const id, char const* const path,
    LIBMTP_progressfunc_t const callback, void const* const data)
{
    const FakeMtpDevice* device = wl::test::reachable(handle);
    if (!device)
        return -1;
    auto it = device->objects.find(id);
    if (it == device->objects.end() || it->second.folder) {
        wl::test::pushError(handle, LIBMTP_ERROR_GENERAL, "fake: no such file");
        return -1;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string& bytes = it->second.data;
    const std::size_t half = bytes.size() / 2;
    out.write(bytes.data(), static_cast<std::streamsize>(half));
    // The hook runs before the callback, so a cancellation it requests can already be seen by that
    // callback. The device and the object's bytes are used again afterwards, so the hook must not
    // remove either.
    if (FakeLibmtp::instance().midTransfer)
        FakeLibmtp::instance().midTransfer();
    if (callback && callback(half, bytes.size(), data) != 0) {
        wl::test::pushError(handle, LIBMTP_ERROR_CANCELLED, "fake: cancelled");
        return -1;
    }
    out.write(bytes.data() + half, static_cast<std::streamsize>(bytes.size() - half));
    // A path that could not be opened, or a failed write, leaves the stream in a failed state and
    // gives -1, without an entry on the error stack.
    return out ? 0 : -1;
}

int LIBMTP_Send_File_From_File(LIBMTP_mtpdevice_t* handle, char const* const path, LIBMTP_file_t* const filedata,
    LIBMTP_progressfunc_t const callback, void const* const data)
{
    // Counted before any check, so refused attempts are included.
    ++FakeLibmtp::instance().sendCalls;
    FakeMtpDevice* device = wl::test::reachable(handle);
    if (!device)
        return -1;
    if (!wl::test::isFolderOn(*device, filedata->storage_id, filedata->parent_id)) {
        wl::test::pushError(handle, LIBMTP_ERROR_GENERAL, "fake: no such parent folder");
        return -1;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string bytes { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    // The object exists once its description is sent; the data follows.
    const std::string name = filedata->filename ? filedata->filename : "";
    // The new id is handed back through filedata before anything can fail, so after an error the
    // caller still knows which partial object to delete.
    filedata->item_id = device->add(filedata->storage_id, filedata->parent_id, name, false);
    const std::size_t half = bytes.size() / 2;
    // From here until the end, the object holds only the first half of its data. A planned failure
    // or a cancellation returns with it in that state, and nothing is rolled back.
    device->objects[filedata->item_id].data = bytes.substr(0, half);
    if (device->sendFailsAfterCreating.contains(name)) {
        wl::test::pushError(handle, LIBMTP_ERROR_GENERAL, "fake: the data transfer failed");
        return -1;
    }
    if (FakeLibmtp::instance().midTransfer)
        FakeLibmtp::instance().midTransfer();
    if (callback && callback(half, bytes.size(), data) != 0) {
        wl::test::pushError(handle, LIBMTP_ERROR_CANCELLED, "fake: cancelled");
        return -1;
    }
    // Only a completed transfer replaces the half with the full content.
    device->objects[filedata->item_id].data = bytes;
    return 0;
}

} // extern "C"
