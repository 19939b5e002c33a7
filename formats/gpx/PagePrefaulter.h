#pragma once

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

} // namespace wl
