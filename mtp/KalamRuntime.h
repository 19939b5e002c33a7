#pragma once

#include "mtp/DiagnosticLog.h"
#include "mtp/DravonExport.h"
#include "mtp/KalamAPI.h"

#include <atomic>
#include <functional>
#include <mutex>

namespace dravon {

// The process's one engine library: how its table is obtained, whether Kalam_Init has
// run (`kalamInitialized`), and where diagnostics go. The app uses shared(); tests make
// their own over a fake table, so nothing in a test loads the real library or ends the
// process.
class DRAVON_EXPORT KalamRuntime {
public:
    // Returns a filled table or throws KalamLoadError.
    using Loader = std::function<KalamAPI()>;
    enum class OnLoadFailure {
        endProcess, // the app: the load error's text is the fatal message
        throwError, // tests: KalamLoadError reaches the bridge's maker
    };

    KalamRuntime(Loader loader, OnLoadFailure onFailure, LineSink log);
    KalamRuntime(const KalamRuntime&) = delete;
    KalamRuntime& operator=(const KalamRuntime&) = delete;

    // The runtime of the process: the engine library from KalamLibrary's default places,
    // fatal on failure, diagnostics to standard output.
    static KalamRuntime& shared();

    // A fresh table from the loader (each bridge looks its functions up again).
    KalamAPI loadAPI() const;

    // Calls Kalam_Init the first time only; a second bridge racing the first waits for it.
    void initializeOnce(const KalamAPI& api);
    bool isInitialized() const { return m_initialized.load(std::memory_order_acquire); }

    void log(const QString& line) const { m_log(line); }

private:
    Loader m_loader;
    OnLoadFailure m_onFailure;
    LineSink m_log;
    std::mutex m_initMutex;
    std::atomic_bool m_initialized{false};
};

} // namespace dravon
