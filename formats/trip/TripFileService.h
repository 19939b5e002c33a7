#pragma once

#include "formats/trip/TripFileModification.h"
#include "model/TripItem.h"
#include "platform/GuardedFileRead.h"
#include "platform/SerialExecutor.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace wl {

// Works on .trip files in the local file system: a mounted navigator volume, a folder, a
// single file, or the local copy of a trip downloaded over MTP. Its operations run one
// at a time on the service's executor (its own unless one is handed in). It keeps no
// state between calls; every screen creates its own instance.
//
// All operations throw TripFileServiceError.
class TripFileService {
public:
    // Trips are tens of kilobytes; a file far larger than any trip is not read into
    // memory (a listing shows it with a warning).
    static constexpr qint64 maxTripFileSize = 64 * 1024 * 1024;

    TripFileService();
    // Runs its work on `executor`, one job at a time in the order handed over, also the work
    // others hand to the same executor.
    explicit TripFileService(std::shared_ptr<SerialExecutor> executor);

    // Reads a whole file the user pointed at (a trip of a mounted volume, a chosen folder
    // or a chosen file) without ever waiting on it: the file is opened non-blocking and
    // read only when it is a regular file of at most `maxSize` bytes, so a FIFO, socket or
    // device named *.trip fails at once instead of blocking the reading thread for good. A
    // trip of a volume is read with the volume's root as the folder its links must keep to.
    // Synchronous; safe on any thread. Throws TripFileServiceError with the reason.
    static QByteArray readTripFile(const GuardedPath& path, qint64 maxSize = maxTripFileSize);

    // The trips in the volume's system folder ".System/Trips" (both names found without
    // regard to case), in listing order. A file that cannot be read, or a link leading off
    // the volume, is listed with a warning instead of failing the listing.
    QCoro::Task<QList<TripItem>> listVolumeTrips(QString volumeRoot);
    // The same for the ".trip" files directly inside a folder.
    QCoro::Task<QList<TripItem>> listDirectoryTrips(QString folder);
    // The trip of a single file the rider chose; a link is followed wherever it leads.
    QCoro::Task<TripItem> loadTrip(QString filePath);
    // Sets single bytes of a local trip file. Every offset is checked before anything is
    // written, and the file is replaced atomically: on any failure it stays as it was. The
    // file is read with `file`'s folder as the one its links must keep to (a volume's root
    // for a trip of a volume), so a link leading out is refused before anything is written;
    // the write replaces the entry at the path itself and never writes through a link.
    QCoro::Task<> applyModifications(GuardedPath file, std::vector<TripFileModification> modifications);

private:
    std::shared_ptr<SerialExecutor> m_executor;
};

} // namespace wl
