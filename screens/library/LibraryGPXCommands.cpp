/*
 * Decides what the toolbar offers by asking the file model afresh on each call whether a file is
 * previewed. No answer is kept here, so changes must be announced through commandsChanged for the
 * toolbar to ask again.
 */
#include "screens/library/LibraryGPXCommands.h"

#include "screens/library/LibraryGPXFilesViewModel.h"

namespace wl {

LibraryGPXCommands::LibraryGPXCommands(LibraryGPXFilesViewModel* files, Hooks hooks, QObject* parent)
    : LibraryFolderCommands(std::move(hooks), parent)
    , m_files(files)
{
    followChangesOf(files);
    if (files)
        connect(files, &LibraryGPXFilesViewModel::listingChanged, this, &AreaCommands::commandsChanged);
}

QList<ToolbarCommand> LibraryGPXCommands::commands() const
{
    if (m_files && m_files->hasPreview())
        return {};
    return folderCommands();
}

bool LibraryGPXCommands::offersLayoutToggles() const
{
    return m_files && m_files->hasPreview() && m_files->selectedPreviewItem().has_value();
}

std::optional<GPXPreviewItem> LibraryGPXCommands::routeForHandOff() const
{
    if (!m_files || !m_files->hasPreview())
        return std::nullopt;
    const std::optional<GPXPreviewItem>& item = m_files->selectedPreviewItem();
    // A chosen waypoint or track yields nothing, as does a preview with no item chosen.
    if (!item || item->type != GPXPreviewItemType::route)
        return std::nullopt;
    return item;
}

} // namespace wl
