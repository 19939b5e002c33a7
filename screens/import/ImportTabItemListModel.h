#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace wl {

// One tab of a strip of importable items: its label and whether the item goes into the
// import.
struct ImportTabItem {
    QString name;
    bool isEnabledForImport = false;

    friend bool operator==(const ImportTabItem&, const ImportTabItem&) = default;
};

// The tabs of the wizard's route and track steps, one per item in list order. A new list
// of the same length only announces the tabs that changed, so an edit of one route among
// hundreds redraws one tab.
class ImportTabItemListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the route and track step models")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { NameRole = Qt::UserRole + 1, IsEnabledForImportRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<ImportTabItem>& items() const { return m_items; }
    void setItems(QList<ImportTabItem> items);

signals:
    void countChanged();

private:
    QList<ImportTabItem> m_items;
};

} // namespace wl
