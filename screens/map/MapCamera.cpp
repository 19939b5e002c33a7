/*
 * Turns geographic positions into view pixels and back through web-mercator world units, a square
 * of side 1. The camera holds a centre in those units, a zoom, a bearing and a viewport. Changes
 * to them end in clamp(), which brings zoom and centre back inside the world, so the order in
 * which values are set can affect the result. Drawing goes from project() through
 * toScreenFromWorld() and toView(); pointer input goes from toMap() to unproject(). Framing a
 * region or a set of points picks a zoom with zoomShowing(), sets the centre and clamps.
 */
#include "screens/map/MapCamera.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace wl {

namespace {

constexpr double earthRadius = 6378137.0;

double wrapUnit(double x)
{
    const double wrapped = x - std::floor(x);
    // For a tiny negative x such as -1e-17, x - floor(x) rounds to exactly 1.0; returning 0 keeps
    // the result in [0, 1).
    return wrapped >= 1.0 ? 0.0 : wrapped;
}

// Towards a pole the mercator y grows far outside [0, 1]; limiting the latitude first keeps every
// projected y on the square world.
double clampLatitude(double latitude)
{
    return std::clamp(latitude, -webMercator::maxLatitude, webMercator::maxLatitude);
}

} // namespace

QPointF webMercator::project(const GeoPoint& point)
{
    const double latitude = clampLatitude(point.latitude) * std::numbers::pi / 180.0;
    // Longitude 0 gives x 0.5 and latitude 0 gives y 0.5. x is not wrapped here, so longitude 180
    // gives 1, not 0.
    const double x = (point.longitude + 180.0) / 360.0;
    const double y = (1.0 - std::asinh(std::tan(latitude)) / std::numbers::pi) / 2.0;
    return { x, y };
}

GeoPoint webMercator::unproject(const QPointF& world)
{
    const double longitude = wrapUnit(world.x()) * 360.0 - 180.0;
    const double latitude = std::atan(std::sinh(std::numbers::pi * (1.0 - 2.0 * world.y()))) * 180.0 / std::numbers::pi;
    return { latitude, longitude };
}

MapCamera::MapCamera(QSizeF viewport, GeoPoint centre, double zoom)
{
    // Viewport first, since the minimum zoom depends on it, and zoom before centre: at zoom 0 the
    // view is as tall as the world, so clamp() would pull any latitude to the equator.
    setViewport(viewport);
    setZoom(zoom);
    setCentre(centre);
}

GeoPoint MapCamera::centre() const
{
    return webMercator::unproject(m_centre);
}

double MapCamera::minimumZoom() const
{
    // A covered height of 512 px needs log2(512 / 256) = zoom 1. Because the covered height
    // counts, turning the map can raise the minimum.
    return std::max(0.0, std::log2(coveredSize().height() / tileSize));
}

// The bounding box of the turned viewport: 800 × 600 at a bearing of 90° covers 600 × 800.
QSizeF MapCamera::coveredSize() const
{
    const double radians = m_bearing * std::numbers::pi / 180.0;
    const double c = std::abs(std::cos(radians));
    const double s = std::abs(std::sin(radians));
    return { m_viewport.width() * c + m_viewport.height() * s, m_viewport.width() * s + m_viewport.height() * c };
}

// The view shows the map turned by -bearing: a map offset turns counter-clockwise on screen
// (y grows downwards, so the matrix below turns clockwise for a positive angle).
QPointF MapCamera::toView(QPointF mapOffset) const
{
    if (m_bearing == 0)
        return mapOffset;
    const double radians = -m_bearing * std::numbers::pi / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    return { c * mapOffset.x() - s * mapOffset.y(), s * mapOffset.x() + c * mapOffset.y() };
}

QPointF MapCamera::toMap(QPointF screenOffset) const
{
    if (m_bearing == 0)
        return screenOffset;
    const double radians = m_bearing * std::numbers::pi / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    return { c * screenOffset.x() - s * screenOffset.y(), s * screenOffset.x() + c * screenOffset.y() };
}

void MapCamera::setBearing(double degrees)
{
    if (!std::isfinite(degrees))
        return;
    // fmod keeps the sign, so -90 stays -90 and becomes 270 below. A tiny negative angle plus 360
    // can round to 360 itself, which the last step turns into 0.
    double bearing = std::fmod(degrees, 360.0);
    if (bearing < 0)
        bearing += 360.0;
    m_bearing = bearing >= 360.0 ? 0.0 : bearing;
    // Turning changes the covered height, and with it the minimum zoom and the room north and
    // south.
    clamp();
}

double MapCamera::worldSize() const
{
    return tileSize * std::exp2(m_zoom);
}

void MapCamera::setViewport(QSizeF viewport)
{
    if (!std::isfinite(viewport.width()) || !std::isfinite(viewport.height()) || viewport.width() < 1
        || viewport.height() < 1)
        return;
    m_viewport = viewport;
    clamp();
}

bool MapCamera::setCentre(const GeoPoint& centre)
{
    if (!isValidGeoPoint(centre))
        return false;
    m_centre = webMercator::project(centre);
    clamp();
    return true;
}

