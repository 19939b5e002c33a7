#include "screens/common/DeleteConfirmationViewModel.h"

#include "platform/SafePath.h"

#include <QDir>
#include <QFileInfo>

#include <dirent.h>

namespace wl {

DeleteConfirmationViewModel::DeleteConfirmationViewModel(QObject* parent)
    : QObject(parent)
{
}

std::optional<LibraryDeleteTarget> DeleteConfirmationViewModel::selection() const
{
    return m_selection ? m_selection() : std::nullopt;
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
    m_confirmationShown = confirmation;
    m_nonEmptyShown = warning;
    emit shownChanged();
}

void DeleteConfirmationViewModel::requestDelete()
{
    const std::optional<LibraryDeleteTarget> target = selection();
    if (!target)
        return;
    const QString message = deleteMessage(target);
    if (message != m_message) {
        m_message = message;
        emit messageChanged();
    }
    const bool warn = target->kind == LibraryDeleteTarget::Kind::folder && folderMayHoldItems(*target);
    show(!warn, warn);
}

void DeleteConfirmationViewModel::confirmDelete()
{
    show(false, false);
    const std::optional<LibraryDeleteTarget> target = selection();
    if (!target)
        return;
    if (target->kind == LibraryDeleteTarget::Kind::folder && folderMayHoldItems(*target)) {
        show(false, true);
        return;
    }
    startDelete(*target);
}

void DeleteConfirmationViewModel::confirmDeleteAnyway()
{
    show(false, false);
    if (const std::optional<LibraryDeleteTarget> target = selection())
        startDelete(*target);
}

void DeleteConfirmationViewModel::dismiss()
{
    show(false, false);
}

void DeleteConfirmationViewModel::startDelete(const LibraryDeleteTarget& target)
{
    if (!m_delete)
        return;
    if (!m_errorMessage.isEmpty()) {
        m_errorMessage.clear();
        emit errorMessageChanged();
    }
    runDelete(QPointer<DeleteConfirmationViewModel>(this), m_delete, target);
}

QCoro::Task<> DeleteConfirmationViewModel::runDelete(
    QPointer<DeleteConfirmationViewModel> self, DeleteOperation operation, LibraryDeleteTarget target)
{
    QString failure;
    bool failed = false;
    try {
        co_await operation(target);
    } catch (const std::exception& error) {
        failed = true;
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failed = true;
    }
    if (failed && failure.isEmpty())
        failure = QStringLiteral("\"") + target.name + QStringLiteral("\" could not be deleted.");
    if (!self)
        co_return;
    if (failure != self->m_errorMessage) {
        self->m_errorMessage = failure;
        emit self->errorMessageChanged();
    }
    emit self->deletionFinished(failure.isEmpty());
}

} // namespace wl
