#pragma once

#include "screens/library/LibraryFolderCommands.h"

#include <QPointer>

namespace wl {

class LibraryGPXFilesViewModel;

// The GPX library's toolbar: the folder commands while the folder is browsed; while a file
// is previewed, the layout toggles once an item is chosen, and the planner hand-off for a
// chosen route.
class LibraryGPXCommands : public LibraryFolderCommands {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The GPX library area publishes its own commands")

public:
    LibraryGPXCommands(LibraryGPXFilesViewModel* files, Hooks hooks, QObject* parent = nullptr);

    QList<ToolbarCommand> commands() const override;
    bool offersLayoutToggles() const override;
    std::optional<GPXPreviewItem> routeForHandOff() const override;

private:
    QPointer<LibraryGPXFilesViewModel> m_files;
};

} // namespace wl
