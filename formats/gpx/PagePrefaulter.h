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
// faulted in ahead, the writing thread finds it ready. On a virtual machine whose host
// maps each address of a process on its first use, the system's own faulting in does not
// use the process's addresses: each page is then read once through them as well, so that
// the first write finds the host's mapping made too.
//
// Faulting in is advice and nothing more: memory contents never change, and where the
// system cannot fault in ahead nothing happens. A range must stay allocated until its
// turn is over: settle() before freeing memory a range asked for may cover. The calls come
// from one thread; the thread starts with the first range, and ranges still waiting when
// the object ends are dropped (the one under way is finished first).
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
    // Returns once every range asked for so far has had its turn.
    void settle();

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
    std::condition_variable m_settled;
    std::deque<Range> m_ranges;
    // A range taken from m_ranges is under way.
    bool m_working = false;
    bool m_stopping = false;
    std::thread m_thread;
};

// Keeps the pages up to a large page ahead of the last element of a list that fills a large
// block (see emplaceInLargeList) faulted in on a thread of its own, so that the thread that
// fills the list finds them ready. Declare it after the lists it works on, so that its
// thread ends before they are freed.
template <typename T> class ListPrefaulter {
public:
    // Builds an element at the end of the list as emplaceInLargeList() does. A full list
    // moves to a new block and frees the old one, so what is faulted in ahead of it is
    // done first.
    template <typename... Args> T& emplace(QList<T>& list, Args&&... args)
    {
        if (list.size() == list.capacity() && list.constData() == m_block)
            m_prefaulter.settle();
        T& element = emplaceInLargeList(list, std::forward<Args>(args)...);
        ahead(list);
        return element;
    }

    // The list is complete. The room faulted in ahead that no element took is given back,
    // unless the list's block is about to be freed (`blockStays` false): its memory may
    // belong to another block by then, and what is faulted in ahead of it is done first.
    void finish(const QList<T>& list, bool blockStays)
    {
        if (list.constData() != m_block)
            return;
        if (blockStays)
            m_prefaulter.release(list.constData() + list.size(), m_prefaultedTo);
        else
            m_prefaulter.settle();
        m_block = nullptr;
    }

    // Before the lists leave the reader, which may free them at once.
    void settle() { m_prefaulter.settle(); }

private:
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
        if (bytes < largelist::from || m_prefaultedTo >= capacityEnd
            || m_prefaultedTo - end >= largelist::largePage / 2)
            return;
        const char* next = std::min(capacityEnd, end + largelist::largePage);
        m_prefaulter.prefault(std::max(m_prefaultedTo, end), next);
        m_prefaultedTo = next;
    }

    const T* m_block = nullptr;
    const char* m_prefaultedTo = nullptr;
    PagePrefaulter m_prefaulter;
};

} // namespace wl
