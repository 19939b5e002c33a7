/*
 * Takes a delete from the toolbar's request through one of two alerts to a coroutine that deletes
 * the targets one by one. The selection is not kept between these steps: each step queries it
 * again, so an item deselected meanwhile is not deleted. Both alerts share one pair of flags,
 * changed through show(), and the outcome reaches the screens as errorMessage and
 * deletionFinished.
 */
#include "screens/common/DeleteConfirmationViewModel.h"

#include "platform/SafePath.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

#include <dirent.h>

namespace wl {

DeleteConfirmationViewModel::DeleteConfirmationViewModel(QObject* parent)
    : QObject(parent)
{
}

QList<LibraryDeleteTarget> DeleteConfirmationViewModel::selection() const
{
    if (m_selectionList)
        return m_selectionList();
    QList<LibraryDeleteTarget> targets;
    // Without a query set, the list stays empty, which the callers treat as nothing selected.
    if (const std::optional<LibraryDeleteTarget> target = m_selection ? m_selection() : std::nullopt)
        targets.append(*target);
    return targets;
}

bool DeleteConfirmationViewModel::anyFolderMayHoldItems(const QList<LibraryDeleteTarget>& targets)
{
    return std::any_of(targets.begin(), targets.end(), [](const LibraryDeleteTarget& target) {
        return target.kind == LibraryDeleteTarget::Kind::folder && folderMayHoldItems(target);
    });
}

QString DeleteConfirmationViewModel::deleteMessage(const QList<LibraryDeleteTarget>& targets)
{
    if (targets.size() == 1)
        return deleteMessage(targets.constFirst());
    return QStringLiteral("Delete %1 items? This action cannot be undone.").arg(targets.size());
}

QString DeleteConfirmationViewModel::deleteMessage(const std::optional<LibraryDeleteTarget>& target)
{
    if (!target)
        return QStringLiteral("Delete this item? This action cannot be undone.");
    const QString quoted = QStringLiteral("\"") + target->name + QStringLiteral("\"? This action cannot be undone.");
    if (target->kind == LibraryDeleteTarget::Kind::folder)
        return QStringLiteral("Delete the folder ") + quoted;
    return QStringLiteral("Delete ") + quoted;
}

bool DeleteConfirmationViewModel::folderMayHoldItems(const LibraryDeleteTarget& target)
{
    const std::optional<QString> path = joinInside(target.parentFolder, target.name);
    if (!path)
        return true;
    // QDir reports an unreadable folder as empty; opendir tells the two apart.
    DIR* folder = ::opendir(QFile::encodeName(*path).constData());
    if (!folder)
        return true;
    bool found = false;
    while (const dirent* entry = ::readdir(folder)) {
        const QByteArray name(entry->d_name);
        // readdir lists "." and ".." even in an empty folder, so they don't count; a hidden entry
        // such as ".cache" does, and the first one found settles the answer.
        if (name != "." && name != "..") {
            found = true;
            break;
        }
    }
    ::closedir(folder);
    return found;
}

void DeleteConfirmationViewModel::show(bool confirmation, bool warning)
{
    if (confirmation == m_confirmationShown && warning == m_nonEmptyShown)
        return;
    // Both flags change before the one signal, so a handler never reads one new and one old value
    // when the warning takes the plain alert's place.
    m_confirmationShown = confirmation;
    m_nonEmptyShown = warning;
    emit shownChanged();
}

void DeleteConfirmationViewModel::requestDelete()
{
    const QList<LibraryDeleteTarget> targets = selection();
    if (targets.isEmpty())
        return;
    const QString message = deleteMessage(targets);
    // The text is set before show(), so the alert opens with the message of the current selection.
    if (message != m_message) {
        m_message = message;
        emit messageChanged();
    }
    const bool warn = anyFolderMayHoldItems(targets);
    show(!warn, warn);
}

void DeleteConfirmationViewModel::confirmDelete()
{
    show(false, false);
    const QList<LibraryDeleteTarget> targets = selection();
    if (targets.isEmpty())
        return;
    // Folders are examined a second time here, because the first look dates from when the alert
    // opened.
    if (anyFolderMayHoldItems(targets)) {
        show(false, true);
        return;
    }
    startDelete(targets);
}

void DeleteConfirmationViewModel::confirmDeleteAnyway()
{
    // No look into the folders here: the rider has just accepted that they hold something.
    show(false, false);
    if (const QList<LibraryDeleteTarget> targets = selection(); !targets.isEmpty())
        startDelete(targets);
}

void DeleteConfirmationViewModel::dismiss()
{
    show(false, false);
}

void DeleteConfirmationViewModel::startDelete(const QList<LibraryDeleteTarget>& targets)
{
    if (!m_delete)
        return;
    if (!m_errorMessage.isEmpty()) {
        m_errorMessage.clear();
        emit errorMessageChanged();
    }
    // runDelete is static and takes its arguments by value, so the coroutine owns its copies of
    // the operation and the targets and can outlive this object. The QPointer tells it when that
    // has happened.
    runDelete(QPointer<DeleteConfirmationViewModel>(this), m_delete, targets);
}

QCoro::Task<> DeleteConfirmationViewModel::runDelete(
    QPointer<DeleteConfirmationViewModel> self, DeleteOperation operation, QList<LibraryDeleteTarget> targets)
{
    QStringList failures;
    // A failure is noted and the loop goes on, so one item that can't be deleted doesn't hold back
    // the rest.
    for (const LibraryDeleteTarget& target : std::as_const(targets)) {
        QString reason;
        bool failed = false;
        try {
            co_await operation(target);
        } catch (const std::exception& error) {
            failed = true;
            reason = QString::fromUtf8(error.what());
        } catch (...) {
            failed = true;
        }
        // Covers exceptions without a text and those not derived from std::exception. It also
        // keeps every failure's reason non-empty, which the final check for success relies on.
        if (failed && reason.isEmpty())
            reason = QStringLiteral("\"") + target.name + QStringLiteral("\" could not be deleted.");
        if (failed)
            failures.append(reason);
        // The object may have gone during the await; then the remaining targets are left alone and
        // nothing is reported.
        if (!self)
            co_return;
    }
    // Two failures among three targets give two lines and deletionFinished(false); an empty text
    // means that all were deleted.
    const QString failure = failures.join(QLatin1Char('\n'));
    if (failure != self->m_errorMessage) {
        self->m_errorMessage = failure;
        emit self->errorMessageChanged();
    }
    emit self->deletionFinished(failure.isEmpty());
}

} // namespace wl
