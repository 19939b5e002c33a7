#include "screens/library/LibraryGPXAreaController.h"

#include "model/TripSource.h"
#include "screens/map/MapViewModel.h"
#include "screens/trips/NavigatorSource.h"
#include "screens/trips/TripListViewModel.h"

#include <QFileInfo>

namespace wl {

LibraryGPXAreaController::LibraryGPXAreaController(QObject* parent)
    : LibraryGPXAreaController(nullptr, parent)
{
}

LibraryGPXAreaController::LibraryGPXAreaController(LibraryGPXFilesViewModel* files, QObject* parent)
    : AreaController(parent)
    , m_files(files)
{
    if (!m_files)
        m_files = new LibraryGPXFilesViewModel(QString(), this);
    m_files->setObjectName(QStringLiteral("libraryGPXFilesViewModel"));
    m_toDevice = new LibraryGPXToDeviceViewModel(this);
    m_toDevice->setObjectName(QStringLiteral("libraryGPXToDeviceViewModel"));
    setUp();
}

void LibraryGPXAreaController::setUp()
{
    QPointer<LibraryGPXFilesViewModel> files = m_files;
    LibraryFolderCommands::Hooks hooks;
    hooks.isBusy = [files] { return files && files->isLoading(); };
    hooks.selectedEntries = [files]() -> QList<LibraryDeleteTarget> {
        QList<LibraryDeleteTarget> targets;
        const std::optional<QString> folder = files ? files->currentDirectory() : std::nullopt;
        if (!folder)
            return targets;
        for (const LibraryGPXItem& item : files->selectedItems()) {
            const auto kind = item.kind() == LibraryGPXItem::Kind::folder ? LibraryDeleteTarget::Kind::folder
                                                                          : LibraryDeleteTarget::Kind::file;
            targets.append({ kind, item.name(), *folder });
        }
        return targets;
    };
    hooks.canSaveOnDevice = [this] { return canSaveOnDevice(); };
    hooks.saveOnDevice = [this] { presentSaveOnDevice(); };
    hooks.createFolder = [files](QString name) -> QCoro::Task<void> {
        if (files)
            files->createFolder(name);
        co_return;
    };
    hooks.deleteEntry = [files](LibraryDeleteTarget target) -> QCoro::Task<void> {
        if (!files)
            co_return;
        // The entry the alert was raised for, in the folder it was raised in.
        if (target.parentFolder != files->currentDirectory())
            throw std::runtime_error("The folder shown has changed. Select the item again.");
        files->deleteItem(target.kind == LibraryDeleteTarget::Kind::folder ? LibraryGPXItem::folder(target.name)
                                                                           : LibraryGPXItem::file(target.name));
        co_return;
    };
    m_commands = new LibraryGPXCommands(m_files, std::move(hooks), this);
    connect(this, &LibraryGPXAreaController::saveSheetChanged, m_commands, &AreaCommands::commandsChanged);
    // A failed deletion is the area's error.
    connect(m_commands->deletion(), &DeleteConfirmationViewModel::deletionFinished, this, [this](bool ok) {
        if (!ok && m_files)
            m_files->setErrorMessage(m_commands->deletion()->errorMessage());
    });
    connect(m_toDevice, &LibraryGPXToDeviceViewModel::wroteToDevice, this, &LibraryGPXAreaController::showWrittenFiles);
    // One alert for the whole choice, naming every file that was refused and why.
    connect(m_files, &LibraryGPXFilesViewModel::importsRefused, this, [this](const QStringList& messages) {
        setImportError(messages.size() == 1
                ? messages.constFirst()
                : QStringLiteral("%1 files were not imported:\n\n%2").arg(messages.size()).arg(messages.join(u'\n')));
    });
    connect(m_files, &LibraryGPXFilesViewModel::selectedPreviewItemChanged, this, &AreaController::selectionChanged);
    connect(m_files, &LibraryGPXFilesViewModel::gpxPreviewChanged, this, &AreaController::selectionChanged);
    // Only the file of the "Save on Device" sheet matters to it (and the toolbar): the other
    // files' results, thousands in a large folder, change nothing there.
    connect(m_files, &LibraryGPXFilesViewModel::contentTypesChanged, this, [this](const QString& path) {
        if (path == m_savePath)
            emit saveSheetChanged();
    });
}

void LibraryGPXAreaController::setMapViewModel(MapViewModel* map)
{
    m_files->setMapViewModel(map);
}

void LibraryGPXAreaController::setTripList(TripListViewModel* tripList)
{
    m_tripList = tripList;
    if (!tripList)
        return;
    m_commands->follow(tripList);
    connect(tripList, &TripListViewModel::activeSourceChanged, this, &LibraryGPXAreaController::saveSheetChanged);
    connect(tripList, &TripListViewModel::folderFlagsChanged, this, &LibraryGPXAreaController::saveSheetChanged);
}

void LibraryGPXAreaController::setFileChooser(QObject* chooser)
{
    if (m_chooser.object() == chooser)
        return;
    m_chooser.set(chooser);
    emit fileChooserChanged();
}

void LibraryGPXAreaController::importGPXFiles()
{
    FileChooser* chooser = m_chooser.get();
    if (!chooser || !m_files || m_files->isLoading())
        return;
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::openFiles;
    request.title = QStringLiteral("Import GPX File");
    request.nameFilters = { QStringLiteral("GPX files (*.gpx *.GPX)") };
    QPointer<LibraryGPXFilesViewModel> files = m_files;
    chooser->chooseFiles(request, [files](QList<QUrl> chosen) {
        if (files && !chosen.isEmpty())
            files->importFiles(chosen);
    });
}

void LibraryGPXAreaController::setImportError(const QString& text)
{
    if (m_importError == text)
        return;
    m_importError = text;
    emit importErrorChanged();
}

bool LibraryGPXAreaController::isSDCardAvailable() const
{
    return m_tripList && m_tripList->lastScannedDevice() && m_tripList->lastScannedDevice()->storageInfo().size() > 1;
}

bool LibraryGPXAreaController::isSystemFolderAvailable() const
{
    return m_tripList && m_tripList->isSystemFolderAvailable();
}

std::optional<GarminDeviceIdentity> LibraryGPXAreaController::deviceIdentity() const
{
    if (!m_tripList)
        return std::nullopt;
    // The recorded identity is looked up in the stored device data once and then kept as the
    // trips model's, as opening a trip does, instead of reading the store on every binding.
    if (!m_tripList->detectedDeviceIdentity())
        m_tripList->setDetectedDeviceIdentity(m_tripList->recordDevice());
    return m_tripList->detectedDeviceIdentity();
}

bool LibraryGPXAreaController::canUseCustomFolder() const
{
    // The zumo XT keeps its GPX files in its own folder only. The navigator's model comes
    // from its identity (a mounted volume's too), else from its scan over MTP.
    if (const std::optional<GarminDeviceIdentity> identity = deviceIdentity())
        return identity->detectedType != GarminDeviceType::zumoXT;
    if (!m_tripList || !m_tripList->lastScannedDevice())
        return false;
    const QString model = m_tripList->lastScannedDevice()->model();
    return model.contains(QStringLiteral("XT2"), Qt::CaseInsensitive)
        || model.contains(QStringLiteral("XT3"), Qt::CaseInsensitive);
}

bool LibraryGPXAreaController::hasRoutes() const
{
    return m_files && m_files->contentTypeMap().value(m_savePath).hasRoutes;
}

bool LibraryGPXAreaController::canSaveOnDevice() const
{
    return m_tripList && isNavigatorSource(m_tripList->activeSource()) && m_files && m_files->selectedFilePath().has_value();
}

void LibraryGPXAreaController::presentSaveOnDevice()
{
    std::optional<QString> path = m_files ? m_files->selectedFilePath() : std::nullopt;
    if (!path || !canSaveOnDevice())
        return;
    // The sheet shows one transfer and its outcome: while one runs (its sheet closed
    // meanwhile), the sheet comes back for that file, so its outcome is never read as that
    // of another file.
    if (m_toDevice->isTransferring())
        path = m_toDevice->transferFilePath();
    else
        m_toDevice->clearTransferResult();
    m_savePath = *path;
    m_saveFileName = QFileInfo(*path).fileName();
    m_showSaveSheet = true;
    emit saveSheetChanged();
}

void LibraryGPXAreaController::dismissSaveOnDevice()
{
    if (!m_showSaveSheet)
        return;
    m_showSaveSheet = false;
    emit saveSheetChanged();
}

void LibraryGPXAreaController::startTransfer(
    bool sdCard, bool customFolder, const QString& folderName, bool generateTrips)
{
    if (m_toDevice->isTransferring() || m_savePath.isEmpty() || !m_tripList)
        return;
    LibraryGPXTransferOptions options;
    options.storageTarget = sdCard && isSDCardAvailable() ? StorageTarget::sdCard : StorageTarget::internalStorage;
    if (customFolder && canUseCustomFolder())
        options.folderMode = GPXDestinationSettings::FolderMode::custom(folderName);
    options.generateTripFile = generateTrips && hasRoutes() && isSystemFolderAvailable();
    std::optional<QString> volume;
    const std::optional<TripSource>& source = m_tripList->activeSource();
    if (source && source->kind() == TripSource::Kind::volume)
        volume = source->path().toLocalFile();
    const std::optional<QString> serial = m_tripList->acceptedDeviceSerial();
    m_transferSource = source;
    runTransfer(m_toDevice->transfer(
        { m_savePath, m_files->rootPath() }, options, volume, deviceIdentity(), isSystemFolderAvailable(), serial));
}

QCoro::Task<> LibraryGPXAreaController::runTransfer(QCoro::Task<> transfer)
{
    QPointer<LibraryGPXAreaController> self(this);
    co_await std::move(transfer);
    // The transfer's result tells the pull: it is the one alert the window shows of it.
    if (self && m_toDevice->lastTransferLostNavigator() && m_tripList)
        m_tripList->disconnectionTold();
}

void LibraryGPXAreaController::showWrittenFiles()
{
    // The trips of the navigator the files went onto show them, without "Refresh Device"; a
    // source changed meanwhile has been listed afresh by its own load.
    if (m_tripList && m_transferSource && m_tripList->activeSource() == m_transferSource && !m_tripList->isLoading())
        m_tripList->refresh();
}

QUrl LibraryGPXAreaController::screen() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/Library/LibraryGPXFilesAreaView.qml"));
}

