/*
 * Holds a flat list of folder rows for QML and reports changes at two grains. A whole new list
 * goes through a model reset, while a state change to one folder touches a single row and a single
 * role. Views read the state as text, which `data()` gets from `stateName()`.
 */
#include "screens/explore/SnapshotFolderListModel.h"

namespace wl {

SnapshotFolderListModel::SnapshotFolderListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void SnapshotFolderListModel::setRows(QList<SnapshotFolderStatus> rows)
{
    // Compared before the move overwrites the old rows. Replacing five rows with five others
    // resets the views but leaves `count` unannounced.
    const bool countChanges = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (countChanges)
        emit countChanged();
}

void SnapshotFolderListModel::setState(const QString& id, FolderTransferState state)
{
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].id != id)
            continue;
        // Setting the state a row already has emits nothing, so repeated reports cause no redraw.
        if (m_rows[row].state != state) {
            m_rows[row].state = state;
            const QModelIndex changed = index(int(row));
            emit dataChanged(changed, changed, { stateRole });
        }
        return;
    }
}

QString SnapshotFolderListModel::stateName(FolderTransferState state)
{
    switch (state) {
    case FolderTransferState::pending:
        return QStringLiteral("pending");
    case FolderTransferState::inProgress:
        return QStringLiteral("inProgress");
    case FolderTransferState::completed:
        return QStringLiteral("completed");
    case FolderTransferState::skipped:
        return QStringLiteral("skipped");
    case FolderTransferState::failed:
        return QStringLiteral("failed");
    }
    // Reached only by a value outside the enumerators, which then shows as an empty text.
    return {};
}

int SnapshotFolderListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row, and rows have no children in a flat list.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SnapshotFolderListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const SnapshotFolderStatus& row = m_rows[index.row()];
    switch (role) {
    case idRole:
        return row.id;
    case Qt::DisplayRole:
    case displayNameRole:
        return row.displayName;
    case stateRole:
        return stateName(row.state);
    default:
        return {};
    }
}

QHash<int, QByteArray> SnapshotFolderListModel::roleNames() const
{
    return { { idRole, "folderId" }, { displayNameRole, "displayName" }, { stateRole, "folderState" } };
}

} // namespace wl
