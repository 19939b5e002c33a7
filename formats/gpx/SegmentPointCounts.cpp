#include "formats/gpx/SegmentPointCounts.h"

#include <QFileDevice>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <system_error>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace wl {

namespace {

// A tag name ends here: a blank, the end of the tag or of an empty element.
bool endsName(std::string_view rest)
{
    return !rest.empty()
        && (rest.front() == '>' || rest.front() == '/' || rest.front() == ' ' || rest.front() == '\t'
            || rest.front() == '\n' || rest.front() == '\r');
}

// Counts the trkpt start tags after each trkseg start tag into `sizes`, the last of which
// goes on growing. Only tags that start before `limit` count, and only those whose name
// ends within the bytes.
void countTags(std::string_view bytes, std::size_t limit, std::vector<qsizetype>& sizes)
{
    constexpr std::string_view tag = "<trk";
    for (std::size_t at = bytes.find(tag); at < limit; at = bytes.find(tag, at)) {
        at += tag.size();
        const std::string_view rest = bytes.substr(at);
        if (rest.starts_with("pt") && endsName(rest.substr(2))) {
            if (!sizes.empty())
                ++sizes.back();
        } else if (rest.starts_with("seg") && endsName(rest.substr(3))) {
            sizes.push_back(0);
        }
    }
}

// The longest tag counted, with the character after its name: "<trkseg>".
constexpr std::size_t longestCountedTag = 8;
// What is counted at a time, and published to the parse between two pieces.
constexpr qsizetype piece = 1024 * 1024;
// From this size on a document is counted on a thread of its own.
constexpr qint64 alongsideFrom = 1024 * 1024;

// Counts what `read(into, room)` delivers, piece by piece, up to the first call that gives
// nothing (the end, or a read error); `progress(counts, finished)` follows each piece.
// Stops early once `stopping` is set.
template <typename Read, typename Progress>
void countPieces(Read&& read, Progress&& progress, const std::atomic<bool>& stopping)
{
    std::vector<qsizetype> sizes;
    // What a piece leaves unlooked at (a tag it may cut) goes in front of the next one.
    const auto buffer = std::make_unique_for_overwrite<char[]>(std::size_t(piece) + longestCountedTag);
    std::size_t kept = 0;
    while (!stopping.load(std::memory_order_relaxed)) {
        const qint64 got = read(buffer.get() + kept, piece);
        const bool last = got <= 0;
        const std::size_t size = kept + std::size_t(std::max<qint64>(got, 0));
        const std::size_t limit = last ? size : size - std::min(size, longestCountedTag);
        countTags(std::string_view(buffer.get(), size), limit, sizes);
        if (last)
            break;
        progress(sizes, false);
        kept = size - limit;
        std::memmove(buffer.get(), buffer.get() + limit, kept);
    }
    progress(sizes, true);
}

} // namespace

SegmentPointCounts::~SegmentPointCounts()
{
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
}

void SegmentPointCounts::count(QByteArrayView bytes)
{
    const std::string_view all(bytes.data(), std::size_t(bytes.size()));
    auto countAll = [this, all] {
        std::vector<qsizetype> sizes;
        for (std::size_t from = 0; from < all.size() && !m_stopping.load(std::memory_order_relaxed);
             from += std::size_t(piece)) {
            countTags(all.substr(from), std::min(std::size_t(piece), all.size() - from), sizes);
            publish(sizes, false);
        }
        publish(sizes, true);
    };
    if (bytes.size() < alongsideFrom || !countAlongside(countAll))
        countAll();
}

void SegmentPointCounts::count(QIODevice& device)
{
    auto* file = qobject_cast<QFileDevice*>(&device);
    if (!file || file->isSequential())
        return;
    const qint64 start = file->pos();
    auto publishing = [this](const std::vector<qsizetype>& sizes, bool finished) { publish(sizes, finished); };
#if defined(Q_OS_UNIX)
    // Read at positions of its own, the file's position (which the parse moves meanwhile)
    // never changes.
    if (const int handle = file->handle(); handle >= 0 && file->size() - start >= alongsideFrom) {
        auto countFile = [this, handle, start, publishing] {
            auto read = [handle, at = start](char* into, qsizetype room) mutable -> qint64 {
                for (;;) {
                    const ssize_t got = ::pread(handle, into, std::size_t(room), off_t(at));
                    if (got < 0 && errno == EINTR)
                        continue;
                    at += std::max<ssize_t>(got, 0);
                    return qint64(got);
                }
            };
            countPieces(read, publishing, m_stopping);
        };
        if (countAlongside(countFile))
            return;
    }
#endif
    auto read = [file](char* into, qsizetype room) { return file->read(into, room); };
    countPieces(read, publishing, m_stopping);
    // The parse meets a read error again.
    if (!file->seek(start))
        publish({}, true);
}

std::optional<qsizetype> SegmentPointCounts::pointsOf(std::size_t index)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_finished || index + 1 < m_sizes.size(); });
    if (index < m_sizes.size())
        return m_sizes[index];
    return std::nullopt;
}

template <typename Count> bool SegmentPointCounts::countAlongside(Count&& count)
{
    {
        std::lock_guard lock(m_mutex);
        m_finished = false;
    }
    try {
        m_thread = std::thread(std::forward<Count>(count));
        return true;
    } catch (const std::system_error&) {
        std::lock_guard lock(m_mutex);
        m_finished = true;
        return false;
    }
}

void SegmentPointCounts::publish(const std::vector<qsizetype>& counted, bool finished)
{
    {
        std::lock_guard lock(m_mutex);
        if (counted.size() < m_sizes.size()) {
            // Counts withdrawn: the file could not be moved back.
            m_sizes = counted;
        } else {
            // Only the last count published may have grown since; the ones after it are new.
            const std::size_t from = m_sizes.empty() ? 0 : m_sizes.size() - 1;
            m_sizes.resize(counted.size());
            std::copy(counted.begin() + std::ptrdiff_t(from), counted.end(), m_sizes.begin() + std::ptrdiff_t(from));
        }
        m_finished = finished;
    }
    m_changed.notify_all();
}

} // namespace wl
