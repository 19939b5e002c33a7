#pragma once

#include "model/ThemeFileItem.h"
#include "screens/common/AreaController.h"
#include "screens/common/FileChooser.h"
#include "screens/library/LibraryFolderCommands.h"
#include "screens/libraryfolders/LibraryFolderPickerViewModel.h"
#include "screens/themes/LibraryThemesAreaViewModel.h"
#include "screens/themes/ThemeDetailViewModel.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace wl {

class TripListViewModel;

// The library Themes area: the folder browser, the theme opened from it in the detail
// column (saved back into its own file), "Duplicate Theme" into any library folder,
// "Import Theme...", the folder commands and "Save on Device" for the selected theme.
//
// The theme file the detail shows is made once per chosen file, so an edit stays with the
// file it was started on; its save writes that file, wherever the browser stands by then.
class LibraryThemesAreaController : public AreaController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the main window")
    Q_PROPERTY(wl::LibraryThemesAreaViewModel* themes READ themes CONSTANT)
    Q_PROPERTY(wl::ThemeDetailViewModel* detail READ detail CONSTANT)
    Q_PROPERTY(wl::LibraryFolderCommands* folderCommands READ folderCommands CONSTANT)
    Q_PROPERTY(bool showsDetail READ showsDetail NOTIFY selectionChanged)
    Q_PROPERTY(QString placeholderText READ placeholderText CONSTANT)
    // "Duplicate Theme".
    Q_PROPERTY(bool showDuplicateSheet READ showDuplicateSheet NOTIFY duplicateChanged)
    Q_PROPERTY(QString duplicateFileName READ duplicateFileName NOTIFY duplicateChanged)
    Q_PROPERTY(QString duplicateDefaultName READ duplicateDefaultName NOTIFY duplicateChanged)
    Q_PROPERTY(QString duplicateDestination READ duplicateDestination NOTIFY duplicateChanged)
    Q_PROPERTY(QString duplicateError READ duplicateError NOTIFY duplicateChanged)
    Q_PROPERTY(wl::LibraryFolderPickerViewModel* duplicatePicker READ duplicatePicker NOTIFY duplicateChanged)
    // "Save on Device": the popover, the storage chosen in it ("internal" or "sdCard") and the
    // outcome of the last save.
    Q_PROPERTY(bool showThemesSaveOnDevicePopover READ showThemesSaveOnDevicePopover NOTIFY saveOnDeviceChanged)
    Q_PROPERTY(QString themesSaveOnDeviceStorage READ themesSaveOnDeviceStorage WRITE setThemesSaveOnDeviceStorage
            NOTIFY saveOnDeviceChanged)
    Q_PROPERTY(bool isSDCardAvailable READ isSDCardAvailable NOTIFY saveOnDeviceChanged)
    Q_PROPERTY(bool isSavingOnDevice READ isSavingOnDevice NOTIFY saveOnDeviceChanged)
    Q_PROPERTY(QString themesSaveOnDeviceResult READ themesSaveOnDeviceResult NOTIFY saveOnDeviceChanged)

public:
    explicit LibraryThemesAreaController(QObject* parent = nullptr);
    // Over `themes` (not owned) where a test gives a model on its own library.
    LibraryThemesAreaController(LibraryThemesAreaViewModel* themes, QObject* parent);

    LibraryThemesAreaViewModel* themes() const { return m_themes; }
    ThemeDetailViewModel* detail() const { return m_detail; }
    LibraryFolderCommands* folderCommands() const { return m_commands; }
    void setTripList(TripListViewModel* tripList);
    void setFileChooser(QObject* chooser) { m_chooser.set(chooser); }

    bool showsDetail() const { return m_shownFile.has_value(); }
    QString placeholderText() const { return QStringLiteral("Select a theme file"); }

    bool showDuplicateSheet() const { return m_duplicateFileName.has_value(); }
    QString duplicateFileName() const { return m_duplicateFileName.value_or(QString()); }
    QString duplicateDefaultName() const;
    QString duplicateDestination() const;
    const QString& duplicateError() const { return m_duplicateError; }
    LibraryFolderPickerViewModel* duplicatePicker() const { return m_duplicatePicker; }
    Q_INVOKABLE void presentDuplicate();
    Q_INVOKABLE void dismissDuplicate();
    Q_INVOKABLE void chooseDuplicateFolder();
    Q_INVOKABLE void duplicateFolderChosen(const QStringList& path);
    Q_INVOKABLE void duplicateFolderCancelled();
    // "Duplicate": the name typed; the sheet closes only when the copy went through. The copy
    // runs off the GUI thread; a second "Duplicate" meanwhile is ignored.
    Q_INVOKABLE void duplicate(const QString& name);

    bool showThemesSaveOnDevicePopover() const { return m_showSaveOnDevicePopover; }
    QString themesSaveOnDeviceStorage() const { return rawValue(m_saveOnDeviceStorage); }
    // "internal" or "sdCard"; the SD card only while the navigator has one.
    void setThemesSaveOnDeviceStorage(const QString& storage);
    bool isSDCardAvailable() const;
    bool isSavingOnDevice() const { return m_isSavingOnDevice; }
    const QString& themesSaveOnDeviceResult() const { return m_saveOnDeviceResult; }
    bool canSaveOnDevice() const;
    // The toolbar's "Save on Device": the popover, on the internal storage each time.
    Q_INVOKABLE void presentSaveOnDevice();
    Q_INVOKABLE void dismissSaveOnDevice();
    // "Save" of the popover: closes it, then saves onto the storage chosen in it.
    Q_INVOKABLE void saveOnDevice();
    Q_INVOKABLE void clearSaveOnDeviceResult();

    // "Import Theme...": a .kmtf file chosen in the open panel, copied into the folder shown.
    Q_INVOKABLE void importTheme();

    QUrl screen() const override;
    QUrl columnScreen() const override;
    QUrl windowSheets() const override;
    void registerSteps(AreaStepRegistry& registry) override;
    AreaCommands* commands() const override { return m_commands; }

signals:
    void duplicateChanged();
    void saveOnDeviceChanged();

protected:
    void shownChanged() override;

private:
    void setUp();
    void followSelection();
    QCoro::Task<> runSaveOnDevice(ThemeStorageLocation storage);
    QCoro::Task<> runDuplicate(QString fileName, QString name, QStringList targetPath);

    QPointer<LibraryThemesAreaViewModel> m_themes;
    ThemeDetailViewModel* m_detail;
    LibraryFolderCommands* m_commands = nullptr;
    QPointer<TripListViewModel> m_tripList;
    FileChooserHandle m_chooser;
    // The theme file the detail shows: made when a file is chosen, kept while it stays chosen.
    std::optional<ThemeFileItem> m_shownFile;
    std::optional<QString> m_duplicateFileName;
    QStringList m_duplicateTargetPath;
    QString m_duplicateError;
    LibraryFolderPickerViewModel* m_duplicatePicker = nullptr;
    bool m_isDuplicating = false;
    bool m_showSaveOnDevicePopover = false;
    ThemeStorageLocation m_saveOnDeviceStorage = ThemeStorageLocation::internalStorage;
    bool m_isSavingOnDevice = false;
    QString m_saveOnDeviceResult;
};

} // namespace wl
