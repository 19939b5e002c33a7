#pragma once

#include <QSortFilterProxyModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The waypoint list's search: the rows of the waypoint list whose name contains the
// search text, ignoring letter case, in the list's own order. The text is used exactly as
// typed (a single space finds only names with a space); an empty text shows every row.
// The search belongs to the view, so it outlives reloads of the list beneath it.
class WaypointSearchFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit WaypointSearchFilterModel(QObject* parent = nullptr);

    const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    int count() const { return rowCount(); }

    static bool matches(const QString& name, const QString& searchText);

signals:
    void searchTextChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString m_searchText;
};

} // namespace wl
