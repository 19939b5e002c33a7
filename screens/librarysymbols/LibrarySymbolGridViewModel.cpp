/*
 * Handles selecting, moving and deleting symbols in a grid on top of a library view model that
 * does the actual work. Taps change m_selected, a set of ids that is also pushed to the library's
 * symbol rows so they can show it. A move first fixes its ids in m_moving and opens the folder
 * sheet; moveTo then starts the coroutine that calls the library. Moves and deletions both end by
 * updating the selection and emitting batchFinished. The library may go away before this object,
 * so it is checked before use.
 */
#include "screens/librarysymbols/LibrarySymbolGridViewModel.h"

#include "platform/UuidText.h"
#include "screens/customsymbols/LibrarySymbolsViewModel.h"

#include <algorithm>

namespace wl {

LibrarySymbolGridViewModel::LibrarySymbolGridViewModel(LibrarySymbolsViewModel* library, QObject* parent)
    : QObject(parent)
    , m_library(library)
    , m_newFolder(new NameDialogViewModel(this))
    , m_moveNoticeTimer(new QTimer(this))
{
    m_moveNoticeTimer->setSingleShot(true);
    m_moveNoticeTimer->setInterval(4000);
    connect(m_moveNoticeTimer, &QTimer::timeout, this, &LibrarySymbolGridViewModel::dismissMoveNotice);
    connect(library, &LibrarySymbolsViewModel::selectedFolderIdChanged, this,
        &LibrarySymbolGridViewModel::dismissMoveNotice);
    m_newFolder->setObjectName(QStringLiteral("symbolsNewFolderDialog"));
    // The operation holds a guarded pointer, so it does nothing once the library is gone. The
    // parent folder is read when the operation runs, so it is the one selected at that moment.
    QPointer<LibrarySymbolsViewModel> target(library);
    m_newFolder->setCreateOperation([target](QString name) -> QCoro::Task<void> {
        if (target)
            co_await target->createFolder(name, target->selectedFolderId());
    });
    // The alert follows the message: a set message shows it, a cleared one closes it. A
    // message that was there before the grid appeared shows nothing.
    connect(library, &LibrarySymbolsViewModel::errorMessageChanged, this,
        [this] { setShowingError(m_library && !m_library->errorMessage().isEmpty()); });
    // Rows that come back from a reload show the selection they had.
    connect(library, &LibrarySymbolsViewModel::snapshotChanged, this, [this] {
        // The selection lives here as ids, so it outlasts the rows. The signal goes out even
        // though the set is the same, because the rename candidate is looked up in the entries,
        // which may have changed.
        if (m_library)
            m_library->symbols()->setSelectedIds(m_selected);
        emit selectionChanged();
    });
}

void LibrarySymbolGridViewModel::setPreviewMode(const QString& mode)
{
    if (mode != u"App" && mode != u"Device")
        return;
    if (m_previewMode == mode)
        return;
    m_previewMode = mode;
    emit previewModeChanged();
}

void LibrarySymbolGridViewModel::setMoveNotice(const QString& notice)
{
    // The timer is handled before the comparison, so setting the same text again restarts the full
    // 4 seconds. A notice repeated after 3 seconds stays until second 7, with no change signal.
    if (notice.isEmpty())
        m_moveNoticeTimer->stop();
    else
        m_moveNoticeTimer->start();
    if (m_moveNotice == notice)
        return;
    m_moveNotice = notice;
    emit moveNoticeChanged();
}

void LibrarySymbolGridViewModel::setSelection(QSet<QUuid> ids)
{
    if (ids == m_selected)
        return;
    m_selected = std::move(ids);
    if (m_library)
        m_library->symbols()->setSelectedIds(m_selected);
    emit selectionChanged();
}

// Gives an id only when exactly one symbol is selected and the library still lists it in its
// current selection. An id can stay in m_selected after its entry has gone, hence the search.
QString LibrarySymbolGridViewModel::renameCandidateId() const
{
    if (m_selected.size() != 1 || !m_library)
        return {};
    const QUuid id = *m_selected.cbegin();
    for (const CustomSymbolEntry& entry : m_library->symbolsInSelection())
        if (entry.id == id)
            return uuidText(id);
    return {};
}

QString LibrarySymbolGridViewModel::renameCandidateName() const
{
    if (m_selected.size() != 1 || !m_library)
        return {};
    const QUuid id = *m_selected.cbegin();
    for (const CustomSymbolEntry& entry : m_library->symbolsInSelection())
        if (entry.id == id)
            return entry.name;
    return {};
}

QString LibrarySymbolGridViewModel::deleteTitle() const
{
    return m_selected.size() == 1 ? QStringLiteral("Delete Symbol")
                                  : QStringLiteral("Delete %1 Symbols").arg(m_selected.size());
}

QString LibrarySymbolGridViewModel::deleteMessage() const
{
    return m_selected.size() == 1 ? QStringLiteral("Are you sure you want to delete this symbol?")
                                  : QStringLiteral("Are you sure you want to delete %1 symbols?").arg(m_selected.size());
}

QString LibrarySymbolGridViewModel::moveTitle() const
{
    // Counts m_moving and not the selection, since a move begun with beginMove may concern symbols
    // that are not selected.
    return m_moving.size() == 1 ? QStringLiteral("Move to Folder")
                                : QStringLiteral("Move %1 Symbols to Folder").arg(m_moving.size());
}

void LibrarySymbolGridViewModel::setShowingMoveToFolder(bool shown)
{
    // A sheet that is already open is not reloaded.
    if (m_showingMove == shown)
        return;
    m_showingMove = shown;
    emit movingChanged();
    // The sheet lists the folders as they are now.
    if (shown && m_library)
        m_library->startReload();
}

void LibrarySymbolGridViewModel::setShowingError(bool shown)
{
    if (m_showingError == shown)
        return;
    m_showingError = shown;
    emit showingErrorChanged();
}

void LibrarySymbolGridViewModel::tap(const QString& id, bool commandHeld)
{
    const std::optional<QUuid> parsedId = parseUuid(id);
    if (!parsedId)
        return;
    dismissMoveNotice();
    QSet<QUuid> next = m_selected;
    if (commandHeld) {
        // remove tells whether the id was there, so one call both tests and deselects; an id that
        // was absent is added.
        if (!next.remove(*parsedId))
            next.insert(*parsedId);
    } else if (next == QSet<QUuid> { *parsedId }) {
        // A plain tap on the only selected symbol clears it. With A and B selected, tapping A
        // leaves A alone, and tapping it again leaves nothing.
        next.clear();
    } else {
        next = { *parsedId };
    }
    setSelection(std::move(next));
}

QStringList LibrarySymbolGridViewModel::contextTargets(const QString& id) const
{
    const std::optional<QUuid> parsedId = parseUuid(id);
    if (!parsedId)
        return {};
    // A menu opened on part of a multiple selection acts on all of it; on any other symbol it acts
    // on that one alone and leaves the selection as it is. With A and B selected, A gives both and
    // C gives only C.
    if (m_selected.contains(*parsedId) && m_selected.size() >= 2) {
        QStringList ids;
        for (const QUuid& selected : m_selected)
            ids.append(uuidText(selected));
        // A QSet has no fixed order; sorting makes the result the same each time.
        ids.sort();
        return ids;
    }
    return { uuidText(*parsedId) };
}

// Skips ids that cannot be parsed and keeps the order and any duplicates of the rest.
QList<QUuid> LibrarySymbolGridViewModel::parsed(const QStringList& ids)
{
    QList<QUuid> result;
    for (const QString& id : ids)
        if (const std::optional<QUuid> parsedId = parseUuid(id))
            result.append(*parsedId);
    return result;
}

void LibrarySymbolGridViewModel::beginMoveSelection()
{
    QList<QUuid> ids(m_selected.cbegin(), m_selected.cend());
    std::sort(ids.begin(), ids.end());
    // The ids are fixed here, so a later change of the selection does not alter what moves.
    m_moving = ids;
    emit movingChanged();
    setShowingMoveToFolder(true);
}

void LibrarySymbolGridViewModel::beginMove(const QStringList& ids)
{
    m_moving = parsed(ids);
    // Sent separately because setShowingMoveToFolder stays silent when the sheet is already open,
    // and the title depends on the new count.
    emit movingChanged();
    setShowingMoveToFolder(true);
}

void LibrarySymbolGridViewModel::moveTo(const QString& folderId)
{
    // An id that cannot be parsed moves nothing and leaves the sheet open.
    if (const std::optional<QUuid> to = parseUuid(folderId))
        moveSymbols(m_moving, *to);
}

// The ids are taken by value: they live in the coroutine's frame and stay valid while it is
// suspended, even if m_moving changes.
QCoro::Task<> LibrarySymbolGridViewModel::moveSymbols(QList<QUuid> ids, QUuid to)
{
    QPointer<LibrarySymbolGridViewModel> self(this);
    QPointer<LibrarySymbolsViewModel> library = m_library;
    dismissMoveNotice();
    int moved = 0;
    if (library)
        moved = co_await library->moveEntries(ids, to);
    // This object may have been destroyed during the wait, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    if (moved > 0 && m_library) {
        const QString folder = m_library->folderTitle(to);
        // The folder title is inserted last, so a title that itself contains "%1" is shown as it
        // is and not filled with the number.
        setMoveNotice(moved == 1 ? QStringLiteral("Moved 1 symbol to \"%1\".").arg(folder)
                                 : QStringLiteral("Moved %1 symbols to \"%2\".").arg(moved).arg(folder));
    }
    // Also reached when nothing moved: the selection is cleared and the sheet closes, only without
    // a notice.
    setSelection({});
    setShowingMoveToFolder(false);
    emit batchFinished();
}

void LibrarySymbolGridViewModel::deleteSelection()
{
    QList<QUuid> ids(m_selected.cbegin(), m_selected.cend());
    std::sort(ids.begin(), ids.end());
    deleteSymbols(ids, true);
}

void LibrarySymbolGridViewModel::deleteFromMenu(const QString& id)
{
    deleteSymbols(parsed(contextTargets(id)), false);
}

QCoro::Task<> LibrarySymbolGridViewModel::deleteSymbols(QList<QUuid> ids, bool wholeSelection)
{
    QPointer<LibrarySymbolGridViewModel> self(this);
    QPointer<LibrarySymbolsViewModel> library = m_library;
    if (library)
        co_await library->deleteEntries(ids);
    if (!self)
        co_return;
    // Deleting the selection clears it entirely. Otherwise only the deleted ids leave it: with A
    // and B selected, deleting C from the menu keeps both.
    if (wholeSelection) {
        setSelection({});
    } else {
        QSet<QUuid> rest = m_selected;
        for (const QUuid& id : std::as_const(ids))
            rest.remove(id);
        setSelection(std::move(rest));
    }
    emit batchFinished();
}

} // namespace wl
