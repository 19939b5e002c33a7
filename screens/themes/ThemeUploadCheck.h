#pragma once

#include "model/ThemeStorageLocation.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace wl {

class GarminDeviceService;

// Sends a theme file once under a unique trial name to the top of the navigator's storage
// and removes it again. The device file service replaces a theme by deleting the old file
// before it uploads the new one (keeping a copy to put back, which needs a working upload
// too): a navigator that does not take the file now refuses it before its theme is touched.
// Throws std::runtime_error with the navigator's reason; GarminDeviceServiceError when no
// navigator is found.
QCoro::Task<> checkThemeUpload(std::shared_ptr<GarminDeviceService> service, QString downloadDirectory,
    std::optional<QString> deviceSerial, QString localFile, ThemeStorageLocation storage);

} // namespace wl
