#pragma once

#include "model/Coordinate.h"

#include <QList>

#include <cstdint>
#include <functional>
#include <optional>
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
//
// A direction costs four trigonometric functions, and a long track has hundreds of
// thousands of points of which a route asks about a few thousand. So points are first
// only filed by latitude and longitude, in runs of consecutive points sharing a cell of
// a coarse degree grid; a question puts the runs of the coarse cells around its position
// (bounded by the sphere's geometry) into the 3D grid, once, and then reads the 3D grid.
// Every point the question can accept is in it by then, so answers and measurements are
// those of a grid of all points. Around the poles, where a degree grid fails, and for
// tolerances of a continent, all points go into the 3D grid at the first such question.
//
// Questions fill the 3D grid, so one index is not to be asked from two threads at once.
class TrackProximityIndex {
public:
    TrackProximityIndex(const QList<Coordinate>& trackPoints, double toleranceMetres);

    // A cell of the grid the points are filed in, by its place along the three axes.
    struct Cell {
        std::int64_t x, y, z;
        friend bool operator==(const Cell&, const Cell&) = default;
    };
    struct CellHash {
        size_t operator()(const Cell& c) const noexcept;
    };
    // A limit to the track points questions look at: a question that reaches it ends there,
    // with `ranOut` set and its answer unknown.
    struct Budget {
        std::uint64_t left = 0;
        bool ranOut = false;
    };

    // The same index built as the points come: add() each point in order (dropFrom()
    // forgets the points from a position on), then finish() with the list of the points
    // added, before the first question. `expectedPoints` only sizes the tables.
    TrackProximityIndex(double toleranceMetres, qsizetype expectedPoints);
    void add(const Coordinate& point);
    void dropFrom(qsizetype count);
    void finish(const QList<Coordinate>& trackPoints);
    // How many points were added (and not dropped) so far.
    qsizetype addedCount() const { return m_added; }

    // True when some track point lies at a geodesic distance of at most the tolerance.
    bool hasPointWithin(const Coordinate& position) const;
    // True when every point of the route has a track point within the tolerance; a track
    // without points fails every route with points.
    //
    // A route point first tries the track point that carried the route point before it,
    // then the one that last carried a route point in its own cell of the grid, and only
    // then searches its neighbourhood (up to the first point within the tolerance). So a
    // route whose points crowd into a few spots reads each crowded neighbourhood once, not
    // once for every point.
    bool routeLiesOnTrack(const QList<Coordinate>& routePoints) const;
    // The same, looking at no more track points than the budget allows: no answer when it
    // runs out before a point is found near every route point. A route point whose
    // neighbourhood holds no track point at all rules the route out at no cost.
    std::optional<bool> routeLiesOnTrack(const QList<Coordinate>& routePoints, Budget& budget) const;
    // The same for the track points at positions `begin` to `end` (excluded) alone, as an
    // index of just those points would answer it: one index over several tracks laid end
    // to end answers for each of them.
    //
    // `askFirst`, when given, names a route point to ask before the others (the one that
    // ruled out the track asked about before), and is set to the one that rules this track
    // out: a route that lies on none of many tracks is mostly ruled out at once.
    bool routeLiesOnPoints(const QList<Coordinate>& routePoints, std::uint32_t begin, std::uint32_t end,
        qsizetype* askFirst = nullptr) const;
    // Calls `visit` with the position in the track of every point within the tolerance.
    void forEachPointWithin(const Coordinate& position, const std::function<void(std::uint32_t)>& visit) const;
    // Calls `visit` with the position of a point within the tolerance, which answers the end
    // of that point's range (its track, say): the points before that end are passed over
    // unseen where they lie together in the grid. So the ranges near a crowded spot cost
    // about one visit each, however many of their points crowd there. A range may still be
    // named more than once (its points may lie in several cells of the grid). `visit`
    // returning `stopRanges` ends the walk at once. With a budget the walk also ends where
    // it runs out.
    void forEachRangeWithin(const Coordinate& position, const std::function<std::uint32_t(std::uint32_t)>& visit,
        Budget* budget = nullptr) const;
    static constexpr std::uint32_t stopRanges = 0xFFFFFFFFu;

