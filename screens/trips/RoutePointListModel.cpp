/*
 * Serves the route points of a trip as rows and lays the user's unsaved drafts over the stored
 * preferences. Drafts are kept by point id, apart from the points, so dropping them brings the
 * stored values back. setPoints() replaces everything and discards the drafts, editDraft() creates
 * or changes one, and clearDrafts() removes them all; draftsChanged lets the owner follow along.
 */
#include "screens/trips/RoutePointListModel.h"

namespace wl {

RoutePrefsEdit RoutePrefsEdit::from(const WaypointDisplayItem& item)
{
    RoutePrefsEdit edit;
    // The stored byte counts from 0 and the level from 1, so byte 0 becomes 1 and byte 3 becomes
    // 4; a byte of 9 is held at 4, the highest level a draft takes.
    edit.adventurousLevel = item.adventurousLevelByte ? qBound(1, int(*item.adventurousLevelByte) + 1, 4) : 3;
    edit.scenicRoads = item.isScenic;
    edit.popularPaths = item.isPopular;
    edit.hillsAndCurves = item.isHills;
    return edit;
}

RoutePointListModel::RoutePointListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int RoutePointListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_points.size());
}

QString RoutePointListModel::roleText(WaypointRole role)
{
    switch (role) {
    case WaypointRole::start:
        return QStringLiteral("Start");
    case WaypointRole::via:
        return QStringLiteral("Via");
    case WaypointRole::shaping:
        return QStringLiteral("Shaping");
    case WaypointRole::end:
        return QStringLiteral("End");
    }
    return {};
}

bool RoutePointListModel::isEditable(const WaypointDisplayItem& item)
{
    // A point also needs its via index, because saving locates the point's record in the file by
    // that index.
    return item.role != WaypointRole::shaping && item.viaPointIndex && item.routingMethodByte == 7;
}

QVariant RoutePointListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const WaypointDisplayItem& point = m_points.at(index.row());
    // The draft is looked up once for all roles; the preference roles below prefer it over the
    // stored value.
    const auto draft = m_drafts.constFind(point.id);
    const bool hasDraft = draft != m_drafts.constEnd();
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return point.isUnnamedShapingPoint() ? WaypointDisplayItem::unnamedText() : point.name;
    case IsUnnamedRole:
        return point.isUnnamedShapingPoint();
    case RoleTextRole:
        return roleText(point.role);
    case CoordinatesRole:
        return point.coordinates;
    case RoutingMethodRole:
        return point.routingMethod.value_or(QString());
    case AdventurousLevelRole:
        if (hasDraft)
            return QStringLiteral("Level ") + QString::number(draft->adventurousLevel);
        return point.adventurousLevel.value_or(QString());
    case LevelNumberRole:
        if (hasDraft)
            return draft->adventurousLevel;
        return point.adventurousLevelByte ? int(*point.adventurousLevelByte) + 1 : 3;
    case IsScenicRole:
        return hasDraft ? draft->scenicRoads : point.isScenic;
    case IsPopularRole:
        return hasDraft ? draft->popularPaths : point.isPopular;
    case IsHillsRole:
        return hasDraft ? draft->hillsAndCurves : point.isHills;
    case IsEditableRole:
        return isEditable(point);
    case HasDraftRole:
        return hasDraft;
    default:
        return {};
    }
}

QHash<int, QByteArray> RoutePointListModel::roleNames() const
{
    return {
        { NameRole, "name" },
        { IsUnnamedRole, "isUnnamed" },
        { RoleTextRole, "roleText" },
        { CoordinatesRole, "coordinates" },
        { RoutingMethodRole, "routingMethod" },
        { AdventurousLevelRole, "adventurousLevel" },
        { LevelNumberRole, "levelNumber" },
        { IsScenicRole, "isScenic" },
        { IsPopularRole, "isPopular" },
        { IsHillsRole, "isHills" },
        { IsEditableRole, "isEditable" },
        { HasDraftRole, "hasDraft" },
    };
}

void RoutePointListModel::setPoints(QList<WaypointDisplayItem> points)
{
    // Compared before the move below, which overwrites the old list.
    const bool countChanges = points.size() != m_points.size();
    beginResetModel();
    m_points = std::move(points);
    // The drafts go inside the reset, so no view can read new rows together with drafts made for
    // the old ones.
    m_drafts.clear();
    endResetModel();
    if (countChanges)
        emit countChanged();
    emit draftsChanged();
}

bool RoutePointListModel::editDraft(int row, const std::function<void(RoutePrefsEdit&)>& change)
{
    if (row < 0 || row >= m_points.size() || !isEditable(m_points.at(row)))
        return false;
    const WaypointDisplayItem& point = m_points.at(row);
    auto draft = m_drafts.find(point.id);
    // The first change starts from the stored values, so setting one option keeps the point's
    // other three. The draft remains even if a later change makes it equal to the stored values.
    if (draft == m_drafts.end())
        draft = m_drafts.insert(point.id, RoutePrefsEdit::from(point));
    change(*draft);
    const QModelIndex changed = index(row);
    // No role list is given, which tells views to read all roles of the row again, hasDraft
    // included.
    emit dataChanged(changed, changed);
    emit draftsChanged();
    return true;
}

void RoutePointListModel::clearDrafts()
{
    if (m_drafts.isEmpty())
        return;
    m_drafts.clear();
    // With no rows the last index would be -1, so the range is reported only when there is one.
    if (!m_points.isEmpty())
        emit dataChanged(index(0), index(int(m_points.size()) - 1));
    emit draftsChanged();
}

} // namespace wl
