/*
 * Runs a state machine for one navigator at a time. A coroutine takes events from the monitor's
 * stream and passes them to the add and remove handlers, while the public operations confirm,
 * cancel or end a connection. The setters store a value and then emit its signal, so directly
 * connected listeners run in the middle of a transition and the order of the setters matters. The
 * generation counter moves with a new detection, a confirmation or a reset, so work begun under an
 * older number can be recognised.
 */
#include "device/DeviceConnectionManager.h"

#include "platform/StandardOutput.h"

#include <QPointer>

namespace wl {

namespace {

void log(const QString& text)
{
    printLine(QStringLiteral("[DeviceConnectionManager] ") + text);
}

} // namespace

DeviceConnectionManager::DeviceConnectionManager(std::shared_ptr<USBDeviceMonitor> monitor, QObject* parent)
    : QObject(parent)
    , m_monitor(std::move(monitor))
{
}

DeviceConnectionManager::~DeviceConnectionManager()
{
    // The event coroutine may still be waiting when this object goes. Cancelling its token and
    // stream tells it to end, and its QPointer reads null if it resumes later.
    if (m_eventTask)
        m_eventTask->cancel();
    if (m_stream)
        m_stream->cancel();
}

void DeviceConnectionManager::startMonitoring()
{
    if (m_eventTask)
        return;
    CancellationToken token;
    // Kept so that stopMonitoring and the destructor can reach the loop. It stays set even when
    // the stream ends by itself, so monitoring starts again only after stopMonitoring has cleared
    // it.
    m_eventTask = token;
    consumeEvents(QPointer<DeviceConnectionManager>(this), m_monitor, token);
}

QCoro::Task<> DeviceConnectionManager::consumeEvents(
    QPointer<DeviceConnectionManager> manager, std::shared_ptr<USBDeviceMonitor> monitor, CancellationToken token)
{
    const std::shared_ptr<USBDeviceEventStream> stream = co_await monitor->startMonitoring();
    // The wait may have outlasted the manager or a stop. The stream was not in m_stream yet, so
    // neither of those could cancel it.
    if (!manager || token.isCancelled()) {
        stream->cancel();
        co_return;
    }
    manager->m_stream = stream;
    // One event is handled completely before the next is taken, in the order of the bus.
    for (;;) {
        const std::optional<USBDeviceEvent> event = co_await stream->next();
        if (!event || !manager || token.isCancelled())
            co_return;
        if (event->kind == USBDeviceEvent::Kind::added)
            manager->handleDeviceAdded(event->identity);
        else
            manager->handleDeviceRemoved(event->identity);
    }
}

void DeviceConnectionManager::stopMonitoring()
{
    if (m_eventTask)
        m_eventTask->cancel();
    m_eventTask.reset();
    if (m_stream)
        m_stream->cancel();
    m_stream.reset();
    m_monitor->stopMonitoring();
}

void DeviceConnectionManager::setState(DeviceConnectionState state)
{
    m_state = std::move(state);
    emit stateChanged();
}

void DeviceConnectionManager::setShowConnectionDialog(bool show)
{
    m_showConnectionDialog = show;
    emit showConnectionDialogChanged();
}

void DeviceConnectionManager::setDetectedDevice(std::optional<DeviceIdentity> device)
{
    m_detectedDevice = std::move(device);
    emit detectedDeviceChanged();
}

void DeviceConnectionManager::setShowDisconnectAlert(bool show)
{
    m_showDisconnectAlert = show;
    emit showDisconnectAlertChanged();
}

void DeviceConnectionManager::bumpGeneration()
{
    ++m_connectionGeneration;
    emit connectionGenerationChanged();
}

void DeviceConnectionManager::handleDeviceAdded(const DeviceIdentity& device)
{
    log(QStringLiteral("Device added: ") + device.name);
    using Kind = DeviceConnectionState::Kind;
    const Kind before = m_state.kind();
    // A new navigator is taken up only from idle, error or disconnecting; in these three states
    // one is already in hand.
    if (before == Kind::usbDetected || before == Kind::connecting || before == Kind::connected) {
        log(QStringLiteral("Ignoring additional device: ") + device.name);
        return;
    }
    bumpGeneration();
    setShowDisconnectAlert(false);
    setState(DeviceConnectionState::usbDetected(device));
    setDetectedDevice(device);
    m_lastKnownIdentity = device;
    setShowConnectionDialog(true);
    if (before == Kind::disconnecting)
        log(QStringLiteral("Device re-detected during disconnect, offering connection"));
}

void DeviceConnectionManager::handleDeviceRemoved(const DeviceIdentity& device)
{
    log(QStringLiteral("Device removed: ") + device.name);
    // Matched against the navigator last accepted, so unplugging an ignored second one leaves the
    // state alone.
    if (!m_lastKnownIdentity || !(*m_lastKnownIdentity == device)) {
        log(QStringLiteral("Removed device does not match active device. Ignoring."));
        return;
    }
    switch (m_state.kind()) {
    case DeviceConnectionState::Kind::usbDetected:
        setShowConnectionDialog(false);
        setDetectedDevice(std::nullopt);
        setState(DeviceConnectionState::idle());
        break;
    case DeviceConnectionState::Kind::connecting:
        setState(DeviceConnectionState::error(QStringLiteral("Device disconnected during connection")));
        setDetectedDevice(std::nullopt);
        break;
    // Identity and detected device stay set here; dismissing the alert or a reset clears them.
    case DeviceConnectionState::Kind::connected:
        setState(DeviceConnectionState::disconnecting(device));
        setShowDisconnectAlert(true);
        break;
    // Idle can still match: cancelConnection keeps the last identity, so unplugging the declined
    // navigator ends up here and changes nothing.
    case DeviceConnectionState::Kind::disconnecting:
    case DeviceConnectionState::Kind::error:
    case DeviceConnectionState::Kind::idle:
        break;
    }
}

void DeviceConnectionManager::handleNavigatorLost()
{
    log(QStringLiteral("Navigator in use no longer found"));
    if (m_state.kind() == DeviceConnectionState::Kind::connected)
        setState(DeviceConnectionState::disconnecting(*m_state.device()));
    setShowDisconnectAlert(true);
}

void DeviceConnectionManager::confirmConnection()
{
    if (m_state.kind() != DeviceConnectionState::Kind::usbDetected)
        return;
    // A copy, because the signals emitted below can lead a listener to change m_state, which owns
    // the identity.
    const DeviceIdentity device = *m_state.device();
    setShowConnectionDialog(false);
    // Raised before the state changes, so work started by a listener of stateChanged notes the new
    // number. A detection under 4 becomes connecting under 5; a resetToIdle then makes it 6, and a
    // result of 5 is out of date.
    bumpGeneration();
    setState(DeviceConnectionState::connecting(device));
}

void DeviceConnectionManager::cancelConnection()
{
    if (m_state.kind() != DeviceConnectionState::Kind::usbDetected)
        return;
    setShowConnectionDialog(false);
    setState(DeviceConnectionState::idle());
}

void DeviceConnectionManager::didConnectSuccessfully()
{
    // A reset or a dismissed alert has cleared the identity, so a success reported after that
    // changes nothing.
    if (m_lastKnownIdentity)
        setState(DeviceConnectionState::connected(*m_lastKnownIdentity));
}

void DeviceConnectionManager::didFailToConnect(const QString& error)
{
    setState(DeviceConnectionState::error(error));
}

void DeviceConnectionManager::dismissDisconnectAlert()
{
    setShowDisconnectAlert(false);
    setState(DeviceConnectionState::idle());
    m_lastKnownIdentity.reset();
    setDetectedDevice(std::nullopt);
}

void DeviceConnectionManager::initiateManualDisconnect()
{
    if (m_state.kind() != DeviceConnectionState::Kind::connected)
        return;
    // Listeners see disconnecting and then idle, both within this one call.
    setState(DeviceConnectionState::disconnecting(*m_state.device()));
    resetToIdle(false);
}

void DeviceConnectionManager::resetToIdle(bool preserveDisconnectAlert)
{
    bumpGeneration();
    setState(DeviceConnectionState::idle());
    m_lastKnownIdentity.reset();
    setDetectedDevice(std::nullopt);
    setShowConnectionDialog(false);
    if (!preserveDisconnectAlert)
        setShowDisconnectAlert(false);
}

} // namespace wl
