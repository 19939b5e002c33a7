#pragma once

#include <QList>

#include <cstddef>
#include <cstdint>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace wl {

// Asks the kernel to back a large list's block with 2 MiB pages. A list of a long ride's
// points is written once from front to back; in 4 KiB pages every 4 KiB of it costs a
// page fault on first write, which on a busy (or virtual) machine is most of the time a
// large read takes. It is advice: where large pages are not to be had, nothing changes.
//
// The advice must cover the block's whole mapping. The C library maps a block this large
// on its own and grows it by remapping, which only works while the block is one mapping;
// advice on a part of it would split it, and the next growth would copy every element.
// So the block is advised only when it is recognisably such a mapping: from the
// library's 16-byte header in front of the allocation to the end of its usable size, both
// on page boundaries.
//
// Only for a list whose elements start at the front of its block: one that has grown at
// its end only, never prepended to or shortened at its front (Qt then moves the start).
template <typename T> void preferLargePages(QList<T>& list)
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    // Qt puts its 16-byte array header right in front of the elements of this alignment.
    static_assert(sizeof(QArrayData) == 16);
    if constexpr (alignof(T) <= 16) {
        if (list.capacity() == 0)
            return;
        const auto header = reinterpret_cast<std::uintptr_t>(list.constData()) - sizeof(QArrayData);
        const std::uintptr_t begin = header - 2 * sizeof(std::size_t);
        const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
        // Checked before the block is handed to the library: only a block mapped on its
        // own starts its header on a page boundary.
        if (page == 0 || begin % page != 0)
            return;
        const std::uintptr_t end = header + malloc_usable_size(reinterpret_cast<void*>(header));
        if (end % page == 0)
            ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
#else
    Q_UNUSED(list);
#endif
}

// Appends to a list that may grow to many megabytes and is only ever appended to. The
// list grows as append() grows it (a list of a relocatable type is reallocated, and a
// large block is then remapped, not copied); each time its block has grown past a few
// large pages, it is advised to use them (see preferLargePages).
template <typename T, typename Value> void appendToLargeList(QList<T>& list, Value&& value)
{
    const qsizetype capacityBefore = list.capacity();
    list.append(std::forward<Value>(value));
    constexpr qsizetype adviseFrom = qsizetype(4 * 1024 * 1024 / sizeof(T));
    if (list.capacity() != capacityBefore && list.capacity() >= adviseFrom)
        preferLargePages(list);
}

} // namespace wl
