/*
 * Shows one theme and edits a working copy of it, which stays apart from the loaded document.
 * show() supplies the theme and its load state, edit() copies the document, the field and style
 * setters change only that copy, and save() passes a snapshot of it to the operation set by the
 * owner. cancel(), a successful save of the theme still shown, or a switch to another id drops the
 * copy. One style table serves both modes, so it is refilled when the mode changes.
 */
#include "screens/themes/ThemeDetailViewModel.h"

#include "device/GarminDeviceServiceError.h"
#include "screens/themes/ThemeText.h"

namespace wl {

ThemeDetailViewModel::ThemeDetailViewModel(QObject* parent)
    : QObject(parent)
    , m_styles(new ThemeStyleTableModel(this))
{
    m_styles->setObjectName(QStringLiteral("themeStyleTableModel"));
}

void ThemeDetailViewModel::setSaveOperation(SaveOperation operation)
{
    m_save = std::move(operation);
    emit themeChanged();
}

void ThemeDetailViewModel::setOffersCopy(bool on)
{
    m_offersCopy = on;
    emit themeChanged();
}

void ThemeDetailViewModel::setOffersSaveToLibrary(bool on)
{
    m_offersSaveToLibrary = on;
    emit themeChanged();
}

void ThemeDetailViewModel::setPlaceName(const QString& name)
{
    m_placeName = name;
    emit themeChanged();
}

void ThemeDetailViewModel::show(std::optional<ThemeFileItem> item, std::optional<ThemeDocument> document, bool isLoading)
{
    // A missing item counts as the null id, so going from no theme to no theme is no change. A
    // reload under the same id keeps a running edit; a different id ends it.
    const bool otherTheme = (item ? item->id : QUuid()) != (m_item ? m_item->id : QUuid());
    m_item = std::move(item);
    m_document = std::move(document);
    m_isLoading = isLoading;
    // Runs after m_document is replaced, because leaveEdit() refills the style table from it.
    if (otherTheme && (m_isEditMode || m_editDocument || !m_saveError.isEmpty())) {
        leaveEdit();
        setSaveError(QString());
    }
    // During an edit the table already holds the working copy's rows, so a reload of the same
    // theme leaves them alone.
    if (!m_isEditMode)
        showStyles();
    emit themeChanged();
    emit contentChanged();
}

QString ThemeDetailViewModel::title() const
{
    if (m_document && m_document->title)
        return *m_document->title;
    return m_item ? m_item->name : QString();
}

QString ThemeDetailViewModel::descriptionText() const
{
    return m_document ? m_document->description.value_or(QString()) : QString();
}

QString ThemeDetailViewModel::fileLine() const
{
    if (!m_item)
        return {};
    return m_placeName.isEmpty() ? ThemeText::fileLine(*m_item) : ThemeText::fileLine(*m_item, m_placeName);
}

QString ThemeDetailViewModel::versionLine() const
{
    return ThemeText::versionLine(m_document);
}

QString ThemeDetailViewModel::contentState() const
{
    // Loading is tested first and hides even a document that is already there. After that the
    // state follows the working copy in edit mode and the loaded document otherwise.
    if (m_isLoading)
        return QStringLiteral("loading");
    const std::optional<ThemeDocument>& shown = m_isEditMode ? m_editDocument : m_document;
    if (!shown)
        return QStringLiteral("failed");
    if (shown->styles.isEmpty())
        return QStringLiteral("noStyles");
    return QStringLiteral("table");
}

QString ThemeDetailViewModel::editField(std::optional<QString> ThemeDocument::*field) const
{
    return m_editDocument ? ((*m_editDocument).*field).value_or(QString()) : QString();
}

void ThemeDetailViewModel::setEditField(std::optional<QString> ThemeDocument::*field, const QString& text)
{
    if (!m_editDocument)
        return;
    // The text is converted before it is compared, so clearing a field that is already absent
    // compares equal and emits nothing.
    std::optional<QString> value;
    if (!text.isEmpty())
        value = text;
    if ((*m_editDocument).*field == value)
        return;
    (*m_editDocument).*field = value;
    emit editChanged();
}

void ThemeDetailViewModel::showStyles()
{
    const std::optional<ThemeDocument>& shown = m_isEditMode ? m_editDocument : m_document;
    m_styles->setStyles(shown ? shown->styles : QList<ThemeStyle>());
}

void ThemeDetailViewModel::edit()
{
    // A second call during an edit would overwrite the working copy with the loaded document and
    // lose the changes made so far.
    if (!canEdit() || m_isEditMode)
        return;
    m_editDocument = m_document;
    m_isEditMode = true;
    setSaveError(QString());
    showStyles();
    emit editChanged();
    emit contentChanged();
}

void ThemeDetailViewModel::leaveEdit()
{
    // Taken before the reset below, so that ending an edit that never began refills the table but
    // emits no signals.
    const bool was = m_isEditMode || m_editDocument;
    m_editDocument.reset();
    m_isEditMode = false;
    showStyles();
    if (was) {
        emit editChanged();
        emit contentChanged();
    }
}

void ThemeDetailViewModel::cancel()
{
    leaveEdit();
    setSaveError(QString());
}

void ThemeDetailViewModel::startSave()
{
    save();
}

QCoro::Task<> ThemeDetailViewModel::save()
{
    if (!m_isEditMode || !m_editDocument || !m_item || m_isSaving)
        co_return;
    // The object may be destroyed while the operation runs. After the await, nothing of it may be
    // touched until this pointer has been checked.
    QPointer<ThemeDetailViewModel> self(this);
    // The copy and its theme file as they are now: edits made while it saves stay in the
    // working copy, and another theme shown meanwhile is never written.
    const ThemeDocument document = *m_editDocument;
    const ThemeFileItem item = *m_item;
    setSaving(true);
    setSaveError(QString());
    if (!m_save) {
        leaveEdit();
        setSaving(false);
        co_return;
    }
    QString failure;
    try {
        // The local copy keeps the callable and its captures alive until the task ends, even if
        // setSaveOperation() replaces m_save or this object goes away meanwhile.
        SaveOperation operation = m_save;
        co_await operation(document, item);
    } catch (...) {
        failure = errorDescription(std::current_exception());
        if (failure.isEmpty())
            failure = QStringLiteral("The theme could not be saved.");
    }
    if (!self)
        co_return;
    const bool stillShown = m_item && m_item->id == item.id;
    if (failure.isEmpty()) {
        // The edit ends before the signal goes out, so a listener that calls show() with the
        // written document finds edit mode off and gets the table refilled. m_document itself is
        // not updated here.
        if (stillShown)
            leaveEdit();
        emit saved(item, document);
    } else {
        // When another theme is shown by now, the message names the file it is about, as in
        // "Night" was not saved, followed by the reason.
        setSaveError(stillShown ? failure : QStringLiteral("\"%1\" was not saved: %2").arg(item.name, failure));
    }
    setSaving(false);
}

QString ThemeDetailViewModel::savingText() const
{
    if (!m_isSaving)
        return {};
    return m_savesOnDevice ? QStringLiteral("Saving to Device...") : QStringLiteral("Saving...");
}

void ThemeDetailViewModel::dismissSaveError()
{
    setSaveError(QString());
}

void ThemeDetailViewModel::setSaving(bool saving)
{
    if (m_isSaving == saving)
        return;
    m_isSaving = saving;
    emit isSavingChanged();
}

void ThemeDetailViewModel::setSaveError(const QString& text)
{
    if (m_saveError == text)
        return;
    m_saveError = text;
    emit saveErrorChanged();
}

void ThemeDetailViewModel::setStyleText(int row, const QString& field, const QString& text)
{
    if (!m_isEditMode || !m_editDocument || row < 0 || row >= m_editDocument->styles.size())
        return;
    // The table takes the text first and the whole row is then copied back, which keeps table and
    // working copy equal. This relies on both having the same rows in the same order, as
    // showStyles() sets them up; a text the table does not take leaves the copy unchanged.
    if (!m_styles->setText(row, field, text))
        return;
    m_editDocument->styles[row] = m_styles->styles().at(row);
}

void ThemeDetailViewModel::pickStyleColor(int row, const QString& field, const QColor& color)
{
    setStyleText(row, field, ThemeText::hexString(color));
}

QVariant ThemeDetailViewModel::swatchColor(const QString& text) const
{
    const std::optional<QColor> color = ThemeText::colorFromHex(text);
    return color ? QVariant::fromValue(*color) : QVariant();
}

} // namespace wl
