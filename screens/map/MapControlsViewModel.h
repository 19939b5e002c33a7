#pragma once

#include "screens/map/LocationProvider.h"
#include "screens/map/MapCamera.h"
#include "screens/map/MapViewModel.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace wl {

// The map controls' actions: zoom around the last known region, and centre on the user's
// own position, asked for once per press. They hold no map state: every action reads or
// writes the MapViewModel. The own position comes from a LocationProvider; without one
// set, the system's (Qt Positioning) is made on first use. Where the system has no position
// source, or a request fails, the controls say so (`locationMessage`); the camera stays.
class MapControlsViewModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(wl::MapViewModel* viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(wl::LocationProvider* locationProvider READ locationProvider WRITE setLocationProvider NOTIFY
            locationProviderChanged)
    Q_PROPERTY(bool locationAvailable READ locationAvailable NOTIFY locationProviderChanged)
    Q_PROPERTY(bool isLocating READ isLocating NOTIFY isLocatingChanged)
    Q_PROPERTY(QString locationMessage READ locationMessage NOTIFY locationMessageChanged)
public:
    static constexpr double zoomInFactor = 0.7;
    static constexpr double zoomOutFactor = 1.4;

    explicit MapControlsViewModel(QObject* parent = nullptr);

    MapViewModel* viewModel() const { return m_viewModel; }
    void setViewModel(MapViewModel* model);
    LocationProvider* locationProvider();
    void setLocationProvider(LocationProvider* provider);
    // False until a provider is set (or, in QML, made at completion) and while it has no source.
    bool locationAvailable() const;
    bool isLocating() const { return m_locating; }
    QString locationMessage() const { return m_locationMessage; }

    // The region with its spans times `factor`, held at 180° of latitude and 360° of
    // longitude; the centre stays.
    static GeoRegion zoomedRegion(const GeoRegion& region, double factor);

    // The map type menu: a toggle that is on switches to the other style when chosen.
    Q_INVOKABLE void chooseNormal();
    Q_INVOKABLE void chooseSatellite();
    // Switches traffic; nothing while satellite imagery is shown.
    Q_INVOKABLE void toggleTraffic();

    Q_INVOKABLE void zoomIn() { zoom(zoomInFactor); }
    Q_INVOKABLE void zoomOut() { zoom(zoomOutFactor); }
    Q_INVOKABLE void centerOnMyLocation();

    void classBegin() override { }
    // A view that was given no provider gets the system's.
    void componentComplete() override { locationProvider(); }

signals:
    void viewModelChanged();
    void locationProviderChanged();
    void isLocatingChanged();
    void locationMessageChanged();

private:
    void zoom(double factor);
    void located(const Coordinate& coordinate);
    void failed(const QString& message);
    void setLocating(bool locating);
    void setLocationMessage(const QString& message);

    QPointer<MapViewModel> m_viewModel;
    QPointer<LocationProvider> m_provider;
    bool m_locating = false;
    QString m_locationMessage;
};

} // namespace wl
