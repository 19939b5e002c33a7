/*
 * Stores the window's state through setters of one shape: move the argument into the member, then
 * emit the property's signal. No setter compares old and new, so assigning an equal value signals
 * again. reset() is built from these same setters, so it signals once for every property, and
 * directly connected listeners see its changes one at a time, in statement order.
 */
#include "model/GeneratePOISession.h"

namespace wl {

GeneratePOISession::GeneratePOISession(QObject* parent)
    : QObject(parent)
{
}

GeneratePOISession::~GeneratePOISession() = default;

void GeneratePOISession::setSourceFileURL(std::optional<QUrl> value)
{
    m_sourceFileURL = std::move(value);
    // Emitted after the assignment because the signal carries no value: a directly connected slot
    // calls sourceFileURL() and has to find the new one. The other setters keep the same order.
    emit sourceFileURLChanged();
}

void GeneratePOISession::setParsedDocument(std::optional<GPXImportDocument> value)
{
    m_parsedDocument = std::move(value);
    emit parsedDocumentChanged();
}

void GeneratePOISession::setTarget(GeneratePOITarget value)
{
    m_target = std::move(value);
    emit targetChanged();
}

void GeneratePOISession::setFileType(POIFileType value)
{
    m_fileType = std::move(value);
    emit fileTypeChanged();
}

void GeneratePOISession::setCategoryMode(POICategoryMode value)
{
    m_categoryMode = std::move(value);
    emit categoryModeChanged();
}

void GeneratePOISession::setCategoryName(QString value)
{
    m_categoryName = std::move(value);
    emit categoryNameChanged();
}

void GeneratePOISession::setBulkEditSymbol(QString value)
{
    m_bulkEditSymbol = std::move(value);
    emit bulkEditSymbolChanged();
}

void GeneratePOISession::setAutoGenerateTTS(bool value)
{
    // Moving a bool or an enum is a plain copy; the call is there only in the common setter form.
    m_autoGenerateTTS = std::move(value);
    emit autoGenerateTTSChanged();
}

void GeneratePOISession::setIncludeStandaloneWaypoints(bool value)
{
    m_includeStandaloneWaypoints = std::move(value);
    emit includeStandaloneWaypointsChanged();
}

void GeneratePOISession::setIncludeRoutePoints(bool value)
{
    m_includeRoutePoints = std::move(value);
    emit includeRoutePointsChanged();
}

void GeneratePOISession::setIncludeViaPoints(bool value)
{
    m_includeViaPoints = std::move(value);
    emit includeViaPointsChanged();
}

void GeneratePOISession::setIncludeShapingPoints(bool value)
{
    m_includeShapingPoints = std::move(value);
    emit includeShapingPointsChanged();
}

void GeneratePOISession::setEntries(QList<GeneratePOIEntry> value)
{
    // The whole list is replaced, so references or iterators into the old rows must not be used
    // after this.
    m_entries = std::move(value);
    emit entriesChanged();
}

void GeneratePOISession::setDefaultTarget(GeneratePOITarget value)
{
    m_defaultTarget = std::move(value);
    emit defaultTargetChanged();
}

void GeneratePOISession::setIsDeviceConnected(bool value)
{
    m_isDeviceConnected = std::move(value);
    emit isDeviceConnectedChanged();
}

void GeneratePOISession::setIsSDCardAvailable(bool value)
{
    m_isSDCardAvailable = std::move(value);
    emit isSDCardAvailableChanged();
}

void GeneratePOISession::setTripSource(std::optional<TripSource> value)
{
    m_tripSource = std::move(value);
    emit tripSourceChanged();
}

void GeneratePOISession::setVolumeURL(std::optional<QUrl> value)
{
    m_volumeURL = std::move(value);
    emit volumeURLChanged();
}

void GeneratePOISession::setLibraryTargetFolder(std::optional<QStringList> value)
{
    m_libraryTargetFolder = std::move(value);
    emit libraryTargetFolderChanged();
}

void GeneratePOISession::setLastGeneratedLibraryURL(std::optional<QUrl> value)
{
    m_lastGeneratedLibraryURL = std::move(value);
    emit lastGeneratedLibraryURLChanged();
}

void GeneratePOISession::setIsLoadingFile(bool value)
{
    m_isLoadingFile = std::move(value);
    emit isLoadingFileChanged();
}

void GeneratePOISession::setIsGenerating(bool value)
{
    m_isGenerating = std::move(value);
    emit isGeneratingChanged();
}

void GeneratePOISession::setGenerationProgress(std::optional<QString> value)
{
    m_generationProgress = std::move(value);
    emit generationProgressChanged();
}

void GeneratePOISession::setErrorMessage(std::optional<QString> value)
{
    m_errorMessage = std::move(value);
    emit errorMessageChanged();
}

void GeneratePOISession::setShouldClose(bool value)
{
    m_shouldClose = std::move(value);
    emit shouldCloseChanged();
}

void GeneratePOISession::setAssetAccessRequest(std::optional<AssetAccessRequest> value)
{
    m_assetAccessRequest = std::move(value);
    emit assetAccessRequestChanged();
}

// Touches all properties, so a property added to the class needs a line here too, or its value
// survives from the previous context into the next one.
void GeneratePOISession::reset(GeneratePOITarget defaultTarget, bool isDeviceConnected, bool isSDCardAvailable,
    std::optional<TripSource> tripSource, std::optional<QUrl> volumeURL, std::optional<QStringList> libraryTargetFolder)
{
    // From here until the last line the session holds a mix of old and new values. A slot run by
    // this first signal still reads the previous document, rows and target.
    setSourceFileURL(std::nullopt);
    setParsedDocument(std::nullopt);
    setDefaultTarget(defaultTarget);
    // Uses the parameters, not the members, because m_isDeviceConnected is updated only below.
    // Device with a navigator connected gives device; device without one gives library; library
    // gives library in both cases. The default target set above keeps the requested value even
    // when the target falls back.
    setTarget(defaultTarget == GeneratePOITarget::device && isDeviceConnected ? GeneratePOITarget::device
                                                                              : GeneratePOITarget::library);
    setIsDeviceConnected(isDeviceConnected);
    setIsSDCardAvailable(isSDCardAvailable);
    // The optionals are this function's own copies, so they can be moved on; they must not be read
    // after these lines.
    setTripSource(std::move(tripSource));
    setVolumeURL(std::move(volumeURL));
    setLibraryTargetFolder(std::move(libraryTargetFolder));
    setLastGeneratedLibraryURL(std::nullopt);
    setFileType(POIFileType::standard);
    setCategoryMode(POICategoryMode::named);
    setCategoryName(QString());
    setBulkEditSymbol(kDefaultSymbol);
    setAutoGenerateTTS(false);
    setIncludeStandaloneWaypoints(true);
    setIncludeRoutePoints(true);
    setIncludeViaPoints(true);
    setIncludeShapingPoints(true);
    // The rows go after the include flags are back to true, so slots on those flags still see the
    // old list.
    setEntries({});
    setIsLoadingFile(false);
    setIsGenerating(false);
    setGenerationProgress(std::nullopt);
    setErrorMessage(std::nullopt);
    setShouldClose(false);
    setAssetAccessRequest(std::nullopt);
}

} // namespace wl
