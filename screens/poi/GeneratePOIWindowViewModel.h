#pragma once

#include "formats/audio/TemporaryAudioFile.h"
#include "formats/poi/GPXAssetBookmarkStore.h"
#include "model/GeneratePOIEntry.h"
#include "model/GeneratePOISession.h"
#include "model/POIFileType.h"
#include "platform/GuardedFileRead.h"
#include "screens/common/FileChooser.h"
#include "screens/poi/GeneratePOIRows.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace wl {

class GPIFileBuilder;
class GarminDeviceService;
class GarminVolumeFileService;
class POIPackageStore;
class Settings;
struct POIImportEntry;

// The model of the "Generate POI File" window, one for the life of the application and
// shared by the main window and that window: its session, the loading of a GPX file into
// rows, the row edits, the spoken alerts and the export to the navigator (a mounted volume
// or over MTP) or to the library as a package.
//
// Lives on the GUI thread. Files the GPX file links are read only when they lie inside the
// GPX file's folder or a folder the user granted (or the user picked the file itself);
// others are refused by name. A load, a spoken-alert run and an export each carry a
// generation: a result of a run that a newer one (or a clear, a clean-up, a cancel) has
// replaced is dropped, together with its files. Log lines begin with "[GeneratePOI] ".
class GeneratePOIWindowViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(wl::GeneratePOISession* session READ session CONSTANT)

