#pragma once

#include "model/POIStorageLocation.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace wl {

class GarminDeviceService;
class GarminVolumeFileService;

// Puts the bytes of a GPI file into the POI folder of the navigator: on a mounted volume
// (POI, or Garmin/POI on the SD card, made when missing) or over MTP. The old file of that
// name is replaced only once the new one is complete: on a volume the new file is written
// beside it and renamed over it; over MTP the device service first sends a canary (a
// navigator that does not take the file refuses it while the old one is untouched), then
// keeps the old file and puts it back when the new one does not arrive.
struct POIFileTransfer {
    std::shared_ptr<GarminDeviceService> deviceService;
    std::shared_ptr<GarminVolumeFileService> volumeService;
    // Where MTP uploads are staged (the download folder).
    QString downloadDirectory;
    // The navigator the user accepted; an MTP upload goes to it and no other.
    std::optional<QString> deviceSerial;

    // `fileName` must be one plain file name. Throws the device or volume service's error,
    // or std::runtime_error for a refused name or a local write.
    QCoro::Task<> uploadGPI(QByteArray data, QString fileName, POIStorageLocation storage,
        std::optional<QUrl> volumeURL) const;
};

} // namespace wl
