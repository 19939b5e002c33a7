/*
 * Connects the source box in QML with the settings, a file chooser and the trip loader. The chosen
 * mode lives in the settings alone and is read back on each request, while everything about the
 * loaded source is asked of the loader, so no copy here can go stale. load() turns the mode into
 * either an MTP load or a panel whose answer arrives later in a callback. Because the getters
 * cache nothing, QML sees a change only when the matching signal is emitted.
 */
#include "app/SourceBoxViewModel.h"

#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "screens/common/FileChooser.h"
#include "screens/common/TripSourceLoader.h"

#include <QVariantMap>

namespace wl {

// The store made here is a child of this object and is deleted with it; the other constructor
// takes no ownership.
SourceBoxViewModel::SourceBoxViewModel(QObject* parent)
    : QObject(parent)
    , m_settings(new Settings(this))
{
}

SourceBoxViewModel::SourceBoxViewModel(Settings* settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
{
}

SourceBoxViewModel::~SourceBoxViewModel() = default;

QString SourceBoxViewModel::title(TripLoadingMode mode)
{
    switch (mode) {
    case TripLoadingMode::mtp:
        return QStringLiteral("Connect MTP Device");
    case TripLoadingMode::volume:
        return QStringLiteral("Open Mounted Volume");
    case TripLoadingMode::directory:
        return QStringLiteral("Open Directory");
    case TripLoadingMode::singleFile:
        return QStringLiteral("Open Single Trip File");
    }
    // Reached only by a value outside the enumeration. With no default label, a compiler can warn
    // when a new mode is not handled here.
    return {};
}

QString SourceBoxViewModel::symbol(TripLoadingMode mode)
{
    switch (mode) {
    case TripLoadingMode::mtp:
        return QStringLiteral("cable.connector");
    case TripLoadingMode::volume:
        return QStringLiteral("externaldrive");
    case TripLoadingMode::directory:
        return QStringLiteral("folder");
    case TripLoadingMode::singleFile:
        return QStringLiteral("doc");
    }
    return {};
}

TripLoadingMode SourceBoxViewModel::selectedMode() const
{
    const std::optional<QString> stored = m_settings->string(SettingsKeys::selectedLoadingMode);
    if (!stored)
        return defaultTripLoadingMode;
    // A stored text that names no mode counts as no choice and gives the default.
    return fromRawValue<TripLoadingMode>(*stored).value_or(defaultTripLoadingMode);
}

void SourceBoxViewModel::setSelectedMode(TripLoadingMode mode)
{
    // Compared before the write, because selectedMode() reads the store: afterwards both sides
    // would be equal and the signal would never go out. The write itself happens even for an equal
    // mode, so a default that was only implied becomes a stored choice.
    const bool changed = mode != selectedMode();
    m_settings->setValue(SettingsKeys::selectedLoadingMode, rawValue(mode));
    if (changed)
        emit selectedModeChanged();
}

QString SourceBoxViewModel::selectedModeText() const
{
    return rawValue(selectedMode());
}

void SourceBoxViewModel::setSelectedModeText(const QString& mode)
{
    // Text that names no mode is ignored: the stored mode stays and no signal is sent.
    if (const std::optional<TripLoadingMode> parsed = fromRawValue<TripLoadingMode>(mode))
        setSelectedMode(*parsed);
}

QVariantList SourceBoxViewModel::modes() const
{
    QVariantList result;
    for (const TripLoadingMode mode : allCases<TripLoadingMode>()) {
        result.append(QVariantMap { { QStringLiteral("mode"), rawValue(mode) },
            { QStringLiteral("title"), title(mode) }, { QStringLiteral("symbol"), symbol(mode) } });
    }
    return result;
}

void SourceBoxViewModel::setFileChooserObject(QObject* chooser)
{
    m_chooser.set(chooser);
    emit canLoadChanged();
}

void SourceBoxViewModel::setFileChooser(FileChooser* chooser, QObject* lifetime)
{
    m_chooser.set(chooser, lifetime);
    emit canLoadChanged();
}

void SourceBoxViewModel::setLoader(TripSourceLoader* loader)
{
    // Held as a plain pointer, so the loader must stay alive until this object is gone or another
    // loader, or null, is set.
    m_loader = loader;
    emit canLoadChanged();
    emit loaderStateChanged();
}

namespace {

// Maps a loaded source back to its menu mode, so that sourceSymbol() can share the symbols of the
// menu.
TripLoadingMode modeOf(TripSource::Kind kind)
{
    switch (kind) {
    case TripSource::Kind::mtp:
        return TripLoadingMode::mtp;
    case TripSource::Kind::volume:
        return TripLoadingMode::volume;
    case TripSource::Kind::directory:
        return TripLoadingMode::directory;
    case TripSource::Kind::singleFile:
        return TripLoadingMode::singleFile;
    }
    return TripLoadingMode::volume;
}

} // namespace

bool SourceBoxViewModel::hasSource() const
{
    // The source getters below test this before they dereference the loader or its source.
    return m_loader && m_loader->activeSource();
}

QString SourceBoxViewModel::sourceTitle() const
{
    return hasSource() ? m_loader->activeSource()->actionTitle() : QString();
}

QString SourceBoxViewModel::sourceSymbol() const
{
    return hasSource() ? symbol(modeOf(m_loader->activeSource()->kind())) : QString();
}

QString SourceBoxViewModel::sourceName() const
{
    return hasSource() ? m_loader->activeSource()->displayName() : QString();
}

QString SourceBoxViewModel::dropTitle() const
{
    if (!hasSource())
        return {};
    return m_loader->activeSource()->kind() == TripSource::Kind::mtp ? QStringLiteral("Disconnect")
                                                                       : QStringLiteral("Change");
}

bool SourceBoxViewModel::isLoading() const
{
    return m_loader && m_loader->isLoading();
}

QString SourceBoxViewModel::errorMessage() const
{
    return m_loader ? m_loader->errorMessage().value_or(QString()) : QString();
}

void SourceBoxViewModel::drop()
{
    if (m_loader)
        m_loader->disconnect();
}

void SourceBoxViewModel::retry()
{
    if (m_loader)
        m_loader->refresh();
}

bool SourceBoxViewModel::canLoad() const
{
    // The chooser is required in every mode, also for MTP, which does not open it.
    return m_loader && m_chooser.get();
}

void SourceBoxViewModel::load()
{
    // QML can call this directly, whatever the state of the button.
    if (!canLoad())
        return;
    // The callback works with this copy, so a mode picked while the panel is open does not change
    // how the answer is read.
    const TripLoadingMode mode = selectedMode();
    if (mode == TripLoadingMode::mtp) {
        m_loader->loadFromMTP();
        return;
    }
    FileChooserRequest request;
    request.title = title(mode);
    // Volume and directory ask for a folder in the same way; they part only in the callback, which
    // builds a different source for each.
    request.kind = mode == TripLoadingMode::singleFile ? FileChooserRequest::Kind::openFile
                                                       : FileChooserRequest::Kind::openFolder;
    if (mode == TripLoadingMode::singleFile)
        request.nameFilters = { QStringLiteral("Trip files (*.trip)") };
    // The answer may come after this object is deleted, which the guarded pointer reveals. The
    // loader is also looked up at that time, since it may have been replaced or removed.
    QPointer<SourceBoxViewModel> self(this);
    m_chooser.get()->choose(request, [self, mode](std::optional<QUrl> chosen) {
        // A cancelled panel changes nothing.
        if (!self || !chosen || !self->m_loader)
            return;
        switch (mode) {
        case TripLoadingMode::volume:
            self->m_loader->loadSource(TripSource::volume(*chosen));
            break;
        case TripLoadingMode::directory:
            self->m_loader->loadSource(TripSource::directory(*chosen));
            break;
        case TripLoadingMode::singleFile:
            self->m_loader->loadSource(TripSource::singleFile(*chosen));
            break;
        // MTP has returned before the panel opens; the case only completes the switch.
        case TripLoadingMode::mtp:
            break;
        }
    });
}

} // namespace wl