public:
    // Renders a name as a spoken-alert MP3 (TTSPCMRecorder::synthesizeMP3 unless a test
    // puts another); the file lives while the returned value is held.
    using SpeechRenderer = std::function<QCoro::Task<TemporaryAudioFile>(QString)>;

    struct Services {
        // Holds the remembered asset folders; must outlive the model.
        std::shared_ptr<Settings> settings;
        std::shared_ptr<GarminDeviceService> deviceService;
        std::shared_ptr<GarminVolumeFileService> volumeService;
        POIPackageStore* packageStore = nullptr;
        std::shared_ptr<const GPIFileBuilder> gpiBuilder;
        // The application's data folder; the POI library is "LibraryPOI" in it.
        QString applicationSupport;
        // Dravon's download folder: the staging place of MTP uploads.
        QString downloadDirectory;
        SpeechRenderer speech;
    };
    static Services defaultServices();

    // The limits of a proximity alert distance in whole metres, within what the GPI format
    // stores and the navigator accepts.
    static constexpr qint64 minimumAlertDistance = 1;
    static constexpr qint64 maximumAlertDistance = 9999;
    static qint64 clampAlertDistance(qint64 metres);

    explicit GeneratePOIWindowViewModel(QObject* parent = nullptr);
    explicit GeneratePOIWindowViewModel(Services services, QObject* parent = nullptr);
    ~GeneratePOIWindowViewModel() override;

    GeneratePOISession* session() const { return m_session; }
    GPXAssetBookmarkStore& assetBookmarks() { return *m_assetBookmarks; }
    const std::optional<QUrl>& activeAssetScopeURL() const { return m_activeAssetScopeURL; }

    // Called after a generation that wrote its file (set by the main window).
    void setOnGenerateComplete(std::function<void()> callback) { m_onGenerateComplete = std::move(callback); }
    // After a generation that wrote everything and closed the window: what was written
    // where, for the main window to say; empty otherwise.
    const QString& completionMessage() const { return m_completionMessage; }
    // The open and folder panels of pickSourceFile and chooseAssetFolder.
    void setFileChooser(std::shared_ptr<FileChooser> chooser) { m_fileChooser = std::move(chooser); }
    // The navigator the user accepted; an MTP upload goes to it and no other.
    void setDeviceSerial(std::optional<QString> serial) { m_deviceSerial = std::move(serial); }
    // Puts another renderer of spoken alerts in place of the one the model was made with.
    void setSpeechRenderer(SpeechRenderer speech) { m_services.speech = std::move(speech); }

    // What the main window does before it opens the window: the spoken alerts and the folder
    // access of the last opening go, the session starts afresh for the given context, and
    // `onGenerateComplete` is installed.
    void prepareForWindow(GeneratePOITarget defaultTarget, bool isDeviceConnected, bool isSDCardAvailable,
        std::optional<TripSource> tripSource, std::optional<QUrl> volumeURL,
        std::optional<QStringList> libraryTargetFolder, std::function<void()> onGenerateComplete);

    // ---- Source ----
    Q_INVOKABLE void pickSourceFile();
    QCoro::Task<> loadSource(QUrl url);
    Q_INVOKABLE void clearSource();
    // Deletes the spoken alerts made so far; a rendering still running is dropped.
    Q_INVOKABLE void cleanupTempFiles();
    Q_INVOKABLE void releaseAssetScope();
    QList<QUrl> tempFilesToCleanUp() const;
    // Whether the rows differ from what the last load made of the file (edits, sounds made)
    // and from what the last generation wrote, when it wrote a file that stays.
    bool hasEditedRows() const;
    // Linked files of the last load that were refused, one message each.
    const QStringList& refusedAssetMessages() const { return m_refusedAssetMessages; }
    // Which symbol names of the loaded file the navigator does not know and what they
    // became; empty when there were none.
    const QString& unknownSymbolsNotice() const { return m_unknownSymbolsNotice; }

    // ---- Linked files ----
    void requestAssetAccess(const QUrl& assetFolder, const QList<GeneratePOIEntry>& rows);
    // Remembers the folder and takes the links of the last load that lie in it.
    void grantAssetFolderAccess(const QUrl& folder);
    // Shows the folder panel for the pending request; a cancelled panel closes the request.
    Q_INVOKABLE void chooseAssetFolder();
    // Whether the model may read the file: inside the GPX file's folder or a granted folder,
    // picked by the user, or a spoken alert the model made.
    bool mayRead(const QUrl& file) const;
    // The file as it may be read: with the folder it lies in, out of which the read follows no
    // link, or alone where the user picked it or the model made it; nothing when it may not
    // be read.
    std::optional<GuardedPath> readablePath(const QUrl& file) const;
    // The folder a read of the file keeps to, as readablePath finds it (empty where it may
    // be read wherever it lies); for a file that may not be read, the GPX file's folder, so
    // that the read is refused for lying outside it.
    QString readFolder(const QUrl& file) const;

    // ---- Row edits ----
    Q_INVOKABLE void setEntryIncluded(const QUuid& id, bool included);
    Q_INVOKABLE void setEntryName(const QUuid& id, const QString& name);
    Q_INVOKABLE void setEntrySymbol(const QUuid& id, const QString& symbol);
    Q_INVOKABLE void setEntryProximityAlert(const QUuid& id, bool enabled, qint64 distance);
    // A file the user picked for the row (it may be read wherever it lies); none clears it.
    void setEntryImage(const QUuid& id, std::optional<QUrl> url);
    void setEntryAudio(const QUuid& id, std::optional<QUrl> url);
    Q_INVOKABLE void setIncludedForVisible(bool included);
    Q_INVOKABLE void selectAllVisible();
    Q_INVOKABLE void deselectAllVisible();
    Q_INVOKABLE void setProximityAlertForVisibleEntries(bool enabled);
    Q_INVOKABLE void applyAlertDistanceToVisible(qint64 distance);
    Q_INVOKABLE void applySymbolToVisible(const QString& symbol);
    void applyAudioToVisible(std::optional<QUrl> url);
    Q_INVOKABLE void setFileType(wl::POIFileType type);

    // ---- Spoken alerts ----
    // Speaks the name of every visible row without sound, one after another.
    QCoro::Task<> generateTTSAudio();
    // Stops a spoken-alert run (also the audio step of an export, before anything is
    // written): the rendering under way is dropped with its file; rows done keep theirs.
    Q_INVOKABLE void cancelAudioGeneration();
    bool isAudioGenerationRunning() const { return m_audioRunning; }

    // ---- Export ----
    QCoro::Task<> generate();
    // Stops a running generation where it can still stop: while its spoken alerts are made
    // or its file is built nothing is written and the run ends at once; a write already
    // under way runs to its end (the old file is replaced whole or kept), but its result no
    // longer reaches the window. The run's temporary files go either way.
    Q_INVOKABLE void cancelGeneration();
    QString resolvedCategoryName() const;
    QString exportBaseName() const;
    // The text of a partial export: where the file went, how many points went out and which
    // files did not.
    static QString partialExportMessage(const QString& place, int written, int total, const QStringList& failures);
    // How a point is named in those lines: by its name, or by its row in the table when the
    // name shows nothing.
    static QString failureSubject(const QString& name, int row);
    // What the last generation that wrote its file without everything in it said; absent
    // once the rider has read it. Not an error: the file is there.
    const std::optional<QString>& exportWarning() const { return m_exportWarning; }
    void dismissExportWarning();

signals:
    void changed();
    void refusedAssetMessagesChanged();
    void audioGenerationRunningChanged();

