#include "platform/SerialExecutor.h"

#include "platform/ApplicationEnd.h"

namespace wl {

SerialExecutor::SerialExecutor(const QString& name)
{
    m_pool.setMaxThreadCount(1);
    m_pool.setObjectName(name);
    // Keep the worker alive between jobs so that a burst of operations stays on one thread.
    m_pool.setExpiryTimeout(-1);
    // The end of the application waits for what the service was doing: a write is written
    // whole, and nothing of it still runs when the application cleans up.
    drainWhileAlive(&m_pool);
}

SerialExecutor::~SerialExecutor()
{
    // Once the end no longer waits for it: it may be waiting right now.
    forgetAtEnd(&m_pool);
    m_pool.waitForDone();
}

void SerialExecutor::waitForIdle()
{
    m_pool.waitForDone();
}

} // namespace wl
