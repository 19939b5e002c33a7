#pragma once

#include "model/VehicleFileItem.h"
#include "platform/GuardedFileRead.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace wl {

class GarminDeviceService;

// Puts the bytes of a vehicle icon file where the vehicle screens send them. Throws
// std::runtime_error (or the device service's errors) with the text for the user; nothing
// is reported as written that was not.
namespace VehicleFileDelivery {

// The application's device file service for the vehicle screens' transfers over MTP
// (one journal under the safe write's key), and its download folder.
std::shared_ptr<GarminDeviceService> applicationDeviceService();
QString applicationDownloadDirectory();

// The name typed by the user with spaces and tabs trimmed from both ends (line breaks stay).
QString trimmedName(const QString& name);

// Why a name the user gave an icon cannot be its file name as it stands, or nothing when it
// can: it must be one safe file name component that the safe-name rule keeps as it is (no
// control or formatting characters, no leading dot, not too long).
std::optional<QString> nameRefusal(const QString& name);

// The file name of an icon the user named: the name with ".srf" appended, refused
// (nothing) when nameRefusal refuses the name.
std::optional<QString> fileNameFor(const QString& name);

// Writes `bytes` as `fileName` into `folder` (created with its parents when missing),
// through a new file renamed over an old one of that name. Returns the file's path.
QString writeIntoFolder(const QString& folder, const QString& fileName, const QByteArray& bytes);

// Into the "Vehicle" folder of the navigator: on the mounted volume `volumeURL` (folder
// found without regard to case, created when missing; the old file stays whole until the
// new one is complete), or over MTP when there is none, from a private temporary copy that
// is removed afterwards whatever the outcome. Over MTP only the navigator with
// `deviceSerial` (the one the user accepted) is written, never another one beside it.
QCoro::Task<> sendToNavigator(QByteArray bytes, QString fileName, std::optional<QUrl> volumeURL,
    std::shared_ptr<GarminDeviceService> service, QString downloadDirectory, std::optional<QString> deviceSerial);

// The bytes of a vehicle icon file of a list: read from its URL when it has one, else
// downloaded from the navigator over MTP into the download folder and read there (the
// local copy is removed after a successful read) with `deviceSerial`. An item with neither
// throws.
QCoro::Task<QByteArray> readVehicleFile(VehicleFileItem item, std::shared_ptr<GarminDeviceService> service,
    QString downloadDirectory, std::optional<QString> deviceSerial);
// The whole file at `path`, read on a worker; throws with the file system's words.
QCoro::Task<QByteArray> readLocalFile(GuardedPath path);

} // namespace VehicleFileDelivery

} // namespace wl
