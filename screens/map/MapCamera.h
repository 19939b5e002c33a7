#pragma once

#include "screens/map/GeoPoint.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <span>

namespace wl {

// A region of the map: its centre and its extent in degrees.
struct GeoRegion {
    GeoPoint centre;
    double latitudeSpan = 0;
    double longitudeSpan = 0;
};

// Web-mercator projection to "world units": x and y in [0, 1], x growing east from the
// 180° meridian, y growing south from the projection's northern limit.
namespace webMercator {
inline constexpr double maxLatitude = 85.05112877980659;
QPointF project(const GeoPoint& point);
// x may lie outside [0, 1] (a copy of the world east or west); the longitude comes back in [-180, 180).
GeoPoint unproject(const QPointF& world);
} // namespace webMercator

// What the map shows: a centre, a continuous zoom level (256 px tiles), a bearing (the
// compass direction at the top of the view, clockwise from north) and the viewport's size in
// pixels. Every setter keeps the camera inside the world: an invalid coordinate is
// refused, the zoom stays in [minimumZoom, maximumZoom], and the view never slides past the
// projection's northern or southern edge. East-west the world repeats, so the view may
// cross the 180° meridian freely.
class MapCamera {
public:
    static constexpr double tileSize = 256;
    static constexpr double maximumZoom = 19;

    MapCamera() = default;
    MapCamera(QSizeF viewport, GeoPoint centre, double zoom);

    QSizeF viewport() const { return m_viewport; }
    GeoPoint centre() const;
    double zoom() const { return m_zoom; }
    double bearing() const { return m_bearing; }
    // The smallest zoom at which the world fills the viewport's height.
    double minimumZoom() const;
    double worldSize() const;

    void setViewport(QSizeF viewport);
    // Returns false and leaves the camera as it is for a coordinate that is not a position.
    bool setCentre(const GeoPoint& centre);
    void setZoom(double zoom);
    // Turns the map so that `degrees` points up, about the view's centre; kept in [0, 360).
    void setBearing(double degrees);
    // The size of the unturned map that the turned view covers (the view's bounding box).
    QSizeF coveredSize() const;

    QPointF toScreen(const GeoPoint& point) const;
    // The same for a point already placed on the web-mercator world of side 1.
    QPointF toScreenFromWorld(const QPointF& world) const;
    // No value for a point above or below the world.
    std::optional<GeoPoint> toCoordinate(const QPointF& screen) const;

    void panBy(const QPointF& pixels);
    // Zooms by `delta` levels keeping the coordinate under `screen` in place.
    void zoomAround(const QPointF& screen, double delta);

    // The region the viewport shows now.
    GeoRegion region() const;
    // Shows the whole region; false (camera unchanged) when its centre is not a position or a
    // span is not a finite positive number.
    bool showRegion(const GeoRegion& region);
    // Shows the whole region inside `room`, a part of the viewport (what the rest of it shows
    // lies under something); the region's centre at the room's centre. An empty room is the
    // whole viewport.
    bool showRegion(const GeoRegion& region, const QRectF& room);
    // The zoom at which the region just fills `room` (a size in pixels); no value for a
    // region that is none.
    std::optional<double> zoomShowing(const GeoRegion& region, const QSizeF& room) const;
    // Fits every valid point into the viewport less `padding` pixels on each side. Points that
    // are not positions are ignored; false when none is left. A set that straddles the 180°
    // meridian is fitted across it rather than around the whole world.
    bool fit(std::span<const GeoPoint> points, double padding);

    // Ground distance of one pixel at the centre, in metres.
    double metresPerPixel() const;

private:
    void clamp();

    double zoomShowing(double width, double height, double viewWidth, double viewHeight) const;
    // Pixels of the unturned map from the view's centre, and back.
    QPointF toMap(QPointF screenOffset) const;
    QPointF toView(QPointF mapOffset) const;

    QSizeF m_viewport { 256, 256 };
    QPointF m_centre { 0.5, 0.5 }; // world units
    double m_zoom = 0;
    double m_bearing = 0;
};

} // namespace wl
