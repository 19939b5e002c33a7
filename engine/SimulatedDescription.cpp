/*
 * Turns the JSON text in the device folder into a checked SimulatedDescription and answers lookups
 * on its scripted faults. load() parses the text and has readDevice() build the main device and
 * each additional one, with readStorage() for their storages and readFaults() for the fault
 * switches. The readers report bad input by throwing DescriptionError, which load() catches along
 * with the JSON library's exceptions and returns as text, so a caller gets either a complete
 * description or a reason. Checks that span several storages run last, once all devices are read.
 */
#include "engine/SimulatedDescription.h"

#include <fnmatch.h>

#include "engine/SafeName.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace wl::engine {

namespace {

using nlohmann::json;

// Thrown while reading; turned into the reason load() returns.
struct DescriptionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The returned reference points into `object`, so it is valid only while that JSON value lives.
// `where` leads the error text, so that the reason says which device or storage is at fault.
const json& member(const json& object, const char* key, const std::string& where)
{
    auto it = object.find(key);
    if (it == object.end())
        throw DescriptionError(where + ": missing \"" + key + "\"");
    return *it;
}

std::string requireString(const json& object, const char* key, const std::string& where)
{
    const json& value = member(object, key, where);
    if (!value.is_string())
        throw DescriptionError(where + ": \"" + key + "\" must be a string");
    return value.get<std::string>();
}

std::string optionalString(const json& object, const char* key, const std::string& where, std::string fallback)
{
    return object.contains(key) ? requireString(object, key, where) : fallback;
}

// The parser stores -1 as signed and 5.0 as floating point, so both are refused, as is an integer
// too big for 64 bits, which it reads as floating point. Callers pass the `max` of their target
// type or range, which makes their narrowing casts lossless.
uint64_t requireUnsigned(const json& value, const std::string& what, uint64_t max)
{
    if (!value.is_number_unsigned() && !(value.is_number_integer() && value.get<int64_t>() >= 0))
        throw DescriptionError(what + " must be a whole number of at least 0");
    const uint64_t number = value.get<uint64_t>();
    if (number > max)
        throw DescriptionError(what + " is too large");
    return number;
}

// An absent key means false, but a present one has to be a real boolean: null, 0 or "true" is an
// error.
bool optionalBool(const json& object, const char* key, const std::string& where)
{
    auto it = object.find(key);
    if (it == object.end())
        return false;
    if (!it->is_boolean())
        throw DescriptionError(where + ": \"" + key + "\" must be true or false");
    return it->get<bool>();
}

// An absent key gives an empty set, which names() matches with nothing. Repeated names collapse
// into one.
std::set<std::string> optionalNames(const json& object, const char* key)
{
    std::set<std::string> names;
    auto it = object.find(key);
    if (it == object.end())
        return names;
    if (!it->is_array())
        throw DescriptionError(std::string("faults: \"") + key + "\" must be an array of names");
    for (const json& name : *it) {
        if (!name.is_string())
            throw DescriptionError(std::string("faults: \"") + key + "\" must be an array of names");
        names.insert(name.get<std::string>());
    }
    return names;
}

SimulatedStorage readStorage(const json& object, const std::string& where)
{
    if (!object.is_object())
        throw DescriptionError(where + " must be an object");
    SimulatedStorage storage;
    // The bound keeps 0xFFFFFFFF out as well as anything wider than 32 bits; 0 passes
    // requireUnsigned() and needs its own check.
    const uint64_t id = requireUnsigned(member(object, "id", where), where + ": \"id\"", 0xFFFFFFFEu);
    if (id == 0)
        throw DescriptionError(where + ": \"id\" must not be 0");
    storage.id = static_cast<uint32_t>(id);
    storage.description = requireString(object, "description", where);
    storage.folder = requireString(object, "folder", where);
    if (!isSafeComponent(storage.folder))
        throw DescriptionError(where + ": \"folder\" must be one folder name inside the device folder");
    const uint64_t max = std::numeric_limits<uint64_t>::max();
    storage.maxCapacity = requireUnsigned(member(object, "maxCapacity", where), where + ": \"maxCapacity\"", max);
    storage.freeSpace = requireUnsigned(member(object, "freeSpace", where), where + ": \"freeSpace\"", max);
    return storage;
}

SimulatedDevice readDevice(const json& object, int64_t id, const std::string& where)
{
    if (!object.is_object())
        throw DescriptionError(where + " must be an object");
    SimulatedDevice device;
    device.id = id;
    device.name = requireString(object, "name", where);
    device.manufacturer = requireString(object, "manufacturer", where);
    device.model = requireString(object, "model", where);
    device.serialNumber = requireString(object, "serialNumber", where);
    device.mtpVersion = optionalString(object, "mtpVersion", where, "1.0");
    device.deviceVersion = optionalString(object, "deviceVersion", where, "");
    device.vendorExtension = optionalString(object, "vendorExtension", where, "microsoft.com: 1.0");
    // On a const JSON object, operator[] requires that the key exists, so contains() has to come
    // first. Without the key the struct's default stays in place.
    if (object.contains("vendorId"))
        device.vendorId = static_cast<uint16_t>(requireUnsigned(object["vendorId"], where + ": \"vendorId\"", 0xFFFF));
    if (object.contains("appearsOnScan")) {
        const uint64_t scan = requireUnsigned(object["appearsOnScan"], where + ": \"appearsOnScan\"", 1000000);
        // Scan 0 is taken as 1, so both values mean present from the first scan.
        device.appearsOnScan = static_cast<int64_t>(scan == 0 ? 1 : scan);
    }
    const json& storages = member(object, "storages", where);
    if (!storages.is_array())
        throw DescriptionError(where + ": \"storages\" must be an array");
    // Positions in messages count from 1: the first storage of the second device is reported as
    // "device 2 storage 1".
    for (std::size_t i = 0; i < storages.size(); ++i)
        device.storages.push_back(readStorage(storages[i], where + " storage " + std::to_string(i + 1)));
    return device;
}

SimulatedFaults readFaults(const json& object)
{
    SimulatedFaults faults;
    if (!object.is_object())
        throw DescriptionError("\"faults\" must be an object");
    faults.scanFails = optionalBool(object, "scanFails", "faults");
    faults.listError = optionalNames(object, "listError");
    faults.listNull = optionalNames(object, "listNull");
    faults.downloadFails = optionalNames(object, "downloadFails");
    faults.uploadFails = optionalNames(object, "uploadFails");
    faults.createFolderFails = optionalNames(object, "createFolderFails");
    faults.deleteFails = optionalNames(object, "deleteFails");
    faults.refreshFails = optionalBool(object, "refreshFails", "faults");
    faults.resetFails = optionalBool(object, "resetFails", "faults");
    faults.unplugged = optionalBool(object, "unplugged", "faults");
    faults.pullOnUpload = optionalNames(object, "pullOnUpload");
    // The limit is the signed maximum although the field is unsigned, so the value also fits a
    // signed 64-bit integer.
    if (object.contains("pulledUploadArrives"))
        faults.pulledUploadArrives = requireUnsigned(
            object.at("pulledUploadArrives"), "faults: \"pulledUploadArrives\"", std::numeric_limits<int64_t>::max());
    // "none" needs no branch of its own because the field already starts as that; any other
    // unknown word is an error.
    const std::string listed = optionalString(object, "pulledUploadListed", "faults", "none");
    if (listed == "arrived")
        faults.pulledUploadListed = SimulatedFaults::CutUploadListing::arrived;
    else if (listed == "declared")
        faults.pulledUploadListed = SimulatedFaults::CutUploadListing::declared;
    else if (listed != "none")
        throw DescriptionError("faults: \"pulledUploadListed\" must be \"none\", \"arrived\" or \"declared\"");
    if (auto delays = object.find("delayMilliseconds"); delays != object.end()) {
        if (!delays->is_object())
            throw DescriptionError("faults: \"delayMilliseconds\" must be an object");
        // delayFor() answers 0 for an operation it doesn't find, so a misspelt key would silently
        // have no effect; it is refused here instead.
        static const std::set<std::string> operations{"scan",     "list",   "createFolder", "delete",
                                                      "download", "upload", "refresh",      "reset"};
        for (const auto& [operation, value] : delays->items()) {
            if (!operations.contains(operation))
                throw DescriptionError("faults: unknown operation \"" + operation + "\" in \"delayMilliseconds\"");
            faults.delayMilliseconds[operation] = static_cast<int64_t>(requireUnsigned(
                value, "faults: delay of \"" + operation + "\"", SimulatedDescription::kMaxDelayMilliseconds));
        }
    }
    if (auto sizes = object.find("listedSizes"); sizes != object.end()) {
        if (!sizes->is_object())
            throw DescriptionError("faults: \"listedSizes\" must be an object");
        for (const auto& [name, value] : sizes->items())
            faults.listedSizes[name] = requireUnsigned(
                value, "faults: listed size of \"" + name + "\"", std::numeric_limits<uint64_t>::max());
    }
    return faults;
}

} // namespace

