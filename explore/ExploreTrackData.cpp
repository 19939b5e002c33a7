/*
 * Holds a track's stored bytes and turns them into points at most once, on demand. The constructor
 * settles status and count from the bytes without decoding; points() later fills the list behind a
 * once-flag. All copies of an object share one State, so a decode through one serves the others.
 */
#include "explore/ExploreTrackData.h"

#include <mutex>

namespace wl {

struct ExploreTrackData::State {
    QByteArray blob;
    std::optional<TrackPointsFormat> format;
    Status status = Status::noData;
    qint64 count = 0;
    std::once_flag decoded;
    QList<ExploreTrackPoint> points;
};

ExploreTrackData::ExploreTrackData()
    : m_state(std::make_shared<State>())
{
    // Spends the flag up front, so points() returns the empty list without running its decode
    // step.
    std::call_once(m_state->decoded, [] {});
}

ExploreTrackData::ExploreTrackData(QByteArray blob, std::optional<TrackPointsFormat> format)
    : m_state(std::make_shared<State>())
{
    State& state = *m_state;
    state.format = format;
    if (blob.isEmpty()) {
        state.status = Status::noData;
    } else if (!format) {
        state.status = Status::unknownLayout;
    } else if (const std::optional<qint64> count = TrackPoints::decodableCount(blob, *format)) {
        // The bytes are kept only on this branch; for an unknown layout or damaged data, only the
        // status records that something was stored.
        state.status = *count == 0 ? Status::noData : Status::decodable;
        state.count = *count;
        state.blob = std::move(blob);
    } else {
        state.status = Status::damaged;
    }
}

ExploreTrackData ExploreTrackData::fromPoints(QList<ExploreTrackPoint> points)
{
    auto state = std::make_shared<State>();
    state->status = points.isEmpty() ? Status::noData : Status::decodable;
    state->count = points.size();
    state->points = std::move(points);
    std::call_once(state->decoded, [] {});
    return ExploreTrackData(std::move(state));
}

ExploreTrackData::Status ExploreTrackData::status() const
{
    return m_state->status;
}

std::optional<TrackPointsFormat> ExploreTrackData::format() const
{
    return m_state->format;
}

qint64 ExploreTrackData::count() const
{
    return m_state->count;
}

const QList<ExploreTrackPoint>& ExploreTrackData::points() const
{
    State& state = *m_state;
    // Concurrent first callers wait here until the list is complete. If decoding throws, the flag
    // stays unset and the blob intact, so a later call tries again.
    std::call_once(state.decoded, [&state] {
        if (state.status == Status::decodable && state.format)
            state.points = TrackPoints::decode(state.blob, *state.format);
        // The bytes are no longer needed once their points exist.
        state.blob = QByteArray();
    });
    // The reference points into the shared State and is valid only while some copy of this object
    // lives.
    return state.points;
}

} // namespace wl
