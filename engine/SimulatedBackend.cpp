/*
 * Serves the back-end calls from an ordinary folder: a description file names the devices,
 * storages and scripted faults, and the entries in each storage's folder act as the device's
 * objects. A typical call starts a log entry, reads the description afresh, checks the device
 * against the latest scan, waits out a scripted delay, applies faults, does the file work and ends
 * in finish(). A scan has to come first, because it fills m_present, which the lookups consult.
 * Object ids live in m_objects, one table per device, filled by listing, creating and uploading,
 * so deleting or downloading needs an id from one of those.
 */
#include "engine/SimulatedBackend.h"

#include "engine/DestinationFile.h"
#include "engine/SafeName.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include <sys/stat.h>

namespace wl::engine {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Cancellation is checked between chunks, so this bounds how much is still copied after a cancel.
constexpr std::size_t kChunkSize = 256 * 1024;

// Microseconds on the steady clock: lets a test see that calls never overlapped.
int64_t nowMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// The start time is taken here, so reading the description and the scripted delay both count
// towards the logged duration.
json operation(const char* name)
{
    return json{{"op", name}, {"started", nowMicroseconds()}};
}

// A storage root has the empty relative path, so "Maps" in the root stays "Maps" and "a.bin" below
// it becomes "Maps/a.bin". A leading slash would make the path absolute, and appending that to the
// storage folder would replace the folder instead of extending it.
std::string joinRelative(const std::string& parent, const std::string& name)
{
    return parent.empty() ? name : parent + "/" + name;
}

} // namespace

// The log takes its folder from m_folder, not from the moved-from parameter, so m_folder has to be
// initialised before m_log.
SimulatedBackend::SimulatedBackend(fs::path folder) : m_folder(std::move(folder)), m_log(m_folder) {}

// On failure this has already finished the entry, so callers just return; calling finish() again
// would log the call twice.
std::optional<SimulatedDescription> SimulatedBackend::load(json& entry)
{
    auto loaded = SimulatedDescription::load(m_folder);
    if (auto* reason = std::get_if<std::string>(&loaded)) {
        std::fprintf(stderr, "[dazudoda] simulated device: %s\n", reason->c_str());
        finish(entry, false, "failed", *reason);
        return std::nullopt;
    }
    return std::get<SimulatedDescription>(std::move(loaded));
}

// Hands ok back so that a caller can log and return in one statement. Callers that return an id
// write "finish(...), 0" instead, where the comma drops the bool and yields 0.
bool SimulatedBackend::finish(json& entry, bool ok, const std::string& result, const std::string& reason)
{
    entry["result"] = result;
    entry["ended"] = nowMicroseconds();
    if (!reason.empty())
        entry["reason"] = reason;
    m_log.record(entry);
    return ok;
}

fs::path SimulatedBackend::storageFolder(const SimulatedStorage& storage) const
{
    return m_folder / storage.folder;
}

// Judged by the latest scan, not by the description: a device newly added there stays unusable
// until a scan has reported it.
bool SimulatedBackend::isPresent(int64_t device) const
{
    return std::find(m_present.begin(), m_present.end(), device) != m_present.end();
}

// A null device in the result means absent, unplugged or without that storage. The pointers lead
// into the description passed in, so it must outlive the result; callers keep it as a local for
// the whole call.
SimulatedBackend::StorageRef SimulatedBackend::presentStorage(
    const SimulatedDescription& description, int64_t device, uint32_t storageId) const
{
    if (!isPresent(device) || description.faults.unplugged)
        return {};
    for (const SimulatedDevice& candidate : description.devices) {
        if (candidate.id != device)
            continue;
        for (const SimulatedStorage& storage : candidate.storages) {
            if (storage.id == storageId)
                return { &candidate, &storage };
        }
    }
    return {};
}

