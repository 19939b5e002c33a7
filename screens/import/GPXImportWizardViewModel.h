#pragma once

#include "formats/gpx/GPXAnalysisService.h"
#include "model/GPXImportSession.h"
#include "model/ImportDefaults.h"
#include "model/RoutingMode.h"
#include "platform/CancellationToken.h"
#include "import/WizardImportExecutor.h"
#include "import/WizardImportProgress.h"
#include "import/WizardImportResult.h"
#include "screens/common/FileChooser.h"
#include "screens/import/AnalysisChecklistModel.h"
#include "screens/import/RouteStepViewModel.h"
#include "screens/import/TrackStepViewModel.h"
#include "screens/import/WaypointStepViewModel.h"
#include "screens/import/SummaryStepViewModel.h"
#include "screens/import/WizardStep.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <QList>

#include <functional>
#include <memory>
#include <optional>

namespace wl {

class Settings;

// What the main window knows of the navigator a wizard run is opened for.
struct WizardDeviceContext {
    std::optional<GarminDeviceIdentity> identity;
    std::optional<GPXImportDeviceCapabilities> capabilities;
    bool isSystemFolderAvailable = false;
    bool isSDCardAvailable = false;
    // The volume's root for a mounted navigator; none reaches it over MTP.
    std::optional<QUrl> volumeURL;
    // The navigator the user accepted (over MTP).
    std::optional<QString> serial;
    QList<ExistingDeviceWaypoint> existingWaypoints;
};

// The state of the GPX import wizard, one for the life of the application: the session of
// the running wizard, its step, the loading of the chosen file (analysis, then the import
// parse, both away from the GUI thread), the remembered destination, and the import with
// its progress and result. A run starts with `reset` and ends with `close`; both replace
// the session, never empty it in place.
//
// Lives on the GUI thread. A load writes only into the session it was started for, and
// only while it is the latest load; an import's reports reach the model only while the run
// that started it is current (`reset` cancels it and begins a new run).
class GPXImportWizardViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application shares one wizard model with its windows")
    Q_PROPERTY(int currentStep READ currentStepRaw NOTIFY currentStepChanged)
    Q_PROPERTY(QString currentStepTitle READ currentStepTitle NOTIFY currentStepChanged)
    Q_PROPERTY(wl::GPXImportSession* session READ sessionObject NOTIFY sessionChanged)
    Q_PROPERTY(bool isAnalysing READ isAnalysing NOTIFY isAnalysingChanged)
    Q_PROPERTY(bool shouldClose READ shouldClose NOTIFY shouldCloseChanged)
    Q_PROPERTY(bool isImporting READ isImporting NOTIFY isImportingChanged)
    Q_PROPERTY(bool hasImportResult READ hasImportResult NOTIFY importResultChanged)
    Q_PROPERTY(bool deviceDisconnectedNotice READ deviceDisconnectedNotice WRITE setDeviceDisconnectedNotice NOTIFY
            deviceDisconnectedNoticeChanged)
    Q_PROPERTY(bool canProceed READ canProceed NOTIFY canProceedChanged)
    // What the window shows of the run, as text and flags QML can bind to.
    // "device" or "library"; a choice is written into the session after the current update.
    Q_PROPERTY(QString destination READ destination WRITE chooseDestination NOTIFY destinationChanged)
    Q_PROPERTY(bool isDeviceConnected READ isDeviceConnected NOTIFY deviceChanged)
    // "zūmo XT", "zūmo XT2", "zūmo XT3"; empty without an identified navigator.
    Q_PROPERTY(QString deviceModelName READ deviceModelName NOTIFY deviceChanged)
    Q_PROPERTY(QString sourceFileName READ sourceFileName NOTIFY fileStateChanged)
    Q_PROPERTY(QString analysisErrorText READ analysisErrorText NOTIFY fileStateChanged)
    // One line per kind of item of the analysed (first step) or read (later steps) file.
    Q_PROPERTY(QStringList fileContentLines READ fileContentLines NOTIFY fileStateChanged)
    // The first step's display: "selection", "analysing", "failed" or "analysed".
    Q_PROPERTY(QString fileDisplay READ fileDisplay NOTIFY fileStateChanged)
    // The analysed file's name as the analysis gives it.
    Q_PROPERTY(QString analysedFileName READ analysedFileName NOTIFY fileStateChanged)
    // The checklist, one row per hint of the analysis; its rows are made again (a reset) each
    // time an analysis arrives or the session changes.
    Q_PROPERTY(wl::AnalysisChecklistModel* analysisChecklist READ analysisChecklist CONSTANT)
    // The navigator of the run has no reference data stored: no trip files will be made.
    Q_PROPERTY(bool showsReferenceTripWarning READ showsReferenceTripWarning NOTIFY fileStateChanged)
    Q_PROPERTY(QString importProgressText READ importProgressText NOTIFY importProgressChanged)
    // The error of a "failed" report; empty otherwise.
    Q_PROPERTY(QString importProgressError READ importProgressError NOTIFY importProgressChanged)
    // "success", "partialSuccess", "cancelled", "failure"; empty without a result.
    Q_PROPERTY(QString importResultKind READ importResultKind NOTIFY importResultChanged)
    Q_PROPERTY(QString importResultTitle READ importResultTitle NOTIFY importResultChanged)
    Q_PROPERTY(QString importResultError READ importResultError NOTIFY importResultChanged)
    // The files that reached their destination, over every attempt of the run.
    Q_PROPERTY(QStringList transferredFiles READ transferredFiles NOTIFY importResultChanged)
    Q_PROPERTY(QString transferredFilesTitle READ transferredFilesTitle NOTIFY importResultChanged)
    // {name, error} of each file that did not arrive.
    Q_PROPERTY(QVariantList failedFiles READ failedFiles NOTIFY importResultChanged)
    // The files a cancelled import never got to.
    Q_PROPERTY(QStringList notWrittenFiles READ notWrittenFiles NOTIFY importResultChanged)
    // What the title and lists leave unsaid: a cancel that came too late to leave anything
    // out, a cancel before anything was written, a navigator that went away.
    Q_PROPERTY(QString importResultNote READ importResultNote NOTIFY importResultChanged)
    // Cancel was asked for and the import has not stopped yet.
    Q_PROPERTY(bool isCancelling READ isCancelling NOTIFY commandStateChanged)
    // Retry is offered: the import failed, or some of its files did not arrive.
    Q_PROPERTY(bool canRetryImport READ canRetryImport NOTIFY importResultChanged)
    // Said above Retry when it would write into the library: the last attempt went to the
    // navigator, which has gone since.
    Q_PROPERTY(QString retryNote READ retryNote NOTIFY retryNoteChanged)
    // Import and Next take no second command while one runs.
    Q_PROPERTY(bool canStartImport READ canStartImport NOTIFY commandStateChanged)
    // Why the last file given to the wizard was not taken; empty when none was refused.
    // The window's open panel for selectFile; not owned.
    Q_PROPERTY(QObject* fileChooser READ fileChooser WRITE setFileChooser NOTIFY fileChooserChanged)
    Q_PROPERTY(QString fileRefusalMessage READ fileRefusalMessage NOTIFY fileRefusalMessageChanged)

public:
    // Shows an open panel; `done` runs once, later, on the GUI thread, with the chosen file
    // or nothing when the panel was cancelled.
    using FilePanel = std::function<void(
        const QString& message, const QStringList& nameFilters, std::function<void(std::optional<QUrl>)> done)>;
    // Carries out one import; WizardImportExecutor::execute unless a test puts another.
    // The last argument is the serial number of the navigator the user accepted.
    using ImportRunner = std::function<QCoro::Task<WizardImportResult>(std::shared_ptr<GPXImportSession>,
        std::optional<QUrl>, bool, WizardImportExecutor::ProgressSink, CancellationToken, std::optional<QString>)>;

