#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace wl {

// Fetches the navigator's Explore.db into a local file. The Explore database service
// takes a navigator's copy through this seam, so that the application can queue the
// device work behind its other device operations.
class ExploreDatabaseDownloader {
public:
    virtual ~ExploreDatabaseDownloader() = default;

    // Writes the database to `destination` (a file that does not exist yet). Throws
    // ExploreDatabaseError, or the device framework's listing and scan errors.
    virtual QCoro::Task<> download(QString destination) = 0;
};

} // namespace wl
