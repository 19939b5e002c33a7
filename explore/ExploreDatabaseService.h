#pragma once

#include "device/DeviceFileLimits.h"
#include "device/SQLiteDatabase.h"
#include "explore/ExploreCollection.h"
#include "explore/ExploreDatabaseDownloader.h"
#include "explore/ExploreItem.h"
#include "explore/TrackPointsFormat.h"
#include "model/GarminDeviceType.h"
#include "model/TripSource.h"
#include "platform/SerialExecutor.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace wl {

// Reads the navigator's Explore database (its collections and their waypoints, tracks
// and routes) from a private copy: the copy is taken from a mounted volume or fetched
// over MTP into a folder of its own in the temporary directory, and opened read-only; the
// navigator's file is never touched. Operations run one at a time on the service's own
// executor. Tracks' points are decoded only when asked for (see ExploreTrackData).
//
// Operations throw ExploreDatabaseError, and SQLiteError for the database's own failures.
class ExploreDatabaseService {
public:
    // The largest Explore.db copied from a volume or fetched over MTP.
    static constexpr qint64 maxDatabaseSize = deviceFileLimits::databaseSize;

    // Copies are made below `temporaryRoot` (the system's temporary folder by default).
    explicit ExploreDatabaseService(QString temporaryRoot = {});
    // Closes the database and removes the copy with its folder.
    ~ExploreDatabaseService();

    ExploreDatabaseService(const ExploreDatabaseService&) = delete;
    ExploreDatabaseService& operator=(const ExploreDatabaseService&) = delete;

    // Replaces any open copy by a fresh one from the source: a navigator over MTP through
    // `downloader`, a mounted volume from its system folder; other sources have no
    // database. The device type fixes the track layout (zumo XT2, XT3); without it each
    // track's layout is told from its bytes. A load that another load or a close overtook
    // while it ran is dropped, its copy removed.
    QCoro::Task<> loadDatabase(TripSource source, std::shared_ptr<ExploreDatabaseDownloader> downloader,
        std::optional<GarminDeviceType> deviceType);
    // Forgets the open copy and removes it with its folder; never fails.
    QCoro::Task<> close();

    QCoro::Task<QList<ExploreCollection>> fetchCollections();
    QCoro::Task<QList<ExploreItem>> fetchItems(qint64 collectionId);
    QCoro::Task<qint64> countUntaggedItems();
    QCoro::Task<QList<ExploreItem>> fetchUntaggedItems();

    // The path of the open copy, if any.
    QCoro::Task<std::optional<QString>> tempFilePath();

    // The statement that lists a collection's items.
    static QString itemsStatement(qint64 collectionId);
    // ".system", ".System", "system", "System" each with "SQLite", "SQlite", "sqlite": the
    // first of these twelve places of the volume where Explore.db is a regular file.
    static std::optional<QString> findOnVolume(const QString& volumeRoot);
    // When none of the twelve places holds a regular file: why the first entry that stands
    // there under the name (a FIFO, a device, a folder, a link out of the volume) is refused.
    static std::optional<QString> refusedOnVolume(const QString& volumeRoot);
    // Removes, with their folders, the copies made by loads that have not ended: a load
    // whose file never finishes arriving (the process quits while the navigator is still
    // sending it) would otherwise leave its copy behind. Runs by itself as the process ends.
    static void removeUnsettledCopies();

private:
    struct State;
    // The twelve places of Explore.db on a volume, in the order they are looked at.
    static QStringList placesOnVolume(const QString& volumeRoot);
    // A new folder "WanderloomExplore_<UUID>" in the temporary root, and Explore.db inside it.
    QString makeTempDatabasePath() const;
    static void removeCopy(const QString& databasePath);

    QString m_temporaryRoot;
    std::shared_ptr<State> m_state;
    SerialExecutor m_executor;
};

} // namespace wl
