#pragma once

#include <QList>

#include <algorithm>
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
// large read takes. It is advice: where large pages are not to be had, nothing changes,
// and it never changes what the memory holds.
//
// The advice covers the block from the C library's 16-byte header in front of Qt's
// header to the end of the elements, widened to whole pages. The kernel backs with large
// pages only the 2 MiB-aligned stretches inside it. Best called while the list is still
// empty, before its pages are first written.
//
// Only for a list whose elements start at the front of its block: one that has grown at
// its end only, never prepended to or shortened at its front (Qt then moves the start).
// What becomes of the first large page of a fresh block, which the allocation has already
// mapped in small pages: turned into a large page at once (`collapse`), or left to be
// faulted in as it is, for a list whose pages another thread faults in ahead of it
// (collapsing zeroes a whole large page on the calling thread).
enum class FirstLargePage { collapse, leave };

template <typename T> void preferLargePages(QList<T>& list, FirstLargePage first = FirstLargePage::collapse)
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    // Qt puts its 16-byte array header right in front of the elements of this alignment.
    static_assert(sizeof(QArrayData) == 16);
    if constexpr (alignof(T) <= 16) {
        if (list.capacity() == 0)
            return;
        const auto elements = reinterpret_cast<std::uintptr_t>(list.constData());
        const std::uintptr_t begin = elements - sizeof(QArrayData) - 2 * sizeof(std::size_t);
        const std::uintptr_t end = elements + std::uintptr_t(list.capacity()) * sizeof(T);
        const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
        if (page == 0)
            return;
        const std::uintptr_t from = begin / page * page;
        const std::uintptr_t last = (end + page - 1) / page * page;
        if (::madvise(reinterpret_cast<void*>(from), last - from, MADV_HUGEPAGE) != 0)
            return;
        // The allocation has already written the headers, so the first large page of a
        // block that starts on one is mapped in small pages before the advice can act;
        // it is turned into a large page now, while the list is empty and the page holds
        // nothing but the headers.
        // (MADV_COLLAPSE, Linux 6.1; older kernels refuse it and nothing changes.)
        constexpr int collapse = 25;
        constexpr std::uintptr_t largePage = 2 * 1024 * 1024;
        if (first == FirstLargePage::collapse && list.isEmpty() && from % largePage == 0 && last - from >= largePage)
            ::madvise(reinterpret_cast<void*>(from), largePage, collapse);
    }
#else
    Q_UNUSED(list);
    Q_UNUSED(first);
#endif
}

namespace largelist {

// Large pages back only the 2 MiB-aligned stretches of memory, and the kernel places a
// new block of its own on such a boundary only when its length is a whole number of
// large pages. Qt grows a list to a power of two bytes, which with Qt's and the C
// library's headers makes each block a page longer than that: never aligned, so a list
// of 2 or 3 MB has no aligned stretch at all. Past `from` bytes a large list therefore
// moves to blocks of exactly a whole number of large pages.
inline constexpr qsizetype largePage = 2 * 1024 * 1024;
inline constexpr qsizetype from = 512 * 1024;
// From this block size on a list grows as Qt grows it: the C library remaps a block this
// large to its new size without copying (moving to a new block would need the old and the
// new one at once), and the advice on the whole of it lets the kernel use large pages in
// all of it but the ends.
inline constexpr qsizetype remapFrom = 4 * 1024 * 1024;
// Qt's header (16 bytes) and the two bytes it adds to every block, and the C library's
// size field (8 bytes) rounded up to its 16-byte granule: a request this much shorter
// than a whole number of pages is served by a block of exactly that many pages.
inline constexpr qsizetype blockOverhead = 16 + 2 + 24;

} // namespace largelist

// Makes room for at least `count` elements in a list, in a block of a whole number of
// large pages advised to use them when that is `largelist::from` bytes or more (see
// largelist above and preferLargePages); a smaller list just reserves `count`. The
// elements move to the new block; a list that shares them with a copy leaves the copy
// as it was.
template <typename T>
void reserveLargeList(QList<T>& list, qsizetype count, FirstLargePage first = FirstLargePage::collapse)
{
    if (count <= list.capacity())
        return;
    const qsizetype bytes = count * qsizetype(sizeof(T));
    if (bytes < largelist::from) {
        list.reserve(count);
        return;
    }
    const qsizetype pages = (bytes + largelist::blockOverhead + largelist::largePage - 1) / largelist::largePage;
    QList<T> larger;
    larger.reserve((pages * largelist::largePage - largelist::blockOverhead) / qsizetype(sizeof(T)));
    // Advised while only the headers are written, so that the elements land in large pages.
    preferLargePages(larger, first);
    larger.append(std::move(list));
    list = std::move(larger);
}

// Builds an element in place at the end of a list that may grow to many megabytes and is
// only ever appended to. A small list grows as emplaceBack() grows it. A full list past a
// few hundred kilobytes moves to a new block of a whole number of large pages at least
// twice as large (see reserveLargeList): the elements written from then on cost a page
// fault per 2 MiB instead of per 4 KiB. Past a few megabytes it grows as emplaceBack()
// grows it again, each new block advised (see largelist::remapFrom). The list ends with at
// most one large page it did not need (2 MiB), and room it never wrote, which takes no
// memory. A list reserved with room enough (reserveLargeList) never moves.
//
// The arguments must not refer to elements of the list itself.
template <typename T, typename... Args> T& emplaceInLargeList(QList<T>& list, Args&&... args)
{
    const qsizetype capacityBefore = list.capacity();
    const qsizetype bytes = capacityBefore * qsizetype(sizeof(T));
    if (list.size() == capacityBefore && bytes >= largelist::from && bytes < largelist::remapFrom) {
        reserveLargeList(list, 2 * capacityBefore + 1);
        return list.emplaceBack(std::forward<Args>(args)...);
    }
    T& element = list.emplaceBack(std::forward<Args>(args)...);
    if (list.capacity() != capacityBefore && bytes >= largelist::remapFrom)
        preferLargePages(list);
    return element;
}

// Appends a value to a list that may grow to many megabytes (see emplaceInLargeList).
// `value` must not be an element of the list itself.
template <typename T, typename Value> void appendToLargeList(QList<T>& list, Value&& value)
{
    emplaceInLargeList(list, std::forward<Value>(value));
}

} // namespace wl
