#pragma once

#include <QByteArrayView>
#include <QIODevice>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace wl {

// How many points each track segment of a GPX document holds, in document order: the trkpt
// start tags after each trkseg start tag, counted in the document's bytes, so that each
// segment's list can have room for all its points before it starts to fill. The bytes are
// only looked at, not read as XML, so a comment or a CDATA section holding such tags (or a
// point dropped for want of a position) can make a count too high or too low; the counts
// only size the lists, never decide what they hold.
//
// A document of a megabyte or more is counted on a thread of its own while the caller
// parses it: the count runs far ahead of any parse, and the one that asks for a segment the
// count has not got past yet waits for it, so the count costs the parse no time of its own.
class SegmentPointCounts {
public:
    SegmentPointCounts() = default;
    ~SegmentPointCounts();
    SegmentPointCounts(const SegmentPointCounts&) = delete;
    SegmentPointCounts& operator=(const SegmentPointCounts&) = delete;

    // Counts `bytes`, which must stay as they are while this object lives. Call one of the
    // two counts once.
    void count(QByteArrayView bytes);
    // Counts an open device from its position to its end and leaves the position where it
    // was. A file the system reads at given positions is counted so, without moving it;
    // another file is read here ahead of the parse, piece by piece, and moved back (it sits
    // in the system's cache by then). Devices that cannot go back are not counted: their
    // lists grow as they fill. A read error leaves the counts as far as they got.
    void count(QIODevice& device);

    // The points counted in the segment `index` (0 for the first), once the count has got
    // past it; nothing when the document has no such segment.
    std::optional<qsizetype> pointsOf(std::size_t index);

private:
    // Counts on a thread of its own; false when no thread is to be had.
    template <typename Count> bool countAlongside(Count&& count);
    // The counts as far as they have got, the last one perhaps still growing unless
    // `finished`.
    void publish(const std::vector<qsizetype>& counted, bool finished);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<qsizetype> m_sizes;
    bool m_finished = true;
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
};

} // namespace wl
