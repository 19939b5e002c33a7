#pragma once

#include "model/VehicleFileItem.h"
#include "platform/SerialExecutor.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

namespace wl {

// Reaches a navigator mounted as a volume for the vehicle list: the vehicle icon files
// (.srf) of its "Vehicle" folder, and the path of the icon the navigator uses, read from
// its settings database. Operations run one at a time on the service's own executor and
// keep nothing between calls; neither throws: a missing or unreadable folder or database
// gives an empty list or nothing (with a "[VehicleService]" line where something failed).
class VehicleService {
public:
    VehicleService();

    // The ".srf" files (extension in any letter case; hidden entries and folders so named
    // included) of the folder "Vehicle" below the volume root, named without the
    // extension, in the file browser's order; fresh ids at each listing, none active.
    QCoro::Task<QList<VehicleFileItem>> listVehicleFiles(QUrl volumeRoot);
    // The text value of the "VehiclePath" row of data_string in ".System/SQLite/Settings.db".
    QCoro::Task<std::optional<QString>> readActiveVehiclePath(QUrl volumeRoot);

    // The same on the caller's thread.
    static QList<VehicleFileItem> listNow(const QUrl& volumeRoot);
    static std::optional<QString> readActiveVehiclePathNow(const QUrl& volumeRoot);

    // The text value of the "VehiclePath" row in the settings database at `databasePath`
    // (a copy downloaded from the navigator, or the database of a volume with the volume's
    // root as `inside`: no link leading out of it is followed). Throws SQLiteError.
    static std::optional<QString> readVehiclePathFromDatabase(const QString& databasePath, const QString& inside = {});

    // The file name, lower-cased, that a VehiclePath value names: its last non-empty piece
    // between slashes ("a/b/Adventure_Bike.SRF" gives "adventure_bike.srf"). Nothing for
    // no value, the empty text or only slashes.
    static std::optional<QString> fileNameFromVehiclePath(const std::optional<QString>& vehiclePath);

private:
    SerialExecutor m_executor;
};

// Held by the import wizard's route step; it offers no operation yet.
class VehicleProfileService { };

} // namespace wl
