#pragma once

#include "device/MTPSessionSerializer.h"
#include "explore/ExploreDatabaseDownloader.h"
#include "mtp/MTPFile.h"
#include "mtp/MTPTemporaryFileManager.h"

#include <memory>
#include <optional>
#include <vector>

namespace wl {

// Fetches Explore.db over MTP from the navigator the user accepted, found by a single scan
// among the navigator maker's devices (USB vendor 0x091E) by its serial number, on its
// first storage only: ".System/SQLite/Explore.db" with the folder spellings the navigators
// use. Another device, or another navigator in the accepted one's place, is never read.
// Each download passes the session serializer's gate like every other sequence of MTP
// work, builds its own session and device monitor, and disconnects on every way out. The
// file travels through a temporary file in the download folder, which is always removed
// again.
class MTPExploreDatabaseDownloader : public ExploreDatabaseDownloader {
public:
    // `sessionFiles` is handed to the session; `downloadFiles` holds the transferred file;
    // `deviceSerial` is the accepted navigator's serial number.
    MTPExploreDatabaseDownloader(QString downloadDirectory,
        std::shared_ptr<dravon::MTPTemporaryFileManager> sessionFiles,
        std::shared_ptr<dravon::MTPTemporaryFileManager> downloadFiles, QString deviceSerial,
        std::shared_ptr<MTPSessionSerializer> serializer = MTPSessionSerializer::shared());

    QCoro::Task<> download(QString destination) override;

    // The first folder of the listing, in listing order, whose name is exactly one of `names`.
    static std::optional<dravon::MTPFile> findFolderExactly(
        const std::vector<dravon::MTPFile>& files, const QStringList& names);

private:
    QCoro::Task<> downloadInTurn(QString destination);

    QString m_downloadDirectory;
    std::shared_ptr<dravon::MTPTemporaryFileManager> m_sessionFiles;
    std::shared_ptr<dravon::MTPTemporaryFileManager> m_downloadFiles;
    QString m_deviceSerial;
    std::shared_ptr<MTPSessionSerializer> m_serializer;
};

} // namespace wl
