/*
 * Works on a private temporary copy of the navigator's Explore database, fetched over MTP or from
 * a mounted volume, and answers queries for collections and items from it. The open database, its
 * file and the layout hint live in one State, which the jobs on the executor use one after
 * another. loadDatabase closes the old database, makes the copy and opens it in separate jobs, so
 * a generation number tells whether another load or a close came in between. Copies not yet opened
 * are listed in a process-wide set, so that they can still be removed.
 */
#include "explore/ExploreDatabaseService.h"

#include "explore/ExploreDatabaseError.h"
#include "explore/ExploreRowDecoder.h"
#include "platform/CancellationToken.h"
#include "platform/GuardedFileRead.h"
#include "platform/UuidText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <exception>
#include <mutex>
#include <set>

namespace wl {

namespace {

Q_LOGGING_CATEGORY(lcExploreDatabase, "wanderloom.explore.database")

const QString selectedItemColumns = QStringLiteral(
    "SELECT i.id, i.type, i.name, i.lat, i.lon, i.track_points, i.route_points, i.color, i.icon, i.uuid, i.metadata\n");

// Any other device, or none, gives no hint, and the rows are then decoded without one.
std::optional<TrackPointsFormat> layoutOf(std::optional<GarminDeviceType> deviceType)
{
    if (deviceType == GarminDeviceType::zumoXT2)
        return TrackPointsFormat::xt2;
    if (deviceType == GarminDeviceType::zumoXT3)
        return TrackPointsFormat::xt3;
    return std::nullopt;
}

// The file goes first, because rmdir removes nothing but an empty folder.
void removeCopyFiles(const QString& databasePath)
{
    QFile::remove(databasePath);
    // The folder was made for this copy alone; rmdir leaves it when anything else is inside.
    QDir().rmdir(QFileInfo(databasePath).path());
}

// The copies made and neither open as the database nor removed yet, of every service in the
// process. Whatever is left when the process ends goes with it.
class UnsettledCopies {
public:
    // Created on first use and destroyed at normal process exit, when the destructor removes what
    // is still listed.
    static UnsettledCopies& instance()
    {
        static UnsettledCopies copies;
        return copies;
    }

    ~UnsettledCopies() { removeAll(); }

    void add(const QString& path)
    {
        const std::lock_guard lock(m_mutex);
        m_paths.insert(path);
    }

    // Called when the copy was removed and also when it became the open database; a path that is
    // not listed is ignored.
    void settle(const QString& path)
    {
        const std::lock_guard lock(m_mutex);
        m_paths.erase(path);
    }

    void removeAll()
    {
        // The set is swapped out under the lock and the files are deleted after it is released, so
        // other threads do not wait for the disk. A second call finds an empty set.
        std::set<QString> paths;
        {
            const std::lock_guard lock(m_mutex);
            paths.swap(m_paths);
        }
        for (const QString& path : paths)
            removeCopyFiles(path);
    }

private:
    std::mutex m_mutex;
    std::set<QString> m_paths;
};

} // namespace

// Jobs hold it by shared_ptr, so it outlives a job still in progress. It has no lock of its own:
// it is touched by jobs on the executor, and by the service's destructor once the executor is
// idle.
struct ExploreDatabaseService::State {
    std::unique_ptr<SQLiteDatabase> db;
    std::optional<QString> tempFile;
    std::optional<TrackPointsFormat> deviceHint;
    // Counts loads and closes, so that a load finishing after a newer one is dropped.
    quint64 generation = 0;

    // The connection is closed before its file is deleted. Calling this with nothing open is
    // allowed and still raises the generation, which makes a load in progress give up its copy.
    void close()
    {
        db.reset();
        deviceHint.reset();
        if (tempFile) {
            removeCopy(*tempFile);
            tempFile.reset();
        }
        ++generation;
    }

