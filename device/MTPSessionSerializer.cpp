#include "device/MTPSessionSerializer.h"

#include <QFuture>
#include <QPromise>

namespace wl {

MTPSessionSerializer::MTPSessionSerializer()
    : m_tail(QtFuture::makeReadyFuture())
{
}

std::shared_ptr<MTPSessionSerializer> MTPSessionSerializer::shared()
{
    static const std::shared_ptr<MTPSessionSerializer> instance = std::make_shared<MTPSessionSerializer>();
    return instance;
}

QFuture<void> MTPSessionSerializer::chainGate()
{
    QFuture<void> previous = m_tail;
    // The gate only waits: whatever the previous gate did, this one completes without error.
    QFuture<void> gate = previous.then([] {}).onFailed([] {});
    m_tail = gate;
    return gate;
}

int MTPSessionSerializer::addFailureListener(FailureListener listener)
{
    const int key = ++m_nextListenerKey;
    m_failureListeners.emplace(key, std::move(listener));
    return key;
}

void MTPSessionSerializer::removeFailureListener(int key)
{
    m_failureListeners.erase(key);
}

void MTPSessionSerializer::reportFailure()
{
    // A listener may add or remove listeners: the ones of this moment are called.
    const std::map<int, FailureListener> listeners = m_failureListeners;
    for (const auto& [key, listener] : listeners) {
        if (m_failureListeners.contains(key))
            listener();
    }
}

} // namespace wl