// Turns an id into a path on disk. The owner must be a non-null result of presentStorage(). The id
// may also name a file, as resolveObject() relies on, so a caller that needs a folder has to check
// isFolder.
std::optional<SimulatedBackend::ObjectRef> SimulatedBackend::resolveParent(const StorageRef& owner,
                                                                           uint32_t parentId) const
{
    if (isRootParent(parentId)) {
        const fs::path path = storageFolder(*owner.storage);
        std::error_code error;
        // symlink_status() does not follow links, so a storage folder that is itself a link is
        // refused.
        if (!fs::is_directory(fs::symlink_status(path, error)))
            return std::nullopt;
        return ObjectRef{owner, {}, path, owner.storage->folder, true};
    }
    auto table = m_objects.find(owner.device->id);
    if (table == m_objects.end())
        return std::nullopt;
    auto location = table->second.find(parentId);
    // An id counts only on its own storage: one listed on storage 1 is refused when passed
    // together with storage 2.
    if (!location || location->storageId != owner.storage->id)
        return std::nullopt;
    const fs::path path = storageFolder(*owner.storage) / location->relativePath;
    std::error_code error;
    const auto status = fs::symlink_status(path, error);
    // The table can outlast the file, for instance when someone removes it from the folder by
    // hand, so the disk has the last word.
    if (error || !fs::exists(status))
        return std::nullopt;
    return ObjectRef{owner, location->relativePath, path, path.filename().string(), fs::is_directory(status)};
}

// The caller names no storage, so the table supplies it first; presentStorage() then confirms that
// the device and that storage are still there.
std::optional<SimulatedBackend::ObjectRef> SimulatedBackend::resolveObject(
    const SimulatedDescription& description, int64_t device, uint32_t objectId) const
{
    auto table = m_objects.find(device);
    if (table == m_objects.end())
        return std::nullopt;
    auto location = table->second.find(objectId);
    if (!location)
        return std::nullopt;
    const StorageRef owner = presentStorage(description, device, location->storageId);
    if (!owner.device)
        return std::nullopt;
    auto object = resolveParent(owner, objectId);
    if (!object)
        return std::nullopt;
    const auto status = fs::symlink_status(object->path);
    // Only folders and regular files are objects. Links, pipes and the like are refused here just
    // as listFiles() leaves them out.
    if (!fs::is_directory(status) && !fs::is_regular_file(status))
        return std::nullopt;
    return object;
}

// A description that cannot be loaded counts as not pulled. Only the unplugged flag is used from
// this second read; the other faults of a call stay as they were when it began.
bool SimulatedBackend::pulledMeanwhile() const
{
    // The description is read again: a test pulls the navigator while a call waits out its delay.
    const auto now = SimulatedDescription::load(m_folder);
    const auto* description = std::get_if<SimulatedDescription>(&now);
    return description && description->faults.unplugged;
}

// Records the unplugging in the description file itself, so it lasts: later scans report no
// devices and later lookups fail until the flag is cleared there. If the file cannot be parsed,
// nothing is changed.
void SimulatedBackend::pull() const
{
    const fs::path file = m_folder / SimulatedDescription::kFileName;
    json document;
    {
        std::ifstream in(file);
        // With exceptions off, bad JSON gives a discarded value, which is tested below. Editing
        // the raw document keeps everything else that stands in it.
        document = json::parse(in, nullptr, false);
    }
    if (document.is_discarded() || !document.is_object())
        return;
    document["faults"]["unplugged"] = true;
    // Replaced whole: a reader never meets half a description.
    const fs::path staged = m_folder / (std::string(SimulatedDescription::kFileName) + ".pulled");
    {
        // The inner block closes the stream before the rename, so buffered text has left the
        // stream by the time the file takes its final name.
        std::ofstream out(staged, std::ios::trunc);
        out << document.dump(2);
        if (!out)
            return;
    }
    std::error_code error;
    fs::rename(staged, file, error);
}

