#pragma once

#include "model/Coordinate.h"

#include <QList>

#include <cstdint>
#include <functional>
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

    // The same index built as the points come: add() each point in order (dropFrom()
    // forgets the points from a position on), then finish() with the list of the points
    // added, before the first question. `expectedPoints` only sizes the tables.
    TrackProximityIndex(double toleranceMetres, qsizetype expectedPoints);
    void add(const Coordinate& point);
    void dropFrom(qsizetype count);
    void finish(const QList<Coordinate>& trackPoints);
    // How many points were added (and not dropped) so far.
    qsizetype addedCount() const { return m_cellOfPoint.size(); }

    // True when some track point lies at a geodesic distance of at most the tolerance.
    bool hasPointWithin(const Coordinate& position) const;
    // True when every point of the route has a track point within the tolerance; a track
    // without points fails every route with points.
    bool routeLiesOnTrack(const QList<Coordinate>& routePoints) const;
    // The same for the track points at positions `begin` to `end` (excluded) alone, as an
    // index of just those points would answer it: one index over several tracks laid end
    // to end answers for each of them.
    bool routeLiesOnPoints(const QList<Coordinate>& routePoints, std::uint32_t begin, std::uint32_t end) const;
    // Calls `visit` with the position in the track of every point within the tolerance.
    void forEachPointWithin(const Coordinate& position, const std::function<void(std::uint32_t)>& visit) const;

    // How many candidates so far were close enough to the tolerance to need the geodesic.
    std::uint64_t measuredCount() const { return m_measured; }

private:
    bool within(const Coordinate& position, std::uint32_t i, double chord2) const;
    // Offers every point at positions `begin` to `end` (excluded) within the tolerance to
    // `accept` until it returns true; true when one was accepted. Cells are visited in a
    // fixed order, the points of a cell in their order in the track.
    template <typename Accept>
    bool scanWithin(const Coordinate& position, Accept&& accept, std::uint32_t begin, std::uint32_t end) const;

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
    // A track point's direction with its position in the track.
    struct Entry {
        UnitVector v;
        std::uint32_t index;
    };
    static UnitVector unitVector(const Coordinate& c);
    Cell cellOf(const UnitVector& v) const;
    // The number of the cell, or `noCell` when no track point lies in it.
    std::uint32_t findCell(const Cell& cell) const;
    // The number of the cell, the next number when no point lay in it before.
    std::uint32_t findOrAddCell(const Cell& cell);
    std::size_t firstSlot(const Cell& cell) const;
    std::size_t nextSlot(std::size_t slot) const;
    void growTable();

    static constexpr std::uint32_t noCell = 0xFFFFFFFFu;

    QList<Coordinate> m_points;
    double m_tolerance;
    double m_cellSize = 1; // in unit-sphere chord lengths
    // Squared chords beyond which a point is surely farther than the tolerance, and within
    // which it is surely nearer (negative: no such shortcut).
    double m_outsideChord2 = 0;
    double m_insideChord2 = -1;
    // The occupied cells by number, and an open-addressing table from a cell's hash to
    // its number (a power of two long, at most half full).
    QList<Cell> m_cells;
    QList<std::uint32_t> m_table;
    // While points come: the cell of each, the number of points in each cell, and the
    // cell of the last point.
    QList<std::uint32_t> m_cellOfPoint;
    QList<std::uint32_t> m_pointsInCell;
    Cell m_previous {};
    std::uint32_t m_previousNumber = noCell;
    // The points grouped by cell: those of cell c are m_entries[m_cellStart[c]] up to
    // m_entries[m_cellStart[c + 1]], in track order. Flat arrays, so that a track of
    // hundreds of thousands of points costs a handful of allocations, not one per cell.
    QList<std::uint32_t> m_cellStart;
    QList<Entry> m_entries;
    mutable std::uint64_t m_measured = 0;
};

} // namespace wl
