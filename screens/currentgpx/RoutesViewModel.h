#pragma once

#include "device/GPXDataProvider.h"
#include "model/GPXPreviewItem.h"
#include "screens/currentgpx/RouteListModel.h"
#include "screens/currentgpx/RoutePointRowModel.h"
#include "screens/map/MapViewModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace wl {

// The Routes area's model: the routes of the navigator's Current.gpx in file order, the
// route chosen for the map and the detail overlay, and the loading and error state of the
// list. Lives on the GUI thread; the map is the main window's and is only watched.
//
// Every load carries a generation; a load that a newer load or a change of provider has
// superseded publishes nothing when it resumes.
class RoutesViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RouteListModel* routes READ routeModel CONSTANT)
    // The main window's map, watched and never owned.
    Q_PROPERTY(QObject* mapViewModel READ mapViewModelObject WRITE setMapViewModelObject NOTIFY mapViewModelChanged)
    Q_PROPERTY(int count READ count NOTIFY routesChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectedRouteChanged)
    Q_PROPERTY(QString selectedRouteName READ selectedRouteName NOTIFY selectedRouteChanged)
    // The id text of the selected route; empty without one.
    Q_PROPERTY(QString selectedRouteId READ selectedRouteId NOTIFY selectedRouteChanged)
    Q_PROPERTY(int selectedRoutePointCount READ selectedRoutePointCount NOTIFY selectedRouteChanged)
    Q_PROPERTY(int selectedRouteViaPointCount READ selectedRouteViaPointCount NOTIFY selectedRouteChanged)
    // The selected route's points as the detail overlay's table rows.
    Q_PROPERTY(RoutePointRowModel* selectedRoutePoints READ selectedRoutePoints CONSTANT)

public:
    explicit RoutesViewModel(QObject* parent = nullptr);

    const QList<GPXPreviewItem>& routes() const { return m_model.routes(); }
    RouteListModel* routeModel() { return &m_model; }
    int count() const { return int(m_model.routes().size()); }
    const std::optional<GPXPreviewItem>& selectedRoute() const { return m_selectedRoute; }
    bool hasSelection() const { return m_selectedRoute.has_value(); }
    QString selectedRouteName() const { return m_selectedRoute ? m_selectedRoute->name : QString(); }
    QString selectedRouteId() const;
    int selectedRoutePointCount() const { return m_selectedRoute ? int(m_selectedRoute->routePoints.size()) : 0; }
    int selectedRouteViaPointCount() const
    {
        return m_selectedRoute ? int(RouteListModel::viaPointCount(*m_selectedRoute)) : 0;
    }
    RoutePointRowModel* selectedRoutePoints() { return &m_selectedRoutePoints; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    bool hasError() const { return m_errorMessage.has_value(); }
    MapViewModel* mapViewModel() const { return m_mapViewModel; }
    void setMapViewModel(MapViewModel* map);
    QObject* mapViewModelObject() const;
    void setMapViewModelObject(QObject* map);
    const std::shared_ptr<const GPXDataProvider>& gpxProvider() const { return m_gpxProvider; }

    // Stores the provider and supersedes any running load. With none the list, the
    // selection and the message are cleared as well.
    void setProvider(std::shared_ptr<const GPXDataProvider> provider);
    // The provider the trip list makes for its active source (none without one).
    Q_INVOKABLE void setProviderFrom(QObject* tripList);
    // Fetches and parses Current.gpx and keeps its routes; never throws, a failure ends in
    // errorMessage. Leaves the selection and the map alone.
    QCoro::Task<> loadRoutes();
    // Starts loadRoutes() and returns at once (the list's appearance, "Retry").
    Q_INVOKABLE void requestLoad();
    // Makes the route the selection and frames its line and point markers on the map.
    void selectRoute(const GPXPreviewItem& route);
    // The list's row; a row outside the list changes nothing.
    Q_INVOKABLE void selectRouteAt(int row);
    // Drops the selection and takes its line and markers off the map.
    Q_INVOKABLE void clearSelection();

signals:
    void mapViewModelChanged();
    void routesChanged();
    void selectedRouteChanged();
    void isLoadingChanged();
    void errorMessageChanged();

private:
    void setRoutes(QList<GPXPreviewItem> routes);
    // The routes of a load that read Current.gpx (or found none): the choice is looked up in them.
    void setListedRoutes(QList<GPXPreviewItem> routes);
    void setLoading(bool loading);
    void setErrorMessage(std::optional<QString> message);
    void setSelectedRoute(std::optional<GPXPreviewItem> route);
    void fail(const QString& description);

    RouteListModel m_model;
    RoutePointRowModel m_selectedRoutePoints;
    std::optional<GPXPreviewItem> m_selectedRoute;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    QPointer<MapViewModel> m_mapViewModel;
    std::shared_ptr<const GPXDataProvider> m_gpxProvider;
    quint64 m_loadGeneration = 0;
};

} // namespace wl
