#pragma once

#include "explore/ExploreDatabaseDownloader.h"
#include "mtp/MTPFile.h"
#include "mtp/MTPTemporaryFileManager.h"

#include <memory>
#include <optional>
#include <vector>

namespace wl {

// Fetches Explore.db over MTP from the first navigator a single scan finds, on its first
// storage only: ".System/SQLite/Explore.db" with the folder spellings the navigators use.
// Each download builds its own session and device monitor, and disconnects on every way
// out. The file travels through a temporary file in the download folder, which is always
// removed again.
class MTPExploreDatabaseDownloader : public ExploreDatabaseDownloader {
public:
    // `sessionFiles` is handed to the session; `downloadFiles` holds the transferred file.
    MTPExploreDatabaseDownloader(QString downloadDirectory,
        std::shared_ptr<dravon::MTPTemporaryFileManager> sessionFiles,
        std::shared_ptr<dravon::MTPTemporaryFileManager> downloadFiles);

    QCoro::Task<> download(QString destination) override;

    // The first folder of the listing, in listing order, whose name is exactly one of `names`.
    static std::optional<dravon::MTPFile> findFolderExactly(
        const std::vector<dravon::MTPFile>& files, const QStringList& names);

private:
    QString m_downloadDirectory;
    std::shared_ptr<dravon::MTPTemporaryFileManager> m_sessionFiles;
    std::shared_ptr<dravon::MTPTemporaryFileManager> m_downloadFiles;
};

} // namespace wl
