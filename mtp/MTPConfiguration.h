#pragma once

#include "mtp/DravonExport.h"

#include <QString>
#include <QStringList>

namespace dravon {

// Dravon's fixed settings. The two folders are computed at every read.
class DRAVON_EXPORT MTPConfiguration {
public:
    MTPConfiguration() = delete;

    static constexpr double defaultScanInterval = 3.0;
    static constexpr double maxScanInterval = 30.0;
    // The parent id that stands for the top folder of a storage.
    static constexpr quint32 rootDirectoryId = 0xFFFFFFFFu;
    // The largest file an upload accepts: 10 GiB.
    static constexpr quint64 maxFileSize = 0x280000000ull;

    // The user's cache folder (the temporary folder when there is none) + "WanderloomMTPTrips".
    // Not created here.
    static QString mtpDownloadDirectory();
    // ~/Downloads, ~/Desktop, ~/Documents and the download folder, in that order.
    static QStringList allowedUploadDirectories();
};

} // namespace dravon
