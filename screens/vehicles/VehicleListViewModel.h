#pragma once

#include "model/TripSource.h"
#include "model/VehicleFileItem.h"
#include "screens/vehicles/VehicleThumbnails.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace wl {

class GarminDeviceService;
class VehicleService;

// The navigator's vehicle icon files for the main window's vehicles area: listed from the
// "Vehicle" folder of a mounted volume or over MTP, the one the navigator uses marked from
// its settings database, each with a thumbnail. A listing overtaken by a newer one (or by a
// change of source) drops its results. Lives on the GUI thread; one per main window.
class VehicleListViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the main window")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY listChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY listChanged)
    // One map per file: id, name, isActive, thumbnailKey.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY listChanged)
    Q_PROPERTY(int thumbnailRevision READ thumbnailRevision NOTIFY thumbnailsChanged)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY selectionChanged)

public:
    explicit VehicleListViewModel(QObject* parent = nullptr);
    ~VehicleListViewModel() override;

    void setDeviceService(std::shared_ptr<GarminDeviceService> service, QString downloadDirectory);

    const std::optional<TripSource>& source() const { return m_source; }
    // The main window's active source; only a volume or an MTP navigator has vehicles.
    // `deviceSerial`: the navigator the user accepted, which MTP work goes to (the first one
    // found only when none is given).
    void updateSource(std::optional<TripSource> source, std::optional<QString> deviceSerial = std::nullopt);
    const std::optional<QString>& deviceSerial() const { return m_deviceSerial; }
    std::optional<QUrl> volumeURL() const;

    bool isLoading() const { return m_isLoading; }
    QString errorMessage() const { return m_errorMessage.value_or(QString()); }
    const QList<VehicleFileItem>& vehicleFiles() const { return m_vehicleFiles; }
    QVariantList rows() const;
    int thumbnailRevision() const { return m_thumbnailRevision; }
    const VehicleThumbnails& thumbnails() const { return m_thumbnails; }
    Q_INVOKABLE QImage thumbnail(const QString& key) const { return m_thumbnails.image(key); }

    // The selected file (the detail column shows it).
    const std::optional<VehicleFileItem>& selectedFile() const { return m_selected; }
    QString selectedId() const { return m_selected ? m_selected->id.toString() : QString(); }
    Q_INVOKABLE void select(const QString& id);
    Q_INVOKABLE void clearSelection();

    QCoro::Task<> loadVehicles();
    Q_INVOKABLE void startLoading();
    void reset();

signals:
    void listChanged();
    void thumbnailsChanged();
    void selectionChanged();
    void loadFinished();

private:
    QCoro::Task<> loadThumbnails(quint64 generation);
    void publish(QList<VehicleFileItem> files, std::optional<QString> error);

    std::optional<TripSource> m_source;
    std::optional<QString> m_deviceSerial;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    QList<VehicleFileItem> m_vehicleFiles;
    VehicleThumbnails m_thumbnails;
    int m_thumbnailRevision = 0;
    std::optional<VehicleFileItem> m_selected;
    quint64 m_generation = 0;
    std::unique_ptr<VehicleService> m_vehicleService;
    std::shared_ptr<GarminDeviceService> m_deviceService;
    QString m_downloadDirectory;
};

} // namespace wl
