/*
 * Drives the settings page on which the user picks the symbol source and extracts symbols from an
 * installed app. State lives in a few members whose setters emit a signal only on a real change.
 * chooseTreadApp() leads through askAndExtract() and runExtraction() to finishExtraction(), while
 * loadState() rebuilds the state from what the extractor holds. These are coroutines that may
 * outlive the model, so after each wait they test a QPointer before touching it.
 */
#include "symbols/SymbolSettingsViewModel.h"

#include "platform/DateStyleText.h"
#include "platform/SettingsKeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

#include <exception>
#include <utility>

namespace wl {

SymbolSettingsViewModel::TreadAppPanel SymbolSettingsViewModel::treadAppPanel()
{
    // Where the maker's app would be installed; on a computer without that folder the
    // chooser starts in the user's home.
    const QString applications = QStringLiteral("/Applications");
    return { QFileInfo(applications).isDir() ? applications : QDir::homePath(), QStringLiteral("Select Tread App"),
        QStringLiteral("Select the Garmin Tread app to extract waypoint symbols from your licensed installation.") };
}

SymbolSettingsViewModel::SymbolSettingsViewModel(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    // The clock supplies the extraction date where the extractor has no info to read, so it must
    // be callable from here on.
    if (!m_services.clock)
        m_services.clock = [] { return QDateTime::currentDateTimeUtc(); };
    // Set directly, without the setter, as nobody can be connected to the signal yet.
    m_useGarminSymbols = storedSource() == garminSource();
}

SymbolSettingsViewModel::~SymbolSettingsViewModel() = default;

QString SymbolSettingsViewModel::storedSource() const
{
    return m_services.settings->string(SettingsKeys::symbolSource).value_or(QString());
}

QString SymbolSettingsViewModel::extractedOnText() const
{
    if (m_state != ExtractionState::extracted)
        return {};
    return QStringLiteral("Extracted on ")
        + formatDateTime(
            m_extractedAt, DateStyle::mediumStyle, DateStyle::shortStyle, m_services.locale, m_services.timeZone);
}

QString SymbolSettingsViewModel::failedAttemptNote() const
{
    if (!m_error || m_state != ExtractionState::extracted)
        return {};
    return QStringLiteral("The new extraction failed. The symbols extracted earlier are still in use.");
}

void SymbolSettingsViewModel::setState(ExtractionState state, const QDateTime& extractedAt)
{
    // A date is kept only with the extracted state. Extracted again with a newer date counts as a
    // change and is announced, while a repeated notExtracted is not.
    const QDateTime date = state == ExtractionState::extracted ? extractedAt : QDateTime();
    if (m_state == state && m_extractedAt == date)
        return;
    m_state = state;
    m_extractedAt = date;
    emit extractionStateChanged();
    // The note on a failed attempt follows the state as well.
    if (m_error)
        emit extractionErrorChanged();
}

void SymbolSettingsViewModel::setProgress(double progress)
{
    if (m_progress == progress)
        return;
    m_progress = progress;
    emit extractionProgressChanged();
}

void SymbolSettingsViewModel::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    emit extractionErrorChanged();
}

// Changes only the shown value, not the stored setting, so loadState() can mirror the setting
// without writing it back.
void SymbolSettingsViewModel::setUseGarminSymbolsValue(bool use)
{
    if (m_useGarminSymbols == use)
        return;
    m_useGarminSymbols = use;
    emit useGarminSymbolsChanged();
}

void SymbolSettingsViewModel::setSkippedSprites(const QStringList& sprites)
{
    if (m_skippedSprites == sprites)
        return;
    m_skippedSprites = sprites;
    emit skippedSpritesChanged();
}

QCoro::Task<void> SymbolSettingsViewModel::loadState()
{
    if (m_skipInitialLoad)
        co_return;
    // Lets the latest load win: if a second call raises the number from 1 to 2 while the first is
    // waiting, the first finds 2 on resuming and gives up.
    const quint64 generation = ++m_loadGeneration;
    QPointer<SymbolSettingsViewModel> self(this);
    // This copy keeps the extractor alive while the coroutine waits, even if the model and its
    // services are destroyed.
    const std::shared_ptr<GarminSymbolExtractor> extractor = m_services.extractor;
    const bool hasRecord = co_await extractor->hasExtractedSymbols();
    // The pointer is tested first, because m_loadGeneration is itself a member of the model that
    // may be gone.
    if (!self || generation != m_loadGeneration)
        co_return;
    if (!hasRecord) {
        setState(ExtractionState::notExtracted);
    } else {
        const std::optional<ExtractionInfo> info = co_await extractor->readExtractionInfo();
        if (!self || generation != m_loadGeneration)
            co_return;
        setState(ExtractionState::extracted, info ? info->extractedAt : m_services.clock());
    }
    setUseGarminSymbolsValue(storedSource() == garminSource());
}

void SymbolSettingsViewModel::pageAppeared()
{
    // The task is not awaited: it runs to its first wait, and the rest follows when the extractor
    // answers.
    loadState();
}

void SymbolSettingsViewModel::chooseTreadApp()
{
    askAndExtract();
}

