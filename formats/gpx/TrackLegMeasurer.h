#pragma once

#include "model/Coordinate.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace wl {

// Measures the legs of one track at a time (the geodesic from each point to the one
// after it) while the track is still being read. The geodesic of every leg is most of
// the work of a large log, and the legs do not depend on one another: every full block
// of points goes to threads of this object's own as it fills, so when the track ends only
// the legs of its last block are left to measure. Each leg is measured exactly as
// geodesicDistance measures it, whichever thread does it.
//
// add(), legs() and clear() are called from one thread; the threads start with the first
// full block and end with the object.
class TrackLegMeasurer {
public:
    TrackLegMeasurer() = default;
    ~TrackLegMeasurer();
    TrackLegMeasurer(const TrackLegMeasurer&) = delete;
    TrackLegMeasurer& operator=(const TrackLegMeasurer&) = delete;

    // The next point of the track.
    void add(const Coordinate& point);
    // The points added since the track began.
    std::size_t size() const { return m_count; }
    // Ends the track: calls `take(i, metres)` for every leg, i from 1 to size() - 1 in
    // order, with the leg from point i - 1 to point i; then the next point begins a new
    // track.
    template <typename Take> void legs(Take&& take)
    {
        measureRest();
        for (std::size_t i = 1; i < m_count; ++i)
            take(i, m_blocks[i / blockPoints]->legs[i % blockPoints]);
        m_count = 0;
        m_handedOver = 0;
    }
    // Forgets the points added so far: the next point begins a new track.
    void clear();

private:
    // About a millisecond of legs: a block's hand-over costs little beside it, and the
    // last block of a track, measured when the track ends, keeps that wait short.
    static constexpr std::size_t blockPoints = 2048;

    struct Block {
        Coordinate points[blockPoints];
        // legs[j]: from the point before points[j] (the last point of the block before,
        // for j = 0) to points[j]; never set for the first point of a track.
        double legs[blockPoints];
    };
    // The legs of `count` points of `block` from `first` on; `previous` is the point
    // before points[0], if any.
    struct Job {
        Block* block = nullptr;
        const Coordinate* previous = nullptr;
        std::size_t first = 0;
        std::size_t count = 0;
    };

    static void measure(const Job& job);
    void submit(const Job& job);
    void startThreads();
    void work();
    // Measures the legs not yet handed over, takes queued blocks back to measure them
    // here, and waits for those being measured elsewhere.
    void measureRest();

    // The points of the current track, blockPoints per block; blocks are kept for the
    // next track.
    std::vector<std::unique_ptr<Block>> m_blocks;
    std::size_t m_count = 0;
    // The points up to here have been handed to the threads.
    std::size_t m_handedOver = 0;
    bool m_threadsTried = false;

    std::mutex m_mutex;
    std::condition_variable m_jobWaiting;
    std::condition_variable m_jobDone;
    std::deque<Job> m_jobs;
    std::size_t m_running = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace wl
