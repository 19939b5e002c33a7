#pragma once

#include "model/GPXImportRoute.h"
#include "model/RoutingMode.h"
#include "vehicles/VehicleService.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUuid>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace wl {

class GPXImportSession;
class ImportTabItemListModel;
class RoutePointTableModel;

// The routes page of the import wizard: the file's routes, one tab each, with their
// export choices and the routing of each route point. The list is built once, when the
// model is made: from the session's route configuration when it holds routes, else from
// the parsed document, with the analysis's road-shape facts matched by position and
// unique display names. Route and point edits address a route by its position and a
// point by its id; a position or id no longer in the list changes nothing. Bulk edits
// change via points only: shaping points keep what they have. The model never writes
// into the session; its owner stores `routes` as the session's route configuration.
//
// Lives on the GUI thread. Every change of the session is announced again as
// `sessionChanged`, so that values derived from it (per-segment routing) refresh.
//
// For the routes page it also publishes the tabs, the selected route's point table and
// what the selected route's tab shows (`selectedRoute`), and takes the page's edits by
// route position, point id and the position of a choice among the page's choices.
class RouteStepViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the wizard model for its session")
    Q_PROPERTY(QList<wl::GPXImportRoute> routes READ routes WRITE setRoutes NOTIFY routesChanged)
    Q_PROPERTY(int selectedTabIndex READ selectedTabIndex WRITE setSelectedTabIndex NOTIFY selectedTabIndexChanged)
    // Nothing fills these yet: no vehicle profile source is read by the import.
    Q_PROPERTY(QStringList vehicleProfileNames READ vehicleProfileNames NOTIFY vehicleProfilesChanged)
    Q_PROPERTY(bool isLoadingVehicleProfiles READ isLoadingVehicleProfiles NOTIFY vehicleProfilesChanged)
    Q_PROPERTY(bool supportsPerSegmentRoutingMode READ supportsPerSegmentRoutingMode NOTIFY sessionChanged)
    Q_PROPERTY(int routeCount READ routeCount NOTIFY routesChanged)
    // One tab per route: its display name and whether it is imported.
    Q_PROPERTY(wl::ImportTabItemListModel* tabItems READ tabItems CONSTANT)
    // The points of the route at `selectedTabIndex`.
    Q_PROPERTY(wl::RoutePointTableModel* pointTable READ pointTable CONSTANT)
    // What the tab of the route at `selectedTabIndex` shows; `valid` is false when the
    // index names no route.
    Q_PROPERTY(QVariantMap selectedRoute READ selectedRoute NOTIFY selectedRouteChanged)
    // "Faster Time", "Shorter Distance", "Direct", "Adventurous".
    Q_PROPERTY(QStringList routingModeTitles READ routingModeTitles CONSTANT)

