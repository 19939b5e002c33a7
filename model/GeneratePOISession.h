/*
 * Holds the window's values as properties that don't depend on each other: a setter changes its
 * own member and no other, and it checks nothing. Whatever must agree, such as rows with their
 * document or the target with the connection, is up to the callers and the slots on the signals.
 * The one rule that combines values is the choice of target in reset(). Writers call a setter, the
 * signal tells listeners which property changed, and they fetch the value through the getter.
 */
#pragma once

#include "model/AssetAccessRequest.h"
#include "model/GPXImportDocument.h"
#include "model/GeneratePOIEntry.h"
#include "model/GeneratePOITarget.h"
#include "model/POICategoryMode.h"
#include "model/POIFileType.h"
#include "model/TripSource.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace wl {

// The state of the POI generation window, on the GUI thread. Every property notifies its
// change signal on every assignment. One session serves the window for its whole life;
// reset() returns it to a freshly opened window for a new context.
class GeneratePOISession : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<QUrl> sourceFileURL READ sourceFileURL WRITE setSourceFileURL NOTIFY sourceFileURLChanged)
    Q_PROPERTY(std::optional<wl::GPXImportDocument> parsedDocument READ parsedDocument WRITE setParsedDocument NOTIFY
            parsedDocumentChanged)
    Q_PROPERTY(wl::GeneratePOITarget target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(wl::POIFileType fileType READ fileType WRITE setFileType NOTIFY fileTypeChanged)
    Q_PROPERTY(wl::POICategoryMode categoryMode READ categoryMode WRITE setCategoryMode NOTIFY categoryModeChanged)
    Q_PROPERTY(QString categoryName READ categoryName WRITE setCategoryName NOTIFY categoryNameChanged)
    Q_PROPERTY(QString bulkEditSymbol READ bulkEditSymbol WRITE setBulkEditSymbol NOTIFY bulkEditSymbolChanged)
    Q_PROPERTY(bool autoGenerateTTS READ autoGenerateTTS WRITE setAutoGenerateTTS NOTIFY autoGenerateTTSChanged)
    Q_PROPERTY(bool includeStandaloneWaypoints READ includeStandaloneWaypoints WRITE setIncludeStandaloneWaypoints
            NOTIFY includeStandaloneWaypointsChanged)
    Q_PROPERTY(
        bool includeRoutePoints READ includeRoutePoints WRITE setIncludeRoutePoints NOTIFY includeRoutePointsChanged)
    Q_PROPERTY(bool includeViaPoints READ includeViaPoints WRITE setIncludeViaPoints NOTIFY includeViaPointsChanged)
    Q_PROPERTY(bool includeShapingPoints READ includeShapingPoints WRITE setIncludeShapingPoints NOTIFY
            includeShapingPointsChanged)
    Q_PROPERTY(QList<wl::GeneratePOIEntry> entries READ entries WRITE setEntries NOTIFY entriesChanged)
    Q_PROPERTY(
        wl::GeneratePOITarget defaultTarget READ defaultTarget WRITE setDefaultTarget NOTIFY defaultTargetChanged)
    Q_PROPERTY(bool isDeviceConnected READ isDeviceConnected WRITE setIsDeviceConnected NOTIFY isDeviceConnectedChanged)
    Q_PROPERTY(bool isSDCardAvailable READ isSDCardAvailable WRITE setIsSDCardAvailable NOTIFY isSDCardAvailableChanged)
    Q_PROPERTY(std::optional<wl::TripSource> tripSource READ tripSource WRITE setTripSource NOTIFY tripSourceChanged)
    Q_PROPERTY(std::optional<QUrl> volumeURL READ volumeURL WRITE setVolumeURL NOTIFY volumeURLChanged)
    Q_PROPERTY(std::optional<QStringList> libraryTargetFolder READ libraryTargetFolder WRITE setLibraryTargetFolder
            NOTIFY libraryTargetFolderChanged)
    Q_PROPERTY(std::optional<QUrl> lastGeneratedLibraryURL READ lastGeneratedLibraryURL WRITE setLastGeneratedLibraryURL
            NOTIFY lastGeneratedLibraryURLChanged)
    Q_PROPERTY(bool isLoadingFile READ isLoadingFile WRITE setIsLoadingFile NOTIFY isLoadingFileChanged)
    Q_PROPERTY(bool isGenerating READ isGenerating WRITE setIsGenerating NOTIFY isGeneratingChanged)
    Q_PROPERTY(std::optional<QString> generationProgress READ generationProgress WRITE setGenerationProgress NOTIFY
            generationProgressChanged)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage WRITE setErrorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool shouldClose READ shouldClose WRITE setShouldClose NOTIFY shouldCloseChanged)
    Q_PROPERTY(std::optional<wl::AssetAccessRequest> assetAccessRequest READ assetAccessRequest WRITE
            setAssetAccessRequest NOTIFY assetAccessRequestChanged)

