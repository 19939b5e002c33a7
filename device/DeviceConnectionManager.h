#pragma once

#include "device/DeviceConnectionState.h"
#include "device/USBDeviceMonitor.h"
#include "platform/CancellationToken.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace wl {

// Turns the USB monitor's attach and detach events into one connection state and the two
// flags the window shows (the device-detected sheet, the disconnect alert). It decides
// which navigator is in hand, ignores a second one meanwhile and matches detaches against
// the one in hand. It never opens the device: the trips screen does the MTP work once the
// state is `connecting` and reports back, and drops its result when `connectionGeneration`
// has moved on since it started.
//
// Lives on the GUI thread; every operation is synchronous and notifies after each change.
class DeviceConnectionManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showConnectionDialog READ showConnectionDialog NOTIFY showConnectionDialogChanged)
    Q_PROPERTY(bool showDisconnectAlert READ showDisconnectAlert NOTIFY showDisconnectAlertChanged)
    Q_PROPERTY(QString detectedDeviceName READ detectedDeviceName NOTIFY detectedDeviceChanged)

public:
    explicit DeviceConnectionManager(
        std::shared_ptr<USBDeviceMonitor> monitor = USBDeviceMonitor::create(), QObject* parent = nullptr);
    ~DeviceConnectionManager() override;

    const DeviceConnectionState& state() const { return m_state; }
    bool showConnectionDialog() const { return m_showConnectionDialog; }
    const std::optional<DeviceIdentity>& detectedDevice() const { return m_detectedDevice; }
    QString detectedDeviceName() const { return m_detectedDevice ? m_detectedDevice->name : QString(); }
    bool showDisconnectAlert() const { return m_showDisconnectAlert; }
    const std::optional<DeviceIdentity>& lastKnownIdentity() const { return m_lastKnownIdentity; }
    quint64 connectionGeneration() const { return m_connectionGeneration; }

    // Starts consuming the monitor's events, once.
    void startMonitoring();
    void stopMonitoring();

    void confirmConnection();
    void cancelConnection();
    void didConnectSuccessfully();
    void didFailToConnect(const QString& error);
    void dismissDisconnectAlert();
    void initiateManualDisconnect();
    void resetToIdle(bool preserveDisconnectAlert);

    // What the event task does with each event; public so the states can be driven directly.
    void handleDeviceAdded(const DeviceIdentity& device);
    void handleDeviceRemoved(const DeviceIdentity& device);
    // The navigator in use is gone without a word from the bus (work on it failed and a scan no
    // longer finds it): told as its removal, with the "Device Disconnected" alert; a
    // connection in hand moves to disconnecting.
    void handleNavigatorLost();

signals:
    void stateChanged();
    void showConnectionDialogChanged();
    void detectedDeviceChanged();
    void showDisconnectAlertChanged();
    void connectionGenerationChanged();

private:
    static QCoro::Task<> consumeEvents(
        QPointer<DeviceConnectionManager> manager, std::shared_ptr<USBDeviceMonitor> monitor, CancellationToken token);
    void setState(DeviceConnectionState state);
    void setShowConnectionDialog(bool show);
    void setDetectedDevice(std::optional<DeviceIdentity> device);
    void setShowDisconnectAlert(bool show);
    void bumpGeneration();

    DeviceConnectionState m_state;
    bool m_showConnectionDialog = false;
    std::optional<DeviceIdentity> m_detectedDevice;
    bool m_showDisconnectAlert = false;
    std::shared_ptr<USBDeviceMonitor> m_monitor;
    std::optional<CancellationToken> m_eventTask;
    std::shared_ptr<USBDeviceEventStream> m_stream;
    std::optional<DeviceIdentity> m_lastKnownIdentity;
    quint64 m_connectionGeneration = 0;
};

} // namespace wl
