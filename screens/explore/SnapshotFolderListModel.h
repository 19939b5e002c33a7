#pragma once

#include "explore/SnapshotFolderStatus.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The folder rows of a snapshot run, in the fixed folder order, with their states.
class SnapshotFolderListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the snapshot model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { idRole = Qt::UserRole + 1, displayNameRole, stateRole };

    explicit SnapshotFolderListModel(QObject* parent = nullptr);

    const QList<SnapshotFolderStatus>& rows() const { return m_rows; }
    void setRows(QList<SnapshotFolderStatus> rows);
    // The first row of that id takes the state; without one nothing changes.
    void setState(const QString& id, FolderTransferState state);
    int count() const { return int(m_rows.size()); }

    // "pending", "inProgress", "completed", "skipped" or "failed", as the rows show it.
    static QString stateName(FolderTransferState state);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<SnapshotFolderStatus> m_rows;
};

} // namespace wl
