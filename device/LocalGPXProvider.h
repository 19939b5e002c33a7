#pragma once

#include "device/GPXDataProvider.h"

#include <QString>

namespace wl {

// Current.gpx on a mounted navigator volume, read afresh at every call.
class LocalGPXProvider final : public GPXDataProvider {
public:
    explicit LocalGPXProvider(QString volumeURL);

    const QString& volumeURL() const { return m_volumeURL; }

    // "GPX/Current.gpx", else "gpx/current.gpx" under the volume's root: the first of the two
    // that is a file (a file system that ignores case matches any spelling with the first).
    // No other spelling is tried; none when neither exists.
    std::optional<QString> currentGPXURL() const;

    QCoro::Task<std::optional<GPXRoute>> route(QString name) const override;
    QCoro::Task<std::optional<QByteArray>> currentGPXData() const override;
    QCoro::Task<std::optional<CurrentGPXListing>> currentGPXListing() const override;

private:
    QString m_volumeURL;
};

} // namespace wl
