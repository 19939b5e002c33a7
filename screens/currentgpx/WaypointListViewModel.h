#pragma once

#include "device/GPXDataProvider.h"
#include "formats/gpx/CurrentGPXWaypoint.h"
#include "screens/currentgpx/CurrentGPXWaypointListModel.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>

namespace wl {

struct CurrentGPXListing;
struct WaypointAnnotation;

// The Waypoints area's model: the standalone waypoints of the navigator's Current.gpx, as
// CurrentGPXListing reads them on the work pool, sorted by name, with the loading and
// error state of the list. Lives on the GUI thread.
//
// Every load carries a generation; a load that a newer load or a change of provider has
// superseded publishes nothing when it resumes, so a slow fetch from an old source never
// replaces the list of the current one.
class WaypointListViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CurrentGPXWaypointListModel* waypoints READ waypointModel CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY waypointsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorMessageChanged)
    // The chosen waypoint's id text (empty for none) and its values by the list's role
    // names (empty for none). A new listing gives the waypoints new ids: the chosen one is
    // found again by its name, position and symbol, or the choice goes.
    Q_PROPERTY(QString selectedWaypointId READ selectedWaypointId NOTIFY selectedWaypointChanged)
    Q_PROPERTY(QVariantMap selectedWaypoint READ selectedWaypointValues NOTIFY selectedWaypointChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectedWaypointChanged)

public:
    explicit WaypointListViewModel(QObject* parent = nullptr);

    const QList<CurrentGPXWaypoint>& waypoints() const { return m_model.waypoints(); }
    CurrentGPXWaypointListModel* waypointModel() { return &m_model; }
    int count() const { return int(m_model.waypoints().size()); }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    bool hasError() const { return m_errorMessage.has_value(); }
    const std::shared_ptr<const GPXDataProvider>& gpxProvider() const { return m_gpxProvider; }

    // Stores the provider and supersedes any running load. With none the list and the
    // message are cleared as well.
    void setProvider(std::shared_ptr<const GPXDataProvider> provider);
    // The provider the trip list makes for its active source (none without one).
    Q_INVOKABLE void setProviderFrom(QObject* tripList);
    // Fetches and reads Current.gpx; never throws, a failure (a file that is not
    // well-formed among them) ends in errorMessage.
    QCoro::Task<> loadWaypoints();
    // Starts loadWaypoints() and returns at once; loadFinished() follows when it has ended
    // (the window then puts the list on the map).
    Q_INVOKABLE void requestLoad();
    // Starts loadWaypoints() and returns at once, without loadFinished() ("Retry").
    Q_INVOKABLE void retry();
    // One marker per listed waypoint, in list order, none highlighted.
    QList<WaypointAnnotation> showOnMap() const;
    // For the window: showOnMap() handed to the map's showWaypoints, and the map centred on
    // one listed waypoint by its id text.
    Q_INVOKABLE void showOnMapIn(QObject* map) const;
    Q_INVOKABLE void focusOnMap(QObject* map, const QString& waypointId) const;
    // The listed waypoint's values by the list's role names (waypointId, name, symbol,
    // positionText, ...); empty when no listed waypoint has that id.
    Q_INVOKABLE QVariantMap waypointValues(const QString& waypointId) const;

    const std::optional<CurrentGPXWaypoint>& selectedWaypoint() const { return m_selected; }
    QString selectedWaypointId() const;
    QVariantMap selectedWaypointValues() const;
    bool hasSelection() const { return m_selected.has_value(); }
    // Chooses the listed waypoint with this id text; an id the list does not hold clears
    // the choice.
    Q_INVOKABLE void selectWaypoint(const QString& waypointId);
    Q_INVOKABLE void clearSelection();

signals:
    void loadFinished();
    void waypointsChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void selectedWaypointChanged();

private:
    // The listed waypoints of Current.gpx, sorted by name in the current locale, ignoring
    // letter case and keeping the file order of equal names; one without a name is
    // "Unnamed", one without a symbol has "Waypoint".
    static QList<CurrentGPXWaypoint> listedWaypoints(const CurrentGPXListing& listing);

    void setSelected(std::optional<CurrentGPXWaypoint> waypoint);
    void setWaypoints(QList<CurrentGPXWaypoint> waypoints);
    void setLoading(bool loading);
    void setErrorMessage(std::optional<QString> message);

    CurrentGPXWaypointListModel m_model;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    std::shared_ptr<const GPXDataProvider> m_gpxProvider;
    quint64 m_loadGeneration = 0;
    std::optional<CurrentGPXWaypoint> m_selected;
};

} // namespace wl