QUrl LibraryGPXAreaController::detailContent() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/Library/LibraryGPXDetailPane.qml"));
}

QUrl LibraryGPXAreaController::windowSheets() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/Library/LibraryGPXWindowSheets.qml"));
}

bool LibraryGPXAreaController::hasSelection() const
{
    return m_files->hasPreview() && m_files->selectedPreviewItem().has_value();
}

QString LibraryGPXAreaController::selectionKey() const
{
    return hasSelection() ? m_files->selectedPreviewItemId() : QString();
}

void LibraryGPXAreaController::registerSteps(AreaStepRegistry& registry)
{
    registry.addStepHandler(AreaStep::clearLibraryGPXPreview, [this] { m_files->clearPreview(); });
    // A new source clears the map of the navigator's items; the file this area shows stays
    // selected, so it stays drawn. The window's own clearing runs first.
    registry.addSourceChangeHandler(SourceChangeStep::clearMap, [this] {
        if (isShown())
            m_files->redrawOnMap();
    });
}

void LibraryGPXAreaController::shownChanged()
{
    // The folder is listed afresh each time the area is shown, and the file still selected
    // there is drawn on the map again.
    if (isShown()) {
        (void)m_files->reload();
        m_files->redrawOnMap();
    } else
        dismissSaveOnDevice();
}

} // namespace wl
