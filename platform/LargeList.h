#pragma once

#include <QList>

#include <cstddef>
#include <cstdint>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace wl {

// Asks the kernel to back the whole 2 MiB-aligned stretches of a block with large pages.
// A list of a long ride's points is written once from front to back; in 4 KiB pages
// every 4 KiB of it costs a page fault on first write, which on a busy (or virtual)
// machine is most of the time a large read takes. It is advice: where large pages are
// not to be had, nothing changes.
inline void preferLargePages(const void* data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t largePage = 2 * 1024 * 1024;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (start + largePage - 1) & ~(largePage - 1);
    const std::uintptr_t end = (start + bytes) & ~(largePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}

// Appends to a list that may grow to many megabytes. The list grows as append() grows it
// (a list of a relocatable type is reallocated, and a large block is then remapped, not
// copied); each time its block has grown past a few large pages, the block is advised to
// use them (see preferLargePages).
template <typename T, typename Value> void appendToLargeList(QList<T>& list, Value&& value)
{
    const qsizetype capacityBefore = list.capacity();
    list.append(std::forward<Value>(value));
    constexpr qsizetype adviseFrom = qsizetype(4 * 1024 * 1024 / sizeof(T));
    if (list.capacity() != capacityBefore && list.capacity() >= adviseFrom)
        preferLargePages(list.constData(), std::size_t(list.capacity()) * sizeof(T));
}

} // namespace wl
