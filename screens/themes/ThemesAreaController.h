#pragma once

#include "model/ThemeDocument.h"
#include "model/ThemeFileItem.h"
#include "screens/common/AreaController.h"
#include "screens/libraryfolders/LibraryFolderPickerViewModel.h"
#include "screens/themes/ThemeDetailViewModel.h"
#include "screens/themes/ThemeListViewModel.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace wl {

class TripListViewModel;

// The device Themes area: the navigator's themes of one storage, the theme chosen in the
// list in the detail column, and what the detail offers for a theme on the navigator:
// saving an edit back, a copy under a new name ("Copy Theme"), and saving it into the
// library (a library folder picked first).
//
// The list follows the window's source and the navigator the user accepted. The theme
// chosen is kept by its list id; its content is read with a generation, so a theme read
// for an earlier choice never shows for a later one. After a save over MTP the theme has
// a new object on the navigator: the list is read again. Across every listing the theme
// chosen stays chosen by its name, with what the listing says of it.
class ThemesAreaController : public AreaController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the main window")
    Q_PROPERTY(wl::ThemeListViewModel* themeList READ themeList CONSTANT)
    Q_PROPERTY(wl::ThemeDetailViewModel* detail READ detail CONSTANT)
    Q_PROPERTY(QString selectedThemeId READ selectedThemeId NOTIFY selectionChanged)
    Q_PROPERTY(bool showsDetail READ hasSelectedTheme NOTIFY selectionChanged)
    Q_PROPERTY(QString placeholderText READ placeholderText CONSTANT)
    Q_PROPERTY(bool isSDCardAvailable READ isSDCardAvailable NOTIFY sourceChanged)
    // "Copy Theme": whether it is shown and the name of the theme it copies.
    Q_PROPERTY(bool showCopySheet READ showCopySheet NOTIFY sheetsChanged)
    Q_PROPERTY(QString copySheetOriginalName READ copySheetOriginalName NOTIFY sheetsChanged)
    // Saving into the library: the folder picker while it is shown.
    Q_PROPERTY(bool showSaveToLibraryPicker READ showSaveToLibraryPicker NOTIFY sheetsChanged)
    Q_PROPERTY(wl::LibraryFolderPickerViewModel* libraryPicker READ libraryPicker NOTIFY sheetsChanged)
    // The failure of the last copy or save into the library, for the window's alert.
    Q_PROPERTY(QString alertTitle READ alertTitle NOTIFY alertChanged)
    Q_PROPERTY(QString alertText READ alertText NOTIFY alertChanged)
    // While a copy is written: what is written where; empty otherwise.
    Q_PROPERTY(QString copyProgress READ copyProgress NOTIFY copyProgressChanged)

public:
    explicit ThemesAreaController(QObject* parent = nullptr);

    ThemeListViewModel* themeList() const { return m_list; }
    ThemeDetailViewModel* detail() const { return m_detail; }
    void setTripList(TripListViewModel* tripList);
    // The library's theme folder, where a test gives its own.
    void setLibraryRoot(QString root) { m_libraryRoot = std::move(root); }

    QString selectedThemeId() const;
    const QString& copyProgress() const { return m_copyProgress; }
    bool hasSelectedTheme() const { return m_selected.has_value(); }
    const std::optional<ThemeFileItem>& selectedTheme() const { return m_selected; }
    const std::optional<ThemeDocument>& loadedDocument() const { return m_loadedDocument; }
    QString placeholderText() const { return QStringLiteral("Select a theme file"); }
    bool isSDCardAvailable() const;

    bool showCopySheet() const { return m_showCopySheet; }
    QString copySheetOriginalName() const { return m_selected ? m_selected->name : QString(); }
    bool showSaveToLibraryPicker() const { return m_libraryPicker != nullptr; }
    LibraryFolderPickerViewModel* libraryPicker() const { return m_libraryPicker; }
    const QString& alertTitle() const { return m_alertTitle; }
    const QString& alertText() const { return m_alertText; }

    // The list's choice (a row's id); an empty or unknown id chooses nothing.
    Q_INVOKABLE void selectTheme(const QString& id);
    Q_INVOKABLE void clearSelection();
    // The storage picker: "internal" or "sdCard"; the choice is cleared and the list read again.
    Q_INVOKABLE void chooseStorage(const QString& storage);
    Q_INVOKABLE void reload();
    // "Copy" of the sheet: the trimmed name and "internal" or "sdCard".
    Q_INVOKABLE void copyTheme(const QString& name, const QString& storage);
    Q_INVOKABLE void dismissCopySheet();
    // "Select" of the folder picker: the folder names below the library's theme folder.
    Q_INVOKABLE void saveToLibrary(const QStringList& folderPath);
    Q_INVOKABLE void cancelSaveToLibrary();
    Q_INVOKABLE void dismissAlert();

    QUrl screen() const override;
    QUrl columnScreen() const override;
    QUrl windowSheets() const override;
    bool hasSelection() const override { return hasSelectedTheme(); }
    QString selectionKey() const override { return selectedThemeId(); }
    void registerSteps(AreaStepRegistry& registry) override;

signals:
    void sourceChanged();
    void sheetsChanged();
    void alertChanged();
    void copyProgressChanged();
    // A theme was written into the library's folder `folder`.
    void savedToLibrary(const QString& folder);

protected:
    void shownChanged() override;

private:
    void followSource();
    void showDetail();
    void setAlert(const QString& title, const QString& text);
    void setCopySheetShown(bool shown);
    QCoro::Task<> loadContent(ThemeFileItem item, quint64 generation);
    QCoro::Task<> runCopy(ThemeDocument document, QString name, ThemeStorageLocation storage);

    ThemeListViewModel* m_list;
    ThemeDetailViewModel* m_detail;
    QPointer<TripListViewModel> m_tripList;
    std::optional<ThemeFileItem> m_selected;
    std::optional<ThemeDocument> m_loadedDocument;
    bool m_isLoadingContent = false;
    quint64 m_contentGeneration = 0;
    bool m_showCopySheet = false;
    LibraryFolderPickerViewModel* m_libraryPicker = nullptr;
    QString m_libraryRoot;
    QString m_alertTitle;
    QString m_alertText;
    QString m_copyProgress;
};

} // namespace wl
