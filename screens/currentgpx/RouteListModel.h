#pragma once

#include "model/GPXPreviewItem.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The routes of Current.gpx as rows for the routes list; replaced as a whole at every load.
class RouteListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by RoutesViewModel")

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        PointCountRole,
        // "%lld via point", with "s" unless the count is exactly 1.
        ViaPointTextRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<GPXPreviewItem>& routes() const { return m_routes; }
    void setRoutes(QList<GPXPreviewItem> routes);

    static qint64 viaPointCount(const GPXPreviewItem& route);
    static QString viaPointText(qint64 count);

private:
    QList<GPXPreviewItem> m_routes;
};

} // namespace wl
