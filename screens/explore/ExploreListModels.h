#pragma once

#include "explore/ExploreCollection.h"
#include "explore/ExploreItem.h"
#include "symbols/WaypointSymbolRegistry.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The rows of the Explore collection list, in the model's order: {collectionId, name,
// isUnorganized, folderSymbol, showOnMapSymbol}.
class ExploreCollectionListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the Explore view model")

public:
    enum Role { collectionIdRole = Qt::UserRole + 1, nameRole, isUnorganizedRole, folderSymbolRole, markSymbolRole };

    using QAbstractListModel::QAbstractListModel;

    void setCollections(QList<ExploreCollection> collections);
    const QList<ExploreCollection>& collections() const { return m_collections; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<ExploreCollection> m_collections;
};

// The rows of the Explore item list (the open collection's items that pass the filter):
// {itemId, name, subtitle, typeName, symbol, symbolColor, symbolImage}; symbolImage is the
// navigator's picture of a waypoint's symbol number, empty where there is none.
class ExploreItemListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the Explore view model")

public:
    enum Role { itemIdRole = Qt::UserRole + 1, nameRole, subtitleRole, typeNameRole, symbolRole, symbolColorRole,
        symbolImageRole };

    using QAbstractListModel::QAbstractListModel;

    // Rows are replaced only when the listed items change, so the list keeps its place
    // while the same items stay listed.
    void setItems(QList<ExploreItem> items);
    const QList<ExploreItem>& items() const { return m_items; }
    // The row of an item, -1 when it is not listed.
    Q_INVOKABLE int rowOf(const QString& itemId) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<ExploreItem> m_items;
    WaypointSymbolRegistry m_registry;
};

// The texts and symbols of the Explore lists and the item detail.
namespace ExploreTexts {
// The second line of an item row: "%.4f, %.4f", "Waypoint", "N point(s)", "N via point(s)"
// or "Unknown".
QString itemSubtitle(const ExploreItem& item);
// "Waypoint", "Track", "Route" or "Unknown".
QString typeName(ExploreItemType type);
// "waypoint", "track", "route" or "unknown".
QString rawName(ExploreItemType type);
// The type's symbol name.
QString typeSymbol(ExploreItemType type);
// "%.6f°".
QString coordinateValueText(double degrees);
} // namespace ExploreTexts

} // namespace wl
