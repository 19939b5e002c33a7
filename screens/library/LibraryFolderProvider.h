#pragma once

#include "symbols/CustomSymbolRecords.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <optional>

namespace wl {

// What the library folder tree reads and edits: a hierarchy of folders under a root that
// has no record of its own, one folder always selected. The provider reports its own
// failures; its operations neither throw nor return a status, and each refreshes what
// childFolders answers. Lives on the GUI thread.
class LibraryFolderProvider {
public:
    virtual ~LibraryFolderProvider() = default;

    virtual QUuid rootFolderId() const = 0;
    // The direct sub-folders of a folder (of the root for none), in the provider's order.
    virtual QList<CustomSymbolFolder> childFolders(std::optional<QUuid> parent) const = 0;
    // The root's title for the root, else the folder's name, else "Unknown".
    virtual QString folderTitle(const QUuid& id) const = 0;
    virtual QUuid selectedFolderId() const = 0;
    virtual void setSelectedFolderId(const QUuid& id) = 0;
    virtual QCoro::Task<> createFolder(QString name, std::optional<QUuid> parentId) = 0;
    virtual QCoro::Task<> renameFolder(QUuid id, QString name) = 0;
    // Removes the folder and everything under it.
    virtual QCoro::Task<> deleteFolder(QUuid id) = 0;
};

} // namespace wl
