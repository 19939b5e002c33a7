#pragma once

#include "model/Coordinate.h"
#include "model/GPXRoute.h"
#include "model/TrackLogSession.h"
#include "platform/Settings.h"
#include "screens/common/ExploreMarkerList.h"
#include "screens/common/MapRecords.h"
#include "screens/map/MapCamera.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace wl {

// The one state behind the main window's map. Areas fill it through the operations below,
// each of which replaces whole layers and clears a fixed set of others; the map canvas
// draws what it holds. Everything runs on the GUI thread. Only the map style and the
// traffic switch are remembered, in the settings given at creation.
//
// Coordinates that are not positions (NaN, out of range) never reach the camera: fits skip
// them, and a fit with none left leaves the camera where it is.
//
// QML sees every published property with a change signal; lists come as lists of maps
// ({latitude, longitude}, records by their field names), absent values as null. The canvas
// reads the layers in C++ (MapCanvas::viewModel), so a long track never goes through QML.
// The map's own settings (tile servers, line colours and widths, light appearance) are
// read here too, so that the map view is driven by this object alone.
class MapViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant routePolyline READ routePolylineValue NOTIFY routePolylineChanged)
    Q_PROPERTY(QVariant routePolylineGPX READ routePolylineGPXValue NOTIFY routePolylineGPXChanged)
    Q_PROPERTY(QVariant routeWaypoints READ routeWaypointsValue NOTIFY routeWaypointsChanged)
    Q_PROPERTY(QVariant allWaypoints READ allWaypointsValue NOTIFY allWaypointsChanged)
    Q_PROPERTY(QString highlightedWaypointId READ highlightedWaypointIdText NOTIFY highlightedWaypointIdChanged)
    Q_PROPERTY(QVariant poiAnnotations READ poiAnnotationsValue NOTIFY poiAnnotationsChanged)
    Q_PROPERTY(QVariantList mapSearchAnnotations READ mapSearchAnnotationsValue NOTIFY mapSearchAnnotationsChanged)
    Q_PROPERTY(QVariantList explorePolylines READ explorePolylinesValue NOTIFY explorePolylinesChanged)
    Q_PROPERTY(QVariantList exploreAnnotations READ exploreAnnotationsValue NOTIFY exploreAnnotationsChanged)
    Q_PROPERTY(QVariant trackLogPolyline READ trackLogPolylineValue NOTIFY trackLogPolylineChanged)
    Q_PROPERTY(QVariant trackLogAnnotations READ trackLogAnnotationsValue NOTIFY trackLogAnnotationsChanged)
    Q_PROPERTY(QVariant trackLogPositionMarker READ trackLogPositionMarkerValue NOTIFY trackLogPositionMarkerChanged)
    Q_PROPERTY(
        QVariant editingWaypointCoordinate READ editingWaypointCoordinateValue NOTIFY editingWaypointCoordinateChanged)
    Q_PROPERTY(
        QVariant editingOriginalCoordinate READ editingOriginalCoordinateValue NOTIFY editingOriginalCoordinateChanged)
    Q_PROPERTY(QString editingMode READ editingModeText NOTIFY editingModeChanged)
    Q_PROPERTY(QString editingWaypointId READ editingWaypointIdText NOTIFY editingWaypointIdChanged)
    // {latitude, longitude, latitudeSpan, longitudeSpan, animated}, or null while automatic.
    Q_PROPERTY(QVariant cameraPosition READ cameraPositionValue NOTIFY cameraPositionChanged)
    Q_PROPERTY(bool animateCamera READ animateCamera WRITE setAnimateCamera NOTIFY animateCameraChanged)
    Q_PROPERTY(QString mapStyleOption READ mapStyleOptionText WRITE setMapStyleOptionText NOTIFY mapStyleOptionChanged)
    Q_PROPERTY(bool showsTraffic READ showsTraffic WRITE setShowsTraffic NOTIFY showsTrafficChanged)
    Q_PROPERTY(QString displayMode READ displayModeText NOTIFY displayModeChanged)
    Q_PROPERTY(double topInsetFraction READ topInsetFraction NOTIFY topInsetFractionChanged)
    Q_PROPERTY(double bottomInsetFraction READ bottomInsetFraction NOTIFY bottomInsetFractionChanged)
    Q_PROPERTY(bool hasContent READ hasContent NOTIFY hasContentChanged)
    // The tile server of the chosen style; empty when that style has none configured.
    Q_PROPERTY(QString tileUrlTemplate READ tileUrlTemplate NOTIFY tileSourceChanged)
    // What the map says when the chosen style cannot be drawn as asked; empty otherwise.
    Q_PROPERTY(QString styleNotice READ styleNotice NOTIFY tileSourceChanged)
    Q_PROPERTY(bool imageryAvailable READ imageryAvailable NOTIFY tileSourceChanged)
    Q_PROPERTY(QString trafficTileUrlTemplate READ trafficTileUrlTemplate NOTIFY tileSourceChanged)
    Q_PROPERTY(bool trafficAvailable READ trafficAvailable NOTIFY tileSourceChanged)
    Q_PROPERTY(bool alwaysLightAppearance READ alwaysLightAppearance NOTIFY alwaysLightAppearanceChanged)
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
        double animationSeconds = 0.5;
        // Where the position frames content (a fit): the padded region of that content before
        // the correction for panels, and the shares of the map's height the panels were said
        // to cover. A map that knows what lies over it (controls, panels) shows this region
        // in the room they leave free instead of `region`.
        struct Fit {
            GeoRegion content;
            double topInset = 0;
            double bottomInset = 0;
        };
        std::optional<Fit> fit = std::nullopt;
    };

    // The application's own settings, as QML creates it in the main window.
    MapViewModel();
    explicit MapViewModel(Settings* settings, QObject* parent = nullptr);

    // Settings keys of the map view's lines and of the map area's appearance.
    static QString tripFileTrackColorKey() { return QStringLiteral("route.tripFileTrackColor"); }
    static QString gpxTrackColorKey() { return QStringLiteral("route.gpxTrackColor"); }
    static QString trackWidthKey() { return QStringLiteral("line.trackWidth"); }
    static QString gpxRouteWidthKey() { return QStringLiteral("line.gpxRouteWidth"); }
    static QString tripFileRouteWidthKey() { return QStringLiteral("line.tripFileRouteWidth"); }
    static QString alwaysLightAppearanceKey() { return QStringLiteral("mapAlwaysLightAppearance"); }
    // "#RRGGBB" exactly (upper or lower case digits); anything else is no colour.
    static std::optional<QColor> colourFromHex(const QString& text);
    static QColor defaultTripFileTrackColour() { return QColor(0, 122, 255); }
    static QColor defaultGPXTrackColour() { return QColor(0xA3, 0x78, 0xD1); }

    // Colours and widths of the route lines, as the settings give them now.
    struct LineStyle {
        QColor tripFileColour = defaultTripFileTrackColour();
        QColor gpxColour = defaultGPXTrackColour();
        double trackWidth = 4;
        double gpxRouteWidth = 5;
        double tripFileRouteWidth = 5;
    };
    LineStyle lineStyle() const;
    QString tileUrlTemplate() const;
    QString styleNotice() const;
    bool imageryAvailable() const;
    // The traffic overlay's tile template while traffic is shown on the standard map and a
    // traffic tile server is configured; empty otherwise.
    QString trafficTileUrlTemplate() const;
    bool trafficAvailable() const;
    bool alwaysLightAppearance() const;
    Settings* settings() const { return m_settings; }

    // Published state.
    const std::optional<QList<Coordinate>>& routePolyline() const { return m_routePolyline; }
    const std::optional<QList<Coordinate>>& routePolylineGPX() const { return m_routePolylineGPX; }
    const std::optional<QList<RouteWaypointAnnotation>>& routeWaypoints() const { return m_routeWaypoints; }
    const std::optional<QList<WaypointAnnotation>>& allWaypoints() const { return m_allWaypoints; }
    const std::optional<QUuid>& highlightedWaypointId() const { return m_highlightedWaypointId; }
    const std::optional<QList<POIAnnotation>>& poiAnnotations() const { return m_poiAnnotations; }
    const QList<POIMapSearchAnnotation>& mapSearchAnnotations() const { return m_mapSearchAnnotations; }
    const QList<ExplorePolyline>& explorePolylines() const { return m_explorePolylines; }
    const ExploreMarkerList& exploreAnnotations() const { return m_exploreAnnotations; }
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
    void setMapStyleOptionText(const QString& rawValue);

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
    // Also the main window's, when its source, area or selected trip changes.
    Q_INVOKABLE void clearOverlays();
    void showTrackLog(QList<Coordinate> track, QList<TrackLogAnnotation> markers, double bottomInset);
    void clearTrackLog();
    void showGPXPreview(QList<ExplorePolyline> lines, ExploreMarkerList points, bool fit);
    void showPOIs(QList<POIAnnotation> pois);
    void beginEditing(Coordinate coordinate);
    void updateEditingCoordinate(Coordinate coordinate);
    void endEditing();
    void fitCamera(const QList<Coordinate>& coordinates, bool animated);

    // For QML: the position under a click or a drag of the new-waypoint marker.
    Q_INVOKABLE void updateEditingCoordinateAt(double latitude, double longitude);
    Q_INVOKABLE void fitToContentNow() { fitToContent(); }

    // The padded region around the coordinates, corrected for the share of the map's height
    // that panels cover at the top and bottom; no value when none is a position.
    static std::optional<GeoRegion> fittingRegion(
        const QList<Coordinate>& coordinates, double topInset, double bottomInset);
    // "lat, lon" (optionally labelled "Lat: " and "Lon: ") to a coordinate; no value for
    // texts that hold no position ("Unknown", "Invalid Pos", malformed, out of range).
    static std::optional<Coordinate> parseLatLonText(const QString& text);

    // QML views of the published state.
    QVariant routePolylineValue() const;
    QVariant routePolylineGPXValue() const;
    QVariant routeWaypointsValue() const;
    QVariant allWaypointsValue() const;
    QString highlightedWaypointIdText() const;
    QVariant poiAnnotationsValue() const;
    QVariantList mapSearchAnnotationsValue() const;
    QVariantList explorePolylinesValue() const;
    QVariantList exploreAnnotationsValue() const;
    QVariant trackLogPolylineValue() const;
    QVariant trackLogAnnotationsValue() const;
    QVariant trackLogPositionMarkerValue() const;
    QVariant editingWaypointCoordinateValue() const;
    QVariant editingOriginalCoordinateValue() const;
    QString editingModeText() const;
    QString editingWaypointIdText() const;
    QVariant cameraPositionValue() const;
    QString mapStyleOptionText() const { return rawValue(m_mapStyleOption); }
    QString displayModeText() const;

