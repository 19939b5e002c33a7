/*
 * Lists the vehicle icon files of a mounted volume and reads which one its settings database
 * names. The two coroutines wrap a static, synchronous counterpart in a job and await it on the
 * shared executor. The synchronous methods first turn the URL into a local root path, then look
 * below it without regard to letter case. The database gives raw path text;
 * fileNameFromVehiclePath reduces it to a bare lower-case file name.
 */
#include "vehicles/VehicleService.h"

#include "device/SQLiteDatabase.h"
#include "device/SQLiteError.h"
#include "platform/FinderOrder.h"
#include "platform/SafePath.h"
#include "platform/StandardOutput.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

namespace wl {

namespace {

// Gives the empty text for a URL that is not a local file, which both callers take as "no volume"
// and answer with an empty result.
QString localPath(const QUrl& url)
{
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

} // namespace

VehicleService::VehicleService()
    : m_executor(QStringLiteral("VehicleService"))
{
}

QCoro::Task<QList<VehicleFileItem>> VehicleService::listVehicleFiles(QUrl volumeRoot)
{
    // The job captures volumeRoot by value, so it has its own copy to work on while the coroutine
    // is suspended.
    auto job = [volumeRoot] { return listNow(volumeRoot); };
    co_return co_await m_executor.run(std::move(job));
}

QCoro::Task<std::optional<QString>> VehicleService::readActiveVehiclePath(QUrl volumeRoot)
{
    auto job = [volumeRoot] { return readActiveVehiclePathNow(volumeRoot); };
    co_return co_await m_executor.run(std::move(job));
}

QList<VehicleFileItem> VehicleService::listNow(const QUrl& volumeRoot)
{
    const QString root = localPath(volumeRoot);
    if (root.isEmpty())
        return {};
    // Navigator folder names are matched without regard to case, as the navigator does.
    const auto folder = findChildCaseInsensitive(root, u"Vehicle");
    if (!folder)
        return {};
    const QFileInfo info(*folder);
    if (!info.exists() || !info.isDir())
        return {};
    // QDir lists an unreadable folder as empty; say so instead of showing "no vehicles".
    if (!info.isReadable() || !info.isExecutable()) {
        printLine(QStringLiteral("[VehicleService] Error listing directory: The folder could not be read: ") + *folder);
        return {};
    }

    // Sorting is left out here because the list is ordered below by the names without their
    // extension.
    const QFileInfoList entries = QDir(*folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    std::vector<VehicleFileItem> items;
    for (const QFileInfo& entry : entries) {
        const QString fileName = entry.fileName();
        const QString suffix = entry.suffix();
        // A name that is only ".srf" is a hidden file without an extension.
        if (suffix.toLower() != QLatin1String("srf") || fileName.size() == suffix.size() + 1)
            continue;
        VehicleFileItem item;
        // "Bike.SRF" has the suffix "SRF", so 3 + 1 characters are cut and "Bike" remains;
        // "a.b.srf" loses just its last part and becomes "a.b".
        item.name = fileName.chopped(suffix.size() + 1);
        item.fileURL = QUrl::fromLocalFile(entry.filePath());
        item.inside = root;
        items.push_back(std::move(item));
    }
    FinderOrder().sortBy(items, [](const VehicleFileItem& item) { return item.name; });
    return QList<VehicleFileItem>(items.begin(), items.end());
}

std::optional<QString> VehicleService::readActiveVehiclePathNow(const QUrl& volumeRoot)
{
    const QString root = localPath(volumeRoot);
    if (root.isEmpty())
        return std::nullopt;
    const auto databasePath = findPathCaseInsensitive(root, u".System/SQLite/Settings.db");
    // A folder that happens to be named Settings.db is turned away here, before the database is
    // opened.
    if (!databasePath || !QFileInfo(*databasePath).isFile())
        return std::nullopt;
    try {
        return readVehiclePathFromDatabase(*databasePath, root);
    } catch (const SQLiteError& error) {
        // This handler turns an SQLiteError into "no value"; an exception of another type would
        // pass on to the caller.
        printLine(QStringLiteral("[VehicleService] Failed to read Settings.db: ") + error.description());
        return std::nullopt;
    }
}

std::optional<QString> VehicleService::readVehiclePathFromDatabase(const QString& databasePath, const QString& inside)
{
    const SQLiteDatabase database(databasePath, inside);
    const auto rows = database.query(QStringLiteral("SELECT value FROM data_string WHERE name = 'VehiclePath' LIMIT 1;"));
    // A missing row and a row without columns both count as no value.
    if (rows.empty() || rows.front().isEmpty())
        return std::nullopt;
    return rows.front().front().text();
}

std::optional<QString> VehicleService::fileNameFromVehiclePath(const std::optional<QString>& vehiclePath)
{
    if (!vehiclePath || vehiclePath->isEmpty())
        return std::nullopt;
    // Empty pieces are skipped, so "a/bike.srf/" still gives "bike.srf", while "//" leaves no
    // piece at all.
    const QStringList pieces = vehiclePath->split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    return pieces.last().toLower();
}

} // namespace wl