// Sleeps in slices of at most 10 ms so that a cancel is noticed quickly: a delay of 25 ms becomes
// about 10, 10 and 5. With a null control the wait cannot be cut short. An early return looks like
// a full wait, so callers must ask cancelled() again.
void SimulatedBackend::wait(int64_t milliseconds, const TransferControl* control)
{
    using namespace std::chrono;
    const auto until = steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (steady_clock::now() < until) {
        if (control && control->cancelled())
            return;
        std::this_thread::sleep_for(std::min<steady_clock::duration>(10ms, until - steady_clock::now()));
    }
}

// On false, reason is set and a partly written file may remain at the target. Both callers
// therefore copy to a DestinationFile's partial path and call commit() only after true.
bool SimulatedBackend::copyFile(const fs::path& from, const fs::path& to, const TransferControl& control,
                                std::string& reason)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    if (!in || !out) {
        reason = "cannot open the files of the transfer";
        return false;
    }
    std::vector<char> buffer(kChunkSize);
    // The last, short read puts the stream into a failed state, yet gcount() still tells how much
    // arrived, so those bytes are written before the loop ends. A file of 600 KiB is copied as
    // 256, 256 and 88 KiB.
    while (in) {
        if (control.cancelled()) {
            reason = "cancelled";
            return false;
        }
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::streamsize got = in.gcount();
        if (got > 0 && !out.write(buffer.data(), got)) {
            reason = "cannot write " + to.string();
            return false;
        }
    }
    // Reaching the end also sets the fail bit, so only the bad bit marks a true read error.
    if (in.bad()) {
        reason = "cannot read " + from.string();
        return false;
    }
    // Buffered bytes may meet a full disk only now; without the flush and the test, a truncated
    // copy would count as a success.
    out.flush();
    if (!out) {
        reason = "cannot write " + to.string();
        return false;
    }
    return true;
}

// Nothing means that the scan failed, an empty vector that it worked and found no device. Callers
// must keep the two apart.
std::optional<std::vector<DeviceRecord>> SimulatedBackend::scan()
{
    json entry = operation("scan");
    entry.update(json{{"scan", ++m_scans}});
    auto description = load(entry);
    if (!description) {
        // Without a readable description no device stays present, so calls on a device fail until
        // a later scan succeeds.
        m_present.clear();
        return std::nullopt;
    }
    wait(description->faults.delayFor("scan"), nullptr);
    // A scripted scan failure leaves m_present alone, so devices from the scan before remain
    // usable.
    if (description->faults.scanFails) {
        finish(entry, false, "fault");
        return std::nullopt;
    }
    if (description->faults.unplugged) {
        m_present.clear();
        entry["devices"] = 0;
        finish(entry, true, "ok");
        return std::vector<DeviceRecord> {};
    }
    std::vector<DeviceRecord> devices;
    std::vector<int64_t> present;
    for (const SimulatedDevice& device : description->devices) {
        // The counter rises on every scan, failed ones included. A device with appearsOnScan 3 is
        // skipped while the counter is 1 or 2 and reported from 3 on.
        if (device.appearsOnScan > m_scans)
            continue;
        DeviceRecord record { device.id, device.name, device.manufacturer, device.model, device.serialNumber, {},
            device.mtpVersion, device.deviceVersion, device.vendorExtension, device.vendorId };
        for (const SimulatedStorage& storage : device.storages) {
            std::error_code error;
            if (!fs::is_directory(fs::symlink_status(storageFolder(storage), error))) {
                const std::string reason = "storage folder " + storageFolder(storage).string() + " is missing";
                std::fprintf(stderr, "[dazudoda] simulated device: %s\n", reason.c_str());
                // One missing storage folder fails the whole scan, including devices already
                // collected, and leaves none present.
                m_present.clear();
                finish(entry, false, "failed", reason);
                return std::nullopt;
            }
            record.storages.push_back({storage.id, storage.description, storage.freeSpace, storage.maxCapacity});
        }
        present.push_back(device.id);
        devices.push_back(std::move(record));
    }
    m_present = std::move(present);
    entry["devices"] = devices.size();
    finish(entry, true, "ok");
    return devices;
}

