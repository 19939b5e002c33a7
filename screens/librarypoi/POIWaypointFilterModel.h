#pragma once

#include "screens/librarypoi/POIWaypointListModel.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace wl {

// The rows of a POI waypoint list as the list shows them: the opened file's waypoints in
// the file browser's name order (letters without regard to case, digit runs by value;
// stable), narrowed to the names that contain the search text without regard to case
// (accents count; the text is used as typed, so one space is a search). The order is worked
// out once per opened file, from sort keys made once per name; a keystroke only scans the
// sorted names, so a file of 50,000 points filters at once. The source's own order stays.
class POIWaypointFilterModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(wl::POIWaypointListModel* source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        imageCountRole = POIWaypointListModel::hasAudioRole + 1,
    };

    explicit POIWaypointFilterModel(QObject* parent = nullptr);

    POIWaypointListModel* source() const { return m_source; }
    void setSource(POIWaypointListModel* source);
    const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    int count() const { return int(m_rows.size()); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The source rows shown, in order (for tests).
    const std::vector<int>& shownSourceRows() const { return m_rows; }

signals:
    void sourceChanged();
    void searchTextChanged();
    void countChanged();

private:
    void sortSource();
    void applyFilter();

    QPointer<POIWaypointListModel> m_source;
    QString m_searchText;
    // Source rows in name order, and the rows that pass the search.
    std::vector<int> m_sorted;
    std::vector<int> m_rows;
};

} // namespace wl
