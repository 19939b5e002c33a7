/*
 * Turns the callbacks of the owning area into three toolbar commands. The constructor wires them
 * into the name prompt and the delete confirmation, and folderCommands asks them afresh for each
 * enabled state. A chosen id then goes through trigger to one of those dialogs or straight to the
 * save callback.
 */
#include "screens/library/LibraryFolderCommands.h"

namespace wl {

LibraryFolderCommands::LibraryFolderCommands(Hooks hooks, QObject* parent)
    : AreaCommands(parent)
    , m_hooks(std::move(hooks))
    , m_newFolder(new NameDialogViewModel(this))
    , m_deletion(new DeleteConfirmationViewModel(this))
{
    m_newFolder->setObjectName(QStringLiteral("libraryNewFolderDialog"));
    m_deletion->setObjectName(QStringLiteral("libraryDeleteConfirmation"));
    m_newFolder->setCreateOperation(m_hooks.createFolder);
    m_deletion->setSelectionQuery(m_hooks.selectedEntry);
    if (m_hooks.selectedEntries)
        m_deletion->setSelectionListQuery(m_hooks.selectedEntries);
    m_deletion->setDeleteOperation(m_hooks.deleteEntry);
}

QList<ToolbarCommand> LibraryFolderCommands::folderCommands() const
{
    const bool busy = m_hooks.isBusy && m_hooks.isBusy();
    // The list hook alone decides where it is set. Without it, three selected rows give no single
    // entry, so deleting stays disabled.
    const bool selected = m_hooks.selectedEntries ? !m_hooks.selectedEntries().isEmpty()
                                                  : m_hooks.selectedEntry && m_hooks.selectedEntry().has_value();
    const bool canSave = m_hooks.canSaveOnDevice && m_hooks.canSaveOnDevice();
    return {
        { newFolderId, QStringLiteral("New Folder"), QStringLiteral("folder.badge.plus"), !busy },
        { deleteSelectedId, QStringLiteral("Delete Selected"), QStringLiteral("trash"), selected && !busy },
        { saveOnDeviceId, QStringLiteral("Save on Device"), QStringLiteral("tray.and.arrow.up"), canSave },
    };
}

QList<ToolbarCommand> LibraryFolderCommands::commands() const
{
    return folderCommands();
}

void LibraryFolderCommands::trigger(const QString& id)
{
    // Saving asks canSaveOnDevice again, because the answer may have changed since the toolbar was
    // built. An unknown id does nothing.
    if (id == newFolderId)
        m_newFolder->present();
    else if (id == deleteSelectedId)
        m_deletion->requestDelete();
    else if (id == saveOnDeviceId && m_hooks.saveOnDevice && m_hooks.canSaveOnDevice && m_hooks.canSaveOnDevice())
        m_hooks.saveOnDevice();
}

} // namespace wl
