/*
 * Joins the library's theme list, the theme detail column and the trip list's device into one
 * area. Selection and loading signals of the themes model run into followSelection(), which fills
 * the detail, while folder commands reach that model through the hooks made in setUp().
 * Duplicating and saving on the device each keep their own sheet state, announced by
 * duplicateChanged and saveOnDeviceChanged, and run as coroutines that check after the wait
 * whether the controller still exists. Saving on a device stays disabled until setTripList() has
 * given a list.
 */
#include "screens/themes/LibraryThemesAreaController.h"

#include "device/DeviceErrorReason.h"
#include "device/GarminDeviceServiceError.h"
#include "model/TripSource.h"
#include "platform/SafePath.h"
#include "screens/libraryfolders/LibraryFolders.h"
#include "screens/trips/NavigatorSource.h"
#include "screens/trips/TripListViewModel.h"

#include <QDir>
#include <QFileInfo>

namespace wl {

namespace {

// The chosen file copied into the library off the GUI thread; a refusal is said in the area.
QCoro::Task<> runImport(QPointer<LibraryThemesAreaViewModel> themes, QString path)
{
    QString failure;
    try {
        co_await themes->importTheme(path);
    } catch (const std::exception& error) {
        failure = QString::fromStdString(error.what());
    }
    // The view model may have gone while the import was awaited, so the pointer is tested again
    // before the message is set.
    if (themes && !failure.isEmpty())
        themes->setErrorMessage(failure);
}

} // namespace

LibraryThemesAreaController::LibraryThemesAreaController(QObject* parent)
    : LibraryThemesAreaController(nullptr, parent)
{
}

LibraryThemesAreaController::LibraryThemesAreaController(LibraryThemesAreaViewModel* themes, QObject* parent)
    : AreaController(parent)
    , m_themes(themes)
    , m_detail(new ThemeDetailViewModel(this))
{
    // Has to exist before setUp(), which connects to its signals and copies the pointer into the
    // hooks.
    if (!m_themes)
        m_themes = new LibraryThemesAreaViewModel(QString(), this);
    m_themes->setObjectName(QStringLiteral("libraryThemesAreaViewModel"));
    m_detail->setObjectName(QStringLiteral("libraryThemeDetailViewModel"));
    setUp();
}

void LibraryThemesAreaController::setUp()
{
    // The lambdas below capture this guarded pointer, because a view model passed in from outside
    // may be destroyed before the detail and the commands that call them.
    QPointer<LibraryThemesAreaViewModel> themes = m_themes;
    m_detail->setOffersCopy(true);
    m_detail->setPlaceName(QStringLiteral("Library"));
    m_detail->setSaveOperation([themes](ThemeDocument document, ThemeFileItem item) -> QCoro::Task<void> {
        if (!themes || !item.fileURL)
            throw std::runtime_error("The theme file is no longer in the library.");
        themes->saveDocumentToFile(document, item.fileURL->toLocalFile());
        // Nothing is awaited here. The co_return makes the lambda a coroutine, so a thrown error
        // is kept in the returned task and reaches whoever awaits it, instead of leaving the call
        // itself. The hooks below use the same form.
        co_return;
    });
    connect(m_detail, &ThemeDetailViewModel::closeRequested, this, [themes] {
        if (themes)
            themes->clearSelection();
    });
    connect(m_detail, &ThemeDetailViewModel::copyRequested, this, &LibraryThemesAreaController::presentDuplicate);
    // Selection, document and loading flag change at different moments. All three signals lead to
    // one slot that reads the whole state again, so the detail does not depend on which comes
    // first.
    connect(m_themes, &LibraryThemesAreaViewModel::selectedItemChanged, this, &LibraryThemesAreaController::followSelection);
    connect(m_themes, &LibraryThemesAreaViewModel::loadedDocumentChanged, this, &LibraryThemesAreaController::followSelection);
    connect(m_themes, &LibraryThemesAreaViewModel::isLoadingContentChanged, this, &LibraryThemesAreaController::followSelection);

    LibraryFolderCommands::Hooks hooks;
    hooks.isBusy = [themes] { return themes && themes->isLoadingContent(); };
    hooks.selectedEntry = [themes]() -> std::optional<LibraryDeleteTarget> {
        if (!themes || !themes->selectedItem())
            return std::nullopt;
        const LibraryThemeItem& item = *themes->selectedItem();
        const auto kind = item.kind() == LibraryThemeItem::Kind::folder ? LibraryDeleteTarget::Kind::folder
                                                                       : LibraryDeleteTarget::Kind::file;
        // The folder travels with the target so that deleteEntry can compare it with the folder
        // shown when the deletion is carried out.
        const std::optional<QString> folder = themes->currentFolder();
        if (!folder)
            return std::nullopt;
        return LibraryDeleteTarget { kind, item.name(), *folder };
    };
    hooks.canSaveOnDevice = [this] { return canSaveOnDevice(); };
    hooks.saveOnDevice = [this] { presentSaveOnDevice(); };
    // An empty text means that nothing is running.
    hooks.busyText = [this] { return m_isSavingOnDevice ? QStringLiteral("Saving to Device...") : QString(); };
    hooks.createFolder = [themes](QString name) -> QCoro::Task<void> {
        if (themes)
            themes->createFolder(name);
        co_return;
    };
    hooks.deleteEntry = [themes](LibraryDeleteTarget target) -> QCoro::Task<void> {
        if (!themes)
            co_return;
        // The entry the alert was raised for, in the folder it was raised in.
        if (target.parentFolder != themes->currentFolder())
            throw std::runtime_error("The folder shown has changed. Select the item again.");
        // Rebuilt from the target's kind and name rather than taken from the selection, which may
        // have moved since the alert was raised.
        themes->deleteItem(target.kind == LibraryDeleteTarget::Kind::folder ? LibraryThemeItem::folder(target.name)
                                                                            : LibraryThemeItem::file(target.name));
        co_return;
    };
    // The hooks are moved from here on, so each one must be set above this line. The connections
    // below and setTripList() need m_commands to exist.
    m_commands = new LibraryFolderCommands(std::move(hooks), this);
    m_commands->follow(m_themes);
    // "Save on Device" is disabled, and the toolbar says it runs, from its start to its end.
    connect(this, &LibraryThemesAreaController::saveOnDeviceChanged, m_commands, &AreaCommands::commandsChanged);
    connect(m_themes, &LibraryThemesAreaViewModel::selectedItemChanged, m_commands, &AreaCommands::commandsChanged);
    // A refused or failed "New Folder" is told by the prompt's own alert; a failed delete has
    // no alert of its own and goes to the area's "Error" alert.
    connect(m_commands->deletion(), &DeleteConfirmationViewModel::deletionFinished, this, [this](bool ok) {
        if (!ok && m_themes)
            m_themes->setErrorMessage(m_commands->deletion()->errorMessage());
    });
}

void LibraryThemesAreaController::setTripList(TripListViewModel* tripList)
{
    m_tripList = tripList;
    if (!tripList)
        return;
    // Whether saving is possible, and whether a card can be chosen, depends on the trip list's
    // active source and last scanned device. Both changes are passed on as saveOnDeviceChanged,
    // which setUp() has also tied to commandsChanged.
    m_commands->follow(tripList);
    connect(tripList, &TripListViewModel::activeSourceChanged, this, &LibraryThemesAreaController::saveOnDeviceChanged);
    connect(tripList, &TripListViewModel::loadFinished, this, &LibraryThemesAreaController::saveOnDeviceChanged);
}

void LibraryThemesAreaController::followSelection()
{
    const std::optional<QString> path = m_themes ? m_themes->selectedFilePath() : std::nullopt;
    // True also when no file is selected. It stays false when only the document or the loading
    // flag of the same file changed, and m_shownFile is then left as it is.
    const bool otherFile = !path || !m_shownFile || m_shownFile->fileURL != QUrl::fromLocalFile(*path);
    if (!path) {
        m_shownFile.reset();
    } else if (otherFile) {
        ThemeFileItem item;
        // Drops the five characters of the extension, so "Alpine.kmtf" is shown as "Alpine". The
        // minimum is needed because chopped() must not be asked for more characters than the name
        // has.
        item.name = m_themes->selectedItem()->name().chopped(std::min<qsizetype>(5, m_themes->selectedItem()->name().size()));
        item.fileURL = QUrl::fromLocalFile(*path);
        item.storageLocation = ThemeStorageLocation::internalStorage;
        m_shownFile = item;
    }
    // Called even for an unchanged file, since its document may have just arrived or its loading
    // ended.
    m_detail->show(m_shownFile, m_shownFile ? m_themes->loadedDocument() : std::nullopt,
        m_shownFile && m_themes->isLoadingContent());
    // The duplicate sheet belongs to the theme it was opened for, so another selection, or none,
    // closes it; a mere reload of the same file does not.
    if (otherFile && m_duplicateFileName)
        dismissDuplicate();
    emit selectionChanged();
}

QString LibraryThemesAreaController::duplicateDefaultName() const
{
    QString base = duplicateFileName();
    // "Alpine.kmtf" gives "Alpine Copy": the extension goes first, so that the added word does not
    // land behind it.
    if (base.endsWith(QStringLiteral(".kmtf")))
        base.chop(5);
    return base + QStringLiteral(" Copy");
}

QString LibraryThemesAreaController::duplicateDestination() const
{
    // A target path of Europe, Alps reads "Themes / Europe / Alps"; an empty path, the top folder,
    // reads just "Themes".
    return (QStringList { QStringLiteral("Themes") } + m_duplicateTargetPath).join(QStringLiteral(" / "));
}

void LibraryThemesAreaController::presentDuplicate()
{
    // Only a file can be duplicated; with a folder or nothing selected the request is ignored.
    if (!m_themes || !m_themes->selectedItem() || m_themes->selectedItem()->kind() != LibraryThemeItem::Kind::file)
        return;
    // This optional also marks the sheet as open: it is set here, reset in dismissDuplicate(), and
    // tested by the other duplicate methods. The target starts as the folder now shown.
    m_duplicateFileName = m_themes->selectedItem()->name();
    m_duplicateTargetPath = m_themes->currentPath();
    m_duplicateError.clear();
    emit duplicateChanged();
}

void LibraryThemesAreaController::dismissDuplicate()
{
    // Closes a folder picker still open above the sheet, so that none is left behind without a
    // sheet to return its choice to.
    duplicateFolderCancelled();
    m_duplicateFileName.reset();
    m_duplicateError.clear();
    emit duplicateChanged();
}

void LibraryThemesAreaController::chooseDuplicateFolder()
{
    // One picker at a time, and only while the sheet is open.
    if (!m_duplicateFileName || m_duplicatePicker || !m_themes)
        return;
    m_duplicatePicker = new LibraryFolderPickerViewModel(LibraryFolderPickerArea::themes, m_themes->rootPath(), this);
    m_duplicatePicker->setObjectName(QStringLiteral("themeDuplicatePicker"));
    emit duplicateChanged();
}

void LibraryThemesAreaController::duplicateFolderChosen(const QStringList& path)
{
    // Stored before the picker is closed, because closing it already emits duplicateChanged and
    // the view should read the new target then.
    m_duplicateTargetPath = path;
    duplicateFolderCancelled();
    emit duplicateChanged();
}

void LibraryThemesAreaController::duplicateFolderCancelled()
{
    if (!m_duplicatePicker)
        return;
    // Deleted later, from the event loop, because the picker's own code may still be running when
    // this is called. Clearing the pointer at once lets chooseDuplicateFolder() open a new one.
    m_duplicatePicker->deleteLater();
    m_duplicatePicker = nullptr;
    emit duplicateChanged();
}

void LibraryThemesAreaController::duplicate(const QString& name)
{
    const QString trimmed = NameDialogViewModel::trimmedName(name);
    // A name of blanks only is refused. While a copy is running, a second one is refused too, even
    // if the sheet was closed and opened again.
    if (!m_duplicateFileName || trimmed.isEmpty() || !m_themes || m_isDuplicating)
        return;
    // Passed by value into the coroutine, since closing the sheet or choosing another folder
    // changes these members while the copy is awaited.
    runDuplicate(*m_duplicateFileName, trimmed, m_duplicateTargetPath);
}

QCoro::Task<> LibraryThemesAreaController::runDuplicate(QString fileName, QString name, QStringList targetPath)
{
    QPointer<LibraryThemesAreaController> self(this);
    m_isDuplicating = true;
    QString failure;
    try {
        co_await m_themes->duplicateTheme(fileName, name, targetPath);
    } catch (const std::exception& error) {
        failure = QString::fromStdString(error.what());
    }
    // No member may be touched before this test, as the controller can be destroyed during the
    // wait.
    if (!self)
        co_return;
    m_isDuplicating = false;
    // The sheet was closed meanwhile, or opened for another theme: what it shows is not this copy's.
    if (m_duplicateFileName != fileName)
        co_return;
    // A failure leaves the sheet open with its message, so the user can change the name or folder
    // and try again; success closes it.
    if (!failure.isEmpty()) {
        m_duplicateError = failure;
        emit duplicateChanged();
        co_return;
    }
    dismissDuplicate();
}

bool LibraryThemesAreaController::isSDCardAvailable() const
{
    // A card is taken to be present when the last scanned device reports more than one storage:
    // one gives false, two give true.
    return m_tripList && m_tripList->lastScannedDevice() && m_tripList->lastScannedDevice()->storageInfo().size() > 1;
}

bool LibraryThemesAreaController::canSaveOnDevice() const
{
    return m_tripList && isNavigatorSource(m_tripList->activeSource()) && m_themes && m_themes->selectedFilePath().has_value()
        && !m_isSavingOnDevice;
}

void LibraryThemesAreaController::presentSaveOnDevice()
{
    if (!canSaveOnDevice())
        return;
    // Each opening starts from the internal storage; the choice made last time is not kept.
    m_saveOnDeviceStorage = ThemeStorageLocation::internalStorage;
    m_showSaveOnDevicePopover = true;
    emit saveOnDeviceChanged();
}

void LibraryThemesAreaController::dismissSaveOnDevice()
{
    if (!m_showSaveOnDevicePopover)
        return;
    m_showSaveOnDevicePopover = false;
    emit saveOnDeviceChanged();
}

void LibraryThemesAreaController::setThemesSaveOnDeviceStorage(const QString& storage)
{
    const std::optional<ThemeStorageLocation> location = fromRawValue<ThemeStorageLocation>(storage);
    // Ignored are a text that names no storage, the storage already chosen, and the card when the
    // device has none. The popover then keeps its present choice and no signal is sent.
    if (!location || *location == m_saveOnDeviceStorage
        || (*location == ThemeStorageLocation::sdCard && !isSDCardAvailable()))
        return;
    m_saveOnDeviceStorage = *location;
    emit saveOnDeviceChanged();
}

void LibraryThemesAreaController::saveOnDevice()
{
    if (!m_showSaveOnDevicePopover)
        return;
    // The popover closes first and the conditions are then tested again, because the source or the
    // selected theme may have changed while it was open.
    dismissSaveOnDevice();
    if (!canSaveOnDevice())
        return;
    // A card chosen while the navigator had one, gone since: the internal storage.
    runSaveOnDevice(m_saveOnDeviceStorage == ThemeStorageLocation::sdCard && !isSDCardAvailable()
            ? ThemeStorageLocation::internalStorage
            : m_saveOnDeviceStorage);
}

QCoro::Task<> LibraryThemesAreaController::runSaveOnDevice(ThemeStorageLocation storage)
{
    QPointer<LibraryThemesAreaController> self(this);
    // Copied before the wait, so a change of source meanwhile does not alter where this save goes.
    // Only a volume source supplies a path; for other kinds volume stays empty.
    const std::optional<TripSource> source = m_tripList->activeSource();
    std::optional<QUrl> volume;
    if (source && source->kind() == TripSource::Kind::volume)
        volume = source->path();
    // Set and announced before the wait: canSaveOnDevice() is false from here on, so a second save
    // cannot start.
    m_isSavingOnDevice = true;
    emit saveOnDeviceChanged();
    QString result = QStringLiteral("Theme file saved to device.");
    bool navigatorGone = false;
    try {
        co_await m_themes->uploadToDevice(storage, volume, m_tripList->acceptedDeviceSerial());
    } catch (...) {
        // The current exception exists only inside this handler, so both the text and the question
        // whether the navigator is gone are settled here and used after the wait. Catching
        // everything also gives an error not derived from std::exception a result text.
        result = QStringLiteral("Save failed: ") + errorDescription(std::current_exception());
        navigatorGone = tellsNavigatorGone(std::current_exception());
    }
    if (!self)
        co_return;
    m_isSavingOnDevice = false;
    m_saveOnDeviceResult = result;
    // The result tells the pull: it is the one alert the window shows of it.
    if (navigatorGone && m_tripList)
        m_tripList->disconnectionTold();
    emit saveOnDeviceChanged();
    emit m_commands->commandsChanged();
}

void LibraryThemesAreaController::clearSaveOnDeviceResult()
{
    // An empty text stands for no result to show, so clearing it twice sends no second signal.
    if (m_saveOnDeviceResult.isEmpty())
        return;
    m_saveOnDeviceResult.clear();
    emit saveOnDeviceChanged();
}

void LibraryThemesAreaController::importTheme()
{
    FileChooser* chooser = m_chooser.get();
    if (!chooser || !m_themes)
        return;
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::openFile;
    request.title = QStringLiteral("Select a .kmtf theme file to import");
    request.nameFilters = { QStringLiteral("Theme files (*.kmtf *.KMTF)") };
    // The chooser may answer long after this method has returned, so the callback holds a guarded
    // pointer instead of the controller.
    QPointer<LibraryThemesAreaViewModel> themes = m_themes;
    chooser->choose(request, [themes](std::optional<QUrl> chosen) {
        // A dismissed chooser passes no URL, and the library is left as it is.
        if (themes && chosen)
            runImport(themes, chosen->toLocalFile());
    });
}

QUrl LibraryThemesAreaController::screen() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/Themes/LibraryThemesAreaContentView.qml"));
}

QUrl LibraryThemesAreaController::columnScreen() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/Themes/ThemeDetailColumn.qml"));
}

QUrl LibraryThemesAreaController::windowSheets() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/Themes/LibraryThemesWindowSheets.qml"));
}

void LibraryThemesAreaController::registerSteps(AreaStepRegistry& registry)
{
    registry.addStepHandler(AreaStep::clearLibraryThemeSelection, [this] {
        // Clearing goes through the themes model, whose selectedItemChanged then brings the detail
        // up to date by way of followSelection().
        if (m_themes)
            m_themes->clearSelection();
    });
}

void LibraryThemesAreaController::shownChanged()
{
    // The listing is read again on each showing. Leaving the area closes the popover and the
    // duplicate sheet but does not stop a running copy: runDuplicate() then finds no file name set
    // and ends without touching the sheet.
    if (isShown()) {
        m_themes->refreshListing();
    } else {
        dismissSaveOnDevice();
        dismissDuplicate();
    }
}

} // namespace wl