// The exact lookup comes first, so an entry always matches itself, even if it holds pattern
// characters. Only entries with "*" or "?" reach fnmatch(), whose result 0 means a match; there,
// brackets are special too: "[ab]*.trip" matches "b1.trip", while "[ab].trip" matches only that
// literal name.
bool SimulatedFaults::names(const std::set<std::string>& list, const std::string& name)
{
    if (list.contains(name))
        return true;
    for (const std::string& pattern : list) {
        if (pattern.find_first_of("*?") != std::string::npos && ::fnmatch(pattern.c_str(), name.c_str(), 0) == 0)
            return true;
    }
    return false;
}

// The map is walked in key order and the first match wins, not the closest one. With "*.trip" at 5
// and "a.trip" at 1000, "*" sorts before "a", so "a.trip" is listed with 5 bytes. A name without a
// match keeps its own size.
uint64_t SimulatedFaults::listedSize(const std::string& name, uint64_t size) const
{
    for (const auto& [pattern, listed] : listedSizes) {
        if (names({ pattern }, name))
            return listed;
    }
    return size;
}

int64_t SimulatedFaults::delayFor(const std::string& operation) const
{
    auto it = delayMilliseconds.find(operation);
    return it == delayMilliseconds.end() ? 0 : it->second;
}

std::variant<SimulatedDescription, std::string> SimulatedDescription::load(const std::filesystem::path& folder)
{
    const std::filesystem::path path = folder / kFileName;
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return "cannot read " + path.string();
    std::stringstream buffer;
    // An empty file leaves the buffer empty; parsing that throws, so it ends as a returned reason
    // like other malformed text.
    buffer << stream.rdbuf();
    try {
        const json root = json::parse(buffer.str());
        SimulatedDescription description;
        // readDevice() refuses a root that isn't an object, so the lookups on the root below it
        // can rely on one.
        description.devices.push_back(readDevice(root, 1, "device"));
        if (auto more = root.find("additionalDevices"); more != root.end()) {
            if (!more->is_array())
                throw DescriptionError("\"additionalDevices\" must be an array");
            for (std::size_t i = 0; i < more->size(); ++i) {
                // The main device has id 1, so the entry at index 0 gets id 2. The ids follow the
                // order in the file, and reordering the entries changes them.
                const auto id = static_cast<int64_t>(i + 2);
                description.devices.push_back(readDevice((*more)[i], id, "device " + std::to_string(id)));
            }
        }
        // Faults are read from the root only and apply to the description as a whole; a "faults"
        // key inside an additional device is ignored.
        if (auto faults = root.find("faults"); faults != root.end())
            description.faults = readFaults(*faults);
        // Two devices may well have the same storage ids (65537 is nearly every device's first);
        // one device may not.
        std::set<std::string> folders;
        for (const SimulatedDevice& device : description.devices) {
            std::set<uint32_t> storageIds;
            for (const SimulatedStorage& storage : device.storages) {
                if (!storageIds.insert(storage.id).second)
                    throw DescriptionError("device " + std::to_string(device.id) + ": storage id "
                        + std::to_string(storage.id) + " is used twice");
                // This set outlives the device loop, unlike the ids: two storages on one folder
                // would share the same files on disk, even if they belong to different devices.
                if (!folders.insert(storage.folder).second)
                    throw DescriptionError("storage folder \"" + storage.folder + "\" is used twice");
            }
        }
        return description;
    } catch (const DescriptionError& error) {
        return path.string() + ": " + error.what();
    } catch (const json::exception& error) {
        return path.string() + ": " + error.what();
    }
}

} // namespace wl::engine