signals:
    void assigned(wl::MapViewModel::Property property);
    void routePolylineChanged();
    void routePolylineGPXChanged();
    void routeWaypointsChanged();
    void allWaypointsChanged();
    void highlightedWaypointIdChanged();
    void poiAnnotationsChanged();
    void mapSearchAnnotationsChanged();
    void explorePolylinesChanged();
    void exploreAnnotationsChanged();
    void trackLogPolylineChanged();
    void trackLogAnnotationsChanged();
    void trackLogPositionMarkerChanged();
    void editingWaypointCoordinateChanged();
    void editingOriginalCoordinateChanged();
    void editingModeChanged();
    void editingWaypointIdChanged();
    void cameraPositionChanged();
    void animateCameraChanged();
    void mapStyleOptionChanged();
    void showsTrafficChanged();
    void displayModeChanged();
    void topInsetFractionChanged();
    void bottomInsetFractionChanged();
    void hasContentChanged();
    void tileSourceChanged();
    void lineStyleChanged();
    void alwaysLightAppearanceChanged();

private:
    void announce(Property property);
    void settingChanged(const QString& key);
    void moveCamera(const GeoRegion& region, bool animated, std::optional<CameraPosition::Fit> fit = std::nullopt);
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
    ExploreMarkerList m_exploreAnnotations;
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
    bool m_hadContent = false;
};

} // namespace wl