    // The cell a position falls in, and how many points lie in the cells around it. Every
    // point within the tolerance of the position lies in those cells; so what a caller makes
    // of the points around a cell (the tracks they belong to, say) holds for every position
    // in the cell that finds the same number of points around it. The question files the
    // points near the position first, so a later one may find more.
    struct Neighbourhood {
        Cell cell;
        qsizetype points = 0;
    };
    Neighbourhood neighbourhoodOf(const Coordinate& position) const;
    // Calls `visit` with the position of a point in the cells around the cell, near the
    // tolerance or not, which answers the end of that point's range, as forEachRangeWithin
    // does: the points of a range that lie together in a cell are passed in one step.
    void forEachRangeAround(const Cell& cell, const std::function<std::uint32_t(std::uint32_t)>& visit) const;
    // Calls `visit` with the position of every point within the tolerance, as
    // forEachPointWithin does, and returns how far in metres the position may move with no
    // point crossing the tolerance: every position nearer to it than that has the very same
    // points within the tolerance (0 when one lies right at it). Each point near the
    // position is measured, so this is for positions that many questions share.
    double forEachPointWithinSteadily(const Coordinate& position, const std::function<void(std::uint32_t)>& visit) const;
    // Names the same points as forEachPointWithin, but a cell of the grid whose points all
    // lie within the tolerance, wherever they lie in it, is named whole: `wholeCell` gets its
    // number, `visit` the position in the track of each point within the tolerance in the
    // other cells. A crowd of points around the position is then passed in a few steps, and
    // what a caller makes of a cell's points (the tracks they belong to, say) can serve every
    // question that finds the cell whole.
    void forEachCellOrPointWithin(const Coordinate& position, const std::function<void(std::uint32_t)>& wholeCell,
        const std::function<void(std::uint32_t)>& visit) const;
    // The number of points in a cell named by forEachCellOrPointWithin (a later question may
    // bring it more), and each of them by its position in the track.
    qsizetype cellPointCount(std::uint32_t cell) const;
    void forEachPointInCell(std::uint32_t cell, const std::function<void(std::uint32_t)>& visit) const;

    // How many candidates so far were close enough to the tolerance to need the geodesic.
    std::uint64_t measuredCount() const { return m_measured; }
    // How many track points and runs of points questions have looked at so far: the work
    // of the questions, which grows with the points near the positions asked about.
    std::uint64_t visitedCount() const { return m_visited; }

private:
    struct UnitVector {
        double x, y, z;
    };
    // A track point's direction with its position in the track.
    struct Entry {
        UnitVector v;
        std::uint32_t index;
    };

    bool within(const Coordinate& position, std::uint32_t i, double chord2) const;
    // Whether the track point lies within the tolerance of the position (direction `p`).
    bool accepts(const Coordinate& position, const UnitVector& p, const Entry& e) const;
    // Offers every point at positions `begin` to `end` (excluded) within the tolerance to
    // `accept` until it returns true; true when one was accepted. Cells of the 3D grid are
    // visited in a fixed order, the points of a cell in their order in the track.
    // Calls `visit` with the points of each cell of the 3D grid around the direction `p`
    // (the cells that can hold a point within the tolerance), in a fixed order, until it
    // returns true; true when it did.
    template <typename Visit> bool forEachCellAround(const Cell& centre, Visit&& visit) const;
    template <typename Visit> bool forEachCellAround(const UnitVector& p, Visit&& visit) const;
    static double squaredChord(const UnitVector& a, const UnitVector& b);
    // With a budget, a walk that runs out of it ends there (false, `ranOut` set).
    template <typename Accept>
    bool scanWithin(const Coordinate& position, Accept&& accept, std::uint32_t begin, std::uint32_t end,
        Budget* budget = nullptr) const;
    // Whether one route point has a track point within the tolerance, asking the points
    // remembered for the route first (see routeLiesOnTrack) and remembering the one found.
    struct RouteMemory;
    bool routePointLiesOn(const Coordinate& position, RouteMemory& memory, std::uint32_t begin, std::uint32_t end,
        Budget* budget = nullptr) const;
    // Files the points near the position into the 3D grid, as every question does first.
    void gridNear(const Coordinate& position) const;
    // Puts into the 3D grid the points of the coarse cells around the position; false,
    // doing nothing, when the position's neighbourhood does not fit the coarse grid.
    bool gridAround(const Coordinate& position) const;
    // Puts every point into the 3D grid.
    void gridAll() const;
    void addToGrid(std::uint32_t begin, std::uint32_t end) const;

