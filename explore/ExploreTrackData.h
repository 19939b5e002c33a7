#pragma once

#include "explore/ExploreTrackPoint.h"
#include "explore/TrackPointsFormat.h"

#include <QByteArray>
#include <QList>

#include <memory>
#include <optional>

namespace wl {

// The recorded points of one Explore track, decoded on first use. A collection can hold
// hundreds of tracks with tens of thousands of points each; reading the collection only
// keeps each track's stored bytes (shared, not copied), and a track's points are decoded
// when something asks for them, once. Copies share the decoded points; reading them is
// safe from any thread.
class ExploreTrackData {
public:
    // What became of the stored bytes.
    enum class Status {
        noData, // nothing stored, or a stored empty track
        decodable, // the layout is known and the stated points fit the bytes
        unknownLayout, // bytes are stored, but no layout could be told from them
        damaged, // the layout is known, but the bytes cannot hold the points they state
    };

    // No points.
    ExploreTrackData();
    // The stored bytes read with the given layout; without one, no points (unknownLayout
    // unless the bytes are empty).
    ExploreTrackData(QByteArray blob, std::optional<TrackPointsFormat> format);
    // Points that are already decoded.
    static ExploreTrackData fromPoints(QList<ExploreTrackPoint> points);

    Status status() const;
    std::optional<TrackPointsFormat> format() const;
    // The number of points, known without decoding them.
    qint64 count() const;
    bool isEmpty() const { return count() == 0; }
    // The points in stored order; the first call decodes them.
    const QList<ExploreTrackPoint>& points() const;

private:
    struct State;
    explicit ExploreTrackData(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }

    std::shared_ptr<State> m_state;
};

} // namespace wl
