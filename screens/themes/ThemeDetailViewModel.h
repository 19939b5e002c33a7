#pragma once

#include "model/ThemeDocument.h"
#include "model/ThemeFileItem.h"
#include "screens/themes/ThemeStyleTableModel.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace wl {

// The detail of one theme file: its header (title, description, file and version lines),
// its styles, and the edit of a working copy (metadata and colours) that "Save" hands to
// the save operation of the place the theme lies (the navigator or the library).
//
// An edit belongs to the theme it was started on: showing another theme file ends it, and
// a save hands its operation the theme file the edit was made on together with the copy,
// so a save can never write one theme's document into another theme's file. A save whose
// theme is no longer shown ends nothing of what is shown now. A save that fails keeps the
// edit and shows why in the banner.
//
// Lives on the GUI thread.
class ThemeDetailViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a Themes area")
    Q_PROPERTY(bool hasTheme READ hasTheme NOTIFY themeChanged)
    Q_PROPERTY(bool hasDocument READ hasDocument NOTIFY themeChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY themeChanged)
    Q_PROPERTY(QString title READ title NOTIFY themeChanged)
    Q_PROPERTY(QString descriptionText READ descriptionText NOTIFY themeChanged)
    Q_PROPERTY(QString fileLine READ fileLine NOTIFY themeChanged)
    Q_PROPERTY(QString versionLine READ versionLine NOTIFY themeChanged)
    // "loading", "failed" ("Failed to load theme file"), "noStyles" or "table".
    Q_PROPERTY(QString contentState READ contentState NOTIFY contentChanged)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY themeChanged)
    Q_PROPERTY(bool canCopy READ canCopy NOTIFY themeChanged)
    Q_PROPERTY(bool canSaveToLibrary READ canSaveToLibrary NOTIFY themeChanged)
    Q_PROPERTY(bool isEditMode READ isEditMode NOTIFY editChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY isSavingChanged)
    // While a save runs: "Saving to Device..." for a theme on the navigator, else "Saving...".
    Q_PROPERTY(QString savingText READ savingText NOTIFY isSavingChanged)
    Q_PROPERTY(QString saveError READ saveError NOTIFY saveErrorChanged)
    // The working copy's metadata; an empty text stores the field as absent.
    Q_PROPERTY(QString editTitle READ editTitle WRITE setEditTitle NOTIFY editChanged)
    Q_PROPERTY(QString editDescription READ editDescription WRITE setEditDescription NOTIFY editChanged)
    Q_PROPERTY(QString editLocale READ editLocale WRITE setEditLocale NOTIFY editChanged)
    Q_PROPERTY(QString editVersionMajor READ editVersionMajor WRITE setEditVersionMajor NOTIFY editChanged)
    Q_PROPERTY(QString editVersionMinor READ editVersionMinor WRITE setEditVersionMinor NOTIFY editChanged)
    Q_PROPERTY(wl::ThemeStyleTableModel* styles READ styles CONSTANT)

