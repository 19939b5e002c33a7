#pragma once

#include "model/GPXDestinationSettings.h"
#include "model/GarminDeviceIdentity.h"
#include "model/ImportDefaults.h"
#include "model/StorageTarget.h"

#include "platform/GuardedFileRead.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace wl {

class GarminDeviceService;
class ReferenceTripManager;
class Settings;
class TripFileNamer;

// What the user chose in "Save on Device".
struct LibraryGPXTransferOptions {
    StorageTarget storageTarget = StorageTarget::internalStorage;
    GPXDestinationSettings::FolderMode folderMode = GPXDestinationSettings::FolderMode::standard();
    bool generateTripFile = false;
};

// Sends one GPX file of the library to the navigator (a mounted volume, or the MTP device
// the user accepted) and, when asked, one new trip file per route of it, built from the
// navigator's stored reference data. The outcome is one published text: what was saved, or
// "Transfer failed: " with the reason and what reached the navigator before it.
//
// New trip files never take the name of a file already in the navigator's trips folder:
// each gets a fresh name, so no trip on the navigator is replaced or removed. A GPX file of
// the same name in the destination folder is replaced through the device file service's
// safe replacement; over MTP a trial upload comes first, so a navigator that takes no
// uploads keeps its old file.
//
// Lives on the GUI thread; reads, writes and device work run in the services' executors or
// on the thread pool.
class LibraryGPXToDeviceViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the GPX library area")
    Q_PROPERTY(bool isTransferring READ isTransferring NOTIFY isTransferringChanged)
    // Empty while there is no outcome.
    Q_PROPERTY(QString transferResult READ transferResult NOTIFY transferResultChanged)

public:
    struct Services {
        std::shared_ptr<GarminDeviceService> deviceService;
        ReferenceTripManager* referenceTrips = nullptr;
        TripFileNamer* tripFileNamer = nullptr;
        Settings* settings = nullptr;
        QString downloadDirectory;
    };

    explicit LibraryGPXToDeviceViewModel(QObject* parent = nullptr);
    ~LibraryGPXToDeviceViewModel() override;

    // Tests hand in their own services; unset ones are the application's.
    void setServices(Services services);

    bool isTransferring() const { return m_isTransferring; }
    const QString& transferResult() const { return m_transferResult; }
    // Whether the last transfer failed because the navigator was gone (its result says so).
    bool lastTransferLostNavigator() const { return m_lastTransferLostNavigator; }
    // The library file that the running transfer, or the outcome shown, is about; empty
    // before the first transfer.
    const QString& transferFilePath() const { return m_transferFilePath; }
    Q_INVOKABLE void clearTransferResult();

    // `localGPX`: the library file with the library's folder, out of which none of its links
    // is followed. `volumePath`: the mounted navigator; none means the MTP device with
    // `deviceSerial` (the accepted one; the first navigator found when none is given).
    QCoro::Task<> transfer(GuardedPath localGPX, LibraryGPXTransferOptions options, std::optional<QString> volumePath,
        std::optional<GarminDeviceIdentity> deviceIdentity, bool isSystemFolderAvailable,
        std::optional<QString> deviceSerial);

    // The folder at the top of the navigator that a custom folder name typed as `typed`
    // saves into: one folder, named as a file name can be ("GPX/Alps" gives "GPXAlps").
    static QString customFolderOnDevice(const QString& typed);
    // What the sheet says under the custom folder's field before the save; empty while
    // nothing is typed.
    Q_INVOKABLE QString customFolderNote(const QString& typed) const;

    // The defaults the GPX file is read with for its trips.
    ImportDefaults importDefaults();

    // The first name of `nextName()` that no file in `taken` has (compared without regard
    // to case).
    static QString freshTripFileName(const std::function<QString()>& nextName, const QSet<QString>& takenLowerCase);

signals:
    void isTransferringChanged();
    void transferResultChanged();
    // A transfer that ended, whether in full or not, put a file onto the navigator.
    void wroteToDevice();

private:
    struct BuiltTrip {
        QString name;
        QString fileName;
        QByteArray bytes;
    };
    struct Outcome;

    Services& services();
    void finish(QString text);
    QCoro::Task<std::optional<GarminDeviceIdentity>> resolveIdentity(
        std::optional<QString> volumePath, std::optional<QString> serial);
    // `logged`: the MTP path reports what it builds on standard output.
    QCoro::Task<QList<BuiltTrip>> buildTrips(
        QByteArray gpx, GarminDeviceIdentity identity, QSet<QString> taken, bool logged);
    QCoro::Task<QSet<QString>> tripFileNamesOverMTP(std::optional<QString> serial);
    // Sends a small file to the chosen storage and removes it again: an upload that fails
    // now fails before the device file service deletes anything it would replace.
    QCoro::Task<> checkUploadsOverMTP(QString stagingFolder, bool sdCard, std::optional<QString> serial);

    Services m_services;
    std::unique_ptr<Settings> m_ownSettings;
    bool m_isTransferring = false;
    QString m_transferResult;
    bool m_lastTransferLostNavigator = false;
    QString m_transferFilePath;
};

} // namespace wl