// DeviceUnreachable means that the device or storage is gone, ListFailure that only this folder
// could not be listed. A file's id given as the parent is an InvalidParent failure.
ListOutcome SimulatedBackend::listFiles(int64_t device, uint32_t storageId, uint32_t parentId)
{
    json entry = operation("list");
    entry.update(json { { "device", device }, { "storageId", storageId }, { "parentId", parentId } });
    auto description = load(entry);
    if (!description)
        return DeviceUnreachable {};
    const StorageRef owner = presentStorage(*description, device, storageId);
    if (!owner.device) {
        finish(entry, false, "failed", "the device is not present or has no such storage");
        return DeviceUnreachable {};
    }
    auto parent = resolveParent(owner, parentId);
    if (!parent || !parent->isFolder) {
        const std::string message = "No folder with id " + std::to_string(parentId) + " on storage " +
                                    std::to_string(storageId);
        finish(entry, false, "failed", message);
        return ListFailure{"InvalidParent", message};
    }
    entry["name"] = parent->name;
    const SimulatedFaults& faults = description->faults;
    wait(faults.delayFor("list"), nullptr);
    if (pulledMeanwhile()) {
        finish(entry, false, "failed", "the device was unplugged");
        return DeviceUnreachable {};
    }
    // Both list faults go by the folder's name; for a storage root that is the name of the
    // storage's folder, as resolveParent() sets it.
    if (SimulatedFaults::names(faults.listNull, parent->name)) {
        finish(entry, false, "fault", "device unreachable");
        return DeviceUnreachable{};
    }
    if (SimulatedFaults::names(faults.listError, parent->name)) {
        const std::string message = "Listing \"" + parent->name + "\" failed";
        finish(entry, false, "fault", message);
        return ListFailure{"ListFailed", message};
    }

    // One lstat per entry gives kind, size and time; a navigator has neither links nor special
    // files, and a link could lead outside the storage, so those are left out.
    struct Child {
        std::string name;
        struct stat facts;
    };
    std::vector<Child> children;
    std::error_code error;
    // The error_code forms keep an unreadable folder from throwing; the error ends the loop and is
    // reported after it.
    for (fs::directory_iterator it(parent->path, error), end; !error && it != end; it.increment(error)) {
        Child child{it->path().filename().string(), {}};
        // The hidden file of an upload under way, or of one whose process died before it
        // ended, is no object of the navigator's.
        if (DestinationFile::isStagedName(child.name))
            continue;
        if (::lstat(it->path().c_str(), &child.facts) != 0)
            continue; // removed while listing
        if (S_ISDIR(child.facts.st_mode) || S_ISREG(child.facts.st_mode))
            children.push_back(std::move(child));
    }
    // Entries read before the error are dropped, since a partial listing would look complete.
    if (error) {
        const std::string message = "Cannot read folder \"" + parent->name + "\": " + error.message();
        finish(entry, false, "failed", message);
        return ListFailure{"ListFailed", message};
    }
    // Directory order differs between file systems. Sorting makes the listing repeatable, and also
    // the order in which ids are asked for. Names compare by bytes, so "Zoo" comes before "apple".
    std::sort(children.begin(), children.end(), [](const Child& a, const Child& b) { return a.name < b.name; });

    std::vector<FileRecord> files;
    files.reserve(children.size());
    for (const Child& child : children) {
        FileRecord file;
        // Asking for the id also enters the object's location in the table, where later calls look
        // it up.
        file.id = m_objects[device].idFor(storageId, joinRelative(parent->relativePath, child.name));
        // Objects directly in a storage report parent 0, whichever root id the caller passed.
        file.parentId = parent->relativePath.empty() ? 0 : parentId;
        file.storageId = storageId;
        file.name = child.name;
        file.isFolder = S_ISDIR(child.facts.st_mode);
        // The size passes through the faults, so the listed size may differ from the bytes on
        // disk.
        file.size = file.isFolder ? 0 : faults.listedSize(child.name, static_cast<uint64_t>(child.facts.st_size));
        file.modTime = static_cast<int64_t>(child.facts.st_mtim.tv_sec);
        files.push_back(std::move(file));
    }
    entry["count"] = files.size();
    finish(entry, true, "ok");
    return files;
}

