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

} // namespace wl
