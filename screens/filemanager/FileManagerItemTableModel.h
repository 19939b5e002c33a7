#pragma once

#include "screens/filemanager/FileManagerItem.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace wl {

// The rows of the file manager's shown folder as a four-column table (Name, Date, Size,
// Type). Rows stay in the order the device listed them until a sortable header is
// clicked; sorting is stable and computes each row's key once, so a folder of thousands
// of objects sorts in one pass. The selection is kept by row id by the view model and
// read back through the `selected` role.
class FileManagerItemTableModel : public QAbstractTableModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by FileManagerViewModel")
    Q_PROPERTY(int sortColumn READ sortColumn NOTIFY sortChanged)
    Q_PROPERTY(Qt::SortOrder sortOrder READ sortOrder NOTIFY sortChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Column { nameColumn, dateColumn, sizeColumn, typeColumn, columnCount_ };
    Q_ENUM(Column)
    enum Role {
        itemIdRole = Qt::UserRole + 1,
        nameRole,
        isDirectoryRole,
        symbolNameRole,
        symbolColorRole,
        dateTextRole,
        sizeTextRole,
        typeTextRole,
        selectedRole,
        sizeRole,
    };

    explicit FileManagerItemTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // Sorts by Name, Date or Size; the Type column does not sort.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // A header click: the column ascending, or reversed when it is already the sort column.
    Q_INVOKABLE void sortByHeader(int column);

    const std::vector<FileManagerItem>& items() const { return m_items; }
    // Replaces the rows, in the given order (the sort is not applied again).
    void setItems(std::vector<FileManagerItem> items);
    void setSelectedIds(const QSet<QString>& ids);
    int count() const { return int(m_items.size()); }
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // The first row with this id, or -1.
    Q_INVOKABLE int rowOf(const QString& id) const;
    Q_INVOKABLE QString idAt(int row) const;

    // The symbol of a row's Name cell and its colour ("blue" or "secondary").
    static QString symbolName(const FileManagerItem& item);
    static QString symbolColor(const FileManagerItem& item);
    // The Size cell: byte counts in decimal units the way file browsers show them.
    static QString sizeText(qint64 size);
    static QString dateText(const std::optional<QDateTime>& date);
    static QString typeText(const FileManagerItem& item);

signals:
    void sortChanged();
    void countChanged();

private:
    std::vector<FileManagerItem> m_items;
    QSet<QString> m_selectedIds;
    int m_sortColumn = nameColumn;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace wl
