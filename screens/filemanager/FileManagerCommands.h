#pragma once

#include "screens/common/AreaCommands.h"
#include "screens/filemanager/FileManagerViewModel.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The File Manager area's toolbar commands. While the browser is shown they take the whole
// toolbar: "New Folder", "Download Selected Files to Computer", "Upload Files to Device",
// "Delete Selected", a divider and "Refresh", each disabled while the file manager is busy,
// has no navigator or has not listed the shown folder, and a command that acts on the
// selection disabled without one. A download takes
// files only. While a GPX file is previewed the area adds no commands and offers the
// previewed route for the planner hand-off.
class FileManagerCommands : public AreaCommands {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(wl::FileManagerViewModel* fileManager READ fileManager WRITE setFileManager NOTIFY fileManagerChanged)

public:
    explicit FileManagerCommands(QObject* parent = nullptr);

    FileManagerViewModel* fileManager() const { return m_files; }
    // Not owned.
    void setFileManager(FileManagerViewModel* files);

    QList<ToolbarCommand> commands() const override;
    bool replacesWindowCommands() const override;
    std::optional<GPXPreviewItem> routeForHandOff() const override;
    void trigger(const QString& id) override;

signals:
    void fileManagerChanged();
    // The name prompt and the delete confirmation are to be shown.
    void newFolderRequested();
    void deleteConfirmationRequested();
    // The panels that ask for a destination folder and for the files to upload.
    void downloadPanelRequested();
    void uploadPanelRequested();

private:
    QPointer<FileManagerViewModel> m_files;
};

} // namespace wl
