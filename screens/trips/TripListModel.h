#pragma once

#include "model/TripItem.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The rows of the trips list: one trip each, with the texts its row shows worked out here
// so that the row view only binds.
class TripListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by TripListViewModel")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        TripIdRole = Qt::UserRole + 1,
        NameRole,
        // The warning text, empty when reading the trip raised none.
        ParsingWarningRole,
        // The second line: the waypoint count, else the warning, else empty.
        DetailTextRole,
        // The second line is the warning (drawn in orange).
        DetailIsWarningRole,
        IsImportedRole,
    };

    explicit TripListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<TripItem>& items() const { return m_items; }
    void setItems(QList<TripItem> items);
    // Replaces one row in place; the others keep their rows and selection.
    void replaceItem(qsizetype row, const TripItem& item);

    // "1 waypoint", "0 waypoints", "12 waypoints".
    static QString waypointCountText(qint64 count);

signals:
    void countChanged();

private:
    QList<TripItem> m_items;
};

} // namespace wl
