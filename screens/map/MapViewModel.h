#pragma once

#include "model/Coordinate.h"
#include "model/GPXRoute.h"
#include "model/TrackLogSession.h"
#include "screens/map/MapCamera.h"
#include "screens/map/MapRecords.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <optional>

namespace wl {

class Settings;

// The one state behind the main window's map. Areas fill it through the operations below,
// each of which replaces whole layers and clears a fixed set of others; the map canvas
// draws what it holds. Everything runs on the GUI thread. Only the map style and the
// traffic switch are remembered, in the settings given at creation.
//
// Coordinates that are not positions (NaN, out of range) never reach the camera: fits skip
// them, and a fit with none left leaves the camera where it is.
class MapViewModel : public QObject {
    Q_OBJECT
public:
    enum class MapDisplayMode { idle, showingTrip, showingWaypoints };
    enum class MapStyleOption { standard, imagery };
    Q_ENUM(MapStyleOption)

    // Which published property an assignment went to.
    enum class Property {
        routePolyline,
        routePolylineGPX,
        routeWaypoints,
        allWaypoints,
        highlightedWaypointId,
        poiAnnotations,
        mapSearchAnnotations,
        explorePolylines,
        exploreAnnotations,
        trackLogPolyline,
        trackLogAnnotations,
        trackLogPositionMarker,
        editingWaypointCoordinate,
        editingOriginalCoordinate,
        editingMode,
        editingWaypointId,
        cameraPosition,
        animateCamera,
        mapStyleOption,
        showsTraffic,
        displayMode,
        topInsetFraction,
        bottomInsetFraction,
    };
    Q_ENUM(Property)

    // Settings keys of the two remembered choices.
    static QString styleOptionKey() { return QStringLiteral("mapStyleOption"); }
    static QString showsTrafficKey() { return QStringLiteral("mapShowsTraffic"); }
    static std::optional<MapStyleOption> styleOptionFromRawValue(const QString& text);
    static QString rawValue(MapStyleOption option);

    // A camera position: a region to show, and whether to get there with an animation.
    struct CameraPosition {
        std::optional<GeoRegion> region; // absent: automatic (the map frames its content)
        bool animated = false;
    };

    explicit MapViewModel(Settings* settings, QObject* parent = nullptr);

    // Published state.
    const std::optional<QList<Coordinate>>& routePolyline() const { return m_routePolyline; }
    const std::optional<QList<Coordinate>>& routePolylineGPX() const { return m_routePolylineGPX; }
    const std::optional<QList<RouteWaypointAnnotation>>& routeWaypoints() const { return m_routeWaypoints; }
    const std::optional<QList<WaypointAnnotation>>& allWaypoints() const { return m_allWaypoints; }
    const std::optional<QUuid>& highlightedWaypointId() const { return m_highlightedWaypointId; }
    const std::optional<QList<POIAnnotation>>& poiAnnotations() const { return m_poiAnnotations; }
    const QList<POIMapSearchAnnotation>& mapSearchAnnotations() const { return m_mapSearchAnnotations; }
    const QList<ExplorePolyline>& explorePolylines() const { return m_explorePolylines; }
    const QList<ExploreAnnotation>& exploreAnnotations() const { return m_exploreAnnotations; }
    const std::optional<QList<Coordinate>>& trackLogPolyline() const { return m_trackLogPolyline; }
    const std::optional<QList<TrackLogAnnotation>>& trackLogAnnotations() const { return m_trackLogAnnotations; }
    const std::optional<TrackLogPositionMarker>& trackLogPositionMarker() const { return m_trackLogPositionMarker; }
    const std::optional<Coordinate>& editingWaypointCoordinate() const { return m_editingWaypointCoordinate; }
    const std::optional<Coordinate>& editingOriginalCoordinate() const { return m_editingOriginalCoordinate; }
    MapEditingMode editingMode() const { return m_editingMode; }
    const std::optional<QUuid>& editingWaypointId() const { return m_editingWaypointId; }
    const CameraPosition& cameraPosition() const { return m_cameraPosition; }
    bool animateCamera() const { return m_animateCamera; }
    const std::optional<GeoRegion>& lastKnownRegion() const { return m_lastKnownRegion; }
    MapStyleOption mapStyleOption() const { return m_mapStyleOption; }
    bool showsTraffic() const { return m_showsTraffic; }
    MapDisplayMode displayMode() const { return m_displayMode; }
    double topInsetFraction() const { return m_topInsetFraction; }
    double bottomInsetFraction() const { return m_bottomInsetFraction; }
    bool hasContent() const;

