#include "platform/HeapWarmup.h"

#include <QThreadPool>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <vector>

#include <unistd.h>

namespace wl {

namespace {

// Below the C library's smallest size for a block mapped on its own (128 KiB), so that every
// block comes from the heap and returns to it.
constexpr std::size_t kBlock = 96 * 1024;

// The block taken last stays taken for the life of the process: the others, once freed, join
// into one free stretch below it rather than into the heap's free end, which the allocator
// hands back to the system.
void* keeper = nullptr;

} // namespace

void warmHeapOnce(std::size_t bytes)
{
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    static std::atomic<bool> done { false };
    if (done.exchange(true) || bytes < 2 * kBlock)
        return;
    auto blocks = std::make_shared<std::vector<void*>>();
    blocks->reserve(bytes / kBlock);
    for (std::size_t taken = 0; taken + kBlock <= bytes; taken += kBlock) {
        void* block = std::malloc(kBlock);
        if (!block)
            break;
        blocks->push_back(block);
    }
    if (blocks->empty())
        return;
    keeper = blocks->back();
    blocks->pop_back();
    auto writeAndFree = [blocks] {
        const long page = ::sysconf(_SC_PAGESIZE);
        const std::size_t step = page > 0 ? std::size_t(page) : 4096;
        for (void* block : *blocks) {
            auto* bytes = static_cast<volatile char*>(block);
            for (std::size_t at = 0; at < kBlock; at += step)
                bytes[at] = 0;
            std::free(block);
        }
    };
    QThreadPool::globalInstance()->start(std::move(writeAndFree));
#else
    static_cast<void>(bytes);
    static_cast<void>(keeper);
#endif
}

} // namespace wl
