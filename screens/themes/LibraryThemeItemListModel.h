/*
 * Declares the model through which QML views read the library's theme items; the list changes only
 * through setItems(), and views then read the rows again by role.
 */
#pragma once

#include "model/LibraryThemeItem.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The rows of the library Themes table: the folders, then the theme files.
class LibraryThemeItemListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the library Themes area")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // Numbered from just above Qt::UserRole to stay clear of Qt's own roles; QML uses the names
    // from roleNames().
    enum Role { itemIdRole = Qt::UserRole + 1, nameRole, isFolderRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_items.size()); }
    const QList<LibraryThemeItem>& items() const { return m_items; }
    void setItems(QList<LibraryThemeItem> items);

signals:
    void countChanged();

private:
    QList<LibraryThemeItem> m_items;
};

} // namespace wl
