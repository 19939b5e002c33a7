#pragma once

#include "platform/LargeList.h"

#include <QList>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace wl {

// Faults in, on a thread of its own, the pages of memory that one thread is about to
// write for the first time. A fresh page costs a fault and the kernel's zeroing of it on
// first write, which on a virtual machine can take longer than filling the page does:
// faulted in ahead, the writing thread finds it ready.
//
// Faulting in is advice and nothing more: memory contents never change, a range freed
// before its turn is harmless, and where the system cannot fault in ahead nothing
// happens. The calls come from one thread; the thread starts with the first range, and
// ranges still waiting when the object ends are dropped.
class PagePrefaulter {
public:
    PagePrefaulter() = default;
    ~PagePrefaulter();
    PagePrefaulter(const PagePrefaulter&) = delete;
    PagePrefaulter& operator=(const PagePrefaulter&) = delete;

    // The whole pages inside [begin, end), faulted in writable soon.
    void prefault(const void* begin, const void* end);
    // The whole pages inside [begin, end) given back to the system once the ranges asked
    // for before are faulted in: for room faulted in ahead that will not be written after
    // all. The range must stay allocated and unwritten while this object lives; a page
    // given back reads as zeros.
    void release(const void* begin, const void* end);

private:
    struct Range {
        const void* begin;
        const void* end;
        bool release;
    };

    void enqueue(const Range& range);
    void work();

    bool m_threadTried = false;
    std::mutex m_mutex;
    std::condition_variable m_waiting;
    std::deque<Range> m_ranges;
    bool m_stopping = false;
    std::thread m_thread;
};

// Keeps the pages up to a large page ahead of the last element of a list that fills a large
// block (see appendToLargeList) faulted in on a thread of its own, so that the thread that
// fills the list finds them ready. Declare it after the lists it works on, so that its
// thread ends before they are freed.
template <typename T> class ListPrefaulter {
public:
    // After each element added.
    void ahead(const QList<T>& list)
    {
        const T* block = list.constData();
        const auto* end = reinterpret_cast<const char*>(block + list.size());
        if (block != m_block) {
            m_block = block;
            m_prefaultedTo = end;
        }
        const auto* capacityEnd = reinterpret_cast<const char*>(block + list.capacity());
        const qsizetype bytes = list.capacity() * qsizetype(sizeof(T));
        if (bytes < largelist::from || m_prefaultedTo >= capacityEnd || m_prefaultedTo - end >= largelist::largePage / 2)
            return;
        const char* next = std::min(capacityEnd, end + largelist::largePage);
        m_prefaulter.prefault(std::max(m_prefaultedTo, end), next);
        m_prefaultedTo = next;
    }

    // The list is complete. The room faulted in ahead that no element took is given back,
    // unless the list's block is about to be freed (`blockStays` false): its memory may
    // belong to another block by then.
    void finish(const QList<T>& list, bool blockStays)
    {
        if (list.constData() != m_block)
            return;
        if (blockStays)
            m_prefaulter.release(list.constData() + list.size(), m_prefaultedTo);
        m_block = nullptr;
    }

private:
    const T* m_block = nullptr;
    const char* m_prefaultedTo = nullptr;
    PagePrefaulter m_prefaulter;
};

} // namespace wl