    // Direct assignments by holders (controls, place search, Explore, the map view).
    void setMapSearchAnnotations(QList<POIMapSearchAnnotation> annotations);
    void setTrackLogAnnotations(std::optional<QList<TrackLogAnnotation>> annotations);
    void setTrackLogPositionMarker(std::optional<TrackLogPositionMarker> marker);
    void setCameraPosition(CameraPosition position);
    void setAnimateCamera(bool animate);
    void setLastKnownRegion(std::optional<GeoRegion> region);
    void setMapStyleOption(MapStyleOption option);
    void setShowsTraffic(bool shows);
    void setEditing(MapEditingMode mode, std::optional<QUuid> waypointId, std::optional<Coordinate> original);

    // What the map reads of a row of the trip detail's route-point table.
    struct RoutePointRow {
        QUuid id;
        QString name;
        WaypointRole role = WaypointRole::via;
        QString coordinates; // "%.5f, %.5f", or "Unknown" / "Invalid Pos" without a position
    };

    // Operations.
    void showTripRoute(const std::optional<GPXRoute>& tripRoute, const std::optional<GPXRoute>& gpxRoute,
        const QList<RoutePointRow>& routePoints, double topInset);
    void showWaypoints(QList<WaypointAnnotation> waypoints);
    void fitToContent();
    void focusWaypoint(const QUuid& id);
    void clearOverlays();
    void showTrackLog(QList<Coordinate> track, QList<TrackLogAnnotation> markers, double bottomInset);
    void clearTrackLog();
    void showGPXPreview(QList<ExplorePolyline> lines, QList<ExploreAnnotation> points, bool fit);
    void showPOIs(QList<POIAnnotation> pois);
    void beginEditing(Coordinate coordinate);
    void updateEditingCoordinate(Coordinate coordinate);
    void endEditing();
    void fitCamera(const QList<Coordinate>& coordinates, bool animated);

    // The padded region around the coordinates, corrected for the share of the map's height
    // that panels cover at the top and bottom; no value when none is a position.
    static std::optional<GeoRegion> fittingRegion(
        const QList<Coordinate>& coordinates, double topInset, double bottomInset);
    // "lat, lon" (optionally labelled "Lat: " and "Lon: ") to a coordinate; no value for
    // texts that hold no position ("Unknown", "Invalid Pos", malformed, out of range).
    static std::optional<Coordinate> parseLatLonText(const QString& text);

signals:
    void assigned(wl::MapViewModel::Property property);

private:
    void moveCamera(const GeoRegion& region, bool animated);
    void centreOn(const Coordinate& coordinate);
    // The route, waypoint, POI and explore overlays, each emptied and announced in turn.
    void clearRoutesAndExplore();
    // The track log, its markers and the position marker, each emptied and announced in turn.
    void clearTrackLogOverlays();

    QPointer<Settings> m_settings;
    std::optional<QList<Coordinate>> m_routePolyline;
    std::optional<QList<Coordinate>> m_routePolylineGPX;
    std::optional<QList<RouteWaypointAnnotation>> m_routeWaypoints;
    std::optional<QList<WaypointAnnotation>> m_allWaypoints;
    std::optional<QUuid> m_highlightedWaypointId;
    std::optional<QList<POIAnnotation>> m_poiAnnotations;
    QList<POIMapSearchAnnotation> m_mapSearchAnnotations;
    QList<ExplorePolyline> m_explorePolylines;
    QList<ExploreAnnotation> m_exploreAnnotations;
    std::optional<QList<Coordinate>> m_trackLogPolyline;
    std::optional<QList<TrackLogAnnotation>> m_trackLogAnnotations;
    std::optional<TrackLogPositionMarker> m_trackLogPositionMarker;
    std::optional<Coordinate> m_editingWaypointCoordinate;
    std::optional<Coordinate> m_editingOriginalCoordinate;
    MapEditingMode m_editingMode = MapEditingMode::none;
    std::optional<QUuid> m_editingWaypointId;
    CameraPosition m_cameraPosition;
    bool m_animateCamera = true;
    std::optional<GeoRegion> m_lastKnownRegion;
    MapStyleOption m_mapStyleOption = MapStyleOption::standard;
    bool m_showsTraffic = false;
    MapDisplayMode m_displayMode = MapDisplayMode::idle;
    double m_topInsetFraction = 0;
    double m_bottomInsetFraction = 0;
};

} // namespace wl
