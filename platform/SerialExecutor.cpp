#include "platform/SerialExecutor.h"

namespace wl {

SerialExecutor::SerialExecutor(const QString& name)
{
    m_pool.setMaxThreadCount(1);
    m_pool.setObjectName(name);
    // Keep the worker alive between jobs so that a burst of operations stays on one thread.
    m_pool.setExpiryTimeout(-1);
}

SerialExecutor::~SerialExecutor()
{
    m_pool.waitForDone();
}

void SerialExecutor::waitForIdle()
{
    m_pool.waitForDone();
}

} // namespace wl
