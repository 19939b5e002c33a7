#include "formats/gpx/TrackProximityIndex.h"

#include "formats/gpx/GeodesicDistance.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace wl {

namespace {

constexpr double meanEarthRadius = 6371008.8;
// Spherical distance may exceed the geodesic by a factor of up to 1 / 0.9944; the
// margin leaves room for that and for rounding.
constexpr double sphereMargin = 1.01;
constexpr double absoluteMarginMetres = 0.5;

struct UnitVector {
    double x, y, z;
};

UnitVector unitVector(const Coordinate& c)
{
    constexpr double toRadians = std::numbers::pi / 180.0;
    const double lat = c.latitude * toRadians;
    const double lon = c.longitude * toRadians;
    return { std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat) };
}

} // namespace

size_t TrackProximityIndex::CellHash::operator()(const Cell& c) const noexcept
{
    std::uint64_t h = std::uint64_t(c.x) * 0x9E3779B97F4A7C15ull;
    h ^= std::uint64_t(c.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= std::uint64_t(c.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return size_t(h);
}

TrackProximityIndex::TrackProximityIndex(const QList<Coordinate>& trackPoints, double toleranceMetres)
    : m_points(trackPoints)
    , m_tolerance(toleranceMetres)
{
    if (!(m_tolerance >= 0))
        return; // a negative or undefined tolerance admits no point
    const double searchAngle = (m_tolerance * sphereMargin + absoluteMarginMetres) / meanEarthRadius;
    // The chord of the search angle; at or beyond half the sphere every point is a candidate.
    m_cellSize = searchAngle >= std::numbers::pi ? 4.0 : 2.0 * std::sin(searchAngle / 2.0);
    m_cellSize = std::max(m_cellSize, 1e-12);
    m_cells.reserve(size_t(m_points.size()));
    for (qsizetype i = 0; i < m_points.size(); ++i)
        m_cells[cellOf(m_points[i])].push_back(std::uint32_t(i));
}

TrackProximityIndex::Cell TrackProximityIndex::cellOf(const Coordinate& c) const
{
    const UnitVector v = unitVector(c);
    return { std::int64_t(std::floor(v.x / m_cellSize)), std::int64_t(std::floor(v.y / m_cellSize)),
        std::int64_t(std::floor(v.z / m_cellSize)) };
}

bool TrackProximityIndex::hasPointWithin(const Coordinate& position) const
{
    if (m_cells.empty())
        return false;
    const Cell centre = cellOf(position);
    for (std::int64_t dx = -1; dx <= 1; ++dx) {
        for (std::int64_t dy = -1; dy <= 1; ++dy) {
            for (std::int64_t dz = -1; dz <= 1; ++dz) {
                const auto found = m_cells.find(Cell { centre.x + dx, centre.y + dy, centre.z + dz });
                if (found == m_cells.end())
                    continue;
                for (const std::uint32_t i : found->second) {
                    if (geodesicDistance(position, m_points[qsizetype(i)]) <= m_tolerance)
                        return true;
                }
            }
        }
    }
    return false;
}

bool TrackProximityIndex::routeLiesOnTrack(const QList<Coordinate>& routePoints) const
{
    return std::all_of(
        routePoints.begin(), routePoints.end(), [this](const Coordinate& p) { return hasPointWithin(p); });
}

} // namespace wl
