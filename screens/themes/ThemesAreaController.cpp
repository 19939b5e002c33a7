/*
 * Ties the list of a navigator's themes to the detail of the chosen one and to the source the trip
 * list works on. Choosing a theme shows it as loading, reads its content through the list and
 * shows the detail again with the result. The chosen item, its document and the loading flag
 * belong together: they are changed first and then handed over by showDetail(). A counter marks
 * the newest content request, so late answers are dropped. Each listing must follow
 * followSource(), which tells the list where to look. Copies go through the list, while saving to
 * the library writes a file directly.
 */
#include "screens/themes/ThemesAreaController.h"

#include "device/GarminDeviceServiceError.h"
#include "platform/AtomicFileWrite.h"
#include "platform/SafePath.h"
#include "platform/StandardOutput.h"
#include "platform/UuidText.h"
#include "screens/libraryfolders/LibraryFolders.h"
#include "screens/trips/TripListViewModel.h"
#include "themes/ThemeFileParser.h"

#include <QDir>

namespace wl {

ThemesAreaController::ThemesAreaController(QObject* parent)
    : AreaController(parent)
    , m_list(new ThemeListViewModel(this))
    , m_detail(new ThemeDetailViewModel(this))
    , m_libraryRoot(LibraryFolders::rootPath(LibraryFolderPickerArea::themes))
{
    m_list->setObjectName(QStringLiteral("themeListViewModel"));
    m_detail->setObjectName(QStringLiteral("deviceThemeDetailViewModel"));
    m_detail->setOffersCopy(true);
    m_detail->setOffersSaveToLibrary(true);
    m_detail->setSavesOnDevice(true);
    // The detail keeps this operation, so it holds a guarded pointer and not the list itself. The
    // volume is asked for when a save starts, so it fits the source of that moment.
    QPointer<ThemeListViewModel> list = m_list;
    m_detail->setSaveOperation([list](ThemeDocument document, ThemeFileItem item) -> QCoro::Task<void> {
        if (!list)
            co_return;
        co_await list->saveTheme(document, item, list->volumeURL());
    });
    connect(m_detail, &ThemeDetailViewModel::saved, this, [this](const ThemeFileItem& item, const ThemeDocument& document) {
        // Over MTP the theme is a new object now: the list is read again, also when another
        // theme was chosen meanwhile, so that no row keeps the id of the deleted object.
        if (item.mtpMetadata)
            m_list->loadThemes();
        // The user may have chosen another theme while the save ran; its document must not be
        // replaced by this one.
        if (!m_selected || m_selected->id != item.id)
            return;
        // From here on a copy or a save to the library takes the saved edits, as both start from
        // m_loadedDocument.
        m_loadedDocument = ThemeFileParser::asWritten(document);
        showDetail();
    });
    // The theme chosen stays chosen across listings (by name), with what the new listing
    // says of it; a theme no longer listed is no longer chosen.
    connect(m_list, &ThemeListViewModel::listingFinished, this, [this] {
        if (!m_selected)
            return;
        // The kept item carries the id chosen before. A content load under way therefore stays
        // valid, and selectionChanged is not needed.
        if (const std::optional<ThemeFileItem> kept = m_list->keepIdentity(*m_selected)) {
            m_selected = kept;
            showDetail();
        } else {
            clearSelection();
        }
    });
    // A theme file refused unread (too large, or no file at all) would otherwise just show no
    // content: the chosen one's reason is told.
    connect(m_list, &ThemeListViewModel::themeFileRefused, this, [this](const QUuid& id, const QString& message) {
        if (m_selected && m_selected->id == id)
            setAlert(QStringLiteral("Theme Not Loaded"), message);
    });
    connect(m_detail, &ThemeDetailViewModel::closeRequested, this, &ThemesAreaController::clearSelection);
    connect(m_detail, &ThemeDetailViewModel::copyRequested, this, [this] {
        if (m_selected && m_loadedDocument)
            setCopySheetShown(true);
    });
    connect(m_detail, &ThemeDetailViewModel::saveToLibraryRequested, this, [this] {
        // A picker that exists is an open sheet, so a second request is ignored until
        // cancelSaveToLibrary() removes it.
        if (!m_selected || !m_loadedDocument || m_libraryPicker)
            return;
        m_libraryPicker = new LibraryFolderPickerViewModel(LibraryFolderPickerArea::themes, m_libraryRoot, this);
        m_libraryPicker->setObjectName(QStringLiteral("themeSaveToLibraryPicker"));
        emit sheetsChanged();
    });
}

void ThemesAreaController::setTripList(TripListViewModel* tripList)
{
    m_tripList = tripList;
    if (!tripList)
        return;
    connect(tripList, &TripListViewModel::activeSourceChanged, this, &ThemesAreaController::sourceChanged);
    connect(tripList, &TripListViewModel::loadFinished, this, &ThemesAreaController::sourceChanged);
    // "Refresh Device" loads the source again: the themes shown are listed again with it.
    connect(tripList, &TripListViewModel::loadFinished, this, [this] {
        // A hidden area lists nothing here; shownChanged() catches up when it appears.
        if (!isShown())
            return;
        followSource();
        m_list->loadThemes();
    });
    // Takes over a source that was active before the connections were made, for which no signal
    // will come.
    followSource();
}

// Hands over the source together with the accepted serial, so that MTP work stays with that
// navigator. It starts no listing; callers that want one call loadThemes() afterwards.
void ThemesAreaController::followSource()
{
    if (!m_tripList)
        return;
    m_list->updateSource(m_tripList->activeSource(), m_tripList->acceptedDeviceSerial());
}

bool ThemesAreaController::isSDCardAvailable() const
{
    // More than one storage on the last scanned device counts as a card being present; one
    // storage, or no scan yet, gives false.
    return m_tripList && m_tripList->lastScannedDevice() && m_tripList->lastScannedDevice()->storageInfo().size() > 1;
}

QString ThemesAreaController::selectedThemeId() const
{
    return m_selected ? uuidText(m_selected->id) : QString();
}

void ThemesAreaController::showDetail()
{
    m_detail->show(m_selected, m_loadedDocument, m_isLoadingContent);
}

// An empty or unlisted id clears the choice. Choosing the same theme again does nothing, so its
// content is not read twice.
void ThemesAreaController::selectTheme(const QString& id)
{
    const std::optional<ThemeFileItem> item = id.isEmpty() ? std::nullopt : m_list->themeFiles()->item(id);
    if (!item) {
        clearSelection();
        return;
    }
    if (m_selected && m_selected->id == item->id)
        return;
    m_selected = item;
    m_loadedDocument.reset();
    m_isLoadingContent = true;
    setCopySheetShown(false);
    showDetail();
    emit selectionChanged();
    // Comes last because the task runs at once up to its first wait: the loading state must
    // already be set, or it could overwrite a result that arrives without waiting.
    loadContent(*item, ++m_contentGeneration);
}

// Choosing A and then B starts requests 1 and 2; when A's content arrives, 1 no longer equals 2
// and it is dropped. The item is taken by value because the task outlives the call.
QCoro::Task<> ThemesAreaController::loadContent(ThemeFileItem item, quint64 generation)
{
    QPointer<ThemesAreaController> self(this);
    std::optional<ThemeDocument> document = co_await m_list->loadThemeContent(item, m_list->volumeURL());
    // The order matters: the counter is a member and may be read only once the controller is known
    // to exist.
    if (!self || generation != m_contentGeneration)
        co_return;
    m_loadedDocument = std::move(document);
    m_isLoadingContent = false;
    showDetail();
}

void ThemesAreaController::clearSelection()
{
    // Makes any content still being read arrive too late to fill the emptied detail.
    ++m_contentGeneration;
    setCopySheetShown(false);
    if (m_libraryPicker)
        cancelSaveToLibrary();
    const bool had = m_selected.has_value();
    m_selected.reset();
    m_loadedDocument.reset();
    m_isLoadingContent = false;
    showDetail();
    if (had)
        emit selectionChanged();
}

void ThemesAreaController::chooseStorage(const QString& storage)
{
    const std::optional<ThemeStorageLocation> location = fromRawValue<ThemeStorageLocation>(storage);
    if (!location || (*location == ThemeStorageLocation::sdCard && !isSDCardAvailable()))
        return;
    // The choice belongs to the storage being left. The new storage is set before the listing
    // starts, since the listing covers the storage shown. Choosing the current storage again also
    // clears the choice and lists anew.
    clearSelection();
    m_list->setStorageLocation(*location);
    m_list->loadThemes();
}

void ThemesAreaController::reload()
{
    m_list->loadThemes();
}

void ThemesAreaController::setCopySheetShown(bool shown)
{
    if (m_showCopySheet == shown)
        return;
    m_showCopySheet = shown;
    emit sheetsChanged();
}

void ThemesAreaController::dismissCopySheet()
{
    setCopySheetShown(false);
}

// The sheet closes whatever the input. Only a blank name, an unknown storage or a missing document
// stops here quietly; a name the list refuses comes back from runCopy() as an alert.
void ThemesAreaController::copyTheme(const QString& name, const QString& storage)
{
    const QString trimmed = name.trimmed();
    const std::optional<ThemeStorageLocation> location = fromRawValue<ThemeStorageLocation>(storage);
    setCopySheetShown(false);
    if (trimmed.isEmpty() || !location || !m_loadedDocument)
        return;
    runCopy(*m_loadedDocument, trimmed, *location);
}

// Works on its own copy of the document, so choosing another theme meanwhile neither changes nor
// stops the copy.
QCoro::Task<> ThemesAreaController::runCopy(ThemeDocument document, QString name, ThemeStorageLocation storage)
{
    QPointer<ThemesAreaController> self(this);
    // Both texts are filled in by one arg() call, so a theme name that contains "%2" is shown as
    // typed.
    m_copyProgress = QStringLiteral("Copying \"%1\" to the %2...")
                         .arg(name,
                             storage == ThemeStorageLocation::sdCard ? QStringLiteral("SD card")
                                                                     : QStringLiteral("internal storage"));
    emit copyProgressChanged();
    // Held until after the wait so that the progress text is cleared on success and failure alike,
    // before an alert appears.
    QString failure;
    try {
        co_await m_list->copyTheme(document, name, storage, m_list->volumeURL());
    } catch (...) {
        failure = errorDescription(std::current_exception());
    }
    if (!self)
        co_return;
    m_copyProgress.clear();
    emit copyProgressChanged();
    if (!failure.isEmpty())
        setAlert(QStringLiteral("Copy Failed"), failure);
}

void ThemesAreaController::saveToLibrary(const QStringList& folderPath)
{
    // Closes the picker first, so it goes away on failure too. `folderPath` stays usable even if
    // the picker owns it, as the deletion is deferred.
    cancelSaveToLibrary();
    if (!m_selected || !m_loadedDocument)
        return;
    QString failure;
    const std::optional<QString> folder = LibraryFolders::folderInside(m_libraryRoot, folderPath);
    // A folder that does not resolve and a file name that does not fit inside it both leave `path`
    // empty, and so give the same message. The file is named after the listed item.
    const std::optional<QString> path
        = folder ? joinInside(*folder, m_selected->name + QStringLiteral(".kmtf")) : std::nullopt;
    if (!path)
        failure = QStringLiteral("\"%1\" cannot be saved into that folder.").arg(m_selected->name);
    else if (const std::optional<QString> written = writeFileAtomically(*path, ThemeFileParser::write(*m_loadedDocument)))
        failure = *written;
    if (!failure.isEmpty()) {
        printLine(QStringLiteral("[Theme] Save to Library failed: ") + failure);
        setAlert(QStringLiteral("Save to Library Failed"), failure);
        return;
    }
    // `folder` has a value here, because without one `path` would be empty and the failure branch
    // would have returned.
    emit savedToLibrary(*folder);
}

// The pointer is cleared at once although the object lives until the event loop deletes it, so
// sheetsChanged listeners already find no picker and a second call does nothing.
void ThemesAreaController::cancelSaveToLibrary()
{
    if (!m_libraryPicker)
        return;
    m_libraryPicker->deleteLater();
    m_libraryPicker = nullptr;
    emit sheetsChanged();
}

// There is one alert at a time: a new one replaces the old, and an empty text means none is shown.
void ThemesAreaController::setAlert(const QString& title, const QString& text)
{
    m_alertTitle = title;
    m_alertText = text;
    emit alertChanged();
}

void ThemesAreaController::dismissAlert()
{
    if (m_alertText.isEmpty())
        return;
    setAlert(QString(), QString());
}

QUrl ThemesAreaController::screen() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/Themes/ThemesArea.qml"));
}

QUrl ThemesAreaController::columnScreen() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/Themes/ThemeDetailColumn.qml"));
}

QUrl ThemesAreaController::windowSheets() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/Themes/ThemesWindowSheets.qml"));
}

void ThemesAreaController::registerSteps(AreaStepRegistry& registry)
{
    registry.addStepHandler(AreaStep::clearSelectedTheme, [this] { clearSelection(); });
    // The choice is dropped before the list turns to the new source. Listing is left to
    // loadFinished or shownChanged().
    registry.addSourceChangeHandler(SourceChangeStep::clearThemes, [this] {
        clearSelection();
        followSource();
    });
}

// Runs for hiding as well, which needs no work; each showing takes the current source and lists
// again.
void ThemesAreaController::shownChanged()
{
    if (!isShown())
        return;
    followSource();
    m_list->loadThemes();
}

} // namespace wl