    // `settings` must outlive the model.
    explicit GPXImportWizardViewModel(Settings& settings, QObject* parent = nullptr);
    ~GPXImportWizardViewModel() override;

    // The settings the step models of a run read their defaults from.
    Settings& settings() const { return m_settings; }
    // The waypoints page's starting list, made beside the read of the session's file, handed
    // out once (the page's edits then change the only copy); nothing once the session or its
    // file changed.
    std::optional<StartingWaypoints> takeStartingWaypoints();
    void setFilePanel(FilePanel panel) { m_filePanel = std::move(panel); }
    QObject* fileChooser() const { return m_fileChooser.object(); }
    // Shows selectFile's panel through the given chooser (a FileChooser) while it lives.
    void setFileChooser(QObject* chooser);
    void setImportRunner(ImportRunner runner) { m_importRunner = std::move(runner); }

    WizardStep currentStep() const { return m_currentStep; }
    const std::shared_ptr<GPXImportSession>& session() const { return m_session; }
    bool isAnalysing() const { return m_isAnalysing; }
    bool shouldClose() const { return m_shouldClose; }
    bool isImporting() const { return m_isImporting; }
    const std::optional<WizardImportProgress>& importProgress() const { return m_importProgress; }
    const std::optional<WizardImportResult>& importResult() const { return m_importResult; }
    bool hasImportResult() const { return m_importResult.has_value(); }
    bool deviceDisconnectedNotice() const { return m_deviceDisconnectedNotice; }
    void setDeviceDisconnectedNotice(bool on);
    // "gpxImportLastDestination": "device" (also when absent) or "library".
    QString lastDestination() const;
    // An import is held and can be cancelled.
    bool hasImportTask() const { return m_importCancellation.has_value(); }
    // Calls off the latest load's read of its file (a newer file, the run closed, the
    // analysis failed): its parse stops at its next piece.
    const CancellationToken& loadCancellation() const { return m_loadCancellation; }
    // Where the loads read their files into documents, one at a time on one thread.
    QThreadPool& readPool() { return m_readPool; }

