#pragma once

#include "explore/DeviceSnapshotService.h"
#include "explore/SnapshotFolderStatus.h"
#include "explore/SnapshotPhase.h"
#include "explore/SnapshotProgressEvent.h"
#include "explore/SnapshotSelection.h"
#include "mtp/MTPDevice.h"
#include "platform/CancellationToken.h"
#include "screens/common/FileChooser.h"
#include "screens/explore/SnapshotFolderListModel.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace wl {

// The "Device Snapshot" sheet's model: the folders the rider ticks, the destination asked
// for, and one run of the snapshot service at a time, whose progress becomes a state per
// folder, the file being copied, a file counter and the failed files. The main window keeps
// one for its life, so the ticks survive between runs and openings of the sheet.
//
// Every run carries a generation: a start, a cancel and a reset begin a new one, and
// nothing of an older run (its late events, its result, its failure) reaches the sheet
// again. Lives on the GUI thread.
class DeviceSnapshotViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The selection, one property per tick; the cut-offs by their calendar day.
    Q_PROPERTY(bool garmin READ garmin WRITE setGarmin NOTIFY selectionChanged)
    Q_PROPERTY(bool trips READ trips WRITE setTrips NOTIFY selectionChanged)
    Q_PROPERTY(bool sqlite READ sqlite WRITE setSqlite NOTIFY selectionChanged)
    Q_PROPERTY(bool sqliteCopyAll READ sqliteCopyAll WRITE setSqliteCopyAll NOTIFY selectionChanged)
    Q_PROPERTY(bool systemGPX READ systemGPX WRITE setSystemGPX NOTIFY selectionChanged)
    Q_PROPERTY(bool gpx READ gpx WRITE setGpx NOTIFY selectionChanged)
    Q_PROPERTY(bool themes READ themes WRITE setThemes NOTIFY selectionChanged)
    Q_PROPERTY(bool themesDateFilter READ themesDateFilter WRITE setThemesDateFilter NOTIFY selectionChanged)
    Q_PROPERTY(QDate themesCutoffDate READ themesCutoffDate WRITE setThemesCutoffDate NOTIFY selectionChanged)
    // The cut-off's day as "yyyy-MM-dd", as the picker shows it.
    Q_PROPERTY(QString themesCutoffText READ themesCutoffText NOTIFY selectionChanged)
    Q_PROPERTY(bool poi READ poi WRITE setPoi NOTIFY selectionChanged)
    Q_PROPERTY(bool poiDateFilter READ poiDateFilter WRITE setPoiDateFilter NOTIFY selectionChanged)
    Q_PROPERTY(QDate poiCutoffDate READ poiCutoffDate WRITE setPoiCutoffDate NOTIFY selectionChanged)
    Q_PROPERTY(QString poiCutoffText READ poiCutoffText NOTIFY selectionChanged)
    Q_PROPERTY(bool vehicle READ vehicle WRITE setVehicle NOTIFY selectionChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)

    // "idle", "connecting", "transferring", "finished" or "failed".
    Q_PROPERTY(QString phaseName READ phaseName NOTIFY phaseChanged)
    // The counts of a finished run and the text of a failed one, as the phase carries them.
    Q_PROPERTY(qint64 finishedFileCount READ finishedFileCount NOTIFY phaseChanged)
    Q_PROPERTY(qint64 finishedErrorCount READ finishedErrorCount NOTIFY phaseChanged)
    Q_PROPERTY(QString failureText READ failureText NOTIFY phaseChanged)

    Q_PROPERTY(wl::SnapshotFolderListModel* folderStatus READ folderStatusModel CONSTANT)
    // The failed files: maps of "path" and "message", in the order they failed.
    Q_PROPERTY(QVariantList errorRows READ errorRows NOTIFY errorsChanged)
    Q_PROPERTY(QString currentFileName READ currentFileName NOTIFY currentFileNameChanged)
    Q_PROPERTY(qint64 filesTransferred READ filesTransferred NOTIFY filesTransferredChanged)
    Q_PROPERTY(qint64 totalFilesScanned READ totalFilesScanned NOTIFY totalFilesScannedChanged)
    Q_PROPERTY(bool hasDevice READ hasDevice NOTIFY deviceChanged)
    // The window's file chooser, for the destination panel; not owned.
    Q_PROPERTY(QObject* fileChooser READ fileChooser WRITE setFileChooser NOTIFY fileChooserChanged)