QCoro::Task<void> SymbolSettingsViewModel::askAndExtract()
{
    setError(std::nullopt);
    QPointer<SymbolSettingsViewModel> self(this);
    std::optional<QString> chosen;
    if (m_services.chooseFolder) {
        try {
            // An exception from the chooser becomes the page's error text; no extraction has
            // started, so the state stays as it was.
            QCoro::Task<std::optional<QString>> asking = m_services.chooseFolder(treadAppPanel());
            chosen = co_await asking;
        } catch (const std::exception& error) {
            if (self)
                setError(QString::fromStdString(error.what()));
            co_return;
        }
    }
    // Closing the chooser without a choice changes nothing but the error cleared above. Without a
    // chooser service, chosen stays empty and the call ends here too.
    if (!self || !chosen || chosen->isEmpty())
        co_return;
    // The page is reset before the run, because runExtraction() starts at once and runs up to its
    // first wait before returning.
    setState(ExtractionState::extracting);
    setProgress(0);
    setSkippedSprites({});
    CancellationToken cancel;
    // The previous task, if any, is replaced but not cancelled: it ends on its own.
    m_extractionTask = cancel;
    runExtraction(self, m_services, *chosen, cancel);
}

// Everything is taken by value: the parameters then live in the coroutine itself, and the work can
// finish after the model is destroyed. References could dangle after the first wait.
QCoro::Task<void> SymbolSettingsViewModel::runExtraction(
    QPointer<SymbolSettingsViewModel> self, Services services, QString appFolder, CancellationToken cancel)
{
    // Called on the extractor's executor: each report becomes one short task on the GUI
    // thread, applied in order, and dropped when the model is gone by then.
    auto progress = [self](double fraction) {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            return;
        // The application is the receiver because it is there whether or not the model is. The
        // pointer is only copied here and is tested in the queued call, on the thread where the
        // model lives.
        QMetaObject::invokeMethod(
            application,
            [self, fraction] {
                if (self)
                    self->setProgress(fraction);
            },
            Qt::QueuedConnection);
    };

    // Three endings are told apart below: an outcome is set, a failure text is set, or neither,
    // which means that CancelledError was thrown.
    std::optional<QString> failure;
    std::optional<GarminSymbolExtractor::Outcome> outcome;
    try {
        const std::shared_ptr<GarminSymbolExtractor> extractor = services.extractor;
        QCoro::Task<GarminSymbolExtractor::Outcome> extraction = extractor->extract(appFolder, progress, cancel);
        outcome = co_await extraction;
    } catch (const CancelledError&) {
    } catch (const std::exception& error) {
        failure = QString::fromStdString(error.what());
    }

    if (outcome) {
        QCoro::Task<void> finishing = finishExtraction(self, services, *outcome);
        co_await finishing;
    } else if (self && failure) {
        // A failed attempt moves no file into place: what an earlier extraction left is
        // still in use, and the page goes on showing it beside the error.
        self->setError(failure);
        QCoro::Task<void> reading = self->loadState();
        co_await reading;
        // loadState() can return without setting a state, for instance when a newer load overtook
        // it; this keeps the page from showing a running extraction for ever.
        if (self && self->m_state == ExtractionState::extracting)
            self->setState(ExtractionState::notExtracted);
    } else if (self) {
        self->setState(ExtractionState::notExtracted);
    }
    // Comes last, so that a listener finds the final state and error in place.
    if (self)
        emit self->extractionFinished();
}

QCoro::Task<void> SymbolSettingsViewModel::finishExtraction(
    QPointer<SymbolSettingsViewModel> self, Services services, GarminSymbolExtractor::Outcome outcome)
{
    const std::shared_ptr<GarminSymbolExtractor> extractor = services.extractor;
    try {
        // The record decides, not the outcome alone: a run that returned normally but left no
        // extracted symbols counts as not extracted, and the source setting is not touched.
        if (!co_await extractor->hasExtractedSymbols()) {
            if (self)
                self->setState(ExtractionState::notExtracted);
            co_return;
        }
        const std::optional<ExtractionInfo> info = co_await extractor->readExtractionInfo();
        const QDateTime extractedAt = info ? info->extractedAt : services.clock();
        // Written outside the test for the model, so symbols extracted after the page was closed
        // still become the chosen source.
        services.settings->setValue(SettingsKeys::symbolSource, garminSource());
        if (self) {
            self->setState(ExtractionState::extracted, extractedAt);
            self->setUseGarminSymbolsValue(true);
            // A cancelled outcome leaves the list empty, as askAndExtract() set it.
            if (!outcome.cancelled)
                self->setSkippedSprites(outcome.skippedSprites);
        }
        // Also runs without the model, since the setting has changed for the whole program.
        services.registry->clearExtractedImageCache();
    } catch (const std::exception& error) {
        if (self) {
            self->setState(ExtractionState::notExtracted);
            self->setError(QString::fromStdString(error.what()));
        }
    }
}

void SymbolSettingsViewModel::cancelExtraction()
{
    // This only signals the token. The running coroutine still comes to its own end and emits
    // extractionFinished(); with the token dropped below, a second call has nothing left to
    // signal.
    if (m_extractionTask)
        m_extractionTask->cancel();
    m_extractionTask.reset();
    setState(ExtractionState::notExtracted);
}

void SymbolSettingsViewModel::setUseGarminSymbols(bool use)
{
    // Stored before the signal goes out, so a listener that reads the setting sees the new choice.
    m_services.settings->setValue(SettingsKeys::symbolSource, use ? garminSource() : bundledSource());
    setUseGarminSymbolsValue(use);
    m_services.registry->clearExtractedImageCache();
}

} // namespace wl
