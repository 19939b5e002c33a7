#include "formats/gpx/TrackProximityIndex.h"

#include "formats/gpx/GeodesicDistance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <type_traits>
#include <unordered_map>

namespace wl {

namespace {

constexpr double meanEarthRadius = 6371008.8;
// The geodesic lies between 0.9944 and 1.0045 times the spherical distance; the factors
// used leave room for that and for rounding.
constexpr double sphereMargin = 1.01;
constexpr double absoluteMarginMetres = 0.5;
constexpr double insideMarginMetres = 0.001;

// Within this tolerance and away from the poles, the distance in the ellipsoid's local
// metric at the mean latitude (meridian and prime-vertical radii of curvature) is within
// 1e-4 of the geodesic: the flattening of that metric costs about (s/R)^2 tan^2(lat)
// and the change of curvature along the line about e^2 s/R. The margins below are ten
// times that, so candidates in the sphere's uncertain band are settled without a
// geodesic unless they lie within a millimetre or so of the tolerance.
constexpr double localMetricMaxTolerance = 10000.0;
constexpr double localMetricMaxLatitude = 80.0;
constexpr double localMetricMargin = 1e-3;
constexpr double localMetricMarginMetres = 0.001;
constexpr double wgs84A = 6378137.0;
constexpr double wgs84F = 1.0 / 298.257223563;
constexpr double wgs84E2 = wgs84F * (2.0 - wgs84F);

double localMetricDistance(const Coordinate& a, const Coordinate& b)
{
    constexpr double toRadians = std::numbers::pi / 180.0;
    const double lat = (a.latitude + b.latitude) / 2.0 * toRadians;
    const double dLat = (b.latitude - a.latitude) * toRadians;
    double dLon = b.longitude - a.longitude;
    if (dLon > 180.0)
        dLon -= 360.0;
    else if (dLon < -180.0)
        dLon += 360.0;
    dLon *= toRadians;
    const double s = std::sin(lat);
    const double w = 1.0 - wgs84E2 * s * s;
    const double n = wgs84A / std::sqrt(w);
    const double m = wgs84A * (1.0 - wgs84E2) / (w * std::sqrt(w));
    const double north = m * dLat;
    const double east = n * std::cos(lat) * dLon;
    return std::sqrt(north * north + east * east);
}

// The coarse grid: reaches up to ten degrees (a tolerance of about a thousand kilometres),
// questions up to 88 degrees from the equator and sixteen columns across; the reach is
// widened to cover the rounding of directions and chords.
constexpr double coarseMaxReachDegrees = 10.0;
constexpr double coarseMaxLatitude = 88.0;
constexpr double coarseMaxColumns = 16.0;
constexpr double reachMargin = 1e-9;
constexpr double reachMarginDegrees = 1e-9;

// The chord on the unit sphere of an arc of the given length in metres.
double chordOf(double metres)
{
    const double angle = metres / meanEarthRadius;
    return angle >= std::numbers::pi ? 2.0 : 2.0 * std::sin(angle / 2.0);
}

} // namespace

TrackProximityIndex::UnitVector TrackProximityIndex::unitVector(const Coordinate& c)
{
    constexpr double toRadians = std::numbers::pi / 180.0;
    const double lat = c.latitude * toRadians;
    const double lon = c.longitude * toRadians;
    return { std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat) };
}

