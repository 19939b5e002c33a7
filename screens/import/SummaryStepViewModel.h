#pragma once

#include "model/GPXDestinationSettings.h"
#include "model/StorageTarget.h"
#include "screens/import/Debouncer.h"
#include "screens/libraryfolders/LibraryFolderPickerViewModel.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace wl {

class GPXImportSession;

// One line of the summary of what an import brings.
struct SummaryRow {
    QUuid id;
    QString iconName;
    QString label;
    qint64 count = 0;
};

// One file the import will create, where it goes and under which name.
struct OutputFileEntry {
    QUuid id;
    QString iconName;
    // "Internal Storage", "SD Card" or "Library".
    QString storageName;
    // Folders from the storage's root, separated by "/" with or without blanks around it.
    QString directoryPath;
    QString fileName;

    // `directoryPath` split at "/", each piece trimmed of blanks and tabs, empty pieces dropped.
    QStringList directoryComponents() const;

    friend bool operator==(const OutputFileEntry&, const OutputFileEntry&) = default;
};

// The summary step of the import wizard: the import's name, where its files go on the
// navigator (storage, standard or custom folder) and whether its GPX output is split by
// content, with the summary of what will be imported and the list of files the import
// will create. The name and destination reach the session through `commit`: once when
// the model is made, 100 ms after the last of a burst of edits (of this model, or of the
// session made elsewhere), and when the step's screen calls it on leaving. The session
// changes a commit makes itself are not announced again, so a commit never schedules
// another. Derived values are computed anew from the session on every read.
//
// Lives on the GUI thread. The debounce and the clock (for trip file names) are injected.
class SummaryStepViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The wizard makes it for its session")
    Q_PROPERTY(QString importName READ importName WRITE setImportName NOTIFY importNameChanged)
    Q_PROPERTY(QString customFolderName READ customFolderName WRITE setCustomFolderName NOTIFY customFolderNameChanged)
    Q_PROPERTY(bool useSDCard READ useSDCard WRITE setUseSDCard NOTIFY storageTargetChanged)
    Q_PROPERTY(bool useCustomFolder READ useCustomFolder WRITE setUseCustomFolder NOTIFY folderModeChanged)
    Q_PROPERTY(
        bool splitPerContentType READ splitPerContentType WRITE setSplitPerContentType NOTIFY fileSplittingChanged)
    Q_PROPERTY(int selectedWaypointCount READ selectedWaypointCount NOTIFY changed)
    Q_PROPERTY(bool needsLibraryGPXFolder READ needsLibraryGPXFolder NOTIFY changed)
    Q_PROPERTY(bool needsLibraryPOIFolder READ needsLibraryPOIFolder NOTIFY changed)
    Q_PROPERTY(QString gpxFolderPath READ gpxFolderPath NOTIFY changed)
    // {iconName, label, count}
    Q_PROPERTY(QVariantList summaryRows READ summaryRowList NOTIFY changed)
    // What the destination section shows of the session.
    Q_PROPERTY(bool isLibraryDestination READ isLibraryDestination NOTIFY changed)
    Q_PROPERTY(bool hasDeviceCapabilities READ hasDeviceCapabilities NOTIFY changed)
    Q_PROPERTY(bool canUseCustomFolder READ canUseCustomFolder NOTIFY changed)
    Q_PROPERTY(bool isSDCardAvailable READ isSDCardAvailable NOTIFY changed)
    // "GPX Files / Tours / Alps", "POI": the library folders the files go to.
    Q_PROPERTY(QString libraryGPXFolderText READ libraryGPXFolderText NOTIFY changed)
    Q_PROPERTY(QString libraryPOIFolderText READ libraryPOIFolderText NOTIFY changed)
    // {iconName, storageName, directoryPath, directoryComponents, fileName}
    Q_PROPERTY(QVariantList outputFiles READ outputFileList NOTIFY changed)
    // Said under the list when it holds a trip file: its name is given when it is written.
    Q_PROPERTY(QString outputFilesNote READ outputFilesNote NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds commitDelay { 100 };

    // `debouncer` defaults to a timer of the GUI thread's event loop.
    explicit SummaryStepViewModel(
        std::shared_ptr<GPXImportSession> session, DebouncerFactory debouncer = {}, QObject* parent = nullptr);
    ~SummaryStepViewModel() override;

    // Under the list when it holds a trip file.
    QString outputFilesNote() const;
    // The name the list gives a trip file: its number is given when it is written.
    // The navigator's clock, in seconds since its epoch, that names the trip files listed.
    using DeviceClock = std::function<quint32()>;
    void setDeviceClock(DeviceClock clock);
    // "<seconds since the device epoch + position>.trip", wrapping at 2^32 as the written names do.
    static QString tripFileName(quint32 deviceSeconds, int position);

    const QString& importName() const { return m_importName; }
    void setImportName(QString name);
    StorageTarget storageTarget() const { return m_storageTarget; }
    void setStorageTarget(StorageTarget target);
    const GPXDestinationSettings::FolderMode& folderMode() const { return m_folderMode; }
    void setFolderMode(GPXDestinationSettings::FolderMode mode);
    const QString& customFolderName() const { return m_customFolderName; }
    void setCustomFolderName(QString name);
    GPXDestinationSettings::FileSplitting fileSplitting() const { return m_fileSplitting; }
    void setFileSplitting(GPXDestinationSettings::FileSplitting splitting);
    const std::shared_ptr<GPXImportSession>& session() const { return m_session; }

    // The same values as flags, for the step's switches.
    bool useSDCard() const { return m_storageTarget == StorageTarget::sdCard; }
    void setUseSDCard(bool on);
    bool useCustomFolder() const { return m_folderMode.kind() == GPXDestinationSettings::FolderMode::Kind::custom; }
    void setUseCustomFolder(bool on);
    bool splitPerContentType() const
    {
        return m_fileSplitting == GPXDestinationSettings::FileSplitting::perContentType;
    }
    void setSplitPerContentType(bool on);

    bool isLibraryDestination() const;
    bool hasDeviceCapabilities() const;
    bool canUseCustomFolder() const;
    bool isSDCardAvailable() const;
    QString libraryGPXFolderText() const;
    QString libraryPOIFolderText() const;
    int selectedWaypointCount() const;
    bool needsLibraryGPXFolder() const;
    bool needsLibraryPOIFolder() const;
    QString gpxFolderPath() const;
    QList<SummaryRow> summaryRows() const;
    QList<OutputFileEntry> outputFiles() const;

    // The folder picker of the library's GPX files (`poi` false) or POI area, standing at
    // the session's current choice and listed afresh. Made on first use, kept by this model.
    Q_INVOKABLE wl::LibraryFolderPickerViewModel* openLibraryFolderPicker(bool poi);
    // The picker's "Select": the folder names below the area's root; the root itself (an
    // empty path) clears the choice.
    Q_INVOKABLE void chooseLibraryFolder(bool poi, const QStringList& path);

    // Writes the destination settings and the import name (made safe) into the session.
    Q_INVOKABLE void commit();
    // A commit is waiting for its burst of edits to settle.
    bool isCommitPending() const { return m_debouncer->isPending(); }

signals:
    void importNameChanged();
    void storageTargetChanged();
    void folderModeChanged();
    void customFolderNameChanged();
    void fileSplittingChanged();
    // Any announcement of this model, its own edits and the session's changes alike.
    void changed();

private:
    void edited();
    void sessionChanged();
    bool writesGPXWaypoints() const;
    int gpxRouteCount() const;
    int tripRouteCount() const;
    int selectedTrackCount() const;
    bool hasGPXContent() const;
    bool writesPOI() const;
    QVariantList summaryRowList() const;
    QVariantList outputFileList() const;


    QString m_importName;
    StorageTarget m_storageTarget = StorageTarget::internalStorage;
    GPXDestinationSettings::FolderMode m_folderMode = GPXDestinationSettings::FolderMode::standard();
    QString m_customFolderName;
    GPXDestinationSettings::FileSplitting m_fileSplitting = GPXDestinationSettings::FileSplitting::singleFile;
    std::shared_ptr<GPXImportSession> m_session;
    std::unique_ptr<Debouncer> m_debouncer;
    bool m_isCommitting = false;
    std::unique_ptr<LibraryFolderPickerViewModel> m_gpxFolderPicker;
    std::unique_ptr<LibraryFolderPickerViewModel> m_poiFolderPicker;
    DeviceClock m_deviceClock;
};

} // namespace wl
