#pragma once

#include "screens/map/GeoPoint.h"
#include "screens/map/MapCamera.h"
#include "screens/map/MapTileLoader.h"

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QTimer>
#include <QVariantList>

#include <map>
#include <memory>
#include <vector>

namespace wl {

// A line on the map. Points that are not positions split the line there: the parts on
// either side are drawn, nothing is drawn towards the gap.
struct MapLine {
    std::vector<GeoPoint> points;
    QColor colour { 0, 122, 255 };
    double width = 4;
};

struct MapMarker {
    GeoPoint position;
    QColor colour { 255, 59, 48 };
    double radius = 7;
};

// The drawn map: raster tiles (or, without them, a neutral background with a graticule),
// lines and markers as scene-graph geometry, mouse-wheel zoom and drag pan. Lines are
// simplified to one pixel per zoom level and cut to the view, so long tracks stay smooth.
class MapCanvas : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double centerLatitude READ centerLatitude NOTIFY cameraChanged)
    Q_PROPERTY(double centerLongitude READ centerLongitude NOTIFY cameraChanged)
    Q_PROPERTY(double zoomLevel READ zoomLevel WRITE setZoomLevel NOTIFY cameraChanged)
    Q_PROPERTY(QString tileUrlTemplate READ tileUrlTemplate WRITE setTileUrlTemplate NOTIFY tileUrlTemplateChanged)
    Q_PROPERTY(bool tilesEnabled READ tilesEnabled WRITE setTilesEnabled NOTIFY tilesEnabledChanged)
    Q_PROPERTY(QVariantList lines READ lines WRITE setLines NOTIFY linesChanged)
    Q_PROPERTY(QVariantList markers READ markers WRITE setMarkers NOTIFY markersChanged)
    Q_PROPERTY(double scaleBarWidth READ scaleBarWidth NOTIFY cameraChanged)
    Q_PROPERTY(QString scaleBarLabel READ scaleBarLabel NOTIFY cameraChanged)
public:
    explicit MapCanvas(QQuickItem* parent = nullptr);
    ~MapCanvas() override;

    double centerLatitude() const { return m_camera.centre().latitude; }
    double centerLongitude() const { return m_camera.centre().longitude; }
    double zoomLevel() const { return m_camera.zoom(); }
    void setZoomLevel(double zoom);
    QString tileUrlTemplate() const;
    void setTileUrlTemplate(const QString& urlTemplate);
    bool tilesEnabled() const { return m_tilesEnabled; }
    void setTilesEnabled(bool enabled);
    QVariantList lines() const { return m_lineValues; }
    void setLines(const QVariantList& lines);
    QVariantList markers() const { return m_markerValues; }
    void setMarkers(const QVariantList& markers);
    double scaleBarWidth() const;
    QString scaleBarLabel() const;

    void setMapLines(std::vector<MapLine> lines);
    void setMapMarkers(std::vector<MapMarker> markers);
    const MapCamera& camera() const { return m_camera; }

    Q_INVOKABLE bool setCenter(double latitude, double longitude);
    // Fits a list of {latitude, longitude} maps; false when none is a position.
    Q_INVOKABLE bool fitCoordinates(const QVariantList& coordinates, double padding);
    Q_INVOKABLE bool showRegion(double latitude, double longitude, double latitudeSpan, double longitudeSpan);
    // {latitude, longitude} under a point of the item, or an empty map off the world.
    Q_INVOKABLE QVariantMap coordinateAt(QPointF point) const;
    Q_INVOKABLE QPointF pointFor(double latitude, double longitude) const;
    // The region shown: {latitude, longitude, latitudeSpan, longitudeSpan}.
    Q_INVOKABLE QVariantMap visibleRegion() const;

signals:
    void cameraChanged();
    // A movement (drag, wheel, fit) has ended; the region it ended on is visibleRegion().
    void cameraMoveEnded();
    void clicked(double latitude, double longitude);
    void tileUrlTemplateChanged();
    void tilesEnabledChanged();
    void linesChanged();
    void markersChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void updatePolish() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct PreparedLine {
        std::vector<std::vector<GeoPoint>> parts;
        QColor colour;
        double width = 4;
        // Per integer zoom: each part's simplified vertices in that zoom's world pixels.
        std::map<int, std::vector<std::vector<QPointF>>> simplified;
    };
    struct VisibleTile {
        TileKey key;
        QRectF rect;
        QImage image;
    };

    void cameraMoved(bool ended);
    MapTileLoader* tileLoader();
    const std::vector<std::vector<QPointF>>& simplifiedParts(PreparedLine& line, int zoom);

    MapCamera m_camera;
    std::unique_ptr<MapTileLoader> m_loader;
    QString m_pendingTemplate;
    bool m_tilesEnabled = true;
    QVariantList m_lineValues;
    QVariantList m_markerValues;
    std::vector<PreparedLine> m_lines;
    std::vector<MapMarker> m_markers;
    std::vector<VisibleTile> m_visibleTiles;
    QTimer m_wheelSettle;
    QPointF m_pressPoint;
    QPointF m_lastDragPoint;
    bool m_dragging = false;
};

} // namespace wl
