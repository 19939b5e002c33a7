#pragma once

#include "model/AssetAccessRequest.h"
#include "screens/common/FileChooser.h"
#include "screens/libraryfolders/LibraryFolderPickerViewModel.h"
#include "screens/poi/GeneratePOIEntryTable.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace wl {


class SymbolReferenceLookup;

// What the "Generate POI File" window shows and does, over the application's one window
// model: the source row, the option rows, the entry toolbar, the table, the footer and the
// window's sheets and alerts. The window's QML binds to these properties and calls these
// commands; the rules (which rows and buttons show, what a typed distance means, which
// rows a symbol choice reaches) live here where tests reach them.
//
// A choice made in a picker or a toggle is written to the session on a later turn of the
// event loop, never inside the control's own update; text fields write at once.
//
// Closing the window in any way runs `requestClose`: with rows the rider edited and no file
// written it asks first; then `closeWindow` cancels a running generation (nothing is written
// when it had not begun writing), the temporary files go and the asset folder is released.
// GUI thread.
class GeneratePOIWindowController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the main window with the application's window model")
    Q_PROPERTY(wl::GeneratePOIEntryTable* table READ table CONSTANT)
    Q_PROPERTY(QObject* fileChooser READ fileChooser WRITE setFileChooser NOTIFY changed)
    Q_PROPERTY(wl::LibraryFolderPickerViewModel* libraryFolderPicker READ libraryFolderPicker CONSTANT)

    // Source row.
    Q_PROPERTY(bool hasSource READ hasSource NOTIFY changed)
    Q_PROPERTY(QString sourceFileName READ sourceFileName NOTIFY changed)
    Q_PROPERTY(bool isLoadingFile READ isLoadingFile NOTIFY changed)
    // Option rows.
    Q_PROPERTY(QString target READ target WRITE setTarget NOTIFY changed)
    Q_PROPERTY(QString targetCaption READ targetCaption NOTIFY changed)
    Q_PROPERTY(bool isDeviceConnected READ isDeviceConnected NOTIFY changed)
    Q_PROPERTY(bool isSDCardAvailable READ isSDCardAvailable NOTIFY changed)
    Q_PROPERTY(QString storage READ storage WRITE setStorage NOTIFY changed)
    Q_PROPERTY(QString folderTitle READ folderTitle NOTIFY changed)
    Q_PROPERTY(bool showsFolderReset READ showsFolderReset NOTIFY changed)
    Q_PROPERTY(QString fileType READ fileType WRITE setFileType NOTIFY changed)
    Q_PROPERTY(QString categoryMode READ categoryMode WRITE setCategoryMode NOTIFY changed)
    Q_PROPERTY(QString categoryName READ categoryName WRITE setCategoryName NOTIFY changed)
    Q_PROPERTY(bool autoGenerateTTS READ autoGenerateTTS WRITE setAutoGenerateTTS NOTIFY changed)
    Q_PROPERTY(bool showsPointsRow READ showsPointsRow NOTIFY changed)
    Q_PROPERTY(bool hasWaypointEntries READ hasWaypointEntries NOTIFY changed)
    Q_PROPERTY(bool hasRoutePointEntries READ hasRoutePointEntries NOTIFY changed)
    Q_PROPERTY(bool hasViaPointEntries READ hasViaPointEntries NOTIFY changed)
    Q_PROPERTY(bool hasShapingPointEntries READ hasShapingPointEntries NOTIFY changed)
    Q_PROPERTY(bool includeWaypoints READ includeWaypoints WRITE setIncludeWaypoints NOTIFY changed)
    Q_PROPERTY(bool includeRoutePoints READ includeRoutePoints WRITE setIncludeRoutePoints NOTIFY changed)
    Q_PROPERTY(bool includeViaPoints READ includeViaPoints WRITE setIncludeViaPoints NOTIFY changed)
    Q_PROPERTY(bool includeShapingPoints READ includeShapingPoints WRITE setIncludeShapingPoints NOTIFY changed)
    // Middle region: "empty", "noMatch" or "entries".
    Q_PROPERTY(QString middleContent READ middleContent NOTIFY changed)
    Q_PROPERTY(QString selectAllTitle READ selectAllTitle NOTIFY changed)
    Q_PROPERTY(QString alertsTitle READ alertsTitle NOTIFY changed)
    Q_PROPERTY(bool showsTourGuideItems READ showsTourGuideItems NOTIFY changed)
    Q_PROPERTY(bool showsAutoGenerateItem READ showsAutoGenerateItem NOTIFY changed)
    Q_PROPERTY(bool showsProgress READ showsProgress NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    Q_PROPERTY(QString unknownSymbolsNotice READ unknownSymbolsNotice NOTIFY changed)
    // Footer.
    Q_PROPERTY(bool isGenerating READ isGenerating NOTIFY changed)
    Q_PROPERTY(bool canGenerate READ canGenerate NOTIFY changed)
    // Sheets and alerts.
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    // A generation that wrote its file without everything in it: where it went, what is missing.
    Q_PROPERTY(bool hasWarning READ hasWarning NOTIFY changed)
    Q_PROPERTY(QString warningMessage READ warningMessage NOTIFY changed)
    Q_PROPERTY(bool hasAssetAccessRequest READ hasAssetAccessRequest NOTIFY changed)
    Q_PROPERTY(QString assetAccessMessage READ assetAccessMessage NOTIFY changed)
    // "" while the symbol picker is closed, "bulk", or "row-" and the row's UUID.
    Q_PROPERTY(QString symbolPickerContext READ symbolPickerContext NOTIFY symbolPickerContextChanged)
    // The symbol the open picker shows and changes.
    Q_PROPERTY(QString pickerSymbol READ pickerSymbol NOTIFY changed)
    Q_PROPERTY(QString bulkDistanceText READ bulkDistanceText WRITE setBulkDistanceText NOTIFY
            bulkDistanceTextChanged)
    Q_PROPERTY(bool shouldClose READ shouldClose NOTIFY changed)
    // The question before rows the rider edited are dropped by closing the window.
    Q_PROPERTY(bool showsDiscardEditsAlert READ showsDiscardEditsAlert NOTIFY discardEditsAlertChanged)

public:
    GeneratePOIWindowController(GeneratePOIWindowViewModel* model, QObject* parent = nullptr);
    // `libraryPOIRoot` replaces the library's POI folder for the folder picker in tests.
    GeneratePOIWindowController(
        GeneratePOIWindowViewModel* model, QString libraryPOIRoot, QObject* parent = nullptr);
    ~GeneratePOIWindowController() override;

    GeneratePOIWindowViewModel* viewModel() const { return m_model; }
    GeneratePOIEntryTable* table() const { return m_table.get(); }
    LibraryFolderPickerViewModel* libraryFolderPicker();
    QObject* fileChooser() const { return m_chooser.object(); }
    void setFileChooser(QObject* chooser);

    bool hasSource() const;
    QString sourceFileName() const;
    bool isLoadingFile() const;
    QString target() const;
    void setTarget(const QString& target);
    QString targetCaption() const;
    bool isDeviceConnected() const;
    bool isSDCardAvailable() const;
    QString storage() const;
    void setStorage(const QString& storage);
    QString folderTitle() const;
    bool showsFolderReset() const;
    QString fileType() const;
    void setFileType(const QString& type);
    QString categoryMode() const;
    void setCategoryMode(const QString& mode);
    QString categoryName() const;
    void setCategoryName(const QString& name);
    bool autoGenerateTTS() const;
    void setAutoGenerateTTS(bool on);
    bool showsPointsRow() const;
    bool hasWaypointEntries() const;
    bool hasRoutePointEntries() const;
    bool hasViaPointEntries() const;
    bool hasShapingPointEntries() const;
    bool includeWaypoints() const;
    void setIncludeWaypoints(bool on);
    bool includeRoutePoints() const;
    void setIncludeRoutePoints(bool on);
    bool includeViaPoints() const;
    void setIncludeViaPoints(bool on);
    bool includeShapingPoints() const;
    void setIncludeShapingPoints(bool on);
    QString middleContent() const;
    QString selectAllTitle() const;
    QString alertsTitle() const;
    bool showsTourGuideItems() const;
    bool showsAutoGenerateItem() const;
    bool showsProgress() const;
    QString progressText() const;
    const QString& unknownSymbolsNotice() const { return m_model->unknownSymbolsNotice(); }
    bool isGenerating() const;
    bool canGenerate() const;
    bool hasError() const;
    QString errorMessage() const;
    bool hasWarning() const;
    QString warningMessage() const;
    bool hasAssetAccessRequest() const;
    QString assetAccessMessage() const;
    QString symbolPickerContext() const;
    QString pickerSymbol() const;
    const QString& bulkDistanceText() const { return m_bulkDistanceText; }
    void setBulkDistanceText(const QString& text);
    bool shouldClose() const;
    bool showsDiscardEditsAlert() const { return m_showsDiscardEditsAlert; }

    // ---- Source ----
    Q_INVOKABLE void pickSourceFile();
    Q_INVOKABLE void clearSource();
    // Files dropped on the source row: the first one is loaded when it is a GPX file
    // (whatever the letter case of ".gpx"); others are ignored. False when nothing came.
    Q_INVOKABLE bool dropFiles(const QList<QUrl>& urls);

    // ---- Library folder ----
    // Moves the picker to the target folder (the POI folder itself when none is set).
    Q_INVOKABLE void prepareFolderPicker();
    Q_INVOKABLE void selectLibraryFolder(const QStringList& path);
    Q_INVOKABLE void resetLibraryFolder();

    // ---- Entry toolbar ----
    Q_INVOKABLE void toggleSelectAll();
    Q_INVOKABLE void toggleAllAlerts();
    Q_INVOKABLE void openRowSymbolPicker(const QString& entryID);
    // "Change Symbols for all…": the picker starts on the first visible row's symbol.
    Q_INVOKABLE void openBulkSymbolPicker();
    Q_INVOKABLE void closeSymbolPicker();
    // A tap in the picker: the row, or every visible row, takes the symbol.
    Q_INVOKABLE void chooseSymbol(const QString& reference);
    // "Change Distance for all…": the first visible row's distance, 100 without rows.
    Q_INVOKABLE void prepareBulkDistance();
    // "Apply": a positive whole number goes to every visible row; anything else does nothing.
    Q_INVOKABLE bool applyBulkDistance();
    Q_INVOKABLE void changeMP3ForAll();
    Q_INVOKABLE void generateAllTTSAudio();

    // ---- Footer and window ----
    Q_INVOKABLE void generate();
    // "Cancel" and every other way of closing the window: closes it (true), or, while rows
    // hold edits that no file has taken, asks first and keeps it open (false).
    Q_INVOKABLE bool requestClose();
    // Closes at once, whatever the rows hold ("Discard" of the question).
    Q_INVOKABLE void closeWindow();
    // "Keep Editing" of the question.
    Q_INVOKABLE void keepEditing();
    Q_INVOKABLE void dismissError();
    Q_INVOKABLE void dismissWarning();
    Q_INVOKABLE void chooseAssetFolder();
    Q_INVOKABLE void skipAssetAccess();

    // The message of the asset access alert for these file names (the first three).
    static QString assetAccessMessageFor(const QStringList& names);

signals:
    void changed();
    void symbolPickerContextChanged();
    void bulkDistanceTextChanged();
    void discardEditsAlertChanged();

private:
    // Runs `write` on a later turn of the event loop, after the control's own update.
    template <typename Write> void later(Write write);
    void init(QString libraryPOIRoot);

    QPointer<GeneratePOIWindowViewModel> m_model;
    std::shared_ptr<SymbolReferenceLookup> m_symbols;
    std::unique_ptr<GeneratePOIEntryTable> m_table;
    std::unique_ptr<LibraryFolderPickerViewModel> m_folderPicker;
    QString m_libraryPOIRoot;
    FileChooserHandle m_chooser;
    // Absent: the picker is closed; a null UUID: the bulk picker.
    std::optional<QUuid> m_symbolPickerContext;
    QString m_bulkDistanceText = QStringLiteral("100");
    std::optional<AssetAccessRequest> m_presentedAssetRequest;
    bool m_showsDiscardEditsAlert = false;
};

} // namespace wl