    // The points of one cell of the 3D grid, in track order once sorted: points join as
    // questions reach their runs, not always in track order.
    struct CellPoints {
        std::vector<Entry> entries;
        bool sorted = true;
        // The box of the points' directions.
        UnitVector low { 2, 2, 2 };
        UnitVector high { -2, -2, -2 };
    };
    static const std::vector<Entry>& inTrackOrder(CellPoints& cellPoints);
    // The entry of a cell to look at after `e`, when the asking side wants positions from
    // `resume` on: the points in between are passed over in one step.
    static std::vector<Entry>::const_iterator resumeAt(
        const std::vector<Entry>& entries, std::vector<Entry>::const_iterator e, std::uint32_t resume);
    static UnitVector unitVector(const Coordinate& c);
    Cell cellOf(const UnitVector& v) const;
    // The number of the cell, or `noCell` when no track point lies in it.
    std::uint32_t findCell(const Cell& cell) const;
    // The number of the cell, the next number when no point lay in it before.
    std::uint32_t findOrAddCell(const Cell& cell) const;
    std::size_t firstSlot(const Cell& cell) const;
    std::size_t nextSlot(std::size_t slot) const;
    void growTable() const;

    // The coarse grid: cells `m_step` degrees square, numbered from the south pole and
    // the antimeridian, a cell's key its row in the high half and its column in the low.
    std::uint64_t coarseKey(const Coordinate& point) const;
    // The number of the coarse cell, or `noCell`.
    std::uint32_t findCoarse(std::uint64_t key) const;
    std::uint32_t findOrAddCoarse(std::uint64_t key);
    // Consecutive track points in one coarse cell; the runs of a cell are chained in
    // track order.
    struct Run {
        std::uint32_t begin, end;
        std::uint32_t cell;
        std::uint32_t next; // the cell's next run
        std::uint32_t previous; // the cell's run before this one
        bool inGrid; // its points are in the 3D grid
    };
    struct CoarseCell {
        std::uint64_t key;
        std::uint32_t firstRun, lastRun;
        bool inGrid = false; // all its runs are in the 3D grid
    };
    struct CoarseSlot {
        std::uint64_t key;
        std::uint32_t number; // noCell: free
    };
    static constexpr std::uint32_t noCell = 0xFFFFFFFFu;

    QList<Coordinate> m_points;
    qsizetype m_added = 0;
    double m_tolerance;
    double m_cellSize = 1; // in unit-sphere chord lengths
    // Squared chords beyond which a point is surely farther than the tolerance, and within
    // which it is surely nearer (negative: no such shortcut).
    double m_outsideChord2 = 0;
    double m_insideChord2 = -1;

    // The angle in degrees, with room for rounding, that the chord beyond which no point
    // counts spans; and the side of a coarse cell (0: no coarse grid, every question goes
    // to the 3D grid).
    double m_reachDegrees = 0;
    double m_step = 0;
    double m_inverseStep = 0;
    // The runs in track order (a question marks those it put into the 3D grid), the coarse
    // cells by number, and an open-addressing table from a cell's key to its number (a
    // power of two long, at most half full).
    mutable std::vector<Run> m_runs;
    mutable std::vector<CoarseCell> m_coarseCells;
    std::vector<CoarseSlot> m_coarseTable;
    std::uint64_t m_lastKey = 0; // of the last run
    mutable std::vector<std::uint32_t> m_coarseVisits;

    // The 3D grid of the points put into it so far: the occupied cells by number, an
    // open-addressing table from a cell's hash to its number (a power of two long, at most
    // half full), and the points of each cell.
    mutable bool m_allInGrid = false;
    mutable QList<Cell> m_cells;
    mutable QList<std::uint32_t> m_table;
    mutable std::vector<CellPoints> m_cellPoints;
    mutable std::uint64_t m_measured = 0;
    mutable std::uint64_t m_visited = 0;
};

} // namespace wl
