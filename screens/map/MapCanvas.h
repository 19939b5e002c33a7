#pragma once

#include "platform/CancellationToken.h"
#include "screens/map/GeoPoint.h"
#include "screens/map/MapAnnotationModel.h"
#include "screens/map/MapCamera.h"
#include "screens/map/MapLine.h"
#include "screens/map/MapSymbolPictures.h"
#include "screens/map/MapTileLoader.h"
#include "screens/map/MapVectorLayer.h"
#include "screens/map/MapViewModel.h"
#include "screens/map/ScaleBarLength.h"

#include <QColor>
#include <QFutureWatcher>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QVariantAnimation>
#include <QVariantList>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace wl {

// The drawn map: raster tiles (or, without them, a neutral background with a graticule),
// lines and markers as scene-graph geometry, mouse-wheel zoom and drag pan. Lines are
// simplified to one pixel per zoom level and kept between frames (MapVectorLayer), so a pan
// over a long track only moves what is already built.
//
// Bound to a MapViewModel, the canvas draws the model's layers (lines in C++, markers as dots
// and as rows of `annotations` for the view's delegates), follows the model's camera (with a
// 0.5 s ease-in-out where the model asks for an animation), stores the region in the model's
// lastKnownRegion when a movement ends, and hands clicks to the model while a waypoint is
// being placed. It never writes the model's camera itself, so a user's pan cannot start a
// loop of camera assignments.
class MapCanvas : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(wl::MapViewModel* viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(wl::MapAnnotationModel* annotations READ annotations CONSTANT)
    Q_PROPERTY(double centerLatitude READ centerLatitude NOTIFY cameraChanged)
    Q_PROPERTY(double centerLongitude READ centerLongitude NOTIFY cameraChanged)
    Q_PROPERTY(double zoomLevel READ zoomLevel WRITE setZoomLevel NOTIFY cameraChanged)
    Q_PROPERTY(double bearing READ bearing WRITE setBearing NOTIFY cameraChanged)
    Q_PROPERTY(QString tileUrlTemplate READ tileUrlTemplate WRITE setTileUrlTemplate NOTIFY tileUrlTemplateChanged)
    Q_PROPERTY(bool tilesEnabled READ tilesEnabled WRITE setTilesEnabled NOTIFY tilesEnabledChanged)
    Q_PROPERTY(QString trafficTileUrlTemplate READ trafficTileUrlTemplate WRITE setTrafficTileUrlTemplate NOTIFY
            trafficTileUrlTemplateChanged)
    Q_PROPERTY(QVariantList lines READ lines WRITE setLines NOTIFY linesChanged)
    Q_PROPERTY(QVariantList markers READ markers WRITE setMarkers NOTIFY markersChanged)
    Q_PROPERTY(double scaleBarWidth READ scaleBarWidth NOTIFY cameraChanged)
    Q_PROPERTY(QString scaleBarLabel READ scaleBarLabel NOTIFY cameraChanged)
    // What lies over the map, as rectangles in the canvas's coordinates: the controls, the
    // panels of an area. A fit shows its region in the room they leave, titles of markers
    // keep clear of them, and the map's own furniture (scale bar, attribution) sits above
    // the ones at the bottom.
    Q_PROPERTY(QVariantList coveredAreas READ coveredAreas WRITE setCoveredAreas NOTIFY coveredAreasChanged)
    // How much of the view's height, from the bottom, what covers the map takes at its
    // bottom-left and bottom-right corners.
    Q_PROPERTY(double bottomLeftClearance READ bottomLeftClearance NOTIFY coveredAreasChanged)
    Q_PROPERTY(double bottomRightClearance READ bottomRightClearance NOTIFY coveredAreasChanged)
    // Whether every marker of the model is drawn: the model's last change is taken in (the
    // markers made aside included), none is still being made aside, the dots in view are all
    // built, and every marker in view has its delegate's row.
    Q_PROPERTY(bool markersComplete READ markersComplete NOTIFY markersCompleteChanged)
    // Whether the lines drawn are the model's: its last change of them is taken in, and none
    // is still being made ready aside.
    Q_PROPERTY(bool linesComplete READ linesComplete NOTIFY linesCompleteChanged)
public:
    // From this many points of interest on, their markers are made on the thread pool: until
    // they are, the map shows the rest of its content.
    static constexpr qsizetype poiMarkersMadeAside = 1000;
    // When the view lets this many markers' delegates go at once (a file's markers cleared),
    // the script engine's garbage is collected once they are deleted (see
    // collectGarbageOnceDeleted).
    static constexpr int manyMarkersLetGo = 100;
    // From this many points on, the model's lines are made ready to draw on the thread pool
    // (placed on the world and simplified for the zoom levels the camera shows and heads
    // for), and from this many markers on their dots are placed there: until they are, the
    // map keeps showing what it showed.
    static constexpr std::size_t linePointsMadeAside = 10000;
    static constexpr std::size_t dotsMadeAside = 1000;

    explicit MapCanvas(QQuickItem* parent = nullptr);
    ~MapCanvas() override;

    double centerLatitude() const { return m_camera.centre().latitude; }
    double centerLongitude() const { return m_camera.centre().longitude; }
    double zoomLevel() const { return m_camera.zoom(); }
    void setZoomLevel(double zoom);
    // The compass direction at the top of the view, clockwise from north.
    double bearing() const { return m_camera.bearing(); }
    void setBearing(double degrees);
    // Turns the map back to north up (animated when shown).
    Q_INVOKABLE void resetNorth();
    QString tileUrlTemplate() const;
    void setTileUrlTemplate(const QString& urlTemplate);
    bool tilesEnabled() const { return m_tilesEnabled; }
    // The traffic overlay drawn over the tiles (asked for again every two minutes); empty for
    // none. A template that is not a valid one is refused.
    QString trafficTileUrlTemplate() const { return m_trafficTemplate; }
    void setTrafficTileUrlTemplate(const QString& urlTemplate);
    // How often the traffic tiles are asked for again: two minutes, unless set otherwise.
    void setTrafficRefreshInterval(int milliseconds) { m_trafficRefresh.setInterval(milliseconds); }
    void setTilesEnabled(bool enabled);
    QVariantList lines() const { return m_lineValues; }
    void setLines(const QVariantList& lines);
    QVariantList markers() const { return m_markerValues; }
    void setMarkers(const QVariantList& markers);
    double scaleBarWidth() const;
    QString scaleBarLabel() const;
    QVariantList coveredAreas() const;
    void setCoveredAreas(const QVariantList& areas);
    void setCoveredRects(std::vector<QRectF> rects);
    const std::vector<QRectF>& coveredRects() const { return m_covered; }
    double bottomLeftClearance() const;
    double bottomRightClearance() const;

    MapViewModel* viewModel() const { return m_viewModel; }
    void setViewModel(MapViewModel* model);
    MapAnnotationModel* annotations() const { return m_annotations; }
    bool markersComplete() const
    {
        return !m_markersDirty && !m_poiMarkersJob && !m_dotsJob && !m_dotsPending && m_annotations->isComplete();
    }
    bool linesComplete() const { return !m_linesDirty && !m_linesJob; }
    bool isAnimating() const { return m_animation.state() == QAbstractAnimation::Running; }

    void setMapLines(std::vector<MapLine> lines);
    void setMapMarkers(SharedBlockList<MapMarker> markers);
    const MapCamera& camera() const { return m_camera; }
    const MapVectorLayer& vectorLayer() const { return m_vectors; }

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
    void trafficTileUrlTemplateChanged();
    void linesChanged();
    void markersChanged();
    void viewModelChanged();
    void coveredAreasChanged();
    void markersCompleteChanged();
    void linesCompleteChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void updatePolish() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

public:
    struct VisibleTile {
        TileKey key;
        QRectF rect;
        QImage image;
    };

private:
    ScaleBarLength scaleBarLength() const;
    void collectTiles(MapTileLoader& loader, std::vector<VisibleTile>& tiles);

    void cameraMoved(bool ended);
    void modelAssigned(int property);
    void applyModelCamera();
    // The camera that shows the standing fit in the room now free; false without one.
    bool fittedCamera(MapCamera& camera) const;
    // What a fit keeps its region clear of: the covered areas and the model's panel shares.
    std::vector<QRectF> fitCovered(const MapCamera& camera) const;
    // The view's size or what covers it changed: a fit nobody has moved away from frames its
    // content again (towards the new target, when it is still on its way).
    void refit();
    // The user (or a caller) moved the camera: the fit no longer stands.
    void leaveFit() { m_fit.reset(); }
    // The model's layers changed: they are drawn again at the next polish, the lines and the
    // markers each only when they changed (or markers made aside are ready), and they are not
    // complete until then.
    void contentChanged();
    void lineContentChanged();
    void markerContentChanged();
    void rebuildLines();
    void rebuildMarkers();
    // Drops the lines (or dots) being made aside: they are no longer the model's.
    void dropLinesJob();
    void dropDotsJob();
    void reportLinesComplete();
    // Lays the dots out aside for the world size the last frame wanted (see
    // MapVectorLayer::wantedDotLayout), unless a layout is being made already: the frame after
    // it is ready asks again.
    void layOutDotsAside();
    // Whether the markers of the model's points of interest are made aside (tens of thousands
    // of them, for a canvas whose markers are delegates of a view), and whether those made for
    // the model's list are ready (in m_poiMarkers); while they are not, the job is started here.
    enum class POIMarkersAside { no, pending, ready };
    POIMarkersAside poiMarkersState();
    // After the view let go of many markers' delegates at once: collects the script engine's
    // garbage once they are deleted, in a turn of its own.
    void collectGarbageOnceDeleted();
    // The markers made aside, freed on the thread pool.
    void letGoOfPOIMarkers();
    void reportMarkersComplete();
    void animationStep(double progress);
    MapTileLoader* tileLoader();

    MapCamera m_camera;
    std::unique_ptr<MapTileLoader> m_loader;
    QString m_pendingTemplate;
    bool m_tilesEnabled = true;
    QVariantList m_lineValues;
    QVariantList m_markerValues;
    MapVectorLayer m_vectors;
    std::vector<VisibleTile> m_visibleTiles;
    std::unique_ptr<MapTileLoader> m_trafficLoader;
    QString m_trafficTemplate;
    std::vector<VisibleTile> m_visibleTraffic;
    QTimer m_trafficRefresh;
    QVariantAnimation m_turnAnimation;
    double m_turnFrom = 0;
    QTimer m_wheelSettle;
    QPointF m_pressPoint;
    QPointF m_lastDragPoint;
    bool m_dragging = false;
    bool m_turning = false;

    QPointer<MapViewModel> m_viewModel;
    std::shared_ptr<MapSymbolPictures> m_pictures;
    MapAnnotationModel* m_annotations;
    // Markers of points of interest made aside, with the list they were made of (kept, so
    // that its data stays and is not taken for another list's). The markers are shared with
    // the annotation model, which reads them where they are.
    struct POIMarkers {
        QList<POIAnnotation> source;
        std::shared_ptr<const std::vector<MapAnnotation>> markers;
        // Their dots, in their order, placed on the world (shared with the drawn layer).
        std::shared_ptr<const std::vector<MapMarker>> dots;
    };
    std::optional<POIMarkers> m_poiMarkers;
    std::unique_ptr<QFutureWatcher<std::optional<POIMarkers>>> m_poiMarkersJob;
    QList<POIAnnotation> m_poiMarkersJobSource;
    bool m_reportedMarkersComplete = true;
    bool m_garbageCollectionPending = false;
    // Dots not drawn yet: of markers just set, or left by a frame for the next ones.
    bool m_dotsPending = false;
    // Counts the marker sets given to the layer: a frame's word on its dots speaks only of
    // the set it drew, not of one given after it.
    quint64 m_markersGeneration = 0;
    bool m_linesDirty = false;
    bool m_markersDirty = false;
    bool m_reportedLinesComplete = true;
    // Lines and dots being made ready on the thread pool, each with the token that stops it
    // once newer content takes its place.
    std::unique_ptr<QFutureWatcher<std::optional<MapVectorLayer::PreparedLines>>> m_linesJob;
    CancellationToken m_linesJobToken;
    std::unique_ptr<QFutureWatcher<std::optional<SharedBlockList<MapMarker>>>> m_dotsJob;
    CancellationToken m_dotsJobToken;
    std::unique_ptr<QFutureWatcher<std::optional<std::shared_ptr<const MapVectorLayer::DotLayout>>>> m_dotLayoutJob;
    CancellationToken m_dotLayoutJobToken;
    bool m_regionPending = false;
    QVariantAnimation m_animation;
    QPointF m_animationFrom; // world units
    QPointF m_animationTo;
    double m_zoomFrom = 0;
    double m_zoomTo = 0;
    std::vector<QRectF> m_covered;
    // The fit the camera shows, until the camera is moved otherwise.
    std::optional<MapViewModel::CameraPosition::Fit> m_fit;
};

} // namespace wl
