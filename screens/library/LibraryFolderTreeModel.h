#pragma once

#include "screens/common/NameDialogViewModel.h"
#include "screens/library/LibraryFolderProvider.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The visible lines of a library folder tree: the root, then each expanded folder's
// sub-folders depth first, sorted by name without regard to case in the user's locale
// (folders of equal names keep the provider's order). Which folders are expanded is the
// tree's own state; the folders and the selection are the provider's. Renames and deletes
// are asked for by id and handed to the provider. Lives on the GUI thread.
class LibraryFolderTreeModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the library area that shows a folder tree")
    // The title of the folder whose deletion is being asked about; empty while none is.
    Q_PROPERTY(QString deleteQuestion READ deleteQuestion NOTIFY alertsChanged)
    Q_PROPERTY(QString renamingName READ renamingName NOTIFY alertsChanged)
    Q_PROPERTY(bool isRenaming READ isRenaming NOTIFY alertsChanged)
    // "New Subfolder": the shared name prompt for the folder chosen with beginNewSubfolder.
    Q_PROPERTY(wl::NameDialogViewModel* newSubfolder READ newSubfolder CONSTANT)

public:
    enum Role { folderIdRole = Qt::UserRole + 1, titleRole, depthRole, hasChildrenRole, isExpandedRole,
        isSelectedRole, isRootRole };

    explicit LibraryFolderTreeModel(LibraryFolderProvider* provider, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The provider's folders or selection changed: the lines are built again.
    Q_INVOKABLE void refresh();
    // The view appeared: with nothing expanded, the root opens.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void toggleExpanded(const QString& id);
    Q_INVOKABLE void select(const QString& id);
    // "Create": nothing for an empty name; else the folder is made under the parent, which
    // then shows it.
    Q_INVOKABLE void createSubfolder(const QString& parentId, const QString& name);
    // Opens the name prompt for a new folder inside `parentId`.
    Q_INVOKABLE void beginNewSubfolder(const QString& parentId);
    NameDialogViewModel* newSubfolder() const { return m_newSubfolder; }
    Q_INVOKABLE void beginRename(const QString& id);
    // "Rename": an empty name changes nothing and keeps the question open.
    Q_INVOKABLE void confirmRename(const QString& name);
    Q_INVOKABLE void cancelRename();
    Q_INVOKABLE void beginDelete(const QString& id);
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void cancelDelete();

    QString deleteQuestion() const;
    QString renamingName() const;
    bool isRenaming() const { return m_renaming.has_value(); }
    const QSet<QUuid>& expandedIds() const { return m_expanded; }

    struct Row {
        std::optional<CustomSymbolFolder> folder;
        int depth = 0;
        QUuid id;
        bool hasChildren = false;
    };
    const QList<Row>& rows() const { return m_rows; }

signals:
    void alertsChanged();

private:
    // `shown`: the folders that have a line already.
    void addChildren(const QUuid& parent, int depth, QList<Row>& rows, QSet<QUuid>& shown) const;
    QCoro::Task<> create(QUuid parent, QString name);
    QCoro::Task<> remove(QUuid id);

    LibraryFolderProvider* m_provider;
    QList<Row> m_rows;
    QSet<QUuid> m_expanded;
    std::optional<QUuid> m_renaming;
    std::optional<QUuid> m_deleting;
    NameDialogViewModel* m_newSubfolder;
    QUuid m_newSubfolderParent;
};

} // namespace wl
