#include "formats/gpx/TrackLegMeasurer.h"

#include "formats/gpx/GeodesicDistance.h"

#include <algorithm>
#include <system_error>

#if defined(__linux__)
#include <sched.h>
#endif

namespace wl {

namespace {

// The processors this process may run on (fewer than the machine has under an affinity
// mask, as on a CI runner pinned to two cores).
unsigned usableProcessors()
{
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return unsigned(CPU_COUNT(&set));
#endif
    return std::thread::hardware_concurrency();
}

} // namespace

TrackLegMeasurer::~TrackLegMeasurer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
    }
    m_jobWaiting.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void TrackLegMeasurer::add(const Coordinate& point)
{
    const std::size_t block = m_count / blockPoints;
    if (block == m_blocks.size())
        m_blocks.push_back(std::make_unique_for_overwrite<Block>());
    m_blocks[block]->points[m_count % blockPoints] = point;
    ++m_count;
    if (m_count % blockPoints != 0)
        return;
    Job job { m_blocks[block].get(), nullptr, 0, blockPoints };
    if (block == 0) {
        job.first = 1;
        job.count = blockPoints - 1;
    } else {
        job.previous = &m_blocks[block - 1]->points[blockPoints - 1];
    }
    m_handedOver = m_count;
    submit(job);
}

void TrackLegMeasurer::measure(const Job& job)
{
    Block& block = *job.block;
    const std::size_t end = job.first + job.count;
    for (std::size_t j = job.first; j < end; ++j)
        block.legs[j] = geodesicDistance(j == 0 ? *job.previous : block.points[j - 1], block.points[j]);
}

void TrackLegMeasurer::submit(const Job& job)
{
    if (!m_threadsTried)
        startThreads();
    if (m_threads.empty()) {
        measure(job);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(job);
    }
    m_jobWaiting.notify_one();
}

void TrackLegMeasurer::startThreads()
{
    m_threadsTried = true;
    // A log's legs take about two thirds of one processor while the parse runs on two
    // others; a second thread keeps them from falling behind when one is held up.
    const std::size_t wanted = usableProcessors() >= 4 ? 2 : 1;
    try {
        while (m_threads.size() < wanted)
            m_threads.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
        // No thread to be had: the threads that did start, or this one, measure alone.
    }
}

void TrackLegMeasurer::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_jobWaiting.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
        if (m_stopping)
            return;
        const Job job = m_jobs.front();
        m_jobs.pop_front();
        ++m_running;
        lock.unlock();
        measure(job);
        lock.lock();
        --m_running;
        if (m_running == 0 && m_jobs.empty())
            m_jobDone.notify_all();
    }
}

void TrackLegMeasurer::measureRest()
{
    if (m_count > m_handedOver) {
        const std::size_t block = m_handedOver / blockPoints;
        Job rest { m_blocks[block].get(), nullptr, 0, m_count - m_handedOver };
        if (block == 0) {
            rest.first = 1;
            --rest.count;
        } else {
            rest.previous = &m_blocks[block - 1]->points[blockPoints - 1];
        }
        m_handedOver = m_count;
        // The whole parse waits for the last track's rest: it is shared out with the threads.
        const std::size_t parts = rest.count >= 256 ? m_threads.size() + 1 : 1;
        if (parts > 1) {
            const std::size_t share = (rest.count + parts - 1) / parts;
            {
                std::lock_guard lock(m_mutex);
                for (std::size_t first = rest.first + share; first < rest.first + rest.count; first += share)
                    m_jobs.push_back(
                        { rest.block, rest.previous, first, std::min(share, rest.first + rest.count - first) });
            }
            m_jobWaiting.notify_all();
            rest.count = share;
        }
        measure(rest);
    }
    if (m_threads.empty())
        return;
    // Blocks still queued are measured here rather than waited for.
    std::unique_lock lock(m_mutex);
    while (!m_jobs.empty()) {
        const Job job = m_jobs.front();
        m_jobs.pop_front();
        lock.unlock();
        measure(job);
        lock.lock();
    }
    m_jobDone.wait(lock, [&] { return m_running == 0; });
}

void TrackLegMeasurer::clear()
{
    measureRest();
    m_count = 0;
    m_handedOver = 0;
}

} // namespace wl
