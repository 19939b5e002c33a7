/*
 * Appends each entry to a file as one line of JSON. The mutex covers opening, writing and
 * flushing, so entries from different threads never mix within a line.
 */
#include "engine/OperationLog.h"

#include <cstdio>
#include <fstream>

namespace wl::engine {

OperationLog::OperationLog(std::filesystem::path folder) : m_path(std::move(folder) / kFileName) {}

void OperationLog::record(const nlohmann::json& entry)
{
    // Invalid UTF-8 is replaced, because dump() would otherwise throw.
    const std::string line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::lock_guard lock(m_mutex);
    std::ofstream stream(m_path, std::ios::app | std::ios::binary);
    stream << line;
    stream.flush();
    if (!stream)
        std::fprintf(stderr, "[dazudoda] cannot write the operation log %s\n", m_path.c_str());
}

} // namespace wl::engine