void MapCamera::setZoom(double zoom)
{
    // NaN would pass through std::clamp unchanged and spoil every position worked out afterwards.
    if (!std::isfinite(zoom))
        return;
    m_zoom = zoom;
    clamp();
}

void MapCamera::clamp()
{
    // Zoom comes first because the world size, and so the vertical limits, follow from it. With a
    // world of 1024 px and a covered height of 512, halfHeight is 0.25 and the centre's y stays in
    // [0.25, 0.75].
    m_zoom = std::clamp(m_zoom, minimumZoom(), maximumZoom);
    const double size = worldSize();
    const double halfHeight = coveredSize().height() / 2.0 / size;
    m_centre.setX(wrapUnit(m_centre.x()));
    // At the minimum zoom rounding can put halfHeight just above 0.5; std::clamp must not be given
    // a lower bound above its upper one.
    if (halfHeight >= 0.5)
        m_centre.setY(0.5);
    else
        m_centre.setY(std::clamp(m_centre.y(), halfHeight, 1.0 - halfHeight));
}

QPointF MapCamera::toScreen(const GeoPoint& point) const
{
    return toScreenFromWorld(webMercator::project(point));
}

QPointF MapCamera::toScreenFromWorld(const QPointF& world) const
{
    // Of the world's repeated copies, take the one nearest the centre, so a line crossing
    // the 180° meridian is drawn across it and not back around the globe.
    double dx = world.x() - m_centre.x();
    // With the centre at 0.99 and a point at 0.01, dx is -0.98; taking off its rounded value -1
    // leaves 0.02, just east of the centre.
    dx -= std::round(dx);
    const double size = worldSize();
    const QPointF offset = toView({ dx * size, (world.y() - m_centre.y()) * size });
    return { m_viewport.width() / 2.0 + offset.x(), m_viewport.height() / 2.0 + offset.y() };
}

std::optional<GeoPoint> MapCamera::toCoordinate(const QPointF& screen) const
{
    if (!std::isfinite(screen.x()) || !std::isfinite(screen.y()))
        return std::nullopt;
    const double size = worldSize();
    const QPointF offset = toMap({ screen.x() - m_viewport.width() / 2.0, screen.y() - m_viewport.height() / 2.0 });
    const QPointF world(m_centre.x() + offset.x() / size, m_centre.y() + offset.y() / size);
    // Only y is checked: x beyond the edge is another copy of the world, which unproject() wraps.
    if (world.y() < 0.0 || world.y() > 1.0)
        return std::nullopt;
    return webMercator::unproject(world);
}

void MapCamera::panBy(const QPointF& pixels)
{
    if (!std::isfinite(pixels.x()) || !std::isfinite(pixels.y()))
        return;
    const double size = worldSize();
    const QPointF offset = toMap(pixels);
    // The map follows the pointer, so the centre moves the opposite way: 256 px to the right on a
    // 1024 px world takes it 0.25 west.
    m_centre -= QPointF(offset.x() / size, offset.y() / size);
    clamp();
}

void MapCamera::zoomAround(const QPointF& screen, double delta)
{
    if (!std::isfinite(delta) || !std::isfinite(screen.x()) || !std::isfinite(screen.y()))
        return;
    const QPointF offset = toMap({ screen.x() - m_viewport.width() / 2.0, screen.y() - m_viewport.height() / 2.0 });
    // The anchor is taken before setZoom(), which may clamp the centre as well. The second
    // worldSize() reads the zoom actually reached, so the anchor holds even when delta was cut at
    // a limit; only the final clamp near the north or south edge can move it.
    const QPointF anchor = m_centre + offset / worldSize();
    setZoom(m_zoom + delta);
    m_centre = anchor - offset / worldSize();
    clamp();
}

GeoRegion MapCamera::region() const
{
    // A turned view reports the region of its bounding box on the unturned map.
    const double size = worldSize();
    const QSizeF covered = coveredSize();
    const double halfHeight = covered.height() / 2.0 / size;
    const GeoPoint north = webMercator::unproject({ m_centre.x(), std::max(0.0, m_centre.y() - halfHeight) });
    const GeoPoint south = webMercator::unproject({ m_centre.x(), std::min(1.0, m_centre.y() + halfHeight) });
    const double longitudeSpan = std::min(360.0, covered.width() / size * 360.0);
    // The centre is the middle in world units, not in degrees, so away from the equator the
    // latitude span does not reach equally far to both sides of it.
    return { centre(), north.latitude - south.latitude, longitudeSpan };
}

namespace {

bool isRegion(const GeoRegion& region)
{
    return isValidGeoPoint(region.centre) && std::isfinite(region.latitudeSpan) && std::isfinite(region.longitudeSpan)
        && region.latitudeSpan > 0 && region.longitudeSpan > 0;
}

// The region's box in world units: its width, and its top and bottom edges.
struct WorldBox {
    double width;
    double top;
    double bottom;
};

// Each edge is projected on its own because mercator stretches latitudes towards the poles.
WorldBox worldBox(const GeoRegion& region)
{
    const double north = clampLatitude(region.centre.latitude + region.latitudeSpan / 2.0);
    const double south = clampLatitude(region.centre.latitude - region.latitudeSpan / 2.0);
    return { std::min(1.0, region.longitudeSpan / 360.0), webMercator::project({ north, 0 }).y(),
        webMercator::project({ south, 0 }).y() };
}

} // namespace

