#pragma once

#include "screens/map/LocationProvider.h"

#include <QTimer>

class QGeoPositionInfoSource;

namespace wl {

// The system's position through Qt Positioning's default source. The default source on
// Linux (geoclue over D-Bus) can stay silent rather than fail, so every request has a time
// limit of its own, after which it fails with a message.
class QtPositioningLocationProvider : public LocationProvider {
    Q_OBJECT
public:
    static constexpr int defaultTimeoutMs = 15000;

    // `source` may be null (no position source): the provider is then unavailable. It takes
    // the source over. Without an argument the system's default source is used.
    explicit QtPositioningLocationProvider(QObject* parent = nullptr);
    QtPositioningLocationProvider(QGeoPositionInfoSource* source, int timeoutMs, QObject* parent = nullptr);

    bool isAvailable() const override { return m_source != nullptr; }
    void requestLocation() override;

private:
    void finish();

    QGeoPositionInfoSource* m_source = nullptr;
    QTimer m_timeout;
    bool m_running = false;
};

} // namespace wl