// Returns the new folder's id, or 0 for every failure; the reason is found only in the log.
uint32_t SimulatedBackend::createFolder(int64_t device, uint32_t storageId, uint32_t parentId, const std::string& name)
{
    json entry = operation("createFolder");
    entry.update(json { { "device", device }, { "storageId", storageId }, { "parentId", parentId }, { "name", name } });
    auto description = load(entry);
    if (!description)
        return 0;
    const StorageRef owner = presentStorage(*description, device, storageId);
    if (!owner.device)
        return finish(entry, false, "failed", "the device is not present or has no such storage"), 0;
    auto parent = resolveParent(owner, parentId);
    if (!parent || !parent->isFolder)
        return finish(entry, false, "failed", "no such parent folder"), 0;
    // Checked before the name is joined to a path: ".." would lead out of the parent folder.
    if (!isSafeComponent(name))
        return finish(entry, false, "failed", "not a usable folder name"), 0;
    wait(description->faults.delayFor("createFolder"), nullptr);
    if (pulledMeanwhile())
        return finish(entry, false, "failed", "the device was unplugged"), 0;
    if (SimulatedFaults::names(description->faults.createFolderFails, name))
        return finish(entry, false, "fault"), 0;
    const fs::path path = parent->path / name;
    std::error_code error;
    // Links are not followed, so even a dangling link counts as a name in use.
    if (fs::exists(fs::symlink_status(path, error)))
        return finish(entry, false, "failed", "an object of that name exists"), 0;
    // create_directory() returns false without an error when the folder already exists, so both
    // results are tested; this catches a folder made since the check above.
    if (!fs::create_directory(path, error) || error)
        return finish(entry, false, "failed", "cannot create " + path.string()), 0;
    const uint32_t id = m_objects[device].idFor(storageId, joinRelative(parent->relativePath, name));
    entry["objectId"] = id;
    finish(entry, true, "ok");
    return id;
}

bool SimulatedBackend::deleteObject(int64_t device, uint32_t objectId)
{
    json entry = operation("delete");
    entry.update(json { { "device", device }, { "objectId", objectId } });
    auto description = load(entry);
    if (!description)
        return false;
    auto object = resolveObject(*description, device, objectId);
    // An empty relative path would mean the storage root, and deleting that would remove the whole
    // storage folder.
    if (!object || object->relativePath.empty())
        return finish(entry, false, "failed", "no such object on the device");
    entry["name"] = object->name;
    wait(description->faults.delayFor("delete"), nullptr);
    if (pulledMeanwhile())
        return finish(entry, false, "failed", "the device was unplugged");
    if (SimulatedFaults::names(description->faults.deleteFails, object->name))
        return finish(entry, false, "fault");
    // Removing something that has vanished during the wait sets no error, so the delete then
    // counts as done.
    std::error_code error;
    if (object->isFolder)
        fs::remove_all(object->path, error);
    else
        fs::remove(object->path, error);
    // A folder delete that fails partway may have removed some children. Their ids stay in the
    // table, but resolveParent() finds them missing on disk.
    if (error)
        return finish(entry, false, "failed", error.message());
    // Forgotten only after the disk delete succeeded, so a failed delete can be tried again with
    // the same id.
    m_objects[device].forget(object->owner.storage->id, object->relativePath);
    return finish(entry, true, "ok");
}

