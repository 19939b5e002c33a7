#pragma once

#include "device/GarminDeviceService.h"
#include "device/TransactionJournal.h"
#include "mtp/MTPTemporaryFileManager.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <memory>

namespace wl {

// The device file service a model builds for itself when the window handed it none: the
// shared temporary files, and the safe-write journal kept in `settings` like the window's own.
inline std::shared_ptr<GarminDeviceService> makeStandaloneDeviceService(Settings& settings)
{
    auto journal = std::make_shared<TransactionJournal>(settings, SettingsKeys::refinedSafeWriteTransactions);
    return std::make_shared<GarminDeviceService>(dravon::MTPTemporaryFileManager::shared(), journal);
}

} // namespace wl
