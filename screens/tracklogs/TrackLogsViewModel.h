#pragma once

#include "device/GPXFileCache.h"
#include "device/GarminDeviceService.h"
#include "model/TrackLogSession.h"
#include "model/TripSource.h"
#include "mtp/MTPTemporaryFileManager.h"
#include "screens/tracklogs/TrackLogSessionListModel.h"
#include "screens/trips/TripListViewModel.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace wl {

class Settings;

// The outcome of the last track log load.
enum class TrackLogsLoadState {
    idle, // nothing loaded (initially, after reset() and while a load runs)
    loaded, // one or more sessions
    empty, // a track log without sessions
    missing, // no track log to read (no device, folder or file, or a source without one)
    error, // the download, the read or the parse failed; errorMessage says why
};

// The Track Logs area's model: the ride sessions of the navigator's GPX/CurrentTrackLog.gpx,
// downloaded over MTP (once per connection generation, through a GPXFileCache) or read from
// a mounted volume, the session chosen in the list, a loading flag and the load state.
//
// Lives on the GUI thread. A load returns at once from QML and runs as a task: the file is
// read and parsed on the shared thread pool, MTP work on the device service's session. Every
// load and every reset() takes a new generation; a load that a newer load or a reset
// superseded publishes nothing when it resumes, and isLoading follows the newest load only.
class TrackLogsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(wl::TrackLogSessionListModel* sessions READ sessionModel CONSTANT)
    Q_PROPERTY(int sessionCount READ sessionCount NOTIFY sessionsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString loadState READ loadStateText NOTIFY loadStateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY loadStateChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectedSessionChanged)
    // The selected session's row in the list; -1 without a selection or when a reload has
    // replaced the sessions (the selection then still names the session of the older load).
    Q_PROPERTY(int selectedRow READ selectedRow NOTIFY selectedRowChanged)
    // The selected session's identity (its UUID in upper case), empty without one.
    Q_PROPERTY(QString selectedSessionId READ selectedSessionId NOTIFY selectedSessionChanged)
    Q_PROPERTY(QString selectedTitle READ selectedTitle NOTIFY selectedSessionChanged)
    Q_PROPERTY(QString selectedDistanceText READ selectedDistanceText NOTIFY selectedSessionChanged)
    Q_PROPERTY(QString selectedDurationText READ selectedDurationText NOTIFY selectedSessionChanged)

public:
    explicit TrackLogsViewModel(QObject* parent = nullptr);
    ~TrackLogsViewModel() override;

    static QString rawValue(TrackLogsLoadState state);

    TrackLogSessionListModel* sessionModel() { return &m_model; }
    const QList<TrackLogSession>& sessions() const { return m_model.sessions(); }
    int sessionCount() const { return int(m_model.sessions().size()); }
    const std::optional<TrackLogSession>& selectedSession() const { return m_selectedSession; }
    bool hasSelection() const { return m_selectedSession.has_value(); }
    int selectedRow() const;
    QString selectedSessionId() const;
    QString selectedTitle() const;
    QString selectedDistanceText() const;
    QString selectedDurationText() const;
    bool isLoading() const { return m_isLoading; }
    TrackLogsLoadState loadState() const { return m_loadState; }
    QString loadStateText() const { return rawValue(m_loadState); }
    const QString& errorMessage() const { return m_errorMessage; }

    // The cache of downloaded track logs; the view model makes its own unless the window
    // hands it the one its GPX providers share.
    const std::shared_ptr<GPXFileCache>& fileCache() const { return m_cache; }
    void setFileCache(std::shared_ptr<GPXFileCache> cache);

    // Loads the track log of `source` and publishes the sessions and the outcome; never
    // throws. Without a device service one is built over the temporary-file manager (the
    // shared one when none is given); `volumeURL` wins over the path of a volume source;
    // `generation` is the device connection's, which keys the downloaded copy; over MTP,
    // `deviceSerial` names the navigator to read (the one the user accepted).
    QCoro::Task<> loadTrackLogs(TripSource source, std::shared_ptr<GarminDeviceService> garminService,
        std::shared_ptr<dravon::MTPTemporaryFileManager> temporaryFileManager, std::optional<QUrl> volumeURL,
        quint64 generation, std::optional<QString> deviceSerial = std::nullopt);
    // Starts a load of the window's active source, with the trip list's device service and
    // connection generation; with no active source nothing starts and nothing changes.
    Q_INVOKABLE void loadActiveSource(wl::TripListViewModel* tripList);
    // Empties the sessions, drops the selection, returns to idle and supersedes a running load.
    Q_INVOKABLE void reset();

    void setSelectedSession(std::optional<TrackLogSession> session);
    // The list's selection write: lands after the current screen update, in call order. A row
    // outside the list (-1 included) clears the selection.
    Q_INVOKABLE void selectRowLater(int row);
    // The title bar's close button: the selection goes at once.
    Q_INVOKABLE void clearSelection() { setSelectedSession(std::nullopt); }

    // The loader the cache runs for a track log over MTP: finds the navigator (the one with
    // `deviceSerial` when given), opens a session,
    // looks for GPX/CurrentTrackLog.gpx without regard to case and downloads it as
    // "CurrentTrackLog.gpx" into the temporary-file manager's folder. None when there is no
    // navigator, storage, folder or file.
    static QCoro::Task<std::optional<QString>> downloadTrackLog(std::shared_ptr<GarminDeviceService> garminService,
        QString downloadDirectory, std::optional<QString> deviceSerial = std::nullopt);
    // The track log on a volume: GPX/CurrentTrackLog.gpx, currenttracklog.gpx or
    // CURRENTTRACKLOG.GPX under the root, the first that is a file; none when none is.
    static std::optional<QString> volumeTrackLogPath(const QUrl& volumeRoot);

signals:
    void sessionsChanged();
    void selectedSessionChanged();
    void selectedRowChanged();
    void isLoadingChanged();
    void loadStateChanged();
    // Every load that ran to its end (not superseded) reports here; tests wait on it.
    void loadFinished();

private:
    void setSessions(QList<TrackLogSession> sessions);
    void setLoading(bool loading);
    void setLoadState(TrackLogsLoadState state, QString message = {});
    bool isCurrent(quint64 generation) const { return generation == m_generation; }
    std::shared_ptr<GarminDeviceService> defaultGarminService(
        std::shared_ptr<dravon::MTPTemporaryFileManager> temporaryFileManager);

    TrackLogSessionListModel m_model;
    std::optional<TrackLogSession> m_selectedSession;
    bool m_isLoading = false;
    TrackLogsLoadState m_loadState = TrackLogsLoadState::idle;
    QString m_errorMessage;
    std::shared_ptr<GPXFileCache> m_cache;
    std::unique_ptr<Settings> m_ownedSettings;
    quint64 m_generation = 0;
    quint64 m_selectionTicket = 0;
};

} // namespace wl
