#pragma once

#include "model/GPXPreviewItem.h"
#include "symbols/WaypointSymbolRegistry.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The rows of the GPX preview list: the previewed items whose type passes the filters, in
// the file's order, with their icon and summary line.
class GPXPreviewItemListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by FileManagerViewModel")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        itemIdRole = Qt::UserRole + 1,
        nameRole,
        summaryRole,
        typeRole,
        symbolNameRole,
        symbolColorRole,
        symbolImageRole,
    };

    explicit GPXPreviewItemListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setItems(QList<GPXPreviewItem> items);
    const QList<GPXPreviewItem>& items() const { return m_items; }
    int count() const { return int(m_items.size()); }
    Q_INVOKABLE int rowOf(const QString& id) const;

    // The picture of a waypoint's own symbol, when the symbol catalogue has one.
    QUrl symbolImage(const GPXPreviewItem& item) const;

signals:
    void countChanged();

private:
    QList<GPXPreviewItem> m_items;
    WaypointSymbolRegistry m_registry;
};

} // namespace wl
