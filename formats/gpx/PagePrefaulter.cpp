#include "formats/gpx/PagePrefaulter.h"

#include <cstdint>
#include <system_error>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace wl {

PagePrefaulter::~PagePrefaulter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_waiting.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void PagePrefaulter::prefault(const void* begin, const void* end)
{
    enqueue({ begin, end, false });
}

void PagePrefaulter::release(const void* begin, const void* end)
{
    // Without the thread nothing was faulted in ahead, and there is nothing to give back.
    if (m_thread.joinable())
        enqueue({ begin, end, true });
}

void PagePrefaulter::settle()
{
    if (!m_thread.joinable())
        return;
    std::unique_lock lock(m_mutex);
    m_settled.wait(lock, [&] { return m_ranges.empty() && !m_working; });
}

void PagePrefaulter::enqueue(const Range& range)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    if (!m_threadTried) {
        m_threadTried = true;
        try {
            m_thread = std::thread([this] { work(); });
        } catch (const std::system_error&) {
            // No thread to be had: the pages are faulted in as they are written.
        }
    }
    if (!m_thread.joinable() || range.begin >= range.end)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_ranges.push_back(range);
    }
    m_waiting.notify_one();
#else
    static_cast<void>(range);
#endif
}

void PagePrefaulter::work()
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_waiting.wait(lock, [&] { return m_stopping || !m_ranges.empty(); });
        if (m_stopping)
            return;
        const Range range = m_ranges.front();
        m_ranges.pop_front();
        m_working = true;
        lock.unlock();
        const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(range.begin) + page - 1) / page * page;
        const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(range.end) / page * page;
        // Faulting in works as a write would, without writing: a page already there is
        // left as it is, and a range no longer mapped fails harmlessly (as does the whole
        // request on a kernel older than 5.14).
        if (page != 0 && first < last) {
            const bool populated = ::madvise(reinterpret_cast<void*>(first), last - first,
                                       range.release ? MADV_DONTNEED : MADV_POPULATE_WRITE)
                == 0;
            // Read, not written: the list's thread may be writing the same page by now.
            if (populated && !range.release) {
                for (std::uintptr_t at = first; at < last; at += page)
                    static_cast<void>(*reinterpret_cast<const volatile char*>(at));
            }
        }
        lock.lock();
        m_working = false;
        if (m_ranges.empty())
            m_settled.notify_all();
    }
#endif
}

} // namespace wl