public:
    explicit RouteStepViewModel(std::shared_ptr<GPXImportSession> session, QObject* parent = nullptr);
    ~RouteStepViewModel() override;

    const QList<GPXImportRoute>& routes() const { return m_routes; }
    void setRoutes(QList<GPXImportRoute> routes);
    int selectedTabIndex() const { return m_selectedTabIndex; }
    void setSelectedTabIndex(int index);
    const QStringList& vehicleProfileNames() const { return m_vehicleProfileNames; }
    bool isLoadingVehicleProfiles() const { return m_isLoadingVehicleProfiles; }
    const std::shared_ptr<GPXImportSession>& session() const { return m_session; }

    // True for an import into the library, and for a navigator whose model lets each
    // segment have its own routing mode; false for a navigator of unknown capabilities.
    bool supportsPerSegmentRoutingMode() const;

    // One point's routing mode or adventurous level (held to 3), via or shaping point alike.
    void setRoutingMode(RoutingMode mode, const QUuid& pointID, int routeIndex);
    void setAdventurousLevel(quint8 level, const QUuid& pointID, int routeIndex);
    // At least one via point of the route is routed adventurous.
    bool hasAdventurousViaPoints(int routeIndex) const;
    // Every via point of the route.
    void setAllRoutingMode(RoutingMode mode, int routeIndex);
    // Every via point of the route that is routed adventurous.
    void setAllAdventurousLevel(quint8 level, int routeIndex);
    void setAllScenicRoads(bool on, int routeIndex);
    void setAllPopularPaths(bool on, int routeIndex);
    void setAllHillsAndCurves(bool on, int routeIndex);

    // The route-level choices of the export format choice and the route tab; a position
    // outside the list changes nothing.
    Q_INVOKABLE void setRouteShouldImport(int routeIndex, bool on);
    Q_INVOKABLE void setExportAsGPXRoute(int routeIndex, bool on);
    Q_INVOKABLE void setExportAsTripFile(int routeIndex, bool on);
    Q_INVOKABLE void setGenerateRoutePointExtensions(int routeIndex, bool on);

    // The list a new model for this session starts with.
    static QList<GPXImportRoute> buildRoutes(const GPXImportSession& session);

    int routeCount() const { return int(m_routes.size()); }
    ImportTabItemListModel* tabItems() const { return m_tabItems; }
    RoutePointTableModel* pointTable() const { return m_pointTable; }
    QVariantMap selectedRoute() const;
    static QStringList routingModeTitles();
    // What the tab of a route shows: its counts, which sections it has and their values.
    QVariantMap routeTab(int routeIndex) const;

    // The page's edits. A routing choice is a position in `routingModeTitles`, a level 0
    // to 3 ("Level 1" to "Level 4"); a point id that is not in the route changes nothing.
    Q_INVOKABLE void chooseRoutingMode(int routeIndex, const QString& pointID, int choice);
    Q_INVOKABLE void chooseAdventurousLevel(int routeIndex, const QString& pointID, int level);
    Q_INVOKABLE void setPointScenicRoads(int routeIndex, const QString& pointID, bool on);
    Q_INVOKABLE void setPointPopularPaths(int routeIndex, const QString& pointID, bool on);
    Q_INVOKABLE void setPointHillsAndCurves(int routeIndex, const QString& pointID, bool on);
    // The bulk edit toolbar's Apply.
    Q_INVOKABLE void applyAllRoutingMode(int routeIndex, int choice);
    Q_INVOKABLE void applyAllAdventurousLevel(int routeIndex, int level);
    Q_INVOKABLE void applyAllScenicRoads(int routeIndex, bool on);
    Q_INVOKABLE void applyAllPopularPaths(int routeIndex, bool on);
    Q_INVOKABLE void applyAllHillsAndCurves(int routeIndex, bool on);
    // The vehicle profile picker: an empty name chooses none.
    Q_INVOKABLE void chooseVehicleProfile(int routeIndex, const QString& name);
    // Stores the routes as the session's route configuration; a file without routes
    // leaves the session's configuration as it is.
    Q_INVOKABLE void writeToSession();

signals:
    void routesChanged();
    void selectedRouteChanged();
    void selectedTabIndexChanged();
    void vehicleProfilesChanged();
    void sessionChanged();

private:
    GPXImportRoute* routeAt(int routeIndex);
    GPXImportRoutePoint* pointOf(int routeIndex, const QUuid& pointID);
    void setOnAdventurousViaPoints(int routeIndex, const std::function<void(GPXImportRoutePoint&)>& change);
    void setRouteFlag(int routeIndex, bool GPXImportRoute::*flag, bool on);
    void setPointFlag(int routeIndex, const QString& pointID, bool GPXImportRoutePoint::*flag, bool on);
    // Brings the tabs and the point table in line with `routes` and the selection.
    void refreshPresentation();

    QList<GPXImportRoute> m_routes;
    int m_selectedTabIndex = 0;
    QStringList m_vehicleProfileNames;
    bool m_isLoadingVehicleProfiles = false;
    std::shared_ptr<GPXImportSession> m_session;
    VehicleProfileService m_vehicleProfileService;
    ImportTabItemListModel* m_tabItems;
    RoutePointTableModel* m_pointTable;
};

} // namespace wl