bool MapCamera::showRegion(const GeoRegion& region)
{
    return showRegion(region, QRectF());
}

std::optional<double> MapCamera::zoomShowing(const GeoRegion& region, const QSizeF& room) const
{
    if (!isRegion(region) || room.isEmpty())
        return std::nullopt;
    const WorldBox box = worldBox(region);
    // A region wholly beyond the latitude limit has both edges clamped to the same y; the small
    // floor keeps its height positive. The result is not held to the camera's zoom limits.
    const double zoom
        = zoomShowing(box.width, std::max(box.bottom - box.top, 1e-12), room.width(), room.height());
    return std::isfinite(zoom) ? zoom : maximumZoom;
}

bool MapCamera::showRegion(const GeoRegion& region, const QRectF& room)
{
    const QRectF viewport(QPointF(0, 0), m_viewport);
    const QRectF shown = room.isEmpty() ? viewport : room;
    const std::optional<double> zoom = zoomShowing(region, shown.size());
    if (!zoom)
        return false;
    const WorldBox box = worldBox(region);
    m_zoom = *zoom;
    m_centre = QPointF(webMercator::project(region.centre).x(), (box.top + box.bottom) / 2.0);
    // The shift below divides by the world size, so the zoom must already be within its limits.
    clamp();
    // The region's centre moves from the view's centre to the room's.
    m_centre -= toMap(shown.center() - viewport.center()) / worldSize();
    clamp();
    return true;
}

bool MapCamera::fit(std::span<const GeoPoint> points, double padding)
{
    std::vector<double> xs;
    xs.reserve(points.size());
    // The bounds start inverted so that the first valid point sets both.
    double top = 1.0;
    double bottom = 0.0;
    for (const GeoPoint& point : points) {
        if (!isValidGeoPoint(point))
            continue;
        const QPointF world = webMercator::project(point);
        xs.push_back(world.x());
        top = std::min(top, world.y());
        bottom = std::max(bottom, world.y());
    }
    if (xs.empty())
        return false;

    // East-west the points occupy the circle less its widest empty arc; starting just east
    // of that arc keeps a set that straddles the 180° meridian together.
    std::sort(xs.begin(), xs.end());
    // The first gap runs across the 180° meridian. For x of 0.02 and 0.97 it is 0.05; the gap of
    // 0.95 between them is wider, so west becomes 0.97 and the width 0.05. A single point has a
    // gap of 1 and so no width.
    double widestGap = xs.front() + 1.0 - xs.back();
    double west = xs.front();
    for (std::size_t i = 1; i < xs.size(); ++i) {
        const double gap = xs[i] - xs[i - 1];
        if (gap > widestGap) {
            widestGap = gap;
            west = xs[i];
        }
    }
    const double width = 1.0 - widestGap;
    const double height = bottom - top;

    double usableWidth = m_viewport.width() - 2.0 * padding;
    double usableHeight = m_viewport.height() - 2.0 * padding;
    // Padding that is invalid or leaves less than a pixel is dropped altogether rather than
    // failing the fit.
    if (!std::isfinite(padding) || padding < 0 || usableWidth < 1 || usableHeight < 1) {
        usableWidth = m_viewport.width();
        usableHeight = m_viewport.height();
    }
    m_zoom = std::min(maximumZoom, zoomShowing(width, height, usableWidth, usableHeight));
    // x may pass 1 here when the set straddles the meridian; clamp() wraps it.
    m_centre = QPointF(west + width / 2.0, (top + bottom) / 2.0);
    clamp();
    return true;
}

// The zoom at which a box of the map, `width` × `height` world units, turned with the view,
// fits into `viewWidth` × `viewHeight` pixels; infinite for a box of no size.
double MapCamera::zoomShowing(double width, double height, double viewWidth, double viewHeight) const
{
    const double radians = m_bearing * std::numbers::pi / 180.0;
    const double c = std::abs(std::cos(radians));
    const double s = std::abs(std::sin(radians));
    const double across = (width * c + height * s) * tileSize;
    const double down = (width * s + height * c) * tileSize;
    double zoom = std::numeric_limits<double>::infinity();
    // A side of no length sets no limit and would divide by zero. A side of 0.25 is 64 px at zoom
    // 0, so 512 px of view allow log2(8) = 3; the tighter side decides.
    if (across > 0)
        zoom = std::min(zoom, std::log2(viewWidth / across));
    if (down > 0)
        zoom = std::min(zoom, std::log2(viewHeight / down));
    return zoom;
}

double MapCamera::metresPerPixel() const
{
    const double latitude = centre().latitude * std::numbers::pi / 180.0;
    // Mercator enlarges by 1 / cos(latitude), so a pixel at 60° spans half the ground it does at
    // the equator.
    return std::cos(latitude) * 2.0 * std::numbers::pi * earthRadius / worldSize();
}

} // namespace wl