bool SimulatedBackend::downloadFile(
    int64_t device, uint32_t objectId, const std::string& destinationPath, const TransferControl& control)
{
    json entry = operation("download");
    entry.update(json { { "device", device }, { "objectId", objectId }, { "destination", destinationPath } });
    auto description = load(entry);
    if (!description)
        return false;
    auto object = resolveObject(*description, device, objectId);
    if (!object || object->isFolder)
        return finish(entry, false, "failed", "no such file on the device");
    entry["name"] = object->name;
    // Decided before a DestinationFile exists, so a scripted failure does not touch the
    // destination.
    if (SimulatedFaults::names(description->faults.downloadFails, object->name))
        return finish(entry, false, "fault");
    DestinationFile destination(destinationPath);
    if (!destination.valid())
        return finish(entry, false, "failed", "unusable destination path");
    wait(description->faults.delayFor("download"), &control);
    // Cancellation is asked first, so a call that was both cancelled and unplugged during the wait
    // is logged as cancelled.
    if (!control.cancelled() && pulledMeanwhile())
        return finish(entry, false, "failed", "the device was unplugged");
    std::string reason;
    if (control.cancelled() || !copyFile(object->path, destination.partialPath(), control, reason)) {
        // copyFile() also returns false for a cancel, so the control is asked again to choose
        // between "cancelled" and "failed".
        if (control.cancelled())
            return finish(entry, false, "cancelled");
        return finish(entry, false, "failed", reason);
    }
    // From here on a cancel has no effect: the copy is complete and is moved into place.
    if (!destination.commit())
        return finish(entry, false, "failed", "cannot move the file into place");
    return finish(entry, true, "ok");
}

