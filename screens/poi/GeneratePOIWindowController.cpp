/*
 * Turns session state into the strings and flags the window shows, and turns presses and choices
 * into calls on the session or its model. What it keeps itself is small: the open symbol picker's
 * context, the bulk distance text, the discard question and the last asset request presented. The
 * model's change signal is passed on as this object's own, so views refresh when the model reports
 * a write. Picker and toggle choices are posted to the event loop, while text, resets and
 * dismissals go through at once. File panels answer through callbacks holding a guarded model
 * pointer. Closing runs requestClose first, then closeWindow.
 */
#include "screens/poi/GeneratePOIWindowController.h"

#include "model/GeneratePOISession.h"
#include "screens/import/SymbolReferenceLookup.h"
#include "screens/import/WaypointStepViewModel.h"
#include "screens/libraryfolders/LibraryFolderPickerViewModel.h"
#include "screens/poi/GeneratePOIEntryTable.h"
#include "screens/poi/GeneratePOIWindowViewModel.h"

#include <QFileInfo>
#include <QTimer>

namespace wl {

namespace {

bool allOf(const QList<GeneratePOIEntry>& rows, bool (*test)(const GeneratePOIEntry&))
{
    // std::all_of is true for an empty list, so the emptiness test comes first; without it a table
    // with no visible rows would offer "Deselect All".
    return !rows.isEmpty() && std::all_of(rows.cbegin(), rows.cend(), test);
}

} // namespace

GeneratePOIWindowController::GeneratePOIWindowController(GeneratePOIWindowViewModel* model, QObject* parent)
    : QObject(parent)
    , m_model(model)
{
    init(QString());
}

GeneratePOIWindowController::GeneratePOIWindowController(
    GeneratePOIWindowViewModel* model, QString libraryPOIRoot, QObject* parent)
    : QObject(parent)
    , m_model(model)
{
    init(std::move(libraryPOIRoot));
}

// Both constructors end here. The model must exist already, since its session is used for the
// connections, and the symbol lookup is made before the table because the table takes it.
void GeneratePOIWindowController::init(QString libraryPOIRoot)
{
    m_libraryPOIRoot = std::move(libraryPOIRoot);
    m_symbols = std::make_shared<SymbolReferenceLookup>();
    m_table = std::make_unique<GeneratePOIEntryTable>(m_model, m_symbols);
    connect(m_model, &GeneratePOIWindowViewModel::changed, this, &GeneratePOIWindowController::changed);
    // The folder panel works on the request the alert presented, even once the alert has
    // closed and cleared it.
    connect(m_model->session(), &GeneratePOISession::assetAccessRequestChanged, this, [this] {
        // Only a present request is copied. When the session clears its own, the last copy stays
        // for chooseAssetFolder to use.
        if (const auto& request = m_model->session()->assetAccessRequest())
            m_presentedAssetRequest = *request;
    });
    // A navigator that goes away while the window writes to it: the library takes its place.
    connect(m_model->session(), &GeneratePOISession::isDeviceConnectedChanged, this, [this] {
        GeneratePOISession* session = m_model->session();
        // Only a device target is moved; nothing here switches back when a navigator is connected
        // again.
        if (!session->isDeviceConnected() && session->target() == GeneratePOITarget::device)
            session->setTarget(GeneratePOITarget::library);
    });
}

GeneratePOIWindowController::~GeneratePOIWindowController() = default;

template <typename Write> void GeneratePOIWindowController::later(Write write)
{
    // A zero timer runs the write once control is back in the event loop. With this object as
    // context the call is dropped if the controller is destroyed first, and the guarded pointers
    // cover a model that has gone. The session is looked up when the write runs, not when it is
    // posted.
    QTimer::singleShot(0, this, [self = QPointer<GeneratePOIWindowController>(this), write = std::move(write)] {
        if (self && self->m_model)
            write(*self->m_model->session());
    });
}

LibraryFolderPickerViewModel* GeneratePOIWindowController::libraryFolderPicker()
{
    // Made on first use and then kept, so the property stays constant as declared. The root folder
    // is read only at that moment, so changing it later would have no effect.
    if (!m_folderPicker)
        m_folderPicker = std::make_unique<LibraryFolderPickerViewModel>(LibraryFolderPickerArea::poi, m_libraryPOIRoot);
    return m_folderPicker.get();
}

void GeneratePOIWindowController::setFileChooser(QObject* chooser)
{
    // Setting the same chooser again ends here, without a signal.
    if (chooser == m_chooser.object())
        return;
    m_chooser.set(chooser);
    // The table opens panels through the same chooser, so it gets the new one before the change is
    // announced.
    m_table->setFileChooser(m_chooser.get(), m_chooser.object());
    emit changed();
}

// ---- Properties ----

bool GeneratePOIWindowController::hasSource() const
{
    return m_model->session()->sourceFileURL().has_value();
}

QString GeneratePOIWindowController::sourceFileName() const
{
    const auto& url = m_model->session()->sourceFileURL();
    return url ? url->fileName() : QString();
}

bool GeneratePOIWindowController::isLoadingFile() const
{
    return m_model->session()->isLoadingFile();
}

QString GeneratePOIWindowController::target() const
{
    return m_model->session()->target() == GeneratePOITarget::device ? QStringLiteral("device")
                                                                      : QStringLiteral("library");
}

void GeneratePOIWindowController::setTarget(const QString& target)
{
    // Text other than "device" counts as the library.
    const GeneratePOITarget value = target == u"device" ? GeneratePOITarget::device : GeneratePOITarget::library;
    later([value](GeneratePOISession& session) {
        // Without a navigator only the library can be written to.
        if (value == GeneratePOITarget::device && !session.isDeviceConnected())
            return;
        // Reached only if the navigator is still connected when the posted write runs, so one
        // unplugged after the choice leaves the target as it was.
        session.setTarget(value);
    });
}

QString GeneratePOIWindowController::targetCaption() const
{
    return m_model->session()->target() == GeneratePOITarget::library
        ? QStringLiteral("Writes a .wlpoi POI Package to the Library.")
        : QStringLiteral("Writes a .gpi file to the device.");
}

bool GeneratePOIWindowController::isDeviceConnected() const
{
    return m_model->session()->isDeviceConnected();
}

bool GeneratePOIWindowController::isSDCardAvailable() const
{
    return m_model->session()->isSDCardAvailable();
}

QString GeneratePOIWindowController::storage() const
{
    return m_model->session()->storage() == POIStorageLocation::sdCard ? QStringLiteral("sdCard")
                                                                       : QStringLiteral("internal");
}

void GeneratePOIWindowController::setStorage(const QString& storage)
{
    // Text other than "sdCard" counts as internal storage.
    const POIStorageLocation value
        = storage == u"sdCard" ? POIStorageLocation::sdCard : POIStorageLocation::internalStorage;
    later([value](GeneratePOISession& session) {
        // The card is tested when the write runs, not when the choice is made; without one the
        // storage setting stays unchanged.
        if (value == POIStorageLocation::sdCard && !session.isSDCardAvailable())
            return;
        session.setStorage(value);
    });
}

QString GeneratePOIWindowController::folderTitle() const
{
    // The path steps follow the fixed root name: a target of "Italy", "Alps" reads "POI / Italy /
    // Alps", and no target reads "POI".
    QStringList parts { QStringLiteral("POI") };
    parts.append(m_model->session()->libraryTargetFolder().value_or(QStringList()));
    return parts.join(QStringLiteral(" / "));
}

bool GeneratePOIWindowController::showsFolderReset() const
{
    // An absent path and an empty one both mean the POI folder itself. Both must count, because
    // resetLibraryFolder writes an empty list rather than clearing the value.
    return !m_model->session()->libraryTargetFolder().value_or(QStringList()).isEmpty();
}

QString GeneratePOIWindowController::fileType() const
{
    return m_model->session()->fileType() == POIFileType::tourGuide ? QStringLiteral("tourGuide")
                                                                    : QStringLiteral("standard");
}

void GeneratePOIWindowController::setFileType(const QString& type)
{
    const POIFileType value = type == u"tourGuide" ? POIFileType::tourGuide : POIFileType::standard;
    // Posted by hand because this write goes to the model, while the shared helper hands its
    // callback only the session.
    QTimer::singleShot(0, this, [self = QPointer<GeneratePOIWindowController>(this), value] {
        if (self && self->m_model)
            self->m_model->setFileType(value);
    });
}

QString GeneratePOIWindowController::categoryMode() const
{
    return m_model->session()->categoryMode() == POICategoryMode::perSymbolType ? QStringLiteral("perSymbolType")
                                                                                : QStringLiteral("named");
}

void GeneratePOIWindowController::setCategoryMode(const QString& mode)
{
    const POICategoryMode value = mode == u"perSymbolType" ? POICategoryMode::perSymbolType : POICategoryMode::named;
    later([value](GeneratePOISession& session) { session.setCategoryMode(value); });
}

QString GeneratePOIWindowController::categoryName() const
{
    return m_model->session()->categoryName();
}

void GeneratePOIWindowController::setCategoryName(const QString& name)
{
    // A text field writes at once.
    m_model->session()->setCategoryName(name);
}

bool GeneratePOIWindowController::autoGenerateTTS() const
{
    return m_model->session()->autoGenerateTTS();
}

void GeneratePOIWindowController::setAutoGenerateTTS(bool on)
{
    later([on](GeneratePOISession& session) { session.setAutoGenerateTTS(on); });
}

bool GeneratePOIWindowController::showsPointsRow() const
{
    // Choosing between kinds of point makes sense only when the file has at least two: one kind
    // hides the row, two show it.
    return m_model->session()->presentPointKindCount() >= 2;
}

bool GeneratePOIWindowController::hasWaypointEntries() const
{
    return m_model->session()->hasWaypointEntries();
}

bool GeneratePOIWindowController::hasRoutePointEntries() const
{
    return m_model->session()->hasRoutePointEntries();
}

bool GeneratePOIWindowController::hasViaPointEntries() const
{
    return m_model->session()->hasViaPointEntries();
}

bool GeneratePOIWindowController::hasShapingPointEntries() const
{
    return m_model->session()->hasShapingPointEntries();
}

bool GeneratePOIWindowController::includeWaypoints() const
{
    return m_model->session()->includeStandaloneWaypoints();
}

void GeneratePOIWindowController::setIncludeWaypoints(bool on)
{
    later([on](GeneratePOISession& session) { session.setIncludeStandaloneWaypoints(on); });
}

bool GeneratePOIWindowController::includeRoutePoints() const
{
    return m_model->session()->includeRoutePoints();
}

void GeneratePOIWindowController::setIncludeRoutePoints(bool on)
{
    later([on](GeneratePOISession& session) { session.setIncludeRoutePoints(on); });
}

bool GeneratePOIWindowController::includeViaPoints() const
{
    return m_model->session()->includeViaPoints();
}

void GeneratePOIWindowController::setIncludeViaPoints(bool on)
{
    later([on](GeneratePOISession& session) { session.setIncludeViaPoints(on); });
}

bool GeneratePOIWindowController::includeShapingPoints() const
{
    return m_model->session()->includeShapingPoints();
}

void GeneratePOIWindowController::setIncludeShapingPoints(bool on)
{
    later([on](GeneratePOISession& session) { session.setIncludeShapingPoints(on); });
}

QString GeneratePOIWindowController::middleContent() const
{
    // The source is tested first, since without a file there may be no rows either and the window
    // would then say that nothing matches. "noMatch" therefore always means a file is set but no
    // row is visible.
    if (!hasSource())
        return QStringLiteral("empty");
    return m_model->session()->visibleEntries().isEmpty() ? QStringLiteral("noMatch") : QStringLiteral("entries");
}

QString GeneratePOIWindowController::selectAllTitle() const
{
    // The title names what the next press does: with two of three visible rows included it is
    // "Select All". toggleSelectAll compares this very text, so the wording must change in both
    // places together.
    return allOf(m_model->session()->visibleEntries(), [](const GeneratePOIEntry& row) { return row.isIncluded; })
        ? QStringLiteral("Deselect All")
        : QStringLiteral("Select All");
}

QString GeneratePOIWindowController::alertsTitle() const
{
    // Works like the select title, on the alert flag; toggleAllAlerts compares the "Select all
    // alerts" text.
    return allOf(m_model->session()->visibleEntries(),
               [](const GeneratePOIEntry& row) { return row.proximityAlertEnabled; })
        ? QStringLiteral("Deselect all alerts")
        : QStringLiteral("Select all alerts");
}

bool GeneratePOIWindowController::showsTourGuideItems() const
{
    return m_model->session()->fileType() == POIFileType::tourGuide;
}

bool GeneratePOIWindowController::showsAutoGenerateItem() const
{
    return showsTourGuideItems() && m_model->session()->autoGenerateTTS();
}

bool GeneratePOIWindowController::showsProgress() const
{
    // Either sign is enough: a progress text still present after generating has ended keeps the
    // progress display up.
    return m_model->session()->isGenerating() || m_model->session()->generationProgress().has_value();
}

QString GeneratePOIWindowController::progressText() const
{
    // The fallback covers a generation that has not reported any text yet.
    return m_model->session()->generationProgress().value_or(QStringLiteral("Working…"));
}

bool GeneratePOIWindowController::isGenerating() const
{
    return m_model->session()->isGenerating();
}

bool GeneratePOIWindowController::canGenerate() const
{
    // Needs a source, no generation under way and at least one included row. generate() asks the
    // same question again before it starts.
    const GeneratePOISession* session = m_model->session();
    return session->sourceFileURL() && !session->isGenerating() && !session->includedEntries().isEmpty();
}

bool GeneratePOIWindowController::hasError() const
{
    return m_model->session()->errorMessage().has_value();
}

QString GeneratePOIWindowController::errorMessage() const
{
    return m_model->session()->errorMessage().value_or(QString());
}

bool GeneratePOIWindowController::hasWarning() const
{
    // Warnings are held by the model, whereas error messages are held by the session; each has its
    // own dismissal.
    return m_model->exportWarning().has_value();
}

QString GeneratePOIWindowController::warningMessage() const
{
    return m_model->exportWarning().value_or(QString());
}

bool GeneratePOIWindowController::hasAssetAccessRequest() const
{
    return m_model->session()->assetAccessRequest().has_value();
}

QString GeneratePOIWindowController::assetAccessMessageFor(const QStringList& names)
{
    // Taking three is fine with fewer names: two names give both, five give the first three.
    return QStringLiteral("The GPX file references image or audio files outside the selected file (e.g. ")
        + names.mid(0, 3).join(QStringLiteral(", "))
        + QStringLiteral("). Grant access to the folder that contains them so the POI file can embed the assets.");
}

QString GeneratePOIWindowController::assetAccessMessage() const
{
    const auto& request = m_model->session()->assetAccessRequest();
    return request ? assetAccessMessageFor(request->referencedBasenames) : QString();
}

QString GeneratePOIWindowController::symbolPickerContext() const
{
    // Three states share one optional: absent gives an empty text, a null UUID gives "bulk", and a
    // real one gives "row-" with the UUID in capitals and without braces.
    if (!m_symbolPickerContext)
        return {};
    if (m_symbolPickerContext->isNull())
        return QStringLiteral("bulk");
    return QStringLiteral("row-") + m_symbolPickerContext->toString(QUuid::WithoutBraces).toUpper();
}

QString GeneratePOIWindowController::pickerSymbol() const
{
    const GeneratePOISession* session = m_model->session();
    // A closed picker also falls back to the bulk symbol, so the property has a value in every
    // state.
    if (!m_symbolPickerContext || m_symbolPickerContext->isNull())
        return session->bulkEditSymbol();
    // Searches all the session's entries, not just the visible ones, so the row is found even if a
    // filter hides it while its picker is open.
    for (const GeneratePOIEntry& entry : session->entries()) {
        if (entry.id == *m_symbolPickerContext)
            return entry.symbol;
    }
    // Reached when the row the picker was opened for is no longer among the entries.
    return GeneratePOISession::kDefaultSymbol;
}

void GeneratePOIWindowController::setBulkDistanceText(const QString& text)
{
    // Stops an unchanged text from signalling, which would otherwise let a field bound both ways
    // keep notifying itself.
    if (m_bulkDistanceText == text)
        return;
    m_bulkDistanceText = text;
    emit bulkDistanceTextChanged();
}

bool GeneratePOIWindowController::shouldClose() const
{
    return m_model->session()->shouldClose();
}

// ---- Source ----

void GeneratePOIWindowController::pickSourceFile()
{
    FileChooser* chooser = m_chooser.get();
    if (!chooser)
        return;
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::openFile;
    request.title = QStringLiteral("Select a GPX file to generate a POI file from");
    request.nameFilters = { QStringLiteral("GPX files (*.gpx *.GPX)") };
    // The answer may come after the window model has gone, hence the guarded copy. A cancelled
    // panel gives no URL and leaves the present source alone.
    chooser->choose(request, [model = m_model](std::optional<QUrl> chosen) {
        if (model && chosen)
            model->loadSource(*chosen);
    });
}

void GeneratePOIWindowController::clearSource()
{
    m_model->clearSource();
}

bool GeneratePOIWindowController::dropFiles(const QList<QUrl>& urls)
{
    if (urls.isEmpty())
        return false;
    const QUrl first = urls.constFirst();
    // Only the first file counts and only its last suffix: "tour.GPX" is loaded, "tour.gpx.zip" is
    // not, and a text file dropped ahead of a GPX file means nothing is loaded.
    if (first.isLocalFile() && QFileInfo(first.toLocalFile()).suffix().toLower() == u"gpx") {
        QTimer::singleShot(0, this, [model = m_model, first] {
            if (model)
                model->loadSource(first);
        });
    }
    // Returned for any drop that held a file, even when it was ignored, so true does not mean a
    // load was started.
    return true;
}

// ---- Library folder ----

void GeneratePOIWindowController::prepareFolderPicker()
{
    // Creates the picker if this is its first use.
    libraryFolderPicker()->setCurrentPath(m_model->session()->libraryTargetFolder().value_or(QStringList()));
}

void GeneratePOIWindowController::selectLibraryFolder(const QStringList& path)
{
    later([path](GeneratePOISession& session) { session.setLibraryTargetFolder(path); });
}

void GeneratePOIWindowController::resetLibraryFolder()
{
    // Written at once, unlike a folder chosen in the picker, which is posted.
    m_model->session()->setLibraryTargetFolder(QStringList());
}

// ---- Entry toolbar ----

void GeneratePOIWindowController::toggleSelectAll()
{
    if (selectAllTitle() == u"Deselect All")
        m_model->deselectAllVisible();
    else
        m_model->selectAllVisible();
}

void GeneratePOIWindowController::toggleAllAlerts()
{
    // With a mix of rows the title asks to select, so alerts go on for all visible rows; they go
    // off only when every one already has its alert.
    m_model->setProximityAlertForVisibleEntries(alertsTitle() == u"Select all alerts");
}

void GeneratePOIWindowController::openRowSymbolPicker(const QString& entryID)
{
    const QUuid id(entryID);
    // Malformed text parses to a null UUID, and a null context means the bulk picker. Without this
    // test a bad row ID would let one tap change every visible row.
    if (id.isNull())
        return;
    m_symbolPickerContext = id;
    // Two signals are needed: the context property has its own, while the symbol shown in the
    // picker is notified through the general one.
    emit symbolPickerContextChanged();
    emit changed();
}

void GeneratePOIWindowController::openBulkSymbolPicker()
{
    GeneratePOISession* session = m_model->session();
    const QList<GeneratePOIEntry> visible = session->visibleEntries();
    // Set before the context changes, so the picker already has its starting symbol when the
    // signals go out. With no visible rows the previous bulk symbol stays.
    if (!visible.isEmpty())
        session->setBulkEditSymbol(visible.constFirst().symbol);
    m_symbolPickerContext = QUuid();
    emit symbolPickerContextChanged();
    emit changed();
}

void GeneratePOIWindowController::closeSymbolPicker()
{
    // Closing a closed picker sends no signals, which lets closeWindow call this without checking.
    if (!m_symbolPickerContext)
        return;
    m_symbolPickerContext.reset();
    emit symbolPickerContextChanged();
    emit changed();
}

void GeneratePOIWindowController::chooseSymbol(const QString& reference)
{
    if (!m_symbolPickerContext)
        return;
    // Copied now, because the picker may be closed, and the context cleared, before the posted
    // change runs.
    const QUuid context = *m_symbolPickerContext;
    QTimer::singleShot(0, this, [model = m_model, context, reference] {
        if (!model)
            return;
        if (context.isNull()) {
            // The bulk symbol is stored as well as applied, since pickerSymbol reads it, not the
            // rows, in bulk mode.
            model->session()->setBulkEditSymbol(reference);
            model->applySymbolToVisible(reference);
        } else {
            model->setEntrySymbol(context, reference);
        }
    });
}

void GeneratePOIWindowController::prepareBulkDistance()
{
    const QList<GeneratePOIEntry> visible = m_model->session()->visibleEntries();
    // Overwrites whatever was typed before: a first visible row at 250 gives "250".
    setBulkDistanceText(
        QString::number(visible.isEmpty() ? qint64(100) : visible.constFirst().proximityAlertDistanceMeters));
}

bool GeneratePOIWindowController::applyBulkDistance()
{
    const std::optional<qint64> distance = WaypointStepViewModel::parseWholeNumber(m_bulkDistanceText);
    // Text that does not parse and numbers below 1 are refused, so "0" returns false and leaves
    // the rows alone; 1 is the smallest distance accepted.
    if (!distance || *distance < 1)
        return false;
    m_model->applyAlertDistanceToVisible(*distance);
    return true;
}

void GeneratePOIWindowController::changeMP3ForAll()
{
    FileChooser* chooser = m_chooser.get();
    if (!chooser)
        return;
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::openFile;
    request.nameFilters = { QStringLiteral("MP3 audio (*.mp3)") };
    chooser->choose(request, [model = m_model](std::optional<QUrl> chosen) {
        // The model takes an optional URL here, so the test keeps a cancelled panel from passing
        // on an absent one.
        if (model && chosen)
            model->applyAudioToVisible(chosen);
    });
}

void GeneratePOIWindowController::generateAllTTSAudio()
{
    m_model->generateTTSAudio();
}

// ---- Footer and window ----

void GeneratePOIWindowController::generate()
{
    // Return presses the default button even where it is disabled.
    if (!canGenerate())
        return;
    m_model->generate();
}

bool GeneratePOIWindowController::requestClose()
{
    // After a generation that wrote its file the rows are in it; otherwise edits would go.
    // A running generation fills the rows with its own sounds: closing then cancels it, as
    // the rider asked to stop.
    if (!m_model->session()->shouldClose() && !m_model->session()->isGenerating() && m_model->hasEditedRows()) {
        // Repeated close attempts while the question is showing return false again without a
        // second signal.
        if (!m_showsDiscardEditsAlert) {
            m_showsDiscardEditsAlert = true;
            emit discardEditsAlertChanged();
        }
        return false;
    }
    closeWindow();
    return true;
}

void GeneratePOIWindowController::keepEditing()
{
    // Does nothing when no question is showing, so closeWindow can call it on every path.
    if (!m_showsDiscardEditsAlert)
        return;
    m_showsDiscardEditsAlert = false;
    emit discardEditsAlertChanged();
}

void GeneratePOIWindowController::closeWindow()
{
    // The question is taken down first. Generation is cancelled before the temporary files and
    // asset folder go, as it may be using them. The close flag is set last, so whatever reacts to
    // it finds the other steps already requested.
    keepEditing();
    m_model->cancelGeneration();
    m_model->cleanupTempFiles();
    m_model->releaseAssetScope();
    closeSymbolPicker();
    m_model->session()->setShouldClose(true);
}

void GeneratePOIWindowController::dismissError()
{
    m_model->session()->setErrorMessage(std::nullopt);
}

void GeneratePOIWindowController::dismissWarning()
{
    m_model->dismissExportWarning();
}

void GeneratePOIWindowController::chooseAssetFolder()
{
    // Uses the kept copy, not the session's request, which may already be cleared by the time the
    // button's command runs.
    const std::optional<AssetAccessRequest> request = m_presentedAssetRequest;
    FileChooser* chooser = m_chooser.get();
    if (!request)
        return;
    // With no way to show a panel the request is treated as skipped, so it does not stay pending
    // in the session.
    if (!chooser) {
        skipAssetAccess();
        return;
    }
    FileChooserRequest panel;
    panel.kind = FileChooserRequest::Kind::openFolder;
    panel.title = QStringLiteral("Choose the folder containing the asset files referenced by the GPX.");
    panel.acceptLabel = QStringLiteral("Grant Access");
    panel.folder = request->suggestedDirectory;
    chooser->choose(panel, [model = m_model](std::optional<QUrl> chosen) {
        if (!model)
            return;
        // A chosen folder is handed to the model; a cancelled panel clears the request, just as
        // skipping does.
        if (chosen)
            model->grantAssetFolderAccess(*chosen);
        else
            model->session()->setAssetAccessRequest(std::nullopt);
    });
}

void GeneratePOIWindowController::skipAssetAccess()
{
    // Clears only the session's request; the copy kept for the folder panel stays until another
    // request replaces it.
    m_model->session()->setAssetAccessRequest(std::nullopt);
}

} // namespace wl