public:
    explicit DeviceSnapshotViewModel(QObject* parent = nullptr);
    ~DeviceSnapshotViewModel() override;

    const SnapshotSelection& selection() const { return m_selection; }
    void setSelection(const SnapshotSelection& selection);
    bool hasSelection() const;

    const SnapshotPhase& phase() const { return m_phase; }
    QString phaseName() const;
    qint64 finishedFileCount() const { return m_phase.fileCount; }
    qint64 finishedErrorCount() const { return m_phase.errorCount; }
    QString failureText() const { return m_phase.message; }

    const QList<SnapshotFolderStatus>& folderStatus() const { return m_folders->rows(); }
    SnapshotFolderListModel* folderStatusModel() const { return m_folders; }
    const QList<SnapshotFileError>& errors() const { return m_errors; }
    QVariantList errorRows() const;
    QString currentFileName() const { return m_currentFileName; }
    qint64 filesTransferred() const { return m_filesTransferred; }
    qint64 totalFilesScanned() const { return m_totalFilesScanned; }

    const std::optional<dravon::MTPDevice>& device() const { return m_device; }
    void setDevice(std::optional<dravon::MTPDevice> device);
    bool hasDevice() const { return m_device.has_value(); }
    // The device of the trip list's last successful detection (none before one).
    Q_INVOKABLE void takeScannedDevice(QObject* tripList);

    // The service runs go to; by default one over the download folder and the shared
    // temporary files.
    void setService(std::shared_ptr<DeviceSnapshotService> service);

    QObject* fileChooser() const { return m_chooser.object(); }
    void setFileChooser(QObject* chooser);

    // "Start Snapshot": asks for the destination folder, then starts the run.
    Q_INVOKABLE void chooseDestinationAndStart();
    // Starts the run into that folder, as the panel's choice does.
    void startWithDestination(const QString& destination);
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void reset();

    // The picker's day for the "themes" or "poi" cut-off (month from 1).
    Q_INVOKABLE void pickCutoffDay(const QString& folder, int year, int month, int day);

    void handleProgress(const SnapshotProgressEvent& event);
    void updateFolderState(const QString& id, FolderTransferState state);
    QList<SnapshotFolderStatus> makeFolderStatuses() const;

    bool garmin() const { return m_selection.garmin; }
    bool trips() const { return m_selection.trips; }
    bool sqlite() const { return m_selection.sqlite; }
    bool sqliteCopyAll() const { return m_selection.sqliteCopyAll; }
    bool systemGPX() const { return m_selection.systemGPX; }
    bool gpx() const { return m_selection.gpx; }
    bool themes() const { return m_selection.themes; }
    bool themesDateFilter() const { return m_selection.themesDateFilter; }
    QDate themesCutoffDate() const;
    bool poi() const { return m_selection.poi; }
    bool poiDateFilter() const { return m_selection.poiDateFilter; }
    QDate poiCutoffDate() const;
    QString themesCutoffText() const { return themesCutoffDate().toString(Qt::ISODate); }
    QString poiCutoffText() const { return poiCutoffDate().toString(Qt::ISODate); }
    bool vehicle() const { return m_selection.vehicle; }
    void setGarmin(bool on) { setFlag(m_selection.garmin, on); }
    void setTrips(bool on) { setFlag(m_selection.trips, on); }
    void setSqlite(bool on) { setFlag(m_selection.sqlite, on); }
    void setSqliteCopyAll(bool on) { setFlag(m_selection.sqliteCopyAll, on); }
    void setSystemGPX(bool on) { setFlag(m_selection.systemGPX, on); }
    void setGpx(bool on) { setFlag(m_selection.gpx, on); }
    void setThemes(bool on) { setFlag(m_selection.themes, on); }
    void setThemesDateFilter(bool on) { setFlag(m_selection.themesDateFilter, on); }
    void setThemesCutoffDate(const QDate& date) { setCutoffDate(m_selection.themesDateCutoff, date); }
    void setPoi(bool on) { setFlag(m_selection.poi, on); }
    void setPoiDateFilter(bool on) { setFlag(m_selection.poiDateFilter, on); }
    void setPoiCutoffDate(const QDate& date) { setCutoffDate(m_selection.poiDateCutoff, date); }
    void setVehicle(bool on) { setFlag(m_selection.vehicle, on); }

signals:
    void selectionChanged();
    void phaseChanged();
    void errorsChanged();
    void currentFileNameChanged();
    void filesTransferredChanged();
    void totalFilesScannedChanged();
    void deviceChanged();
    void fileChooserChanged();

private:
    void setFlag(bool& field, bool on);
    void setCutoffDate(QDateTime& cutoff, const QDate& date);
    void setPhase(const SnapshotPhase& phase);
    void setErrors(QList<SnapshotFileError> errors);
    void setCurrentFileName(const QString& name);
    void setFilesTransferred(qint64 count);
    void setTotalFilesScanned(qint64 count);
    // Ends the run shown (if any): its token is cancelled and its generation retired.
    void retireRun();
    DeviceSnapshotService& service();

    static QCoro::Task<> runSnapshot(QPointer<DeviceSnapshotViewModel> self, quint64 generation,
        std::shared_ptr<DeviceSnapshotService> service, dravon::MTPDevice device, QString destination,
        CancellationToken cancellation);
    bool isCurrent(quint64 generation) const { return generation == m_generation; }

    SnapshotSelection m_selection;
    SnapshotPhase m_phase;
    SnapshotFolderListModel* m_folders;
    QList<SnapshotFileError> m_errors;
    QString m_currentFileName;
    qint64 m_filesTransferred = 0;
    qint64 m_totalFilesScanned = 0;
    std::optional<dravon::MTPDevice> m_device;
    std::shared_ptr<DeviceSnapshotService> m_service;
    FileChooserHandle m_chooser;

    // The run shown: its cancellation and its generation.
    std::optional<CancellationToken> m_cancellation;
    quint64 m_generation = 0;
};

} // namespace wl
