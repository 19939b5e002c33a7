#include "engine/JsonText.h"

#include <nlohmann/json.hpp>

namespace wl::engine {

namespace {

using nlohmann::json;

std::string dump(const json& value)
{
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

json storageJson(const StorageRecord& storage)
{
    return json{{"id", storage.id},
                {"description", storage.description},
                {"freeSpace", storage.freeSpace},
                {"maxCapacity", storage.maxCapacity}};
}

} // namespace

std::string devicesJson(const std::vector<DeviceRecord>& devices)
{
    json array = json::array();
    for (const DeviceRecord& device : devices) {
        json storages = json::array();
        for (const StorageRecord& storage : device.storages)
            storages.push_back(storageJson(storage));
        array.push_back(json{{"id", device.id},
                             {"name", device.name},
                             {"manufacturer", device.manufacturer},
                             {"model", device.model},
                             {"serialNumber", device.serialNumber},
                             {"storage", std::move(storages)},
                             {"mtpSupport",
                              json{{"mtpVersion", device.mtpVersion},
                                   {"deviceVersion", device.deviceVersion},
                                   {"vendorExtension", device.vendorExtension}}}});
    }
    return dump(array);
}

std::string filesJson(const std::vector<FileRecord>& files)
{
    json array = json::array();
    for (const FileRecord& file : files) {
        array.push_back(json{{"id", file.id},
                             {"parentId", file.parentId},
                             {"storageId", file.storageId},
                             {"name", file.name},
                             {"size", file.size},
                             {"isFolder", file.isFolder},
                             {"modTime", file.modTime}});
    }
    return dump(array);
}

std::string listFailureJson(const ListFailure& failure)
{
    return dump(json{{"error", failure.error}, {"message", failure.message}});
}

} // namespace wl::engine
