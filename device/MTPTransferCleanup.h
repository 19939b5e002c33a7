#pragma once

#include "device/MTPSessionSerializer.h"

#include <QString>

#include <memory>

namespace wl {

// Empties the download folder of what earlier transfers left behind: at application start
// and whenever the trips screen loads a source.
//
// It removes visible files (a symbolic link is removed itself, never followed) and the
// per-transfer folders the app makes there (named by a UUID, as the temporary-file manager
// and the device file service make them); any other folder is left alone. While a sequence
// of MTP work is in flight nothing is removed, because its files may still be in use.
class MTPTransferCleanup {
public:
    // The download folder of the app and the process's serializer.
    static void removeLeftoverFiles();
    // The same for a given folder and gate.
    static void removeLeftoverFiles(const QString& downloadDirectory, const MTPSessionSerializer& serializer);
};

} // namespace wl