    // Root of the mounted navigator volume when the main window's source is one.
    const std::optional<QUrl>& volumeURL() const { return m_volumeURL; }
    void setVolumeURL(std::optional<QUrl> url) { m_volumeURL = std::move(url); }
    bool isMTPSource() const { return m_isMTPSource; }
    void setIsMTPSource(bool on) { m_isMTPSource = on; }
    // The serial number of the navigator the main window accepted, set with the session's
    // device identity; an import over MTP writes to that navigator and no other.
    const std::optional<QString>& deviceSerial() const { return m_deviceSerial; }
    void setDeviceSerial(std::optional<QString> serial) { m_deviceSerial = std::move(serial); }

    // At the first step only once the file was analysed and read without error, and no
    // load is running.
    bool canProceed() const;

    Q_INVOKABLE void goToNextStep();
    Q_INVOKABLE void goToPreviousStep();
    // Fills each step configuration of the session that no step screen wrote.
    void prepareStepConfigurations();
    // Lets the user choose a GPX file and loads it.
    Q_INVOKABLE void selectFile();
    // Analyses and reads the session's source file; finishes later (`loadFinished`).
    Q_INVOKABLE void loadFile();
    Q_INVOKABLE void startImport();
    Q_INVOKABLE void cancelImport();
    // The wizard's own Cancel (button, Escape): stops a running import and stays to show what
    // it wrote and what it left out; otherwise ends the run as close does.
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void close();
    // Takes the remembered destination for the session and remembers later changes.
    Q_INVOKABLE void observeDestination();
    Q_INVOKABLE void reset();
    // Starts a run for the main window: `reset`, then the navigator's context when one is
    // available (destination as last remembered), else the library as the only destination.
    void begin(const std::optional<WizardDeviceContext>& device);
    // The navigator of the run went away: no destination on it any more. Without an import
    // running, a "Device" destination becomes "Library" and the notice is raised; a running
    // import ends first (its delivery reports what did not arrive), then the same happens.
    void deviceDisconnected();
    // A file dropped on the first step: taken like a chosen one.
    Q_INVOKABLE void loadDroppedFile(const QUrl& url);
    Q_INVOKABLE void dismissFileRefusal();
    // A routes or tracks page's own step model over the current session, owned by the page
    // (`owner`) and gone with it.
    Q_INVOKABLE wl::RouteStepViewModel* makeRouteStepViewModel(QObject* owner);
    Q_INVOKABLE wl::TrackStepViewModel* makeTrackStepViewModel(QObject* owner);

    QString destination() const;
    void chooseDestination(const QString& destination);
    bool isDeviceConnected() const { return m_session->isDeviceConnected(); }
    QString deviceModelName() const;
    QString sourceFileName() const;
    QString analysisErrorText() const { return m_session->analysisError().value_or(QString()); }
    QStringList fileContentLines() const;
    QString fileDisplay() const;
    QString analysedFileName() const;
    AnalysisChecklistModel* analysisChecklist() { return &m_analysisChecklist; }
    bool showsReferenceTripWarning() const;
    QString importProgressText() const;
    QString importProgressError() const;
    QString importResultKind() const;
    QString importResultTitle() const;
    QString importResultError() const;
    QStringList transferredFiles() const;
    QString transferredFilesTitle() const;
    QVariantList failedFiles() const;
    QStringList notWrittenFiles() const;
    QString importResultNote() const;
    bool isCancelling() const { return m_isImporting && m_cancelRequested; }
    bool canRetryImport() const;
    QString retryNote() const;
    // The import's last attempt put files onto the run's navigator (over MTP or its volume).
    bool lastAttemptWroteToNavigator() const;
    // The import's last attempt was for the run's navigator and not all of its files arrived.
    bool lastAttemptFellShort() const;
    // The summary step's model over the current session, owned by `owner` (the step's screen).
    Q_INVOKABLE wl::SummaryStepViewModel* makeSummaryStep(QObject* owner);
    bool canStartImport() const { return !m_isImporting && !m_isAnalysing; }
    const QString& fileRefusalMessage() const { return m_fileRefusalMessage; }
    static QString modelName(GarminDeviceType type);
    // The text shown when a file arrives while an import runs.
    static QString fileRefusedWhileImportingText();
    // What a result says when the navigator went away: before any file of the run reached it
    // (a volume gone before Import looks the same), or during the import.
    QString navigatorLeftText() const;

