#pragma once

#include "platform/CancellationToken.h"
#include "platform/Settings.h"
#include "symbols/GarminSymbolExtractor.h"
#include "symbols/WaypointSymbolRegistry.h"

#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace wl {

// The state of the "Symbols" page of the settings window: whether the navigator maker's
// symbols have been extracted, the running extraction with its progress and error, and
// the choice between the built-in and the extracted pictures (the user default
// "symbolSource", which the waypoint symbol catalogue reads at every lookup).
//
// Lives on the GUI thread. The extraction runs on the extractor's executor; a running
// extraction finishes its work (the choice of "garmin", the emptied picture cache) even
// when the page and its model are gone, and only the model's own state is then dropped.
class SymbolSettingsViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(ExtractionState extractionState READ extractionState NOTIFY extractionStateChanged)
    Q_PROPERTY(QDateTime extractedAt READ extractedAt NOTIFY extractionStateChanged)
    Q_PROPERTY(QString extractedOnText READ extractedOnText NOTIFY extractionStateChanged)
    Q_PROPERTY(double extractionProgress READ extractionProgress NOTIFY extractionProgressChanged)
    Q_PROPERTY(QString extractionError READ extractionError NOTIFY extractionErrorChanged)
    Q_PROPERTY(bool hasExtractionError READ hasExtractionError NOTIFY extractionErrorChanged)
    Q_PROPERTY(QString failedAttemptNote READ failedAttemptNote NOTIFY extractionErrorChanged)
    Q_PROPERTY(bool useGarminSymbols READ useGarminSymbols WRITE setUseGarminSymbols NOTIFY useGarminSymbolsChanged)
    Q_PROPERTY(QStringList skippedSprites READ skippedSprites NOTIFY skippedSpritesChanged)

public:
    enum class ExtractionState { notExtracted, extracting, extracted };
    Q_ENUM(ExtractionState)

    // What the folder chooser asks of the user: the folder of a copy of the maker's app
    // (or the atlas folder inside it). One folder; nothing is created.
    struct TreadAppPanel {
        QString startFolder;
        QString prompt;
        QString message;
    };
    // Shows the panel and gives the chosen folder, or nothing when it was dismissed.
    using ChooseFolder = std::function<QCoro::Task<std::optional<QString>>(TreadAppPanel)>;

    struct Services {
        std::shared_ptr<GarminSymbolExtractor> extractor;
        std::shared_ptr<Settings> settings;
        std::shared_ptr<const WaypointSymbolRegistry> registry;
        ChooseFolder chooseFolder;
        // The time shown when a record exists but cannot be read; the current time when empty.
        std::function<QDateTime()> clock;
        // How "Extracted on …" writes the date; the user's locale and time zone by default.
        QLocale locale;
        QTimeZone timeZone = QTimeZone::systemTimeZone();
    };

    static QString garminSource() { return QStringLiteral("garmin"); }
    static QString bundledSource() { return QStringLiteral("bundled"); }
    static TreadAppPanel treadAppPanel();

    // Reads "symbolSource"; does no file input or output.
    explicit SymbolSettingsViewModel(Services services, QObject* parent = nullptr);
    ~SymbolSettingsViewModel() override;

    ExtractionState extractionState() const { return m_state; }
    // The time of the last complete extraction while the state is `extracted`; invalid otherwise.
    QDateTime extractedAt() const { return m_extractedAt; }
    // "Extracted on " with the date (medium date, short time) while `extracted`; empty otherwise.
    QString extractedOnText() const;
    double extractionProgress() const { return m_progress; }
    // Empty when there is no error to show.
    QString extractionError() const { return m_error.value_or(QString()); }
    bool hasExtractionError() const { return m_error.has_value(); }
    // While an extraction failed and an earlier one is still in use: says so; empty otherwise.
    QString failedAttemptNote() const;
    bool useGarminSymbols() const { return m_useGarminSymbols; }
    // The sprites the last complete extraction left out, each with its reason; emptied
    // when the next extraction starts.
    QStringList skippedSprites() const { return m_skippedSprites; }

    // While true, loadState does nothing (for previews that set the state themselves).
    bool skipInitialLoad() const { return m_skipInitialLoad; }
    void setSkipInitialLoad(bool skip) { m_skipInitialLoad = skip; }

    // Brings the state up to date with the record on disk and the user default. A newer
    // call supersedes an older one that has not finished.
    QCoro::Task<void> loadState();
    // The page calls this each time it comes into view.
    Q_INVOKABLE void pageAppeared();
    // Asks for the app and starts the extraction ("Extract from Tread App…", "Re-extract…").
    Q_INVOKABLE void chooseTreadApp();
    // "Cancel": the state becomes `notExtracted` at once; the extractor stops at its next item.
    Q_INVOKABLE void cancelExtraction();
    // The toggle: stores "garmin" or "bundled" and empties the catalogue's extracted pictures.
    Q_INVOKABLE void setUseGarminSymbols(bool use);

signals:
    void extractionStateChanged();
    void extractionProgressChanged();
    void extractionErrorChanged();
    void useGarminSymbolsChanged();
    void skippedSpritesChanged();
    // An extraction task has ended (normally, cancelled or failed) and its state is applied.
    void extractionFinished();

private:
    QCoro::Task<void> askAndExtract();
    static QCoro::Task<void> runExtraction(
        QPointer<SymbolSettingsViewModel> self, Services services, QString appFolder, CancellationToken cancel);
    static QCoro::Task<void> finishExtraction(
        QPointer<SymbolSettingsViewModel> self, Services services, GarminSymbolExtractor::Outcome outcome);

    QString storedSource() const;
    void setState(ExtractionState state, const QDateTime& extractedAt = {});
    void setProgress(double progress);
    void setError(std::optional<QString> error);
    void setUseGarminSymbolsValue(bool use);
    void setSkippedSprites(const QStringList& sprites);

    Services m_services;
    ExtractionState m_state = ExtractionState::notExtracted;
    QDateTime m_extractedAt;
    double m_progress = 0;
    std::optional<QString> m_error;
    bool m_useGarminSymbols = false;
    QStringList m_skippedSprites;
    // The cancellation handle of the running extraction task; a new extraction replaces it.
    std::optional<CancellationToken> m_extractionTask;
    bool m_skipInitialLoad = false;
    quint64 m_loadGeneration = 0;
};

} // namespace wl
