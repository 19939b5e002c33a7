#pragma once

#include "screens/trips/TripDetails.h"

#include <QAbstractListModel>
#include <QHash>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The edit draft of one via point's adventurous preferences; the level as the user sees it.
struct RoutePrefsEdit {
    int adventurousLevel = 3;
    bool scenicRoads = false;
    bool popularPaths = false;
    bool hillsAndCurves = false;

    // The point's stored values (level 3 when the point has none).
    static RoutePrefsEdit from(const WaypointDisplayItem& item);
};

// The route points of an open trip with the drafts of the points the user changed; the
// rows show a draft's values in place of the stored ones.
class RoutePointListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by TripDetailViewModel")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        RoleTextRole,
        CoordinatesRole,
        RoutingMethodRole,
        AdventurousLevelRole,
        // The level the picker shows: the draft's, else the stored one; 3 when the point has none.
        LevelNumberRole,
        IsScenicRole,
        IsPopularRole,
        IsHillsRole,
        // A via point with adventurous routing, whose preferences can be edited.
        IsEditableRole,
        HasDraftRole,
        // A shaping point without a name of its own (see WaypointDisplayItem).
        IsUnnamedRole,
    };

    explicit RoutePointListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<WaypointDisplayItem>& points() const { return m_points; }
    void setPoints(QList<WaypointDisplayItem> points);
    const QHash<QUuid, RoutePrefsEdit>& drafts() const { return m_drafts; }
    // Makes the row's draft (from its stored values) when it has none, then lets `change` set it.
    bool editDraft(int row, const std::function<void(RoutePrefsEdit&)>& change);
    void clearDrafts();

    static QString roleText(WaypointRole role);
    static bool isEditable(const WaypointDisplayItem& item);

signals:
    void countChanged();
    void draftsChanged();

private:
    QList<WaypointDisplayItem> m_points;
    QHash<QUuid, RoutePrefsEdit> m_drafts;
};

} // namespace wl