    // The import defaults of the user's settings.
    static RoutingMode defaultRoutingMode(const Settings& settings);
    static quint8 defaultAdventurousLevel(const Settings& settings);
    static ImportDefaults importDefaults(const Settings& settings);

signals:
    void currentStepChanged();
    void sessionChanged();
    void isAnalysingChanged();
    void shouldCloseChanged();
    void isImportingChanged();
    void importProgressChanged();
    void importResultChanged();
    void retryNoteChanged();
    void deviceDisconnectedNoticeChanged();
    void canProceedChanged();
    void destinationChanged();
    void deviceChanged();
    void fileStateChanged();
    void commandStateChanged();
    void fileRefusalMessageChanged();
    void fileChooserChanged();
    // A load ran to its end (analysed and read, or failed) for the session still current.
    void loadFinished();
    // The import task ended and its result was stored.
    void importFinished();

private:
    int currentStepRaw() const { return int(m_currentStep); }
    QString currentStepTitle() const { return wizardStepTitle(m_currentStep); }
    GPXImportSession* sessionObject() const { return m_session.get(); }
    void setCurrentStep(WizardStep step);
    void setSession(std::shared_ptr<GPXImportSession> session);
    void setIsAnalysing(bool on);
    void setIsImporting(bool on);
    void setImportProgress(std::optional<WizardImportProgress> progress);
    void setImportResult(std::optional<WizardImportResult> result);
    void stopObservingDestination();
    // Refuses a file while an import runs; true when it was refused.
    bool refuseFileWhileImporting();
    void setFileRefusalMessage(const QString& message);
    void switchToLibraryAfterDisconnect();
    // Writes the summary step's last edits into the session now.
    void commitSummaryStep();

    static QCoro::Task<> runLoad(QPointer<GPXImportWizardViewModel> self, std::shared_ptr<GPXImportSession> session,
        QUrl url, quint64 generation, CancellationToken cancellation);
    // The running load's parse is not wanted any more.
    void stopLoading();
    // The checklist takes the session's hints (none without an analysis).
    void updateAnalysisChecklist();
    static QCoro::Task<> runImport(QPointer<GPXImportWizardViewModel> self, ImportRunner runner,
        std::shared_ptr<GPXImportSession> session, std::optional<QUrl> volumeURL, bool isMTPSource,
        std::optional<QString> deviceSerial, CancellationToken cancellation, quint64 run);

    Settings& m_settings;
    WizardStep m_currentStep = WizardStep::fileAndCheck;
    std::shared_ptr<GPXImportSession> m_session;
    bool m_isAnalysing = false;
    bool m_shouldClose = false;
    bool m_isImporting = false;
    std::optional<WizardImportProgress> m_importProgress;
    std::optional<WizardImportResult> m_importResult;
    bool m_deviceDisconnectedNotice = false;
    std::shared_ptr<GPXAnalysisService> m_analysisService;
    AnalysisChecklistModel m_analysisChecklist;
    std::optional<CancellationToken> m_importCancellation;
    QMetaObject::Connection m_destinationObserver;
    std::optional<QUrl> m_volumeURL;
    bool m_isMTPSource = false;
    std::optional<QString> m_deviceSerial;
    FilePanel m_filePanel;
    FileChooserHandle m_fileChooser;
    ImportRunner m_importRunner;
    quint64 m_loadGeneration = 0;
    // Made by the last load for the session it names.
    struct PreparedWaypoints {
        const GPXImportSession* session = nullptr;
        StartingWaypoints list;
    };
    std::optional<PreparedWaypoints> m_preparedWaypoints;
    // Stops the read of the latest load's file.
    CancellationToken m_loadCancellation;
    quint64 m_importRun = 0;
    QString m_fileRefusalMessage;
    // The navigator went away while an import ran: the switch to the library waits for its end.
    bool m_disconnectPending = false;
    // The summary step's model while its screen shows it.
    QPointer<SummaryStepViewModel> m_summaryStep;
    // What earlier attempts of this run delivered; a retry adds what it delivers.
    QStringList m_deliveredBefore;
    // Where the last attempt went: earlier deliveries count for a retry only to the same place.
    std::optional<ImportDestination> m_attemptDestination;
    // What the last attempt itself delivered.
    qsizetype m_attemptDelivered = 0;
    // Cancel was asked for during the running attempt, and during the last one that ended.
    bool m_cancelRequested = false;
    bool m_attemptCancelled = false;
    // The navigator went away during the last attempt (or while its failure was shown).
    bool m_navigatorLeft = false;
    // The reads of the chosen files, on one thread of their own for the life of the model: a
    // document of tens of megabytes is made where the closed runs' documents were freed, so
    // their memory is used again, rather than in the memory of whichever shared thread
    // happens to be free (each thread that allocates large amounts keeps a heap of its own).
    // Last, so that it goes first: it waits for a read called off by the destructor.
    QThreadPool m_readPool;
};

} // namespace wl