public:
    // Writes the document into the given theme file; throws with the text to show.
    using SaveOperation = std::function<QCoro::Task<void>(ThemeDocument, ThemeFileItem)>;

    explicit ThemeDetailViewModel(QObject* parent = nullptr);

    // What the place of the theme offers; without a save operation there is no "Edit".
    void setSaveOperation(SaveOperation operation);
    void setOffersCopy(bool on);
    void setOffersSaveToLibrary(bool on);
    // Where the shown theme files lie when that is not a storage of the navigator (the
    // library): the file line names this place instead of the item's storage location.
    void setPlaceName(const QString& name);
    // Whether the themes shown lie on the navigator (for the words of a save under way).
    void setSavesOnDevice(bool on) { m_savesOnDevice = on; }

    // The theme shown. Another theme file (another id) ends an edit.
    void show(std::optional<ThemeFileItem> item, std::optional<ThemeDocument> document, bool isLoading);
    const std::optional<ThemeFileItem>& themeFile() const { return m_item; }
    const std::optional<ThemeDocument>& document() const { return m_document; }
    const std::optional<ThemeDocument>& editDocument() const { return m_editDocument; }

    bool hasTheme() const { return m_item.has_value(); }
    bool hasDocument() const { return m_document.has_value(); }
    bool isLoading() const { return m_isLoading; }
    QString title() const;
    QString descriptionText() const;
    QString fileLine() const;
    QString versionLine() const;
    QString contentState() const;
    bool canEdit() const { return m_save && m_document; }
    bool canCopy() const { return m_offersCopy && m_document; }
    bool canSaveToLibrary() const { return m_offersSaveToLibrary && m_document; }
    bool isEditMode() const { return m_isEditMode; }
    bool isSaving() const { return m_isSaving; }
    QString savingText() const;
    const QString& saveError() const { return m_saveError; }
    ThemeStyleTableModel* styles() const { return m_styles; }

    QString editTitle() const { return editField(&ThemeDocument::title); }
    void setEditTitle(const QString& text) { setEditField(&ThemeDocument::title, text); }
    QString editDescription() const { return editField(&ThemeDocument::description); }
    void setEditDescription(const QString& text) { setEditField(&ThemeDocument::description, text); }
    QString editLocale() const { return editField(&ThemeDocument::locale); }
    void setEditLocale(const QString& text) { setEditField(&ThemeDocument::locale, text); }
    QString editVersionMajor() const { return editField(&ThemeDocument::versionMajor); }
    void setEditVersionMajor(const QString& text) { setEditField(&ThemeDocument::versionMajor, text); }
    QString editVersionMinor() const { return editField(&ThemeDocument::versionMinor); }
    void setEditVersionMinor(const QString& text) { setEditField(&ThemeDocument::versionMinor, text); }

    Q_INVOKABLE void edit();
    Q_INVOKABLE void cancel();
    // Starts the save of the working copy; the returned task ends with it.
    QCoro::Task<> save();
    Q_INVOKABLE void startSave();
    Q_INVOKABLE void dismissSaveError();
    Q_INVOKABLE void close() { emit closeRequested(); }
    Q_INVOKABLE void copy() { emit copyRequested(); }
    Q_INVOKABLE void saveToLibrary() { emit saveToLibraryRequested(); }

    // The working copy's text of one style (see ThemeStyleTableModel::setText), as typed.
    Q_INVOKABLE void setStyleText(int row, const QString& field, const QString& text);
    // A colour picked for one style text: stored as its "#RRGGBB".
    Q_INVOKABLE void pickStyleColor(int row, const QString& field, const QColor& color);
    // The swatch colour of a colour text, or null when the text makes no colour.
    Q_INVOKABLE QVariant swatchColor(const QString& text) const;

signals:
    void themeChanged();
    void contentChanged();
    void editChanged();
    void isSavingChanged();
    void saveErrorChanged();
    void closeRequested();
    void copyRequested();
    void saveToLibraryRequested();
    // A save of this theme file went through: `document` is what was written.
    void saved(const wl::ThemeFileItem& item, const wl::ThemeDocument& document);

private:
    QString editField(std::optional<QString> ThemeDocument::*field) const;
    void setEditField(std::optional<QString> ThemeDocument::*field, const QString& text);
    void leaveEdit();
    void setSaving(bool saving);
    void setSaveError(const QString& text);
    void showStyles();

    std::optional<ThemeFileItem> m_item;
    std::optional<ThemeDocument> m_document;
    bool m_isLoading = false;
    bool m_isEditMode = false;
    std::optional<ThemeDocument> m_editDocument;
    bool m_isSaving = false;
    QString m_saveError;
    SaveOperation m_save;
    bool m_offersCopy = false;
    bool m_offersSaveToLibrary = false;
    QString m_placeName;
    bool m_savesOnDevice = false;
    ThemeStyleTableModel* m_styles;
};

} // namespace wl