// Leaves what a broken upload would show in later listings. For a source of 1000 bytes of which
// 300 arrive, the file has 300 bytes, or with "declared" 1000 bytes, the last 700 of them zero. It
// is written straight under its final name, since a staged name would be hidden from listings. An
// existing object is left as it is.
void SimulatedBackend::leaveCutUpload(const SimulatedFaults& faults, const fs::path& source, const fs::path& target)
{
    using Listing = SimulatedFaults::CutUploadListing;
    std::error_code error;
    if (faults.pulledUploadListed == Listing::none || fs::exists(fs::symlink_status(target, error)))
        return;
    std::ifstream in(source, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t size = bytes.size();
    // The minimum keeps resize() from padding: if 1500 bytes are scripted to arrive from a source
    // of 1000, all 1000 are kept.
    bytes.resize(std::min<uint64_t>(faults.pulledUploadArrives, size));
    if (faults.pulledUploadListed == Listing::declared)
        bytes.resize(size, '\0');
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// The new object takes the source's file name. Nothing is overwritten: an object of that name
// makes the upload fail.
bool SimulatedBackend::uploadFile(int64_t device, uint32_t storageId, uint32_t parentId, const std::string& sourcePath,
    const TransferControl& control)
{
    json entry = operation("upload");
    entry.update(
        json { { "device", device }, { "storageId", storageId }, { "parentId", parentId }, { "source", sourcePath } });
    auto description = load(entry);
    if (!description)
        return false;
    const StorageRef owner = presentStorage(*description, device, storageId);
    if (!owner.device)
        return finish(entry, false, "failed", "the device is not present or has no such storage");
    auto parent = resolveParent(owner, parentId);
    if (!parent || !parent->isFolder)
        return finish(entry, false, "failed", "no such parent folder");
    const fs::path source(sourcePath);
    std::error_code error;
    // Unlike objects on the simulated device, the source may be a link, because status() follows
    // it.
    if (sourcePath.empty() || !fs::is_regular_file(fs::status(source, error)))
        return finish(entry, false, "failed", "the source is not a file");
    const std::string name = source.filename().string();
    entry["name"] = name;
    if (!isSafeComponent(name))
        return finish(entry, false, "failed", "not a usable file name");
    if (SimulatedFaults::names(description->faults.uploadFails, name))
        return finish(entry, false, "fault");
    const fs::path target = parent->path / name;
    // This comes before the checks for an existing object and free space, and skips the delay. The
    // leftover is written first, then the device is marked unplugged; the log says "failed", as
    // for any other unplugging.
    if (SimulatedFaults::names(description->faults.pullOnUpload, name)) {
        leaveCutUpload(description->faults, source, target);
        pull();
        return finish(entry, false, "failed", "the device was unplugged");
    }
    if (fs::exists(fs::symlink_status(target, error)))
        return finish(entry, false, "failed", "an object of that name exists");
    const uint64_t size = fs::file_size(source, error);
    if (error)
        return finish(entry, false, "failed", "cannot read the size of the source");
    // Compared with the free space in the description loaded for this call; a file of exactly that
    // size still fits.
    if (size > owner.storage->freeSpace)
        return finish(entry, false, "failed", "not enough free space");
    // The partial file is staged under a name that listFiles() skips, so an upload under way is
    // not listed.
    DestinationFile destination(target.string());
    if (!destination.valid())
        return finish(entry, false, "failed", "cannot write into the parent folder");
    wait(description->faults.delayFor("upload"), &control);
    if (!control.cancelled() && pulledMeanwhile())
        return finish(entry, false, "failed", "the device was unplugged");
    std::string reason;
    if (control.cancelled() || !copyFile(source, destination.partialPath(), control, reason)) {
        if (control.cancelled())
            return finish(entry, false, "cancelled");
        return finish(entry, false, "failed", reason);
    }
    if (!destination.commit())
        return finish(entry, false, "failed", "cannot move the file into place");
    // The id is asked for only after the commit, so a failed or cancelled upload enters nothing in
    // the table.
    entry["objectId"] = m_objects[device].idFor(storageId, joinRelative(parent->relativePath, name));
    return finish(entry, true, "ok");
}

// There is no cached listing to renew, since listFiles() reads the disk each time; the call only
// checks the storage, waits and applies its fault.
bool SimulatedBackend::refreshStorage(int64_t device, uint32_t storageId)
{
    json entry = operation("refresh");
    entry.update(json { { "device", device }, { "storageId", storageId } });
    auto description = load(entry);
    if (!description)
        return false;
    const StorageRef owner = presentStorage(*description, device, storageId);
    if (!owner.device)
        return finish(entry, false, "failed", "the device is not present or has no such storage");
    wait(description->faults.delayFor("refresh"), nullptr);
    if (description->faults.refreshFails)
        return finish(entry, false, "fault");
    return finish(entry, true, "ok");
}

// Leaves m_present and m_objects as they are, so ids handed out earlier still work afterwards.
bool SimulatedBackend::resetDeviceCache()
{
    json entry = operation("reset");
    auto description = load(entry);
    if (!description)
        return false;
    // The call names no device, so one device from the latest scan is enough.
    if (m_present.empty() || description->faults.unplugged)
        return finish(entry, false, "failed", "no device present");
    wait(description->faults.delayFor("reset"), nullptr);
    if (description->faults.resetFails)
        return finish(entry, false, "fault");
    return finish(entry, true, "ok");
}

// No handles are held open here, so the call is only logged. It does not read the description and
// succeeds even when that is broken.
void SimulatedBackend::cleanupDevicePool()
{
    json entry = operation("cleanupDevicePool");
    finish(entry, true, "ok");
}

// Can arrive while another call runs, so it touches no member but m_log, whose record() takes a
// lock. It only notes the request; transfers learn of a cancel through their TransferControl.
void SimulatedBackend::noteCancel(const std::string& taskId)
{
    // Not serialised with the other calls: recorded without an end time.
    json entry = operation("cancel");
    entry["taskId"] = taskId;
    m_log.record(entry);
}

} // namespace wl::engine
