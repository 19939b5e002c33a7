#pragma once

#include "model/Coordinate.h"

#include <QList>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace wl {

// Answers "is any point of this track within the tolerance of that position?" with the
// same result as measuring the geodesic to every track point, without doing so.
//
// Track points are bucketed in a 3D grid over their directions on the unit sphere
// (which has no trouble at the poles or the antimeridian). The spherical distance on
// a sphere of the Earth's mean radius, with geodetic latitude taken as spherical, never
// exceeds the WGS84 geodesic by more than 0.6 % (the ellipsoid's smallest radius of
// curvature is 0.56 % below the mean radius), so every track point within the tolerance
// lies in the neighbouring cells of a grid sized for a slightly larger radius. The same
// bounds (the largest radius of curvature is 0.45 % above the mean) settle most
// candidates from their chord alone; those within about 1 % of the tolerance are settled
// by the ellipsoid's local metric (tolerances up to 10 km, latitudes up to 80 degrees),
// and only those within a millimetre or so of it are measured exactly, so a cluster of
// recorded points near the limit stays cheap.
class TrackProximityIndex {
public:
    TrackProximityIndex(const QList<Coordinate>& trackPoints, double toleranceMetres);

    // True when some track point lies at a geodesic distance of at most the tolerance.
    bool hasPointWithin(const Coordinate& position) const;
    // True when every point of the route has a track point within the tolerance; a track
    // without points fails every route with points.
    bool routeLiesOnTrack(const QList<Coordinate>& routePoints) const;
    // Calls `visit` with the position in the track of every point within the tolerance.
    void forEachPointWithin(const Coordinate& position, const std::function<void(std::uint32_t)>& visit) const;

    // How many candidates so far were close enough to the tolerance to need the geodesic.
    std::uint64_t measuredCount() const { return m_measured; }

private:
    bool within(const Coordinate& position, std::uint32_t i, double chord2) const;
    // Offers every point within the tolerance to `accept` until it returns true; true
    // when one was accepted.
    template <typename Accept> bool scanWithin(const Coordinate& position, Accept&& accept) const;

    struct Cell {
        std::int64_t x, y, z;
        friend bool operator==(const Cell&, const Cell&) = default;
    };
    struct CellHash {
        size_t operator()(const Cell& c) const noexcept;
    };
    struct UnitVector {
        double x, y, z;
    };
    static UnitVector unitVector(const Coordinate& c);
    Cell cellOf(const UnitVector& v) const;

    QList<Coordinate> m_points;
    std::vector<UnitVector> m_vectors;
    double m_tolerance;
    double m_cellSize = 1; // in unit-sphere chord lengths
    // Squared chords beyond which a point is surely farther than the tolerance, and within
    // which it is surely nearer (negative: no such shortcut).
    double m_outsideChord2 = 0;
    double m_insideChord2 = -1;
    std::unordered_map<Cell, std::vector<std::uint32_t>, CellHash> m_cells;
    mutable std::uint64_t m_measured = 0;
};

} // namespace wl
