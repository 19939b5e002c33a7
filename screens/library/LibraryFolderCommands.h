#pragma once

#include "screens/common/AreaCommands.h"
#include "screens/common/DeleteConfirmationViewModel.h"
#include "screens/common/NameDialogViewModel.h"

#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace wl {

// The folder commands every library area offers in the toolbar: "New Folder" (a name
// prompt), "Delete Selected" (a plain confirmation, or the warning for a folder that holds
// anything) and "Save on Device". The area hands in what it knows through the hooks; the
// prompt and the alerts are the shared ones, shown by the area's window sheets.
//
// "Delete Selected" acts on exactly one selected entry (with several rows selected it is
// disabled), unless the area hands in every selected entry, which are then deleted together
// after one confirmation.
class LibraryFolderCommands : public AreaCommands {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A library area publishes its own commands")
    Q_PROPERTY(wl::NameDialogViewModel* newFolder READ newFolder CONSTANT)
    Q_PROPERTY(wl::DeleteConfirmationViewModel* deletion READ deletion CONSTANT)

public:
    struct Hooks {
        // While true, "New Folder" and "Delete Selected" are disabled.
        std::function<bool()> isBusy;
        // The one selected entry; none for no selection or several.
        std::function<std::optional<LibraryDeleteTarget>()> selectedEntry;
        // Every selected entry, where the area deletes several at once; unset: one only.
        DeleteConfirmationViewModel::SelectionListQuery selectedEntries;
        // Whether "Save on Device" can run now (a source is loaded and a file is selected).
        std::function<bool()> canSaveOnDevice;
        std::function<void()> saveOnDevice;
        // What runs while "Save on Device" writes (see AreaCommands::busyText); unset: nothing.
        std::function<QString()> busyText;
        NameDialogViewModel::CreateOperation createFolder;
        DeleteConfirmationViewModel::DeleteOperation deleteEntry;
    };

    explicit LibraryFolderCommands(Hooks hooks, QObject* parent = nullptr);

    NameDialogViewModel* newFolder() const { return m_newFolder; }
    DeleteConfirmationViewModel* deletion() const { return m_deletion; }

    // The commands change whenever one of the object's properties says it changed.
    void follow(QObject* object) { followChangesOf(object); }

    QList<ToolbarCommand> commands() const override;
    void trigger(const QString& id) override;
    QString busyText() const override { return m_hooks.busyText ? m_hooks.busyText() : QString(); }

    static inline const QString newFolderId = QStringLiteral("libraryNewFolder");
    static inline const QString deleteSelectedId = QStringLiteral("libraryDeleteSelected");
    static inline const QString saveOnDeviceId = QStringLiteral("librarySaveOnDevice");

protected:
    QList<ToolbarCommand> folderCommands() const;

private:
    Hooks m_hooks;
    NameDialogViewModel* m_newFolder;
    DeleteConfirmationViewModel* m_deletion;
};

} // namespace wl
