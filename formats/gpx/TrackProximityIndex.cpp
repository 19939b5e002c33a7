#include "formats/gpx/TrackProximityIndex.h"

#include "formats/gpx/GeodesicDistance.h"
#include "platform/LargeList.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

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

    // Sized for a cell per point, the most there can be, so that the table need not be
    // built again as cells come in; large arrays in large pages (see LargeList.h).
    const qsizetype expected = std::max<qsizetype>(expectedPoints, 0);
    reserveLargeList(m_cellOfPoint, expected);
    reserveLargeList(m_pointsInCell, expected);
    reserveLargeList(m_cells, expected);
    qsizetype tableSize = 1024;
    while (tableSize < 2 * expected)
        tableSize *= 2;
    reserveLargeList(m_table, tableSize);
    m_table.fill(noCell, tableSize);
}

// The cell of every point as it comes; the points are sorted into their cells by counting
// when the index is finished (a point's cell number is kept, its direction computed again
// then: less memory to fill than keeping both). A recorded track stays in one cell for
// several points in a row, so the cell of the previous point is tried first.
void TrackProximityIndex::add(const Coordinate& point)
{
    if (!(m_tolerance >= 0))
        return;
    const Cell cell = cellOf(unitVector(point));
    if (m_previousNumber == noCell || !(cell == m_previous)) {
        const qsizetype cellsBefore = m_cells.size();
        m_previousNumber = findOrAddCell(cell);
        if (m_cells.size() != cellsBefore)
            appendToLargeList(m_pointsInCell, 0u);
        m_previous = cell;
    }
    appendToLargeList(m_cellOfPoint, m_previousNumber);
    ++m_pointsInCell[m_previousNumber];
}

void TrackProximityIndex::dropFrom(qsizetype count)
{
    for (qsizetype i = count; i < m_cellOfPoint.size(); ++i)
        --m_pointsInCell[m_cellOfPoint[i]];
    if (count < m_cellOfPoint.size())
        m_cellOfPoint.resize(count);
}

void TrackProximityIndex::finish(const QList<Coordinate>& trackPoints)
{
    m_points = trackPoints;
    if (m_cells.isEmpty())
        return;
    Q_ASSERT(m_cellOfPoint.size() == m_points.size());
    reserveLargeList(m_cellStart, m_cells.size() + 1);
    m_cellStart.resize(m_cells.size() + 1);
    std::uint32_t start = 0;
    for (qsizetype c = 0; c < m_cells.size(); ++c) {
        m_cellStart[c] = start;
        start += m_pointsInCell[c];
        m_pointsInCell[c] = m_cellStart[c]; // from here on: where the cell's next point goes
    }
    m_cellStart[m_cells.size()] = start;
    const qsizetype count = m_cellOfPoint.size();
    reserveLargeList(m_entries, count);
    m_entries.resize(count);
    Entry* const entries = m_entries.data();
    // Read through a const pointer: the list shares its points with the caller's, and a
    // non-const index would copy them all first.
    const Coordinate* const points = m_points.constData();
    for (qsizetype i = 0; i < count; ++i)
        entries[m_pointsInCell[m_cellOfPoint[i]]++] = Entry { unitVector(points[i]), std::uint32_t(i) };
    m_cellOfPoint = {};
    m_pointsInCell = {};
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
    for (std::size_t slot = firstSlot(cell);; slot = nextSlot(slot)) {
        const std::uint32_t number = m_table[qsizetype(slot)];
        if (number == noCell || m_cells[number] == cell)
            return number;
    }
}

// One walk along the slots both looks the cell up and, where it ends on a free slot,
// adds it there. The table grows first, while no slot is held, so it always has room.
std::uint32_t TrackProximityIndex::findOrAddCell(const Cell& cell)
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
        return added;
    }
}

void TrackProximityIndex::growTable()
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

template <typename Accept>
bool TrackProximityIndex::scanWithin(
    const Coordinate& position, Accept&& accept, std::uint32_t begin, std::uint32_t end) const
{
    if (m_cells.empty())
        return false;
    const UnitVector p = unitVector(position);
    const Cell centre = cellOf(p);
    for (std::int64_t dx = -1; dx <= 1; ++dx) {
        for (std::int64_t dy = -1; dy <= 1; ++dy) {
            for (std::int64_t dz = -1; dz <= 1; ++dz) {
                const std::uint32_t number = findCell(Cell { centre.x + dx, centre.y + dy, centre.z + dz });
                if (number == noCell)
                    continue;
                const Entry* const last = m_entries.constData() + m_cellStart[number + 1];
                for (const Entry* e = m_entries.constData() + m_cellStart[number]; e != last; ++e) {
                    if (e->index < begin || e->index >= end)
                        continue;
                    const UnitVector& v = e->v;
                    const double chord2
                        = (v.x - p.x) * (v.x - p.x) + (v.y - p.y) * (v.y - p.y) + (v.z - p.z) * (v.z - p.z);
                    if (chord2 > m_outsideChord2)
                        continue;
                    if (within(position, e->index, chord2) && accept(e->index))
                        return true;
                }
            }
        }
    }
    return false;
}

bool TrackProximityIndex::hasPointWithin(const Coordinate& position) const
{
    return scanWithin(
        position, [](std::uint32_t) { return true; }, 0, std::numeric_limits<std::uint32_t>::max());
}

void TrackProximityIndex::forEachPointWithin(
    const Coordinate& position, const std::function<void(std::uint32_t)>& visit) const
{
    scanWithin(
        position,
        [&](std::uint32_t i) {
            visit(i);
            return false;
        },
        0, noCell);
}

bool TrackProximityIndex::routeLiesOnTrack(const QList<Coordinate>& routePoints) const
{
    return std::all_of(
        routePoints.begin(), routePoints.end(), [this](const Coordinate& p) { return hasPointWithin(p); });
}

bool TrackProximityIndex::routeLiesOnPoints(
    const QList<Coordinate>& routePoints, std::uint32_t begin, std::uint32_t end) const
{
    // Points outside the range are passed over before they are measured, so each
    // answer and each measurement are those of an index of the range alone.
    return std::all_of(routePoints.begin(), routePoints.end(), [&](const Coordinate& p) {
        return scanWithin(
            p, [](std::uint32_t) { return true; }, begin, end);
    });
}

} // namespace wl