private:
    struct AudioMap {
        QHash<QUuid, QUrl> urls;
        // Spoken alerts made for this export; deleted when the export ends.
        QList<TemporaryAudioFile> made;
        // Points whose name gave no sound: they go out silent, listed as
        // "<point>: audio (<reason>)".
        QStringList failures;
    };
    struct ExportResult {
        int written = 0;
        QStringList failures;
        // Cancelled before anything was written.
        bool cancelled = false;
        // Where the file went, in words for the rider.
        QString place;
    };

    template <typename Edit> void editEntry(const QUuid& id, Edit edit);
    template <typename Edit> void editVisible(Edit edit);
    QStringList readableFolders() const;
    void setRefusedLinks(const QList<GeneratePOIRows::RefusedLink>& refused);
    void setUnknownSymbolsNotice(const QString& notice);
    void setAudioRunning(bool running);
    // Clears the busy flag and the progress when the run still owns them.
    void releaseBusy(quint64 run);
    void invalidateAudio();

    QCoro::Task<std::optional<AudioMap>> resolveExportAudio(QList<GeneratePOIEntry> rows, quint64 audioGeneration);
    QCoro::Task<ExportResult> exportGPI(QList<GeneratePOIEntry> rows, QHash<QUuid, QUrl> audio, quint64 run);
    QCoro::Task<ExportResult> exportPackageToLibrary(
        QList<GeneratePOIEntry> rows, QHash<QUuid, QUrl> audio, quint64 run);
    // A sound file of the export as it was read: the bytes, or why it could not be read.
    struct ExportSound {
        std::optional<QByteArray> bytes;
        QString reason;
    };
    // The sound files the rows' entries carry, by cleaned path, each once; read on the work
    // pool before the entries are made.
    QHash<QString, GuardedPath> soundFilesToRead(
        const QList<GeneratePOIEntry>& rows, const QHash<QUuid, QUrl>& audio) const;
    // The rows' entries for the GPI writer, with the sounds read; a sound given to every row is
    // one buffer shared by all of them.
    QList<POIImportEntry> makePOIImportEntries(const QList<GeneratePOIEntry>& rows, const QHash<QUuid, QUrl>& audio,
        const QHash<QString, ExportSound>& sounds, QStringList& failures) const;
    QString libraryFolder() const;
    // The subject of a failure line for the row `id` of the running export.
    QString subjectOf(const QUuid& id, const QString& name) const;
    // One line for each file that a row of `rows` linked but that was left out on load for its
    // place, where no file of the rider's has taken its place since; sounds only where the
    // export takes the rows' own sounds (`withSounds`).
    QStringList refusedLinkFailures(const QList<GeneratePOIEntry>& rows, bool withSounds) const;
    void setExportWarning(std::optional<QString> warning);
    // Returns where the file went, in words for the rider.
    QCoro::Task<QString> writeGPIFile(QByteArray bytes, QString fileName);

    Services m_services;
    GeneratePOISession* m_session;
    std::function<void()> m_onGenerateComplete;
    std::unique_ptr<GPXAssetBookmarkStore> m_assetBookmarks;
    std::optional<QUrl> m_activeAssetScopeURL;
    std::shared_ptr<FileChooser> m_fileChooser;
    std::optional<QString> m_deviceSerial;

    // The spoken alerts of generateTTSAudio, by path; dropping one deletes its file.
    QHash<QString, TemporaryAudioFile> m_spokenAlerts;
    // Files the user picked for rows.
    QSet<QString> m_pickedFiles;
    // The GPX file's folder of the current load.
    QString m_assetFolder;
    // Links of the current load refused for their place; a later grant may take them.
    QHash<QUuid, QList<GeneratePOIRows::RefusedLink>> m_refusedLinks;
    QStringList m_refusedAssetMessages;
    QString m_unknownSymbolsNotice;

    quint64 m_loadGeneration = 0;
    quint64 m_audioGeneration = 0;
    // Counts generation runs; a cancel moves it on, so a run sees that it was cancelled.
    quint64 m_exportGeneration = 0;
    bool m_audioRunning = false;
    QString m_completionMessage;
    std::optional<QString> m_exportWarning;
    // The table rows (from 1) of the running export's points, by id.
    QHash<QUuid, int> m_exportRows;
    // The export run whose busy flag the session shows; 0 when none.
    quint64 m_busyExport = 0;
    // The rows as the last load (and the folder grants since) made them.
    QList<GeneratePOIEntry> m_loadedRows;
    // The rows as the last generation of this load wrote them, while its file stays.
    std::optional<QList<GeneratePOIEntry>> m_generatedRows;
    // The category name that the loaded source gave, while the rider has not changed it.
    std::optional<QString> m_sourceCategoryName;
    // Spoken alerts that a running export made for itself, by path.
    QSet<QString> m_exportAlerts;
};

} // namespace wl
