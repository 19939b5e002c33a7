/*
 * Loads the engine library's function table on request and runs its initialiser once per runtime,
 * with the load failure policy applied in loadAPI().
 */
#include "mtp/KalamRuntime.h"

#include "mtp/KalamLibrary.h"

#include <QtGlobal>

namespace dravon {

KalamRuntime::KalamRuntime(Loader loader, OnLoadFailure onFailure, LineSink log)
    : m_loader(std::move(loader)), m_onFailure(onFailure), m_log(std::move(log))
{
}

KalamRuntime& KalamRuntime::shared()
{
    // The engine library is process-wide state by nature: one load, one Kalam_Init.
    static KalamRuntime runtime([] { return KalamLibrary::load(); }, OnLoadFailure::endProcess, standardOutputSink());
    return runtime;
}

KalamAPI KalamRuntime::loadAPI() const
{
    try {
        return m_loader();
    } catch (const KalamLoadError& error) {
        // The "%s" keeps any percent sign in the message from being read as a format.
        if (m_onFailure == OnLoadFailure::endProcess)
            qFatal("%s", error.what());
        throw;
    }
}

void KalamRuntime::initializeOnce(const KalamAPI& api)
{
    if (isInitialized())
        return;
    const std::lock_guard lock(m_initMutex);
    // Checked again under the lock, since another thread may have finished Kalam_Init while this
    // one waited.
    if (isInitialized())
        return;
    api.kalamInit();
    m_initialized.store(true, std::memory_order_release);
}

} // namespace dravon