public:
    // The symbol of new rows and of bulk edits.
    static inline const QString kDefaultSymbol = QStringLiteral("Flag, Blue");

    // A parent, when given, owns the session in the usual Qt way and deletes it with itself; with
    // nullptr the creator has to manage its lifetime.
    explicit GeneratePOISession(QObject* parent = nullptr);
    ~GeneratePOISession() override;

    // The GPX file the rows come from.
    const std::optional<QUrl>& sourceFileURL() const { return m_sourceFileURL; }
    // Takes its argument by value, as the other setters do, so passing the result of the matching
    // getter is fine: the copy exists before the member is assigned.
    void setSourceFileURL(std::optional<QUrl> value);
    // The reference is to the member itself, so a later assignment shows through it. Copy the
    // value to keep it across a setter call or reset(); this goes for all getters that return a
    // reference.
    const std::optional<GPXImportDocument>& parsedDocument() const { return m_parsedDocument; }
    // Builds no rows by itself: entries() stays as it was until setEntries() is called, even when
    // the document is cleared with nullopt.
    void setParsedDocument(std::optional<GPXImportDocument> value);
    GeneratePOITarget target() const { return m_target; }
    // Accepts device while isDeviceConnected() is false. The fallback to library is worked out in
    // reset() alone.
    void setTarget(GeneratePOITarget value);
    POIFileType fileType() const { return m_fileType; }
    void setFileType(POIFileType value);
    POICategoryMode categoryMode() const { return m_categoryMode; }
    // Leaves the category name in place, so switching away from named and back finds the same name
    // again.
    void setCategoryMode(POICategoryMode value);
    // The category's name in mode named.
    const QString& categoryName() const { return m_categoryName; }
    void setCategoryName(QString value);
    // The symbol a bulk edit gives the rows.
    const QString& bulkEditSymbol() const { return m_bulkEditSymbol; }
    // Stores the symbol only; rows in entries() change when a new list is handed to setEntries().
    void setBulkEditSymbol(QString value);
    bool autoGenerateTTS() const { return m_autoGenerateTTS; }
    void setAutoGenerateTTS(bool value);
    // Which kinds of rows are shown.
    bool includeStandaloneWaypoints() const { return m_includeStandaloneWaypoints; }
    // The four include flags are stored side by side and filter nothing here: entries() still
    // returns the rows of a kind that is switched off, so a reader that wants just the shown rows
    // has to apply the flags itself.
    void setIncludeStandaloneWaypoints(bool value);
    bool includeRoutePoints() const { return m_includeRoutePoints; }
    void setIncludeRoutePoints(bool value);
    bool includeViaPoints() const { return m_includeViaPoints; }
    void setIncludeViaPoints(bool value);
    bool includeShapingPoints() const { return m_includeShapingPoints; }
    void setIncludeShapingPoints(bool value);
    // All rows, in the order they were built.
    const QList<GeneratePOIEntry>& entries() const { return m_entries; }
    // There is no setter for a single row. To edit one, copy the list, change the copy and hand it
    // back; entriesChanged() then stands for the whole list and doesn't tell which row differs.
    void setEntries(QList<GeneratePOIEntry> value);
    GeneratePOITarget defaultTarget() const { return m_defaultTarget; }
    // Doesn't move the current target. In reset() the two can part: a default of device without a
    // navigator leaves defaultTarget() at device and target() at library.
    void setDefaultTarget(GeneratePOITarget value);
    // The loaded source is a navigator, over MTP or as a mounted volume.
    bool isDeviceConnected() const { return m_isDeviceConnected; }
    // Changing the connection after reset() leaves target() as it is, so a target of device can
    // outlast the navigator.
    void setIsDeviceConnected(bool value);
    bool isSDCardAvailable() const { return m_isSDCardAvailable; }
    void setIsSDCardAvailable(bool value);
    const std::optional<TripSource>& tripSource() const { return m_tripSource; }
    void setTripSource(std::optional<TripSource> value);
    // Root of the mounted navigator volume when the source is one.
    const std::optional<QUrl>& volumeURL() const { return m_volumeURL; }
    // Not tied to isDeviceConnected(), which also covers a navigator over MTP, so test the
    // optional before using the URL.
    void setVolumeURL(std::optional<QUrl> value);
    // Folder names below the POI library, for target library.
    const std::optional<QStringList>& libraryTargetFolder() const { return m_libraryTargetFolder; }
    // Unset and an empty list are different values and compare unequal.
    void setLibraryTargetFolder(std::optional<QStringList> value);
    const std::optional<QUrl>& lastGeneratedLibraryURL() const { return m_lastGeneratedLibraryURL; }
    void setLastGeneratedLibraryURL(std::optional<QUrl> value);
    bool isLoadingFile() const { return m_isLoadingFile; }
    void setIsLoadingFile(bool value);
    bool isGenerating() const { return m_isGenerating; }
    // Independent of the progress text: setting false doesn't clear generationProgress(), which
    // needs its own call with nullopt.
    void setIsGenerating(bool value);
    const std::optional<QString>& generationProgress() const { return m_generationProgress; }
    void setGenerationProgress(std::optional<QString> value);
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    // Pass nullopt to clear the message; an empty string still counts as a value of the optional.
    void setErrorMessage(std::optional<QString> value);
    // Asks the window to close.
    bool shouldClose() const { return m_shouldClose; }
    // The flag stays true until it is set to false or reset() runs, so a session that serves the
    // window again needs one of the two first.
    void setShouldClose(bool value);
    const std::optional<AssetAccessRequest>& assetAccessRequest() const { return m_assetAccessRequest; }
    void setAssetAccessRequest(std::optional<AssetAccessRequest> value);

    // The state of a freshly opened window: the target follows the default target, except
    // that a window opened for the navigator while none is connected writes to the library.
    void reset(GeneratePOITarget defaultTarget, bool isDeviceConnected, bool isSDCardAvailable,
        std::optional<TripSource> tripSource, std::optional<QUrl> volumeURL,
        std::optional<QStringList> libraryTargetFolder);

