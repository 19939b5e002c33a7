/*
 * Derives the File Manager's toolbar from the current state of its model and turns a triggered
 * command into an action. The list is built anew on each call, so the enabled flags follow the
 * model as it is at that moment. Refresh goes straight to the model, while the other commands emit
 * a signal for the screen to handle. While a GPX preview is open the area offers no commands of
 * its own, but may offer the previewed route for hand-off.
 */
#include "screens/filemanager/FileManagerCommands.h"

#include "screens/filemanager/FileManagerViewModel.h"

namespace wl {

FileManagerCommands::FileManagerCommands(QObject* parent)
    : AreaCommands(parent)
{
}

void FileManagerCommands::setFileManager(FileManagerViewModel* files)
{
    // Setting the same model again must not connect to it a second time.
    if (m_files == files)
        return;
    // Drops every connection from the old model to this object, so its later changes no longer
    // reach this toolbar.
    if (m_files)
        m_files->disconnect(this);
    m_files = files;
    followChangesOf(files);
    emit fileManagerChanged();
    emit commandsChanged();
}

bool FileManagerCommands::replacesWindowCommands() const
{
    // Also true without a model: the area's commands are then still listed, but all disabled.
    return !(m_files && m_files->gpxPreview());
}

QList<ToolbarCommand> FileManagerCommands::commands() const
{
    if (!replacesWindowCommands())
        return {};
    const FileManagerViewModel* files = m_files.data();
    // Commands that act on the shown folder wait until it is listed: after a failed listing
    // the path names a folder whose content nobody has seen.
    const bool idle = files && files->hasDevice() && !files->isOperationInProgress() && !files->isLoading()
        && files->isFolderListed();
    const bool hasSelection = files && !files->selectedItemIds().isEmpty();
    // A download takes files only: a selection with a folder in it would lose that folder
    // without a word, so it is not offered until the selection holds files alone.
    bool onlyFiles = hasSelection;
    if (files) {
        int found = 0;
        for (const FileManagerItem& item : files->items()) {
            if (!files->selectedItemIds().contains(item.id))
                continue;
            ++found;
            onlyFiles = onlyFiles && !item.isDirectory;
        }
        // Selected ids missing from the listing count against the download too, since nothing
        // shows whether they are files. With three ids selected and only two of them listed,
        // `found` is 2, not 3, and the command stays disabled.
        onlyFiles = onlyFiles && found == files->selectedItemIds().size();
    }
    // Refresh does not depend on `idle`, so it stays available after a failed listing, when the
    // folder commands are disabled.
    return {
        { QStringLiteral("newFolder"), QStringLiteral("New Folder"), QStringLiteral("folder.badge.plus"), idle },
        { QStringLiteral("downloadSelected"), QStringLiteral("Download Selected Files to Computer"),
            QStringLiteral("square.and.arrow.down"), idle && onlyFiles },
        { QStringLiteral("uploadFiles"), QStringLiteral("Upload Files to Device"),
            QStringLiteral("square.and.arrow.up"), idle },
        { QStringLiteral("deleteSelected"), QStringLiteral("Delete Selected"), QStringLiteral("trash"),
            idle && hasSelection },
        { QStringLiteral("divider"), QString(), QString(), true, ToolbarCommand::Kind::divider },
        { QStringLiteral("refresh"), QStringLiteral("Refresh"), QStringLiteral("arrow.clockwise"),
            files && !files->isLoading() },
    };
}

std::optional<GPXPreviewItem> FileManagerCommands::routeForHandOff() const
{
    // A selected item counts only while its preview is open, and only if it is a route; any other
    // type gives no hand-off.
    if (!m_files || !m_files->gpxPreview())
        return std::nullopt;
    const std::optional<GPXPreviewItem>& item = m_files->selectedPreviewItem();
    if (item && item->type == GPXPreviewItemType::route)
        return item;
    return std::nullopt;
}

void FileManagerCommands::trigger(const QString& id)
{
    // The ids must match those built in `commands()`; an unknown id does nothing.
    if (id == QLatin1String("newFolder"))
        emit newFolderRequested();
    else if (id == QLatin1String("deleteSelected"))
        emit deleteConfirmationRequested();
    else if (id == QLatin1String("downloadSelected"))
        emit downloadPanelRequested();
    else if (id == QLatin1String("uploadFiles"))
        emit uploadPanelRequested();
    else if (id == QLatin1String("refresh") && m_files)
        m_files->loadCurrentFolder();
}

} // namespace wl
