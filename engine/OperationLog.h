#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <mutex>

namespace wl::engine {

// The simulated device's record of every call it served, for tests and for anyone trying the
// app without a navigator: one JSON object per line in "operations.log" beside "device.json",
// written when the call ends, e.g.
//   {"op":"download","objectId":104,"name":"Home.trip","result":"ok","started":...,"ended":...}
// "result" is "ok", "failed" (with a "reason"), "fault" (a scripted fault) or "cancelled";
// "started" and "ended" are steady-clock microseconds.
class OperationLog {
public:
    static constexpr const char* kFileName = "operations.log";

    explicit OperationLog(std::filesystem::path folder);
    void record(const nlohmann::json& entry);

private:
    std::filesystem::path m_path;
    std::mutex m_mutex;
};

} // namespace wl::engine