signals:
    // The signals carry no arguments and also fire for equal values. A directly connected slot
    // that writes the same property back without comparing first would therefore call itself
    // without end.
    void sourceFileURLChanged();
    void parsedDocumentChanged();
    void targetChanged();
    void fileTypeChanged();
    void categoryModeChanged();
    void categoryNameChanged();
    void bulkEditSymbolChanged();
    void autoGenerateTTSChanged();
    void includeStandaloneWaypointsChanged();
    void includeRoutePointsChanged();
    void includeViaPointsChanged();
    void includeShapingPointsChanged();
    void entriesChanged();
    void defaultTargetChanged();
    void isDeviceConnectedChanged();
    void isSDCardAvailableChanged();
    void tripSourceChanged();
    void volumeURLChanged();
    void libraryTargetFolderChanged();
    void lastGeneratedLibraryURLChanged();
    void isLoadingFileChanged();
    void isGeneratingChanged();
    void generationProgressChanged();
    void errorMessageChanged();
    void shouldCloseChanged();
    void assetAccessRequestChanged();

private:
    std::optional<QUrl> m_sourceFileURL;
    std::optional<GPXImportDocument> m_parsedDocument;
    // The initial values match what reset() assigns, except here: a new session has device as its
    // target with no navigator connected, whereas reset() with those inputs gives library. Call
    // reset() before relying on the target.
    GeneratePOITarget m_target = GeneratePOITarget::device;
    POIFileType m_fileType = POIFileType::standard;
    POICategoryMode m_categoryMode = POICategoryMode::named;
    QString m_categoryName;
    // Starts from the same constant that reset() uses, so both ways give the same symbol.
    QString m_bulkEditSymbol = kDefaultSymbol;
    bool m_autoGenerateTTS = false;
    bool m_includeStandaloneWaypoints = true;
    bool m_includeRoutePoints = true;
    bool m_includeViaPoints = true;
    bool m_includeShapingPoints = true;
    QList<GeneratePOIEntry> m_entries;
    GeneratePOITarget m_defaultTarget = GeneratePOITarget::device;
    bool m_isDeviceConnected = false;
    bool m_isSDCardAvailable = false;
    std::optional<TripSource> m_tripSource;
    std::optional<QUrl> m_volumeURL;
    std::optional<QStringList> m_libraryTargetFolder;
    std::optional<QUrl> m_lastGeneratedLibraryURL;
    bool m_isLoadingFile = false;
    bool m_isGenerating = false;
    std::optional<QString> m_generationProgress;
    std::optional<QString> m_errorMessage;
    bool m_shouldClose = false;
    std::optional<AssetAccessRequest> m_assetAccessRequest;
};

} // namespace wl