size_t TrackProximityIndex::CellHash::operator()(const Cell& c) const noexcept
{
    std::uint64_t h = std::uint64_t(c.x) * 0x9E3779B97F4A7C15ull;
    h ^= std::uint64_t(c.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= std::uint64_t(c.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return size_t(h);
}

TrackProximityIndex::TrackProximityIndex(const QList<Coordinate>& trackPoints, double toleranceMetres)
    : TrackProximityIndex(toleranceMetres, trackPoints.size())
{
    for (const Coordinate& point : trackPoints)
        add(point);
    finish(trackPoints);
}

TrackProximityIndex::TrackProximityIndex(double toleranceMetres, qsizetype expectedPoints)
    : m_tolerance(toleranceMetres)
{
    if (!(m_tolerance >= 0))
        return; // a negative or undefined tolerance admits no point
    const double outside = chordOf(m_tolerance * sphereMargin + absoluteMarginMetres);
    m_outsideChord2 = outside * outside;
    const double insideMetres = m_tolerance / sphereMargin - insideMarginMetres;
    if (insideMetres > 0) {
        const double inside = chordOf(insideMetres);
        m_insideChord2 = inside * inside;
    }
    // At or beyond half the sphere every point is a candidate.
    m_cellSize = std::max(outside >= 2.0 ? 4.0 : outside, 1e-12);

    // The coarse grid serves tolerances up to about a thousand kilometres. Its cells are
    // four reaches wide, so that a question looks at two or three of them across and a
    // recorded track stays in one for several points in a row.
    if (outside < 2.0) {
        const double angle = 2.0 * std::asin(outside / 2.0) * 180.0 / std::numbers::pi;
        if (angle <= coarseMaxReachDegrees) {
            m_reachDegrees = angle * (1.0 + reachMargin) + reachMarginDegrees;
            m_step = 4.0 * m_reachDegrees;
            m_inverseStep = 1.0 / m_step;
        }
    }
    // A recorded track changes coarse cell every few points.
    const qsizetype expected = std::max<qsizetype>(expectedPoints, 0);
    m_runs.reserve(std::size_t(expected / 4));
    std::size_t tableSize = 1024;
    while (tableSize < std::size_t(expected / 2))
        tableSize *= 2;
    m_coarseTable.assign(tableSize, CoarseSlot { 0, noCell });
}

// Only the coarse cell of a point as it comes, from its degrees: directions wait until a
// question reaches the point. A recorded track stays in one cell for several points in a
// row, so the run of the previous point is tried first.
void TrackProximityIndex::add(const Coordinate& point)
{
    if (!(m_tolerance >= 0))
        return;
    const auto position = std::uint32_t(m_added++);
    if (m_step == 0)
        return;
    if (!(std::abs(point.latitude) <= 90.0 && std::abs(point.longitude) <= 180.0)) {
        // Outside the degree grid (or not a number): the 3D grid answers every question.
        m_step = 0;
        m_runs = {};
        m_coarseCells = {};
        m_coarseTable = {};
        return;
    }
    const std::uint64_t key = coarseKey(point);
    if (!m_runs.empty() && key == m_lastKey) {
        ++m_runs.back().end;
        return;
    }
    const std::uint32_t cell = findOrAddCoarse(key);
    const auto number = std::uint32_t(m_runs.size());
    CoarseCell& coarse = m_coarseCells[cell];
    m_runs.push_back(Run { position, position + 1, cell, noCell, coarse.lastRun, false });
    coarse.inGrid = false;
    if (coarse.lastRun == noCell)
        coarse.firstRun = number;
    else
        m_runs[coarse.lastRun].next = number;
    coarse.lastRun = number;
    m_lastKey = key;
}

void TrackProximityIndex::dropFrom(qsizetype count)
{
    count = std::max<qsizetype>(count, 0);
    if (count >= m_added)
        return;
    m_added = count;
    // The runs dropped are the last ones of the track, so each is the last of its cell.
    while (!m_runs.empty() && m_runs.back().begin >= std::uint32_t(count)) {
        const Run& run = m_runs.back();
        CoarseCell& coarse = m_coarseCells[run.cell];
        coarse.lastRun = run.previous;
        if (run.previous == noCell)
            coarse.firstRun = noCell;
        else
            m_runs[run.previous].next = noCell;
        m_runs.pop_back();
    }
    if (!m_runs.empty()) {
        m_runs.back().end = std::min(m_runs.back().end, std::uint32_t(count));
        m_lastKey = m_coarseCells[m_runs.back().cell].key;
    }
}

void TrackProximityIndex::finish(const QList<Coordinate>& trackPoints)
{
    m_points = trackPoints;
    Q_ASSERT(!(m_tolerance >= 0) || m_added == m_points.size());
}

std::uint64_t TrackProximityIndex::coarseKey(const Coordinate& point) const
{
    // Both are monotonic in the degrees, so a range of degrees covers the cells between
    // the keys of its ends.
    const auto row = std::uint64_t(std::floor((point.latitude + 90.0) * m_inverseStep));
    const auto column = std::uint64_t(std::floor((point.longitude + 180.0) * m_inverseStep));
    return row << 32 | column;
}

namespace {

std::size_t coarseSlot(std::uint64_t key, std::size_t tableSize)
{
    return std::size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & (tableSize - 1);
}

} // namespace

std::uint32_t TrackProximityIndex::findCoarse(std::uint64_t key) const
{
    const std::size_t mask = m_coarseTable.size() - 1;
    for (std::size_t slot = coarseSlot(key, m_coarseTable.size());; slot = (slot + 1) & mask) {
        const CoarseSlot& entry = m_coarseTable[slot];
        if (entry.number == noCell || entry.key == key)
            return entry.number;
    }
}

std::uint32_t TrackProximityIndex::findOrAddCoarse(std::uint64_t key)
{
    if (2 * (m_coarseCells.size() + 1) > m_coarseTable.size()) {
        std::vector<CoarseSlot> table(2 * m_coarseTable.size(), CoarseSlot { 0, noCell });
        const std::size_t mask = table.size() - 1;
        for (std::size_t number = 0; number < m_coarseCells.size(); ++number) {
            const std::uint64_t cellKey = m_coarseCells[number].key;
            std::size_t slot = coarseSlot(cellKey, table.size());
            while (table[slot].number != noCell)
                slot = (slot + 1) & mask;
            table[slot] = CoarseSlot { cellKey, std::uint32_t(number) };
        }
        m_coarseTable = std::move(table);
    }
    const std::size_t mask = m_coarseTable.size() - 1;
    for (std::size_t slot = coarseSlot(key, m_coarseTable.size());; slot = (slot + 1) & mask) {
        CoarseSlot& entry = m_coarseTable[slot];
        if (entry.number == noCell) {
            entry = CoarseSlot { key, std::uint32_t(m_coarseCells.size()) };
            m_coarseCells.push_back(CoarseCell { key, noCell, noCell, false });
            return entry.number;
        }
        if (entry.key == key)
            return entry.number;
    }
}

// Points join the cells of their directions; a cell is sorted back into track order when
// a question next reads it.
void TrackProximityIndex::addToGrid(std::uint32_t begin, std::uint32_t end) const
{
    if (m_table.isEmpty())
        m_table.fill(noCell, 1024);
    const Coordinate* const points = m_points.constData();
    Cell previous {};
    std::uint32_t previousNumber = noCell;
    for (std::uint32_t i = begin; i < end; ++i) {
        const UnitVector v = unitVector(points[i]);
        const Cell cell = cellOf(v);
        if (previousNumber == noCell || !(cell == previous)) {
            previousNumber = findOrAddCell(cell);
            previous = cell;
        }
        CellPoints& cellPoints = m_cellPoints[previousNumber];
        if (!cellPoints.entries.empty() && cellPoints.entries.back().index > i)
            cellPoints.sorted = false;
        cellPoints.entries.push_back(Entry { v, i });
        cellPoints.low = { std::min(cellPoints.low.x, v.x), std::min(cellPoints.low.y, v.y),
            std::min(cellPoints.low.z, v.z) };
        cellPoints.high = { std::max(cellPoints.high.x, v.x), std::max(cellPoints.high.y, v.y),
            std::max(cellPoints.high.z, v.z) };
    }
}

void TrackProximityIndex::gridAll() const
{
    if (m_allInGrid)
        return;
    m_allInGrid = true;
    if (m_runs.empty()) {
        addToGrid(0, std::uint32_t(m_points.size()));
        return;
    }
    for (Run& run : m_runs) {
        if (!run.inGrid) {
            addToGrid(run.begin, run.end);
            run.inGrid = true;
        }
    }
}

std::size_t TrackProximityIndex::firstSlot(const Cell& cell) const
{
    return CellHash {}(cell) & (std::size_t(m_table.size()) - 1);
}

std::size_t TrackProximityIndex::nextSlot(std::size_t slot) const
{
    return (slot + 1) & (std::size_t(m_table.size()) - 1);
}

std::uint32_t TrackProximityIndex::findCell(const Cell& cell) const
{
    if (m_table.isEmpty())
        return noCell;
    for (std::size_t slot = firstSlot(cell);; slot = nextSlot(slot)) {
        const std::uint32_t number = m_table[qsizetype(slot)];
        if (number == noCell || m_cells[number] == cell)
            return number;
    }
}

// One walk along the slots both looks the cell up and, where it ends on a free slot,
// adds it there. The table grows first, while no slot is held, so it always has room.
std::uint32_t TrackProximityIndex::findOrAddCell(const Cell& cell) const
{
    if (2 * (m_cells.size() + 1) > m_table.size())
        growTable();
    for (std::size_t slot = firstSlot(cell);; slot = nextSlot(slot)) {
        const std::uint32_t number = m_table[qsizetype(slot)];
        if (number != noCell) {
            if (m_cells[number] == cell)
                return number;
            continue;
        }
        const auto added = std::uint32_t(m_cells.size());
        m_table[qsizetype(slot)] = added;
        m_cells.push_back(cell);
        m_cellPoints.emplace_back();
        return added;
    }
}

void TrackProximityIndex::growTable() const
{
    m_table.fill(noCell, 2 * m_table.size());
    for (qsizetype number = 0; number < m_cells.size(); ++number) {
        std::size_t slot = firstSlot(m_cells[number]);
        while (m_table[qsizetype(slot)] != noCell)
            slot = nextSlot(slot);
        m_table[qsizetype(slot)] = std::uint32_t(number);
    }
}

TrackProximityIndex::Cell TrackProximityIndex::cellOf(const UnitVector& v) const
{
    return { std::int64_t(std::floor(v.x / m_cellSize)), std::int64_t(std::floor(v.y / m_cellSize)),
        std::int64_t(std::floor(v.z / m_cellSize)) };
}

bool TrackProximityIndex::within(const Coordinate& position, std::uint32_t i, double chord2) const
{
    if (chord2 <= m_insideChord2)
        return true;
    const Coordinate& point = m_points[qsizetype(i)];
    if (m_tolerance <= localMetricMaxTolerance && std::abs(position.latitude) <= localMetricMaxLatitude
        && std::abs(point.latitude) <= localMetricMaxLatitude) {
        const double estimate = localMetricDistance(position, point);
        if (estimate > m_tolerance * (1.0 + localMetricMargin) + localMetricMarginMetres)
            return false;
        if (estimate < m_tolerance * (1.0 - localMetricMargin) - localMetricMarginMetres)
            return true;
    }
    ++m_measured;
    return geodesicDistance(position, point) <= m_tolerance;
}

template <typename Visit> bool TrackProximityIndex::forEachCellAround(const UnitVector& p, Visit&& visit) const
{
    return forEachCellAround(cellOf(p), std::forward<Visit>(visit));
}

template <typename Visit> bool TrackProximityIndex::forEachCellAround(const Cell& centre, Visit&& visit) const
{
    for (std::int64_t dx = -1; dx <= 1; ++dx) {
        for (std::int64_t dy = -1; dy <= 1; ++dy) {
            for (std::int64_t dz = -1; dz <= 1; ++dz) {
                const std::uint32_t number = findCell(Cell { centre.x + dx, centre.y + dy, centre.z + dz });
                if (number != noCell && visit(m_cellPoints[number]))
                    return true;
            }
        }
    }
    return false;
}

double TrackProximityIndex::squaredChord(const UnitVector& a, const UnitVector& b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
}

std::vector<TrackProximityIndex::Entry>::const_iterator TrackProximityIndex::resumeAt(
    const std::vector<Entry>& entries, std::vector<Entry>::const_iterator e, std::uint32_t resume)
{
    if (resume <= e->index + 1)
        return e + 1;
    return std::lower_bound(
        e + 1, entries.cend(), resume, [](const Entry& entry, std::uint32_t position) { return entry.index < position; });
}

const std::vector<TrackProximityIndex::Entry>& TrackProximityIndex::inTrackOrder(CellPoints& cellPoints)
{
    if (!cellPoints.sorted) {
        std::sort(cellPoints.entries.begin(), cellPoints.entries.end(),
            [](const Entry& a, const Entry& b) { return a.index < b.index; });
        cellPoints.sorted = true;
    }
    return cellPoints.entries;
}

void TrackProximityIndex::gridNear(const Coordinate& position) const
{
    if (!(m_step > 0 && gridAround(position)))
        gridAll();
}

template <typename Accept>
bool TrackProximityIndex::scanWithin(
    const Coordinate& position, Accept&& accept, std::uint32_t begin, std::uint32_t end, Budget* budget) const
{
    if (!(m_tolerance >= 0) || m_points.isEmpty())
        return false;
    gridNear(position);
    const UnitVector p = unitVector(position);
    bool ranOut = false;
    const bool accepted = forEachCellAround(p, [&](CellPoints& cellPoints) {
        // The points in track order: those of the range lie together.
        const auto& entries = inTrackOrder(cellPoints);
        auto e = entries.begin();
        if (begin > 0) {
            e = std::lower_bound(entries.begin(), entries.end(), begin,
                [](const Entry& entry, std::uint32_t position) { return entry.index < position; });
        }
        while (e != entries.end() && e->index < end) {
            if (budget) {
                if (budget->left == 0) {
                    ranOut = budget->ranOut = true;
                    return true;
                }
                --budget->left;
            }
            ++m_visited;
            const double chord2 = squaredChord(e->v, p);
            if (chord2 > m_outsideChord2 || !within(position, e->index, chord2)) {
                ++e;
                continue;
            }
            if constexpr (std::is_same_v<std::invoke_result_t<Accept&, const Entry&>, bool>) {
                if (accept(*e))
                    return true;
                ++e;
            } else {
                // The accepting side names the first position it still wants: the
                // points in between are passed over in one step.
                const std::uint32_t resume = accept(*e);
                if (resume == stopRanges)
                    return true;
                e = resumeAt(entries, e, resume);
            }
        }
        return false;
    });
    return accepted && !ranOut;
}

// Every point within the reach of the position lies in the coarse cells of the rows the
// reach spans in latitude and of the columns it spans in longitude; the latter, widened
// by the cosine of the latitude farthest from the equator that the reach gets to, run
// across the antimeridian where the reach does. The cells of the 3D grid then hold every
// point the question can accept (and some it passes over by their chord, as before).
// A coarse cell goes into the 3D grid whole, the points of every track in it, the first
// time a question reaches it; later questions pass it at once, however many runs it has.
bool TrackProximityIndex::gridAround(const Coordinate& position) const
{
    if (m_allInGrid)
        return true;
    constexpr double toRadians = std::numbers::pi / 180.0;
    const double latitude = position.latitude;
    const double longitude = position.longitude;
    if (!(std::abs(latitude) <= 90.0 && std::abs(longitude) <= 180.0))
        return false;
    const double farthest = std::abs(latitude) + m_reachDegrees;
    if (farthest >= coarseMaxLatitude)
        return false;
    const double across = m_reachDegrees / std::cos(farthest * toRadians);
    if (across >= 90.0 || across * m_inverseStep > coarseMaxColumns)
        return false;

    m_coarseVisits.clear();
    const auto visitColumns = [&](double south, double north, double west, double east) {
        const std::uint64_t first = coarseKey({ south, west });
        const std::uint64_t last = coarseKey({ north, east });
        const std::uint64_t lastRow = last >> 32;
        const std::uint64_t lastColumn = last & 0xFFFFFFFFu;
        for (std::uint64_t row = first >> 32; row <= lastRow; ++row) {
            for (std::uint64_t column = first & 0xFFFFFFFFu; column <= lastColumn; ++column) {
                const std::uint32_t number = findCoarse(row << 32 | column);
                if (number != noCell)
                    m_coarseVisits.push_back(number);
            }
        }
    };
    const double south = std::max(latitude - m_reachDegrees, -90.0);
    const double north = std::min(latitude + m_reachDegrees, 90.0);
    const double west = longitude - across;
    const double east = longitude + across;
    if (west < -180.0) {
        visitColumns(south, north, west + 360.0, 180.0);
        visitColumns(south, north, -180.0, east);
    } else if (east > 180.0) {
        visitColumns(south, north, west, 180.0);
        visitColumns(south, north, -180.0, east - 360.0);
    } else {
        visitColumns(south, north, west, east);
    }
    for (const std::uint32_t cell : m_coarseVisits) {
        CoarseCell& coarse = m_coarseCells[cell];
        ++m_visited;
        if (coarse.inGrid)
            continue;
        for (std::uint32_t r = coarse.firstRun; r != noCell; r = m_runs[r].next) {
            ++m_visited;
            Run& run = m_runs[r];
            if (run.inGrid)
                continue;
            addToGrid(run.begin, run.end);
            run.inGrid = true;
        }
        coarse.inGrid = true;
    }
    return true;
}

bool TrackProximityIndex::hasPointWithin(const Coordinate& position) const
{
    return scanWithin(
        position, [](const Entry&) { return true; }, 0, noCell);
}

void TrackProximityIndex::forEachPointWithin(
    const Coordinate& position, const std::function<void(std::uint32_t)>& visit) const
{
    scanWithin(
        position,
        [&](const Entry& e) {
            visit(e.index);
            return false;
        },
        0, noCell);
}

void TrackProximityIndex::forEachRangeWithin(
    const Coordinate& position, const std::function<std::uint32_t(std::uint32_t)>& visit, Budget* budget) const
{
    scanWithin(
        position, [&](const Entry& e) { return visit(e.index); }, 0, noCell, budget);
}

TrackProximityIndex::Neighbourhood TrackProximityIndex::neighbourhoodOf(const Coordinate& position) const
{
    Neighbourhood around { cellOf(unitVector(position)), 0 };
    if (!(m_tolerance >= 0) || m_points.isEmpty())
        return around;
    gridNear(position);
    forEachCellAround(around.cell, [&](const CellPoints& cellPoints) {
        ++m_visited;
        around.points += qsizetype(cellPoints.entries.size());
        return false;
    });
    return around;
}

void TrackProximityIndex::forEachRangeAround(
    const Cell& cell, const std::function<std::uint32_t(std::uint32_t)>& visit) const
{
    forEachCellAround(cell, [&](CellPoints& cellPoints) {
        const auto& entries = inTrackOrder(cellPoints);
        for (auto e = entries.begin(); e != entries.end();) {
            ++m_visited;
            const std::uint32_t resume = visit(e->index);
            if (resume == stopRanges)
                return true;
            e = resumeAt(entries, e, resume);
        }
        return false;
    });
}

double TrackProximityIndex::forEachPointWithinSteadily(
    const Coordinate& position, const std::function<void(std::uint32_t)>& visit) const
{
    if (!(m_tolerance >= 0) || m_points.isEmpty())
        return 0;
    gridNear(position);
    // A point beyond the chord that rules points out lies farther than the tolerance by more
    // than this (the sphere's distance is at least 1.01 times the tolerance and half a metre
    // more, the geodesic at least 0.9944 times that), and so do the points outside the cells
    // read here: only the points in them can bring the margin lower.
    constexpr double steadyBeyondReach = 0.49;
    double margin = steadyBeyondReach;
    const UnitVector p = unitVector(position);
    forEachCellAround(p, [&](const CellPoints& cellPoints) {
        for (const Entry& e : cellPoints.entries) {
            ++m_visited;
            const double chord2 = squaredChord(e.v, p);
            if (chord2 > m_outsideChord2)
                continue;
            const bool inside = within(position, e.index, chord2);
            if (inside)
                visit(e.index);
            const Coordinate& point = m_points[qsizetype(e.index)];
            // A point the local metric puts farther from the tolerance's edge than the margin
            // found so far, with room for that metric's error, cannot bring the margin lower,
            // and within() answered it as the geodesic would: it is not measured. In a crowd
            // only the few points near the edge are.
            if (m_tolerance <= localMetricMaxTolerance && std::abs(position.latitude) <= localMetricMaxLatitude
                && std::abs(point.latitude) <= localMetricMaxLatitude) {
                const double estimate = localMetricDistance(position, point);
                const double low = estimate * (1.0 - localMetricMargin) - localMetricMarginMetres;
                const double high = estimate * (1.0 + localMetricMargin) + localMetricMarginMetres;
                if (low - m_tolerance >= margin || m_tolerance - high >= margin)
                    continue;
            }
            const double distance = geodesicDistance(position, point);
            // The answer is the one within() gives; a geodesic that says otherwise leaves no
            // room to move at all.
            margin = inside == (distance <= m_tolerance) ? std::min(margin, std::abs(distance - m_tolerance)) : 0;
        }
        return false;
    });
    return margin;
}

void TrackProximityIndex::forEachCellOrPointWithin(const Coordinate& position,
    const std::function<void(std::uint32_t)>& wholeCell, const std::function<void(std::uint32_t)>& visit) const
{
    if (!(m_tolerance >= 0) || m_points.isEmpty())
        return;
    gridNear(position);
    const UnitVector p = unitVector(position);
    const Cell centre = cellOf(p);
    for (std::int64_t dx = -1; dx <= 1; ++dx) {
        for (std::int64_t dy = -1; dy <= 1; ++dy) {
            for (std::int64_t dz = -1; dz <= 1; ++dz) {
                const std::uint32_t number = findCell(Cell { centre.x + dx, centre.y + dy, centre.z + dz });
                if (number == noCell)
                    continue;
                const CellPoints& cellPoints = m_cellPoints[number];
                ++m_visited;
                // The corner of the box farthest from the position: within the chord that
                // surely lies within the tolerance, so does every point in the box.
                const auto farthest = [](double at, double low, double high) {
                    return std::max(std::abs(at - low), std::abs(at - high));
                };
                const double fx = farthest(p.x, cellPoints.low.x, cellPoints.high.x);
                const double fy = farthest(p.y, cellPoints.low.y, cellPoints.high.y);
                const double fz = farthest(p.z, cellPoints.low.z, cellPoints.high.z);
                if (fx * fx + fy * fy + fz * fz <= m_insideChord2) {
                    wholeCell(number);
                    continue;
                }
                for (const Entry& e : cellPoints.entries) {
                    if (accepts(position, p, e))
                        visit(e.index);
                }
            }
        }
    }
}

qsizetype TrackProximityIndex::cellPointCount(std::uint32_t cell) const
{
    return qsizetype(m_cellPoints[cell].entries.size());
}

void TrackProximityIndex::forEachPointInCell(std::uint32_t cell, const std::function<void(std::uint32_t)>& visit) const
{
    for (const Entry& e : m_cellPoints[cell].entries) {
        ++m_visited;
        visit(e.index);
    }
}

bool TrackProximityIndex::accepts(const Coordinate& position, const UnitVector& p, const Entry& e) const
{
    ++m_visited;
    const double chord2 = squaredChord(e.v, p);
    return chord2 <= m_outsideChord2 && within(position, e.index, chord2);
}

// The track points that carried earlier points of one route: the last one, and the last
// one for each cell of the 3D grid that route points fell in.
struct TrackProximityIndex::RouteMemory {
    std::optional<Entry> last;
    std::unordered_map<Cell, Entry, CellHash> byCell;
};

bool TrackProximityIndex::routePointLiesOn(
    const Coordinate& position, RouteMemory& memory, std::uint32_t begin, std::uint32_t end, Budget* budget) const
{
    if (!(m_tolerance >= 0) || m_points.isEmpty())
        return false;
    const UnitVector p = unitVector(position);
    if (memory.last && accepts(position, p, *memory.last))
        return true;
    const Cell cell = cellOf(p);
    if (const auto remembered = memory.byCell.find(cell);
        remembered != memory.byCell.end() && accepts(position, p, remembered->second)) {
        memory.last = remembered->second;
        return true;
    }
    std::optional<Entry> found;
    const bool lies = scanWithin(
        position,
        [&](const Entry& e) {
            found = e;
            return true;
        },
        begin, end, budget);
    if (!lies)
        return false;
    memory.last = found;
    memory.byCell.insert_or_assign(cell, *found);
    return true;
}

bool TrackProximityIndex::routeLiesOnTrack(const QList<Coordinate>& routePoints) const
{
    return routeLiesOnPoints(routePoints, 0, noCell);
}

std::optional<bool> TrackProximityIndex::routeLiesOnTrack(const QList<Coordinate>& routePoints, Budget& budget) const
{
    RouteMemory memory;
    bool known = true;
    for (const Coordinate& position : routePoints) {
        budget.ranOut = false;
        if (routePointLiesOn(position, memory, 0, noCell, &budget))
            continue;
        if (!budget.ranOut)
            return false;
        // Later points may still be ruled out where no track point lies near them at all.
        known = false;
    }
    budget.ranOut = !known;
    return known ? std::optional<bool>(true) : std::nullopt;
}

bool TrackProximityIndex::routeLiesOnPoints(
    const QList<Coordinate>& routePoints, std::uint32_t begin, std::uint32_t end, qsizetype* askFirst) const
{
    // Points outside the range are passed over before they are measured, so each
    // answer and each measurement are those of an index of the range alone.
    RouteMemory memory;
    const qsizetype first
        = askFirst && *askFirst >= 0 && *askFirst < routePoints.size() ? *askFirst : qsizetype(-1);
    if (first >= 0 && !routePointLiesOn(routePoints[first], memory, begin, end))
        return false;
    for (qsizetype i = 0; i < routePoints.size(); ++i) {
        if (i == first)
            continue;
        if (!routePointLiesOn(routePoints[i], memory, begin, end)) {
            if (askFirst)
                *askFirst = i;
            return false;
        }
    }
    return true;
}

} // namespace wl
