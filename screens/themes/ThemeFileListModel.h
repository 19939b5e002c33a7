#pragma once

#include "model/ThemeFileItem.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace wl {

// The theme files of the navigator as the Themes list shows them, in the listing's order.
class ThemeFileListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the theme list")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { themeIdRole = Qt::UserRole + 1, nameRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_items.size()); }
    const QList<ThemeFileItem>& items() const { return m_items; }
    void setItems(QList<ThemeFileItem> items);
    // The item whose id has this text (as the list's rows carry it).
    std::optional<ThemeFileItem> item(const QString& id) const;

signals:
    void countChanged();

private:
    QList<ThemeFileItem> m_items;
};

} // namespace wl
