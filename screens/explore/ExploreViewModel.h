#pragma once

#include "device/GPXDataProvider.h"
#include "explore/ExploreCollection.h"
#include "explore/ExploreDatabaseDownloader.h"
#include "explore/ExploreDatabaseService.h"
#include "explore/ExploreItem.h"
#include "model/GarminDeviceType.h"
#include "model/TrackLogSession.h"
#include "model/TripItem.h"
#include "model/TripSource.h"
#include "screens/common/MapRecords.h"
#include "screens/explore/ExploreListModels.h"
#include "screens/map/MapViewModel.h"
#include "screens/tracklogs/TrackLogProfileMode.h"
#include "screens/trips/RoutePointListModel.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace wl {


// The main window's Explore area: the collections of the navigator's Explore database,
// the items of the open collection under a type filter, the selected item with its track
// profile state, and the Explore layers of the window's map (held weakly; its overlays are
// pushed only while the area is active).
//
// Lives on the GUI thread; every command returns at once. Database work runs on the
// service's executor; decoding track points and reading a route's trip file run on the
// thread pool. Each load carries a generation: a collection load overtaken by another
// collection, a track overtaken by another selection, or a refresh overtaken by a reset
// never publishes.
class ExploreViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the Explore area")
    Q_PROPERTY(wl::ExploreCollectionListModel* collectionRows READ collectionRows CONSTANT)
    Q_PROPERTY(wl::ExploreItemListModel* itemRows READ itemRows CONSTANT)
    Q_PROPERTY(bool hasSelectedCollection READ hasSelectedCollection NOTIFY selectedCollectionChanged)
    Q_PROPERTY(QString selectedCollectionName READ selectedCollectionName NOTIFY selectedCollectionChanged)
    Q_PROPERTY(bool hasItems READ hasItems NOTIFY itemsChanged)
    Q_PROPERTY(int filteredItemCount READ filteredItemCount NOTIFY itemsChanged)
    Q_PROPERTY(QString selectedItemId READ selectedItemIdText NOTIFY selectedItemChanged)
    Q_PROPERTY(bool hasSelectedItem READ hasSelectedItem NOTIFY selectedItemChanged)
    // "waypoint", "track", "route" or "unknown"; empty without a selection.
    Q_PROPERTY(QString selectedItemType READ selectedItemTypeText NOTIFY selectedItemChanged)
    Q_PROPERTY(bool showsWaypoints READ showsWaypoints NOTIFY activeFiltersChanged)
    Q_PROPERTY(bool showsTracks READ showsTracks NOTIFY activeFiltersChanged)
    Q_PROPERTY(bool showsRoutes READ showsRoutes NOTIFY activeFiltersChanged)
    Q_PROPERTY(bool showsAllTypes READ showsAllTypes NOTIFY activeFiltersChanged)
    Q_PROPERTY(bool isLoadingCollections READ isLoadingCollections NOTIFY isLoadingCollectionsChanged)
    Q_PROPERTY(bool isLoadingItems READ isLoadingItems NOTIFY isLoadingItemsChanged)
    Q_PROPERTY(bool isLoadingTrack READ isLoadingTrack NOTIFY trackChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(bool isDatabaseAvailable READ isDatabaseAvailable NOTIFY isDatabaseAvailableChanged)
    Q_PROPERTY(bool showTripFileTrack READ showTripFileTrack WRITE setShowTripFileTrackFromView NOTIFY
            routeLineTogglesChanged)
    Q_PROPERTY(bool showGPXTrack READ showGPXTrack WRITE setShowGPXTrackFromView NOTIFY routeLineTogglesChanged)
    Q_PROPERTY(bool hasTrackProfileData READ hasTrackProfileData NOTIFY trackChanged)
    Q_PROPERTY(double trackTotalDistance READ trackTotalDistance NOTIFY trackChanged)
    // The texts of the item detail (see selectedItemDetail()).
    Q_PROPERTY(QVariantMap selectedItemDetail READ selectedItemDetail NOTIFY detailChanged)
    // The selected route's points as the route-point table shows them (read-only); empty for
    // any other selection.
    Q_PROPERTY(wl::RoutePointListModel* routePointRows READ routePointRows CONSTANT)

public:
    explicit ExploreViewModel(MapViewModel* map = nullptr, QString temporaryRoot = {}, QObject* parent = nullptr);
    ~ExploreViewModel() override;

    static QSet<ExploreItemType> allFilters()
    {
        return { ExploreItemType::waypoint, ExploreItemType::track, ExploreItemType::route };
    }

    void setMapViewModel(MapViewModel* map) { m_map = map; }
    MapViewModel* mapViewModel() const { return m_map; }

    // State.
    const QList<ExploreCollection>& collections() const { return m_collections; }
    const std::optional<ExploreCollection>& selectedCollection() const { return m_selectedCollection; }
    const QList<ExploreItem>& items() const { return m_items; }
    QList<ExploreItem> filteredItems() const;
    const std::optional<ExploreItem>& selectedItem() const { return m_selectedItem; }
    const QSet<ExploreItemType>& activeFilters() const { return m_activeFilters; }
    const QList<TrackLogPoint>& selectedTrackPoints() const { return m_selectedTrackPoints; }
    const TrackLogStatistics& selectedTrackStatistics() const { return m_selectedTrackStatistics; }
    const QList<TrackLogAnnotation>& selectedTrackAnnotations() const { return m_selectedTrackAnnotations; }
    TrackLogProfileMode trackProfileMode() const { return m_trackProfileMode; }
    void setTrackProfileMode(TrackLogProfileMode mode);
    double trackSliderDistance() const { return m_trackSliderDistance; }
    const std::optional<TrackLogPoint>& trackCurrentPoint() const { return m_trackCurrentPoint; }
    bool isLoadingCollections() const { return m_isLoadingCollections; }
    bool isLoadingItems() const { return m_isLoadingItems; }
    bool isLoadingTrack() const { return m_isLoadingTrack; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    bool isDatabaseAvailable() const { return m_isDatabaseAvailable; }
    bool isActiveArea() const { return m_isActiveArea; }
    const QList<ExploreItem>& showOnMapItems() const { return m_showOnMapItems; }
    const std::optional<ExploreItem>& selectedRoute() const { return m_selectedRoute; }
    const std::optional<QList<Coordinate>>& selectedRouteUdbCoords() const { return m_selectedRouteUdbCoords; }
    const std::optional<QList<Coordinate>>& selectedRouteGPXCoords() const { return m_selectedRouteGPXCoords; }
    bool showTripFileTrack() const { return m_showTripFileTrack; }
    bool showGPXTrack() const { return m_showGPXTrack; }
    void setShowTripFileTrack(bool on);
    void setShowGPXTrack(bool on);
    // The trips of the source by lower-case Explore uuid.
    const QHash<QString, TripItem>& tripFileIndex() const { return m_tripFileIndex; }

    bool hasTrackProfileData() const;
    QList<TrackLogProfileMode> availableProfileModes() const;
    double trackTotalDistance() const;

    // QML views of the state.
    ExploreCollectionListModel* collectionRows() const { return m_collectionRows; }
    ExploreItemListModel* itemRows() const { return m_itemRows; }
    bool hasSelectedCollection() const { return m_selectedCollection.has_value(); }
    QString selectedCollectionName() const { return m_selectedCollection ? m_selectedCollection->name : QString(); }
    bool hasItems() const { return !m_items.isEmpty(); }
    int filteredItemCount() const;
    bool hasSelectedItem() const { return m_selectedItem.has_value(); }
    QString selectedItemIdText() const;
    QString selectedItemTypeText() const;
    bool showsWaypoints() const { return m_activeFilters.contains(ExploreItemType::waypoint); }
    bool showsTracks() const { return m_activeFilters.contains(ExploreItemType::track); }
    bool showsRoutes() const { return m_activeFilters.contains(ExploreItemType::route); }
    bool showsAllTypes() const { return m_activeFilters == allFilters(); }

    // Operations. `refresh` and `loadItems` hand back their task, which finishes once the
    // model has taken the result (or dropped it).
    QCoro::Task<> refresh(std::optional<TripSource> source, std::shared_ptr<ExploreDatabaseDownloader> downloader,
        std::optional<GarminDeviceType> deviceType, QList<TripItem> trips,
        std::shared_ptr<GPXDataProvider> gpxProvider);
    QCoro::Task<> loadItems(ExploreCollection collection);
    void selectItem(const ExploreItem& item);
    Q_INVOKABLE void closeItemDetail();
    Q_INVOKABLE void clearSelection();
    void reset();
    void activate();
    // Every assignment of the filters, an equal set too, updates the map.
    void setActiveFilters(QSet<ExploreItemType> filters);
    void updateMapOverlays(const QSet<ExploreItemType>& filters);
    void updateMapAnnotations(bool fit);
    void updateMapPolylines(bool fit, std::optional<QSet<ExploreItemType>> filters = std::nullopt);
    Q_INVOKABLE void setTrackSliderDistance(double distance);
    static std::optional<TrackLogPoint> pointAtDistance(const QList<TrackLogPoint>& points, double distance);
    void resetTrackState();

    // For the views: by id, and the chips by their type's name.
    Q_INVOKABLE void openCollection(qint64 id);
    Q_INVOKABLE void selectItemById(qint64 id);
    // The list's own selection (arrow keys): the listed item of the row, on a later turn.
    Q_INVOKABLE void selectRowLater(int row);
    Q_INVOKABLE void toggleFilter(const QString& type);
    Q_INVOKABLE void showAllTypes();

    // The overlays the model builds (also for tests): ids and colours as the map gets them.
    static QList<ExploreAnnotation> routeFlags(const ExploreItem& route);
    // route id × 10000 + index; the index alone where that does not fit in 64 bits.
    static qint64 flagId(qint64 routeId, qsizetype index);
    static QColor displayColor(qint64 colorIndex);

    // What the item detail shows of the selected item: {name, type, typeName, typeSymbol,
    // color}; a waypoint's {latitude, longitude} texts when it has a position; a track's
    // {points} and, where they apply, {start, end, distance, duration}; a route's
    // {totalPoints}. Empty without one.
    QVariantMap selectedItemDetail() const;
    RoutePointListModel* routePointRows() const { return m_routePointRows; }

    // Waits until no track or route line lookup of the current selection is running.
    QCoro::Task<> settled();

signals:
    void selectedCollectionChanged();
    void itemsChanged();
    void selectedItemChanged();
    void activeFiltersChanged();
    void isLoadingCollectionsChanged();
    void isLoadingItemsChanged();
    void errorMessageChanged();
    void isDatabaseAvailableChanged();
    void routeLineTogglesChanged();
    void trackChanged();
    void trackProfileModeChanged();
    void trackPositionChanged();
    void routeLinesChanged();
    void collectionsChanged();
    void detailChanged();

private:
    struct TrackResult;
    void setCollections(QList<ExploreCollection> collections);
    void setSelectedCollection(std::optional<ExploreCollection> collection);
    void setItems(QList<ExploreItem> items);
    void setSelectedItem(std::optional<ExploreItem> item);
    void setLoadingCollections(bool on);
    void setLoadingItems(bool on);
    void setErrorMessage(std::optional<QString> message);
    void setDatabaseAvailable(bool on);
    void setShowTripFileTrackFromView(bool on);
    void setShowGPXTrackFromView(bool on);
    void publishFilteredRows();
    void frameCamera(const QList<Coordinate>& coordinates);
    QList<Coordinate> trackCoordinates(const ExploreItem& item) const;
    ExplorePolyline trackPolyline(const ExploreItem& item) const;
    static std::optional<ExploreAnnotation> waypointAnnotation(const ExploreItem& item);
    QCoro::Task<> loadTrack(ExploreItem item, quint64 selection);
    QCoro::Task<> lookUpTripFileLine(TripItem trip, qint64 itemId, quint64 selection);
    QCoro::Task<> lookUpGPXLine(TripItem trip, qint64 itemId, quint64 selection);
    // Decodes the tracks' points on the thread pool and keeps their coordinates.
    QCoro::Task<> decodeTracks(QList<ExploreItem> items);

    QPointer<MapViewModel> m_map;
    std::shared_ptr<ExploreDatabaseService> m_service;
    ExploreCollectionListModel* m_collectionRows = nullptr;
    ExploreItemListModel* m_itemRows = nullptr;
    RoutePointListModel* m_routePointRows = nullptr;

    QList<ExploreCollection> m_collections;
    std::optional<ExploreCollection> m_selectedCollection;
    QList<ExploreItem> m_items;
    std::optional<ExploreItem> m_selectedItem;
    QSet<ExploreItemType> m_activeFilters = allFilters();
    QList<TrackLogPoint> m_selectedTrackPoints;
    TrackLogStatistics m_selectedTrackStatistics;
    QList<TrackLogAnnotation> m_selectedTrackAnnotations;
    TrackLogProfileMode m_trackProfileMode = TrackLogProfileMode::elevation;
    double m_trackSliderDistance = 0;
    std::optional<TrackLogPoint> m_trackCurrentPoint;
    bool m_isLoadingCollections = false;
    bool m_isLoadingItems = false;
    bool m_isLoadingTrack = false;
    std::optional<QString> m_errorMessage;
    bool m_isDatabaseAvailable = false;
    bool m_isActiveArea = false;
    QList<ExploreItem> m_showOnMapItems;
    std::optional<ExploreItem> m_selectedRoute;
    QHash<QString, TripItem> m_tripFileIndex;
    // The root of the mounted volume the trips lie on, which their links must keep to; empty
    // for the other sources.
    QString m_tripFilesInside;
    std::optional<QList<Coordinate>> m_selectedRouteUdbCoords;
    std::shared_ptr<GPXDataProvider> m_gpxProvider;
    std::optional<QList<Coordinate>> m_selectedRouteGPXCoords;
    bool m_showTripFileTrack = true;
    bool m_showGPXTrack = false;

    // The coordinates of each decoded track, by item id.
    QHash<qint64, QList<Coordinate>> m_trackCoordinates;
    quint64 m_refreshGeneration = 0;
    quint64 m_itemsGeneration = 0;
    quint64 m_selectionGeneration = 0;
    int m_lookupsRunning = 0;
    // The map shows the selected track's extremes (set by this model).
    bool m_showsTrackMarkers = false;
};

} // namespace wl