    // Queries reach the database through here, so before a load, after a close or after a failed
    // load they throw databaseNotLoaded.
    const SQLiteDatabase& database() const
    {
        if (!db)
            throw ExploreDatabaseError(ExploreDatabaseError::Kind::databaseNotLoaded);
        return *db;
    }
};

ExploreDatabaseService::ExploreDatabaseService(QString temporaryRoot)
    : m_temporaryRoot(temporaryRoot.isEmpty() ? QDir::tempPath() : std::move(temporaryRoot))
    , m_state(std::make_shared<State>())
    , m_executor(QStringLiteral("ExploreDatabaseService"))
{
}

// Queued jobs may still use this object, so they finish first; after that the state can be closed
// on the calling thread.
ExploreDatabaseService::~ExploreDatabaseService()
{
    m_executor.waitForIdle();
    m_state->close();
}

void ExploreDatabaseService::removeCopy(const QString& databasePath)
{
    removeCopyFiles(databasePath);
    UnsettledCopies::instance().settle(databasePath);
}

void ExploreDatabaseService::removeUnsettledCopies()
{
    UnsettledCopies::instance().removeAll();
}

// Makes the folder but not the file, which the downloader or the volume copy creates. The path is
// listed as unsettled right away, so whoever calls this must either remove the copy or let it
// become the open database.
QString ExploreDatabaseService::makeTempDatabasePath() const
{
    const QString name = QStringLiteral("WanderloomExplore_") + uuidText(QUuid::createUuid());
    QDir root(m_temporaryRoot);
    // A folder of a new name, private to the user: mkdir fails rather than reuse anything.
    if (!QDir().mkpath(m_temporaryRoot)
        || !root.mkdir(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        throw ExploreDatabaseError(ExploreDatabaseError::Kind::fileOperationFailed,
            QStringLiteral("Could not create the folder %1.").arg(root.filePath(name)));
    const QString path = root.filePath(name) + QStringLiteral("/Explore.db");
    UnsettledCopies::instance().add(path);
    return path;
}

// Combines four spellings with three into 12 paths, which matters where the file system tells
// upper and lower case apart. The order fixes which one findOnVolume takes when several exist.
QStringList ExploreDatabaseService::placesOnVolume(const QString& volumeRoot)
{
    static const QStringList systemNames { QStringLiteral(".system"), QStringLiteral(".System"),
        QStringLiteral("system"), QStringLiteral("System") };
    static const QStringList sqliteNames { QStringLiteral("SQLite"), QStringLiteral("SQlite"),
        QStringLiteral("sqlite") };
    const QDir root(volumeRoot);
    QStringList places;
    for (const QString& system : systemNames) {
        for (const QString& sqlite : sqliteNames)
            places.append(root.filePath(system + QLatin1Char('/') + sqlite + QStringLiteral("/Explore.db")));
    }
    return places;
}

std::optional<QString> ExploreDatabaseService::findOnVolume(const QString& volumeRoot)
{
    for (const QString& path : placesOnVolume(volumeRoot)) {
        // A FIFO or a device under that name is no database, and copying one would wait
        // for good; a link counts by what it leads to.
        if (QFileInfo(path).isFile())
            return path;
    }
    return std::nullopt;
}

// Explains why nothing was found: returns the reason for the first entry that exists but would be
// refused, or nothing when no path is occupied or no entry is refused.
std::optional<QString> ExploreDatabaseService::refusedOnVolume(const QString& volumeRoot)
{
    for (const QString& path : placesOnVolume(volumeRoot)) {
        const QFileInfo entry(path);
        // exists follows links and is false for a broken one; the extra test keeps such a link
        // from passing as absent.
        if (!entry.exists() && !entry.isSymLink())
            continue;
        // Asked of the file system only: nothing here is opened.
        if (const std::optional<QString> refusal = regularFileRefusal({ path, volumeRoot }, maxDatabaseSize))
            return QString::fromStdString(GuardedReadError(path, *refusal).what());
    }
    return std::nullopt;
}

QCoro::Task<> ExploreDatabaseService::loadDatabase(TripSource source,
    std::shared_ptr<ExploreDatabaseDownloader> downloader, std::optional<GarminDeviceType> deviceType)
{
    // Held in a local so that the state stays alive across the awaits below.
    const std::shared_ptr<State> state = m_state;
    auto begin = [state, deviceType] {
        // The old database goes before the new one is fetched, so after a failed load nothing is
        // open. close also clears the hint, which is why the new hint is set after it.
        state->close();
        state->deviceHint = layoutOf(deviceType);
        return state->generation;
    };
    const quint64 generation = co_await m_executor.run(std::move(begin));

    QString copy;
    switch (source.kind()) {
    case TripSource::Kind::mtp: {
        if (!downloader)
            throw ExploreDatabaseError(ExploreDatabaseError::Kind::databaseNotFound);
        auto makePath = [this] { return makeTempDatabasePath(); };
        copy = co_await m_executor.run(std::move(makePath));
        // The download's error is kept until the copy's folder has been removed, then passed on
        // unchanged.
        std::exception_ptr failure;
        try {
            co_await downloader->download(copy);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // Runs outside the executor, which is possible because it touches the files and the
            // locked set but not the State.
            removeCopy(copy);
            std::rethrow_exception(failure);
        }
        break;
    }
    case TripSource::Kind::volume: {
        // Finding and copying happen in one job on the executor, which keeps the file work off the
        // caller. The volume root is captured as a plain string, so the job does not depend on the
        // source object.
        auto copyFromVolume = [this, root = source.path().toLocalFile()] {
            const std::optional<QString> original = findOnVolume(root);
            // Something that stands under the name but is no database the copy would take is
            // refused with its reason, not taken for a navigator without Explore.
            if (!original) {
                if (const std::optional<QString> refusal = refusedOnVolume(root))
                    throw ExploreDatabaseError(ExploreDatabaseError::Kind::fileOperationFailed, *refusal);
                throw ExploreDatabaseError(ExploreDatabaseError::Kind::databaseNotFound);
            }
            const QString destination = makeTempDatabasePath();
            try {
                // The guarded copy gets the volume root along with the path, and the size limit
                // that refusedOnVolume also applies.
                copyRegularFile({ *original, root }, destination, maxDatabaseSize);
            } catch (const GuardedReadError& error) {
                removeCopy(destination);
                throw ExploreDatabaseError(
                    ExploreDatabaseError::Kind::fileOperationFailed, QString::fromStdString(error.what()));
            } catch (const std::exception& error) {
                // The rider is told what failed, not where our working copy stands.
                qCInfo(lcExploreDatabase) << "Copying" << *original << "failed:" << error.what();
                removeCopy(destination);
                throw ExploreDatabaseError(ExploreDatabaseError::Kind::fileOperationFailed,
                    QStringLiteral("Explore.db could not be copied into the app\u2019s working folder. Check the free "
                                   "space of your disk and try again."));
            }
            return destination;
        };
        copy = co_await m_executor.run(std::move(copyFromVolume));
        break;
    }
    // These sources are not searched for an Explore database. The previous one has been closed by
    // now all the same.
    case TripSource::Kind::directory:
    case TripSource::Kind::singleFile:
        throw ExploreDatabaseError(ExploreDatabaseError::Kind::databaseNotFound);
    }

    auto open = [state, copy, generation] {
        // Say load A closes and gets generation 1, and load B starts while A is still copying and
        // raises it to 2. When A arrives here, 2 != 1, so it deletes its own copy and ends as
        // cancelled, leaving B's state untouched.
        if (state->generation != generation) {
            removeCopy(copy);
            throw CancelledError();
        }
        // Recorded before the database is opened: if opening throws, the next close still finds
        // the file and removes it.
        state->tempFile = copy;
        // Closing the database removes it from now on.
        UnsettledCopies::instance().settle(copy);
        state->db = std::make_unique<SQLiteDatabase>(copy);
    };
    co_await m_executor.run(std::move(open));
}

QCoro::Task<> ExploreDatabaseService::close()
{
    auto job = [state = m_state] { state->close(); };
    co_await m_executor.run(std::move(job));
}

// Empty until a load has reached its opening step, and again after a close.
QCoro::Task<std::optional<QString>> ExploreDatabaseService::tempFilePath()
{
    auto job = [state = m_state] { return state->tempFile; };
    co_return co_await m_executor.run(std::move(job));
}

QString ExploreDatabaseService::itemsStatement(qint64 collectionId)
{
    // The id is a 64-bit integer printed as digits, so it needs no quoting inside the statement.
    // The column list is shared with fetchUntaggedItems because both results go through the same
    // row decoder, which gets nothing but the rows and the hint.
    return selectedItemColumns
        + QStringLiteral("FROM items i\nJOIN tags t ON t.item_id = i.id\nWHERE t.collection_id = ")
        + QString::number(collectionId) + QStringLiteral("\n  AND t.included = 1\nORDER BY i.name COLLATE NOCASE;");
}

QCoro::Task<QList<ExploreCollection>> ExploreDatabaseService::fetchCollections()
{
    auto job = [state = m_state] {
        const std::vector<SQLiteDatabase::Row> rows
            = state->database().query(QStringLiteral("SELECT id, name, show_on_map FROM collections ORDER BY name;"));
        QList<ExploreCollection> collections;
        for (const SQLiteDatabase::Row& row : rows) {
            // The three columns are read by position below, so a shorter row is passed over.
            if (row.size() < 3)
                continue;
            collections.append(
                { row[0].int64Value(), ExploreRowDecoder::textReading(row[1]), row[2].int64Value() != 0 });
        }
        return collections;
    };
    co_return co_await m_executor.run(std::move(job));
}

QCoro::Task<QList<ExploreItem>> ExploreDatabaseService::fetchItems(qint64 collectionId)
{
    // The hint is read in the same job as the rows, so both belong to the same load even when
    // another one is queued behind.
    auto job = [state = m_state, collectionId] {
        const std::vector<SQLiteDatabase::Row> rows = state->database().query(itemsStatement(collectionId));
        return ExploreRowDecoder::decodeItemRows(rows, state->deviceHint);
    };
    co_return co_await m_executor.run(std::move(job));
}

QCoro::Task<qint64> ExploreDatabaseService::countUntaggedItems()
{
    auto job = [state = m_state] {
        // An item counts as untagged when it has no tag with included = 1: one whose tags all
        // carry 0 is counted, one with a 0 and a 1 is not. fetchUntaggedItems uses the same
        // condition, and the two must change together or the count and the list disagree.
        const std::vector<SQLiteDatabase::Row> rows = state->database().query(
            QStringLiteral("SELECT COUNT(*) FROM items i\nWHERE NOT EXISTS (\n    SELECT 1 FROM tags t WHERE "
                           "t.item_id = i.id AND t.included = 1\n);"));
        if (rows.empty() || rows.front().isEmpty())
            return qint64(0);
        return rows.front().front().int64Value();
    };
    co_return co_await m_executor.run(std::move(job));
}

QCoro::Task<QList<ExploreItem>> ExploreDatabaseService::fetchUntaggedItems()
{
    // Sorted by name without regard to ASCII case, as in itemsStatement, so both lists come in the
    // same kind of order.
    auto job = [state = m_state] {
        const std::vector<SQLiteDatabase::Row> rows = state->database().query(selectedItemColumns
            + QStringLiteral("FROM items i\nWHERE NOT EXISTS (\n    SELECT 1 FROM tags t WHERE t.item_id = i.id AND "
                             "t.included = 1\n)\nORDER BY i.name COLLATE NOCASE;"));
        return ExploreRowDecoder::decodeItemRows(rows, state->deviceHint);
    };
    co_return co_await m_executor.run(std::move(job));
}

} // namespace wl
