#pragma once

#include "model/POIStorageLocation.h"
#include "screens/common/FileChooser.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace wl {

class GarminDeviceService;
class GarminVolumeFileService;
class POIPackageStore;
class Settings;

// Where an imported GPI file goes, and how it goes into the library.
enum class ImportPOIFileTarget { device, library };
enum class ImportPOIFileLibraryFormat { package, asIs };

// The import of one GPI file from anywhere on this computer: onto the navigator (a mounted
// volume when one is given, else over MTP to the navigator the user accepted) or into the
// library POI area's current folder, unchanged or as a POI package. The outcome is a text:
// one of three success texts (a package that could not take all of the file says what it
// left out, and is not complete), or "Transfer failed: " and the reason.
//
// The file keeps its name, reduced to one safe component. On the navigator a file of the
// same name is replaced only through the device service's checked replacement (the old one
// is kept until the new one has arrived whole); on a volume and in the library through an
// atomic write beside it; a package never replaces one (a free name is taken). GUI thread;
// one transfer at a time.
class ImportPOIFileViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isTransferring READ isTransferring NOTIFY changed)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY changed)
    Q_PROPERTY(QString transferResult READ transferResultText NOTIFY changed)
    Q_PROPERTY(bool succeeded READ succeeded NOTIFY changed)
    // Succeeded, and nothing of the file was left behind on the way.
    Q_PROPERTY(bool isComplete READ isComplete NOTIFY changed)
    // What a package cannot take from a POI file, told while a package is the chosen format.
    Q_PROPERTY(QString packageLimitsNotice READ packageLimitsNotice CONSTANT)
    // The library POI area's current folder; empty: no library to import into.
    Q_PROPERTY(QString libraryDirectory READ libraryDirectory WRITE setLibraryDirectory NOTIFY contextChanged)
    // The mounted navigator volume's root; empty: the navigator is reached over MTP.
    Q_PROPERTY(QUrl volumeURL READ volumeURL WRITE setVolumeURL NOTIFY contextChanged)
    // The navigator the user accepted (MTP); empty: the first navigator found.
    Q_PROPERTY(QString deviceSerial READ deviceSerial WRITE setDeviceSerial NOTIFY contextChanged)
    // The open panel of "Import POI file".
    Q_PROPERTY(QObject* fileChooser READ fileChooser WRITE setFileChooser NOTIFY contextChanged)
    // The picked file; the sheet shows while there is one.
    Q_PROPERTY(bool hasPickedFile READ hasPickedFile NOTIFY pickedFileChanged)
    Q_PROPERTY(QUrl pickedFile READ pickedFile NOTIFY pickedFileChanged)
    Q_PROPERTY(QString sheetTitle READ pickedSheetTitle NOTIFY pickedFileChanged)

public:
    struct Services {
        // Holds the safe-write journal of the device service; must outlive it.
        std::shared_ptr<Settings> settings;
        std::shared_ptr<GarminDeviceService> deviceService;
        std::shared_ptr<GarminVolumeFileService> volumeService;
        POIPackageStore* packageStore = nullptr;
        // Dravon's download folder: the staging place of MTP uploads.
        QString downloadDirectory;
    };
    static Services defaultServices();

    explicit ImportPOIFileViewModel(QObject* parent = nullptr);
    explicit ImportPOIFileViewModel(Services services, QObject* parent = nullptr);
    ~ImportPOIFileViewModel() override;

    static inline const QString failurePrefix = QStringLiteral("Transfer failed: ");

    bool isTransferring() const { return m_isTransferring; }
    const std::optional<QString>& transferResult() const { return m_transferResult; }
    bool hasResult() const { return m_transferResult.has_value(); }
    QString transferResultText() const { return m_transferResult.value_or(QString()); }
    bool succeeded() const { return m_transferResult && !m_transferResult->startsWith(failurePrefix); }
    bool isComplete() const { return succeeded() && m_resultIsComplete; }
    static QString packageLimitsNotice();
    const QString& libraryDirectory() const { return m_libraryDirectory; }
    void setLibraryDirectory(const QString& directory);
    const QUrl& volumeURL() const { return m_volumeURL; }
    void setVolumeURL(const QUrl& url);
    const QString& deviceSerial() const { return m_deviceSerial; }
    void setDeviceSerial(const QString& serial);

    QObject* fileChooser() const { return m_chooser.object(); }
    void setFileChooser(QObject* chooser);
    bool hasPickedFile() const { return m_pickedFile.has_value(); }
    QUrl pickedFile() const { return m_pickedFile.value_or(QUrl()); }
    QString pickedSheetTitle() const { return m_pickedFile ? sheetTitle(*m_pickedFile) : QString(); }

    // "Import POI file": one GPI file from the open panel; a confirmed choice starts from idle
    // and shows the sheet, a cancelled panel changes nothing.
    Q_INVOKABLE void pickFile();
    void setPickedFile(const QUrl& file);
    // "Cancel" and "Done" of the sheet: the sheet closes and the model is idle again.
    Q_INVOKABLE void dismiss();

    // Lists the library folder again after a library import, before the result shows.
    void setLibraryReload(std::function<QCoro::Task<>()> reload) { m_libraryReload = std::move(reload); }

    // Back to idle: no result, not transferring (a new pick, a closed sheet).
    Q_INVOKABLE void reset();
    // "Import": target "device" or "library", storage "internal" or "sdCard", format
    // "package" or "asIs". Returns at once; ignored while a transfer runs.
    Q_INVOKABLE void startTransfer(const QUrl& file, const QString& target, const QString& storage,
        const QString& libraryFormat);
    QCoro::Task<> transfer(
        QUrl file, ImportPOIFileTarget target, POIStorageLocation storage, ImportPOIFileLibraryFormat format);

    // The import sheet's title: Import "<file name>".
    Q_INVOKABLE static QString sheetTitle(const QUrl& file);

signals:
    void changed();
    void contextChanged();
    void pickedFileChanged();

private:
    QCoro::Task<QString> copyToLibraryAsIs(QString file);
    QCoro::Task<QString> convertToLibraryPackage(QString file);
    QCoro::Task<QString> copyToVolume(QString file, POIStorageLocation storage);
    QCoro::Task<QString> uploadToDevice(QString file, POIStorageLocation storage);
    QString safeName(const QString& file) const;

    Services m_services;
    bool m_isTransferring = false;
    std::optional<QString> m_transferResult;
    bool m_resultIsComplete = true;
    QString m_libraryDirectory;
    QUrl m_volumeURL;
    QString m_deviceSerial;
    std::function<QCoro::Task<>()> m_libraryReload;
    FileChooserHandle m_chooser;
    std::optional<QUrl> m_pickedFile;
};

} // namespace wl
