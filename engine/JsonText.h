#pragma once

#include "engine/EngineRecords.h"

#include <string>
#include <vector>

namespace wl::engine {

// The texts Dravon decodes. Text that is not valid UTF-8 (names from a device or a disk) is
// written with U+FFFD in place of the bad bytes, so the JSON stays valid.
std::string devicesJson(const std::vector<DeviceRecord>& devices);
std::string filesJson(const std::vector<FileRecord>& files);
std::string listFailureJson(const ListFailure& failure);

} // namespace wl::engine
